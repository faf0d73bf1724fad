#pragma once
// The procedures of the payroll.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> payrollProcedures();

// The lists of the payroll's files, which payrollProcedures() joins.
std::span<const Procedure> payrollMtdCodeProcedures();
std::span<const Procedure> payrollCalcProcedures();
std::span<const Procedure> payrollPeriodProcedures();
std::span<const Procedure> payrollCodeListProcedures();
std::span<const Procedure> payrollJournalProcedures();
std::span<const Procedure> payrollDocumentProcedures();
std::span<const Procedure> payrollPropProcedures();
std::span<const Procedure> payrollTemplateProcedures();
std::span<const Procedure> payrollTimeTableProcedures();
std::span<const Procedure> payrollUserTableProcedures();
std::span<const Procedure> payrollReportProcedures();
std::span<const Procedure> payrollTotalProcedures();

} // namespace zdb
