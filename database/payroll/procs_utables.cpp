// User tables of the payroll: a tree of tables (kind 0 a group), the fields of each table and
// their values, one a field and row, held as a typed value.

#include "database/payroll/procedures.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

namespace zdb {

namespace {

// (eight path ids) The tables directly below the path's first id (0: the top): (id, kind, name,
// tag, memo, short text, long4, long3, long2, parent); groups first, then by name.
void pp_utable_tree(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT ut_id, ut_type, ut_name, ut_tag, ut_memo, ut_text1, ut_long4, ut_long3, ut_long2, ut_parent "
        "FROM payroll_utables WHERE ut_parent = ? ORDER BY CASE WHEN ut_type = 0 THEN 0 ELSE 1 END, "
        "zem_fold(ut_name), ut_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id) The table's row, as the tree gives it.
void pp_utable_load(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT ut_id, ut_type, ut_name, ut_tag, ut_memo, ut_text1, ut_long4, ut_long3, ut_long2, ut_parent "
        "FROM payroll_utables WHERE ut_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (table) The table's fields: (id, code, value type, table, position, long3, name, long4), by
// position.
void pp_utfield_table(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT uf_id, uf_code, uf_type, ut_id, uf_order, uf_long3, uf_name, uf_long4 FROM payroll_utfields "
        "WHERE ut_id = ? ORDER BY uf_order, uf_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (table) The table's values: (value, table, row, field, the five slots, the field's value type),
// by row and field position.
void pp_utvalue_table(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT v.uv_id, v.ut_id, v.uv_row, v.uf_id, v.v_int, v.v_text, v.v_real, v.v_date, v.v_money, f.uf_type "
        "FROM payroll_utvalues v JOIN payroll_utfields f ON f.uf_id = v.uf_id WHERE v.ut_id = ? "
        "ORDER BY v.uv_row, f.uf_order, f.uf_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Value,
                                         ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date,
                                         ColumnKind::Money, ColumnKind::Value}));
}

// (table, row, field, integer, text, double, date, money) The value of the field in the row,
// replacing the one it had; all five NULL keep the cell empty.
void pp_utvalue_update(Call& c)
{
    const int table = c.argInt(0), row = c.argInt(1), field = c.argInt(2);
    Statement f = c.conn().statement("SELECT 1 FROM payroll_utfields WHERE uf_id = ? AND ut_id = ?");
    f.run({field, table});
    if (!f.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The user table %1 has no field %2.").arg(table).arg(field));
    Statement q = c.conn().statement(
        "INSERT INTO payroll_utvalues (ut_id, uv_row, uf_id, v_int, v_text, v_real, v_date, v_money) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (ut_id, uv_row, uf_id) DO UPDATE SET v_int = excluded.v_int, "
        "v_text = excluded.v_text, v_real = excluded.v_real, v_date = excluded.v_date, v_money = excluded.v_money");
    q.run({table, row, field, c.arg(3), c.arg(4), c.arg(5), args::dateArg(c, 6, QStringLiteral("The date value")),
           args::moneyValue(c, 7, QStringLiteral("The money value"))});
}

} // namespace

const Procedure kUserTableProcedures[] = {
    {"pp_utable_tree", pp_utable_tree, "iiiiiiii", Access::Reads, kAnyone},
    {"pp_utable_load", pp_utable_load, "i", Access::Reads, kAnyone},
    {"pp_utfield_table", pp_utfield_table, "i", Access::Reads, kAnyone},
    {"pp_utvalue_table", pp_utvalue_table, "i", Access::Reads, kAnyone},
    {"pp_utvalue_update", pp_utvalue_update, "iiiitndm", kAnyWriter},
};

std::span<const Procedure> payrollUserTableProcedures()
{
    return kUserTableProcedures;
}

} // namespace zdb
