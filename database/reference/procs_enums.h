#pragma once
// The enumerations' procedures, listed with the accounts' ones.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> enumProcedures();

} // namespace zdb
