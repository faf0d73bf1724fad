// The element trees: one tree of items per element kind. An item is an element's main place or a
// shortcut to it; it stores its ancestors nearest first (a1 the parent, 0 past the top), so that a
// subtree is every item with the element among its ancestors. Children hang under main places only.

#include "database/access/procedures.h"
#include "database/error.h"
#include "database/placerules.h"

#include <algorithm>
#include <optional>

namespace zdb {

namespace procs_tree {

constexpr int kAncestors = 8;

QVariantList ancestorsOf(Call& c, int first)
{
    QVariantList out;
    for (int i = 0; i < kAncestors; ++i)
        out << c.argInt(first + i);
    return out;
}

// The items below one item: those whose ancestors end with the item's element and the item's
// own ancestors. Items under a shortcut's copies carry the element too, but another tail.
std::vector<QVariantList> subtree(Connection& conn, int kind, int element, const QVariantList& anc)
{
    std::vector<int> tail{element};
    for (const QVariant& a : anc)
        if (a.toInt() != 0)
            tail.push_back(a.toInt());
    Statement q = conn.statement("SELECT item_key, elem_id, a1, a2, a3, a4, a5, a6, a7, a8, shortcut FROM tree_items "
                                 "WHERE elem_type = ? AND ? <> 0 AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8)");
    q.run({kind, element, element});
    std::vector<std::pair<int, QVariantList>> found; // depth, row
    while (q.next()) {
        std::vector<int> ids;
        for (int i = 2; i < 10; ++i)
            if (const int id = q.value(i).toInt(); id != 0)
                ids.push_back(id);
        if (ids.size() < tail.size() || !std::equal(tail.begin(), tail.end(), ids.end() - qsizetype(tail.size())))
            continue;
        QVariantList row;
        for (int i = 0; i < 11; ++i)
            row << q.value(i);
        found.emplace_back(int(ids.size()), row);
    }
    // Parents before their children.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second[0].toInt() < b.second[0].toInt();
    });
    std::vector<QVariantList> rows;
    for (auto& f : found)
        rows.push_back(std::move(f.second));
    return rows;
}

// (kind, element). First row: the ancestors of the element's main place.
void bp_tree_path(Call& c)
{
    Statement q = c.conn().statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                     "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// (kind, element, ancestor 1..8). First row: key, shortcut flag.
void bp_tree_getkey(Call& c)
{
    QVariantList args{c.argInt(0), c.argInt(1)};
    args << ancestorsOf(c, 2);
    Statement q =
        c.conn().statement("SELECT item_key, shortcut FROM tree_items WHERE elem_type = ? AND elem_id = ? AND a1 = ? "
                           "AND a2 = ? AND a3 = ? AND a4 = ? AND a5 = ? AND a6 = ? AND a7 = ? AND a8 = ?");
    q.run(args);
    c.addResult(ResultSet(std::move(q)));
}

// (kind, element). Rows: key, element, ancestors 1..8, shortcut - the items below the element's
// main place, parents before their children.
void bp_tree_load(Call& c)
{
    const int kind = c.argInt(0), id = c.argInt(1);
    std::vector<QVariantList> rows;
    std::optional<QVariantList> anc;
    {
        Statement q = c.conn().statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                         "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
        q.run({kind, id});
        if (q.next()) {
            anc.emplace();
            for (int i = 0; i < kAncestors; ++i)
                *anc << q.value(i);
        }
    }
    if (anc)
        rows = subtree(c.conn(), kind, id, *anc);
    c.addResult(ResultSet(std::move(rows)));
}

// (kind, key (0 new), element, ancestor 1..8, shortcut). Refuses what would break the tree: an
// element among its own ancestors, a gap in the path, a main place given twice; and what the
// element's kind does not allow there.
void bp_tree_update(Call& c)
{
    const int kind = c.argInt(0), key = c.argInt(1), element = c.argInt(2);
    const QVariantList anc = ancestorsOf(c, 3);
    const int shortcut = c.argInt(11) ? 1 : 0;
    if (element == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A tree item needs an element."));
    bool ended = false;
    for (const QVariant& a : anc) {
        if (a.toInt() == element)
            throw Error(Error::Kind::Refused, QStringLiteral("An element cannot stand below itself."));
        if (a.toInt() == 0)
            ended = true;
        else if (ended)
            throw Error(Error::Kind::BadInput, QStringLiteral("A tree path has no gaps."));
    }
    if (!shortcut) {
        Statement q = c.conn().statement("SELECT 1 FROM tree_items WHERE elem_type = ? AND elem_id = ? "
                                         "AND shortcut = 0 AND item_key <> ?");
        q.run({kind, element, key});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The element has its place in the tree already."));
    }
    placerules::Ancestors place{};
    for (int i = 0; i < kAncestors; ++i)
        place[size_t(i)] = anc[i].toInt();
    placerules::requireAllowed(c.conn(), kind, element, place, shortcut != 0);
    QVariantList values{element};
    values << anc << shortcut;
    if (key == 0) {
        values.prepend(kind);
        c.conn()
            .statement("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8, "
                       "shortcut) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .run(values);
    } else {
        values << key << kind;
        Statement q =
            c.conn().statement("UPDATE tree_items SET elem_id = ?, a1 = ?, a2 = ?, a3 = ?, a4 = ?, a5 = ?, a6 = ?, "
                               "a7 = ?, a8 = ?, shortcut = ? WHERE item_key = ? AND elem_type = ?");
        q.run(values);
        if (q.rowsAffected() != 1)
            throw Error(Error::Kind::NotFound, QStringLiteral("The tree item %1 does not exist.").arg(key));
    }
}

// (kind, element). Rows: the element's main path (8 ids, the element first) with flag 0, and the
// same path with flag 1 when a shortcut stands anywhere in its subtree.
void bp_tree_getchild(Call& c)
{
    const int kind = c.argInt(0), id = c.argInt(1);
    std::vector<QVariantList> rows;
    QVariantList anc;
    {
        Statement q = c.conn().statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                         "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
        q.run({kind, id});
        if (!q.next()) {
            c.addResult(ResultSet(std::move(rows)));
            return;
        }
        for (int i = 0; i < kAncestors; ++i)
            anc << q.value(i);
    }
    QVariantList row{id};
    row << anc.mid(0, kAncestors - 1) << 0;
    rows.push_back(row);
    for (const QVariantList& below : subtree(c.conn(), kind, id, anc))
        if (below[10].toInt() != 0) {
            row[8] = 1;
            rows.push_back(row);
            break;
        }
    c.addResult(ResultSet(std::move(rows)));
}

// (kind, element, parent). Row: the items of the element directly under the parent.
void bp_tree_countchild(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM tree_items WHERE elem_type = ? AND elem_id = ? AND a1 = ?");
    q.run({c.argInt(0), c.argInt(1), c.argInt(2)});
    c.addResult(ResultSet(std::move(q)));
}

// (kind, element). Row: the element's items, its main place and its shortcuts.
void bp_tree_countitems(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM tree_items WHERE elem_type = ? AND elem_id = ?");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// (kind, element). Row: the number of its children.
void bp_tree_haschildren(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM tree_items WHERE elem_type = ? AND a1 = ? AND ? <> 0");
    q.run({c.argInt(0), c.argInt(1), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// (kind, element, ancestor 1..8): the item at that path with everything below it.
void bp_tree_delete(Call& c)
{
    const int kind = c.argInt(0), element = c.argInt(1);
    const QVariantList anc = ancestorsOf(c, 2);
    QVariantList args{kind, element};
    args << anc;
    int key = 0;
    {
        Statement q = c.conn().statement("SELECT item_key FROM tree_items WHERE elem_type = ? AND elem_id = ? AND a1 = ? "
                                         "AND a2 = ? AND a3 = ? AND a4 = ? AND a5 = ? AND a6 = ? AND a7 = ? AND a8 = ?");
        q.run(args);
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The tree item does not exist."));
        key = q.value(0).toInt();
    }
    for (const QVariantList& row : subtree(c.conn(), kind, element, anc))
        c.conn().statement("DELETE FROM tree_items WHERE item_key = ?").run({row[0]});
    c.conn().statement("DELETE FROM tree_items WHERE item_key = ?").run({key});
}

const Procedure kProcedures[] = {
    {"bp_tree_path", bp_tree_path, "ii", Access::Reads, kAnyone},
    {"bp_tree_getkey", bp_tree_getkey, "iiiiiiiiii", Access::Reads, kAnyone},
    {"bp_tree_load", bp_tree_load, "ii", Access::Reads, kAnyone},
    {"bp_tree_update", bp_tree_update, "iiivvvvvvvvi", elementIn(0, 2, acl::kEdit)},
    {"bp_tree_getchild", bp_tree_getchild, "ii", Access::Reads, kAnyone},
    {"bp_tree_countchild", bp_tree_countchild, "iii", Access::Reads, kAnyone},
    {"bp_tree_countitems", bp_tree_countitems, "ii", Access::Reads, kAnyone},
    {"bp_tree_haschildren", bp_tree_haschildren, "ii", Access::Reads, kAnyone},
    {"bp_tree_delete", bp_tree_delete, "iiiiiiiiii", elementIn(0, 1, acl::kEdit)},
};

} // namespace procs_tree

std::span<const Procedure> treeProcedures()
{
    return procs_tree::kProcedures;
}

} // namespace zdb
