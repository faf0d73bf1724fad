// Series (batches of an entity) and recipes (what an entity is made of, with their entries).
//
// The entity of a series, a recipe or an entry must exist, as must an agent given as a series'
// supplier or an entry's agent. Nothing in the book refers to a series yet, so any
// series may be deleted; a recipe is deleted with its entries.

#include "database/reference/currencygroup.h"
#include "database/reference/records.h"

namespace zdb {

using namespace args;

namespace {

constexpr auto kSeriesColumns = zdbColumns(ZDB_SERIES_RECORD);
const std::vector<ColumnKind> kSeriesKinds = zdbColumnKinds(ZDB_SERIES_RECORD);
constexpr auto kSeriesById = sqlJoin("SELECT ", kSeriesColumns.text, " FROM series WHERE ser_id = ?");
constexpr auto kSeriesOfEntity = sqlJoin("SELECT ", kSeriesColumns.text,
                                         " FROM series WHERE ent_id = ? "
                                         "ORDER BY COALESCE(ser_datein, 0), ser_number, ser_id");
constexpr auto kSeriesOfSet = sqlJoin("SELECT ", kSeriesColumns.text,
                                      " FROM series "
                                      "WHERE ser_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY ser_id");

constexpr auto kRecipeColumns = zdbColumns(ZDB_RECIPE_RECORD);
const std::vector<ColumnKind> kRecipeKinds = zdbColumnKinds(ZDB_RECIPE_RECORD);
constexpr auto kRecipeById = sqlJoin("SELECT ", kRecipeColumns.text, " FROM recipes WHERE rc_id = ?");
constexpr auto kRecipesOfEntity = sqlJoin("SELECT ", kRecipeColumns.text,
                                          " FROM recipes WHERE ent_id = ? "
                                          "ORDER BY zem_fold(COALESCE(rc_name, '')), rc_id");

const std::vector<ColumnKind> kEntryKinds = zdbColumnKinds(ZDB_RECIPE_ENTRY_RECORD);
constexpr auto kEntriesOfRecipe =
    sqlJoin("SELECT ", zdbColumns(ZDB_RECIPE_ENTRY_RECORD).text, " FROM recipe_entries WHERE rc_id = ? ORDER BY re_id");

// The entity argument; refused with `none` when it is 0, and when no such entity exists.
int requireEntity(Connection& conn, const Call& c, int i, const QString& none)
{
    const int entity = c.argInt(i);
    if (entity == 0)
        throw Error(Error::Kind::BadInput, none);
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM entities WHERE ent_id = ?"), entity,
                    QStringLiteral("The entity %1 does not exist.").arg(entity));
    return entity;
}

void requireAgentIfGiven(Connection& conn, int agent)
{
    if (agent != 0)
        requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), agent,
                        QStringLiteral("The agent %1 does not exist.").arg(agent));
}

// --- series --------------------------------------------------------------------------------------

// (id, entity, name, tag, memo, number, code, date in, date out, price in, price out, supplier)
// -> the series' id. Id 0 adds a series.
void bp_series_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_SERIES_RECORD);
    const int id = c.argInt(0);
    const int entity = requireEntity(c.conn(), c, 1, QStringLiteral("A series belongs to an entity."));
    const int supplier = c.argInt(11);
    QVariantList values{entity,
                        c.arg(2),
                        c.arg(3),
                        c.arg(4),
                        c.arg(5),
                        c.arg(6),
                        dateArg(c, 7, QStringLiteral("The date in of the series")),
                        dateArg(c, 8, QStringLiteral("The date out of the series")),
                        moneyValue(c, 9, QStringLiteral("The incoming price")),
                        moneyValue(c, 10, QStringLiteral("The outgoing price")),
                        nullIfZero(supplier)};
    requireAgentIfGiven(c.conn(), supplier);
    const int result = insertOrUpdate(c.conn(), id,
                                      "INSERT INTO series (ent_id, ser_name, ser_tag, ser_memo, ser_number, ser_code, "
                                      "ser_datein, ser_dateout, ser_pricein, ser_priceout, ag_from) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ser_id",
                                      "UPDATE series SET ent_id = ?, ser_name = ?, ser_tag = ?, ser_memo = ?, "
                                      "ser_number = ?, ser_code = ?, ser_datein = ?, ser_dateout = ?, "
                                      "ser_pricein = ?, ser_priceout = ?, ag_from = ? WHERE ser_id = ?",
                                      values, QStringLiteral("The series %1 does not exist.").arg(id));
    c.setReturn(result);
}

void bp_series_load(Call& c)
{
    Statement q = c.conn().statement(kSeriesById.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), kSeriesKinds));
}

// (entity). Rows: its series in the order they came in (date in, then number).
void bp_series_entity(Call& c)
{
    Statement q = c.conn().statement(kSeriesOfEntity.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), kSeriesKinds));
}

// (seven ids, 0 in unused slots).
void bp_series_set(Call& c)
{
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    Statement q = c.conn().statement(kSeriesOfSet.text);
    q.run(ids);
    c.addResult(ResultSet(std::move(q), kSeriesKinds));
}

// (id) -> 0: nothing keeps a series yet.
void bp_series_candelete(Call& c)
{
    c.setReturn(0);
}

void bp_series_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM series WHERE ser_id = ?");
    q.run({c.argInt(0)});
    requireOneRow(q, QStringLiteral("The series %1 does not exist.").arg(c.argInt(0)));
}

const Procedure kSeries[] = {
    {"bp_series_update", bp_series_update, "iitttttddmmi", element(acl::kEntity, 1, acl::kEdit)},
    {"bp_series_load", bp_series_load, "i", Access::Reads, kAnyone},
    {"bp_series_entity", bp_series_entity, "i", Access::Reads, kAnyone},
    {"bp_series_set", bp_series_set, "vvvvvvv", Access::Reads, kAnyone},
    {"bp_series_candelete", bp_series_candelete, "v", Access::Reads, kAnyone},
    {"bp_series_delete", bp_series_delete, "i", kAnyWriter},
};

// --- recipes -------------------------------------------------------------------------------------

// (id, entity, name, tag, memo, date in, date out, quantity, aux 2, aux 3, aux 1) -> the recipe's
// id. Id 0 adds a recipe. The three aux values are kept as they come.
void bp_recipe_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_RECIPE_RECORD);
    const int id = c.argInt(0);
    QVariantList values{requireEntity(c.conn(), c, 1, QStringLiteral("A recipe belongs to an entity.")),
                        c.arg(2),
                        c.arg(3),
                        c.arg(4),
                        dateArg(c, 5, QStringLiteral("The date in of the recipe")),
                        dateArg(c, 6, QStringLiteral("The date out of the recipe")),
                        moneyValue(c, 7, QStringLiteral("The quantity of the recipe")),
                        c.arg(8),
                        c.arg(9),
                        c.arg(10)};
    const int result = insertOrUpdate(c.conn(), id,
                                      "INSERT INTO recipes (ent_id, rc_name, rc_tag, rc_memo, rc_datein, rc_dateout, "
                                      "rc_qty, rc_aux2, rc_aux3, rc_aux1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "RETURNING rc_id",
                                      "UPDATE recipes SET ent_id = ?, rc_name = ?, rc_tag = ?, rc_memo = ?, "
                                      "rc_datein = ?, rc_dateout = ?, rc_qty = ?, rc_aux2 = ?, rc_aux3 = ?, "
                                      "rc_aux1 = ? WHERE rc_id = ?",
                                      values, QStringLiteral("The recipe %1 does not exist.").arg(id));
    c.setReturn(result);
}

void bp_recipe_load(Call& c)
{
    Statement q = c.conn().statement(kRecipeById.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), kRecipeKinds));
}

// (entity). Rows: its recipes by name.
void bp_recipe_entity(Call& c)
{
    Statement q = c.conn().statement(kRecipesOfEntity.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), kRecipeKinds));
}

// (id): the recipe with its entries.
void bp_recipe_delete(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("DELETE FROM recipe_entries WHERE rc_id = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM recipes WHERE rc_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The recipe %1 does not exist.").arg(id));
}

// (id, recipe, entity, quantity, ratio, tag, agent) -> the entry's id. Id 0 adds an entry. The
// recipe must exist; a component needs its quantity (0 is a quantity).
void bp_recipentry_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_RECIPE_ENTRY_RECORD);
    const int id = c.argInt(0), recipe = c.argInt(1), agent = c.argInt(6);
    const QVariant qty = moneyValue(c, 3, QStringLiteral("The quantity of the component"));
    if (qty.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A component of a recipe needs its quantity."));
    QVariantList values{recipe,
                        requireEntity(c.conn(), c, 2, QStringLiteral("A component of a recipe is an entity.")),
                        qty,
                        moneyValue(c, 4, QStringLiteral("The ratio of the component")),
                        c.arg(5),
                        nullIfZero(agent)};
    requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM recipes WHERE rc_id = ?"), recipe,
                    QStringLiteral("The recipe %1 does not exist.").arg(recipe));
    requireAgentIfGiven(c.conn(), agent);
    const int result = insertOrUpdate(c.conn(), id,
                                      "INSERT INTO recipe_entries (rc_id, ent_id, re_qty, re_ratio, re_tag, ag_id) "
                                      "VALUES (?, ?, ?, ?, ?, ?) RETURNING re_id",
                                      "UPDATE recipe_entries SET rc_id = ?, ent_id = ?, re_qty = ?, re_ratio = ?, "
                                      "re_tag = ?, ag_id = ? WHERE re_id = ?",
                                      values, QStringLiteral("The entry %1 of a recipe does not exist.").arg(id));
    c.setReturn(result);
}

void bp_recipentry_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM recipe_entries WHERE re_id = ?");
    q.run({c.argInt(0)});
    requireOneRow(q, QStringLiteral("The entry %1 of a recipe does not exist.").arg(c.argInt(0)));
}

// (recipe). Rows: its entries in the order they were added.
void bp_recipentry_load(Call& c)
{
    Statement q = c.conn().statement(kEntriesOfRecipe.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), kEntryKinds));
}

const Procedure kRecipes[] = {
    {"bp_recipe_update", bp_recipe_update, "ivvvvddmvvv", element(acl::kEntity, 1, acl::kEdit)},
    {"bp_recipe_load", bp_recipe_load, "i", Access::Reads, kAnyone},
    {"bp_recipe_entity", bp_recipe_entity, "i", Access::Reads, kAnyone},
    {"bp_recipe_delete", bp_recipe_delete, "i", kAnyWriter},
    {"bp_recipentry_update", bp_recipentry_update, "iivmmvi", kAnyWriter},
    {"bp_recipentry_delete", bp_recipentry_delete, "i", kAnyWriter},
    {"bp_recipentry_load", bp_recipentry_load, "i", Access::Reads, kAnyone},
};

} // namespace

std::span<const Procedure> seriesProcedures()
{
    return kSeries;
}

std::span<const Procedure> recipeProcedures()
{
    return kRecipes;
}

} // namespace zdb
