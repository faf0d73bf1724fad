/*
 * Carries folder operations to stored procedures, from creation and the card's load and save to
 * the search and the tree. Rows become records through readers built from the record lists. Both
 * the search and the tree drop rows the access lists hide, but the search takes each row's path
 * from its own columns, while the tree uses the path it was asked for. Loading or saving a card
 * needs ID set first.
 */
#include "data/documents/folders.h"

#include "data/access/acl.h"
#include "data/documents/likesearch.h"
#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/documents/records.h"

namespace {

DB_RECORD_READER(readFolderTreeRow, SHORT_FOLDER_INFO, ZDB_FOLDER_TREE_RECORD)
DB_RECORD_READER(readFolderRow, SHORT_FOLDER_INFO, ZDB_FOLDER_ROW_RECORD)
DB_RECORD_READER(readFolderCard, FULL_FOLDER_INFO, ZDB_FOLDER_CARD_RECORD)
DB_RECORD_BINDER(bindFolderCard, FULL_FOLDER_INFO, ZDB_FOLDER_CARD_RECORD)

} // namespace

// --- SHORT_FOLDER_INFO --------------------------------------------------------------------------

long SHORT_FOLDER_INFO::DB_CreateNew(long parent, short, const QString& name, ::GUID guid)
{
    CDbWaitCursor wait;
    long id = 0;
    // The result is not checked: id stays 0 on failure, and that is what the caller gets.
    DB_RunSave(QStringLiteral("{? = call bp_folder_createnew} ?, ?, ?, ?"), id, [&](oledb::Command& cmd) {
        cmd.SetWStr(2, name, 512);
        // The caller's kind is ignored and 0 is sent, which keeps the type of folders at 0.
        cmd.SetI2(3, 0);
        cmd.SetI4(4, qint32(parent));
        cmd.SetGuid(5, guid, true);
    });
    return id;
}

bool SHORT_FOLDER_INFO::DB_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u"{? = call bp_folder_candelete} ?", id, true);
}

bool SHORT_FOLDER_INFO::DB_CanDeleteP(long id)
{
    return DB_CanDelete(id);
}

bool SHORT_FOLDER_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_folder_delete} ?", id);
}

bool SHORT_FOLDER_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_folder_rename} ?, ?", id, name);
}

LoadResult SHORT_FOLDER_INFO::DB_GetParent(long id, long& parent)
{
    // Id 0 stands for the top, which has no parent to read; the caller's variable is left as it
    // was.
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_folder_getparent} ?", id, parent);
}

long SHORT_FOLDER_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_folder_guid} ?", guid);
}

// --- FULL_FOLDER_INFO ---------------------------------------------------------------------------

LoadResult FULL_FOLDER_INFO::DB_Load()
{
    if (ID == 0)
        return LoadResult(0);
    // Filled apart from this record, so that a missing row or a failed read leaves the caller's
    // fields intact.
    FULL_FOLDER_INFO row;
    row.ID = ID;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_folder_load} ?"));
        cmd.SetI4(1, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        readFolderCard(rs, row);
        return LoadResultLoaded;
    });
    // Replaces the whole record, including fields the card has no column for, so values set before
    // loading are lost.
    if (result == LoadResultLoaded)
        *this = row;
    return result;
}

bool FULL_FOLDER_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_folder_save} ?, ?, ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(ID));
        // Five card fields follow the id: name, tag, memo, template and form.
        bindFolderCard(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

// --- Searching and the tree ---------------------------------------------------------------------

bool DB_Folder_FindLike(QUERY_LIKE& query, CGArray<SHORT_FOLDER_INFO>& result)
{
    return DB_RunFindLike(QStringLiteral("{call bp_folder_like} ?, ?, ?"), query, [&](const oledb::Rowset& rs) {
        SHORT_FOLDER_INFO row;
        readFolderRow(rs, row);
        // The path takes columns 6 to 13, one later than in the binder search, and must match the
        // column order of bp_folder_like.
        const CTreePath path = DB_ReadRowPath(rs, 6);
        if (DB_LikeRowWanted(query, row, path) && extAclIsItemVisibleTree(etFolder, row.ID, path))
            result.Add(row);
    });
}

bool DBC_FOLDER_TREE::Query(QUERY_TREE& query)
{
    SHORT_FOLDER_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_folder_tree} ?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) { DB_SetTreePathParams(cmd, 1, query); },
        [&](const oledb::Rowset& rs) {
            // One buffer serves all rows, so it is cleared before each; OnRow must copy what it
            // wants to keep.
            row = SHORT_FOLDER_INFO();
            readFolderTreeRow(rs, row);
            if (extAclIsItemVisibleTree(etFolder, row.ID, query))
                OnRow(row);
        });
}
