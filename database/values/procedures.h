#pragma once
// The procedures of typed values: fact and parameter names, facts (dated values), parameters
// (undated values) and price lists.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> valueProcedures();

// The lists of each file, gathered by valueProcedures().
std::span<const Procedure> factProcedures();
std::span<const Procedure> priceProcedures();

} // namespace zdb
