#pragma once
// What the agents' procedures and the payroll's questions about agents return alike: the short
// text, the set layout of a row and the typing of its date columns.

#include "database/registry.h"

// The short mark shown beside an agent's name (8 characters): its personnel number when it has
// one, else its code. The agents' table is named `a` in the statement.
#define ZDB_AGENT_SHORT_TEXT "substr(COALESCE(NULLIF(a.ag_tabno, ''), a.ag_code), 1, 8)"

// The set layout: id, name, tag, type, code, personnel number, VAT number, registration number,
// short text, date in, date out.
#define ZDB_AGENT_SET_COLUMNS                                                                                          \
    "a.ag_id, a.ag_name, a.ag_tag, a.ag_type, a.ag_code, a.ag_tabno, a.ag_vatno, a.ag_regno, " ZDB_AGENT_SHORT_TEXT    \
    ", a.ag_datein, a.ag_dateout "

namespace zdb {

// Column kinds of a result of `count` columns whose columns `dateIn` and `dateIn + 1` (0-based)
// are the agent's dates.
inline std::vector<ColumnKind> agentColumnKinds(int count, int dateIn)
{
    std::vector<ColumnKind> kinds(size_t(count), ColumnKind::Value);
    kinds[size_t(dateIn)] = kinds[size_t(dateIn) + 1] = ColumnKind::Date;
    return kinds;
}

// The set layout's kinds.
inline std::vector<ColumnKind> agentSetKinds()
{
    return agentColumnKinds(11, 9);
}

} // namespace zdb
