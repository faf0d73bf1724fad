/*
 * Reads and changes the rates of one currency and kind, and works out the period starts and
 * captions that go with them. Fill comes first: it sets the currency and kind under which Add and
 * Edit save, and it fills both the display rows and the map by rate id. Add, Edit and Delete write
 * to the book before they touch rows and map, so a refused change leaves both as they were.
 */
#include "program/accounts/rates.h"

#include "base/foundation/datetext.h"
#include "data/reference/currencies.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"

#include <algorithm>

namespace {

enum : UINT { IDS_RATE_DATE_EXISTS = 28068, IDS_DELETE_RATE = 28013, IDS_RATE_CAPTION = 49289 };

constexpr int kPeriodDays[kRatePeriodCount - 1] = {10, 30, 90, 365};

} // namespace

// The last period, index 4, has no entry in the day table and starts in 1899. For period 1, 31
// March 15:00 less 30 days gives 1 March 15:00, trimmed to midnight so that the whole first day
// counts. An index such as -1 or 7 is taken as 0.
COleDateTime RatePeriodStart(int period, const COleDateTime& now)
{
    if (period == kRatePeriodCount - 1)
        return COleDateTime(1899, 1, 1, 0, 0, 0);
    const int days = kPeriodDays[period >= 0 && period < kRatePeriodCount ? period : 0];
    COleDateTime from(DATE(now) - days);
    extTrimTime(from);
    return from;
}

// Compares the complete date values, so a time of day counts as a difference.
bool RateDateListed(const CRateMap& rates, const COleDateTime& date)
{
    return std::any_of(rates.begin(), rates.end(), [&](const auto& entry) { return entry.second.date == date; });
}

QString FormatRateCaption(const CCurrencyImpl* currency, const CCurrencyImpl* base, bool leadingBlank)
{
    const QString unknown = QStringLiteral("???");
    const QString own = currency ? currency->m_shortName : unknown;
    const QString books = base ? base->m_shortName : unknown;
    const long denom = currency ? currency->m_denom : 1;
    const bool reverse = currency && currency->IsReverse();
    const QString text =
        CResources::LoadString(IDS_RATE_CAPTION).arg(reverse ? own : books).arg(denom).arg(reverse ? books : own);
    return leadingBlank ? QLatin1Char(' ') + text : text;
}

CRateList::Row CRateList::row(long id, const DATE_CY& rate) const
{
    return {id, extFormatDateTime(rate.date), CCurrencyHash::FormatSum(m_currency, rate.value, false)};
}

bool CRateList::Fill(long currencyId, long rateKindId, int period)
{
    m_rows.clear();
    m_map.clear();
    m_currency = currencyId;
    m_kind = rateKindId;
    CCurrencyHash::SetPreset(period, rateKindId);
    // The book lists the rates in force up to a date; the list wants those from the period's
    // first day on, so it reads them all and keeps the period's.
    struct Rows : DBC_RATE_QUERY {
        CRateList* self = nullptr;
        double from = 0;
        void OnRow(RATE_INFO& r) override
        {
            if (double(DATE(r.Date)) < from)
                return;
            const DATE_CY rate{r.Date, r.Rate};
            self->m_rows.push_back(self->row(r.ID, rate));
            self->m_map[r.ID] = rate;
        }
    } rows;
    rows.self = this;
    rows.from = DATE(RatePeriodStart(period, COleDateTime::GetCurrentTime()));
    RATE_QUERY query;
    query.CurrencyID = currencyId;
    query.RateKindID = rateKindId;
    query.Date = COleDateTime(DATE(0));
    if (rows.Query(query))
        return true;
    // Rows that arrived before the failure are dropped, so a partial list is never shown.
    m_rows.clear();
    m_map.clear();
    return false;
}

bool CRateList::Add(const COleDateTime& date, const COleCurrency& value)
{
    if (m_kind == 0)
        return false;
    if (RateDateListed(m_map, date)) {
        AfxMessageBox(IDS_RATE_DATE_EXISTS, MB_OK | MB_ICONWARNING);
        return false;
    }
    RATE_INFO info;
    info.Date = date;
    info.Rate = value;
    if (!info.DB_Save(m_currency, m_kind) || info.ID == 0)
        return false;
    const DATE_CY rate{date, value};
    m_rows.insert(m_rows.begin(), row(info.ID, rate));
    m_map[info.ID] = rate;
    return true;
}

bool CRateList::Edit(long rateId, const COleDateTime& date, const COleCurrency& value)
{
    auto it = m_map.find(rateId);
    if (rateId == 0 || m_kind == 0 || it == m_map.end())
        return false;
    // The rate's own date is still in the map and would be found as a duplicate, so the check runs
    // only when the date changes.
    if (!(it->second.date == date) && RateDateListed(m_map, date)) {
        AfxMessageBox(IDS_RATE_DATE_EXISTS, MB_OK | MB_ICONWARNING);
        return false;
    }
    RATE_INFO info;
    info.ID = rateId;
    info.Date = date;
    info.Rate = value;
    // The book keeps a changed rate with its currency and kind named again, as for a new one.
    if (!info.DB_Save(m_currency, m_kind))
        return false;
    it->second = {date, value};
    // The row is replaced where it stands, so an edited rate keeps its place even with a new date.
    for (Row& r : m_rows) {
        if (r.id == rateId)
            r = row(rateId, it->second);
    }
    return true;
}

bool CRateList::Delete(long rateId)
{
    if (rateId == 0 || !m_map.count(rateId))
        return false;
    if (AfxMessageBox(IDS_DELETE_RATE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (!RATE_INFO::DB_Delete(rateId))
        return false;
    m_map.erase(rateId);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id == rateId; }),
                 m_rows.end());
    return true;
}
