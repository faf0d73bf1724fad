#pragma once
// The payroll's tables: its periods so far, one per month of a year with a closed flag.

#include "database/connection.h"

namespace zdb {

// Builds the tables; runs inside the schema step's transaction.
void createPayrollTables(Connection& conn);

} // namespace zdb
