// Binders: a tree of their own (element kind 5 of tree_items) that files documents apart from
// their folders. A group (type 0) holds binders; a binder (type 1) holds documents, and one
// document may lie in several binders (binder_docs).

#include "database/changelog.h"
#include "database/documents/placerules.h"
#include "database/documents/procedures.h"
#include "database/documents/records.h"

#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/treeelement.h"

namespace zdb {

namespace {

constexpr int kBinder = 5; // the binders' kind in tree_items
constexpr int kGroup = 0;

constexpr treeelement::Table kBinders{kBinder,
                                      "binder",
                                      "SELECT 1 FROM binders WHERE bnd_guid = ?",
                                      "UPDATE binders SET bnd_name = ? WHERE bnd_id = ?",
                                      "DELETE FROM binders WHERE bnd_id = ?",
                                      "A binder with this GUID exists already.",
                                      "The new binder got no id.",
                                      "The binder %1 does not exist."};

QString missing(int id)
{
    return treeelement::missing(kBinders, id);
}

QString binderName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("A binder needs a name."));
}

// (name, type, parent, GUID or NULL) -> new id. The binder gets its main place under the parent
// (0 the top), which must be a group with room for one more level; a missing GUID is made here.
void bp_binder_createnew(Call& c)
{
    const QString name = binderName(c, 0);
    const int type = c.argInt(1), parent = c.argInt(2);
    const QString guid = treeelement::guidArg(c, 3, kBinders);
    const elementtree::Ancestors place =
        elementtree::placeBelow(c.conn(), kBinder, parent,
                                QStringLiteral("The group %1 of the new binder does not exist.").arg(parent),
                                QStringLiteral("binder"));
    placerules::requireBinderParent(c.conn(), parent);
    treeelement::requireGuidFree(c.conn(), kBinders, guid);
    const int id =
        treeelement::insertWithPlace(c.conn(), kBinders,
                                     "INSERT INTO binders (bnd_type, bnd_name, bnd_guid) VALUES (?, ?, ?) RETURNING bnd_id",
                                     {type, name, guid}, place);
    treeelement::created(c, kBinders, id);
}

// (id, name).
void bp_binder_rename(Call& c)
{
    treeelement::rename(c, kBinders, c.argInt(0), binderName(c, 1));
}

// (path 1..8, administrator flag, user name, sort mode). Rows: the binders directly below the
// item at the path (the top for eight zeros), groups first, then by name. Visibility is the
// client's access-list filter: the flag and the name it sends are not trusted here, and the sort
// mode (the client's view setting) changes no row.
void bp_binder_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_BINDER_TREE_RECORD).text,
                " FROM tree_items t JOIN binders b ON b.bnd_id = t.elem_id WHERE " ZDB_TREE_LEVEL(
                    "5") " ORDER BY CASE WHEN b.bnd_type = 0 THEN 0 ELSE 1 END, zem_fold(b.bnd_name), b.bnd_id");
    treeelement::levelRows(c, kTree.text);
}

// (id). Rows: each binder placed anywhere below the binder, once, nearest first, then by name.
void bp_binder_nested(Call& c)
{
    static constexpr auto kNested =
        sqlJoin("SELECT ", zdbColumns(ZDB_BINDER_ROW_RECORD).text,
                " FROM binders b JOIN (" ZDB_TREE_NESTED("5") ") n ON n.elem_id = b.bnd_id "
                                                              "ORDER BY n.depth, zem_fold(b.bnd_name), b.bnd_id");
    treeelement::nestedRows(c, kNested.text);
}

// (id). Row: the parent of the binder's main place (0 at the top); no row when it has none.
void bp_binder_getparent(Call& c)
{
    elementtree::addParentRow(c, kBinder, c.argInt(0));
}

// (id) -> 0 when the binder may be deleted; 1 while binders stand below it. The documents it
// holds do not keep it: they lie in their folders, and only their filing goes with the binder.
void bp_binder_candelete(Call& c)
{
    static const args::Keeper kKeepers[] = {
        {1, "SELECT 1 FROM tree_items WHERE elem_type = 5 AND a1 = ?"},
    };
    c.setReturn(args::keptBy(c.conn(), kKeepers, c.argInt(0)));
}

// (id): the binder with its places, its access-list entries, its filing of documents and the
// files attached to it. Refused while binders stand below it.
void bp_binder_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM binders WHERE bnd_id = ?"), id);
    {
        Statement q = c.conn().statement("SELECT 1 FROM tree_items WHERE elem_type = 5 AND a1 = ?");
        q.run({id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The binder has binders below it and cannot be deleted."));
    }
    c.conn()
        .statement("UPDATE operations SET op_inbinder = op_inbinder - 1 "
                   "WHERE op_id IN (SELECT op_id FROM binder_docs WHERE bnd_id = ?)")
        .run({id});
    c.conn().statement("DELETE FROM binder_docs WHERE bnd_id = ?").run({id});
    c.conn().statement("DELETE FROM externals WHERE ext_type = 5 AND ext_owner = ?").run({id});
    treeelement::removeRow(c.conn(), kBinders, id);
}

// (id). Row: the card.
void bp_binder_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_BINDER_CARD_RECORD).text, " FROM binders WHERE bnd_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_BINDER_CARD_RECORD)));
}

// (id, name, tag, memo): writes the card; the type, the place and the GUID stay.
void bp_binder_save(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE binders SET bnd_name = ?, bnd_tag = ?, bnd_memo = ? WHERE bnd_id = ?");
    q.run({binderName(c, 1), c.arg(2), c.arg(3), id});
    args::requireOneRow(q, missing(id));
    changelog::write(c.conn(), kBinder, id, changelog::Action::Changed);
}

// (pattern, field, 0). Rows: the binders whose field (1 the tag, any other the name) contains the
// pattern without regard to case, by name, each with the path of its main place (the binder
// first) for the client's access-list filter. The pattern's characters are taken literally; an
// empty pattern finds nothing. The third argument is reserved.
void bp_binder_like(Call& c)
{
    static constexpr auto kLike = sqlJoin(
        "SELECT ", zdbColumns(ZDB_BINDER_ROW_RECORD).text,
        ", " ZDB_TREE_MAIN_PATH(
            "b.bnd_id") " FROM binders b LEFT JOIN tree_items t ON t.elem_type = 5 AND t.elem_id = b.bnd_id AND t.shortcut = 0 "
                        "WHERE ? <> '' AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN b.bnd_tag ELSE b.bnd_name END) "
                        "LIKE ? ESCAPE '\\' ORDER BY zem_fold(b.bnd_name), b.bnd_id");
    treeelement::likeRows(c, kLike.text);
}

// (GUID) -> the id of the binder with it; 0 when none.
void bp_binder_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT bnd_id FROM binders WHERE bnd_guid = ?", c.arg(0)));
}

// --- Filing documents ---------------------------------------------------------------------------
// Filing needs the binder's right to file and a document the user may see (the view right of its
// folder and of its state), dated in the open period (declared onDocument).

// (document, binder): files the document in the binder; one filed there already stays filed once.
void bp_operation_tobinder(Call& c)
{
    const int document = c.argInt(0), binder = c.argInt(1);
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM operations WHERE op_id = ?"), document,
                          QStringLiteral("The document %1 does not exist.").arg(document));
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM binders WHERE bnd_id = ?"), binder, missing(binder));
    Statement q = c.conn().statement(
        "INSERT INTO binder_docs (bnd_id, op_id) VALUES (?, ?) ON CONFLICT (bnd_id, op_id) DO NOTHING");
    q.run({binder, document});
    if (q.rowsAffected() == 1)
        c.conn().statement("UPDATE operations SET op_inbinder = op_inbinder + 1 WHERE op_id = ?").run({document});
}

// (document, binder): takes the document out of the binder; one not filed there is no error.
void bp_operation_frombinder(Call& c)
{
    const int document = c.argInt(0);
    Statement q = c.conn().statement("DELETE FROM binder_docs WHERE op_id = ? AND bnd_id = ?");
    q.run({document, c.argInt(1)});
    if (q.rowsAffected() == 1)
        c.conn().statement("UPDATE operations SET op_inbinder = op_inbinder - 1 WHERE op_id = ?").run({document});
}

// (document) -> the number of binders that hold the document.
void bp_operation_isinbinder(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM binder_docs WHERE op_id = ?");
    q.run({c.argInt(0)});
    c.setReturn(q.next() ? q.value(0).toInt() : 0);
}

// (document). Rows: the binders that hold the document, by name.
void bp_binder_fordoc(Call& c)
{
    static constexpr auto kForDoc = sqlJoin("SELECT ", zdbColumns(ZDB_BINDER_ROW_RECORD).text,
                                            " FROM binder_docs d JOIN binders b ON b.bnd_id = d.bnd_id WHERE d.op_id = ? "
                                            "ORDER BY zem_fold(b.bnd_name), b.bnd_id");
    Statement q = c.conn().statement(kForDoc.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_binder_createnew", bp_binder_createnew, "tiig", element(acl::kBinder, 2, acl::kEdit)},
    {"bp_binder_rename", bp_binder_rename, "it", element(acl::kBinder, 0, acl::kEdit)},
    {"bp_binder_tree", bp_binder_tree, "iiiiiiiivvv", Access::Reads, kAnyone},
    {"bp_binder_nested", bp_binder_nested, "i", Access::Reads, kAnyone},
    {"bp_binder_getparent", bp_binder_getparent, "i", Access::Reads, kAnyone},
    {"bp_binder_candelete", bp_binder_candelete, "i", Access::Reads, kAnyone},
    {"bp_binder_delete", bp_binder_delete, "i", element(acl::kBinder, 0, acl::kEdit)},
    {"bp_binder_load", bp_binder_load, "i", Access::Reads, kAnyone},
    {"bp_binder_save", bp_binder_save, "itvv", element(acl::kBinder, 0, acl::kEdit)},
    {"bp_binder_like", bp_binder_like, "tii", Access::Reads, kAnyone},
    {"bp_binder_guid", bp_binder_guid, "v", Access::Reads, kAnyone},
    {"bp_operation_tobinder", bp_operation_tobinder, "ii",
     element(acl::kBinder, 1, acl::kFileOps).onDocument(0, acl::kVisible, acl::kVisible)},
    {"bp_operation_frombinder", bp_operation_frombinder, "ii",
     element(acl::kBinder, 1, acl::kFileOps).onDocument(0, acl::kVisible, acl::kVisible)},
    {"bp_operation_isinbinder", bp_operation_isinbinder, "i", Access::Reads, kAnyone},
    {"bp_binder_fordoc", bp_binder_fordoc, "i", Access::Reads, kAnyone},
};

} // namespace

// A binder stands at the top or below a group; a binder of documents (type 1) holds no binders,
// as its place or as a shortcut.
void placerules::requireBinderParent(Connection& conn, int parent)
{
    if (parent == 0)
        return;
    Statement q = conn.statement("SELECT bnd_type FROM binders WHERE bnd_id = ?");
    q.run({parent});
    if (!q.next())
        throw Error(Error::Kind::NotFound, missing(parent));
    if (q.value(0).toInt() != kGroup)
        throw Error(Error::Kind::Refused, QStringLiteral("A binder holds documents, not other binders."));
}

void placerules::binderPlace(Connection& conn, int, const Ancestors& anc, bool)
{
    requireBinderParent(conn, anc[0]);
}

std::span<const Procedure> binderProcedures()
{
    return kProcedures;
}

} // namespace zdb
