// The payroll's totals, ledger turnovers and debts.

#include "data/payroll/totals.h"

#include "data/payroll/payrollframe.h"
#include "data/payroll/periods.h"
#include "data/reference/agents.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace {

// Three record layouts end in the same PREPTOTAL_ITEM, so the compiler cannot catch a query paired
// with the wrong reader. Each reader must stay with the procedure whose columns it describes.
DB_RECORD_READER(readTotal, PREPTOTAL_ITEM, ZDB_PREP_TOTAL_RECORD)
DB_RECORD_READER(readDepartmentTotal, PREPTOTAL_ITEM, ZDB_PREP_TOTALDEP_RECORD)
DB_RECORD_READER(readAgentTotal, PREPTOTAL_ITEM, ZDB_PREP_TOTALAG_RECORD)
DB_RECORD_READER(readLedger, PREPGLEDGER_ITEM, ZDB_PREP_GLEDGER_RECORD)
DB_RECORD_READER(readDebt, PREPDEBTS_ITEM, ZDB_PREP_DEBTS_RECORD)

// Agent kinds whose workers a month's totals may be limited to.
bool isUnit(short type)
{
    return type == 1 || type == 2 || type == 5; // an enterprise, a department, an own company
}

} // namespace

bool DBC_PREPTOTAL_QUERY::Query()
{
    // Stays 0, meaning every worker, unless AgentID loads and is of an accepted kind. An agent of
    // type 3, for example, still sends 0.
    long unit = 0;
    if (AgentID != 0) {
        FULL_AGENT_INFO agent;
        agent.ID = AgentID;
        // A failed load has been reported; the totals still come, for every worker.
        if (agent.DB_Load() == LoadResultLoaded && isUnit(agent.Type))
            unit = AgentID;
    }
    PREPTOTAL_ITEM row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_total} ?,?,?,?"), {Long1, Long2, Long3, unit}, row, readTotal,
                            [&](PREPTOTAL_ITEM* r) { OnTotalRow(r); });
}

bool DBC_PREPTOTAL_QUERY::QueryDepartment(long department)
{
    bool closed = false;
    // GetPeriodID takes the month before the year, hence Long2 ahead of Long1. The result is kept
    // in the member, so the caller can read it after the query; the closed flag is required by the
    // call but not used here.
    PeriodID = CDB_PERIOD::GetPeriodID(Long2, Long1, closed);
    PREPTOTAL_ITEM row;
    // The first parameter tells the procedure whether to limit by department. Department 40 in
    // period 12 sends 1, 12, 40; department 0 sends 0, 12, 0.
    return PayrollRunReport(QStringLiteral(" {call pp_rep_totaldep} ?,?,?"),
                            {department != 0 ? 1L : 0L, PeriodID, department}, row, readDepartmentTotal,
                            [&](PREPTOTAL_ITEM* r) { OnTotalRow(r); });
}

// Resolves the period as QueryDepartment does, but needs no leading flag, since the worker is sent
// as it is.
bool DBC_PREPTOTAL_QUERY::QueryAgent(long agent)
{
    bool closed = false;
    PeriodID = CDB_PERIOD::GetPeriodID(Long2, Long1, closed);
    PREPTOTAL_ITEM row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_totalag} ?,?"), {agent, PeriodID}, row, readAgentTotal,
                            [&](PREPTOTAL_ITEM* r) { OnTotalRow(r); });
}

bool DBC_PREPGLEDGER_QUERY::QueryType(short)
{
    PREPGLEDGER_ITEM row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_gledger} ?,?,?"), {Long1, Long2, Long3}, row, readLedger,
                            [&](PREPGLEDGER_ITEM* r) { OnLedgerRow(r); });
}

bool DBC_PREPDEBTS_QUERY::QueryAll()
{
    PREPDEBTS_ITEM row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_debts} ?,?,?"), {Long1, Long2, Long3}, row, readDebt,
                            [&](PREPDEBTS_ITEM* r) { OnDebtRow(r); });
}
