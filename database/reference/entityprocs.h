#pragma once
// The procedures of the units of measure, gathered into the entities' list.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> unitProcedures();

} // namespace zdb
