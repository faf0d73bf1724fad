// The report wizard's data set on the small book of reportbook.h, on both engines: what the
// request selects, the columns, and the merging of sub-accounts.

#include "data/reports/repwizard.h"
#include "data/reports/tests/reportbook.h"

#include <vector>

namespace {

// Next only appends, so a test that runs the same object twice has to clear rows in between.
struct Wizard : CNRepWizardQuery {
    std::vector<NREPWIZ_ITEM> rows;
    void Next(NREPWIZ_ITEM& item) override { rows.push_back(item); }
    std::vector<std::vector<long>> accounts() const // transaction, debit, credit
    {
        std::vector<std::vector<long>> out;
        for (const auto& r : rows)
            out.push_back({r.Long2, r.Account1, r.Account2});
        return out;
    }
    std::vector<long> transactions() const
    {
        std::vector<long> out;
        for (const auto& r : rows)
            out.push_back(r.Long2);
        return out;
    }
};

} // namespace

class ReportWizardTest : public ReportBookTest {
protected:
    static void january(CNRepWizardQuery& q)
    {
        q.DateFrom = COleDateTime(kJan1);
        q.DateTo = COleDateTime(kJan31);
    }
};
ZDB_BOTH_ENGINES(ReportWizardTest);

TEST_P(ReportWizardTest, ANewQueryHasItsDefaultsAndTheBaseNextDiscardsRows)
{
    CNRepWizardQuery q;
    EXPECT_EQ(q.Long5, -1);
    EXPECT_EQ(q.DateFrom.m_dt, 0.0);
    // 0.0 is itself a valid COleDateTime value, so the status is checked apart from the number.
    EXPECT_EQ(q.DateFrom.GetStatus(), COleDateTime::valid);
    EXPECT_FALSE(q.MergeSubs);
    EXPECT_FALSE(q.SubsLoaded);
    january(q);
    // January has transactions to deliver, as the next test shows, so the base Next is really
    // called here and must accept rows that nobody keeps.
    EXPECT_TRUE(q.QueryAll());
}

TEST_P(ReportWizardTest, TheRequestSelectsTransactionsAndTheRowsCarryTheirDetails)
{
    Wizard all;
    january(all);
    ASSERT_TRUE(all.QueryAll());
    EXPECT_EQ(all.transactions(), (std::vector<long>{2, 3, 4})); // done only, by date

    Wizard withDrafts;
    january(withDrafts);
    withDrafts.AccountID = k50;
    // Flag1 lets drafts in, which adds transaction 6; the account leaves out 3 and 4, which do not
    // touch 50.
    withDrafts.Flag1 = true;
    withDrafts.Long3 = 5; // the dollar amounts
    ASSERT_TRUE(withDrafts.QueryAll());
    EXPECT_EQ(withDrafts.transactions(), (std::vector<long>{2, 6}));
    // CY counts ten-thousandths, so 300 is held as 3000000.
    EXPECT_EQ(CY(withDrafts.rows[0].Sum1).int64, 300 * 10000);
    EXPECT_EQ(CY(withDrafts.rows[0].Sum2).int64, 3 * 10000);
    EXPECT_EQ(CY(withDrafts.rows[1].Sum2).int64, 0); // no dollar row: zero
    EXPECT_EQ(withDrafts.rows[1].Long8, 1); // a draft

    Wizard ofAgent;
    january(ofAgent);
    ofAgent.Long1 = 10;
    ASSERT_TRUE(ofAgent.QueryAll());
    // An ASSERT, because the reference taken next needs a row to exist.
    ASSERT_EQ(ofAgent.transactions(), (std::vector<long>{3}));
    const NREPWIZ_ITEM& r = ofAgent.rows[0];
    // The fraction .75 is 18:00, so the time of day is delivered along with the date.
    EXPECT_EQ(r.Date.m_dt, 46032.75);
    EXPECT_EQ(r.Long1, 3);
    EXPECT_EQ(r.Long3, 10);
    EXPECT_EQ(r.Text1, QStringLiteral("Операция 3"));
    EXPECT_EQ(r.Text3, QStringLiteral("ООО Ромашка"));
    EXPECT_TRUE(r.Text4.isEmpty());

    Wizard againstCash; // 51 against 50 only
    january(againstCash);
    againstCash.AccountID = k51;
    // Without this corresponding account the query for 51 would give transactions 2, 3 and 4.
    againstCash.Long2 = k50;
    ASSERT_TRUE(againstCash.QueryAll());
    EXPECT_EQ(againstCash.transactions(), (std::vector<long>{2}));
}

TEST_P(ReportWizardTest, SubAccountsMergeIntoTheirAccountAndFollowAChangedAccount)
{
    Wizard plain;
    january(plain);
    plain.AccountID = k60;
    ASSERT_TRUE(plain.QueryAll());
    // Asking for 60 also finds the transactions of 601 and 602, here under their own numbers. The
    // set of sub-accounts is not loaded when nothing is to be merged.
    EXPECT_EQ(plain.accounts(), (std::vector<std::vector<long>>{{3, k601, k51}, {4, k51, k602}}));
    EXPECT_FALSE(plain.SubsLoaded);

    Wizard merged;
    january(merged);
    merged.AccountID = k60;
    merged.MergeSubs = true;
    ASSERT_TRUE(merged.QueryAll());
    // 601 and 602 are both replaced by 60, on whichever side they stand; the other account, 51, is
    // left as it is.
    EXPECT_EQ(merged.accounts(), (std::vector<std::vector<long>>{{3, k60, k51}, {4, k51, k60}}));
    EXPECT_TRUE(merged.SubsLoaded);
    // The set holds the account itself and its two sub-accounts.
    EXPECT_EQ(merged.Subs.GetCount(), 3);

    // Another account: its own sub-accounts (none) are used, not those of 60.
    merged.rows.clear();
    // The object still carries the set loaded for 60, so the query has to notice that the account
    // changed.
    merged.AccountID = k51;
    ASSERT_TRUE(merged.QueryAll());
    EXPECT_EQ(merged.Subs.GetCount(), 1);
    // 601 and 602 keep their numbers; the set left from 60 would have turned both into 60.
    EXPECT_EQ(merged.accounts(), (std::vector<std::vector<long>>{{2, k50, k51}, {3, k601, k51}, {4, k51, k602}}));
}
