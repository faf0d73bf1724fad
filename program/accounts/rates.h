#pragma once
// Exchange rates as the rate lists show and edit them. Rates live in the book only: each list
// keeps the rates it shows in a map by rate id, refilled with the list and kept equal to its rows
// by every change. A list shows the rates of one currency and kind from a chosen period on.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"

#include <QString>

#include <map>
#include <vector>

class CCurrencyImpl;

// One listed rate.
struct DATE_CY {
    COleDateTime date;
    COleCurrency value;
};
using CRateMap = std::map<long, DATE_CY>;

// The periods of the rate lists: the last 10, 30, 90 and 365 days, and all rates.
inline constexpr int kRatePeriodCount = 5;
// The first day a list of the period shows, relative to `now`; an index outside the table shows
// the shortest period.
COleDateTime RatePeriodStart(int period, const COleDateTime& now);

bool RateDateListed(const CRateMap& rates, const COleDateTime& date);

// " base за Denom currency" (the two names change places for a reversed rate); "???" stands
// for a missing record. Without the leading blank for the rate dialog's own caption.
QString FormatRateCaption(const CCurrencyImpl* currency, const CCurrencyImpl* base, bool leadingBlank = true);

// The rates of one currency and kind that a rate window lists, in the book's order.
class CRateList {
public:
    struct Row {
        long id = 0;
        QString dateText;
        QString rateText;
    };

    // Reads the rates of the currency and kind from the period on (and remembers period and kind
    // as the rate lists' choice); false after a reported failure, the list then empty.
    bool Fill(long currencyId, long rateKindId, int period);
    // A new rate of the listed currency and kind, first in the list. A date that the list shows
    // already is refused with its message.
    bool Add(const COleDateTime& date, const COleCurrency& value);
    // Changes a listed rate; a new date that another listed rate has is refused with its message.
    bool Edit(long rateId, const COleDateTime& date, const COleCurrency& value);
    // Deletes a listed rate after asking the user.
    bool Delete(long rateId);

    const std::vector<Row>& Rows() const { return m_rows; }
    const CRateMap& Map() const { return m_map; }

private:
    Row row(long id, const DATE_CY& rate) const;

    long m_currency = 0;
    long m_kind = 0;
    std::vector<Row> m_rows;
    CRateMap m_map;
};
