/*
 * Pins down the order of account codes, first pair by pair and then as the sort of a whole chart,
 * where the off-balance flag outranks the code.
 */
#include "database/reference/codeorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

TEST(AccountCodeOrder, SegmentsCompareAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"10.2", "10.10", -1},
        {"10.10", "10.11", -1},
        {"10.1", "10.2", -1},
        {"9", "010", -1},
        {"01", "010", -1},
        {"001", "01", -1}, // the same value: the plain text decides
        {"10", "10.1", -1}, // a code before its sub-accounts
        {"10", "10", 0},
        {"60a", "60B", -1}, // letters without regard to case
        {"60", "60a", -1},
        {"60.1", "60a", -1}, // a number before a letter or a point
        {"99999999999999999999", "100000000000000000000", -1}, // beyond 64 bits
        {"", "01", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(extCompareAccountCodes(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order);
        // The swapped call must give the exact opposite, so an order that holds one way only fails
        // here; for the equal pair both calls give 0.
        EXPECT_EQ(extCompareAccountCodes(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.order);
    }
}

TEST(AccountCodeOrder, OffBalanceAccountsComeLast)
{
    struct Account {
        QString code;
        bool offBalance;
    };
    std::vector<Account> chart = {{"010", false},  {"001", true}, {"10.10", false}, {"002", true},
                                  {"10.2", false}, {"01", false}, {"90", false},    {"10.1", false}};
    // std::sort needs a strict order, so a result of 0 must count as not less.
    std::sort(chart.begin(), chart.end(), [](const Account& x, const Account& y) {
        return extCompareAccounts(x.offBalance, x.code, y.offBalance, y.code) < 0;
    });
    QStringList codes;
    for (const Account& a : chart)
        codes << a.code;
    // 001 has the smallest number but follows 90, because its account is off balance; 10.2
    // precedes 10.10 because 2 is less than 10.
    EXPECT_EQ(codes.join(u' ').toStdString(), "01 010 10.1 10.2 10.10 90 001 002");
}

} // namespace
