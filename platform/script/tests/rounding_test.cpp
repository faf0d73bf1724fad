/*
 * Checks roundHalfEven on doubles and roundCurrencyHalfEven on counts of ten-thousandths. For
 * doubles, thousands of generated values are compared with exactDecimalRound, which works on
 * decimal text instead of binary arithmetic, so that the two are unlikely to share a mistake.
 * Tables of fixed cases then cover ties, huge and tiny values, digit counts beyond the precision
 * of the type, and the ends of the 64-bit range. Results are compared exactly, without a
 * tolerance.
 */
#include "platform/script/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace vbs;

namespace {

// The expected result by another road: the double's exact decimal expansion (printf prints all of
// it: the values here have fewer than 130 binary places), rounded half to even on its digits as text, then read
// back as the nearest double.
double exactDecimalRound(double x, int digits)
{
    // Room for the whole digits, the point and 130 decimals; the tests pass values of at most
    // fifteen whole digits. The resize then cuts the text to the length that snprintf returns.
    std::string text(200, '\0');
    text.resize(std::snprintf(text.data(), text.size(), "%.130f", std::fabs(x)));
    const size_t point = text.find('.');
    // The kept digits are joined without the point: 0.375 to 2 digits gives kept "037" and a
    // dropped part that starts with 5 and goes on with zeros. That is a tie, and the odd 7 makes
    // it round up to "038". For 0.125 the kept "012" ends in an even digit and stays.
    std::string kept = text.substr(0, point) + text.substr(point + 1, digits);
    const std::string dropped = text.substr(point + 1 + digits);
    const bool pastHalf =
        dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = dropped[0] == '5' && !pastHalf;
    if (pastHalf || (tie && (kept.back() - '0') % 2 == 1)) {
        // Adds one to the decimal text, turning trailing nines into zeros. 9.96 to 1 digit keeps
        // "99", which becomes "00" and then "100" with the new leading 1; read with the exponent
        // -1 that is 10.
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    // The exponent puts the point back: "038" with two digits is read as 038e-2, which is 0.38.
    const double r = std::strtod((kept + "e-" + std::to_string(digits)).c_str(), nullptr);
    return x < 0 ? -r : r;
}

TEST(RoundHalfEven, AgreesWithExactDecimalRounding)
{
    // Amounts as they are typed (one to fifteen whole digits, up to six decimals) and numbers
    // made of a few binary digits, whose halves are exact ties.
    std::mt19937_64 random(20261217);
    int checked = 0;
    for (int wholeDigits = 1; wholeDigits <= 15; ++wholeDigits) {
        for (int i = 0; i < 1500; ++i) {
            const int decimals = 1 + int(random() % 6);
            std::uniform_int_distribution<long long> whole(0, (long long)std::pow(10.0, wholeDigits) - 1);
            std::uniform_int_distribution<long long> fraction(0, (long long)std::pow(10.0, decimals) - 1);
            char text[64];
            // The fraction is padded with zeros to its full width: 5 with three decimals is
            // written .005, where an unpadded 5 would mean .5. One value in three is negative.
            std::snprintf(text, sizeof text, "%s%lld.%0*lld", i % 3 == 0 ? "-" : "", whole(random), decimals,
                          fraction(random));
            const double x = std::strtod(text, nullptr);
            const int digits = int(random() % 5);
            SCOPED_TRACE(std::string(text) + " to " + std::to_string(digits));
            EXPECT_EQ(roundHalfEven(x, digits), exactDecimalRound(x, digits));
            ++checked;
        }
    }
    for (int i = 0; i < 3000; ++i) {
        // A whole number from -50000 to 49999 divided by a power of two up to 2^11. 5 / 2 = 2.5 is
        // such a value, an exact tie when rounded to 0 digits.
        const double x = std::ldexp(double(random() % 100000) - 50000, -int(random() % 12));
        const int digits = int(random() % 4);
        SCOPED_TRACE(std::to_string(x) + " to " + std::to_string(digits));
        EXPECT_EQ(roundHalfEven(x, digits), exactDecimalRound(x, digits));
        ++checked;
    }
    // 15 lengths times 1500 values, plus 3000 binary ones.
    EXPECT_EQ(checked, 25500);
}

TEST(RoundHalfEven, Edges)
{
    struct Case {
        double x;
        int digits;
        double expected;
    } cases[] = {
        {5285656.5874, 2, 5285656.59},
        {395592.8052, 2, 395592.81},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {2.675, 2, 2.67}, // 2.675 is a little below it in binary
        {1e300, 20, 1e300},
        {1.5, 400, 1.5},
        {4.9e-324, 2, 0},
        {0.1, 30, 0.1},
        {123456789012345.6, 0, 123456789012346},
        {9007199254740993.0, 0, 9007199254740993.0},
        {0.5, 0, 0},
        {1.5, 0, 2},
        {0.05, 1, 0.1}, // 0.05 is above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " to " + std::to_string(c.digits));
        EXPECT_EQ(roundHalfEven(c.x, c.digits), c.expected);
    }
    // NaN is unequal to itself, so EXPECT_EQ can't be used for it.
    EXPECT_TRUE(std::isnan(roundHalfEven(NAN, 2)));
    EXPECT_EQ(roundHalfEven(INFINITY, 2), INFINITY);
}

TEST(RoundCurrencyHalfEven, OnTheCount)
{
    // Counts are ten-thousandths: 25000 is 2.5 and goes to 2, which is 20000, while 35000 is 3.5
    // and goes to 4. With 3 digits 12345 (1.2345) goes to 12340. With 4 digits or more there is
    // nothing to round away.
    struct Case {
        qint64 count;
        int digits;
        qint64 expected;
    } cases[] = {
        {9223372036854774000LL, 0, 9223372036854770000LL}, // 922337203685477.4
        {25000, 0, 20000},
        {35000, 0, 40000},
        {-25000, 0, -20000},
        {12345, 3, 12340},
        {12355, 3, 12360},
        {12345, 4, 12345},
        {12345, 9, 12345},
        {INT64_MIN, 0, INT64_MIN + 5808}, // -922337203685477.5808 to -922337203685478 leaves the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        qint64 out = 0;
        const bool inRange = roundCurrencyHalfEven(c.count, c.digits, out);
        // For the smallest count just the reported failure is checked.
        if (c.count == INT64_MIN) {
            EXPECT_FALSE(inRange);
            continue;
        }
        EXPECT_TRUE(inRange);
        EXPECT_EQ(out, c.expected);
    }
    qint64 out = 0;
    EXPECT_FALSE(roundCurrencyHalfEven(INT64_MAX, 0, out)); // .5807 rounds up past the end
    // With 4 digits nothing is rounded, so even the smallest count stays in range and comes back
    // unchanged.
    EXPECT_TRUE(roundCurrencyHalfEven(INT64_MIN, 4, out));
    EXPECT_EQ(out, INT64_MIN);
}

} // namespace
