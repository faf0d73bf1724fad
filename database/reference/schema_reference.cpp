#include "database/reference/schema_reference.h"

namespace zdb {

namespace {

// Dates are automation dates (REAL, days since 1899-12-30); GUIDs the braced upper-case text.
// The kind (ag_type) is 0 for a group; the application uses 1 enterprise, 2 department,
// 3 employee, 4 private person, 5 own company.
const char* const kTables[] = {
    "CREATE TABLE agents (ag_id {ID}, ag_type INTEGER NOT NULL DEFAULT 0, ag_name TEXT NOT NULL, "
    "ag_tag TEXT, ag_memo TEXT, ag_code TEXT, ag_tabno TEXT, ag_vatno TEXT, ag_regno TEXT, "
    "ag_address TEXT, ag_phone TEXT, ag_passport TEXT, ag_email TEXT, ag_www TEXT, ag_contact TEXT, "
    "ag_country TEXT, ag_datein {REAL}, ag_dateout {REAL}, ag_guid TEXT NOT NULL UNIQUE)",
    "CREATE INDEX agents_type ON agents (ag_type)",
};

} // namespace

void createReferenceTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
