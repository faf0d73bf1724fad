#pragma once
// The data sets of the payroll's totals by method code, its turnovers by ledger account and what
// it owes its workers. Long1 and Long2 of each query are a year and a month (1 to 12). Lines
// kept for information stand outside every figure.

#include "data/payroll/mtdcodes.h"

// A method code's totals: the code's ID, Type, Long3, Code and Name (Code and Name not in the
// department's totals), RepSum the amount (empty when none), RepLong1 the number of workers (not
// in a worker's totals), RepLong2 the period, RepLong3 the number of documents, RepLong4 the last
// of them (0 none), RepLong5 the number of lines. RepLong2 to RepLong4 are not in the month's
// totals.
struct PREPTOTAL_ITEM : SHORT_MTDCODE_INFO {
    COleVariant RepSum = COleVariant(COleCurrency());
    long RepLong1 = 0, RepLong2 = 0, RepLong3 = 0, RepLong4 = 0, RepLong5 = 0;
};

// A method code's share of the debt: RepLong1 the code, RepSum its balance (accruals less
// deductions up to the month), Type, Long3 and Long5 the code's; its ID and Name are not filled.
struct PREPDEBTS_ITEM : SHORT_MTDCODE_INFO {
    COleVariant RepSum = COleVariant(COleCurrency());
    long RepLong1 = 0;
};

// An account's turnover: Long1 the side (1 debit, from the lines' first account code; 2 credit,
// from their second), Text1 the account code (empty for the lines without one), Sum the amount,
// Long2 the number of lines, Long3 of workers, Long4 of method codes.
struct PREPGLEDGER_ITEM {
    WStrField<18> Text1;
    COleVariant Sum = COleVariant(COleCurrency());
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0;
};

class DBC_PREPTOTAL_QUERY {
public:
    virtual ~DBC_PREPTOTAL_QUERY() = default;
    virtual void OnTotalRow(PREPTOTAL_ITEM* row) { (void)row; }

    // The month's totals: Long3 a kind of method code (0 every kind); AgentID an enterprise,
    // department or own company whose workers alone count (any other agent, or 0, counts every
    // worker).
    bool Query();
    // The totals of the month's period (PeriodID, 0 when the month has none) for the workers
    // below the department (0 every worker).
    bool QueryDepartment(long department);
    // The worker's totals of the month's period (PeriodID as above).
    bool QueryAgent(long agent);

    long Long1 = 0, Long2 = 0, Long3 = 0;
    long PeriodID = 0;
    long AgentID = 0;
};

class DBC_PREPGLEDGER_QUERY {
public:
    virtual ~DBC_PREPGLEDGER_QUERY() = default;
    virtual void OnLedgerRow(PREPGLEDGER_ITEM* row) { (void)row; }

    // The month's turnovers by account for the workers below the department Long3 (0 every
    // worker); the kind changes nothing.
    bool QueryType(short kind);

    long Long1 = 0, Long2 = 0, Long3 = 0;
};

class DBC_PREPDEBTS_QUERY {
public:
    virtual ~DBC_PREPDEBTS_QUERY() = default;
    virtual void OnDebtRow(PREPDEBTS_ITEM* row) { (void)row; }

    // What the payroll owes at the end of the month, by method code, for the workers below the
    // department Long3 (0 every worker); codes with a zero balance are left out.
    bool QueryAll();

    long Long1 = 0, Long2 = 0, Long3 = 0;
};
