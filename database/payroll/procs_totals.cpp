// The payroll's totals by method code, its turnovers by ledger account and what it owes.
//
// Lines kept for information (flag 8) stand outside every figure here, as they stand outside a
// worker's net total. A month is given either as a period or as its year and month (1 to 12).

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"
#include "database/payroll/reportsql.h"

#include "database/error.h"

namespace zdb {

namespace {

using namespace payrollsql;

// The month argument, checked: a month out of range would silently name another month.
int monthArg(const Call& c, int i)
{
    const int month = c.argInt(i);
    if (month < 1 || month > 12)
        throw Error(Error::Kind::BadInput, QStringLiteral("A month is numbered from 1 to 12, not %1.").arg(month));
    return month;
}

// The totals `t` of each method code over the lines `j` that the condition keeps (its markers
// come first): (code, period, workers, amount, lines, documents, the last document or NULL).
template <std::size_t N>
consteval auto codeTotals(const char (&condition)[N])
{
    return sqlJoin("(SELECT j.pj_code AS code, j.pj_period AS period, COUNT(DISTINCT j.pj_agent) AS workers, "
                   "SUM(j.pj_sum) AS amount, COUNT(*) AS lines, COUNT(DISTINCT j.pj_doc) AS docs, "
                   "MAX(j.pj_doc) AS lastdoc FROM payroll_journal j WHERE ",
                   condition, " AND j.pj_code IS NOT NULL AND ", kCountedLine,
                   " GROUP BY j.pj_code, j.pj_period) t JOIN payroll_mtdcodes m ON m.mc_id = t.code ");
}

constexpr char kByCode[] = "ORDER BY m.mc_type, m.mc_code, m.mc_id";

// (year, month, kind, unit) The totals of each method code in the month's period: (workers,
// code, kind, its third number, its text, its name, amount, lines). Only codes of the kind (0:
// every kind), only workers placed below the unit - an enterprise, department or own company
// (0: every worker). No period for the month: no rows.
void pp_rep_total(Call& c)
{
    static constexpr auto totals = sqlJoin("j.pj_period = ", kPeriodOfMonth,
                                           " AND (? = 0 OR j.pj_agent IN "
                                           "(SELECT elem_id FROM tree_items WHERE elem_type = 2 "
                                           "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8)))");
    static constexpr auto sql = sqlJoin("SELECT ", zdbColumns(ZDB_PREP_TOTAL_RECORD).text, " FROM ",
                                        codeTotals(totals.text).text, "WHERE ? = 0 OR m.mc_type = ? ", kByCode);
    const int month = monthArg(c, 1), kind = c.argInt(2), unit = c.argInt(3);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), month, unit, unit, kind, kind});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_TOTAL_RECORD)));
}

// (one department, period, department) The totals of each method code in the period: (workers,
// code, kind, its third number, amount, period, documents, the last document, lines); with the
// first argument 1 only of the workers placed below the department.
void pp_rep_totaldep(Call& c)
{
    static constexpr auto totals = sqlJoin("j.pj_period = ? AND (? = 0 OR ", kWorkerBelow, ")");
    static constexpr auto sql =
        sqlJoin("SELECT ", zdbColumns(ZDB_PREP_TOTALDEP_RECORD).text, " FROM ", codeTotals(totals.text).text, kByCode);
    const int department = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(1), c.argInt(0) != 0 ? 1 : 0, department, department});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_TOTALDEP_RECORD)));
}

// (worker, period) The worker's totals of each method code in the period: (code, kind, its third
// number, its text, its name, amount, period, documents, the last document, lines).
void pp_rep_totalag(Call& c)
{
    static constexpr auto sql = sqlJoin("SELECT ", zdbColumns(ZDB_PREP_TOTALAG_RECORD).text, " FROM ",
                                        codeTotals("j.pj_agent = ? AND j.pj_period = ?").text, kByCode);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_TOTALAG_RECORD)));
}

// (year, month, department) The month's turnovers by ledger account: the lines' amounts on the
// debit side of their first account code (side 1) and on the credit side of their second (side
// 2), with (side, account, amount, lines, workers, method codes). Lines without an account code
// on a side make that side's row with no account, so that each side adds up to the month's
// total. Only workers below the department (0: every worker). By side, account, the row without
// an account last.
void pp_rep_gledger(Call& c)
{
    static constexpr char kWhere[] = " FROM payroll_journal j WHERE j.pj_period = (SELECT pp_id FROM payroll_periods "
                                     "WHERE pp_year = ? AND pp_month = ?) AND ";
    static constexpr char kCounts[] = ", SUM(j.pj_sum) AS amount, COUNT(*) AS lines, "
                                      "COUNT(DISTINCT j.pj_agent) AS workers, COUNT(DISTINCT j.pj_code) AS codes";
    static constexpr auto sql = sqlJoin(
        "SELECT ", zdbColumns(ZDB_PREP_GLEDGER_RECORD).text, " FROM (SELECT 1 AS side, NULLIF(j.pj_codea, '') AS account",
        kCounts, kWhere, kCountedLine, " AND ", kWorkerBelow,
        " GROUP BY NULLIF(j.pj_codea, '') "
        "UNION ALL SELECT 2, NULLIF(j.pj_codeb, '')",
        kCounts, kWhere, kCountedLine, " AND ", kWorkerBelow,
        " GROUP BY NULLIF(j.pj_codeb, '')) g ORDER BY g.side, CASE WHEN g.account IS NULL THEN 1 ELSE 0 END, g.account");
    const int year = c.argInt(0), month = monthArg(c, 1), department = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({year, month, department, department, year, month, department, department});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_GLEDGER_RECORD)));
}

// (year, month, department) What the payroll owes its workers at the end of the month, by the
// method codes that make it up: each accrual's amounts less each deduction's (the payouts among
// them) over every period up to and including the month, for the workers below the department
// (0: every worker): (code, balance, kind, its third and fifth numbers). The rows add up to the
// whole debt; codes whose balance is zero are left out. A balance reads the months before, so
// this report reads every line up to the month.
void pp_rep_debts(Call& c)
{
    static constexpr auto sql =
        sqlJoin("SELECT ", zdbColumns(ZDB_PREP_DEBTS_RECORD).text,
                " FROM (SELECT j.pj_code AS code, SUM(CASE WHEN k.mc_type = ? THEN j.pj_sum ELSE -j.pj_sum END) AS balance "
                "FROM payroll_periods p JOIN payroll_journal j ON j.pj_period = p.pp_id "
                "JOIN payroll_mtdcodes k ON k.mc_id = j.pj_code WHERE p.pp_year * 12 + p.pp_month <= ? "
                "AND k.mc_type IN (?, ?) AND ",
                kCountedLine, " AND ", kWorkerBelow,
                " GROUP BY j.pj_code) t JOIN payroll_mtdcodes m ON m.mc_id = t.code WHERE t.balance <> 0 ", kByCode);
    const int month = monthArg(c, 1), department = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({kAccrual, c.argInt(0) * 12 + month, kAccrual, kDeduction, department, department});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_DEBTS_RECORD)));
}

} // namespace

const Procedure kTotalProcedures[] = {
    {"pp_rep_total", pp_rep_total, "iiii", Access::Reads, kAnyone},
    {"pp_rep_totaldep", pp_rep_totaldep, "iii", Access::Reads, kAnyone},
    {"pp_rep_totalag", pp_rep_totalag, "ii", Access::Reads, kAnyone},
    {"pp_rep_gledger", pp_rep_gledger, "iii", Access::Reads, kAnyone},
    {"pp_rep_debts", pp_rep_debts, "iii", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollTotalProcedures()
{
    return kTotalProcedures;
}

} // namespace zdb
