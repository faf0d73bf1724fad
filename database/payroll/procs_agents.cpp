// The payroll's questions about agents.

#include "database/payroll/procedures.h"

#include "database/reference/agentcolumns.h"

#include <QDate>
#include <vector>

namespace zdb {

namespace {

double oleDay(const QDate& day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

// (department, period). Rows, in the agents' set layout: the workers of the department in the
// payroll period - the agents other than groups and departments (kinds 0 and 2) placed anywhere
// below the department (shortcuts placed there count), hired (DateIn) before the end of the period's last day or never, and
// dismissed (DateOut) on or after its first day or never; by name. Department 0 is the whole
// tree; an unknown period gives no rows.
void pp_agent_depperiod(Call& c)
{
    const int department = c.argInt(0);
    QDate first;
    {
        Statement q = c.conn().statement("SELECT pp_month, pp_year FROM payroll_periods WHERE pp_id = ?");
        q.run({c.argInt(1)});
        if (q.next())
            first = QDate(q.value(1).toInt(), q.value(0).toInt(), 1);
    }
    if (!first.isValid()) {
        c.addResult(ResultSet(std::vector<QVariantList>{}, agentSetKinds()));
        return;
    }
    Statement q =
        c.conn().statement("SELECT " ZDB_AGENT_SET_COLUMNS "FROM agents a WHERE a.ag_type NOT IN (0, 2) "
                           "AND (a.ag_datein IS NULL OR a.ag_datein < ?) AND (a.ag_dateout IS NULL OR a.ag_dateout >= ?) "
                           "AND (? = 0 OR a.ag_id IN (SELECT elem_id FROM tree_items WHERE elem_type = 2 "
                           "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8))) "
                           "ORDER BY zem_fold(a.ag_name), a.ag_id");
    q.run({oleDay(first.addMonths(1)), oleDay(first), department, department});
    c.addResult(ResultSet(std::move(q), agentSetKinds()));
}

const Procedure kProcedures[] = {
    {"pp_agent_depperiod", pp_agent_depperiod, "ii", Access::Reads, kAnyone},
};

} // namespace

std::span<const Procedure> payrollProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> list(std::begin(kProcedures), std::end(kProcedures));
        for (auto part : {payrollMtdCodeProcedures(), payrollCalcProcedures(), payrollPeriodProcedures(),
                          payrollCodeListProcedures(), payrollJournalProcedures(), payrollDocumentProcedures(),
                          payrollPropProcedures(), payrollTemplateProcedures(), payrollTimeTableProcedures(),
                          payrollUserTableProcedures(), payrollReportProcedures(), payrollTotalProcedures()})
            list.insert(list.end(), part.begin(), part.end());
        return list;
    }();
    return all;
}

} // namespace zdb
