#include "data/reference/series.h"

#include "data/session/executors.h"
#include "data/session/rowquery.h"

namespace {

void readSeries(const oledb::Rowset& rs, SERIES_INFO& row)
{
    row.ID = rs.GetI4(1);
    rs.GetWStr(2, row.Name);
    rs.GetWStr(3, row.Tag);
    rs.GetWStr(4, row.Memo);
    rs.GetWStr(5, row.Number);
    rs.GetWStr(6, row.Code);
    DB_ReadVariant(rs, 7, row.DateIn);
    DB_ReadVariant(rs, 8, row.DateOut);
    DB_ReadVariant(rs, 9, row.PriceIn);
    DB_ReadVariant(rs, 10, row.PriceOut);
    row.AgFromID = rs.GetI4(11);
    row.EntID = rs.GetI4(12);
}

} // namespace

bool SERIES_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_series_update} ?,?,?,?,?,?,?,?,?,?,?,?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetI4(3, qint32(EntID));
        cmd.SetWStr(4, Name, 512, true);
        cmd.SetWStr(5, Tag, 102, true);
        cmd.SetWStr(6, Memo, 512, true);
        cmd.SetWStr(7, Number, 102, true);
        cmd.SetWStr(8, Code, 102, true);
        DB_SetDateParam(cmd, 9, DateIn);
        DB_SetDateParam(cmd, 10, DateOut);
        DB_SetMoneyParam(cmd, 11, PriceIn, true);
        DB_SetMoneyParam(cmd, 12, PriceOut, true);
        cmd.SetI4(13, qint32(AgFromID), true);
    });
}

bool SERIES_INFO::DB_Load()
{
    SERIES_INFO row;
    bool found = false;
    const bool done = DB_RunRowQuery(
        QStringLiteral(" {call bp_series_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(ID)); },
        [&](const oledb::Rowset& rs) {
            if (found)
                return; // the first row answers
            readSeries(rs, row);
            found = true;
        });
    if (done && found)
        *this = row;
    return done && found;
}

bool SERIES_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_series_delete} ?", id);
}

bool SERIES_INFO::DB_CanDelete(long id, bool report)
{
    return DB_ExecProcCanDelete(u" {? = call bp_series_candelete} ?", id, report);
}

bool DBC_SERIES_QUERY::QueryEntity(long entityId)
{
    SERIES_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_series_entity} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(entityId)); },
        [&](const oledb::Rowset& rs) {
            readSeries(rs, row);
            OnRow(row);
        });
}

bool DBC_SERIES_QUERY::QuerySet(const CSet<long>& set)
{
    if (set.IsEmpty())
        return true;
    const std::vector<long> ids(set.begin(), set.end());
    SERIES_INFO row;
    return DbReported(false, [&] {
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), QStringLiteral(" {call bp_series_set} ?,?,?,?,?,?,?"), ids,
                            [&](oledb::Rowset& rs) {
                                readSeries(rs, row);
                                OnRow(row);
                            });
        return true;
    });
}
