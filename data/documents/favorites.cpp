/*
 * Keeps favorites folders and their references through stored procedures. Changes are static calls
 * that take ids, and QueryFolders hands the folders of one kind to OnRow through a reused buffer.
 */
#include "data/documents/favorites.h"

#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/documents/records.h"

namespace {

DB_RECORD_READER(readFavorites, FAVORITES_INFO, ZDB_FAVORITES_RECORD)

} // namespace

long FAVORITES_INFO::DB_CreateNew(long, long kind, const QString& name)
{
    CDbWaitCursor wait;
    long id = 0;
    // The success flag is dropped because id tells the same: it stays 0 unless the call stores a
    // new one.
    DB_RunSave(QStringLiteral("{? = call bp_favorite_createnew} ?, ?, ?"), id, [&](oledb::Command& cmd) {
        cmd.SetWStr(2, name, 512, true);
        cmd.SetI4(3, qint32(kind));
        // The selected item is ignored and a constant 0 goes in its stead, so the selection cannot
        // affect where the folder lands.
        cmd.SetI4(4, 0);
    });
    return id;
}

bool FAVORITES_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_favorite_rename} ?, ?", id, name);
}

bool FAVORITES_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_favorite_delete} ?", id);
}

bool FAVORITES_INFO::DB_AddTo(long element, long folder, long kind)
{
    return DB_ExecProcId3(u"{call bp_favorite_addto} ?, ?, ?", element, folder, kind);
}

bool FAVORITES_INFO::DB_DeleteFrom(long element, long folder, long kind)
{
    return DB_ExecProcId3(u"{call bp_favorite_removefrom} ?, ?, ?", element, folder, kind);
}

bool DBC_FAVORITES_QUERY::QueryFolders(long kind)
{
    FAVORITES_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_favorite_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(kind)); },
        [&](const oledb::Rowset& rs) {
            // Cleared for each row so that fields without a column, such as the application's
            // data, do not carry over.
            row = FAVORITES_INFO();
            readFavorites(rs, row);
            OnRow(row);
        });
}
