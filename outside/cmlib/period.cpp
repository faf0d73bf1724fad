/*
 * Keeps a period as a kind plus the few values that kind needs, and works out its actual days only
 * when asked. The setters normalise their input and store it; daysOf turns the stored values into
 * a first and a last day, on which GetStartOf, GetEndOf and IsDateIn rest. Dates are held as whole
 * OLE day numbers, converted by toDate and fromDate. The profile functions store the same fields
 * and pass them back through the setters after checking them.
 */
#include "outside/cmlib/period.h"

#include "outside/cmlib/cmstrings.h"
#include "platform/core/profilestore.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("Period");

QDate today()
{
    return QDate::currentDate();
}

// In an OLE date the fraction is the time of day even when the number is negative, so the sign is
// taken off before rounding down: -1.25 is 06:00 on 29 December 1899, day -1, where a plain floor
// would give -2.
QDate toDate(DATE d)
{
    return QDate(1899, 12, 30).addDays(qint64(d < 0 ? -std::floor(-d) : std::floor(d)));
}

// Gives a whole number, hence midnight: 1 January 1900 becomes 2.
DATE fromDate(const QDate& d)
{
    return DATE(QDate(1899, 12, 30).daysTo(d));
}

// The whole days of the period, first and last.
struct Days {
    QDate first, last;
};

} // namespace

CPeriod::CPeriod()
{
    SetMonthDisp(today().month());
}

void CPeriod::SetMonth(int year, int month)
{
    // A number outside 1-12 is moved to the nearest end, so 13 gives December. Clearing the day
    // count keeps GetDays at 0 for kinds other than Last.
    m_kind = Month, m_index = std::clamp(month, 1, 12), m_year = year, m_days = 0;
}

void CPeriod::SetQuarter(int year, int quarter)
{
    m_kind = Quarter, m_index = std::clamp(quarter, 1, 4), m_year = year, m_days = 0;
}

void CPeriod::SetHalf(int year, int half)
{
    m_kind = Half, m_index = std::clamp(half, 1, 2), m_year = year, m_days = 0;
}

void CPeriod::SetNineMonths(int year)
{
    m_kind = NineMonths, m_index = 0, m_year = year, m_days = 0;
}

void CPeriod::SetYear(int year)
{
    m_kind = Year, m_index = 0, m_year = year, m_days = 0;
}

void CPeriod::SetMonthDisp(int month)
{
    SetMonth(today().year(), month);
}
void CPeriod::SetQuartDisp(int quarter)
{
    SetQuarter(today().year(), quarter);
}
void CPeriod::SetHalfDisp(int half)
{
    SetHalf(today().year(), half);
}
void CPeriod::SetNineMonthDisp()
{
    SetNineMonths(today().year());
}
void CPeriod::SetYear()
{
    SetYear(today().year());
}
void CPeriod::SetNow()
{
    SetDay(COleDateTime(fromDate(today())));
}

void CPeriod::SetAllDataDisp()
{
    // The year stays as the previous kind left it; neither daysOf nor operator== looks at it for
    // this kind.
    m_kind = AllData, m_index = 0, m_days = 0;
}

void CPeriod::SetLast(int days)
{
    // At least one day, so that the first day never falls after today.
    m_kind = Last, m_index = 0, m_days = std::max(days, 1);
}

void CPeriod::SetDay(const COleDateTime& date)
{
    m_kind = Day, m_index = 0, m_days = 0;
    // The round trip through QDate drops the time of day; operator== can then compare the stored
    // numbers directly.
    m_from = fromDate(toDate(date.m_dt));
    m_year = toDate(m_from).year();
}

void CPeriod::SetRange(const COleDateTime& from, const COleDateTime& to)
{
    m_kind = Range, m_index = 0, m_days = 0;
    // Ordering the two ends here lets daysOf and GetBarTitle take m_from as the earlier one
    // without checking.
    m_from = fromDate(toDate(std::min(from.m_dt, to.m_dt)));
    m_to = fromDate(toDate(std::max(from.m_dt, to.m_dt)));
    m_year = toDate(m_from).year();
}

// Works out the first and last day, both inclusive, from the stored values. The calendar kinds
// step forward by whole months and back one day, which takes care of month lengths and leap years:
// February 2024 runs from the 1st to 1 March less a day, the 29th.
static Days daysOf(CPeriod::Kind kind, int index, int year, int days, DATE from, DATE to)
{
    switch (kind) {
    case CPeriod::Month: {
        const QDate first(year, index, 1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case CPeriod::Quarter: {
        // Quarter 3 starts in month (3 - 1) * 3 + 1 = 7 and ends on 30 September.
        const QDate first(year, (index - 1) * 3 + 1, 1);
        return {first, first.addMonths(3).addDays(-1)};
    }
    case CPeriod::Half: {
        const QDate first(year, index == 1 ? 1 : 7, 1);
        return {first, first.addMonths(6).addDays(-1)};
    }
    case CPeriod::NineMonths: return {QDate(year, 1, 1), QDate(year, 9, 30)};
    case CPeriod::Year: return {QDate(year, 1, 1), QDate(year, 12, 31)};
    // Today counts as one of the days, so 7 days start 6 days ago. The date is read at each call,
    // and the period moves on by itself at midnight.
    case CPeriod::Last: return {today().addDays(1 - days), today()};
    case CPeriod::Day: return {toDate(from), toDate(from)};
    case CPeriod::Range: return {toDate(from), toDate(to)};
    case CPeriod::AllData: break;
    }
    // All data: the widest days that dates of the books take.
    return {QDate(1900, 1, 1), QDate(9999, 12, 31)};
}

COleDateTime CPeriod::GetStartOf() const
{
    return COleDateTime(fromDate(daysOf(m_kind, m_index, m_year, m_days, m_from, m_to).first));
}

COleDateTime CPeriod::GetEndOf() const
{
    const QDate last = daysOf(m_kind, m_index, m_year, m_days, m_from, m_to).last;
    return COleDateTime(last.year(), last.month(), last.day(), 23, 59, 59);
}

bool CPeriod::IsDateIn(const COleDateTime& date) const
{
    // Both ends belong to the period. The status is tested first so that a null or invalid date is
    // never compared by its number.
    return date.GetStatus() == COleDateTime::valid && date.m_dt >= GetStartOf().m_dt && date.m_dt <= GetEndOf().m_dt;
}

bool CPeriod::IsNow() const
{
    // The kind must be Day: a Range or a Last period that covers just today gives false.
    return m_kind == Day && toDate(m_from) == today();
}

QString CPeriod::GetBarTitle() const
{
    const auto day = [](DATE d) { return toDate(d).toString(QStringLiteral("dd.MM.yyyy")); };
    switch (m_kind) {
    case Month: {
        // Names are looked up with value(), which yields an empty text when the list is too short.
        const QStringList months = CmLoadString(IDS_CM_MONTHS).split(QLatin1Char('|'));
        return QStringLiteral("%1 %2").arg(months.value(m_index - 1)).arg(m_year);
    }
    case Quarter: return CmLoadString(IDS_CM_QUARTER).arg(m_index).arg(m_year);
    case Half: return CmLoadString(IDS_CM_HALF).arg(m_index).arg(m_year);
    case NineMonths: return CmLoadString(IDS_CM_NINE_MONTHS).arg(m_year);
    case Year: return CmLoadString(IDS_CM_YEAR).arg(m_year);
    case Last: return CmLoadString(IDS_CM_LAST_DAYS).arg(m_days);
    case Day: return day(m_from);
    case Range: return QStringLiteral("%1 - %2").arg(day(m_from), day(m_to));
    case AllData: break;
    }
    return CmLoadString(IDS_CM_ALL_DATA);
}

void CPeriod::LoadFromRegistry()
{
    const CProfileStore& p = GetUserProfile();
    // A missing kind reads as -1, which matches no case below and leaves the object as it was.
    const int kind = p.GetProfileInt(kSection, QStringLiteral("Kind"), -1);
    const int index = p.GetProfileInt(kSection, QStringLiteral("Index"), 0);
    const int year = p.GetProfileInt(kSection, QStringLiteral("Year"), today().year());
    const int days = p.GetProfileInt(kSection, QStringLiteral("Days"), 30);
    const QDate from = QDate::fromString(p.GetProfileString(kSection, QStringLiteral("From")), Qt::ISODate);
    const QDate to = QDate::fromString(p.GetProfileString(kSection, QStringLiteral("To")), Qt::ISODate);
    // Checked for every kind, even those that do not use the year.
    if (year < 1900 || year > 9999)
        return;
    switch (kind) {
    case Month:
        // Out-of-range numbers are rejected here because the setter would clamp them, turning a
        // damaged 13 into December.
        if (index >= 1 && index <= 12)
            SetMonth(year, index);
        break;
    case Quarter:
        if (index >= 1 && index <= 4)
            SetQuarter(year, index);
        break;
    case Half:
        if (index == 1 || index == 2)
            SetHalf(year, index);
        break;
    case NineMonths: SetNineMonths(year); break;
    case Year: SetYear(year); break;
    case Last:
        if (days > 0 && days <= 3660)
            SetLast(days);
        break;
    case Day:
        if (from.isValid())
            SetDay(COleDateTime(fromDate(from)));
        break;
    case Range:
        if (from.isValid() && to.isValid())
            SetRange(COleDateTime(fromDate(from)), COleDateTime(fromDate(to)));
        break;
    case AllData: SetAllDataDisp(); break;
    default: break;
    }
}

void CPeriod::SaveToRegistry() const
{
    CProfileStore& p = GetUserProfile();
    // The number of the enum value is what is stored, so renumbering Kind would change the meaning
    // of saved profiles.
    p.WriteProfileInt(kSection, QStringLiteral("Kind"), m_kind);
    p.WriteProfileInt(kSection, QStringLiteral("Index"), m_index);
    p.WriteProfileInt(kSection, QStringLiteral("Year"), m_year);
    p.WriteProfileInt(kSection, QStringLiteral("Days"), m_days);
    // Other kinds write empty dates, replacing those of an earlier period.
    const bool dated = m_kind == Day || m_kind == Range;
    p.WriteProfileString(kSection, QStringLiteral("From"), dated ? toDate(m_from).toString(Qt::ISODate) : QString());
    p.WriteProfileString(kSection, QStringLiteral("To"),
                         m_kind == Range ? toDate(m_to).toString(Qt::ISODate) : QString());
}

bool CPeriod::operator==(const CPeriod& o) const
{
    // Periods of different kinds differ even when they cover the same days, such as March and the
    // range 1 to 31 March. Within a kind only the values it uses count, so a leftover year does
    // not matter.
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Day: return m_from == o.m_from;
    case Range: return m_from == o.m_from && m_to == o.m_to;
    case Last: return m_days == o.m_days;
    case AllData: return true;
    default: return m_index == o.m_index && m_year == o.m_year;
    }
}
