// The general ledger, an account's balance, the journal of operations and the register of
// documents on the small book of reportbook.h, on both engines.

#include "data/reports/repledgers.h"
#include "data/reports/tests/reportbook.h"

#include <vector>

namespace repledgers_test {

using Rows = std::vector<std::vector<qint64>>;

struct Ledger : DBC_GLEDGER_QUERY {
    Rows rows; // month, side, corresponding account, roubles
    void Next(REP_GLEDGER_ITEM& item) override
    {
        rows.push_back({item.Long3, item.Long2, item.Long1, CY(item.Sum).int64 / 10000});
    }
};

struct Journal : DBC_REPJOURNAL_QUERY {
    Rows rows; // operation, debit, credit, roubles
    QStringList names;
    void Next(REP_JOURNAL_ITEM& item) override
    {
        rows.push_back({item.Long3, item.Long1, item.Long2, CY(item.Sum).int64 / 10000});
        names << item.Text1.toQString();
    }
};

struct Register : DBC_DOCLIST_REPORT {
    std::vector<REP_DOCLIST_ITEM> rows;
    void Next(REP_DOCLIST_ITEM& item) override { rows.push_back(item); }
    std::vector<long> ids() const
    {
        std::vector<long> out;
        for (const auto& r : rows)
            out.push_back(r.Long1);
        return out;
    }
};

class ReportLedgersTest : public ReportBookTest {};
ZDB_BOTH_ENGINES(ReportLedgersTest);

TEST_P(ReportLedgersTest, TheGeneralLedgerOfAnAccountWithItsBalances)
{
    Ledger g;
    g.Long1 = k51;
    g.DateFrom = COleDateTime(kJan1 - 20); // 12.12.2025
    g.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(g.Query());
    // Sub-accounts of 60 count as 60 itself.
    EXPECT_EQ(g.rows, (Rows{{202512, 1, k90, 1000},
                            {202512, 2, k60, 40},
                            {202601, 1, k60, 50},
                            {202601, 2, k50, 300},
                            {202601, 2, k60, 200}}));
    g.Long2 = 1; // as posted
    g.rows.clear();
    ASSERT_TRUE(g.Query());
    EXPECT_EQ(g.rows[2], (std::vector<qint64>{202601, 1, k602, 50}));

    // Balances at the start of a day, debit positive; the account's sub-accounts included.
    const struct {
        long account;
        double day;
        qint64 balance;
    } kCases[] = {{k51, kJan1, 960}, {k51, kJan31 + 1, 510}, {k60, kJan31 + 1, 190}, {k90, kJan1, -1000}, {k50, kJan1, 0}};
    for (const auto& c : kCases) {
        Ledger s;
        s.Long1 = c.account;
        s.DateFrom = COleDateTime(c.day);
        COleCurrency balance = COleCurrency::FromInt64(123);
        ASSERT_TRUE(s.QuerySaldo(balance));
        EXPECT_EQ(CY(balance).int64, c.balance * 10000) << c.account << " " << c.day;
        EXPECT_EQ(balance.GetStatus(), COleCurrency::valid);
        EXPECT_TRUE(s.rows.empty());
    }
}

TEST_P(ReportLedgersTest, TheJournalOfOperations)
{
    Journal j;
    j.DateFrom = COleDateTime(kJan1);
    j.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(j.Query());
    EXPECT_EQ(j.rows, (Rows{{2, k50, k51, 300}, {3, k601, k51, 200}, {4, k51, k602, 50}})); // not 6, a draft
    EXPECT_EQ(j.names, QStringList({"Операция 2", "Операция 3", "Операция 4"}));

    j.Long2 = k60; // the transactions of 60 and its sub-accounts
    j.rows.clear();
    ASSERT_TRUE(j.Query());
    EXPECT_EQ(j.rows, (Rows{{3, k601, k51, 200}, {4, k51, k602, 50}}));

    j.Short1 = 9; // no such list: refused and reported once
    EXPECT_FALSE(j.Query());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(ReportLedgersTest, TheRegisterOfDocuments)
{
    Register r;
    r.DateFrom = COleDateTime(kJan1);
    r.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(r.Query());
    EXPECT_EQ(r.ids(), (std::vector<long>{2, 3, 6, 4})); // the draft too, by date
    EXPECT_EQ(r.rows[2].Short1, 1);
    EXPECT_EQ(r.rows[0].Value2.vt, VT_DATE);
    EXPECT_EQ(r.rows[0].Value2.date, 46027);
    EXPECT_EQ(r.rows[0].Value1.vt, VT_EMPTY); // no sum: NULL as delivered
    EXPECT_EQ(r.rows[0].Text1.toQString(), QStringLiteral("Операция 2"));
    EXPECT_EQ(r.rows[0].Long2, 30);

    Register done;
    done.Option = true;
    done.Long1 = 30;
    done.DateFrom = COleDateTime(kJan1);
    done.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(done.Query());
    EXPECT_EQ(done.ids(), (std::vector<long>{2, 3, 4}));
}

} // namespace repledgers_test
