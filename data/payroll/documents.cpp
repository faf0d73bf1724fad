// Payroll documents.

#include "data/payroll/documents.h"

#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

#include <vector>

namespace {

// Loads, lists, saves and deletes payroll documents through stored procedures. The queries read
// each header row into a record and hand it to the virtual OnDocumentRow; LoadOne also passes the
// journal lines, from the second result of the same call, to OnJournalRow. Save sends the header
// first because the lines of a new document need the id it returns, then the deletions, then the
// lines, all in one transaction. Lines are read and written by the journal's own functions, so a
// line has the same layout whether it is saved alone or with its document.
DB_RECORD_READER(readDocument, PDOCUMENT_INFO, ZDB_PDOCUMENT_RECORD)
DB_RECORD_BINDER(bindDocument, PDOCUMENT_INFO, ZDB_PDOCUMENT_RECORD)

void readHeader(const oledb::Rowset& rs, PDOCUMENT_INFO& row)
{
    readDocument(rs, row);
    // Applied to Sum1, Sum2 and Sum3 only; VarA and VarB stay as the row gave them.
    PayrollZeroWhenEmpty({&row.Sum1, &row.Sum2, &row.Sum3});
}

} // namespace

bool PDOCUMENT_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call pp_pdocument_delete} ?", id);
}

bool PDOCUMENT_INFO::ResetDepends(long id, CSet<long>&, CSet<long>&)
{
    return DB_ExecProcId(u"{call pp_resetdocdepends} ?", id);
}

bool PDOCUMENT_INFO::SetDoneFalse(long id)
{
    return DB_ExecProcId(u"{call pp_resetdone} ?", id);
}

bool PDOCUMENT_SAVE_INFO::Save()
{
    // Decided before the transaction, because Doc.ID stops being 0 once the header is written and
    // the line loop still has to know.
    const bool isNew = Doc.ID == 0;
    // What the save changes in the record as it goes; a save that fails wrote nothing, so the
    // record gets them back rather than ids of rows that were rolled back.
    const long docId = Doc.ID;
    // A copy is needed because the array is emptied inside the transaction, before the lines are
    // written; a line that fails after that would otherwise lose the list.
    const CGArray<long> deleted = DeletedLines;
    std::vector<long> lineIds;
    for (const PJOURNAL_INFO& line : Lines)
        lineIds.push_back(line.ID);
    CPSession ps;
    const bool saved = DB_RunInTransaction(ps, [&](oledb::Session& session) {
        oledb::Command header(session, QStringLiteral("{? = call pp_pdocument_update} "
                                                      "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
        // Parameter 1 is the procedure's return value, so the record's fields are bound from 2 on.
        header.SetOutputI4(1, 0);
        bindDocument(header, 2, Doc);
        header.Execute();
        // Must come before the line loop, which copies Doc.ID into each line of a new document.
        if (isNew)
            Doc.ID = header.GetOutputI4(1);
        if (!DeletedLines.empty()) {
            DB_ExecSevenAtATime(session, QStringLiteral("{call pp_pjournal_delete7} ?,?,?,?,?,?,?"),
                                std::vector<long>(DeletedLines.begin(), DeletedLines.end()));
            DeletedLines.RemoveAll();
        }
        for (PJOURNAL_INFO& line : Lines) {
            if (!isNew) {
                // A line of an existing document goes as the caller filled it, so its DocID must
                // already be set.
                DB_WritePayrollLine(session, line);
                continue;
            }
            // The line goes with the new document's id; the caller's line keeps its own.
            PJOURNAL_INFO sent = line;
            sent.DocID = Doc.ID;
            DB_WritePayrollLine(session, sent);
            // The write gives a new line its id only in the copy, so the id is carried back here;
            // a line that already had one gets the same value again.
            line.ID = sent.ID;
        }
    });
    if (!saved) {
        Doc.ID = docId;
        DeletedLines = deleted;
        // Ids go back by position, which works because the save neither adds nor reorders lines:
        // ids 0, 15, 0 that became 40, 15, 41 return to 0, 15, 0.
        for (size_t i = 0; i < lineIds.size() && i < size_t(Lines.size()); ++i)
            Lines[i].ID = lineIds[i];
    }
    return saved;
}

bool DBC_PDOCUMENT_QUERY::Query(const POPERATION_QUERY_INFO& query)
{
    // One record serves every row, so a handler must copy what it wants to keep before it returns.
    PDOCUMENT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_pdoclist_load} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) { DB_SetSelectionParams(cmd, query); },
        [&](const oledb::Rowset& rs) {
            readHeader(rs, row);
            OnDocumentRow(&row);
        });
}

bool DBC_PDOCUMENT_QUERY::QuerySet(CSet<long>& set)
{
    PDOCUMENT_INFO row;
    return PayrollSevenAtATime(QStringLiteral("{call pp_pdoclist_load7} ?,?,?,?,?,?,?"), set,
                               [&](const oledb::Rowset& rs) {
                                   readHeader(rs, row);
                                   OnDocumentRow(&row);
                               });
}

bool DBC_PDOCUMENT_QUERY::LoadOne(long id)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_pdocument_load} ?"));
        cmd.SetI4(1, qint32(id));
        oledb::MultipleResults results = cmd.ExecuteMultiple();
        oledb::Rowset header;
        // Results come in the procedure's order, so the header is fetched before the lines.
        // Without a header row the handler is skipped, and the code still goes on to the second
        // result.
        if (results.GetResult(&header) == S_OK && header.MoveNext() == S_OK) {
            PDOCUMENT_INFO doc;
            readHeader(header, doc);
            OnDocumentRow(&doc);
        }
        oledb::Rowset lines;
        if (results.GetResult(&lines) == S_OK) {
            PJOURNAL_INFO line;
            while (lines.MoveNext() == S_OK) {
                DB_ReadPayrollLine(lines, line);
                OnJournalRow(&line);
            }
        }
        // Reached with or without rows: true means that nothing was thrown, not that a document
        // was found.
        return true;
    });
}
