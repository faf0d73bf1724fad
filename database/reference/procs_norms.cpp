// Norms: two-key tables of numbers. The list of norms is read only here; the users change the
// values of a norm's rows: a row with the second index 0 holds the key of the first axis at the
// first index, a row with the first index 0 the key of the second axis at the second index, any
// other row a cell. Indices count from 1.

#include "database/reference/procs_misc.h"

#include "database/error.h"
#include "database/reference/records.h"

namespace zdb {

namespace procs_norms {

// (id). Rows: id, name, code, text 1, text 2, memo: every norm by name for id 0, else the one norm.
void bp_norm_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_NORM_RECORD).text,
                                          " FROM norms WHERE CAST(? AS INTEGER) IN (0, norm_id) "
                                          "ORDER BY zem_fold(norm_name), norm_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_NORM_RECORD)));
}

// (id). Rows: first index, second index, value, by the first index, then the second.
void bp_norm_values(Call& c)
{
    Statement q = c.conn().statement("SELECT idx1, idx2, value FROM norm_values WHERE norm_id = ? ORDER BY idx1, idx2");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, first index, second index, value or NULL): stores the value, or clears the row for NULL.
// The indices are not negative and not both 0; the norm must exist.
void bp_norm_setvalue(Call& c)
{
    const int id = c.argInt(0), first = c.argInt(1), second = c.argInt(2);
    if (first < 0 || second < 0 || (first == 0 && second == 0))
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("The position %1, %2 is not a place in a norm.").arg(first).arg(second));
    {
        Statement q = c.conn().statement("SELECT 1 FROM norms WHERE norm_id = ?");
        q.run({id});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The norm %1 does not exist.").arg(id));
    }
    if (c.isNull(3)) {
        c.conn().statement("DELETE FROM norm_values WHERE norm_id = ? AND idx1 = ? AND idx2 = ?").run({id, first, second});
    } else {
        c.conn()
            .statement("INSERT INTO norm_values (norm_id, idx1, idx2, value) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (norm_id, idx1, idx2) DO UPDATE SET value = excluded.value")
            .run({id, first, second, c.arg(3).toDouble()});
    }
}

const Procedure kProcedures[] = {
    {"bp_norm_load", bp_norm_load, "i", Access::Reads, kAnyone},
    {"bp_norm_values", bp_norm_values, "i", Access::Reads, kAnyone},
    {"bp_norm_setvalue", bp_norm_setvalue, "iiiv", kAnyWriter},
};

} // namespace procs_norms

std::span<const Procedure> normProcedures()
{
    return procs_norms::kProcedures;
}

} // namespace zdb
