/*
 * Tests the conversion of typed text to numbers and the rounding of doubles and currency amounts
 * to a step. Doubles are checked first with a tolerance and then for exact equality on money-like
 * values, while currency is checked on its integer counts. Each rounding test ends with values at
 * the edge of the type's range.
 */
#include "base/foundation/numbers.h"

#include "base/foundation/tests/qstringprint.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <limits>

namespace {

TEST(StringToNumber, TypedNumbers)
{
    // Blanks and letters are passed over, and "-" or "=" after a digit acts as a decimal mark. In
    // "--5" the first dash is the sign and the second the decimal mark, giving -0.5.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {" -1 234,5", -1234.5},
        {"12-5", 12.5},
        {"12=5", 12.5},
        {"1,5", 1.5},
        {"1,234.50", 1234.5}, // comma groups, point is decimal
        {"1.234,50", 1234.5}, // and the other way round
        {"1,234,567.89", 1234567.89},
        {"1 234 567", 1234567},
        {"1.2.3", 1.2}, // a second decimal mark ends the number
        {"12 руб. 50", 12.5},
        {"--5", -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(extStringToDouble(QString::fromUtf8(c.text)), c.value);
    }
    EXPECT_EQ(extStringToLong(QStringLiteral("  -42abc")), -42);
    // Unlike the double version, this one stops at the first character that is not a digit, blanks
    // included.
    EXPECT_EQ(extStringToLong(QStringLiteral("7 000")), 7);
    EXPECT_EQ(extStringToLong(QString()), 0);
    // Values beyond the range of LONG stop at its limits instead of wrapping round.
    EXPECT_EQ(extStringToLong(QStringLiteral("99999999999")), std::numeric_limits<LONG>::max());
    EXPECT_EQ(extStringToLong(QStringLiteral("-99999999999")), std::numeric_limits<LONG>::min());
}

TEST(RoundDouble, ToSteps)
{
    // Halves go away from zero, and a step of 0 or less returns the value as it is. 7 by 5 is 1.4
    // steps and gives 5; 7.5 is 1.5 steps and gives 10.
    struct Case {
        double value, step, result;
    } cases[] = {
        {2.5, 1, 3},  {-2.5, 1, -3},      {1.234, 0.01, 1.23}, {1.235, 0.01, 1.24}, {7, 5, 5},
        {7.5, 5, 10}, {1.26, 0.05, 1.25}, {3.3, 0, 3.3},       {3.3, -1, 3.3},      {0.0049, 0.01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(extRoundDouble(c.value, c.step), c.result, 1e-9);
    }
    // Ordinary amounts of 1 to 15 integer digits to cents, each tie decided on the decimal it is
    // written as, not on the binary value a hair above or below it.
    const Case amounts[] = {
        {1.005, 0.01, 1.01},
        {2.675, 0.01, 2.68},
        {-1.005, 0.01, -1.01},
        {12.345, 0.01, 12.35},
        {12.3449, 0.01, 12.34},
        {100.125, 0.01, 100.13},
        {4095.995, 0.01, 4096},
        {10000.004, 0.01, 10000},
        {395592.8052, 0.01, 395592.81},
        {395592.805, 0.01, 395592.81},
        {5285656.5874, 0.01, 5285656.59},
        {5285656.585, 0.01, 5285656.59},
        {12345678.994999, 0.01, 12345678.99},
        {987654321.005, 0.01, 987654321.01},
        {1234567890.125, 0.01, 1234567890.13},
        {98765432109.115, 0.01, 98765432109.12},
        {123456789012.345, 0.01, 123456789012.35},
        {1234567890123.455, 0.01, 1234567890123.46},
        {12345678901234.5, 0.01, 12345678901234.5},
        {123456789012345.6, 0.01, 123456789012345.6},
        {123456789012345.6, 1, 123456789012346},
        {0.125, 0.05, 0.15},
        {0.1 + 0.2, 0.1, 0.3},
    };
    for (const Case& c : amounts) {
        // 17 digits tell any two doubles apart, so a failure shows the exact value used.
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.value << " by " << c.step);
        // Exact equality: the result must be the very double that the decimal literal gives. 1.005
        // is stored slightly below the tie, yet must round up to 1.01.
        EXPECT_EQ(extRoundDouble(c.value, c.step), c.result);
    }
    // Scaling a small step up must not overflow the value into NaN.
    EXPECT_EQ(extRoundDouble(1e308, 0.01), 1e308);
    // 1e308 divided by 0.5 is beyond the largest double, so the count of steps would be infinite.
    EXPECT_EQ(extRoundDouble(-1e308, 0.5), -1e308);
    // The step is so small that 5 divided by it overflows as well.
    EXPECT_NEAR(extRoundDouble(5, 1e-320), 5, 1e-9);
}

TEST(RoundCurrency, ExactOnTheCounts)
{
    // All three are counts of ten-thousandths. 12346 by 3 is 4115.33 steps and falls to 12345;
    // 12347 is 4115.67 and rises to 4116 steps, 12348. The last row is already a multiple of 100
    // and must pass unchanged close to the 64-bit limit.
    struct Case {
        qint64 amount, step, result;
    } cases[] = {
        {12345, 100, 12300}, // 1.2345 by 0.01
        {12350, 100, 12400}, // 1.235
        {-12350, 100, -12400},
        {25000, 10000, 30000}, // 2.5 by 1
        {70000, 50000, 50000},
        {12345, 3, 12345}, // by 0.0003: 4115 steps exactly
        {12346, 3, 12345},
        {12347, 3, 12348},
        {12345, 0, 12345},
        {12345, -100, 12345},
        // Above 922 million units the old scaling by a million overflowed.
        {50000000001250LL, 100, 50000000001300LL},
        {-9000000000000049LL, 100, -9000000000000000LL},
        {9223372036854775800LL, 100, 9223372036854775800LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const COleCurrency r = extRoundCurrency(COleCurrency::FromInt64(c.amount), COleCurrency::FromInt64(c.step));
        EXPECT_EQ(r.GetStatus(), COleCurrency::valid);
        EXPECT_EQ(r.m_cur.int64, c.result);
    }
    // The largest count ends in 5807, over half of the step of 10000, so it rounds up past the
    // 64-bit range and the result must be marked invalid.
    const COleCurrency over = extRoundCurrency(COleCurrency::FromInt64(INT64_MAX), COleCurrency::FromInt64(10000));
    EXPECT_EQ(over.GetStatus(), COleCurrency::invalid);
}

} // namespace
