#include "data/reference/recipes.h"

#include "data/session/executors.h"
#include "data/session/rowquery.h"

namespace {

void readRecipe(const oledb::Rowset& rs, RECIPE_INFO& row)
{
    row.ID = rs.GetI4(1);
    row.EntID = rs.GetI4(2);
    rs.GetWStr(3, row.Name);
    rs.GetWStr(4, row.Tag);
    rs.GetWStr(5, row.Memo);
    DB_ReadVariant(rs, 6, row.DateIn);
    DB_ReadVariant(rs, 7, row.DateOut);
    DB_ReadVariant(rs, 8, row.Qty);
    row.AuxLong2 = rs.GetI4(9);
    row.AuxLong3 = rs.GetI4(10);
    row.AuxLong1 = rs.GetI4(11);
}

void readEntry(const oledb::Rowset& rs, RECIPENTRY_INFO& row)
{
    row.ID = rs.GetI4(1);
    row.RecipeID = rs.GetI4(2);
    row.EntID = rs.GetI4(3);
    DB_ReadVariant(rs, 4, row.Qty);
    DB_ReadVariant(rs, 5, row.Ratio);
    rs.GetWStr(6, row.Tag);
    row.AgID = rs.GetI4(7);
}

} // namespace

bool RECIPE_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_recipe_update} ?,?,?,?,?,?,?,?,?,?,?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetI4(3, qint32(EntID));
        cmd.SetWStr(4, Name, 102, true);
        cmd.SetWStr(5, Tag, 102, true);
        cmd.SetWStr(6, Memo, 512, true);
        DB_SetDateParam(cmd, 7, DateIn);
        DB_SetDateParam(cmd, 8, DateOut);
        DB_SetMoneyParam(cmd, 9, Qty, true);
        cmd.SetI4(10, qint32(AuxLong2), true);
        cmd.SetI4(11, qint32(AuxLong3), true);
        cmd.SetI4(12, qint32(AuxLong1), true);
    });
}

bool RECIPE_INFO::DB_Load()
{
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
        cmd.SetI4(2, qint32(ID));
        cmd.SetI4(3, qint32(RecipeID));
        cmd.SetI4(4, qint32(EntID));
        // The quantity always travels: an empty one as 0; only a value that is no amount goes
        // as NULL, for the book to refuse.
        DB_SetMoneyParam(cmd, 5, COleVariant(COleCurrency(Qty)), false);
        DB_SetMoneyParam(cmd, 6, Ratio, true);
        cmd.SetWStr(7, Tag, 102, true);
        cmd.SetI4(8, qint32(AgID), true);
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
    RECIPENTRY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_recipentry_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(recipeId)); },
        [&](const oledb::Rowset& rs) {
            readEntry(rs, row);
            OnRow(row);
        });
}
