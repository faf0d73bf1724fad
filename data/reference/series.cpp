/*
 * Runs the stored procedures that save, load, delete and list series. One reader and one binder
 * share a record definition, and row sources hand rows to OnRow through a single reused record,
 * which a receiver must copy to keep. A set of ids is sent in groups over one session.
 */
#include "data/reference/series.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readSeries, SERIES_INFO, ZDB_SERIES_RECORD)
DB_RECORD_BINDER(bindSeries, SERIES_INFO, ZDB_SERIES_RECORD)

} // namespace

bool SERIES_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_series_update} ?,?,?,?,?,?,?,?,?,?,?,?"), ID,
                      [&](oledb::Command& cmd) { bindSeries(cmd, 2, *this); });
}

bool SERIES_INFO::DB_Load()
{
    SERIES_INFO row;
    bool found = false;
    const bool done = DB_RunRowQuery(
        QStringLiteral(" {call bp_series_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(ID)); },
        [&](const oledb::Rowset& rs) {
            // Later rows are still fetched, only ignored.
            if (found)
                return; // the first row answers
            readSeries(rs, row);
            found = true;
        });
    // Copies only after the whole query succeeded, so a failure after the first row leaves the
    // record alone too.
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
    // Answers before any session is opened.
    if (set.IsEmpty())
        return true;
    const std::vector<long> ids(set.begin(), set.end());
    SERIES_INFO row;
    return DbReported(false, [&] {
        CPSession ps;
        // A failure in a later execution gives false, though rows of the earlier ones have already
        // reached OnRow.
        DB_ExecSevenAtATime(ps.GetSession(), QStringLiteral(" {call bp_series_set} ?,?,?,?,?,?,?"), ids,
                            [&](oledb::Rowset& rs) {
                                readSeries(rs, row);
                                OnRow(row);
                            });
        return true;
    });
}
