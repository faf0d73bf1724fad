/*
 * Lists norms and their rows and changes single values through stored procedures. Setting and
 * clearing share one private routine, and both listings pass each row to OnRow as it is read.
 */
#include "data/reference/norms.h"

#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readNorm, NORM_INFO, ZDB_NORM_RECORD)

} // namespace

bool NORM_INFO::DB_SetValue(long normId, long firstIndex, long secondIndex, double value)
{
    return setValue(normId, firstIndex, secondIndex, value, false);
}

bool NORM_INFO::DB_ResetValue(long normId, long firstIndex, long secondIndex)
{
    return setValue(normId, firstIndex, secondIndex, 0.0, true);
}

bool NORM_INFO::setValue(long normId, long firstIndex, long secondIndex, double value, bool reset)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_norm_setvalue} ?,?,?,?"));
        cmd.SetI4(1, qint32(normId));
        cmd.SetI4(2, qint32(firstIndex));
        cmd.SetI4(3, qint32(secondIndex));
        // NULL clears the row, whereas 0.0 is stored as a value, so the flag is needed to tell
        // them apart; the 0.0 that DB_ResetValue passes is never sent.
        if (reset)
            cmd.SetNull(4);
        else
            cmd.SetR8(4, value);
        cmd.Execute();
        return true;
    });
}

bool DBC_NORMS_QUERY::QueryAll()
{
    NORM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_norm_load} ?"), [](oledb::Command& cmd) { cmd.SetI4(1, 0); },
        [&](const oledb::Rowset& rs) {
            row = NORM_INFO();
            readNorm(rs, row);
            OnRow(row);
        });
}

bool DBC_NORM_VALUES_QUERY::LoadSingle(long normId)
{
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_norm_values} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(normId)); },
        [&](const oledb::Rowset& rs) { OnRow(rs.GetI4(1), rs.GetI4(2), rs.GetR8(3)); });
}
