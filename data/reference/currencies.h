#pragma once
// Currencies, the kinds of exchange rate and the rates: their records, database operations and
// row sources. The application keeps its own caches on top of them.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/widefield.h"

struct CURRENCY_INFO {
    long ID = 0; // 0 for a new currency
    WStrField<512> FullName;
    WStrField<18> ShortName; // at most 8 characters
    long Denom = 0; // the number of units a rate refers to
    quint32 Pattern = 0; // flags of the money pattern; 0 none
    long Flags = 0; // bit 0: the rate is reversed
    WStrField<8> Code; // at most 3 characters
    WStrField<512> InWords; // the forms of amounts in words, as the currency dialogs build them

    // Stores the procedure's answer (the new id for ID 0) in ID; a failure leaves ID as it was.
    bool DB_Save();
    static bool DB_Delete(long id);
    // The rate that the book gives for the currency, kind and date: a valid 0 when it has none
    // or after a reported failure (then `failed`, when given, is set); 0 marked invalid when the
    // rate it holds is NULL.
    static COleCurrency DB_GetRate(long currencyId, long rateKindId, COleDateTime& date, bool* failed = nullptr);
    static bool DB_SetRate(long currencyId, long rateKindId, COleDateTime& date, COleCurrency& rate);
};

struct RATES_NAME_INFO {
    long ID = 0;
    WStrField<102> Name;
    WStrField<512> Memo;
    long Flags = 0; // bit 0: the default kind

    bool DB_Save();
    static bool DB_Delete(long id);
};

struct RATE_INFO {
    long ID = 0;
    COleDateTime Date;
    COleCurrency Rate;

    // The rate of the currency and kind; a zero or invalid date or rate goes as NULL.
    bool DB_Save(long currencyId, long rateKindId);
    static bool DB_Delete(long id);
};

struct RATE_QUERY {
    long CurrencyID = 0;
    long RateKindID = 0;
    COleDateTime Date;
};

// The row sources: the application derives a class per use; the record handed to OnRow is the
// query's own buffer, valid during the call only.
class DBC_CURRENCY_QUERY {
public:
    virtual ~DBC_CURRENCY_QUERY() = default;
    virtual void OnRow(CURRENCY_INFO& row) = 0;
    bool LoadAll();
};

class DBC_RATENAME_QUERY {
public:
    virtual ~DBC_RATENAME_QUERY() = default;
    virtual void OnRow(RATES_NAME_INFO& row) = 0;
    bool QueryAll();
};

class DBC_RATE_QUERY {
public:
    virtual ~DBC_RATE_QUERY() = default;
    virtual void OnRow(RATE_INFO& row) = 0;
    // The rates of one currency and kind as of the date; a NULL rate or date arrives as 0.
    bool Query(const RATE_QUERY& query);
};
