#pragma once
// The payroll's calculations (named entries with a flag word, linked to workers) and the figures
// its calculation and calculation reports read.

#include "data/session/conventions.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct MTD_CALC_INFO {
    long ID = 0;
    long Long1 = 0;
    long Long2 = 0;
    WStrField<102> Name;
    long Long3 = 0;
    long Flags = 0; // bit 2: not in the default list

    // Replaced by the first row (ID, Name, Flags; the numbers 0); no row leaves it unchanged.
    bool DB_Load();
};

class MTD_CALC_QUERY {
public:
    virtual ~MTD_CALC_QUERY() = default;
    virtual void OnRow(MTD_CALC_INFO* row) = 0;
    // The calculation of the id; 0 (sent as 0) gives every calculation.
    bool QueryID(long id);
    bool QueryDefault() { return QueryID(0); }
};

class MTD_CALC_LINK_QUERY {
public:
    virtual ~MTD_CALC_LINK_QUERY() = default;
    virtual void OnRow(MTD_CALC_INFO* row) = 0;
    // The calculations linked to the worker; for worker 0 the default list, without those whose
    // flag word has bit 2.
    bool QueryForAgent(long agent);
    bool QueryDefault() { return QueryForAgent(0); }
};

class DBP_CALC_CLASS {
public:
    // The worker's net total: accruals (kind 101) added, deductions (102) subtracted, lines
    // flagged 8 skipped; zero after a reported failure.
    static COleCurrency GetAgentTotalSum(long agent, long period);
    // The amount of one code in the worker's list (the first row); zero for none.
    static COleCurrency GetAgentMtdValue(long agent, long code);
    static bool DeleteAllRemTransactions(long period, long agent, long document);
};

struct CALC_END_INFO {
    long Long1 = 0;
    long Long2 = 0;
    short Kind = 0;
    long Long3 = 0;
    long Long4 = 0;
    long Long5 = 0;
    COleVariant Value;
};

class DBC_CALC_END {
public:
    virtual ~DBC_CALC_END() = default;
    virtual void OnRow(CALC_END_INFO* row) = 0;
    bool QueryPeriod(long period);
};

struct PTAXCALC_INFO {
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0;
    short Kind = 0;
    COleCurrency Sum1, Sum2;
};

// Keys: Key1 the first period, Key2 the last, Key3 the worker (0 all), Key4 the kind of method
// code (0 accruals and deductions).
class DBC_PTAXCALC_QUERY {
public:
    virtual ~DBC_PTAXCALC_QUERY() = default;
    virtual void OnRow(PTAXCALC_INFO* row) = 0;
    bool Query();
    long Key1 = 0, Key2 = 0, Key3 = 0, Key4 = 0;
};

struct PCOMMONCALC_INFO {
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0;
    COleCurrency Sum1, Sum2;
    long Long8 = 0, Long9 = 0, Long10 = 0;
    COleCurrency Sum3, Sum4, Sum5;
    QString Text1, Text2, Text3;
    COleDateTime Date1, Date2, Date3;
};

// Keys: Key1 the period, Key2 the worker (0 all), Key3 the method code (0 all); Key4 is not sent.
class DBC_PCOMMONCALC_QUERY {
public:
    virtual ~DBC_PCOMMONCALC_QUERY() = default;
    virtual void OnRow(PCOMMONCALC_INFO* row) = 0;
    bool Query();
    long Key1 = 0, Key2 = 0, Key3 = 0, Key4 = 0;
};
