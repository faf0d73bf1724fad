// The report data sets on the small book of reportbook.h, whose figures are worked out by hand,
// on both engines; the choice of procedure, the refusal of a foreign one, and the progress steps.

#include "data/reports/repdata.h"
#include "data/session/sysparams.h"
#include "data/reports/tests/reportbook.h"
#include "database/totals.h"

#include <vector>

namespace {

// Currency values are integers in ten-thousandths, so 200 roubles are 2000000.
qint64 rub(qint64 roubles)
{
    return roubles * 10000;
}

// The result is in ten-thousandths, not hundredths. A value of another type fails the test, but
// the function still goes on to read cyVal.
qint64 cents(const VARIANT& v)
{
    EXPECT_EQ(v.vt, VT_CY);
    return v.cyVal.int64;
}

// Starting at 250 tells the outcomes apart: 100 means the meter was set to 100, 350 that it was
// advanced by 100, and 250 that it was left alone.
struct Meter : CRepMeter {
    int pos = 250;
    int GetPos() const override { return pos; }
    void SetPos(int p) override { pos = p; }
};

// The division to whole roubles drops any fraction, which the figures of the small book do not
// have.
struct BalanceRows : DBC_BALANCE_QUERY {
    std::vector<std::vector<qint64>> rows; // account, level, summing, 6 figures in roubles
    void Next(REP_BALANCE_ITEM& item, int) override
    {
        std::vector<qint64> row{item.Long1, item.Short1, item.Short2};
        for (const COleVariant* v : {&item.Value1, &item.Value2, &item.Value3, &item.Value4, &item.Value5, &item.Value6})
            row.push_back(cents(*v) / 10000);
        rows.push_back(row);
    }
};

struct ChessRows : DBC_REPCHESS_QUERY {
    std::vector<std::vector<qint64>> rows;
    void Next(REPCHESS_ITEM& item) override { rows.push_back({item.Long1, item.Long2, CY(item.Sum).int64 / 10000}); }
};

// One vector for each callback, so a test can run several of the queries on one object. The cast
// of the date keeps the day and drops a time; a turn is stored as sum, account, then 1 for debit
// or 2 for credit.
struct SynthRows : DBC_SYNT_REPORT {
    std::vector<std::vector<qint64>> rows, turns, rems;
    void Next(REP_SYNTH_ITEM& item) override
    {
        rows.push_back({qint64(item.Date.m_dt), item.Long1, item.Long2, CY(item.Sum).int64 / 10000});
    }
    void NextRem(COleCurrency& debit, COleCurrency& credit) override
    {
        rems.push_back({CY(debit).int64 / 10000, CY(credit).int64 / 10000});
    }
    void NextTurn(bool debit, COleCurrency& sum, long account) override
    {
        turns.push_back({CY(sum).int64 / 10000, account, debit ? 1 : 2});
    }
};

struct CrossRows : DBC_REPCROSS_QUERY {
    std::vector<REP_CROSS_ITEM> rows;
    void Next(REP_CROSS_ITEM& item) override { rows.push_back(item); }
};

} // namespace

class ReportDataTest : public ReportBookTest {};
ZDB_BOTH_ENGINES(ReportDataTest);

// Account 51 shows how the figures arise: it opens with 1000 - 40 = 960, turns over 50 in debit
// and 300 + 200 = 500 in credit, and closes with 960 + 50 - 500 = 510. Account 60 closes with 200
// in debit from 60.1 and 10 in credit from 60.2 (40 - 50), not with the net 190.
TEST_P(ReportDataTest, TheTrialBalanceOfJanuary)
{
    REP_BALANCE_QUERY q;
    q.Long1 = 100;
    q.Mode = 1;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    Meter meter;
    q.Meter = &meter;
    BalanceRows b;
    ASSERT_TRUE(b.Query(q));
    // account, level, sums sub-accounts, opening Dr/Cr, turnover Dr/Cr, closing Dr/Cr
    const std::vector<std::vector<qint64>> expected = {
        {k50, 1, 0, 0, 0, 300, 0, 300, 0},    {k51, 1, 0, 960, 0, 50, 500, 510, 0},
        {k60, 1, 1, 40, 0, 200, 50, 200, 10}, // its sub-accounts' sides, unfolded
        {k601, 2, 0, 0, 0, 200, 0, 200, 0},   {k602, 2, 0, 40, 0, 0, 50, 0, 10},
        {k90, 1, 0, 0, 1000, 0, 0, 0, 1000},
    };
    EXPECT_EQ(b.rows, expected);
    // The top-level rows balance: each debit column equals its credit column.
    qint64 totals[6] = {};
    // Rows of level 2 are already contained in account 60; adding them as well would make the
    // opening debit 1040 against a credit of 1000.
    for (const auto& row : b.rows)
        if (row[1] == 1)
            for (int i = 0; i < 6; ++i)
                totals[i] += row[3 + i];
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(totals[2], totals[3]);
    EXPECT_EQ(totals[4], totals[5]);
    EXPECT_EQ(meter.pos, 100);

    // Another chart has none of these accounts.
    q.Long1 = 999;
    BalanceRows other;
    ASSERT_TRUE(other.Query(q));
    EXPECT_TRUE(other.rows.empty());
}

// An account whose period has no figure (its earlier turnovers net to nothing) shows no row, and the
// off-balance accounts follow the balance's own although their codes sort first.
TEST_P(ReportDataTest, TheTrialBalanceLeavesOutEmptyAccountsAndEndsWithOffBalanceOnes)
{
    // Account 175 gets a debit and a credit of 100 on 46011, before January, so it opens at zero
    // and has no turnover. Account 110 gets a single debit of 25 within January, with no credit
    // account.
    exec("INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid, acc_s_type) VALUES "
         "(175, 2, 'Расчёты с учредителями', '75', '{H}', 2), (110, 0, 'Арендованные средства', '001', '{I}', 3)");
    exec("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) VALUES "
         "(1, 175, 100,0,0,0,0,0,0,0), (1, 110, 100,0,0,0,0,0,0,0)");
    exec("INSERT INTO transactions (tr_id, op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum) VALUES "
         "(20, 1, 0, 2, 46011, 2, 175, 190, 1000000), (21, 1, 0, 3, 46011, 2, 151, 175, 1000000), "
         "(22, 3, 0, 2, 46032, 2, 110, NULL, 250000)");
    // SetUp built the totals before these transactions were inserted by plain SQL, so they are
    // built again ahead of the query.
    zdb::totals::rebuild(*conn_);
    REP_BALANCE_QUERY q;
    q.Long1 = 100;
    q.Mode = 1;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    BalanceRows b;
    ASSERT_TRUE(b.Query(q));
    std::vector<qint64> accounts;
    for (const auto& row : b.rows)
        accounts.push_back(row[0]);
    EXPECT_EQ(accounts, (std::vector<qint64>{k50, k51, k60, k601, k602, k90, 110}));
    EXPECT_EQ(b.rows.back(), (std::vector<qint64>{110, 1, 0, 0, 0, 25, 0, 25, 0}));
}

// In mode 2 Long1 carries the currency, not the chart. Only T1 (10 USD) and T2 (3 USD) have
// currency amounts, so account 51 goes from 10 to 7 and account 60 has no row.
TEST_P(ReportDataTest, TheTrialBalanceInACurrency)
{
    REP_BALANCE_QUERY q;
    q.Long1 = 5;
    q.Mode = 2;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    BalanceRows b;
    ASSERT_TRUE(b.Query(q));
    const std::vector<std::vector<qint64>> expected = {
        {k50, 1, 0, 0, 0, 3, 0, 3, 0},
        {k51, 1, 0, 10, 0, 0, 3, 7, 0},
        {k90, 1, 0, 0, 10, 0, 0, 0, 10},
    };
    EXPECT_EQ(b.rows, expected);
}

// A row is debit account, credit account and sum. With Long2 at 1 the sub-accounts 601 and 602
// appear as 60, while the sums stay the same.
TEST_P(ReportDataTest, TheChessSheetPerAccountAndRolledUp)
{
    REPCHESS_QUERY q;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    ChessRows perAccount;
    Meter meter;
    ASSERT_TRUE(perAccount.Query(q, &meter));
    EXPECT_EQ(perAccount.rows, (std::vector<std::vector<qint64>>{{k50, k51, 300}, {k51, k602, 50}, {k601, k51, 200}}));
    EXPECT_EQ(meter.pos, 100);

    q.Long2 = 1;
    ChessRows rolled;
    ASSERT_TRUE(rolled.Query(q, nullptr));
    EXPECT_EQ(rolled.rows, (std::vector<std::vector<qint64>>{{k50, k51, 300}, {k51, k60, 50}, {k60, k51, 200}}));
}

TEST_P(ReportDataTest, TheAnalysisOfAnAccount)
{
    REP_SYNTH_QUERY q;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    q.Long1 = k51;
    SynthRows s;
    ASSERT_TRUE(s.QueryTurn(q));
    // Account 51 is debited once, by T4 against 602, and credited by T2 and T3.
    EXPECT_EQ(s.turns, (std::vector<std::vector<qint64>>{{50, k602, 1}, {300, k50, 2}, {200, k601, 2}}));

    // 60 with its sub-accounts, by day and by month.
    q.Long1 = k60;
    ASSERT_TRUE(s.Query(q));
    // T3 and T4 are stored with a time of day (46032.75 and 46053.9), yet the rows carry the bare
    // day.
    EXPECT_EQ(s.rows, (std::vector<std::vector<qint64>>{{46032, k51, 1, 200}, {46053, k51, 2, 50}}));
    q.Long2 = 1;
    s.rows.clear();
    ASSERT_TRUE(s.Query(q));
    // Grouped by month, both rows carry 46023, the first day of January.
    EXPECT_EQ(s.rows, (std::vector<std::vector<qint64>>{{46023, k51, 1, 200}, {46023, k51, 2, 50}}));

    // Balances: at the start of 1 January, at the end of 31 January, and of one agent.
    const struct {
        long agent, atEnd;
        double day;
        qint64 debit, credit;
    } kCases[] = {{0, 0, kJan1, 40, 0}, {0, 1, kJan31, 190, 0}, {11, 1, kJan31, 0, 10}, {10, 0, kJan31, 200, 0}};
    // Unlike the trial balance, QueryRem nets the sub-accounts: 40 + 200 - 50 = 190 at the end of
    // January. Agent 11 alone has 40 - 50, a credit of 10, and agent 10 has the 200 of T3.
    for (const auto& c : kCases) {
        REP_SYNTH_QUERY r;
        r.Long1 = k60;
        r.Long2 = c.agent;
        r.Long4 = c.atEnd;
        r.DateFrom = COleDateTime(c.day);
        SynthRows rem;
        ASSERT_TRUE(rem.QueryRem(r));
        EXPECT_EQ(rem.rems, (std::vector<std::vector<qint64>>{{c.debit, c.credit}})) << c.agent << " " << c.atEnd;
    }
}

// Within January agent 10 has only T3, a debit in Sum1, and agent 11 only T4, a credit in Sum2.
// T7, also of agent 11, falls on 31 December and stays out.
TEST_P(ReportDataTest, TheCrossTableByAgents)
{
    REP_CROSS_QUERY q;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    q.Long1 = k60;
    q.Long2 = 1;
    CrossRows x;
    Meter meter;
    ASSERT_TRUE(x.Query(q, &meter));
    EXPECT_EQ(meter.pos, 350);
    // An assertion that ends the test, because the lines below index both rows.
    ASSERT_EQ(x.rows.size(), 2u);
    EXPECT_EQ(x.rows[0].Long2, 10);
    EXPECT_EQ(x.rows[0].Long3, k51);
    EXPECT_EQ(x.rows[0].Long4, 2);
    EXPECT_EQ(CY(x.rows[0].Sum1).int64, rub(200));
    EXPECT_EQ(CY(x.rows[0].Sum2).int64, 0);
    EXPECT_EQ(x.rows[0].Text1.toQString(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(x.rows[0].Text2.toQString(), QStringLiteral("51"));
    EXPECT_EQ(x.rows[0].Long1, k60);
    EXPECT_EQ(x.rows[1].Long2, 11);
    EXPECT_EQ(CY(x.rows[1].Sum2).int64, rub(50));

    // A request the procedure refuses is reported once and leaves the meter where it was.
    q.Long2 = 3;
    CrossRows bad;
    EXPECT_FALSE(bad.Query(q, &meter));
    EXPECT_EQ(meter.pos, 350);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(ReportDataTest, ACallerNamedProcedureRunsOnlyWhenItIsAReportSetOfTheSameParameters)
{
    REPCHESS_QUERY q;
    q.DateFrom = COleDateTime(kJan1);
    q.DateTo = COleDateTime(kJan31);
    // The name is accepted in capitals too, so its letter case does not matter.
    q.Proc = QStringLiteral("BP_REP_CHESS");
    ChessRows named;
    ASSERT_TRUE(named.Query(q, nullptr));
    EXPECT_EQ(named.rows.size(), 3u);
    EXPECT_TRUE(messages_.empty());

    // Each name must be refused before any row arrives: the meter stays at 250 and one message is
    // added, four in all. "bp_rep_cross" stands for a report set whose parameters differ from
    // those of the chess sheet.
    for (const char* proc : {"bp_report_delete", "bp_rep_cross", "bp_rep_chess} ?; DROP TABLE accounts --", "nope"}) {
        q.Proc = QString::fromUtf8(proc);
        ChessRows refused;
        Meter meter;
        EXPECT_FALSE(refused.Query(q, &meter)) << proc;
        EXPECT_TRUE(refused.rows.empty());
        EXPECT_EQ(meter.pos, 250);
    }
    EXPECT_EQ(messages_.size(), 4u);

    // The balance runs the caller's procedure whatever its mode.
    REP_BALANCE_QUERY b;
    // Mode 1 alone would take Long1 as a chart, as in the January test. The named procedure takes
    // it as currency 5 and gives the same three accounts as mode 2.
    b.Mode = 1;
    b.Proc = QStringLiteral("bp_rep_cbalance");
    b.Long1 = 5;
    b.DateFrom = COleDateTime(kJan1);
    b.DateTo = COleDateTime(kJan31);
    BalanceRows rows;
    ASSERT_TRUE(rows.Query(b));
    EXPECT_EQ(rows.rows.size(), 3u); // the currency's accounts
}
