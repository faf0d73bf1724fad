// The payroll's calculations and the figures its calculation reads: a worker's net total in a
// period, one amount of a worker's list, the remainder lines of a calculation and the totals that
// end a period.

#include "database/payroll/procedures.h"

#include "database/error.h"

namespace zdb {

namespace {

constexpr int kAccrual = 101;
constexpr int kDeduction = 102;
// Line flags: a remainder line of a calculation, and a line kept for information only.
constexpr int kRemainderLine = 4;

// (id) One row: (id, name, flags) of the calculation.
void pp_mtdcalc_loadone(Call& c)
{
    Statement q = c.conn().statement("SELECT calc_id, calc_name, calc_flags FROM payroll_calcs WHERE calc_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id) The calculation of the id, or every calculation for 0: (id, long1, long2, name, long3,
// flags), by id.
void pp_mtdcalc_load(Call& c)
{
    Statement q =
        c.conn().statement("SELECT calc_id, calc_long1, calc_long2, calc_name, calc_long3, calc_flags FROM payroll_calcs "
                           "WHERE ? = 0 OR calc_id = ? ORDER BY calc_id");
    const int id = c.argInt(0);
    q.run({id, id});
    c.addResult(ResultSet(std::move(q)));
}

// (worker) The calculations linked to the worker: (id, name, flags), by id. For worker 0 every
// calculation comes, and the client keeps those that belong to the default list.
void pp_mtdcalc_agent(Call& c)
{
    Statement q =
        c.conn().statement("SELECT calc_id, calc_name, calc_flags FROM payroll_calcs WHERE ? = 0 "
                           "OR calc_id IN (SELECT calc_id FROM payroll_calc_agents WHERE ag_id = ?) ORDER BY calc_id");
    const int agent = c.argInt(0);
    q.run({agent, agent});
    c.addResult(ResultSet(std::move(q)));
}

// (worker, period) The worker's lines of the period that count towards the net total: (amount,
// kind of the line's method code, line flags), in the order they were written. The client adds
// accruals (101), subtracts deductions (102) and skips lines flagged as information (8).
void pp_rep_agtotal(Call& c)
{
    Statement q =
        c.conn().statement("SELECT j.pj_sum, COALESCE(m.mc_type, 0), j.pj_flags FROM payroll_journal j "
                           "LEFT JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code WHERE j.pj_agent = ? AND j.pj_period = ? "
                           "ORDER BY j.pj_id");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Money, ColumnKind::Value, ColumnKind::Value}));
}

// (worker, method code) One row, the amount of the code in the worker's list (0 when the entry
// holds none); no row when the list has no such entry.
void pp_mtdcodelist_value(Call& c)
{
    Statement q = c.conn().statement("SELECT COALESCE(cl_value, 0) FROM payroll_codelists WHERE ag_id = ? AND mc_id = ?");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Money}));
}

// (period, worker, document) Deletes the remainder lines of a calculation: those of the period,
// of the worker (0: every worker) and of the document (0: any).
void pp_pjournal_deleterems(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM payroll_journal WHERE pj_period = ? AND (? = 0 OR pj_agent = ?) "
                                     "AND (? = 0 OR pj_doc = ?) AND pj_flags IS NOT NULL AND (pj_flags & ?) <> 0");
    const int agent = c.argInt(1), doc = c.argInt(2);
    q.run({c.argInt(0), agent, agent, doc, doc, kRemainderLine});
}

// (period) What ends the period's calculation, one row per worker and method code of the
// period's accruals and deductions: (worker, method code, its kind, number of lines, their sum,
// period, the last document among them), by worker and code. Lines kept for information count
// neither in the number nor in the sum.
void pp_rep_calcend(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT j.pj_agent, j.pj_code, m.mc_type, COUNT(*), SUM(j.pj_sum), j.pj_period, MAX(j.pj_doc) "
        "FROM payroll_journal j JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code "
        "WHERE j.pj_period = ? AND m.mc_type IN (?, ?) AND (j.pj_flags IS NULL OR (j.pj_flags & 8) = 0) "
        "GROUP BY j.pj_agent, j.pj_code, m.mc_type, j.pj_period ORDER BY j.pj_agent, j.pj_code");
    q.run({c.argInt(0), kAccrual, kDeduction});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Value,
                                         ColumnKind::Money, ColumnKind::Value, ColumnKind::Value}));
}

// (worker, kind, first period, last period) The lines of the tax calculation report: every line
// of the worker (0: every worker) whose method code is of the kind (0: accruals and deductions)
// in the periods from the first to the last (by the periods' months): (worker, method code,
// period, document, line, amount, base amount, kind), by worker, period and line.
void pp_rep_taxcalc(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT COALESCE(j.pj_agent, 0), j.pj_code, j.pj_period, COALESCE(j.pj_doc, 0), j.pj_id, j.pj_sum, j.pj_suma, "
        "m.mc_type FROM payroll_journal j JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code "
        "JOIN payroll_periods p ON p.pp_id = j.pj_period "
        "WHERE (? = 0 OR j.pj_agent = ?) AND ((? = 0 AND m.mc_type IN (?, ?)) OR m.mc_type = ?) "
        "AND p.pp_year * 12 + p.pp_month BETWEEN "
        "(SELECT pp_year * 12 + pp_month FROM payroll_periods WHERE pp_id = ?) "
        "AND (SELECT pp_year * 12 + pp_month FROM payroll_periods WHERE pp_id = ?) "
        "ORDER BY j.pj_agent, p.pp_year, p.pp_month, j.pj_id");
    const int agent = c.argInt(0), kind = c.argInt(1);
    q.run({agent, agent, kind, kAccrual, kDeduction, kind, c.argInt(2), c.argInt(3)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Value,
                                         ColumnKind::Value, ColumnKind::Money, ColumnKind::Money, ColumnKind::Value}));
}

// (worker, method code, period) The lines of the common calculation report, of the period, the
// worker (0: every one) and the method code (0: every one), by worker and line: (line, worker,
// method code, period, document, kind of the code, flags, amount, base amount, the line's three
// further numbers, its three further amounts, the worker's name, the code's name, the line's
// text, its three dates).
void pp_rep_commoncalc(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT j.pj_id, COALESCE(j.pj_agent, 0), COALESCE(j.pj_code, 0), COALESCE(j.pj_period, 0), "
        "COALESCE(j.pj_doc, 0), COALESCE(m.mc_type, 0), COALESCE(j.pj_flags, 0), j.pj_sum, COALESCE(j.pj_suma, 0), "
        "j.pj_longb, j.pj_longc, j.pj_longd, j.pj_sumb, j.pj_sum1, j.pj_sum2, a.ag_name, m.mc_name, j.pj_texta, "
        "j.pj_date1, j.pj_date2, j.pj_date3 FROM payroll_journal j "
        "LEFT JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code LEFT JOIN agents a ON a.ag_id = j.pj_agent "
        "WHERE j.pj_period = ? AND (? = 0 OR j.pj_agent = ?) AND (? = 0 OR j.pj_code = ?) "
        "ORDER BY j.pj_agent, j.pj_id");
    const int agent = c.argInt(0), code = c.argInt(1);
    q.run({c.argInt(2), agent, agent, code, code});
    std::vector<ColumnKind> kinds(21, ColumnKind::Value);
    for (int money : {7, 8, 12, 13, 14})
        kinds[money] = ColumnKind::Money;
    for (int date : {18, 19, 20})
        kinds[date] = ColumnKind::Date;
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

} // namespace

const Procedure kCalcProcedures[] = {
    {"pp_mtdcalc_loadone", pp_mtdcalc_loadone, "i", Access::Reads, kAnyone},
    {"pp_mtdcalc_load", pp_mtdcalc_load, "i", Access::Reads, kAnyone},
    {"pp_mtdcalc_agent", pp_mtdcalc_agent, "i", Access::Reads, kAnyone},
    {"pp_rep_agtotal", pp_rep_agtotal, "ii", Access::Reads, kAnyone},
    {"pp_mtdcodelist_value", pp_mtdcodelist_value, "ii", Access::Reads, kAnyone},
    {"pp_pjournal_deleterems", pp_pjournal_deleterems, "iii", kAnyWriter},
    {"pp_rep_calcend", pp_rep_calcend, "i", Access::Reads, kAnyone},
    {"pp_rep_taxcalc", pp_rep_taxcalc, "iiii", Access::Reads, kAnyone},
    {"pp_rep_commoncalc", pp_rep_commoncalc, "iii", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollCalcProcedures()
{
    return kCalcProcedures;
}

} // namespace zdb
