// The payroll's document, journal and year-statement reports.

#include "data/payroll/reports.h"

#include "data/payroll/payrollframe.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace reports {

// Runs the document, journal and year-statement reports through PayrollRunReport. Each query lists
// its inputs in the order of the procedure's markers, and a generated reader fills one record that
// is passed to the row callback again and again.
DB_RECORD_READER(readDocument, PDOCUMENT_INFO, ZDB_PREP_DOCLIST_RECORD)
DB_RECORD_READER(readLine, PJOURNAL_INFO, ZDB_PREP_SUBLIST_RECORD)

// The row as the procedure gives it: the statement's period travels with it but is not handed on.
struct YearBillRow : YEARBILL_ITEM {
    long PeriodID = 0;
};
DB_RECORD_READER(readYearBill, YearBillRow, ZDB_PREP_YEARBILL_RECORD)

} // namespace reports

bool DBCP_DOCLIST_REPORT::Query()
{
    PDOCUMENT_INFO row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_doclist} ?,?,?"), {Long1, Long2, Long7}, row,
                            reports::readDocument, [&](PDOCUMENT_INFO* r) {
                                // The totals are zeroed before the callback, so a document without
                                // a total shows 0 instead of an empty VARIANT. The journal report
                                // skips this step and leaves an empty SumA empty.
                                PayrollZeroWhenEmpty({&r->Sum1, &r->Sum2, &r->Sum3});
                                OnDocumentRow(r);
                            });
}

bool DBCP_SUBLIST_REPORT::Query()
{
    PJOURNAL_INFO row;
    return PayrollRunReport(QStringLiteral(" {call pp_rep_sublist} ?,?,?,?"), {Long1, Long2, Long7, Flag ? 1L : 0L},
                            row, reports::readLine, [&](PJOURNAL_INFO* r) { OnJournalRow(r); });
}

bool DBCP_YEARBILL_REPORT::BuildForAgent(long agent, long year)
{
    reports::YearBillRow row;
    // The year is bound before the agent, although BuildForAgent takes them the other way round.
    // The YearBillRow pointer converts to its base, so the callback sees no PeriodID.
    return PayrollRunReport(QStringLiteral(" {call pp_rep_yearbill} ?,?,?"), {year, agent, Flag ? 1L : 0L}, row,
                            reports::readYearBill, [&](YEARBILL_ITEM* r) { OnYearBillRow(r); });
}
