#pragma once
// The workers' lists of method codes: an amount and extra data per entry, and the check whether
// payroll journal lines exist for a combination of ids.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct MTD_CODELIST_INFO {
    long ID = 0;
    long Long1 = 0; // the worker
    long Long2 = 0; // the method code
    short Type = 0; // the method code's kind
    WStrField<102> Code;
    WStrField<512> Name;
    long Long3 = 0;
    long Long4 = 0; // set by the caller; the list query never fills it
    COleVariant Value;
    COleVariant ExtraDate1;
    COleVariant ExtraDate2;
    COleVariant ExtraSum;
    long ExtraLong = 0;
    WStrField<512> ExtraText;

    // Sets the amount of the code in the worker's list (a zero or invalid amount: none).
    static bool SetValue(long agent, long code, const COleCurrency& value);
    // Writes the entry's extra data and Long4.
    bool SetExtra();
};

class MTD_CODELIST_QUERY {
public:
    virtual ~MTD_CODELIST_QUERY() = default;
    virtual void OnRow(MTD_CODELIST_INFO* row) = 0;
    bool QueryForAgent(long agent);
};

struct MTDAGENT_INFO {
    long Long1 = 0; // the worker
    long Long2 = 0; // the method code
    long Long3 = 0; // the list entry
    COleCurrency Sum1;
    COleDateTime Date1, Date2;
    COleCurrency Sum2;
    COleDateTime Date3, Date4; // the worker's hire and dismissal
    long Long4 = 0;
    QString Text;
};

class DBC_MTDAGENT_QUERY {
public:
    virtual ~DBC_MTDAGENT_QUERY() = default;
    virtual void OnRow(MTDAGENT_INFO* row) = 0;
    bool QueryAll();
};

class DBC_MTDAGENT_CHECK {
public:
    virtual ~DBC_MTDAGENT_CHECK() = default;
    // Whether lines of the worker, code, period and document exist (0 any of each). True also
    // when the check fails, so that what it guards stays forbidden.
    bool IsTransExists(long agent, long code, long period, long document);
};
