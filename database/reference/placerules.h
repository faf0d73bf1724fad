#pragma once
// The place rules of the reference kinds (accounts, misc analytics), each in its kind's file; the
// tree procedures reach them through the core's registry (database/placerules.h).

#include "database/placerules.h"

namespace zdb::placerules {

// Adds the rules below to the registry.
void registerReferenceRules();

// The kinds' rules, with the registry's contract.
void accountPlace(Connection& conn, int element, const Ancestors& anc, bool shortcut);
void miscPlace(Connection& conn, int element, const Ancestors& anc, bool shortcut);

} // namespace zdb::placerules
