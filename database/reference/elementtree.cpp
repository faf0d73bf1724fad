/*
 * Reads and writes places in tree_items, where a row holds up to eight ancestors, nearest first.
 * For a new element, placeBelow derives the ancestors from the parent's main place and
 * insertMainPlace stores them. The argument lists built here must match the header's macros marker
 * by marker.
 */
#include "database/reference/elementtree.h"

#include "database/error.h"

namespace zdb::elementtree {

std::optional<Ancestors> mainPlace(Connection& conn, int kind, int id)
{
    Statement q = conn.statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                 "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
    q.run({kind, id});
    if (!q.next())
        return std::nullopt;
    Ancestors anc{};
    for (int i = 0; i < 8; ++i)
        anc[size_t(i)] = q.value(i).toInt();
    return anc;
}

Ancestors below(int parent, const Ancestors& parentAnc)
{
    // Shifts the parent's ancestors by one: parent 7 with {3, 1, 0, ...} gives {7, 3, 1, 0, ...}.
    // The parent's eighth ancestor has no slot left, so requireRoomBelow must pass first.
    Ancestors anc{parent};
    for (size_t i = 0; i < 7; ++i)
        anc[i + 1] = parentAnc[i];
    return anc;
}

void requireRoomBelow(const Ancestors& parentAnc, const QString& word)
{
    if (parentAnc[7] != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The %1 tree is not that deep.").arg(word));
}

Ancestors placeBelow(Connection& conn, int kind, int parent, const QString& missingParent, const QString& word)
{
    if (parent == 0)
        return {};
    const std::optional<Ancestors> anc = mainPlace(conn, kind, parent);
    if (!anc)
        throw Error(Error::Kind::NotFound, missingParent);
    requireRoomBelow(*anc, word);
    return below(parent, *anc);
}

void insertMainPlace(Connection& conn, int kind, int id, const Ancestors& anc)
{
    QVariantList place{kind, id};
    for (int a : anc)
        place << a;
    place << 0;
    conn.statement("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8, shortcut) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .run(place);
}

void removePlaces(Connection& conn, int kind, int id)
{
    // There is no shortcut condition, so the shortcuts go with the main place. Places of elements
    // below this one stay, so callers must rule those out first.
    conn.statement("DELETE FROM tree_items WHERE elem_type = ? AND elem_id = ?").run({kind, id});
    conn.statement("DELETE FROM acl_entries WHERE elem_type = ? AND elem_id = ?").run({kind, id});
}

void addParentRow(Call& c, int kind, int id)
{
    Statement q = c.conn().statement("SELECT a1 FROM tree_items WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
    q.run({kind, id});
    c.addResult(ResultSet(std::move(q)));
}

QVariantList nestedArgs(int id)
{
    QVariantList args;
    // Eleven markers: eight in the CASE, then one each for the zero test, the element's own
    // exclusion and the IN list.
    for (int i = 0; i < 11; ++i)
        args << id;
    return args;
}

QVariantList levelArgs(const Call& c, int first)
{
    QVariantList args;
    for (int i = 0; i < 8; ++i)
        args << c.argInt(first + i);
    return args;
}

} // namespace zdb::elementtree
