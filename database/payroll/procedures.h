#pragma once
// The procedures of the payroll.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> payrollProcedures();

} // namespace zdb
