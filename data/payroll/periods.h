#pragma once
// The payroll's periods: a month of a year each, with its closed flag (CSimpleDate::Flag).

#include "base/foundation/datetext.h"
#include "data/session/conventions.h"

class CDB_PERIOD {
public:
    virtual ~CDB_PERIOD() = default;
    virtual void OnPeriodRow(long id, CSimpleDate* period) { (void)id, (void)period; }

    // Month 0, year 0, not closed for an unknown period or after a reported failure.
    static CSimpleDate GetPeriod(long id);
    // The period of the month, 0 for none (then `closed` is left as it was).
    static long GetPeriodID(long month, long year, bool& closed);
    // The periods of the set, seven per execution; an empty set asks nothing.
    bool QuerySet(CSet<long>& set);
    // Closes the period, or opens it again.
    static bool ClosePeriod(long id, bool close);
};
