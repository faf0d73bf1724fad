/*
 * Checks dates held as a double, m_dt, whose whole part is a day number with 0 at 1899-12-30 and
 * whose fraction is the time of day. Below zero the fraction still counts forward from its day, so
 * the order of the numbers differs from the order in time. The tests therefore split values into
 * parts and rebuild them, then compare and add across zero. Text and QDateTime conversions are
 * checked by coming back to the same date, and dates outside the years 100 to 9999 must end as
 * invalid.
 */
#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One day number with the calendar parts it must split into.
struct PartsCase {
    double date;
    int year, month, day, hour, minute, second;
};

TEST(COleDateTime, SplitsDatesIncludingNegativeOnesAndRoundsToTheSecond)
{
    const PartsCase cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0},
        {1.0, 1899, 12, 31, 0, 0, 0},
        {45296.0, 2024, 1, 5, 0, 0, 0},
        {45296.0 + 9.5 / 24, 2024, 1, 5, 9, 30, 0},
        {-1.0, 1899, 12, 29, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0}, // the fraction counts forward from the day
        {-0.5, 1899, 12, 30, 12, 0, 0},
        {-36522.75, 1800, 1, 1, 18, 0, 0},
        {45296.0 + 86399.0 / 86400, 2024, 1, 5, 23, 59, 59},
        {45296.0 + 86399.4 / 86400, 2024, 1, 5, 23, 59, 59},
        {45296.0 + 86399.6 / 86400, 2024, 1, 6, 0, 0, 0}, // just before midnight rounds into the next day
        {MIN_DATE, 100, 1, 1, 0, 0, 0},
        {MIN_DATE - 0.5, 100, 1, 1, 12, 0, 0},
        {MAX_DATE, 9999, 12, 31, 23, 59, 59},
        {60.0, 1900, 2, 28, 0, 0, 0},
        {61.0, 1900, 3, 1, 0, 0, 0},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.date);
        COleDateTime d(c.date);
        ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(d.GetYear(), c.year);
        EXPECT_EQ(d.GetMonth(), c.month);
        EXPECT_EQ(d.GetDay(), c.day);
        EXPECT_EQ(d.GetHour(), c.hour);
        EXPECT_EQ(d.GetMinute(), c.minute);
        EXPECT_EQ(d.GetSecond(), c.second);
        // Whole seconds go back to the same value.
        if (c.date == std::floor(c.date) || c.date == -1.25 || c.date == -36522.75) {
            // Quarters of a day are exact in binary, so plain equality holds for 6:00 and 18:00.
            // -0.5 is not rebuilt: noon of day zero can be written as 0.5 or -0.5, and the parts
            // do not tell which.
            COleDateTime back(c.year, c.month, c.day, c.hour, c.minute, c.second);
            EXPECT_EQ(back.m_dt, c.date);
        }
    }
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(COleDateTime(45296.0).GetDayOfWeek(), 6); // a Friday
    EXPECT_EQ(COleDateTime(1.0).GetDayOfWeek(), 1); // 1899-12-31, a Sunday
    EXPECT_EQ(COleDateTime(45296.0).GetDayOfYear(), 5);
}

TEST(COleDateTime, RefusesImpossibleDatesAndValuesOutOfRange)
{
    COleDateTime d;
    // The setters return 0 when they accept the parts and 1 when they refuse them; a refusal also
    // makes the object invalid, and its getters then give -1.
    EXPECT_EQ(d.SetDate(2023, 2, 29), 1);
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(d.GetYear(), -1);
    EXPECT_EQ(d.SetDate(2024, 2, 29), 0);
    EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
    // Hour 24 is refused, not carried into the next day.
    EXPECT_EQ(d.SetDateTime(2024, 1, 1, 24, 0, 0), 1);
    // The year is taken literally: 99 lies below the first year, 100, and is not read as 1999.
    EXPECT_EQ(d.SetDate(99, 12, 31), 1);
    EXPECT_EQ(COleDateTime(MAX_DATE + 1).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(MIN_DATE - 1).GetStatus(), COleDateTime::invalid);
    // The last second of the range rounded up leaves the range: invalid, not a valid date without parts.
    EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 700))).GetStatus(),
              COleDateTime::invalid);
    // A time alone falls on day zero: 6 of 24 hours is 0.25. The date refused above leaves no
    // trace in it.
    EXPECT_EQ(d.SetTime(6, 0, 0), 0);
    EXPECT_EQ(d.m_dt, 0.25);
}

TEST(COleDateTime, ComparesAndAddsOnTheTimeLine)
{
    const COleDateTime midnight29(-1.0), six29(-1.25), noon30(0.5);
    EXPECT_TRUE(midnight29 < six29); // -1.0 is earlier than -1.25
    EXPECT_TRUE(six29 < noon30);
    EXPECT_TRUE(six29 > midnight29);
    // Plain subtraction would give -0.25 days. On the time line -1.25 stands for -1 + 0.25 =
    // -0.75, and -0.75 - (-1.0) is 0.25 days, or 6 hours.
    EXPECT_EQ((six29 - midnight29).GetTotalHours(), 6.0);
    // The way back: -0.75 on the time line is 6:00 on day -1, which is written as -1.25. Storing
    // -0.75 itself would mean 18:00 on day zero.
    EXPECT_EQ((COleDateTime(0.0) - COleDateTimeSpan(0.75)).m_dt, -1.25);
    EXPECT_EQ((COleDateTime(-1.25) + COleDateTimeSpan(0, 18, 0, 0)).m_dt, 0.0);
    COleDateTime d(2024, 1, 31, 12, 0, 0);
    d += COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(d.GetMonth(), 2);
    EXPECT_EQ(d.GetDay(), 1);

    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(MAX_DATE) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);

    // Each part of a negative span keeps the minus sign; it does not come back as -2 days plus
    // 21:56:56.
    const COleDateTimeSpan span(-1, -2, -3, -4);
    EXPECT_EQ(span.GetDays(), -1);
    EXPECT_EQ(span.GetHours(), -2);
    EXPECT_EQ(span.GetMinutes(), -3);
    EXPECT_EQ(span.GetSeconds(), -4);
    EXPECT_EQ(COleDateTimeSpan(2, 3, 4, 5).Format(u"%D %H:%M:%S"), QStringLiteral("2 03:04:05"));
}

TEST(COleDateTime, FormatsAndParsesText)
{
    const COleDateTime d(2024, 1, 5, 9, 7, 3);
    EXPECT_EQ(d.Format(u"%d.%m.%Y %H:%M:%S"), QStringLiteral("05.01.2024 09:07:03"));
    EXPECT_EQ(d.Format(u"%#d/%#m/%y %I%p %A %b %j %%"), QStringLiteral("5/1/24 09AM Friday Jan 005 %"));
    EXPECT_EQ(d.Format(0, LCID_RUSSIAN), QStringLiteral("05.01.2024 9:07:03"));
    EXPECT_EQ(d.Format(VAR_DATEVALUEONLY, LCID_ENGLISH_US), QStringLiteral("1/5/2024"));
    EXPECT_EQ(d.Format(VAR_TIMEVALUEONLY, LCID_ENGLISH_US), QStringLiteral("9:07:03 AM"));
    COleDateTime nul;
    nul.SetStatus(COleDateTime::null);
    EXPECT_EQ(nul.Format(0, LCID_ENGLISH_US), QString());

    COleDateTime parsed;
    ASSERT_TRUE(parsed.ParseDateTime(QStringLiteral("05.01.2024 9:07:03"), 0, LCID_RUSSIAN));
    EXPECT_EQ(parsed, d);
    ASSERT_TRUE(parsed.ParseDateTime(QStringLiteral("05.01.2024 9:07:03"), VAR_DATEVALUEONLY, LCID_RUSSIAN));
    // With the date flag the time in the text is dropped, leaving a whole day number.
    EXPECT_EQ(parsed.m_dt, 45296.0);
    // There is no month 13, and the parser must not swap day and month to make the text fit.
    EXPECT_FALSE(parsed.ParseDateTime(QStringLiteral("05.13.2024"), 0, LCID_RUSSIAN));
    EXPECT_EQ(parsed.GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(parsed.ParseDateTime(QString(), 0, LCID_RUSSIAN));

    const QDateTime q = d.ToQDateTime();
    EXPECT_EQ(q, QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3)));
    EXPECT_EQ(COleDateTime::FromQDateTime(q), d);
    // 59.6 seconds round up to midnight, which moves the day from 5 to 6.
    EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59, 600))).GetDay(), 6);
}

TEST(COleDateTime, TextRoundTripAcrossTheWholeRange)
{
    // Every 997th day from year 100 to 9999 at a time of day that changes with it.
    for (LCID lcid : {LCID_ENGLISH_US, LCID_RUSSIAN}) {
        // 2958465 is 9999-12-31. The step shares no factor with 24 or 60, so the hour and minute
        // keep changing from one date to the next.
        for (double day = MIN_DATE; day < 2958465.0; day += 997) {
            const COleDateTime d0(day);
            // The remainder takes the sign of the day number, so it is negated for days before
            // zero. The first day, -657434, gives hour 2 and minute 14.
            COleDateTime d(d0.GetYear(), d0.GetMonth(), d0.GetDay(), int(day) % 24 < 0 ? -int(day) % 24 : int(day) % 24,
                           int(std::fabs(day)) % 60, 59);
            ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
            COleDateTime back;
            ASSERT_TRUE(back.ParseDateTime(d.Format(0, lcid), 0, lcid)) << d.Format(0, lcid).toStdString();
            EXPECT_EQ(back, d) << d.Format(0, lcid).toStdString();
        }
    }
}

} // namespace
