// The report wizard's groups of lines on the small payroll of the fixture.

#include "data/payroll/repwizard.h"
#include "data/payroll/tests/reportfixture.h"

// Checks how the wizard query groups, filters and describes payroll lines. A test sets the
// numbered fields and flags of a query, runs it under one of its names, and Next collects the
// rows; the same field numbers mean different things in the query and in a row, so Long5 is the
// last period going in and the group of codes coming out. Rows always carry a code group, while
// worker and period are filled only when their flags ask for them. Ranges that match nothing
// succeed without rows, and a failed query returns false with one message.
class PayrollWizardTest : public PayrollReportFixture {};
ZDB_BOTH_ENGINES(PayrollWizardTest);

namespace {

struct Wizard : CPRepWizardQuery {
    void Next(const REPWIZ_ITEM& item) override { rows.push_back(item); }
    std::vector<REPWIZ_ITEM> rows;
};

// A row as (period, worker, code, whole units).
struct Group {
    // Period and worker are 0 when the query was not asked to group by them.
    long period, worker, code;
    qint64 amount;
    bool operator==(const Group&) const = default;
};

} // namespace

TEST_P(PayrollWizardTest, LinesAreGroupedAndFilteredAsAsked)
{
    struct Case {
        const char* what;
        // Zero switches a filter off. The exception is leftOut, whose default of 8 drops the lines
        // kept for information; setting it to 0 lets them in and raises salary from 3800 to 8800.
        long department = 0, worker = 0, group = 0, kind = 0, document = 0, leftOut = 8;
        bool byWorker = false, byPeriod = false;
        std::vector<Group> rows;
    };
    // Designated initializers must follow the order in which Case declares its members, so moving
    // a member there means reordering the cases. Members not named keep their defaults.
    const Case cases[] = {
        {.what = "by code over both months",
         .rows = {{0, 0, salary, 3800}, {0, 0, bonus, 200}, {0, 0, tax, 260}, {0, 0, payout, 870}, {0, 0, info, 70}}},
        {.what = "lines kept for information too",
         .leftOut = 0,
         .rows = {{0, 0, salary, 8800}, {0, 0, bonus, 200}, {0, 0, tax, 260}, {0, 0, payout, 870}, {0, 0, info, 70}}},
        {.what = "a department with the one below it, by worker",
         .department = shop,
         .kind = 101,
         .byWorker = true,
         .rows = {{0, ivanov, salary, 1000}, {0, petrov, salary, 1600}, {0, petrov, bonus, 200}}},
        {.what = "a group of codes by period",
         .group = deductions,
         .byPeriod = true,
         .rows = {{jan, 0, tax, 130}, {jan, 0, payout, 870}, {feb, 0, tax, 130}}},
        {.what = "one worker by period and worker",
         .worker = sidorov,
         .byWorker = true,
         .byPeriod = true,
         .rows = {{feb, sidorov, salary, 1200}}},
        {.what = "one document", .document = doc2, .rows = {{0, 0, salary, 800}, {0, 0, bonus, 200}}},
        {.what = "a kind no code has", .kind = 104, .rows = {}},
    };
    for (const Case& c : cases) {
        Wizard q;
        // The ends of the range are not neighbours: the first period is Long1 and the last is
        // Long5.
        q.Long1 = jan, q.Long5 = feb;
        q.Long2 = c.department, q.Long3 = c.worker, q.Long4 = c.group, q.Long6 = c.kind, q.Long7 = c.document;
        q.Long8 = c.leftOut, q.Flag1 = c.byWorker, q.Flag2 = c.byPeriod;
        ASSERT_TRUE(q.Query1ID()) << c.what;
        std::vector<Group> got;
        // Sum1 is in ten-thousandths, and the integer division drops any fraction, so this
        // comparison sees whole units only.
        for (const REPWIZ_ITEM& r : q.rows)
            got.push_back({r.Long1, r.Long2, r.Long3, CY(r.Sum1).int64 / 10000});
        EXPECT_EQ(got, c.rows) << c.what;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollWizardTest, ARowCarriesItsNamesCountsAndSign)
{
    Wizard q;
    // With both flags on, rows sort by period, then worker, then code, and the indexes used below
    // depend on that order.
    q.Long1 = jan, q.Long5 = feb, q.Long8 = 8, q.Flag1 = true, q.Flag2 = true;
    ASSERT_TRUE(q.Query1ID());
    // January: Иванов's salary, tax and payout, Петров's salary and Справка; February: Петров's
    // salary, bonus and tax, Сидоров's salary.
    ASSERT_EQ(q.rows.size(), 9u);
    const REPWIZ_ITEM& first = q.rows[0];
    EXPECT_EQ(first.Long1, jan);
    EXPECT_EQ(first.Long2, ivanov);
    EXPECT_EQ(first.Long3, salary);
    // The code's kind, followed by the group the code belongs to.
    EXPECT_EQ(first.Long4, 101);
    EXPECT_EQ(first.Long5, accruals);
    // The number of lines behind the row; Long7 and Long8 further down count its documents and
    // workers.
    EXPECT_EQ(first.Long6, 1);
    EXPECT_EQ(first.String1, QStringLiteral("Иванов"));
    EXPECT_EQ(first.String2, QStringLiteral("Оклад"));
    // Month and year of the period, filled because the rows are grouped by period.
    EXPECT_EQ(first.Long15, 1);
    EXPECT_EQ(first.Long16, 2024);
    EXPECT_EQ(first.Long7, 1);
    EXPECT_EQ(first.Long8, 1);
    EXPECT_EQ(first.Long17, 1);
    EXPECT_EQ(q.rows[1].Long17, -1); // a deduction
    EXPECT_EQ(q.rows[4].Long3, info);
    EXPECT_EQ(q.rows[4].Long17, 0); // neither kind
    EXPECT_EQ(q.rows[4].Long7, 0); // no document among its lines
    EXPECT_EQ(q.rows[8].String1, QStringLiteral("Сидоров"));
    for (const REPWIZ_ITEM& r : q.rows) {
        EXPECT_TRUE(r.String3.isEmpty());
        // Fields the query does not fill must stay zero, and Sum2 must still be a valid amount,
        // not a null one.
        EXPECT_EQ(r.Long9 + r.Long10 + r.Long11 + r.Long12 + r.Long13 + r.Long14, 0);
        EXPECT_EQ(r.Sum2.GetStatus(), COleCurrency::valid);
    }

    // Over both months and every worker: counts of the group's documents and workers.
    Wizard all;
    all.Long1 = jan, all.Long5 = feb, all.Long8 = 8;
    ASSERT_TRUE(all.QueryMID());
    ASSERT_FALSE(all.rows.empty());
    EXPECT_EQ(all.rows[0].Long6, 4); // salary: lines 1, 3, 7, 9
    EXPECT_EQ(all.rows[0].Long7, 3);
    EXPECT_EQ(all.rows[0].Long8, 3);
    // Without the flags a row spans several periods and workers, so period, month and name stay
    // empty.
    EXPECT_EQ(all.rows[0].Long1, 0);
    EXPECT_EQ(all.rows[0].Long15, 0);
    EXPECT_TRUE(all.rows[0].String1.isEmpty());
    // The other names of the query send the same call.
    Wizard misc;
    misc.Long1 = jan, misc.Long5 = feb, misc.Long8 = 8;
    ASSERT_TRUE(misc.QueryMID_Misc());
    EXPECT_EQ(misc.rows.size(), all.rows.size());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollWizardTest, NullColumnsResetTheRowBeforeItIsHandedOn)
{
    // A line of no worker and no code in February follows January's rows with names and codes.
    add({0, 0, feb, 5});
    Wizard q;
    // A worker of 0 is no filter, not a search for worker 0, so the other workers' lines come back
    // as well.
    q.Long1 = jan, q.Long5 = feb, q.Long3 = 0, q.Long8 = 8, q.Flag1 = true, q.Flag2 = true;
    ASSERT_TRUE(q.Query1ID());
    // The nine rows of the previous test plus the new one. January takes indexes 0 to 4, so the
    // new line directly follows Петров's Справка row, whose name, code and kind would show here if
    // they were not reset.
    ASSERT_EQ(q.rows.size(), 10u);
    const REPWIZ_ITEM& bare = q.rows[5]; // February's first row: its names are NULL
    EXPECT_EQ(bare.Long1, feb);
    EXPECT_EQ(bare.Long2, 0);
    EXPECT_EQ(bare.Long3, 0);
    EXPECT_TRUE(bare.String1.isEmpty());
    EXPECT_TRUE(bare.String2.isEmpty());
    EXPECT_EQ(bare.Long4, 0);
    // The 5 units passed to add, in ten-thousandths.
    EXPECT_EQ(CY(bare.Sum1).int64, 50000);
}

TEST_P(PayrollWizardTest, EmptyAndBadRangesGiveNoRowsAndAFailureGivesFalse)
{
    // In turn: a period without lines, a reversed range, no periods at all, and an end that does
    // not exist.
    const std::pair<long, long> ranges[] = {{mar, mar}, {feb, jan}, {0, 0}, {jan, 99999}};
    for (auto [first, last] : ranges) {
        Wizard q;
        q.Long1 = first, q.Long5 = last;
        ASSERT_TRUE(q.Query1ID());
        EXPECT_TRUE(q.rows.empty()) << first << ".." << last;
    }
    EXPECT_TRUE(messages_.empty());
    // Done only after the check that messages_ is empty, so the one message counted below belongs
    // to the failed query.
    resetDataSource();
    Wizard q;
    q.Long1 = jan, q.Long5 = feb;
    EXPECT_FALSE(q.Query1ID());
    EXPECT_EQ(messages_.size(), 1u);
}
