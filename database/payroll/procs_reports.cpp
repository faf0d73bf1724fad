// The payroll's report data sets over documents and journal lines: the document list, the line
// list, a worker's year statement and the report wizard's groups of lines.
//
// Every report reads the periods first (a small table) and the lines or documents of those
// periods through their period index, so a month's report never reads the rest of the book.

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"
#include "database/payroll/reportsql.h"

namespace zdb {

namespace {

using namespace payrollsql;

// (first period, last period, department) The documents of the periods from the first's month to
// the last's, of the department and the departments below it (0: every document), by period,
// date and id. The total is that of all the document's lines, as its header shows it.
void pp_rep_doclist(Call& c)
{
    static constexpr auto sql =
        sqlJoin("SELECT ", zdbColumns(ZDB_PREP_DOCLIST_RECORD).text,
                " FROM payroll_periods p JOIN payroll_documents d ON d.pd_period = p.pp_id WHERE ", kPeriodRange,
                " AND (? = 0 OR d.pd_dep = ? OR d.pd_dep IN (SELECT elem_id FROM tree_items WHERE elem_type = 2 "
                "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8))) ORDER BY p.pp_year, p.pp_month, d.pd_date, d.pd_id");
    const int department = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), c.argInt(1), department, department, department});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_DOCLIST_RECORD)));
}

// (first period, last period, department, with calculated lines) The lines of the periods from
// the first's month to the last's, of the workers below the department (0: every worker): those
// of documents, and with the last argument 1 also those a calculation wrote (of no document). By
// period, document (calculated lines first) and line.
void pp_rep_sublist(Call& c)
{
    static constexpr auto sql = sqlJoin("SELECT ", zdbColumns(ZDB_PREP_SUBLIST_RECORD).text,
                                        " FROM payroll_periods p JOIN payroll_journal j ON j.pj_period = p.pp_id WHERE ",
                                        kPeriodRange, " AND ", kWorkerBelow,
                                        " AND (? = 1 OR j.pj_doc IS NOT NULL) "
                                        "ORDER BY p.pp_year, p.pp_month, COALESCE(j.pj_doc, 0), j.pj_id");
    const int department = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), c.argInt(1), department, department, c.argInt(3) != 0 ? 1 : 0});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_SUBLIST_RECORD)));
}

// (year, worker, every kind) The worker's year statement: one row per month of the year and
// method code that has lines, with (month, code, period, amount, lines, kind of the code, the
// last document among the lines or NULL, the code's amount of the year up to and including the
// month, the number of documents). Accruals and deductions only, unless the last argument is 1;
// lines kept for information are left out. By month, kind, the code's text and id.
void pp_rep_yearbill(Call& c)
{
    static constexpr auto sql =
        sqlJoin("SELECT ", zdbColumns(ZDB_PREP_YEARBILL_RECORD).text,
                " FROM (SELECT p.pp_month AS month, j.pj_code AS code, p.pp_id AS period, SUM(j.pj_sum) AS amount, "
                "COUNT(*) AS lines, m.mc_type AS kind, MAX(j.pj_doc) AS lastdoc, COUNT(DISTINCT j.pj_doc) AS docs, "
                "m.mc_code AS codetext FROM payroll_periods p JOIN payroll_journal j ON j.pj_period = p.pp_id "
                "AND j.pj_agent = ? JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code WHERE p.pp_year = ? AND ",
                kCountedLine,
                " AND (? = 1 OR m.mc_type IN (?, ?)) "
                "GROUP BY p.pp_month, j.pj_code, p.pp_id, m.mc_type, m.mc_code) t "
                "ORDER BY t.month, t.kind, t.codetext, t.code");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(1), c.argInt(0), c.argInt(2) != 0 ? 1 : 0, kAccrual, kDeduction});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_YEARBILL_RECORD)));
}

// (first period, last period, by worker, department, worker, code group, kind, document, flags
// left out, by period) The report wizard's groups of lines. The lines: of the periods from the
// first's month to the last's; of the workers below the department, of the worker, of the codes
// below the group at any depth, of the codes of the kind, of the document (0: any of each); none
// whose flags share a bit with the given flags. Grouped by method code, and also by worker and
// by period when those arguments are 1; a row gives (period, worker, code, kind and group of the
// code, lines, worker's name, code's name, month, year, amount, documents, workers, the code's
// sign in a net total: 1 accrual, -1 deduction, NULL other), NULL where the row is not broken
// down so. By year, month, worker's name, worker, the code's text and code.
void pp_rep_wiz1(Call& c)
{
    static constexpr auto sql =
        sqlJoin("WITH RECURSIVE below (id) AS (SELECT mc_id FROM payroll_mtdcodes WHERE mc_parent = ? AND ? <> 0 "
                "UNION SELECT m.mc_id FROM payroll_mtdcodes m JOIN below ON m.mc_parent = below.id) "
                "SELECT ",
                zdbColumns(ZDB_PREP_WIZARD_RECORD).text,
                " FROM (SELECT s.period, s.worker, s.code, COUNT(*) AS lines, SUM(s.amount) AS amount, "
                "COUNT(DISTINCT s.doc) AS docs, COUNT(DISTINCT s.agent) AS workers "
                "FROM (SELECT CASE WHEN ? = 1 THEN j.pj_period END AS period, CASE WHEN ? = 1 THEN j.pj_agent END AS worker, "
                "j.pj_code AS code, j.pj_sum AS amount, j.pj_doc AS doc, j.pj_agent AS agent "
                "FROM payroll_periods p JOIN payroll_journal j ON j.pj_period = p.pp_id "
                "LEFT JOIN payroll_mtdcodes k ON k.mc_id = j.pj_code WHERE ",
                kPeriodRange, " AND ", kWorkerBelow,
                " AND (? = 0 OR j.pj_agent = ?) AND (? = 0 OR j.pj_code IN (SELECT id FROM below)) "
                "AND (? = 0 OR k.mc_type = ?) AND (? = 0 OR j.pj_doc = ?) "
                "AND (j.pj_flags IS NULL OR (j.pj_flags & ?) = 0)) s GROUP BY s.period, s.worker, s.code) g "
                "LEFT JOIN payroll_periods p ON p.pp_id = g.period LEFT JOIN agents a ON a.ag_id = g.worker "
                "LEFT JOIN payroll_mtdcodes m ON m.mc_id = g.code "
                "ORDER BY COALESCE(p.pp_year, 0), COALESCE(p.pp_month, 0), zem_fold(COALESCE(a.ag_name, '')), "
                "COALESCE(g.worker, 0), COALESCE(m.mc_code, ''), COALESCE(g.code, 0)");
    const int group = c.argInt(5), department = c.argInt(3), worker = c.argInt(4), kind = c.argInt(6),
              document = c.argInt(7);
    Statement q = c.conn().statement(sql.text);
    q.run({group, group, c.argInt(9) != 0 ? 1 : 0, c.argInt(2) != 0 ? 1 : 0, c.argInt(0), c.argInt(1), department,
           department, worker, worker, group, kind, kind, document, document, c.argInt(8)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PREP_WIZARD_RECORD)));
}

} // namespace

const Procedure kReportProcedures[] = {
    {"pp_rep_doclist", pp_rep_doclist, "iii", Access::Reads, kAnyone},
    {"pp_rep_sublist", pp_rep_sublist, "iiii", Access::Reads, kAnyone},
    {"pp_rep_yearbill", pp_rep_yearbill, "iii", Access::Reads, kAnyone},
    {"pp_rep_wiz1", pp_rep_wiz1, "iiiiiiiiii", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollReportProcedures()
{
    return kReportProcedures;
}

} // namespace zdb
