#pragma once
// The element trees of the reference data (tree_items, one tree per kind of element: 1 accounts,
// 2 agents, 3 entities, 4 misc analytics). An element has one main place and may have shortcuts
// under other elements. What every kind does the same way lives here, the kind passed in; each
// kind keeps its own rules (what may stand below what) in its own file.

#include "database/registry.h"

#include <array>
#include <optional>

namespace zdb::elementtree {

// The ancestors of a place, nearest first, 0 past the top.
using Ancestors = std::array<int, 8>;

// The ancestors of the element's main place in the tree of `kind`; none when it has none.
std::optional<Ancestors> mainPlace(Connection& conn, int kind, int id);

// The ancestors of an element placed directly below `parent`, whose own ancestors are `parentAnc`.
Ancestors below(int parent, const Ancestors& parentAnc);

// Refuses a place below an element that stands at the deepest level: "The <word> tree is not
// that deep."
void requireRoomBelow(const Ancestors& parentAnc, const QString& word);

// The ancestors of a new element of `kind` placed below `parent` (0: at the top). Refused with
// `missingParent` when the parent has no main place in the tree of the kind, and when the tree
// has no room for one more level (requireRoomBelow with `word`).
Ancestors placeBelow(Connection& conn, int kind, int parent, const QString& missingParent, const QString& word);

// Inserts the element's main place.
void insertMainPlace(Connection& conn, int kind, int id, const Ancestors& anc);

// Removes every place of the element in the tree of its kind, and its access-list entries.
void removePlaces(Connection& conn, int kind, int id);

// The result of the parent look-up: one row with the parent of the element's main place (0 at
// the top); no row when it has none.
void addParentRow(Call& c, int kind, int id);

// The parameters of ZDB_TREE_NESTED for the element `id`.
QVariantList nestedArgs(int id);

// The parameters of ZDB_TREE_LEVEL: the call's arguments first .. first + 7 (a path's ids).
QVariantList levelArgs(const Call& c, int first);

} // namespace zdb::elementtree

// Each element of the kind (an integer literal as text) placed anywhere below an element, once,
// with how many levels below it stands at its nearest place (1 directly below): elem_id, depth.
// Its parameters are nestedArgs(id).
#define ZDB_TREE_NESTED(kind)                                                                                          \
    "SELECT elem_id, MIN(CASE WHEN a1 = ? THEN 1 WHEN a2 = ? THEN 2 WHEN a3 = ? THEN 3 "                               \
    "WHEN a4 = ? THEN 4 WHEN a5 = ? THEN 5 WHEN a6 = ? THEN 6 WHEN a7 = ? THEN 7 WHEN a8 = ? THEN 8 END) "             \
    "AS depth FROM tree_items WHERE elem_type = " kind " AND ? <> 0 AND elem_id <> ? "                                 \
    "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8) GROUP BY elem_id"

// One level of the tree of the kind (the table aliased `t`): the items directly below the item
// whose path the eight markers give (eight zeros: the top). Its parameters are levelArgs().
#define ZDB_TREE_LEVEL(kind)                                                                                           \
    "t.elem_type = " kind " AND t.a1 = ? AND t.a2 = ? AND t.a3 = ? AND t.a4 = ? AND t.a5 = ? "                         \
    "AND t.a6 = ? AND t.a7 = ? AND t.a8 = ?"

// 1 when the item `t` of the tree of the kind has items below it, else 0.
#define ZDB_TREE_HAS_CHILDREN(kind)                                                                                    \
    "CASE WHEN EXISTS (SELECT 1 FROM tree_items d WHERE d.elem_type = " kind " "                                       \
    "AND d.a1 = t.elem_id AND d.a2 = t.a1 AND d.a3 = t.a2 AND d.a4 = t.a3 AND d.a5 = t.a4 "                            \
    "AND d.a6 = t.a5 AND d.a7 = t.a6 AND d.a8 = t.a7) THEN 1 ELSE 0 END"

// The path of the element's main place as eight columns, the element first (its own id taken
// from `idColumn`) then its ancestors, 0 where the path ends: what the clients' access-list
// filter of a search needs. Join the kind's tree as `t` on the main place (LEFT JOIN).
#define ZDB_TREE_MAIN_PATH(idColumn)                                                                                   \
    idColumn ", COALESCE(t.a1, 0), COALESCE(t.a2, 0), COALESCE(t.a3, 0), COALESCE(t.a4, 0), "                          \
             "COALESCE(t.a5, 0), COALESCE(t.a6, 0), COALESCE(t.a7, 0)"
