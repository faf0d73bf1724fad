// Totals by method code, turnovers by ledger account and debts on the small payroll of the fixture.

#include "data/payroll/tests/reportfixture.h"
#include "data/payroll/totals.h"

// Checks three kinds of monthly sums: totals per code, turnovers per ledger account and debts per
// code. These queries take a year and a month where the other reports take period ids, and those
// that look up the period leave its id in PeriodID. Collectors copy the rows, and small comparable
// structs reduce them to the columns under test. A month that merely has no data or no period is a
// success without rows, whereas a month outside 1 to 12 or a lost data source gives false and
// messages.
class PayrollTotalsTest : public PayrollReportFixture {};
ZDB_BOTH_ENGINES(PayrollTotalsTest);

namespace {

// One collector for Query, QueryDepartment and QueryAgent, which share a row type but do not fill
// the same columns of it.
struct Totals : DBC_PREPTOTAL_QUERY {
    void OnTotalRow(PREPTOTAL_ITEM* row) override { rows.push_back(*row); }
    std::vector<PREPTOTAL_ITEM> rows;
};

struct Ledger : DBC_PREPGLEDGER_QUERY {
    void OnLedgerRow(PREPGLEDGER_ITEM* row) override { rows.push_back(*row); }
    std::vector<PREPGLEDGER_ITEM> rows;
};

struct Debts : DBC_PREPDEBTS_QUERY {
    void OnDebtRow(PREPDEBTS_ITEM* row) override { rows.push_back(*row); }
    std::vector<PREPDEBTS_ITEM> rows;
};

// A totals row as (code, whole units, workers, period, documents, last document, lines).
struct Total {
    long code;
    qint64 amount;
    long workers, period, docs, lastDoc, lines;
    bool operator==(const Total&) const = default;
};

// An amount that is not a VT_CY becomes -1, which no expected row uses, so a missing sum cannot
// pass for zero.
std::vector<Total> totalsOf(const Totals& q)
{
    std::vector<Total> out;
    for (const PREPTOTAL_ITEM& r : q.rows)
        out.push_back({r.ID, r.RepSum.vt == VT_CY ? r.RepSum.cyVal.int64 / 10000 : -1, r.RepLong1, r.RepLong2,
                       r.RepLong3, r.RepLong4, r.RepLong5});
    return out;
}

} // namespace

TEST_P(PayrollTotalsTest, TheMonthsTotalsKeepTheUnitsWorkersAndTheKind)
{
    // A unit with nobody in it separates two cases: a unit without workers gives no rows, but an
    // agent that is no unit is ignored and gives everybody's.
    const long ownCompany = unit(5, QStringLiteral("Своя фирма"), {});
    // Gives one code a value of its own, so that Long3 can be seen both filled (salary) and at 0
    // (tax).
    exec(QStringLiteral("UPDATE payroll_mtdcodes SET mc_long3 = 4 WHERE mc_id = %1").arg(salary));
    // January by code; salary is 1000 + 800 from two workers. Period and document columns stay 0
    // in this query.
    const std::vector<Total> all = {{salary, 1800, 2, 0, 0, 0, 2},
                                    {tax, 130, 1, 0, 0, 0, 1},
                                    {payout, 870, 1, 0, 0, 0, 1},
                                    {info, 70, 1, 0, 0, 0, 1}};
    struct Case {
        const char* what;
        long agent, kind, month;
        std::vector<Total> rows;
    };
    const Case cases[] = {
        {"every worker", 0, 0, 1, all},
        {"a department's workers", section, 0, 1, {{salary, 800, 1, 0, 0, 0, 1}, {info, 70, 1, 0, 0, 0, 1}}},
        {"an enterprise's workers", plant, 0, 1, all},
        {"an own company without workers", ownCompany, 0, 1, {}},
        {"a worker is no unit: every worker", petrov, 0, 1, all},
        {"an unknown agent: every worker", 99999, 0, 1, all},
        {"deductions", 0, 102, 1, {{tax, 130, 1, 0, 0, 0, 1}, {payout, 870, 1, 0, 0, 0, 1}}},
        {"the empty period", 0, 0, 3, {}},
        {"a month without a period", 0, 0, 7, {}},
    };
    for (const Case& c : cases) {
        Totals q;
        // Long1 is the year, Long2 the month and Long3 the kind of code. The odd PeriodID is there
        // to show any use or change of it.
        q.Long1 = 2024, q.Long2 = c.month, q.Long3 = c.kind, q.AgentID = c.agent, q.PeriodID = 77;
        ASSERT_TRUE(q.Query()) << c.what;
        EXPECT_EQ(totalsOf(q), c.rows) << c.what;
        EXPECT_EQ(q.PeriodID, 77) << c.what; // neither read nor changed
    }
    Totals q;
    q.Long1 = 2024, q.Long2 = 1;
    ASSERT_TRUE(q.Query());
    ASSERT_EQ(q.rows.size(), 4u);
    EXPECT_EQ(q.rows[0].Type, 101);
    EXPECT_EQ(q.rows[0].Long3, 4);
    EXPECT_EQ(q.rows[0].Code.toQString(), QStringLiteral("010"));
    EXPECT_EQ(q.rows[0].Name.toQString(), QStringLiteral("Оклад"));
    EXPECT_EQ(q.rows[1].Long3, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollTotalsTest, ADepartmentsAndAWorkersTotalsFindTheirPeriod)
{
    struct Case {
        const char* what;
        long month, department;
        // What the query is expected to leave in PeriodID: the id even when the period holds no
        // lines, as for March, and 0 when the month has no period.
        long period;
        std::vector<Total> rows;
    };
    // February's salary is 800 from doc2 and 1200 from doc3, so 2000 for two workers in two
    // documents, with doc3 as the last. Tax has no document, which makes both document columns 0.
    const Case cases[] = {
        {"every worker",
         2,
         0,
         feb,
         {{salary, 2000, 2, feb, 2, doc3, 2}, {bonus, 200, 1, feb, 1, doc2, 1}, {tax, 130, 1, feb, 0, 0, 1}}},
        {"a department", 2, office, feb, {{salary, 1200, 1, feb, 1, doc3, 1}}},
        {"a department with the one below it",
         2,
         shop,
         feb,
         {{salary, 800, 1, feb, 1, doc2, 1}, {bonus, 200, 1, feb, 1, doc2, 1}, {tax, 130, 1, feb, 0, 0, 1}}},
        {"the empty period", 3, 0, mar, {}},
        {"a month without a period", 6, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Totals q;
        q.Long1 = 2024, q.Long2 = c.month;
        // The department is an argument here and not a field; 0 takes every worker.
        ASSERT_TRUE(q.QueryDepartment(c.department)) << c.what;
        EXPECT_EQ(q.PeriodID, c.period) << c.what;
        EXPECT_EQ(totalsOf(q), c.rows) << c.what;
        for (const PREPTOTAL_ITEM& r : q.rows)
            EXPECT_TRUE(r.Name.isEmpty() && r.Code.isEmpty()) << c.what; // not columns of this report
    }

    Totals worker;
    // The worker is passed to the call, so only the year and month are set on the object.
    worker.Long1 = 2024, worker.Long2 = 1;
    ASSERT_TRUE(worker.QueryAgent(ivanov));
    EXPECT_EQ(worker.PeriodID, jan);
    // The line kept for information stays out; the worker's count is not a column here.
    EXPECT_EQ(totalsOf(worker), (std::vector<Total>{{salary, 1000, 0, jan, 1, doc1, 1},
                                                    {tax, 130, 0, jan, 1, doc1, 1},
                                                    {payout, 870, 0, jan, 0, 0, 1}}));
    EXPECT_EQ(worker.rows[2].Code.toQString(), QStringLiteral("200"));
    EXPECT_EQ(worker.rows[2].Name.toQString(), QStringLiteral("Выплата"));
    Totals nobody;
    nobody.Long1 = 2024, nobody.Long2 = 3;
    ASSERT_TRUE(nobody.QueryAgent(ivanov));
    EXPECT_TRUE(nobody.rows.empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollTotalsTest, EachLedgerSideAddsUpToTheMonthsTotal)
{
    // Every line counts twice, once under the account of each side. A line without accounts still
    // counts, under an empty account.
    struct Turnover {
        long side;
        QString account;
        qint64 amount;
        long lines, workers, codes;
        bool operator==(const Turnover&) const = default;
    };
    auto turnovers = [&](long month, long department, short kind) {
        Ledger q;
        q.Long1 = 2024, q.Long2 = month, q.Long3 = department;
        // EXPECT, since a lambda with a result cannot use ASSERT.
        EXPECT_TRUE(q.QueryType(kind));
        std::vector<Turnover> out;
        for (const PREPGLEDGER_ITEM& r : q.rows)
            out.push_back({r.Long1, r.Text1.toQString(), units(r.Sum), r.Long2, r.Long3, r.Long4});
        return out;
    };
    // Side 1 gives 1000 + 1800 + 70 and side 2 gives 870 + 130 + 1800 + 70, both 2870, the same as
    // January's totals by code. Accounts sort as text, which puts 661 before 91, and the empty
    // account closes each side. The 1000 on 661 is tax plus payout, hence two lines and two codes
    // for one worker.
    const std::vector<Turnover> january = {
        {1, "661", 1000, 2, 1, 2}, {1, "91", 1800, 2, 2, 1},  {1, "", 70, 1, 1, 1}, {2, "301", 870, 1, 1, 1},
        {2, "641", 130, 1, 1, 1},  {2, "661", 1800, 2, 2, 1}, {2, "", 70, 1, 1, 1},
    };
    EXPECT_EQ(turnovers(1, 0, 0), january);
    EXPECT_EQ(turnovers(1, 0, 7), january); // the kind changes nothing
    EXPECT_EQ(turnovers(2, office, 0), (std::vector<Turnover>{{1, "92", 1200, 1, 1, 1}, {2, "661", 1200, 1, 1, 1}}));
    EXPECT_TRUE(turnovers(3, 0, 0).empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollTotalsTest, DebtsAreAccrualsLessDeductionsUpToTheMonth)
{
    // Marks payout with two different values, so that Long3 and Long5 of its row can be told apart
    // below.
    exec(QStringLiteral("UPDATE payroll_mtdcodes SET mc_long3 = 4, mc_long5 = 6 WHERE mc_id = %1").arg(payout));
    // The balance is signed: accruals count up and deductions down. Salary up to January 2024 is
    // 500 + 1000 + 800 = 2300, while tax is -130.
    struct Debt {
        long code;
        qint64 balance;
        bool operator==(const Debt&) const = default;
    };
    // Sums everything up to and including the given month, across years. Codes of neither kind,
    // such as info, give no row.
    auto debts = [&](long year, long month, long department) {
        Debts q;
        q.Long1 = year, q.Long2 = month, q.Long3 = department;
        EXPECT_TRUE(q.QueryAll());
        std::vector<Debt> out;
        for (const PREPDEBTS_ITEM& r : q.rows)
            out.push_back({r.RepLong1, units(r.RepSum)});
        return out;
    };
    // January 2024 counts December 2023 too: Иванов is owed 500, Петров 800.
    EXPECT_EQ(debts(2024, 1, 0), (std::vector<Debt>{{salary, 2300}, {tax, -130}, {payout, -870}}));
    // February: Иванов 500, Петров 1670, Сидоров 1200.
    EXPECT_EQ(debts(2024, 2, 0), (std::vector<Debt>{{salary, 4300}, {bonus, 200}, {tax, -260}, {payout, -870}}));
    // June has no period of its own, yet the balance carries forward: the sum covers all earlier
    // lines.
    EXPECT_EQ(debts(2024, 6, office), (std::vector<Debt>{{salary, 1200}}));
    // The earliest line is from December 2023, so nothing is owed in November.
    EXPECT_TRUE(debts(2023, 11, 0).empty());

    Debts q;
    q.Long1 = 2024, q.Long2 = 1;
    ASSERT_TRUE(q.QueryAll());
    // Payout is third, after salary and tax.
    const PREPDEBTS_ITEM& paid = q.rows[2];
    EXPECT_EQ(paid.Type, 102);
    EXPECT_EQ(paid.Long3, 4);
    EXPECT_EQ(paid.Long5, 6);
    EXPECT_EQ(paid.ID, 0); // not filled
    EXPECT_TRUE(paid.Name.isEmpty());
    EXPECT_EQ(q.rows[0].Long5, 0);

    // A code whose lines cancel out owes nothing and is left out.
    add({sidorov, salary, feb, -1200});
    // The new line takes Сидоров's 1200 to 0, and his salary was the only debt in this department.
    EXPECT_TRUE(debts(2024, 2, office).empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollTotalsTest, ABadMonthOrAFailureIsShownOnceAndGivesFalse)
{
    Ledger ledger;
    // One query has a month above the range, and the two after it leave the month unset. Each is
    // refused with a single message.
    ledger.Long1 = 2024, ledger.Long2 = 13;
    EXPECT_FALSE(ledger.QueryType(0));
    Debts debts; // month 0
    EXPECT_FALSE(debts.QueryAll());
    Totals totals;
    totals.Long1 = 2024;
    EXPECT_FALSE(totals.Query());
    EXPECT_EQ(messages_.size(), 3u);
    EXPECT_TRUE(ledger.rows.empty() && debts.rows.empty() && totals.rows.empty());

    // Cleared so that the counts below start from zero.
    messages_.clear();
    resetDataSource();
    Totals q;
    // The unit makes Query load the agent before it adds up the totals, which gives two places to
    // fail.
    q.Long1 = 2024, q.Long2 = 1, q.AgentID = section;
    EXPECT_FALSE(q.Query()); // the agent's load and the totals each report their failure
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_FALSE(q.QueryAgent(ivanov)); // the period's look-up and the totals
    // A failed look-up leaves no period id behind.
    EXPECT_EQ(q.PeriodID, 0);
    EXPECT_EQ(messages_.size(), 4u);
}
