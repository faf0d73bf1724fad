/*
 * Carries binder operations to stored procedures and turns their rows back into records. The
 * readers and the binder built from the record lists move columns and fields, so the functions set
 * the remaining parameters and decide which rows pass. Tree, nested and per-document queries
 * refill one buffer and hand it to OnRow, while the search appends to the caller's array. Tree and
 * search rows are checked against the access lists here; nested and per-document rows are not.
 * Loading or saving a card needs ID set first.
 */
#include "data/documents/binders.h"

#include "data/access/acl.h"
#include "data/documents/likesearch.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/documents/records.h"

namespace {

// The tree and plain row readers fill the same struct from different column lists, so a reader
// must match the procedure whose rows it gets.
DB_RECORD_READER(readBinderTreeRow, SHORT_BINDER_INFO, ZDB_BINDER_TREE_RECORD)
DB_RECORD_READER(readBinderRow, SHORT_BINDER_INFO, ZDB_BINDER_ROW_RECORD)
DB_RECORD_READER(readBinderCard, FULL_BINDER_INFO, ZDB_BINDER_CARD_RECORD)
DB_RECORD_BINDER(bindBinderCard, FULL_BINDER_INFO, ZDB_BINDER_CARD_RECORD)

// The rows of the nested and per-document queries, handed on as they come.
bool queryRows(DBC_BINDER_QUERY& query, const QString& text, long id)
{
    SHORT_BINDER_INFO row;
    return DB_RunRowQuery(
        text, [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // The buffer is shared by all rows, so it is cleared first; a field without a column
            // would otherwise keep the previous row's value.
            row = SHORT_BINDER_INFO();
            readBinderRow(rs, row);
            query.OnRow(row);
        });
}

// Runs the filing command once per document in one transaction.
bool fileDocuments(const QString& text, const std::vector<long>& documents, long binder)
{
    CPSession ps;
    // One command is reused and only its parameters change. If the third of four documents does
    // not exist, the first two are not filed either. An empty list executes nothing.
    return DB_RunInTransaction(ps, [&](oledb::Session& session) {
        oledb::Command cmd(session, text);
        for (long document : documents) {
            cmd.SetI4(1, qint32(document));
            cmd.SetI4(2, qint32(binder));
            cmd.Execute();
        }
    });
}

} // namespace

// --- SHORT_BINDER_INFO --------------------------------------------------------------------------

bool SHORT_BINDER_INFO::DB_CreateNew(long parent, ::GUID guid)
{
    CDbWaitCursor wait;
    // Place 1 is the returned id, so the inputs start at 2.
    return DB_RunSave(QStringLiteral("{? = call bp_binder_createnew} ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetWStr(2, Name.toQString(), Name.kBytes);
        cmd.SetI2(3, Type);
        cmd.SetI4(4, qint32(parent));
        cmd.SetGuid(5, guid, true);
    });
}

bool SHORT_BINDER_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_binder_delete} ?", id);
}

bool SHORT_BINDER_INFO::DB_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u" {? = call bp_binder_candelete} ?", id, true);
}

// The final argument is the answer used on failure; 1 passes the > 0 test, so an unreadable state
// gives true.
bool SHORT_BINDER_INFO::DB_DocInBinder(long document)
{
    // A failure counts as filed.
    return DB_ExecProcReturnValue(u"{? = call bp_operation_isinbinder} ?", document, 1) > 0;
}

long SHORT_BINDER_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_binder_guid} ?", guid);
}

bool DB_Binder_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_binder_rename} ?, ?", id, name);
}

LoadResult DB_Binder_GetParent(long id, long& parent)
{
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_binder_getparent} ?", id, parent);
}

// --- FULL_BINDER_INFO ---------------------------------------------------------------------------

LoadResult FULL_BINDER_INFO::DB_Load()
{
    if (ID == 0)
        return LoadResult(0);
    // Reading goes into a separate record, so a failure halfway through the columns cannot leave
    // this one half filled.
    FULL_BINDER_INFO row;
    row.ID = ID;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_binder_load} ?"));
        cmd.SetI4(1, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        readBinderCard(rs, row);
        return LoadResultLoaded;
    });
    // The assignment also resets fields the card does not carry: a HasChildren of 4 set before
    // loading is 0 afterwards.
    if (result == LoadResultLoaded)
        *this = row;
    return result;
}

bool FULL_BINDER_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_binder_save} ?,?,?,?"));
        cmd.SetI4(1, qint32(ID));
        // The id picks the row; name, tag and memo fill the other three places.
        bindBinderCard(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

// --- Filing and searching -----------------------------------------------------------------------

bool DB_Operation_ToBinder(const std::vector<long>& documents, long binder)
{
    return fileDocuments(QStringLiteral("{call bp_operation_tobinder} ?, ?"), documents, binder);
}

bool DB_Operation_FromBinder(const std::vector<long>& documents, long binder)
{
    return fileDocuments(QStringLiteral("{call bp_operation_frombinder} ?, ?"), documents, binder);
}

bool DB_Binder_FindLike(QUERY_LIKE& query, CGArray<SHORT_BINDER_INFO>& result)
{
    return DB_RunFindLike(QStringLiteral("{call bp_binder_like} ?, ?, ?"), query, [&](const oledb::Rowset& rs) {
        SHORT_BINDER_INFO row;
        readBinderRow(rs, row);
        // The path takes columns 5 to 12, behind the row's own fields; a column added before it
        // moves this number.
        const CTreePath path = DB_ReadRowPath(rs, 5);
        // The path is needed as well as the id, because a binder below a hidden group must stay
        // hidden too.
        if (DB_LikeRowWanted(query, row, path) && extAclIsItemVisibleTree(etBinder, row.ID, path))
            result.Add(row);
    });
}

// --- DBC_BINDER_QUERY ---------------------------------------------------------------------------

bool DBC_BINDER_QUERY::Query(QUERY_TREE& query)
{
    SHORT_BINDER_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_binder_tree} ?,?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            // The path takes places 1 to 8, so the fixed parameters start at 9. Ids past the
            // eighth are not sent.
            DB_SetTreePathParams(cmd, 1, query);
            // The administrator flag and user name do not change which rows come back; visibility
            // is decided row by row below.
            cmd.SetI4(9, extIsAdminMode() ? 1 : 0);
            cmd.SetWStr(10, extGetIDataSource()->UserName, 40);
            cmd.SetI2(11, query.ViewMode);
        },
        [&](const oledb::Rowset& rs) {
            row = SHORT_BINDER_INFO();
            readBinderTreeRow(rs, row);
            // The query itself serves as the path above the row, so opening a hidden group yields
            // nothing.
            if (extAclIsItemVisibleTree(etBinder, row.ID, query))
                OnRow(row);
        });
}

bool DBC_BINDER_QUERY::QueryNested(long id)
{
    return queryRows(*this, QStringLiteral(" {call bp_binder_nested} ?"), id);
}

bool DBC_BINDER_QUERY::QueryDoc(long document)
{
    return queryRows(*this, QStringLiteral(" {call bp_binder_fordoc} ?"), document);
}
