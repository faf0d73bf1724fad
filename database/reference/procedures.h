#pragma once
// The procedures of the reference data.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> referenceProcedures();

// The lists of each file, gathered by referenceProcedures().
std::span<const Procedure> agentProcedures();

} // namespace zdb
