// Entities: the accounting objects of the book (goods, materials, services, fixed assets and their
// groups) in one tree (element kind 3 of tree_items), and the asset cards of the fixed-asset
// entities. An entity has one main place in the tree and may have shortcuts under other groups;
// kinds 0 and 1 are groups.

#include "database/changelog.h"
#include "database/reference/procedures.h"
#include "database/reference/records.h"

#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/entityprocs.h"
#include "database/reference/treeelement.h"
#include "database/rowversion.h"

#include <vector>

namespace zdb {

namespace procs_entities {

constexpr int kEntity = 3; // the entities' kind in tree_items

// What keeps an entity from being deleted, with the code bp_entity_candelete answers. Each
// statement takes the entity's id and gives a row while the entity is kept. Areas whose records
// point at entities add their check here.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 3 AND a1 = ?"}, // has children
    {2, "SELECT 1 FROM series WHERE ent_id = ?"}, // its batches
    {3, "SELECT 1 FROM recipes WHERE ent_id = ?"}, // its recipes
    {4, "SELECT 1 FROM recipe_entries WHERE ent_id = ?"}, // a component of a recipe
    {5, "SELECT 1 FROM misc_items WHERE msc_refkind = 2 AND msc_reffolder = ?"}, // folder of a reference type
    {6, "SELECT 1 FROM transactions WHERE ent_id = ?"}, // the entity of a posting
    {7, ZDB_OFFERED_IN_POSTING(2)}, // the analytic of a posting, offered by a reference type
};

int keptBy(Connection& conn, int id)
{
    return args::keptBy(conn, kKeepers, id);
}

QString entityName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("An entity needs a name."));
}

constexpr treeelement::Table kEntities{kEntity,
                                       "entity",
                                       "SELECT 1 FROM entities WHERE ent_guid = ?",
                                       "UPDATE entities SET ent_name = ? WHERE ent_id = ?",
                                       "DELETE FROM entities WHERE ent_id = ?",
                                       "An entity with this GUID exists already.",
                                       "The new entity got no id.",
                                       "The entity %1 does not exist."};

QString missing(int id)
{
    return treeelement::missing(kEntities, id);
}

// A unit or account that the card names must exist; NULL or 0 (none) passes. `sql` takes the id
// and gives a row when it exists.
void checkReference(Connection& conn, const args::RowCheck& check, const QVariant& id, const char* what)
{
    if (id.isNull() || id.toInt() == 0)
        return;
    if (!args::lockRow(conn, check, id.toInt()))
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The %1 %2 does not exist.").arg(QLatin1String(what)).arg(id.toInt()));
}

// (name, type, parent, GUID or NULL) -> new id. The entity gets its main place under the parent
// (0 the top); a missing GUID is made here.
void bp_entity_createnew(Call& c)
{
    const QString name = entityName(c, 0);
    const int type = c.argInt(1), parent = c.argInt(2);
    const QString guid = treeelement::guidArg(c, 3, kEntities);
    const elementtree::Ancestors place =
        elementtree::placeBelow(c.conn(), kEntity, parent,
                                QStringLiteral("The group %1 of the new entity does not exist.").arg(parent),
                                QStringLiteral("entity"));
    treeelement::requireGuidFree(c.conn(), kEntities, guid);
    const int id = treeelement::insertWithPlace(
        c.conn(), kEntities, "INSERT INTO entities (ent_type, ent_name, ent_guid) VALUES (?, ?, ?) RETURNING ent_id",
        {type, name, guid}, place);
    treeelement::created(c, kEntities, id);
}

// The versions of the cards (database/rowversion.h).
constexpr VersionedRows kEntityRows{
    "entities", "SELECT ent_version FROM entities WHERE ent_id = ?",
    "UPDATE entities SET ent_version = ent_version + 1 WHERE ent_id = ? RETURNING ent_version", "The item"};

// (id, name).
void bp_entity_rename(Call& c)
{
    treeelement::rename(c, kEntities, c.argInt(0), entityName(c, 1),
                        [](Connection& conn, int id) { moveRowVersion(conn, kEntityRows, id); });
}

// (id) -> 0 when the entity may be deleted, else the code of what keeps it (kKeepers).
void bp_entity_candelete(Call& c)
{
    c.setReturn(keptBy(c.conn(), c.argInt(0)));
}

// (id): the entity with its places in the tree, its access-list entries, its asset card and its
// own units. Refused while anything keeps it.
void bp_entity_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM entities WHERE ent_id = ?"), id);
    if (const int code = keptBy(c.conn(), id); code == 1)
        throw Error(Error::Kind::Refused, QStringLiteral("The entity has entities below it and cannot be deleted."));
    else if (code == 6 || code == 7)
        throw Error(Error::Kind::Refused, QStringLiteral("The entity is used in postings and cannot be deleted."));
    else if (code != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The entity is in use and cannot be deleted."));
    c.conn().statement("DELETE FROM assets WHERE ent_id = ?").run({id});
    c.conn().statement("DELETE FROM entity_units WHERE ent_id = ?").run({id});
    treeelement::removeRow(c.conn(), kEntities, id);
}

// (id, type). The asset card of an entity that leaves the fixed-asset kinds stays: it is the
// record of the asset's history, and comes back should the kind be set again.
void bp_entity_settype(Call& c)
{
    Statement q = c.conn().statement("UPDATE entities SET ent_type = ? WHERE ent_id = ?");
    q.run({c.argInt(1), c.argInt(0)});
    args::requireOneRow(q, missing(c.argInt(0)));
    changelog::write(c.conn(), kEntity, c.argInt(0), changelog::Action::Changed);
}

// (id). Row: the parent of the entity's main place (0 at the top); no row when it has none.
void bp_entity_getparent(Call& c)
{
    elementtree::addParentRow(c, kEntity, c.argInt(0));
}

// (GUID) -> the id of the entity with it; 0 when none.
void bp_entity_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT ent_id FROM entities WHERE ent_guid = ?", c.arg(0)));
}

// (id). Rows of two columns: each entity placed anywhere below the entity, once, and how many
// levels below it stands at its nearest place (1 directly below); nearest first.
void bp_entity_nested2(Call& c)
{
    treeelement::nestedRows(c, ZDB_TREE_NESTED("3") " ORDER BY depth, elem_id");
}

// (path 1..8, administrator flag, user name, view option, caller's flags). Rows: the items
// directly below the item at the path (the top for eight zeros), groups (kinds 0 and 1) first,
// then by name. The view option (which name the tree shows) and the caller's flags (what its tree
// inserts) are the client's own business: the rows are the same whatever they are. Visibility is
// the client's access-list filter; the flag and the name it sends are not trusted here.
void bp_entity_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_ENTITY_TREE_RECORD).text,
                " FROM tree_items t JOIN entities e ON e.ent_id = t.elem_id WHERE " ZDB_TREE_LEVEL(
                    "3") " ORDER BY CASE WHEN e.ent_type IN (0, 1) THEN 0 ELSE 1 END, zem_fold(e.ent_name), e.ent_id");
    treeelement::levelRows(c, kTree.text, zdbColumnKinds(ZDB_ENTITY_TREE_RECORD));
}

// (pattern, field, like mode, root). Rows: the entities whose field matches the pattern without
// regard to case, by name, each with the path of its main place (the entity first). Fields:
// 0 the name, 1 tag, 2 catalogue number, 3 nomenclature number, 4 article, 5 bar code (any other:
// the name). Like mode 1: the field begins with the pattern; 2: the field is the pattern; any
// other: the field contains it. A root other than 0 keeps the entities whose main place lies
// below it. The pattern's characters are taken literally; an empty pattern finds nothing.
void bp_entity_like(Call& c)
{
    const QString pattern = args::likeLiteral(c.argText(0).toLower());
    const int mode = c.argInt(2), root = c.argInt(3);
    const QString like = mode == 2   ? pattern
                         : mode == 1 ? pattern + QLatin1Char('%')
                                     : QLatin1Char('%') + pattern + QLatin1Char('%');
    static constexpr auto kLike = sqlJoin(
        "SELECT ", zdbColumns(ZDB_ENTITY_FOUND_RECORD).text,
        ", " ZDB_TREE_MAIN_PATH(
            "e.ent_id") " FROM entities e LEFT JOIN tree_items t ON t.elem_type = 3 AND t.elem_id = e.ent_id AND t.shortcut = 0 "
                        "WHERE ? <> '' AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN e.ent_tag WHEN 2 THEN e.ent_cat "
                        "WHEN 3 THEN e.ent_nom WHEN 4 THEN e.ent_art WHEN 5 THEN e.ent_bar ELSE e.ent_name END) "
                        "LIKE ? ESCAPE '\\' AND (CAST(? AS INTEGER) = 0 OR ? IN (t.a1, t.a2, t.a3, t.a4, t.a5, t.a6, t.a7, t.a8)) "
                        "ORDER BY zem_fold(e.ent_name), e.ent_id");
    Statement q = c.conn().statement(kLike.text);
    q.run({pattern, c.argInt(1), like, root, root});
    c.addResult(ResultSet(std::move(q)));
}

// (seven ids, 0 in unused slots). Rows: the entities in the set layout.
void bp_entity_load7(Call& c)
{
    static constexpr auto kSet = sqlJoin("SELECT ", zdbColumns(ZDB_ENTITY_SET_RECORD).text,
                                         " FROM entities e WHERE e.ent_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY e.ent_id");
    treeelement::setRows(c, kSet.text);
}

// (id). Rows: each entity placed anywhere below the entity, once, nearest first, then by name.
void bp_entity_nested(Call& c)
{
    static constexpr auto kNested =
        sqlJoin("SELECT ", zdbColumns(ZDB_ENTITY_FOUND_RECORD).text,
                " FROM entities e JOIN (" ZDB_TREE_NESTED("3") ") n ON n.elem_id = e.ent_id "
                                                               "ORDER BY n.depth, zem_fold(e.ent_name), e.ent_id");
    treeelement::nestedRows(c, kNested.text);
}

// (id). Row: the card. The code of the entity follows the GUID as a fifteenth column, so that a
// card loaded and saved again keeps its code.
void bp_entity_load(Call& c)
{
    noteLoadedVersion(c.conn(), kEntityRows, c.argInt(0));
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_ENTITY_CARD_RECORD).text, " FROM entities e WHERE e.ent_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_ENTITY_CARD_RECORD)));
}

// (id, name, tag, memo, catalogue, nomenclature, article, bar code, code, unit, own-unit flag,
// account, own-account flag): writes the card; kind, place and GUID are not changed here. The
// unit and the account it names must exist.
void bp_entity_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_ENTITY_CARD_RECORD);
    const int id = c.argInt(0);
    QVariantList values{entityName(c, 1)};
    for (int i = 2; i <= 12; ++i)
        values << c.arg(i);
    values << id;
    checkReference(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM units WHERE unit_id = ?"), c.arg(9), "unit of measure");
    checkReference(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM accounts WHERE acc_id = ?"), c.arg(11), "account");
    Statement q =
        c.conn().statement("UPDATE entities SET ent_name = ?, ent_tag = ?, ent_memo = ?, ent_cat = ?, ent_nom = ?, "
                           "ent_art = ?, ent_bar = ?, ent_code = ?, ent_unit = ?, ent_unself = ?, ent_acc = ?, "
                           "ent_acself = ? WHERE ent_id = ?");
    q.run(values);
    args::requireOneRow(q, missing(id));
    saveRowVersion(c.conn(), kEntityRows, id);
    changelog::write(c.conn(), kEntity, id, changelog::Action::Changed);
}

// --- Asset cards ---------------------------------------------------------------------------------

// (entity id). Row: the card, texts never NULL (the client binds no statuses for them).
void bp_asset_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_ASSET_CARD_RECORD).text, " FROM assets WHERE ent_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_ASSET_CARD_RECORD)));
}

// (entity id, date in, act number, act date, manufacturer, manufacture date, passport,
// manufacturer's number, code, percentage, date out, aux text 1, aux date, useful life, aux text 2):
// writes the card of an existing entity, making it on the first save.
void bp_asset_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_ASSET_CARD_RECORD);
    const int id = c.argInt(0);
    {
        Statement q = c.conn().statement("SELECT 1 FROM entities WHERE ent_id = ?");
        q.run({id});
        if (!q.next())
            throw Error(Error::Kind::NotFound, missing(id));
    }
    const auto money = [&](int i, const char* what) {
        const auto v = args::moneyArg(c, i, QString::fromLatin1(what));
        return v ? QVariant(*v) : QVariant();
    };
    const QVariantList values{
        id,
        args::dateArg(c, 1, QStringLiteral("The date in of the asset")),
        c.arg(2),
        args::dateArg(c, 3, QStringLiteral("The date of the act of acceptance")),
        c.arg(4),
        args::dateArg(c, 5, QStringLiteral("The date of manufacture")),
        c.arg(6),
        c.arg(7),
        c.arg(8),
        money(9, "The percentage of the asset"),
        args::dateArg(c, 10, QStringLiteral("The date out of the asset")),
        c.arg(11),
        args::dateArg(c, 12, QStringLiteral("The date of the asset's card")),
        money(13, "The useful life of the asset"),
        c.arg(14),
    };
    c.conn().statement("DELETE FROM assets WHERE ent_id = ?").run({id});
    c.conn()
        .statement("INSERT INTO assets (ent_id, as_datein, as_inactno, as_inactdate, as_manufacturer, "
                   "as_manufdate, as_passport, as_manufno, as_code, as_percent, as_dateout, as_auxtext1, "
                   "as_auxdate, as_usefullife, as_auxtext2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .run(values);
    changelog::write(c.conn(), kEntity, id, changelog::Action::Changed);
}

const Procedure kProcedures[] = {
    {"bp_entity_createnew", bp_entity_createnew, "tiig", element(acl::kEntity, 2, acl::kEdit)},
    {"bp_entity_rename", bp_entity_rename, "it", element(acl::kEntity, 0, acl::kEdit)},
    {"bp_entity_candelete", bp_entity_candelete, "i", Access::Reads, kAnyone},
    {"bp_entity_delete", bp_entity_delete, "i", element(acl::kEntity, 0, acl::kEdit)},
    {"bp_entity_settype", bp_entity_settype, "ii", element(acl::kEntity, 0, acl::kEdit)},
    {"bp_entity_getparent", bp_entity_getparent, "i", Access::Reads, kAnyone},
    {"bp_entity_guid", bp_entity_guid, "v", Access::Reads, kAnyone},
    {"bp_entity_nested2", bp_entity_nested2, "i", Access::Reads, kAnyone},
    {"bp_entity_tree", bp_entity_tree, "vvvvvvvvvvvv", Access::Reads, kAnyone},
    {"bp_entity_like", bp_entity_like, "tiii", Access::Reads, kAnyone},
    {"bp_entity_load7", bp_entity_load7, "iiiiiii", Access::Reads, kAnyone},
    {"bp_entity_nested", bp_entity_nested, "i", Access::Reads, kAnyone},
    {"bp_entity_load", bp_entity_load, "i", Access::Reads, kAnyone},
    {"bp_entity_save", bp_entity_save, "ivvvvvvvvvvvv", element(acl::kEntity, 0, acl::kEdit)},
    {"bp_asset_load", bp_asset_load, "i", Access::Reads, kAnyone},
    {"bp_asset_save", bp_asset_save, "idvdvdvvvvdvdvv", element(acl::kEntity, 0, acl::kEdit)},
};

} // namespace procs_entities

std::span<const Procedure> entityProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v(std::begin(procs_entities::kProcedures), std::end(procs_entities::kProcedures));
        for (const Procedure& p : unitProcedures())
            v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
