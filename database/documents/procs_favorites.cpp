// Favorites: named folders of references to documents (kind 0) or reports (kind 1). The folders
// of one kind form a flat list; a folder holds references (favorite_items), never the elements.

#include "database/documents/procedures.h"
#include "database/documents/records.h"

#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_favorites {

QString missing(int id)
{
    return QStringLiteral("The favorites folder %1 does not exist.").arg(id);
}

int favoritesKind(const Call& c, int i)
{
    const int kind = c.argInt(i);
    if (kind != 0 && kind != 1)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("Favorites hold documents (kind 0) or reports (kind 1), not kind %1.").arg(kind));
    return kind;
}

// (kind). Rows: the favorites folders of the kind, by name.
void bp_favorite_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_FAVORITES_RECORD).text,
                " FROM favorites WHERE fav_kind = ? ORDER BY zem_fold(COALESCE(fav_name, '')), fav_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (name or NULL, kind, first data word) -> new id.
void bp_favorite_createnew(Call& c)
{
    const QString name = c.argText(0).trimmed();
    Statement q = c.conn().statement(
        "INSERT INTO favorites (fav_kind, fav_data1, fav_data2, fav_name) VALUES (?, ?, 0, ?) RETURNING fav_id");
    q.run({favoritesKind(c, 1), c.argInt(2), name.isEmpty() ? QVariant() : QVariant(name)});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new favorites folder got no id."));
    c.setReturn(q.value(0).toInt());
}

// (id, name).
void bp_favorite_rename(Call& c)
{
    const QString name = args::requiredText(c, 1, QStringLiteral("A favorites folder needs a name."));
    Statement q = c.conn().statement("UPDATE favorites SET fav_name = ? WHERE fav_id = ?");
    q.run({name, c.argInt(0)});
    args::requireOneRow(q, missing(c.argInt(0)));
}

// (id): the folder with its references; the elements stay.
void bp_favorite_delete(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("DELETE FROM favorite_items WHERE fav_id = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM favorites WHERE fav_id = ?");
    q.run({id});
    args::requireOneRow(q, missing(id));
}

// The kind of the folder, locked against its deletion; refused when the folder does not exist or
// holds the other kind of element.
void requireFolderOfKind(Connection& conn, int folder, int kind)
{
    if (!args::lockRow(conn, ZDB_ROW_SHARED("SELECT 1 FROM favorites WHERE fav_id = ?"), folder))
        throw Error(Error::Kind::NotFound, missing(folder));
    Statement q = conn.statement("SELECT fav_kind FROM favorites WHERE fav_id = ?");
    q.run({folder});
    q.next();
    if (q.value(0).toInt() != kind)
        throw Error(Error::Kind::Refused, kind == 0
                                              ? QStringLiteral("This favorites folder holds reports, not documents.")
                                              : QStringLiteral("This favorites folder holds documents, not reports."));
}

// (element, folder, kind): a reference to the element in the folder; one already there stays.
void bp_favorite_addto(Call& c)
{
    const int element = c.argInt(0), folder = c.argInt(1), kind = favoritesKind(c, 2);
    if (element == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A favorite needs an element."));
    requireFolderOfKind(c.conn(), folder, kind);
    c.conn()
        .statement("INSERT INTO favorite_items (fav_id, elem_kind, elem_id) VALUES (?, ?, ?) "
                   "ON CONFLICT (fav_id, elem_kind, elem_id) DO NOTHING")
        .run({folder, kind, element});
}

// (element, folder, kind): removes the reference; none there is no error.
void bp_favorite_removefrom(Call& c)
{
    c.conn()
        .statement("DELETE FROM favorite_items WHERE elem_id = ? AND fav_id = ? AND elem_kind = ?")
        .run({c.argInt(0), c.argInt(1), c.argInt(2)});
}

// The access lists of favourites folders (kind 39), as the tree asks them: create on the root,
// rename and delete on the folder.
constexpr int kFavouritesKind = 39;
constexpr unsigned kCreate = 0x2, kRename = 0x4, kDelete = 0x8;

// A reference goes in only to a document the user may see (kind 0 of favourites holds documents);
// the document itself is not changed, so any period will do.
constexpr Needs seenFavourite()
{
    Needs n = seenOnDocument(0, 2);
    n.docKindValue = 0;
    n.writes = true;
    return n;
}

const Procedure kProcedures[] = {
    {"bp_favorite_load", bp_favorite_load, "i", Access::Reads, kAnyone},
    {"bp_favorite_createnew", bp_favorite_createnew, "tii", element(kFavouritesKind, -1, kCreate)},
    {"bp_favorite_rename", bp_favorite_rename, "it", element(kFavouritesKind, 0, kRename)},
    {"bp_favorite_delete", bp_favorite_delete, "i", element(kFavouritesKind, 0, kDelete)},
    {"bp_favorite_addto", bp_favorite_addto, "iii", seenFavourite()},
    {"bp_favorite_removefrom", bp_favorite_removefrom, "iii", kAnyWriter},
};

} // namespace procs_favorites

std::span<const Procedure> favoriteProcedures()
{
    return procs_favorites::kProcedures;
}

} // namespace zdb
