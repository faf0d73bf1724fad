#pragma once
// The procedures of operation templates, the forms registry and the element finder, and the
// place rule of the template tree.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> templateAreaProcedures();

// The lists of each file, gathered by templateAreaProcedures().
std::span<const Procedure> templateProcedures();
std::span<const Procedure> formProcedures();
std::span<const Procedure> finderProcedures();

namespace placerules {
// Adds the template tree's rule (kind 6) to the registry.
void registerTemplateRules();
} // namespace placerules

} // namespace zdb
