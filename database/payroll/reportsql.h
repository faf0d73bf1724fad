#pragma once
// The conditions that the payroll's reports share, as SQL fragments for sqlJoin. Each names its
// markers in order; the procedures bind them so.

namespace zdb::payrollsql {

// The periods `p` from the first period's month to the last's (two markers: the two period ids).
// An unknown period, or a first period after the last, leaves no period in the range.
inline constexpr char kPeriodRange[] =
    "p.pp_year * 12 + p.pp_month BETWEEN (SELECT pp_year * 12 + pp_month FROM payroll_periods WHERE pp_id = ?) "
    "AND (SELECT pp_year * 12 + pp_month FROM payroll_periods WHERE pp_id = ?)";

// The line's worker `j.pj_agent` is placed anywhere below the department (shortcuts placed there
// count); department 0 keeps every worker (two markers: the department twice).
inline constexpr char kWorkerBelow[] = "(? = 0 OR j.pj_agent IN (SELECT elem_id FROM tree_items WHERE elem_type = 2 "
                                       "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8)))";

// The line `j` counts in totals: lines kept for information (flag 8) stand outside them.
inline constexpr char kCountedLine[] = "(j.pj_flags IS NULL OR (j.pj_flags & 8) = 0)";

// The period of a year and a month (two markers: the year, then the month).
inline constexpr char kPeriodOfMonth[] = "(SELECT pp_id FROM payroll_periods WHERE pp_year = ? AND pp_month = ?)";

// The kinds of method codes that make a worker's net total: accruals add, deductions subtract.
inline constexpr int kAccrual = 101;
inline constexpr int kDeduction = 102;

} // namespace zdb::payrollsql
