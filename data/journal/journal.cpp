/*
 * Runs the journal procedures and hands their rows to OnRow through a single record reused for the
 * whole result, so a handler that keeps a row must copy it. Each field is assigned anew for every
 * row, so nothing carries over from the one before. Which of the two journal procedures runs
 * depends on an option read at each query.
 */
#include "data/journal/journal.h"

#include "data/access/rights.h"
#include "data/journal/period.h"
#include "data/session/hooks.h"
#include "data/session/rowquery.h"

bool DBC_JOURNAL_QUERY::Query(const OPERATION_QUERY_INFO& query)
{
    // The journal of one account, agent, entity, analytic, binder or template with none chosen
    // has no lines.
    if (query.ID == 0 && query.Kind >= 1 && query.Kind <= 6)
        return true;
    const QString text = (DbAppOptions() & kOptionJournalByTransactionDate)
                             ? QStringLiteral("{call bp_journal_load} ?,?,?,?,?")
                             : QStringLiteral("{call bp_journal_load2} ?,?,?,?,?");
    JRN_ROW_INFO row;
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(query.Kind));
            cmd.SetI4(2, qint32(query.ID));
            cmd.SetVariant(3, jrnPeriodDate(query.DateFrom));
            cmd.SetVariant(4, jrnPeriodDate(query.DateTo));
            cmd.SetI4(5, qint32(DbMyCompanyID()));
        },
        [&](const oledb::Rowset& rs) {
            row.OperationID = rs.GetI4(1);
            // The column holds one less than the lines shown: 0 (or NULL) gives 1 line, and 1
            // gives 2.
            row.TransCount = rs.GetI4(2) + 1;
            row.StateID = rs.GetI4(3); // NULL reads as 0
            row.FolderID = rs.GetI4(4);
            if (extIsStateFlagSet(row.StateID, 1))
                OnRow(row);
        });
}

bool DBC_JRNMISC_QUERY::QueryTrans(long transId)
{
    // Id 0 succeeds with no rows and without a call to the database.
    if (transId == 0)
        return true;
    TRANSACTION_INFO::TRANS_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_misc_trans} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(transId)); },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            row.MiscID = rs.GetI4(2);
            row.MscNo = rs.GetI4(3);
            OnRow(row);
        });
}
