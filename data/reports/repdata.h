#pragma once
// The data sets of the standard reports that take a request record: the chess sheet, the cross
// table, the analysis of an account (by time, by corresponding account, its balance at a date)
// and the trial balance. The report library derives from the query classes, overrides the row
// callbacks and calls the query; each query runs one procedure and hands every row on. The
// figures are the book's (database/reports); this library converts and passes them on.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

#include <QString>

// The progress a data set reports when it is complete. The report library adapts its status
// bar meter to it (this library stands below the user interface).
class CRepMeter {
public:
    virtual ~CRepMeter() = default;
    virtual int GetPos() const = 0;
    virtual void SetPos(int position) = 0;
};

struct REPCHESS_QUERY {
    COleDateTime DateFrom;
    COleDateTime DateTo;
    long Long1 = 0; // chart, 0 for every chart
    long Long2 = 0; // 1: sub-accounts count as their top-level account
    QString Proc; // a report data procedure in place of the built-in one; empty: built-in
};

struct REP_CROSS_QUERY {
    COleDateTime DateFrom;
    COleDateTime DateTo;
    long Long1 = 0; // the account
    long Long2 = 0; // the analytic: 1 agents, 2 entities
};

struct REP_SYNTH_QUERY {
    COleDateTime DateFrom;
    COleDateTime DateTo;
    long Long1 = 0; // the account
    long Long2 = 0; // Query: 1 by month, else by day; QueryRem: an agent, 0 for any
    long Long3 = 0; // QueryRem: an entity, 0 for any
    long Long4 = 0; // QueryRem: 1 the balance at the end of DateFrom, else at its start
};

struct REP_BALANCE_QUERY {
    long Long1 = 0; // balance: the chart (0 every chart); in a currency: the currency
    long Mode = 1; // 1 the balance in the book's money, any other in a currency
    COleDateTime DateFrom;
    COleDateTime DateTo;
    QString Proc;
    CRepMeter* Meter = nullptr;
};

struct REPCHESS_ITEM {
    long Long1 = 0; // debit account
    long Long2 = 0; // credit account
    COleCurrency Sum;
};

struct REP_CROSS_ITEM {
    WStrField<512> Text1; // the analytic's name
    WStrField<102> Text2; // the corresponding account's code
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0;
    COleCurrency Sum1; // debit turnover
    COleCurrency Sum2; // credit turnover
};

struct REP_SYNTH_ITEM {
    COleDateTime Date;
    long Long1 = 0; // the corresponding account
    long Long2 = 0; // 1 the account debited, 2 credited
    COleCurrency Sum;
};

struct REP_BALANCE_ITEM {
    long Long1 = 0; // the account
    short Short1 = 0; // its level, 1 for a top-level account
    short Short2 = 0; // 1 when the row sums sub-accounts
    short Short3 = 0; // the balance kind
    // Opening debit and credit balances, debit and credit turnovers, closing debit and credit.
    COleVariant Value1, Value2, Value3, Value4, Value5, Value6;

    bool CollapseAgent(const REP_BALANCE_QUERY&) const { return true; }
    bool CollapseEntity(const REP_BALANCE_QUERY&) const { return true; }
};

class DBC_REPCHESS_QUERY {
public:
    virtual ~DBC_REPCHESS_QUERY() = default;
    virtual void Next(REPCHESS_ITEM& item) = 0;
    // Sets the meter to 100 when complete.
    bool Query(const REPCHESS_QUERY& request, CRepMeter* meter);
};

class DBC_REPCROSS_QUERY {
public:
    virtual ~DBC_REPCROSS_QUERY() = default;
    virtual void Next(REP_CROSS_ITEM& item) = 0;
    // Advances the meter by 100 when complete.
    bool Query(const REP_CROSS_QUERY& request, CRepMeter* meter);
};

class DBC_SYNT_REPORT {
public:
    virtual ~DBC_SYNT_REPORT() = default;
    virtual void Next(REP_SYNTH_ITEM& item) = 0;
    virtual void NextRem(COleCurrency& debit, COleCurrency& credit) = 0;
    virtual void NextTurn(bool debit, COleCurrency& sum, long account) = 0;

    // The turnovers by day or month and corresponding account; the meter is not used.
    bool Query(const REP_SYNTH_QUERY& request, CRepMeter* meter = nullptr, int unused = 0);
    // The turnovers by corresponding account; the meter is not used.
    bool QueryTurn(const REP_SYNTH_QUERY& request, CRepMeter* meter = nullptr, int unused = 0);
    // The balance at DateFrom (DateTo is not sent).
    bool QueryRem(const REP_SYNTH_QUERY& request);
};

class DBC_BALANCE_QUERY {
public:
    virtual ~DBC_BALANCE_QUERY() = default;
    virtual void Next(REP_BALANCE_ITEM& item, int unused) = 0;
    // Sets the request's meter to 100 when complete.
    bool Query(const REP_BALANCE_QUERY& request);
};
