// Folders: the tree in which every document lies (element kind 0 of tree_items), each document in
// one folder. A folder may be bound to an operation template or to a form; a folder with a system
// code is one the book itself relies on.

#include "database/access/userrights.h"
#include "database/changelog.h"
#include "database/documents/procedures.h"
#include "database/documents/records.h"

#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/treeelement.h"

namespace zdb {

namespace procs_folders {

constexpr int kFolder = 0; // the folders' kind in tree_items

constexpr treeelement::Table kFolders{kFolder,
                                      "folder",
                                      "SELECT 1 FROM folders WHERE fld_guid = ?",
                                      "UPDATE folders SET fld_name = ? WHERE fld_id = ?",
                                      "DELETE FROM folders WHERE fld_id = ?",
                                      "A folder with this GUID exists already.",
                                      "The new folder got no id.",
                                      "The folder %1 does not exist."};

QString missing(int id)
{
    return treeelement::missing(kFolders, id);
}

QString folderName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("A folder needs a name."));
}

// What keeps a folder from being deleted, with the code bp_folder_candelete answers.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 0 AND a1 = ?"}, // has children
    {2, "SELECT 1 FROM operations WHERE op_folder = ?"}, // documents lie in it
    {3, "SELECT 1 FROM folders WHERE fld_id = ? AND COALESCE(fld_syscode, '') <> ''"}, // the book's own
};

// (name, kind (unused), parent, GUID or NULL) -> new id. The folder gets its main place under the
// parent (0 the top), which must have room for one more level; a missing GUID is made here.
void bp_folder_createnew(Call& c)
{
    const QString name = folderName(c, 0);
    const int parent = c.argInt(2);
    const QString guid = treeelement::guidArg(c, 3, kFolders);
    const elementtree::Ancestors place =
        elementtree::placeBelow(c.conn(), kFolder, parent,
                                QStringLiteral("The parent folder %1 does not exist.").arg(parent),
                                QStringLiteral("folder"));
    treeelement::requireGuidFree(c.conn(), kFolders, guid);
    const int id = treeelement::insertWithPlace(c.conn(), kFolders,
                                                "INSERT INTO folders (fld_name, fld_guid) VALUES (?, ?) RETURNING fld_id",
                                                {name, guid}, place);
    treeelement::created(c, kFolders, id);
}

// (id, name).
void bp_folder_rename(Call& c)
{
    treeelement::rename(c, kFolders, c.argInt(0), folderName(c, 1));
}

// (path 1..8). Rows: the folders directly below the item at the path (the top for eight zeros),
// by name; the folders the user may not see are left out, their names with them.
void bp_folder_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_FOLDER_TREE_RECORD).text,
                " FROM tree_items t JOIN folders f ON f.fld_id = t.elem_id WHERE " ZDB_TREE_LEVEL(
                    "0") " ORDER BY zem_fold(f.fld_name), f.fld_id");
    Statement q = c.conn().statement(kTree.text);
    q.run(elementtree::levelArgs(c, 0));
    c.addResult(ListViewer(c.conn()).visibleElements(std::move(q), kFolder));
}

// (id) -> 0 when the folder may be deleted, else the code of what keeps it (kKeepers).
void bp_folder_candelete(Call& c)
{
    c.setReturn(args::keptBy(c.conn(), kKeepers, c.argInt(0)));
}

// (id): the folder with its places, its access-list entries and the files attached to it.
// Refused while anything keeps it.
void bp_folder_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM folders WHERE fld_id = ?"), id);
    switch (args::keptBy(c.conn(), kKeepers, id)) {
    case 0: break;
    case 1: throw Error(Error::Kind::Refused, QStringLiteral("The folder has folders below it and cannot be deleted."));
    case 2: throw Error(Error::Kind::Refused, QStringLiteral("The folder holds documents and cannot be deleted."));
    default: throw Error(Error::Kind::Refused, QStringLiteral("The folder belongs to the book and cannot be deleted."));
    }
    c.conn().statement("DELETE FROM externals WHERE ext_type = 0 AND ext_owner = ?").run({id});
    treeelement::removeRow(c.conn(), kFolders, id);
}

// (id). Row: the card.
void bp_folder_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_FOLDER_CARD_RECORD).text, " FROM folders WHERE fld_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_FOLDER_CARD_RECORD)));
}

// (id, name, tag, memo, template, form): writes the card, a template or form 0 as none; the
// system code, the place and the GUID stay.
void bp_folder_save(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE folders SET fld_name = ?, fld_tag = ?, fld_memo = ?, "
                                     "fld_template = ?, fld_form = ? WHERE fld_id = ?");
    q.run({folderName(c, 1), c.arg(2), c.arg(3), args::nullIfZero(c.argInt(4)), args::nullIfZero(c.argInt(5)), id});
    args::requireOneRow(q, missing(id));
    changelog::write(c.conn(), kFolder, id, changelog::Action::Changed);
}

// (id). Row: the parent of the folder's main place (0 at the top); no row when it has none.
void bp_folder_getparent(Call& c)
{
    elementtree::addParentRow(c, kFolder, c.argInt(0));
}

// (pattern, field, 0). Rows: the folders whose field (1 the tag, any other the name) contains the
// pattern without regard to case, by name, each with the path of its main place (the folder
// first) for the client's access-list filter. The pattern's characters are taken literally; an
// empty pattern finds nothing. The third argument is reserved.
void bp_folder_like(Call& c)
{
    static constexpr auto kLike = sqlJoin(
        "SELECT ", zdbColumns(ZDB_FOLDER_ROW_RECORD).text,
        ", " ZDB_TREE_MAIN_PATH(
            "f.fld_id") " FROM folders f LEFT JOIN tree_items t ON t.elem_type = 0 AND t.elem_id = f.fld_id AND t.shortcut = 0 "
                        "WHERE ? <> '' AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN f.fld_tag ELSE f.fld_name END) "
                        "LIKE ? ESCAPE '\\' ORDER BY zem_fold(f.fld_name), f.fld_id");
    // The folders the user may not see are not found either: their names stay hidden, as in the tree.
    const QString pattern = args::likeLiteral(c.argText(0).toLower());
    Statement q = c.conn().statement(kLike.text);
    q.run({pattern, c.argInt(1), QLatin1Char('%') + pattern + QLatin1Char('%')});
    ListViewer viewer(c.conn());
    c.addResult(viewer.visibleElements(std::move(q), acl::kFolder));
}

// (GUID) -> the id of the folder with it; 0 when none.
void bp_folder_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT fld_id FROM folders WHERE fld_guid = ?", c.arg(0)));
}

const Procedure kProcedures[] = {
    {"bp_folder_createnew", bp_folder_createnew, "tiig", element(acl::kFolder, 2, acl::kEdit)},
    {"bp_folder_rename", bp_folder_rename, "it", element(acl::kFolder, 0, acl::kEdit)},
    {"bp_folder_tree", bp_folder_tree, "iiiiiiii", Access::Reads, kAnyone},
    {"bp_folder_candelete", bp_folder_candelete, "i", Access::Reads, kAnyone},
    {"bp_folder_delete", bp_folder_delete, "i", element(acl::kFolder, 0, acl::kEdit)},
    {"bp_folder_load", bp_folder_load, "i", Access::Reads, visible(acl::kFolder, 0)},
    {"bp_folder_save", bp_folder_save, "itvvii", element(acl::kFolder, 0, acl::kEdit)},
    {"bp_folder_getparent", bp_folder_getparent, "i", Access::Reads, kAnyone},
    {"bp_folder_like", bp_folder_like, "tii", Access::Reads, kAnyone},
    {"bp_folder_guid", bp_folder_guid, "v", Access::Reads, kAnyone},
};

} // namespace procs_folders

std::span<const Procedure> folderProcedures()
{
    return procs_folders::kProcedures;
}

} // namespace zdb
