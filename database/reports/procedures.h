#pragma once
// The procedures of reports: report definitions and the data sets of the standard reports.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> reportProcedures();

// The lists of each file, gathered by reportProcedures().
std::span<const Procedure> reportDefinitionProcedures();
std::span<const Procedure> reportDataProcedures();
std::span<const Procedure> reportLedgerProcedures();
std::span<const Procedure> reportWizardProcedures();
std::span<const Procedure> reportListProcedures();

// A procedure that produces a report data set, by name (case-insensitive); null for any other
// name, a procedure of another kind included. A report may name one of these in place of its
// built-in one, and only these.
const Procedure* findReportDataProcedure(QStringView name);

} // namespace zdb
