#pragma once
// The procedures of the payroll.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> payrollProcedures();

// The lists of the payroll's files, which payrollProcedures() joins.
std::span<const Procedure> mtdCodeProcedures();
std::span<const Procedure> calcProcedures();
std::span<const Procedure> periodProcedures();
std::span<const Procedure> codeListProcedures();
std::span<const Procedure> journalProcedures();
std::span<const Procedure> documentProcedures();
std::span<const Procedure> propProcedures();

} // namespace zdb
