#pragma once
// The procedures of operations and their transactions: the save, the load, the recycle bin,
// moves and properties, and autonumbering.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> operationProcedures();

} // namespace zdb
