#pragma once
// What a kind of element allows about where its elements stand in the tree, asked by the generic
// tree procedures before they write an item, so that a move or a shortcut keeps the same rules as
// the creation of an element. The kinds' areas register their rules here when the catalogue of
// procedures is built; the tree procedures ask here, without knowing the areas.

#include "database/connection.h"

#include <array>

namespace zdb::placerules {

// The ancestors of a place, nearest first, 0 past the top (as the element trees keep them).
using Ancestors = std::array<int, 8>;

// Throws an Error that says why when `element` may not stand at `anc` (as a shortcut when
// `shortcut`).
using Rule = void (*)(Connection& conn, int element, const Ancestors& anc, bool shortcut);

// The rule of the tree of `kind`; a later rule for the same kind replaces the earlier one.
void add(int kind, Rule rule);

// Throws as the rule of `kind` does; kinds without rules of their own allow every place.
void requireAllowed(Connection& conn, int kind, int element, const Ancestors& anc, bool shortcut);

} // namespace zdb::placerules
