/*
 * Tests turning dates into text and typed text into dates. The formatting tests cover the standard
 * text, the format tokens with their language prefixes, and the spelling of month names. The
 * parsing test runs typed dates against a fixed base date and checks both the return value and the
 * state of the result. Two short tests cover stepping a month back and cutting off the time of
 * day.
 */
#include "base/foundation/datetext.h"

#include <QRegularExpression>
#include "base/foundation/tests/qstringprint.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDateTime, StandardText)
{
    EXPECT_EQ(extFormatDateTime(COleDateTime(0.0)), "");
    // The fraction of the day is the time: 0.5 is noon.
    EXPECT_EQ(extFormatDateTime(COleDateTime(0.5)), "12:00:00");
    // Below 1, before the calendar's first day too, the time of day alone.
    EXPECT_EQ(extFormatDateTime(COleDateTime(-1.0)), "00:00:00");
    // The fraction of a negative date still counts forward from midnight, so .25 is six in the
    // morning and not six in the evening.
    EXPECT_EQ(extFormatDateTime(COleDateTime(-1.25)), "06:00:00");
    // A midnight time is left out, any other time is appended.
    EXPECT_EQ(extFormatDateTime(COleDateTime(2024, 1, 5, 0, 0, 0)), "05/01/2024");
    EXPECT_EQ(extFormatDateTime(COleDateTime(2024, 1, 5, 9, 30, 0)), "05/01/2024 09:30:00");
    COleDateTime bad(2024, 1, 5, 0, 0, 0);
    // The date fields are good, so the empty text can come from the status alone.
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(extFormatDateTime(bad), "");
}

TEST(FormatDateTime, TokensAndLanguages)
{
    const COleDateTime jan5(2024, 1, 5, 9, 30, 7);
    // The rows fix these rules: no prefix means Russian, the prefix ignores case, and a full month
    // name changes its ending after a day. In the two rows with a Cyrillic letter after "dd", the
    // low bytes are 0x41, the letter "A", and 0x36, the digit "6". An empty format falls back to
    // the standard text, and a zero date is empty in a format too.
    struct Case {
        const char* format;
        COleDateTime date;
        const char* text;
    } cases[] = {
        {"(en)dd mmmm yyyy", jan5, "05 January 2024"},
        {"mmmm yyyy", jan5, "Январь 2024"},
        {"dd mmmm", jan5, "05 января"},
        {"(ua)mmm", jan5, "Січ"},
        {"(UA)dd mmmm", jan5, "05 січня"},
        {"(ru)hh:nn:ss", jan5, "09:30:07"},
        {"(ua", jan5, "(ua"}, // language taken, text kept
        {"(xx)dd", jan5, "(xx)05"},
        {"yy", COleDateTime(2005, 3, 1, 0, 0, 0), "05"},
        {"yy", COleDateTime(1999, 3, 1, 0, 0, 0), "99"},
        {"dd-mm-yyyy, week", jan5, "05-01-2024, week"},
        {"ddd Ddd", jan5, "ddd Ddd"},
        {"ddс", jan5, "ddс"}, // a Cyrillic letter whose low byte is a letter joins the token
        {"ddж", jan5, "05ж"}, // one whose low byte is a digit is copied
        {"", jan5, "05/01/2024 09:30:07"},
        {"dd", COleDateTime(0.0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(extFormatDateTimeFormat(QString::fromUtf8(c.format), c.date), QString::fromUtf8(c.text));
    }
}

// Month names are Cyrillic throughout in Russian and Ukrainian (the Ukrainian "і" included).
TEST(FormatDateTime, MonthNamesHaveNoLatinLetters)
{
    // Look-alike letters can't be told apart by eye, so the pattern searches by code. A language
    // prefix left in the text would fail here as well.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const char* language : {"(ru)", "(ua)"}) {
        for (int month = 1; month <= 12; ++month) {
            const COleDateTime date(2024, month, 1, 0, 0, 0);
            // Asks for the short name and for the full name both before and after a day.
            const QString names =
                extFormatDateTimeFormat(QString::fromLatin1(language) + QStringLiteral("mmm mmmm dd mmmm"), date);
            EXPECT_FALSE(names.contains(latin)) << names.toStdString();
        }
    }
    EXPECT_EQ(extFormatDateTimeFormat(QStringLiteral("(ua)mmmm"), COleDateTime(2024, 4, 1, 0, 0, 0)),
              QString::fromUtf16(u"Квітень"));
}

TEST(AnalizeDate, TypedDates)
{
    // The base has a time of its own and a day, month and year unlike those typed, so each part
    // kept from it shows in the result.
    const COleDateTime base(2024, 3, 15, 10, 20, 30);
    // Missing month and year come from the base, and so does the time, even where the text has one
    // ("5.4.2024 12:00"). Two-digit years 24 and 49 fall in the 2000s, 99 in the 1900s; 150 and
    // 2100 are refused.
    struct Case {
        const char* text;
        bool accepted;
        COleDateTime expected;
    } cases[] = {
        {"5", true, COleDateTime(2024, 3, 5, 10, 20, 30)},
        {"5.4", true, COleDateTime(2024, 4, 5, 10, 20, 30)},
        {"5.4.", true, COleDateTime(2024, 4, 5, 10, 20, 30)},
        {"5/4/24", true, COleDateTime(2024, 4, 5, 10, 20, 30)},
        {"5-4-99", true, COleDateTime(1999, 4, 5, 10, 20, 30)},
        {"05|04|1950", true, COleDateTime(1950, 4, 5, 10, 20, 30)},
        {"5\\4=49", true, COleDateTime(2049, 4, 5, 10, 20, 30)},
        {"5.4.2024 12:00", true, COleDateTime(2024, 4, 5, 10, 20, 30)},
        {"5.4.150", false, {}},
        {"5.4.2100", false, {}},
        {"5.4.x", false, {}},
        {"32.1", false, {}},
        {"0.1", false, {}},
        {"5.13", false, {}},
        {"5x4", false, {}},
        {"5.4x2024", false, {}},
        {"a.1", false, {}},
        {" 5.4", false, {}},
        {"99999999999999999999", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no row expects reveals a write to the result on refusal.
        COleDateTime result(1.0);
        EXPECT_EQ(analizeDate(QString::fromUtf8(c.text), result, base), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(result.GetStatus(), COleDateTime::valid);
            EXPECT_EQ(result, c.expected);
        } else {
            EXPECT_EQ(result.m_dt, 1.0); // untouched
        }
    }
    COleDateTime result;
    // Acceptance covers the form of the text alone: 31 February returns true with an invalid date,
    // so a caller must check the status too.
    EXPECT_TRUE(analizeDate(QStringLiteral("31.2.2024"), result, base));
    EXPECT_EQ(result.GetStatus(), COleDateTime::invalid);
    // Reset to a valid, non-zero date, so that the checks below show that empty text itself stores
    // a valid 0.
    result = base;
    EXPECT_TRUE(analizeDate(QString(), result, base));
    EXPECT_EQ(result.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(result.m_dt, 0.0);
}

TEST(SimpleDate, MovesBackAcrossYears)
{
    CSimpleDate d{1, 2024};
    d.Back(1);
    EXPECT_EQ(d.Month, 12);
    EXPECT_EQ(d.Year, 2023);
    // 25 months are two years and one month: from 12/2023 to 11/2021.
    d.Back(25);
    EXPECT_EQ(d.Month, 11);
    EXPECT_EQ(d.Year, 2021);
    // Zero and negative counts leave the date alone; a step of -3 taken forward would show as
    // month 2.
    d.Back(0);
    d.Back(-3);
    EXPECT_EQ(d.Month, 11);
}

TEST(TrimTime, KeepsTheDay)
{
    // One second before midnight, so rounding to the nearest day would give the 6th.
    COleDateTime d(2024, 1, 5, 23, 59, 59);
    extTrimTime(d);
    EXPECT_EQ(d, COleDateTime(2024, 1, 5, 0, 0, 0));
    COleDateTime bad(2024, 1, 5, 10, 0, 0);
    bad.SetStatus(COleDateTime::invalid);
    // Trimming must not turn an invalid date into a valid one.
    extTrimTime(bad);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
}

} // namespace
