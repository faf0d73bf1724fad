// Dates, times and formatting of the run-time library.
#include "platform/script/runtime.h"

#include "platform/core/datetime.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vbs::rt {

namespace {

// Provides the date and time functions and the Format functions for numbers, percentages and
// currency. Calendar fields come from dateParts, while arithmetic runs on linear day numbers that
// are range-checked and turned back into a DATE at the end. Number formatting goes from formatArgs
// to amountOf, which fixes sign and rounded digits, and then to formatNumber, which adds
// separators and sign marks. Names and patterns follow the script's current locale through
// qlocale, with US English for locales other than Russian and Ukrainian. The order in which
// arguments are read is deliberate, as it decides which error or Null wins.
QLocale qlocale()
{
    switch (ResolveLCID(currentLcid())) {
    case LCID_RUSSIAN: return QLocale(QLocale::Russian, QLocale::Russia);
    case LCID_UKRAINIAN: return QLocale(QLocale::Ukrainian, QLocale::Ukraine);
    default: return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

double nowLinear()
{
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    DATE day;
    PartsToDate(d.year(), d.month(), d.day(), 0, 0, 0, &day);
    // The division by 1000 is an integer one, which drops the milliseconds; the time is thus in
    // whole seconds.
    return DateToLinear(day) + t.msecsSinceStartOfDay() / 1000 / 86400.0;
}

void fnNow(Vm&, VARIANT*, int, VARIANT& r)
{
    setDate(r, LinearToDate(nowLinear()));
}
void fnDate(Vm&, VARIANT*, int, VARIANT& r)
{
    // Flooring the linear value removes the time of day.
    setDate(r, LinearToDate(std::floor(nowLinear())));
}
void fnTime(Vm&, VARIANT*, int, VARIANT& r)
{
    QTime t = QTime::currentTime();
    // Only the fraction is set, so the day part is 0.
    setDate(r, (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0);
}

// Leaves the calling function, whose parameters must be named args and r. Arguments read before it
// can still raise their errors when the tested one is Null; those after it are not looked at.
#define NULL_IN_NULL_OUT(i)                                                                                            \
    if (isNull(args[i])) {                                                                                             \
        setNull(r);                                                                                                    \
        return;                                                                                                        \
    }

void fnYear(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).year);
}
void fnMonth(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).month);
}
void fnDay(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).day);
}
void fnHour(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).hour);
}
void fnMinute(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).minute);
}
void fnSecond(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setI2(r, dateParts(args[0]).second);
}

// A missing argument means 1, Sunday, whereas an explicit 0 means Monday.
int firstDayArg(VARIANT* args, int argc, int i)
{
    LONG f = optLong(args, argc, i, 1);
    if (f < 0 || f > 7)
        throwError(ErrInvalidCall);
    return f == 0 ? 2 : f; // the system's first day: Monday
}

int weekdayOf(const Parts& p, int firstDay)
{
    // Both numbers count from Sunday = 1. A Sunday in a week that starts on Monday gives (1 - 2 +
    // 7) % 7 + 1 = 7.
    return ((p.dayOfWeek - firstDay + 7) % 7) + 1;
}

void fnWeekday(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // A Null date gives Null; a Null first day is an error (94) all the same.
    int firstDay = firstDayArg(args, argc, 1);
    NULL_IN_NULL_OUT(0);
    setI2(r, weekdayOf(dateParts(args[0]), firstDay));
}

// DateSerial and TimeSerial need numbers: Null is error 94, not a Null result.
void fnDateSerial(Vm&, VARIANT* args, int, VARIANT& r)
{
    setDate(r, partsToDate(toLong(args[0]), toLong(args[1]), toLong(args[2]), 0, 0, 0));
}

void fnTimeSerial(Vm&, VARIANT* args, int, VARIANT& r)
{
    // Computed in 64 bits, since a large hour count times 3600 would overflow a Long. Parts may be
    // negative or too large: 25 hours are 90000 seconds, which is one day and an hour.
    qint64 secs =
        static_cast<qint64>(toLong(args[0])) * 3600 + static_cast<qint64>(toLong(args[1])) * 60 + toLong(args[2]);
    double linear = secs / 86400.0;
    checkDateRange(linear);
    setDate(r, LinearToDate(linear));
}

void fnDateValue(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    double d = DateToLinear(toDate(args[0]));
    setDate(r, LinearToDate(d < 0 ? std::ceil(d) : std::floor(d)));
}

void fnTimeValue(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    // The time of day, rebuilt from its parts so that it equals the same time written alone.
    Parts p = dateParts(args[0]);
    setDate(r, (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0);
}

// Interval names of DateAdd, DateDiff and DatePart.
enum Interval { IYear, IQuarter, IMonth, IDayOfYear, IDay, IWeekday, IWeek, IHour, IMinute, ISecond };

Interval interval(VARIANT* args)
{
    // Case is ignored but spaces are not trimmed. Note that "m" is the month and "n" the minute.
    QString s = toStr(args[0]).toLower();
    if (s == u"yyyy")
        return IYear;
    if (s == u"q")
        return IQuarter;
    if (s == u"m")
        return IMonth;
    if (s == u"y")
        return IDayOfYear;
    if (s == u"d")
        return IDay;
    if (s == u"w")
        return IWeekday;
    if (s == u"ww")
        return IWeek;
    if (s == u"h")
        return IHour;
    if (s == u"n")
        return IMinute;
    if (s == u"s")
        return ISecond;
    throwError(ErrInvalidCall);
}

double addMonths(double date, qint64 months)
{
    // dateParts takes a VARIANT, so the date is wrapped in one; a VT_DATE owns nothing and needs
    // no clearing.
    Parts p = dateParts([&] {
        VARIANT v;
        v.vt = VT_DATE;
        v.date = date;
        return v;
    }());
    // Months are counted from 0 so that one division splits them again. For 31 January 2023 plus
    // one month the total is 24277, which gives year 2023 and month 2, and the day then drops from
    // 31 to 28.
    qint64 total = static_cast<qint64>(p.year) * 12 + (p.month - 1) + months;
    // Rounds down for negative totals too, which keeps the month computed next within 1 to 12.
    qint64 y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    int m = static_cast<int>(total - y * 12) + 1;
    if (y < 100 || y > 9999)
        throwError(ErrInvalidCall);
    int day = p.day;
    DATE probe;
    // Relies on PartsToDate refusing days that do not exist. The loop can stop at 28, a day that
    // all months have.
    while (day > 28 && !PartsToDate(static_cast<int>(y), m, day, 0, 0, 0, &probe))
        --day; // the 31st of a shorter month becomes its last day
    DATE d;
    PartsToDate(static_cast<int>(y), m, day, p.hour, p.minute, p.second, &d);
    return d;
}

void fnDateAdd(Vm&, VARIANT* args, int, VARIANT& r)
{
    Interval iv = interval(args);
    double n = toDouble(args[1]); // a Null count is error 94; a Null date gives Null
    if (isNull(args[2])) {
        setNull(r);
        return;
    }
    // A fraction of the count is cut toward zero: 1.9 adds one unit and -1.9 takes one away.
    qint64 k = static_cast<qint64>(std::trunc(n));
    double date = toDate(args[2]);
    double linear = DateToLinear(date);
    switch (iv) {
    // Month-based steps return early: they need calendar parts, not a fixed number of days, and
    // addMonths checks the year itself.
    case IYear: setDate(r, addMonths(date, k * 12)); return;
    case IQuarter: setDate(r, addMonths(date, k * 3)); return;
    case IMonth: setDate(r, addMonths(date, k)); return;
    case IDayOfYear:
    case IDay:
    // All three names add plain days; "w" does not skip weekends.
    case IWeekday: linear += k; break;
    case IWeek: linear += k * 7; break;
    case IHour: linear += k / 24.0; break;
    case IMinute: linear += k / 1440.0; break;
    case ISecond: linear += k / 86400.0; break;
    }
    // Applied to the linear sum, before it is turned back into a DATE.
    checkDateRange(linear);
    setDate(r, LinearToDate(linear));
}

// Rounds down, not toward zero, so that times before day 0 fall into the right unit. The 1e-9 is
// far below 1/3600, the smallest fraction the callers produce, so it cannot lift an unfinished
// hour or minute to the next.
qint64 floorDiv(double x)
{
    return static_cast<qint64>(std::floor(x + 1e-9));
}

void fnDateDiff(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    Interval iv = interval(args);
    // A Null date wins over a bad first day, which is read only afterwards.
    if (isNull(args[1]) || isNull(args[2])) {
        setNull(r);
        return;
    }
    double d1 = toDate(args[1]), d2 = toDate(args[2]);
    int firstDay = firstDayArg(args, argc, 3);
    VARIANT v1, v2;
    v1.vt = v2.vt = VT_DATE;
    v1.date = d1;
    v2.date = d2;
    Parts p1 = dateParts(v1), p2 = dateParts(v2);
    // Counts are of boundaries crossed, on whole units of the parts (seconds rounded).
    auto secondsOf = [](const Parts& p) {
        DATE day;
        PartsToDate(p.year, p.month, p.day, 0, 0, 0, &day);
        // The day number is widened before multiplying because seconds over centuries exceed 32
        // bits. Working from whole parts keeps fractions of a second from shifting a boundary.
        return static_cast<qint64>(std::llround(DateToLinear(day))) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
    };
    qint64 s1 = secondsOf(p1), s2 = secondsOf(p2);
    // Floor division by day: one second before day 0 gives -((1 + 86399) / 86400) = -1, not 0.
    auto dayNo = [](qint64 s) { return s >= 0 ? s / 86400 : -((-s + 86399) / 86400); };
    qint64 result = 0;
    switch (iv) {
    // Only the year numbers count, so 31 December to 1 January is one year. Quarters and months
    // below work the same way.
    case IYear: result = p2.year - p1.year; break;
    case IQuarter: result = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case IMonth: result = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case IDayOfYear:
    case IDay: result = dayNo(s2) - dayNo(s1); break;
    // Counts full weeks between the dates, cut toward zero: 13 days give 1.
    case IWeekday: result = (dayNo(s2) - dayNo(s1)) / 7; break;
    case IWeek: {
        // Weeks counted by the first days of week between the dates.
        auto weekStart = [&](qint64 day, const Parts& p) { return day - (weekdayOf(p, firstDay) - 1); };
        // Both week starts fall on the same weekday, so the difference divides evenly by 7. With
        // Sunday as first day, Saturday to the next day counts 1 here but 0 for "w".
        result = (weekStart(dayNo(s2), p2) - weekStart(dayNo(s1), p1)) / 7;
        break;
    }
    // Each side is floored before subtracting, so 10:59 to 11:00 is one hour.
    case IHour: result = floorDiv(s2 / 3600.0) - floorDiv(s1 / 3600.0); break;
    case IMinute: result = floorDiv(s2 / 60.0) - floorDiv(s1 / 60.0); break;
    case ISecond: result = s2 - s1; break;
    }
    (void)floorDiv;
    // Seconds pass the Long range after about 68 years; such results become Doubles.
    if (result >= INT32_MIN && result <= INT32_MAX)
        setI4(r, static_cast<LONG>(result));
    else
        setR8(r, static_cast<double>(result));
}

int weekOfYear(const Parts& p, int firstDay, int firstWeek)
{
    // firstWeek: 1 the week of 1 January, 2 the first week with four days, 3 the first full week.
    int jan1Weekday = ((p.dayOfWeek - (p.dayOfYear - 1)) % 7 + 7 + 6) % 7 + 1; // 1 = Sunday
    int offset = (jan1Weekday - firstDay + 7) % 7; // days of week 1 before 1 January
    // Take 1 January on a Friday with weeks from Monday: jan1Weekday is 6 and offset is 4, so day
    // 1 gives (0 + 4) / 7 + 1 = 1 and day 4, the Monday, gives week 2.
    int week = (p.dayOfYear - 1 + offset) / 7 + 1;
    // 7 - offset is the number of January days in that first week. In the Friday example it is 3,
    // fewer than four, so the numbers drop by one and 1 January gets week 0.
    if (firstWeek == 2 && 7 - offset < 4)
        --week;
    else if (firstWeek == 3 && offset != 0)
        --week;
    if (week >= 1)
        return week;
    // Days before the first week belong to the last week of the year before.
    Parts prev = p;
    // Describes 31 December of the year before. Month and day keep their old values, which is
    // harmless because this function does not read them.
    int y = p.year - 1;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    prev.year = y;
    prev.dayOfYear = leap ? 366 : 365;
    // The weekday before 1 January: for Friday, (6 + 5) % 7 + 1 = 5, a Thursday.
    prev.dayOfWeek = (jan1Weekday + 5) % 7 + 1;
    // Recurses only once, since day 365 or 366 lies in week 52 or later under all three rules.
    return weekOfYear(prev, firstDay, firstWeek);
}

void fnDatePart(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    Interval iv = interval(args);
    // A Null date returns here, before the week arguments are read or checked.
    NULL_IN_NULL_OUT(1);
    Parts p = dateParts(args[1]);
    int firstDay = firstDayArg(args, argc, 2);
    LONG firstWeek = optLong(args, argc, 3, 1);
    if (firstWeek < 0 || firstWeek > 3)
        throwError(ErrInvalidCall);
    // 0 asks for the system's rule, which here is the week of 1 January.
    if (firstWeek == 0)
        firstWeek = 1;
    int v = 0;
    switch (iv) {
    case IYear: v = p.year; break;
    case IQuarter: v = (p.month - 1) / 3 + 1; break;
    case IMonth: v = p.month; break;
    case IDayOfYear: v = p.dayOfYear; break;
    case IDay: v = p.day; break;
    case IWeekday: v = weekdayOf(p, firstDay); break;
    case IWeek: v = weekOfYear(p, firstDay, firstWeek); break;
    case IHour: v = p.hour; break;
    case IMinute: v = p.minute; break;
    case ISecond: v = p.second; break;
    }
    setI2(r, v);
}

void fnMonthName(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    bool abbrev = given(args, argc, 1) && toBool(args[1]); // a Null there is error 94 before all else
    LONG m = toLong(args[0]);
    if (m < 1 || m > 12)
        throwError(ErrInvalidCall);
    // The standalone form is the one used without a day number, which differs in Russian and
    // Ukrainian.
    setStr(r, qlocale().standaloneMonthName(m, abbrev ? QLocale::ShortFormat : QLocale::LongFormat));
}

void fnWeekdayName(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    LONG w = toLong(args[0]);
    if (w < 1 || w > 7)
        throwError(ErrInvalidCall);
    bool abbrev = given(args, argc, 1) && toBool(args[1]);
    int firstDay = firstDayArg(args, argc, 2);
    // w counts from the chosen first day, so it is shifted to a Sunday-based number: with Monday
    // first, w = 7 gives (6 + 1) % 7 + 1 = 1, Sunday, which is day 7 for Qt.
    int sundayBased = ((w - 1 + firstDay - 1) % 7) + 1; // 1 = Sunday
    int qtDay = sundayBased == 1 ? 7 : sundayBased - 1; // Qt: 1 = Monday
    setStr(r, qlocale().standaloneDayName(qtDay, abbrev ? QLocale::ShortFormat : QLocale::LongFormat));
}

QString formatDatePart(double date, int kind)
{
    VARIANT v;
    v.vt = VT_DATE;
    v.date = date;
    Parts p = dateParts(v);
    QDate d(p.year, p.month, p.day);
    QTime t(p.hour, p.minute, p.second);
    QLocale loc = qlocale();
    // Russian and Ukrainian share the patterns below; only the names differ between them.
    bool english = loc.language() == QLocale::English;
    switch (kind) {
    case 1:
        return english ? loc.toString(d, QStringLiteral("dddd, MMMM d, yyyy"))
                       : loc.toString(d, QStringLiteral("d MMMM yyyy")) + QStringLiteral(" г.");
    case 2:
        return english ? loc.toString(d, QStringLiteral("M/d/yyyy")) : loc.toString(d, QStringLiteral("dd.MM.yyyy"));
    case 3: return english ? loc.toString(t, QStringLiteral("h:mm:ss AP")) : loc.toString(t, QStringLiteral("H:mm:ss"));
    case 4: return loc.toString(t, QStringLiteral("HH:mm"));
    // Kind 0 uses the ordinary conversion of a date to text.
    default: return toStr(v);
    }
}

void fnFormatDateTime(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    LONG kind = optLong(args, argc, 1, 0); // the later arguments first: Null there is error 94
    if (isNull(args[0]))
        throwError(ErrTypeMismatch);
    if (kind < 0 || kind > 4)
        throwError(ErrInvalidCall);
    setStr(r, formatDatePart(toDate(args[0]), kind));
}

// ---- numbers ----

// a (not negative) with the given number of decimals, as the digits of its 15-digit decimal form
// rounded half away from zero: 2.675 is "2.68" although its binary value lies just below.
QString fixedHalfAway(double a, int digits)
{
    if (!std::isfinite(a))
        throwError(ErrOverflow);
    char buf[40];
    // One digit before the point and 14 after it. 2.675 prints as 2.67500000000000e+00, which
    // hides the binary error below it.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string m; // 15 significant digits
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            m += *p;
    int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    // value = 0.m * 10^(exp10 + 1); keep the digits up to the wanted decimal.
    int intDigits = exp10 + 1;
    // The number of leading digits that survive. For 2.675 to two decimals it is 3, the next digit
    // is 5, and 267 becomes 268.
    int keep = intDigits + digits;
    // The value is under a tenth of the last wanted decimal, so it cannot round up: 0.001 to one
    // decimal has keep = -1.
    if (keep < 0) {
        m = "0";
        intDigits = 1;
    } else if (keep < static_cast<int>(m.size())) {
        bool up = m[keep] >= '5';
        m.resize(keep);
        if (up) {
            // Carries through trailing nines. 9.99 to one decimal keeps 99, which turns to 00,
            // gains a leading 1 and one more integer digit, and ends as 10.0. With keep = 0 the
            // loop does not run and the new 1 is the only digit: 0.06 becomes 0.1.
            int i = keep - 1;
            for (; i >= 0 && m[i] == '9'; --i)
                m[i] = '0';
            if (i >= 0) {
                ++m[i];
            } else {
                m.insert(m.begin(), '1');
                ++intDigits;
            }
        }
    }
    // Place the decimal point, padding with zeros on either side.
    std::string whole, frac;
    for (int i = 0; i < intDigits; ++i)
        whole += i < static_cast<int>(m.size()) ? m[i] : '0';
    for (int i = 0; i < digits; ++i) {
        int k = intDigits + i;
        // A negative k is a zero between the point and the first digit, as in 0.05; a k past the
        // end pads beyond the digits held.
        frac += k >= 0 && k < static_cast<int>(m.size()) ? m[k] : '0';
    }
    // Strips leading zeros but keeps the last character, so a zero value stays "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.empty() ? 0 : whole.size() - 1));
    if (whole.empty())
        whole = "0";
    QString out = QString::fromLatin1(whole);
    if (digits > 0)
        out += u'.' + QString::fromLatin1(frac);
    return out;
}

// A value to format: its sign and its magnitude with the wanted decimals.
struct Amount {
    bool negative = false;
    // Plain digits with '.' as the decimal point; formatNumber replaces it with the locale's
    // separator.
    QString fixed;
};

// A magnitude in ten-thousandths with the given decimals, rounded half away from zero.
QString fixedFromCount(unsigned __int128 count, int digits)
{
    auto text = [](unsigned __int128 n) {
        std::string t;
        // A do-while, so that zero yields "0" and not an empty string.
        do {
            t.insert(t.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
            n /= 10;
        } while (n);
        return t;
    };
    std::string whole = text(count / 10000), frac = text(count % 10000);
    // The fraction needs its leading zeros: a count of 10500 leaves 500, which must read 0500 for
    // 1.05.
    frac.insert(0, 4 - frac.size(), '0');
    if (digits < 4) {
        unsigned __int128 unit = 1;
        for (int i = digits; i < 4; ++i)
            unit *= 10;
        // Rounds on the integer count. 2.675 is 26750; with two decimals unit is 100, so 267 with
        // 50 left over becomes 268, split below into 2 and 68.
        const unsigned __int128 kept = count / unit + (count % unit * 2 >= unit ? 1 : 0);
        unsigned __int128 scale = 1;
        for (int i = 0; i < digits; ++i)
            scale *= 10;
        whole = text(kept / scale);
        frac = text(kept % scale);
        frac.insert(0, digits - std::min<int>(digits, static_cast<int>(frac.size())), '0');
        // Matters for zero decimals, where the fraction text is "0" and has to become empty.
        frac.resize(digits);
    } else {
        frac.append(digits - 4, '0');
    }
    QString out = QString::fromLatin1(whole);
    if (digits > 0)
        out += u'.' + QString::fromLatin1(frac);
    return out;
}

// A Currency is formatted from its count, every digit exact; other values through their Double.
// Percent formats show the value times 100.
Amount amountOf(const VARIANT& in, int digits, bool percent)
{
    const VARIANT& v = deref(in);
    Amount a;
    if (v.vt == VT_CY) {
        const qint64 count = v.cyVal.int64;
        a.negative = count < 0;
        // Negated in 128 bits, because the lowest 64-bit count has no positive counterpart. The
        // factor 100 for percent also needs the extra room.
        unsigned __int128 magnitude = count < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(count))
                                                : static_cast<unsigned __int128>(count);
        if (percent)
            magnitude *= 100;
        a.fixed = fixedFromCount(magnitude, digits);
        return a;
    }
    double d = toDouble(v);
    if (percent)
        d *= 100.0;
    // The sign is that of the unrounded value, so -0.001 stays negative even when its digits are
    // 0.00; the formatting code drops the sign then.
    a.negative = d < 0;
    a.fixed = fixedHalfAway(std::fabs(d), digits);
    return a;
}

// FormatNumber / FormatCurrency / FormatPercent: tristate -2 means the locale's choice.
QString formatNumber(const Amount& amount, int digits, int leadingDigit, int parens, int group)
{
    const LocaleConventions& lc = GetLocaleConventions(currentLcid());
    bool neg = amount.negative;
    const QString& fixed = amount.fixed;
    bool zero = !fixed.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString intPart = fixed.section(u'.', 0, 0);
    QString frac = digits > 0 ? fixed.section(u'.', 1, 1) : QString();
    if (group != 0 && intPart.size() > 3) {
        QString g;
        int n = intPart.size();
        for (int i = 0; i < n; ++i) {
            // Counts from the right: with seven digits, separators go before positions 1 and 4, as
            // in 1,234,567.
            if (i > 0 && (n - i) % 3 == 0)
                g += lc.thousandSeparator;
            g += intPart.at(i);
        }
        intPart = g;
    }
    // Dropped only when decimals follow, so that a plain zero does not become empty text.
    if (intPart == u"0" && leadingDigit == 0 && digits > 0)
        intPart.clear();
    QString s = intPart;
    if (digits > 0)
        s += lc.decimalSeparator + frac;
    // Only -1 selects parentheses; a value that rounded to zero gets no sign at all.
    if (neg && !zero)
        s = parens == -1 ? u'(' + s + u')' : u'-' + s;
    return s;
}

struct FormatArgs {
    int digits, leading, parens, group;
};

FormatArgs formatArgs(VARIANT* args, int argc)
{
    FormatArgs f;
    f.digits = optLong(args, argc, 1, -1);
    // -1 stands for the default of two decimals, whether passed or left out.
    if (f.digits == -1)
        f.digits = 2;
    if (f.digits < 0 || f.digits > 255)
        throwError(ErrInvalidCall);
    f.leading = optLong(args, argc, 2, -2);
    // parens keeps its -2 because the callers resolve it differently: currency looks at the
    // locale, the other two use a minus sign.
    f.parens = optLong(args, argc, 3, -2);
    f.group = optLong(args, argc, 4, -2);
    if (f.leading == -2)
        f.leading = -1;
    if (f.group == -2)
        f.group = -1;
    return f;
}

// The later arguments are read first: a Null among them is error 94 even when the value is Null.
void fnFormatNumber(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    FormatArgs f = formatArgs(args, argc);
    if (isNull(args[0]))
        throwError(ErrTypeMismatch); // a Null value is refused after the later arguments
    setStr(r, formatNumber(amountOf(args[0], f.digits, false), f.digits, f.leading, f.parens == -2 ? 0 : f.parens,
                           f.group));
}

void fnFormatPercent(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    FormatArgs f = formatArgs(args, argc);
    if (isNull(args[0]))
        throwError(ErrTypeMismatch);
    // The percent sign is added after the sign marks, so it stands outside the parentheses: in
    // English -0.05 can read (5.00)%.
    setStr(r, formatNumber(amountOf(args[0], f.digits, true), f.digits, f.leading, f.parens == -2 ? 0 : f.parens, f.group)
                  + u'%');
}

void fnFormatCurrency(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    FormatArgs f = formatArgs(args, argc);
    if (isNull(args[0]))
        throwError(ErrTypeMismatch);
    const LocaleConventions& lc = GetLocaleConventions(currentLcid());
    Amount v = amountOf(args[0], f.digits, false);
    bool english = ResolveLCID(currentLcid()) == LCID_ENGLISH_US;
    // English amounts put the symbol first and show negatives in parentheses.
    int parens = f.parens == -2 ? (english ? -1 : 0) : f.parens;
    const bool negative = v.negative;
    // The sign is taken off so that formatNumber returns bare digits; the symbol can then go
    // inside the parentheses or after the minus sign.
    v.negative = false;
    QString body = formatNumber(v, f.digits, f.leading, 0, f.group);
    QString s = english ? lc.currencySymbol + body : body + u' ' + lc.currencySymbol;
    // Repeats formatNumber's zero test, which had no effect with the sign removed, so a small
    // negative amount that rounds to zero shows no sign.
    if (negative && body.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        s = parens == -1 ? u'(' + s + u')' : u'-' + s;
    setStr(r, s);
}

} // namespace

// Optional arguments lie between the two counts and are read through optLong or given, which also
// treat a skipped argument as missing.
const Builtin kDateBuiltins[] = {
    {"Now", fnNow, 0, 0},
    {"Date", fnDate, 0, 0},
    {"Time", fnTime, 0, 0},
    {"Year", fnYear, 1, 1},
    {"Month", fnMonth, 1, 1},
    {"Day", fnDay, 1, 1},
    {"Hour", fnHour, 1, 1},
    {"Minute", fnMinute, 1, 1},
    {"Second", fnSecond, 1, 1},
    {"Weekday", fnWeekday, 1, 2},
    {"DateSerial", fnDateSerial, 3, 3},
    {"TimeSerial", fnTimeSerial, 3, 3},
    {"DateValue", fnDateValue, 1, 1},
    {"TimeValue", fnTimeValue, 1, 1},
    {"DateAdd", fnDateAdd, 3, 3},
    {"DateDiff", fnDateDiff, 3, 5},
    {"DatePart", fnDatePart, 2, 4},
    {"MonthName", fnMonthName, 1, 2},
    {"WeekdayName", fnWeekdayName, 1, 3},
    {"FormatDateTime", fnFormatDateTime, 1, 2},
    {"FormatNumber", fnFormatNumber, 1, 5},
    {"FormatPercent", fnFormatPercent, 1, 5},
    {"FormatCurrency", fnFormatCurrency, 1, 5},
};
const int kDateBuiltinCount = sizeof(kDateBuiltins) / sizeof(kDateBuiltins[0]);

} // namespace vbs::rt
