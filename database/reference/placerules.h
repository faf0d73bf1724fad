#pragma once
// What a kind of element allows about where its elements stand in the tree, asked by the generic
// tree procedures before they write an item, so that a move or a shortcut keeps the same rules as
// the creation of an element. Each kind's rule lives in that kind's file.

#include "database/reference/elementtree.h"

namespace zdb::placerules {

// Throws an Error that says why when `element` of the tree of `kind` may not stand at `anc` (as
// a shortcut when `shortcut`); kinds without rules of their own allow every place.
void requireAllowed(Connection& conn, int kind, int element, const elementtree::Ancestors& anc, bool shortcut);

// The kinds' rules, with the same contract.
void accountPlace(Connection& conn, int element, const elementtree::Ancestors& anc, bool shortcut);
void miscPlace(Connection& conn, int element, const elementtree::Ancestors& anc, bool shortcut);

} // namespace zdb::placerules
