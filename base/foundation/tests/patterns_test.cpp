/*
 * Checks how packed pattern words turn money, plain numbers and dates into text, and how typed
 * amounts are parsed back. Most tests walk a table of pattern, input and expected text under
 * SCOPED_TRACE, so that a failure names its row. Amounts enter as raw 64-bit counts, which keeps
 * the rounding cases exact. A pattern given as text may take its settings from a source installed
 * for the application, so the test of that path works in a context of its own and removes the
 * source again.
 */
#include "base/foundation/patterns.h"

#include <cmath>
#include "base/foundation/tests/qstringprint.h"
#include "platform/core/context.h"

#include <gtest/gtest.h>

namespace {

// The count is in ten-thousandths of a unit: 5000 is 0.50. Building from the integer avoids a
// double, which could not hold INT64_MAX exactly.
COleCurrency Cy(qint64 count)
{
    return COleCurrency::FromInt64(count);
}

TEST(CrcPattern, FormatsAmounts)
{
    // The low three bits of a code are the decimals, the next two choose the separator, 0x20
    // groups thousands and 0x40 leaves zero empty, so 98 is 0x40 | 0x20 | 2. Emptiness goes by the
    // exact amount, not the rounded one: -49 is -0.0049 and still shows 0.00. INT64_MIN has no
    // positive counterpart in 64 bits, so a plain negation before formatting would overflow.
    struct Case {
        DWORD code;
        qint64 count;
        const char* text;
    } cases[] = {
        {98, 0, ""},
        {98, -12345671250LL, "-1 234 567.13"},
        {98, 5000, "0.50"},
        {98, 123517890, "12 351.79"},
        {98, -50, "-0.01"}, // halves away from zero
        {98, -49, "0.00"}, // no sign on a zero shown
        {2, 0, "0.00"},
        {100, 15000, "1.5000"},
        {0x08 | 2, 12345000, "1234,50"}, // "," separator, no grouping
        {0x18 | 0x20 | 0, 12345000000LL, "1 234 500"},
        {0x10 | 7, 1, "0-0001000"},
        {98, INT64_MAX, "922 337 203 685 477.58"},
        {98, INT64_MIN, "-922 337 203 685 477.58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CCrcPattern(c.code).Format(Cy(c.count)), QString::fromUtf8(c.text));
    }
}

TEST(CrcPattern, SettersClampAsDocumented)
{
    // A precision out of range falls back to 2 instead of the nearest bound, both here and in the
    // setter. The delimiter differs: the constructor turns 7 into 0, while SetDelimiter moves 9
    // down to the last separator and -1 up to the first.
    CCrcPattern p(9, 7, true);
    EXPECT_EQ(p.GetPrecision(), 2);
    EXPECT_EQ(p.GetDelimiter(), 0);
    EXPECT_TRUE(p.IsGrouping());
    EXPECT_FALSE(p.IsZeroEmpty());
    p.SetDelimiter(9);
    EXPECT_EQ(p.GetDivider(), QLatin1Char('='));
    p.SetDelimiter(-1);
    EXPECT_EQ(p.GetDivider(), QLatin1Char('.'));
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 2);
    p.SetPrecision(7);
    EXPECT_EQ(p.GetPrecision(), 7);
}

TEST(CrcPattern, EditorAndPlainTexts)
{
    // The editor text keeps at least two decimals and adds more only when they are not zero, up to
    // the four an amount holds; the plain text drops all trailing zeros. So 12345000 gives 1234.50
    // and 1234.5, while 10001 gives 1.0001 in both.
    struct Case {
        qint64 count;
        const char* editor;
        const char* plain;
    } cases[] = {
        {0, "0.00", "0"},
        {12345000, "1234.50", "1234.5"},
        {-1250, "-0.125", "-0.125"},
        {12345, "1.2345", "1.2345"},
        {10500, "1.05", "1.05"},
        {30000, "3.00", "3"},
        {-5000, "-0.50", "-0.5"},
        {10001, "1.0001", "1.0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        EXPECT_EQ(CCrcPattern::FormatForEditor(Cy(c.count)), QString::fromUtf8(c.editor));
        EXPECT_EQ(extFormatCurrencyPlain(Cy(c.count)), QString::fromUtf8(c.plain));
    }
}

TEST(CrcPattern, ParsesTypedAmountsAndRefusesGarbage)
{
    // Grouping spaces are skipped and a comma serves as the decimal point, so this is 1234.56, or
    // 12345600 ten-thousandths.
    COleCurrency a = CCrcPattern::ParseCurrency(QStringLiteral("1 234,56"));
    EXPECT_EQ(a.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(a.m_cur.int64, 12345600);
    a = CCrcPattern::ParseCurrency(QStringLiteral("-0.5"));
    EXPECT_EQ(a.m_cur.int64, -5000);
    a = CCrcPattern::ParseCurrency(QString());
    EXPECT_EQ(a.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(a.m_cur.int64, 0);
    // Refusal is reported through the status. Empty text is a valid zero, so a caller has to look
    // at the status to tell the two apart.
    for (const char* garbage : {"abc", "12abc", "1..2", "--1"}) {
        SCOPED_TRACE(garbage);
        EXPECT_EQ(CCrcPattern::ParseCurrency(QString::fromUtf8(garbage)).GetStatus(), COleCurrency::invalid);
    }
}

TEST(NumPattern, ReadsTextForms)
{
    // The low byte of the code is the number of decimals and the next byte the character code of
    // the separator: 0x2E is a point, 0x2C a comma. Above them come flags: 0x10000 negative in
    // red, 0x20000 grouping, 0x40000 empty zero, 0x80000 absolute value. Thus "(~0)(g)#,000" is
    // 0x40000 | 0x20000 | 0x2C00 | 3. A form that cannot be read in full gives 0x10000000 alone,
    // with nothing kept from its readable part.
    struct Case {
        const char* form;
        DWORD code;
    } cases[] = {
        {"", 0x2E02},
        {"#.00", 0x2E02},
        {"(g)#", 0x20000},
        {"(~0)(g)#,000", 0x62C03},
        {"(-R)(a)#.0", 0x92E01},
        {"x", 0x10000000},
        {"(g", 0x10000000},
        {"(q)#.0", 0x10000000},
        {"#.00y", 0x10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(CNumPattern(QString::fromUtf8(c.form)).GetCode(), c.code);
    }
    // 256 decimals would be 0x100, which no longer fits the low byte and would spill into the
    // separator.
    EXPECT_EQ(CNumPattern(QStringLiteral("#.") + QString(256, QLatin1Char('0'))).GetCode(), 0x10000000u);
    EXPECT_EQ(CNumPattern(QStringLiteral("#") + QChar(0x44F)).GetCode(), 0x10000000u);
}

class FixedPatterns : public CAppPatternSource {
public:
    // Quantities get a comma, three decimals and no grouping; the other kinds get 98. The two
    // differ in each setting, so a mix-up of kinds shows in the code.
    CCrcPattern GetAppPattern(AppPatternKind kind) const override
    {
        return kind == AppPatternKind::Quantity ? CCrcPattern(0x08 | 3) : CCrcPattern(98);
    }
};

TEST(NumPattern, TakesTheApplicationPatterns)
{
    ScopedContext context;
    FixedPatterns source;
    // The source is a local object handed over by pointer, so it has to stay alive until it is
    // replaced by null below.
    extSetAppPatternSource(&source);
    EXPECT_EQ(CNumPattern(QStringLiteral("(a)(&s)")).GetCode(), 0x80000u | 0x40000 | 0x20000 | 0x2E02);
    // The application's pattern wins over the digits written after it: the five decimals are
    // ignored and the quantity's three remain, while the red flag is kept.
    EXPECT_EQ(CNumPattern(QStringLiteral("(-r)(&q)#.00000")).GetCode(), 0x10000u | 0x2C03);
    EXPECT_EQ(CNumPattern(QStringLiteral("(&q)")).Format(1234.5), "1234,500");
    extSetAppPatternSource(nullptr);
    EXPECT_EQ(CNumPattern(QStringLiteral("(&p)")).GetCode(), 0x62E02u);
}

TEST(NumPattern, FormatsNumbersAndAmounts)
{
    // Halves go away from zero here too: -2.25 without its sign and with one decimal is 2.3. An
    // unreadable form shows five question marks whatever the value.
    struct Case {
        const char* form;
        double value;
        const char* text;
    } cases[] = {
        {"(g)#.", 1234567.0, "1 234 567"},
        {"(a)#.0", -2.25, "2.3"},
        {"(~0)#.00", 0, ""},
        {"x", 5, "?????"},
        {"#.00000", 0.00001, "0.00001"}, // "%.15g" writes it with an exponent
        {"#.00", 0.00001, "0.00"},
        {"#.0", 1.5e-7, "0.0"},
        {"(g)#.", 1e20, "100 000 000 000 000 000 000"},
        {"#.00", -0.125, "-0.13"},
        {"#.00", 2.675, "2.68"}, // the 15 digits, not the binary value
        {"(g)#", 1234.6, "1 235"},
        {"", 0.1 + 0.2, "0.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(CNumPattern(QString::fromUtf8(c.form)).Format(c.value), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(CNumPattern(QStringLiteral("(a)(g)#.00")).Format(Cy(-12345671250LL)), "1 234 567.13");
    EXPECT_EQ(CNumPattern(QStringLiteral("(~0)#.00")).Format(Cy(0)), "");
    EXPECT_EQ(CNumPattern(QStringLiteral("x")).Format(Cy(0)), "?????");
    EXPECT_TRUE(CNumPattern(QStringLiteral("(-r)#.0")).IsNegativeRed());
}

TEST(Pattern, NumberWord)
{
    CPattern p(CPattern::NewNumberPattern);
    EXPECT_EQ(p.Format(Cy(-12345671250LL)), "-1 234 567.13");
    // Both bits are added to the existing word, so grouping and the two decimals stay as they
    // were.
    p.SetCode(p.GetCode() | CPattern::Parentheses | (1u << CPattern::DelimiterShift));
    EXPECT_EQ(p.Format(Cy(-12345671250LL)), "(1 234 567,13)");
    EXPECT_EQ(p.Format(-1234567.125), "-1 234 567,13"); // parentheses are for money only
    p.SetCode(CPattern::NewNumberPattern | (5u << CPattern::DelimiterShift));
    EXPECT_EQ(p.Format(1.5), "1.50"); // separators 4 to 7 are a point
    p.SetPrecision(5);
    EXPECT_EQ(p.Format(0.00001), "0.00001");
    EXPECT_EQ(p.Format(std::nan("")), "????");

    // This precision is held between 0 and 8 by moving to the nearest bound, unlike CCrcPattern,
    // which falls back to 2.
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-1);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.DecPrecision();
    EXPECT_EQ(p.GetPrecision(), 0);
    CPattern d(CPattern::NewDatePattern);
    d.IncPrecision();
    EXPECT_EQ(d.GetCode(), 0x88300u);
}

TEST(Pattern, DateWord)
{
    // Asked of a number word, the date getters return 2 and 0 and do not decode the low bits,
    // which are all set here to show it.
    CPattern n(CPattern::NewNumberPattern | 0x7F);
    EXPECT_EQ(n.GetDateFormatW(), 2);
    EXPECT_EQ(n.GetDateLanguage(), 0);

    const COleDateTime date(2024, 1, 5, 9, 30, 5);
    // Indexed by language, then by format, in the numbering the setters take: Russian, Ukrainian,
    // English. The first six formats have no words and are alike in all three.
    const char* expected[3][10] = {
        {"05/01", "05/01/24", "05/01/2024", "05.01.2024", "05/01/2024 09:30", "05/01/2024 09:30:05", "05 Янв 24",
         "05 Янв 2024", "05 января 2024 г.", "Январь, 05, 2024."},
        {"05/01", "05/01/24", "05/01/2024", "05.01.2024", "05/01/2024 09:30", "05/01/2024 09:30:05", "05 Січ 24",
         "05 Січ 2024", "05 січня 2024  р.", "Січень, 05, 2024."},
        {"05/01", "05/01/24", "05/01/2024", "05.01.2024", "05/01/2024 09:30", "05/01/2024 09:30:05", "05 Jan 24",
         "05 Jan 2024", "05 January 2024  y.", "January, 05, 2024."},
    };
    for (int language = 0; language < 3; ++language) {
        for (int format = 0; format < 10; ++format) {
            CPattern p(CPattern::NewDatePattern);
            p.SetDateLanguage(language);
            p.SetDateFormat(format);
            SCOPED_TRACE(p.DateFormatText().toStdString());
            EXPECT_EQ(p.Format(date), QString::fromUtf8(expected[language][format]));
        }
    }
    CPattern p(CPattern::NewDatePattern);
    // An unknown language goes back to 0, but a format too large is cut to 31, the highest value
    // kept. The word can therefore hold formats that have no text of their own.
    p.SetDateLanguage(7);
    EXPECT_EQ(p.GetDateLanguage(), 0);
    p.SetDateFormat(40);
    EXPECT_EQ(p.GetDateFormatW(), 31);
    EXPECT_EQ(p.Format(date), "05/01/2024"); // formats past the ten show the standard date
    EXPECT_EQ(p.Format(COleDateTime()), "");

    // A stored word whose language bits hold 3 (no such language) reads as Russian.
    const CPattern odd(CPattern::DateFlag | CPattern::DateLanguageMask | 8);
    EXPECT_EQ(odd.GetDateLanguage(), 0);
    EXPECT_EQ(odd.DateFormatText(), QString::fromUtf16(u"dd mmmm yyyy г."));
    EXPECT_EQ(odd.Format(date), QString::fromUtf8(expected[0][8]));
}

} // namespace
