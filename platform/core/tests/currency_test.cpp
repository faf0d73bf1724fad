/*
 * Checks money arithmetic on a scaled integer: m_cur.int64 counts ten-thousandths of a unit, and
 * the tests compare that count so that no decimal rounding hides an error. A result that has no
 * count shows up in the status as invalid instead of as a wrapped number. The same count is then
 * followed through double and through text in a named locale, up to both ends of the 64-bit range.
 */
#include "platform/core/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The count is taken as it stands, without scaling: money(15000) is 1.5 units. That lets a test
// stand exactly on a range limit.
COleCurrency money(LONGLONG count)
{
    return COleCurrency::FromInt64(count);
}

TEST(COleCurrency, ArithmeticIsExactAndOverflowMakesItInvalid)
{
    EXPECT_EQ((money(1) + money(2)).m_cur.int64, 3);
    EXPECT_EQ((COleCurrency(1, 5000) * 3).m_cur.int64, 45000);
    // 10 units are 100000 counts; a third is 33333.33, kept as 33333, and the negative case
    // mirrors it.
    EXPECT_EQ((COleCurrency(10, 0) / 3).m_cur.int64, 33333);
    EXPECT_EQ((COleCurrency(-10, 0) / 3).m_cur.int64, -33333);
    // Both parts carry the sign: -10000 - 5000 = -15000.
    EXPECT_EQ(COleCurrency(-1, -5000).m_cur.int64, -15000);
    const LONGLONG max = std::numeric_limits<LONGLONG>::max();
    const LONGLONG min = std::numeric_limits<LONGLONG>::min();
    EXPECT_EQ((money(max) + money(1)).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((money(min) - money(1)).GetStatus(), COleCurrency::invalid);
    // The negative range is one count longer than the positive one, so the negated minimum has no
    // count.
    EXPECT_EQ((-money(min)).GetStatus(), COleCurrency::invalid);
    // max / 2 + 1 is 2^62; doubled it is 2^63, one past the maximum.
    EXPECT_EQ((money(max / 2 + 1) * 2).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((money(5) / 0).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((money(max) + money(0)).GetStatus(), COleCurrency::valid);

    COleCurrency nul;
    nul.SetStatus(COleCurrency::null);
    EXPECT_EQ((nul + money(1)).GetStatus(), COleCurrency::null);
    COleCurrency bad = money(max) + money(1);
    // Invalid outranks null when the two meet in a sum.
    EXPECT_EQ((bad + nul).GetStatus(), COleCurrency::invalid);
    EXPECT_TRUE(money(-1) < money(0));
    EXPECT_FALSE(nul == money(0));
}

TEST(COleCurrency, ConvertsFromDoubleWithHalfToEvenAndRefusesWhatDoesNotFit)
{
    EXPECT_EQ(COleCurrency::FromDouble(1.5).m_cur.int64, 15000);
    EXPECT_EQ(COleCurrency::FromDouble(-2.25).m_cur.int64, -22500);
    EXPECT_EQ(COleCurrency::FromDouble(0.00125).m_cur.int64, 12); // 12.5 ten-thousandths: to even
    EXPECT_EQ(COleCurrency::FromDouble(922337203685477.0).GetStatus(), COleCurrency::valid);
    EXPECT_EQ(COleCurrency::FromDouble(1e15).GetStatus(), COleCurrency::invalid);
    // Near the ends the count is exact, and a value just past the range does not fit.
    EXPECT_EQ(COleCurrency::FromDouble(-922337203685477.5).m_cur.int64, -9223372036854775000LL);
    EXPECT_EQ(COleCurrency::FromDouble(922337203685477.5).m_cur.int64, 9223372036854775000LL);
    // Doubles of this size lie 0.125 apart, so .625 is the next one after .5. Its count ends in
    // 6250, past the limit that ends in 5807.
    EXPECT_EQ(COleCurrency::FromDouble(-922337203685477.625).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(COleCurrency::FromDouble(922337203685477.625).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(COleCurrency::FromDouble(std::nan("")).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(money(-12500).ToDouble(), -1.25);
}

TEST(COleCurrency, TextInTheNamedLocale)
{
    EXPECT_EQ(money(12345000).Format(0, LCID_RUSSIAN), QStringLiteral("1234,5"));
    EXPECT_EQ(money(12345000).Format(0, LCID_ENGLISH_US), QStringLiteral("1234.5"));
    COleCurrency c;
    ASSERT_TRUE(c.ParseCurrency(QStringLiteral("1 234,56"), 0, LCID_RUSSIAN));
    EXPECT_EQ(c.m_cur.int64, 12345600);
    ASSERT_TRUE(c.ParseCurrency(QStringLiteral("-$1,234.56789"), 0, LCID_ENGLISH_US));
    // 1234.56789 is 12345678.9 counts, rounded to 12345679.
    EXPECT_EQ(c.m_cur.int64, -12345679);
    EXPECT_FALSE(c.ParseCurrency(QStringLiteral("12 руб"), 0, LCID_RUSSIAN));
    EXPECT_EQ(c.GetStatus(), COleCurrency::invalid);
    EXPECT_FALSE(c.ParseCurrency(QString(), 0, LCID_RUSSIAN));
    // Text round trip at the range edges.
    for (LONGLONG count : {std::numeric_limits<LONGLONG>::max(), std::numeric_limits<LONGLONG>::min(), LONGLONG(-1)}) {
        COleCurrency back;
        // The minimum is the hard case: its digits without the sign are one more than the largest
        // positive count.
        ASSERT_TRUE(back.ParseCurrency(money(count).Format(0, LCID_RUSSIAN), 0, LCID_RUSSIAN));
        EXPECT_EQ(back.m_cur.int64, count);
    }
}

} // namespace
