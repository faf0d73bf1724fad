/*
 * Runs the stored procedures that save, load, delete and list recipes and their entries. Each
 * record has one reader and one binder made from the same record definition, so loads and saves
 * follow one column list. Saves bind from parameter 2, because parameter 1 returns the id that
 * DB_RunSave stores. The row queries fill a local record per row and pass it on.
 */
#include "data/reference/recipes.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readRecipe, RECIPE_INFO, ZDB_RECIPE_RECORD)
DB_RECORD_BINDER(bindRecipe, RECIPE_INFO, ZDB_RECIPE_RECORD)
DB_RECORD_READER(readEntry, RECIPENTRY_INFO, ZDB_RECIPE_ENTRY_RECORD)
DB_RECORD_BINDER(bindEntry, RECIPENTRY_INFO, ZDB_RECIPE_ENTRY_RECORD)

} // namespace

bool RECIPE_INFO::DB_Save()
{
    // The eleven markers after the call are parameters 2 to 12.
    return DB_RunSave(QStringLiteral("{? = call bp_recipe_update} ?,?,?,?,?,?,?,?,?,?,?"), ID,
                      [&](oledb::Command& cmd) { bindRecipe(cmd, 2, *this); });
}

bool RECIPE_INFO::DB_Load()
{
    // Rows go through a local, so a read that fails halfway leaves this record whole.
    RECIPE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_recipe_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(ID)); },
        [&](const oledb::Rowset& rs) {
            readRecipe(rs, row);
            *this = row;
        });
}

bool RECIPE_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_recipe_delete} ?", id);
}

bool RECIPENTRY_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_recipentry_update} ?,?,?,?,?,?,?"), ID, [&](oledb::Command& cmd) {
        // Binds the whole record first; the money call after it then decides parameter 5, the
        // quantity.
        bindEntry(cmd, 2, *this);
        // The quantity always travels: an empty one as 0; only a value that is no amount goes
        // as NULL, for the book to refuse.
        DB_SetMoneyParam(cmd, 5, COleVariant(COleCurrency(Qty)), false);
    });
}

bool RECIPENTRY_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_recipentry_delete} ?", id);
}

bool DBC_RECIPES_QUERY::QueryEntity(long entityId)
{
    RECIPE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_recipe_entity} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(entityId)); },
        [&](const oledb::Rowset& rs) {
            readRecipe(rs, row);
            OnRow(row);
        });
}

bool DBC_RECIPENTRY_QUERY::Query(long recipeId)
{
    // One record serves all rows, so an OnRow that keeps rows must copy them.
    RECIPENTRY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_recipentry_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(recipeId)); },
        [&](const oledb::Rowset& rs) {
            readEntry(rs, row);
            OnRow(row);
        });
}
