#pragma once
// The data set of list-shaped reports: the turnover sheet of an account by its analytics
// (Query), the cash book (QueryCB), the bank statement (QueryBL) and the tax list (QueryTR) of
// an account. The request
// is the object's members, set by the caller before a query.

#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

class CRepMeter;

struct REP_SUBLIST_ITEM {
    long Long1 = 0;
    COleVariant Value1, Value2;
    long Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0;
    WStrField<512> Text1;
    WStrField<102> Text2;
    WStrField<102> Text3;
    short Short1 = 0;
    long Long8 = 0;
    COleVariant Value3;
};

class DBC_SUBLIST_REPORT {
public:
    short Short1 = 0; // the turnover sheet's analytic: 2 agents, 3 entities, 4 misc items
    long Long1 = 0; // the account
    long Long2 = 0; // turnover sheet: one element (0 every one); cash and bank: a corresponding account
    long Long3 = 0; // turnover sheet: 1 adds quantity rows; cash, bank, tax: an agent (0 any)
    long Long4 = 0; // bank statement: a currency (0 the book's money)
    COleDateTime DateFrom;
    COleDateTime DateTo;

    virtual ~DBC_SUBLIST_REPORT() = default;
    virtual void Next(REP_SUBLIST_ITEM& item) = 0;

    bool Query();
    // Both advance the meter by 100 when complete.
    bool QueryCB(CRepMeter* meter);
    bool QueryBL(CRepMeter* meter);
    // The account's transactions whose tax list names `tax` as one of its items; Short1 is 2 in
    // every row.
    bool QueryTR(const QString& tax, CRepMeter* meter);

private:
    enum class Cash { Book, Bank, Tax };
    bool queryCash(const QString& text, Cash kind, const QString& tax, CRepMeter* meter);
};

// Whether a row's tax list names `tax` as a whole item: the items are separated by ";", blanks
// around one do not count, a "-" straight before a name still names it, and the name must match
// exactly (letter case included).
bool TaxListNamesTax(const QString& list, const QString& tax);
