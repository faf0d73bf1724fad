#pragma once
// The data sets of the general ledger (with an account's balance at a date), the journal of
// operations, the register of documents and the tax report. Their requests are members of the
// query objects (the tax report's are its query's arguments), set by the caller before the
// query; none reports progress.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct REP_GLEDGER_ITEM {
    long Long1 = 0; // the corresponding account
    COleCurrency Sum;
    long Long2 = 0; // 1 the account debited, 2 credited
    long Long3 = 0; // the month, yyyymm
};

struct REP_JOURNAL_ITEM {
    WStrField<512> Text1; // the operation's name
    long Long1 = 0; // debit account
    long Long2 = 0; // credit account
    long Long3 = 0; // the operation
    COleCurrency Sum;
    long Long4 = 0; // the operation's folder
};

struct REP_DOCLIST_ITEM {
    long Long1 = 0; // the document
    WStrField<512> Text1, Text2; // name, memo
    WStrField<102> Text3, Text4; // number, tag
    COleVariant Value1, Value2; // sum, date
    long Long2 = 0; // folder
    short Short1 = 0; // 0 or 1 draft, 2 done
};

struct REP_TAX_ITEM {
    long Long1 = 0; // the count of transactions that fed the cell
    WStrField<512> Text1; // the cell
    COleVariant Value1; // its sum
};

class DBC_GLEDGER_QUERY {
public:
    long Long1 = 0; // the account
    long Long2 = 0; // 1: corresponding sub-accounts as posted, else their top-level accounts
    COleDateTime DateFrom;
    COleDateTime DateTo;

    virtual ~DBC_GLEDGER_QUERY() = default;
    virtual void Next(REP_GLEDGER_ITEM& item) = 0;
    bool Query();
    // The account's balance at the start of DateFrom (debit positive); zero when the book gives
    // no row. Next is not called; on a failure `balance` is left as it was.
    bool QuerySaldo(COleCurrency& balance);
};

class DBC_REPJOURNAL_QUERY {
public:
    long Long1 = 0; // a folder or template (0 with kind 0: every one)
    long Long2 = 0; // an account, 0 for every one
    short Short1 = 0; // 0 folder, 6 template
    COleDateTime DateFrom;
    COleDateTime DateTo;

    virtual ~DBC_REPJOURNAL_QUERY() = default;
    virtual void Next(REP_JOURNAL_ITEM& item) = 0;
    bool Query();
};

class DBC_DOCLIST_REPORT {
public:
    short Short1 = 0; // 0 folder, 6 template
    long Long1 = 0; // the folder or template (0 with kind 0: every one)
    bool Option = false; // true: done documents only; false: drafts too
    COleDateTime DateFrom;
    COleDateTime DateTo;

    virtual ~DBC_DOCLIST_REPORT() = default;
    virtual void Next(REP_DOCLIST_ITEM& item) = 0;
    bool Query();
};

class DBC_TAX_QUERY {
public:
    virtual ~DBC_TAX_QUERY() = default;
    virtual void Next(REP_TAX_ITEM& item) = 0;
    // The cells of tax report `report` for the month `month` (yyyymm; 0 every date), under the
    // wait cursor.
    bool Query(long report, long month);
};
