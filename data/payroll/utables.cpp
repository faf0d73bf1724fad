// User tables of the payroll.

#include "data/payroll/utables.h"

#include "data/payroll/payrollframe.h"
#include "data/values/facts.h"

namespace {

// Shared by DB_Load and the tree query, so both procedures must return these ten columns in this
// order. The numbered fields come in falling order: column 7 is Long4 and column 10 is Long1.
void readTable(const oledb::Rowset& rs, SHORT_UTABLE_INFO& row)
{
    row.ID = rs.GetI4(1);
    row.Type = rs.GetI2(2);
    rs.GetWStr(3, row.Name);
    rs.GetWStr(4, row.Tag);
    rs.GetWStr(5, row.Memo);
    rs.GetWStr(6, row.Text1);
    row.Long4 = rs.GetI4(7);
    row.Long3 = rs.GetI4(8);
    row.Long2 = rs.GetI4(9);
    row.Long1 = rs.GetI4(10);
}

} // namespace

bool SHORT_UTABLE_INFO::DB_Load()
{
    const long id = ID;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_utable_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // Reads into a fresh row and copies it over the record at the end, so the record
            // changes only once all ten columns have been read.
            SHORT_UTABLE_INFO row;
            readTable(rs, row);
            *this = row;
        });
}

bool UTVALUE_INFO::DB_Update()
{
    DB_TYPED_VALUE typed;
    // The variant's own type picks the slot of the typed value that gets filled.
    typed.SetVariant(Value.vt, Value, true);
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_utvalue_update} ?, ?, ?, ?, ?, ?, ?, ?"));
        // Table, row and field address the value. Long1, its id, is neither sent nor brought up to
        // date afterwards.
        cmd.SetI4(1, qint32(Long2));
        cmd.SetI4(2, qint32(Long3));
        cmd.SetI4(3, qint32(Long4));
        // Binds from marker 4 on; with eight markers and three keys, five are left for the typed
        // value.
        typed.Bind(cmd, 4);
        cmd.Execute();
        return true;
    });
}

bool DBC_UTABLE_QUERY::Query(QUERY_TREE& query)
{
    SHORT_UTABLE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_utable_tree} ?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) { DB_SetTreePathParams(cmd, 1, query); },
        [&](const oledb::Rowset& rs) {
            readTable(rs, row);
            OnTableRow(&row);
        });
}

bool DBC_UTFIELD_QUERY::QueryForTable(long table)
{
    UTFIELD_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_utfield_table} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(table)); },
        [&](const oledb::Rowset& rs) {
            // The column order is not the order of the struct: the position, Long1, comes after
            // the table, Long2.
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Text1);
            row.Type = rs.GetI2(3);
            row.Long2 = rs.GetI4(4);
            row.Long1 = rs.GetI4(5);
            row.Long3 = rs.GetI4(6);
            rs.GetWStr(7, row.String1);
            row.Long4 = rs.GetI4(8);
            OnFieldRow(&row);
        });
}

bool DBC_UTVALUES_QUERY::QueryForTable(long table)
{
    UTVALUE_INFO row;
    DB_TYPED_VALUE typed;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_utvalue_table} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(table)); },
        [&](const oledb::Rowset& rs) {
            row.Long1 = rs.GetI4(1);
            row.Long2 = rs.GetI4(2);
            row.Long3 = rs.GetI4(3);
            row.Long4 = rs.GetI4(4);
            // The typed value fills columns 5 to 9, which is why the type code is read from column
            // 10.
            typed.Read(rs, 5);
            // The code must be reduced before it can serve as a VARIANT type: 105 becomes 5, while
            // 100 and below stay as they are.
            const long type = rs.GetI4(10);
            typed.GetVariant(static_cast<unsigned short>(type > 100 ? type - 100 : type), row.Value, true);
            OnValueRow(&row);
        });
}
