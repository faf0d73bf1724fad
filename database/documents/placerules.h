#pragma once
// The place rules of the document tree's kinds (binders), each in its kind's file; the tree
// procedures reach them through the core's registry (database/placerules.h).

#include "database/placerules.h"

namespace zdb::placerules {

// Adds the rules below to the registry.
void registerDocumentRules();

// The binders' rule, with the registry's contract.
void binderPlace(Connection& conn, int element, const Ancestors& anc, bool shortcut);

// Refuses a binder below `parent` unless it is a group (0: the top, always allowed).
void requireBinderParent(Connection& conn, int parent);

} // namespace zdb::placerules
