#pragma once
// The procedures of the reference data.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> referenceProcedures();

// The lists of each file, gathered by referenceProcedures().
std::span<const Procedure> agentProcedures();
std::span<const Procedure> accountProcedures();
std::span<const Procedure> entityProcedures();
std::span<const Procedure> miscProcedures();
std::span<const Procedure> currencyProcedures();

} // namespace zdb
