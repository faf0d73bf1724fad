/*
 * Sends the document-list procedures and the small changes to one document to the database. Query
 * and QuerySet fill the record through the same column reader and hand the rows over one by one to
 * OnRow, so the procedures behind them have to return the same columns in the same order. Query
 * also tests the state's view flag before passing a row on, while QuerySet passes on every row its
 * procedure returns.
 */
#include "data/journal/doclist.h"

#include "data/access/rights.h"
#include "data/journal/journal.h"
#include "data/journal/period.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/journal/records.h"

namespace {

DB_RECORD_READER(readDocRow, SHORT_OPERATION_INFO, ZDB_DOCLIST_RECORD)

} // namespace

bool DBC_OPERATIONS::Query(const OPERATION_QUERY_INFO& query)
{
    // The option is read at each call, so a change takes effect with the next query. Both
    // procedures take the same eight parameters, and the binding below serves either.
    const QString text = (DbAppOptions() & kOptionJournalByTransactionDate)
                             ? QStringLiteral(" {call bp_doclist_load} ?,?,?,?,?,?,?,?")
                             : QStringLiteral(" {call bp_doclist_load2} ?,?,?,?,?,?,?,?");
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            // Just the low 16 bits of the kind are sent: 65537 (0x10001) goes as 1.
            cmd.SetI2(1, qint16(query.Kind & 0xFFFF));
            cmd.SetI4(2, qint32(query.ID));
            cmd.SetVariant(3, jrnPeriodDate(query.DateFrom));
            cmd.SetVariant(4, jrnPeriodDate(query.DateTo));
            cmd.SetI2(5, query.AllDocs ? 1 : 0);
            cmd.SetI2(6, query.Switch2 ? 1 : 0);
            cmd.SetI4(7, qint32(query.ExtraLong));
            cmd.SetI4(8, qint32(DbMyCompanyID()));
        },
        [&](const oledb::Rowset& rs) {
            // A new record for each row, because OnRow is given it by move and a reused one would
            // start out moved-from.
            SHORT_OPERATION_INFO row;
            readDocRow(rs, row);
            if (extIsStateFlagSet(row.StateID, 1))
                OnRow(std::move(row));
        });
}

bool DBC_OPERATIONS::QuerySet(const CSet<long>& ids)
{
    // An empty set is a success with no rows, and no session is opened for it.
    if (ids.IsEmpty())
        return true;
    return DbReported(false, [&] {
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), QStringLiteral("{call bp_doclist_load7} ?,?,?,?,?,?,?"),
                            std::vector<long>(ids.begin(), ids.end()), [&](oledb::Rowset& rs) {
                                SHORT_OPERATION_INFO row;
                                readDocRow(rs, row);
                                OnRow(std::move(row));
                            });
        return true;
    });
}

bool DB_Document_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{ call bp_document_rename} ?, ? ", id, name);
}

bool DB_Operation_LinkTo(long id, long linkedId)
{
    return DB_ExecProcId2(u"{call bp_operation_link} ?, ?", id, linkedId);
}

bool SHORT_OPERATION_INFO::DB_SetOwner(long id, long ownerId)
{
    // Refused here without a message; a rename of id 0, by contrast, goes to the database and is
    // reported.
    if (id == 0)
        return false;
    return DB_ExecProcId2(u"{call bp_operation_setowner} ?, ?", id, ownerId);
}

bool SHORT_OPERATION_INFO::DB_SaveExText(long id, const QString& text)
{
    if (id == 0)
        return false;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_operation_saveextext} ?, ?"));
        cmd.SetI4(1, qint32(id));
        // The whole text, never cut: a field as wide as the text and its terminator.
        cmd.SetWStr(2, text, oledb::DBLENGTH(text.size() + 1) * 2);
        cmd.Execute();
        return true;
    });
}

bool SHORT_OPERATION_INFO::DB_LoadExText(long id, QString& text)
{
    // Emptied before anything can fail, so the caller's old text does not survive a failure or a
    // missing row.
    text.clear();
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_operation_loadextext} ?"));
        cmd.SetI4(1, qint32(id));
        oledb::Rowset rs = cmd.Execute();
        // Having no row to read is a success with an empty text.
        if (rs.MoveNext() != S_OK)
            return true;
        text = DB_ReadLongText(rs, 1);
        return true;
    });
}
