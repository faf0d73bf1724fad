#pragma once
// Dates as automation keeps them: days since 1899-12-30 in a double. For dates before
// that day the integer part counts back and the fraction counts forward from the day:
// -1.25 is 1899-12-29 06:00. Comparisons and arithmetic go through the linear value.

#include "platform/core/variant.h"

#include <QDateTime>
#include <QString>

class COleDateTimeSpan;

// Date limits of automation: the days 0100-01-01 (-657434; its times lie below, down to
// -657434.99999) to 9999-12-31 (23:59:59 is MAX_DATE).
inline constexpr DATE MIN_DATE = -657434.0;
inline constexpr DATE MAX_DATE = 2958465.99998843;

// A DATE into its parts, rounded to the nearest second (false when out of range).
struct DateParts {
    int year, month, day, hour, minute, second;
    int dayOfWeek; // 1 = Sunday
    int dayOfYear; // 1 = 1 January
};
bool DateToParts(DATE date, DateParts* parts);
// True when the value names a second between 0100-01-01 00:00:00 and 9999-12-31 23:59:59.
bool IsValidDate(DATE date);
// Parts into a DATE; false when a part is out of range (31 February, hour 24 ...).
bool PartsToDate(int year, int month, int day, int hour, int minute, int second, DATE* date);
// The encoded DATE as a plain count of days (and back), for comparison and arithmetic.
double DateToLinear(DATE date);
DATE LinearToDate(double linear);

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime(); // valid, 0
    COleDateTime(DATE dtSrc); // valid when within the limits
    COleDateTime(const VARIANT& varSrc);
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    static COleDateTime GetCurrentTime();
    // Bridges to Qt: a valid date with milliseconds rounded to the second; an
    // invalid/null one gives an invalid QDateTime.
    static COleDateTime FromQDateTime(const QDateTime& value);
    QDateTime ToQDateTime() const;

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // -1 when the date is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    int GetDayOfYear() const;

    // 0 on success; 1 and status invalid when the parts make no date.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay);
    int SetTime(int nHour, int nMin, int nSec);

    // Text in the given locale (VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY keep only that part).
    // False, 0 and status invalid when the text is not a date (the empty text included).
    bool ParseDateTime(const QString& text, DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT);
    // The locale's standard text (as VariantChangeType to text): the date, and the time
    // when it has one; "" for a null date, "Invalid DateTime" for an invalid one.
    QString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;
    // strftime-like codes: %d %m %Y %y %H %I %M %S %p %j %w %a %A %b %B %c %x %X %%,
    // with '#' after '%' dropping leading zeros (%#d).
    QString Format(const QString& format) const;
    QString Format(const char16_t* format) const { return Format(QString::fromUtf16(format)); }

    COleDateTime& operator=(DATE dtSrc);
    COleDateTime& operator=(const VARIANT& varSrc);

    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const;
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const;
    bool operator<=(const COleDateTime& other) const;
    bool operator>=(const COleDateTime& other) const;

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span);
    COleDateTime& operator-=(const COleDateTimeSpan& span);
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    DATE m_dt;
    DateTimeStatus m_status;
};

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan(); // valid, 0
    COleDateTimeSpan(double dblSpanSrc); // days
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;
    LONG GetDays() const; // whole days, towards zero
    LONG GetHours() const; // -23 to 23
    LONG GetMinutes() const; // -59 to 59
    LONG GetSeconds() const; // -59 to 59, rounded to the second

    // %D days, %H hours, %M minutes, %S seconds, %% percent.
    QString Format(const QString& format) const;
    QString Format(const char16_t* format) const { return Format(QString::fromUtf16(format)); }
    operator double() const { return m_span; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other);
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other);
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const;
    bool operator<(const COleDateTimeSpan& other) const;
    bool operator>(const COleDateTimeSpan& other) const;
    bool operator<=(const COleDateTimeSpan& other) const;
    bool operator>=(const COleDateTimeSpan& other) const;

    double m_span;
    DateTimeSpanStatus m_status;
};
