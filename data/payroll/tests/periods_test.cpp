// Payroll periods, the tree of jobs and the payroll's agent card.

#include "data/payroll/jobs.h"
#include "data/payroll/periods.h"
#include "data/payroll/tests/payrollfixture.h"

// Checks payroll periods, looked up by id, by month and as a set, and the job tree read one level
// at a time. Rows are mostly inserted with raw SQL and read back through the library, whose
// callbacks copy them into collectors. An unknown period is an empty answer when it is looked up
// but an error when it is to be closed. The set test cuts the data source halfway, so everything
// it needs from the book has to be made before that point.
class PayrollPeriodTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(PayrollPeriodTest);

struct PeriodRows : CDB_PERIOD {
    void OnPeriodRow(long id, CSimpleDate* p) override { rows.push_back({id, *p}); }
    std::vector<std::pair<long, CSimpleDate>> rows;
};

TEST_P(PayrollPeriodTest, PeriodsAreFoundByIdAndByMonth)
{
    // The third argument is the stored closed state. The values 1, 0 and 2 show that only 1 reads
    // as closed.
    const long jan = period(1, 2024, 1), feb = period(2, 2024, 0), march = period(3, 2024, 2);

    struct Case {
        long id;
        int month, year;
        bool closed;
    };
    // The last case has no row: month and year come back as 0 and the flag as false, without a
    // message.
    const Case cases[] = {{jan, 1, 2024, true}, {feb, 2, 2024, false}, {march, 3, 2024, false}, {99999, 0, 0, false}};
    for (const Case& c : cases) {
        const CSimpleDate p = CDB_PERIOD::GetPeriod(c.id);
        EXPECT_EQ(p.Month, c.month) << c.id;
        EXPECT_EQ(p.Year, c.year) << c.id;
        EXPECT_EQ(p.Flag, c.closed) << c.id;
    }

    bool closed = false;
    EXPECT_EQ(CDB_PERIOD::GetPeriodID(1, 2024, closed), jan);
    EXPECT_TRUE(closed);
    EXPECT_EQ(CDB_PERIOD::GetPeriodID(3, 2024, closed), march);
    EXPECT_FALSE(closed); // 2 is not closed
    // Set to true first, because a false left from the call before could not be told from one
    // written by the failed lookup.
    closed = true;
    EXPECT_EQ(CDB_PERIOD::GetPeriodID(5, 2024, closed), 0);
    EXPECT_TRUE(closed); // left as it was

    ASSERT_TRUE(CDB_PERIOD::ClosePeriod(feb, true));
    EXPECT_TRUE(CDB_PERIOD::GetPeriod(feb).Flag);
    ASSERT_TRUE(CDB_PERIOD::ClosePeriod(feb, false));
    EXPECT_FALSE(CDB_PERIOD::GetPeriod(feb).Flag);
    EXPECT_TRUE(messages_.empty());
    // Closing an unknown period fails with a message, whereas GetPeriod passes over the same id
    // silently.
    EXPECT_FALSE(CDB_PERIOD::ClosePeriod(99999, true));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(PayrollPeriodTest, ASetOfPeriodsComesSevenAtATime)
{
    CSet<long> set;
    for (int m = 1; m <= 8; ++m)
        set.SetAt(period(m, 2023, m == 8 ? 1 : 0));
    // Makes nine ids, which at seven to an execution means one of seven and one of two. The
    // unknown id adds no row, so eight periods come back, with month 8, the only closed one, last.
    set.SetAt(99999);
    PeriodRows rows;
    ASSERT_TRUE(rows.QuerySet(set));
    ASSERT_EQ(rows.rows.size(), 8u);
    EXPECT_EQ(rows.rows.back().second.Month, 8);
    EXPECT_TRUE(rows.rows.back().second.Flag);
    EXPECT_FALSE(rows.rows.front().second.Flag);

    resetDataSource();
    PeriodRows none;
    CSet<long> empty;
    EXPECT_TRUE(none.QuerySet(empty)); // nothing asked, nothing shown
    EXPECT_TRUE(messages_.empty());
    // The set would need two executions, yet the failure is shown once: the three messages below
    // belong to this call, GetPeriod and GetPeriodID.
    EXPECT_FALSE(none.QuerySet(set));
    EXPECT_EQ(CDB_PERIOD::GetPeriod(1).Month, 0);
    bool closed = true;
    EXPECT_EQ(CDB_PERIOD::GetPeriodID(1, 2023, closed), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(messages_.size(), 3u);
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(PayrollPeriodTest, TheJobTreeGivesOneLevelWithEmptyTextsForNull)
{
    exec(QStringLiteral("INSERT INTO payroll_jobs (job_parent, job_type, job_name) VALUES (0, 0, 'Цех')"));
    // No condition is needed while the shop is the only job in the table, so this has to run
    // before the next insert.
    const long shop = scalar(QStringLiteral("SELECT job_id FROM payroll_jobs")).toInt();
    exec(QStringLiteral("INSERT INTO payroll_jobs (job_parent, job_type, job_name, job_text2, job_text3, job_text4, "
                        "job_long1) VALUES (%1, 1, 'Токарь', 'разряд', '3', 'Т-3', 42), (%1, 1, 'Фрезеровщик', NULL, NULL, "
                        "NULL, 0), (0, 1, 'Директор', NULL, NULL, NULL, 0)")
             .arg(shop));
    struct Jobs : DBC_JOB_TREE {
        void OnRow(JOB_TREE_INFO* r) override { rows.push_back(*r); }
        std::vector<JOB_TREE_INFO> rows;
    };
    Jobs top, inShop;
    // The empty path asks for the root level; adding the shop's id asks for the jobs directly
    // inside it.
    QUERY_TREE root, path;
    path.Add(DWORD(shop));
    ASSERT_TRUE(top.Query(root));
    ASSERT_TRUE(inShop.Query(path));
    ASSERT_EQ(top.rows.size(), 2u);
    EXPECT_EQ(top.rows[0].Name.toQString(), QStringLiteral("Цех")); // groups first
    ASSERT_EQ(inShop.rows.size(), 2u);
    // The row without texts comes after one with them: the record that serves every row is emptied.
    EXPECT_EQ(inShop.rows[1].Name.toQString(), QStringLiteral("Фрезеровщик"));
    EXPECT_TRUE(inShop.rows[1].Text2.isEmpty() && inShop.rows[1].Text3.isEmpty() && inShop.rows[1].Text4.isEmpty());
    EXPECT_EQ(inShop.rows[1].Long1, 0);
    const JOB_TREE_INFO& turner = inShop.rows[0];
    EXPECT_EQ(turner.ParentID, shop);
    EXPECT_EQ(turner.Text2.toQString(), QStringLiteral("разряд"));
    EXPECT_EQ(turner.Text4.toQString(), QStringLiteral("Т-3"));
    EXPECT_EQ(turner.Long1, 42);
    EXPECT_TRUE(turner.Text1.isEmpty());

    FULL_PAGENT_INFO card;
    EXPECT_EQ(card.DB_Load(), LoadResultFailed);
    EXPECT_TRUE(card.DB_Save());
    EXPECT_TRUE(messages_.empty());
}
