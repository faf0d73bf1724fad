/*
 * Checks money arithmetic on raw counts, where 10000 is one unit, so that rounding and range
 * limits show to the last digit. Products and netting run through tables of cases, quotients one
 * by one. The status is checked beside the count because an operation that fails says so only
 * through its status.
 */
#include <gtest/gtest.h>

#include "base/automation/currencyops.h"

namespace {

COleCurrency cy(LONGLONG count)
{
    return COleCurrency::FromInt64(count);
}

TEST(CurrencyOps, ProductTruncatesAndRefusesOverflow)
{
    struct Case {
        LONGLONG a, b, count;
        COleCurrency::CurrencyStatus status;
    };
    // The last row multiplies to 2^63, one past the largest signed 64-bit count.
    const Case cases[] = {
        {30000, 25000, 75000, COleCurrency::valid}, // 3 x 2.5 = 7.5
        {1, 1, 0, COleCurrency::valid}, // 0.0001 x 0.0001 truncates to 0
        {-30000, 25000, -75000, COleCurrency::valid},
        {-1, 9999, 0, COleCurrency::valid}, // toward zero, not down
        {-3, 10001, -3, COleCurrency::valid},
        {LONGLONG(1) << 31, LONGLONG(1) << 31, 461168601842738, COleCurrency::valid}, // 2^62 / 10000
        {LONGLONG(1) << 32, LONGLONG(1) << 32, 0, COleCurrency::invalid}, // product past 64 bits
        {INT64_MIN, -1, 0, COleCurrency::invalid},
    };
    for (const Case& c : cases) {
        COleCurrency r = cy(c.a) * cy(c.b);
        EXPECT_EQ(r.GetStatus(), c.status) << c.a << " x " << c.b;
        // An invalid result promises no count, so the 0 in those rows is a filler and is not
        // compared.
        if (c.status == COleCurrency::valid) {
            EXPECT_EQ(r.m_cur.int64, c.count) << c.a << " x " << c.b;
        }
    }
    // 1 x 1 is far from overflowing, so only the invalid operand can make this result invalid.
    COleCurrency bad = cy(10000);
    bad.SetStatus(COleCurrency::invalid);
    EXPECT_EQ((bad * cy(10000)).GetStatus(), COleCurrency::invalid);
    // Starting from 3 and not from 0 tells the outcomes apart: multiplying that count would give
    // 75000.
    COleCurrency empty = cy(30000);
    empty.SetStatus(COleCurrency::null); // an empty quantity: nothing to pay, not an error
    COleCurrency r = empty * cy(25000);
    EXPECT_EQ(r.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(r.m_cur.int64, 0);
}

TEST(CurrencyOps, QuotientGoesThroughDoubles)
{
    COleCurrency q = cy(100000) / cy(40000); // 10 / 4
    EXPECT_EQ(q.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(q.m_cur.int64, 25000);
    EXPECT_EQ((cy(10000) / cy(30000)).m_cur.int64, 3333); // 1/3 to four places
    // In doubles 10 / 0 is an infinity and 0 / 0 a NaN; neither converts to money.
    EXPECT_EQ((cy(100000) / cy(0)).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((cy(0) / cy(0)).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((cy(INT64_MAX) / cy(1)).GetStatus(), COleCurrency::invalid); // too large for money
}

TEST(CurrencyOps, CollapseNetsIntoOneSide)
{
    struct Case {
        LONGLONG debit, credit, debitAfter, creditAfter;
    };
    // In the last row -100 - 0 is below zero, so the negative debit turns into a credit of 100.
    const Case cases[] = {
        {1000000, 300000, 700000, 0},
        {300000, 1000000, 0, 700000},
        {500000, 500000, 0, 0},
        {-100, 0, 0, 100},
    };
    for (const Case& c : cases) {
        COleCurrency d = cy(c.debit), k = cy(c.credit);
        extCollapseCurrency(d, k);
        EXPECT_EQ(d.m_cur.int64, c.debitAfter);
        EXPECT_EQ(k.m_cur.int64, c.creditAfter);
    }
}

} // namespace
