/*
 * Converts between automation dates, calendar parts, text and Qt values, and does date and span
 * arithmetic. Calendar work goes through day numbers counted from 1970 and shifted by kEpoch to
 * the automation day zero. An encoded DATE does not run evenly before that day, so arithmetic and
 * ordering first turn it into a linear day count with DateToLinear, and sums return through
 * LinearToDate. DateToParts decides what counts as a valid date, and assigning a DATE to a
 * COleDateTime applies that check, so results that leave the calendar become invalid.
 */
#include "platform/core/datetime.h"

#include <cmath>

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date, and back.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 falls in era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * n + 2) / 5 is the number of days before the n-th month after March: 31 for April (n =
    // 1), 61 for May (n = 2).
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based years and 400-year eras.
void civilFromDays(std::int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term keeps the final day of an era,
    // 146096, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back: 0 to 9 become March to December, 10 and 11 become January
    // and February, which the year below then moves into the next year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(y + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// Automation day zero as a 1970-based day number, -25569. Add it to go from automation days to
// civil days, subtract it to go back.
constexpr std::int64_t kEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; PartsToDate tests it before calling.
int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A coarse filter with a day of slack at both ends, because times on the first day lie below
// MIN_DATE. It also keeps NaN and infinity away from the rounding in DateToParts, which makes the
// exact decision by year.
bool inRange(DATE d)
{
    return std::isfinite(d) && d > MIN_DATE - 1.0 && d < MAX_DATE + 1.0;
}

// Takes ints because dates and spans have separate status enums that share the numbers for valid,
// invalid and null. The error status counts as invalid.
COleDateTime::DateTimeStatus combine(int a, int b)
{
    if (a == COleDateTime::invalid || b == COleDateTime::invalid || a == COleDateTime::error || b == COleDateTime::error)
        return COleDateTime::invalid;
    if (a == COleDateTime::null || b == COleDateTime::null)
        return COleDateTime::null;
    return COleDateTime::valid;
}
} // namespace

double DateToLinear(DATE date)
{
    if (date >= 0)
        return date;
    // For -1.25 the day is -1 and the result -2 + 1.25 = -0.75, a quarter into the day that starts
    // at -1. A value such as -0.25 has day 0 and means the same moment as 0.25.
    const double day = std::ceil(date); // the day counts back, the fraction forward
    return 2 * day - date;
}

DATE LinearToDate(double linear)
{
    if (linear >= 0)
        return linear;
    // Rounding down finds the start of the day: -0.75 gives day -1 and fraction 0.25, encoded as
    // -1.25.
    const double day = std::floor(linear);
    const double fraction = linear - day;
    return fraction == 0 ? day : day - fraction;
}

bool DateToParts(DATE date, DateParts* parts)
{
    if (!parts || !inRange(date))
        return false;
    const double linear = DateToLinear(date);
    // Rounds the whole value before splitting it, so a time just short of midnight carries into
    // the next day and never shows 60 seconds.
    const std::int64_t seconds = std::llround(linear * 86400.0);
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so a negative remainder borrows a day: -0.75 is -64800
    // seconds, giving day 0 and rest -64800, corrected to day -1 and 21600, which is 06:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civilFromDays(days + kEpoch, &parts->year, &parts->month, &parts->day);
    // Catches values that rounding pushed past the last second of 9999. The date fields are
    // already written by then, so callers must not use the parts after false.
    if (parts->year < 100 || parts->year > 9999)
        return false;
    parts->hour = static_cast<int>(rest / 3600);
    parts->minute = static_cast<int>(rest / 60 % 60);
    parts->second = static_cast<int>(rest % 60);
    // Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. Adding 7 keeps the remainder positive for
    // days before it.
    parts->dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    parts->dayOfYear = static_cast<int>(days + kEpoch - daysFromCivil(parts->year, 1, 1)) + 1;
    return true;
}

bool IsValidDate(DATE date)
{
    DateParts parts;
    return DateToParts(date, &parts);
}

bool PartsToDate(int year, int month, int day, int hour, int minute, int second, DATE* date)
{
    // The month is checked before the day, because daysInMonth is only defined for a real month.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const double days = static_cast<double>(daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch);
    const double linear = days + (hour * 3600 + minute * 60 + second) / 86400.0;
    // The target may be null when only the check is wanted. It is left untouched on failure.
    if (date)
        *date = LinearToDate(linear);
    return true;
}

// ---- COleDateTime

COleDateTime::COleDateTime() : m_dt(0), m_status(valid) {}

// An out-of-range value is kept in m_dt and only marked invalid, while SetDateTime resets it to 0.
COleDateTime::COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(IsValidDate(dtSrc) ? valid : invalid) {}

COleDateTime::COleDateTime(const VARIANT& varSrc) : m_dt(0), m_status(valid)
{
    *this = varSrc;
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) : m_dt(0), m_status(valid)
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

COleDateTime COleDateTime::FromQDateTime(const QDateTime& value)
{
    // Starts as a valid day 0, so the failure paths only need to change the status.
    COleDateTime result;
    if (!value.isValid()) {
        result.m_status = invalid;
        return result;
    }
    const QDate d = value.date();
    QTime t = value.time();
    DATE dt;
    if (!PartsToDate(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), &dt)) {
        result.m_status = invalid;
        return result;
    }
    // Adds the second on the linear scale; added to an encoded date before day zero it would move
    // the time backwards.
    if (t.msec() >= 500)
        dt = LinearToDate(DateToLinear(dt) + 1.0 / 86400.0);
    result = dt; // the rounded second may lie past the last day
    return result;
}

QDateTime COleDateTime::ToQDateTime() const
{
    DateParts p;
    if (m_status != valid || !DateToParts(m_dt, &p))
        return QDateTime();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// Defines one getter per calendar part. Each call decodes the date afresh, so code that needs
// several parts is cheaper with a single DateToParts.
#define ZEM_DATE_PART(name, field)                                                                                     \
    int COleDateTime::name() const                                                                                     \
    {                                                                                                                  \
        DateParts p;                                                                                                   \
        if (m_status != valid || !DateToParts(m_dt, &p))                                                               \
            return -1;                                                                                                 \
        return p.field;                                                                                                \
    }
ZEM_DATE_PART(GetYear, year)
ZEM_DATE_PART(GetMonth, month)
ZEM_DATE_PART(GetDay, day)
ZEM_DATE_PART(GetHour, hour)
ZEM_DATE_PART(GetMinute, minute)
ZEM_DATE_PART(GetSecond, second)
ZEM_DATE_PART(GetDayOfWeek, dayOfWeek)
ZEM_DATE_PART(GetDayOfYear, dayOfYear)
#undef ZEM_DATE_PART

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    if (PartsToDate(nYear, nMonth, nDay, nHour, nMin, nSec, &m_dt)) {
        m_status = valid;
        return 0;
    }
    // PartsToDate leaves m_dt alone on failure, so the old date is cleared here.
    m_dt = 0;
    m_status = invalid;
    return 1;
}

int COleDateTime::SetDate(int nYear, int nMonth, int nDay)
{
    return SetDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

// Replaces the whole value, including a date set earlier: 06:00:00 gives 0.25.
int COleDateTime::SetTime(int nHour, int nMin, int nSec)
{
    // A time alone lies on day 0, 1899-12-30.
    return SetDateTime(1899, 12, 30, nHour, nMin, nSec);
}

bool COleDateTime::ParseDateTime(const QString& text, DWORD dwFlags, LCID lcid)
{
    // Parsed into a local, so m_dt changes to the new date only after success.
    DATE d = 0;
    const HRESULT hr = VarDateFromStr(reinterpret_cast<LPCOLESTR>(text.utf16()), lcid, dwFlags, &d);
    if (FAILED(hr)) {
        m_dt = 0;
        m_status = invalid;
        return false;
    }
    m_dt = d;
    m_status = valid;
    return true;
}

QString COleDateTime::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status == null)
        return QString();
    if (m_status != valid)
        return QStringLiteral("Invalid DateTime");
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(m_dt, lcid, dwFlags, &text)))
        return QStringLiteral("Invalid DateTime");
    QString result = BstrToQString(text);
    // The string from VarBstrFromDate belongs to the caller and is freed after copying.
    SysFreeString(text);
    return result;
}

namespace {
// Fixed English names, whatever the locale; the short forms %a and %b take the first three
// letters. The order follows dayOfWeek - 1, Sunday first.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

QString number(int value, int width, bool pad)
{
    return pad ? QString::number(value).rightJustified(width, u'0') : QString::number(value);
}
} // namespace

QString COleDateTime::Format(const QString& format) const
{
    if (m_status == null)
        return QString();
    DateParts p;
    if (m_status != valid || !DateToParts(m_dt, &p))
        return QStringLiteral("Invalid DateTime");
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A lone % at the end has no code after it and is copied as it stands.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        QChar code = format[++i];
        bool pad = true;
        // The # is taken as a flag only if a code follows: on the 5th, %d gives 05 and %#d gives
        // 5.
        if (code == u'#' && i + 1 < format.size()) {
            pad = false;
            code = format[++i];
        }
        // Midnight and noon both show as 12 on the 12-hour clock; 13 becomes 1.
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (code.unicode()) {
        case 'd': out += number(p.day, 2, pad); break;
        case 'm': out += number(p.month, 2, pad); break;
        case 'Y': out += number(p.year, 4, pad); break;
        case 'y': out += number(p.year % 100, 2, pad); break;
        case 'H': out += number(p.hour, 2, pad); break;
        case 'I': out += number(hour12, 2, pad); break;
        case 'M': out += number(p.minute, 2, pad); break;
        case 'S': out += number(p.second, 2, pad); break;
        case 'p': out += p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'j': out += number(p.dayOfYear, 3, pad); break;
        case 'w': out += QString::number(p.dayOfWeek - 1); break;
        case 'a': out += QString::fromLatin1(kDayNames[p.dayOfWeek - 1], 3); break;
        case 'A': out += QString::fromLatin1(kDayNames[p.dayOfWeek - 1]); break;
        case 'b': out += QString::fromLatin1(kMonthNames[p.month - 1], 3); break;
        case 'B': out += QString::fromLatin1(kMonthNames[p.month - 1]); break;
        // Two arguments select the locale overload, so %c, %x and %X follow the user's locale,
        // unlike the names above.
        case 'c': out += Format(0, LOCALE_USER_DEFAULT); break;
        case 'x': out += Format(VAR_DATEVALUEONLY, LOCALE_USER_DEFAULT); break;
        case 'X': out += Format(VAR_TIMEVALUEONLY, LOCALE_USER_DEFAULT); break;
        case '%': out += u'%'; break;
        default:
            // An unknown code is passed through with its percent sign, so %Q stays %Q.
            out += u'%';
            out += code;
            break;
        }
    }
    return out;
}

COleDateTime& COleDateTime::operator=(DATE dtSrc)
{
    m_dt = dtSrc;
    m_status = IsValidDate(dtSrc) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const VARIANT& varSrc)
{
    if (varSrc.vt == VT_DATE) {
        return *this = varSrc.date;
    }
    VARIANT converted;
    // VariantChangeType needs an initialised destination, and VariantClear below must be able to
    // release it after success and failure alike.
    VariantInit(&converted);
    if (SUCCEEDED(VariantChangeType(&converted, &varSrc, 0, VT_DATE))) {
        *this = converted.date;
    } else {
        m_dt = 0;
        m_status = invalid;
    }
    VariantClear(&converted);
    return *this;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    return m_status == other.m_status && m_dt == other.m_dt;
}
bool COleDateTime::operator!=(const COleDateTime& other) const
{
    return !(*this == other);
}
// Goes through the linear value because encoded times run backwards before day zero: -1.75 is
// 18:00 and later than -1.25, 06:00 on the same day, although it is the smaller number. The status
// is not considered.
bool COleDateTime::operator<(const COleDateTime& other) const
{
    return DateToLinear(m_dt) < DateToLinear(other.m_dt);
}
bool COleDateTime::operator>(const COleDateTime& other) const
{
    return other < *this;
}
bool COleDateTime::operator<=(const COleDateTime& other) const
{
    return DateToLinear(m_dt) <= DateToLinear(other.m_dt);
}
bool COleDateTime::operator>=(const COleDateTime& other) const
{
    return other <= *this;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    result.m_status = combine(m_status, span.m_status);
    if (result.m_status != valid) {
        result.m_dt = 0;
        return result;
    }
    // Assigning the DATE checks the limits again, so a sum beyond them is invalid. Example: -1.25
    // plus half a day is -0.75 + 0.5 = -0.25 linear, encoded as -1.75, 18:00 on the same day.
    result = LinearToDate(DateToLinear(m_dt) + span.m_span);
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    // Negation keeps the span's status, so null and invalid spans pass through the addition
    // unchanged in meaning.
    return *this + (-span);
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span)
{
    return *this = *this + span;
}
COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span)
{
    return *this = *this - span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // Both dates are made linear first, so the span is true elapsed days even across day zero.
    COleDateTimeSpan result(DateToLinear(m_dt) - DateToLinear(other.m_dt));
    const auto status = combine(m_status, other.m_status);
    if (status != valid) {
        result.m_span = 0;
        // Translates the date status into the span's own enum; the error status has already become
        // invalid in combine.
        result.m_status = status == null ? COleDateTimeSpan::null : COleDateTimeSpan::invalid;
    }
    return result;
}

// ---- COleDateTimeSpan

namespace {
// Whole seconds of a span, rounded to the nearest (away from zero on ties).
std::int64_t spanSeconds(double span)
{
    return std::llround(span * 86400.0);
}
} // namespace

COleDateTimeSpan::COleDateTimeSpan() : m_span(0), m_status(valid) {}
// A span has no calendar limits; only NaN and infinity make it invalid.
COleDateTimeSpan::COleDateTimeSpan(double dblSpanSrc)
    : m_span(dblSpanSrc), m_status(std::isfinite(dblSpanSrc) ? valid : invalid)
{}
COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) : m_span(0), m_status(valid)
{
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // The parts need not be in range: 0 days and 25 hours make one day and one hour. Working in
    // double keeps large hour counts from overflowing int.
    m_span = lDays + (double(nHours) * 3600 + double(nMins) * 60 + nSecs) / 86400.0;
    m_status = valid;
}

double COleDateTimeSpan::GetTotalDays() const
{
    return m_span;
}
double COleDateTimeSpan::GetTotalHours() const
{
    return m_span * 24;
}
double COleDateTimeSpan::GetTotalMinutes() const
{
    return m_span * 24 * 60;
}
double COleDateTimeSpan::GetTotalSeconds() const
{
    return m_span * 86400;
}
// The four part getters split the same rounded second count, so they agree with each other:
// 0.999999 days rounds to 86400 seconds, giving 1 day and 0 hours. For -1.25 they give -1 day and
// -6 hours. The GetTotal methods return the unrounded length instead.
LONG COleDateTimeSpan::GetDays() const
{
    return static_cast<LONG>(spanSeconds(m_span) / 86400);
}
LONG COleDateTimeSpan::GetHours() const
{
    return static_cast<LONG>(spanSeconds(m_span) / 3600 % 24);
}
LONG COleDateTimeSpan::GetMinutes() const
{
    return static_cast<LONG>(spanSeconds(m_span) / 60 % 60);
}
LONG COleDateTimeSpan::GetSeconds() const
{
    return static_cast<LONG>(spanSeconds(m_span) % 60);
}

QString COleDateTimeSpan::Format(const QString& format) const
{
    // Null and invalid spans both give empty text, whereas an invalid date has a text of its own.
    if (m_status != valid)
        return QString();
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar code = format[++i];
        switch (code.unicode()) {
        case 'D': out += QString::number(GetDays()); break;
        // Hours, minutes and seconds drop their sign, leaving it to the day count: -1.25 with %D
        // %H:%M gives -1 06:00. They are remainders, so %H does not include the hours of whole
        // days.
        case 'H': out += number(std::abs(GetHours()), 2, true); break;
        case 'M': out += number(std::abs(GetMinutes()), 2, true); break;
        case 'S': out += number(std::abs(GetSeconds()), 2, true); break;
        case '%': out += u'%'; break;
        default:
            out += u'%';
            out += code;
            break;
        }
    }
    return out;
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    // The constructor marks a sum that is no longer finite as invalid; the operands' own status
    // then takes precedence below.
    COleDateTimeSpan result(m_span + other.m_span);
    if (m_status != valid || other.m_status != valid) {
        result.m_span = 0;
        result.m_status = (m_status == invalid || other.m_status == invalid) ? invalid : null;
    }
    return result;
}
COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return *this + (-other);
}
COleDateTimeSpan& COleDateTimeSpan::operator+=(const COleDateTimeSpan& other)
{
    return *this = *this + other;
}
COleDateTimeSpan& COleDateTimeSpan::operator-=(const COleDateTimeSpan& other)
{
    return *this = *this - other;
}
COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    // Copying first carries the status over, which both subtraction operators rely on.
    COleDateTimeSpan result(*this);
    result.m_span = -m_span;
    return result;
}
bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    // Compares the doubles exactly, so spans that differ by less than a second are still unequal.
    return m_status == other.m_status && m_span == other.m_span;
}
bool COleDateTimeSpan::operator!=(const COleDateTimeSpan& other) const
{
    return !(*this == other);
}
// The ordering operators compare only the length and ignore the status.
bool COleDateTimeSpan::operator<(const COleDateTimeSpan& other) const
{
    return m_span < other.m_span;
}
bool COleDateTimeSpan::operator>(const COleDateTimeSpan& other) const
{
    return m_span > other.m_span;
}
bool COleDateTimeSpan::operator<=(const COleDateTimeSpan& other) const
{
    return m_span <= other.m_span;
}
bool COleDateTimeSpan::operator>=(const COleDateTimeSpan& other) const
{
    return m_span >= other.m_span;
}
