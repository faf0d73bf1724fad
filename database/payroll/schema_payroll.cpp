#include "database/payroll/schema_payroll.h"

namespace zdb {

namespace {

// A period is a month of a year, at most one per month; pp_closed is 1 once the period is closed.
const char* const kTables[] = {
    "CREATE TABLE payroll_periods (pp_id {ID}, pp_month INTEGER NOT NULL CHECK (pp_month BETWEEN 1 AND 12), "
    "pp_year INTEGER NOT NULL, pp_closed INTEGER NOT NULL DEFAULT 0, UNIQUE (pp_year, pp_month))",
};

} // namespace

void createPayrollTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
