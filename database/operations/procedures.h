#pragma once
// The procedures of operations and their transactions: the save, the load, the recycle bin,
// moves and properties, and autonumbering.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> operationProcedures();

// The lists of each file, gathered by operationProcedures().
std::span<const Procedure> operationSaveProcedures();
std::span<const Procedure> operationLoadProcedures();
std::span<const Procedure> operationTrashProcedures();
std::span<const Procedure> autonumProcedures();
std::span<const Procedure> operationCardProcedures();

} // namespace zdb
