// The workers of a department in a payroll period, judged by their hire and dismissal dates.

#include "data/reference/tests/agentfixture.h"

#include "data/access/tree.h"

// Checks which workers QueryDepPeriod finds for a department and a period. The test builds a small
// tree whose workers have dates around the edges of March 2024, runs a table of department and
// period pairs against it, then examines one row in detail and ends with a failed query. The macro
// on the next line names both engines for the suite, and the failure case must stay last because
// it takes the data source away.
class AgentDepPeriodTest : public AgentFixture {};
ZDB_BOTH_ENGINES(AgentDepPeriodTest);

TEST_P(AgentDepPeriodTest, WorkersOfADepartmentInAPeriodComeThroughTheSetCallback)
{
    // A closed February stands beside the open March, so the id has to be looked up by month and
    // cannot be assumed to be the only one.
    exec(QStringLiteral("INSERT INTO payroll_periods (pp_month, pp_year, pp_closed) VALUES (3, 2024, 0), (2, 2024, 1)"));
    const long march = scalar(QStringLiteral("SELECT pp_id FROM payroll_periods WHERE pp_month = 3")).toInt();
    ASSERT_NE(march, 0);

    const long sales = create(0, 0, QStringLiteral("Отдел продаж"));
    const long store = create(sales, 0, QStringLiteral("Склад"));
    create(sales, 2, QStringLiteral("Бюро")); // a department is no worker
    const long other = create(0, 0, QStringLiteral("Бухгалтерия"));
    const QDate none;
    worker(sales, QStringLiteral("Архипов"), QDate(2024, 3, 31)); // hired on the last day
    worker(sales, QStringLiteral("Борисова"), QDate(2024, 4, 1)); // hired after
    worker(sales, QStringLiteral("Васильев"), QDate(2020, 5, 5), QDate(2024, 3, 1)); // left on the first day
    // Leaving on 29 February falls one day short of the period, while leaving on 1 March, as in
    // the line above, still counts.
    worker(sales, QStringLiteral("Григорьев"), none, QDate(2024, 2, 29)); // left before
    worker(sales, QStringLiteral("Дмитриева"), none); // no dates at all
    worker(sales, QStringLiteral("Егоров"), QDate(2023, 1, 10), QDate(2024, 5, 1)); // all through
    const long placed = worker(other, QStringLiteral("Жуков"), none); // a shortcut in sales
    worker(other, QStringLiteral("Зайцев"), none); // elsewhere only
    worker(store, QStringLiteral("Иванова"), QDate(2024, 3, 10)); // in a group below
    // The copy places the worker in sales as well as in the accounting department, so the sales
    // query must find him through the second placement.
    ASSERT_TRUE(iDBDoDragDropCopy(etAgent, pathOf({placed, other}), pathOf({sales}), true));

    struct Case {
        const char* what;
        long department, period;
        QStringList names;
    };
    // Department 0 stands for the whole tree, where the worker with two placements must still
    // appear once. An unknown period and period 0 give success with no names, not a failure.
    const Case cases[] = {
        {"department", sales, march, {"Архипов", "Васильев", "Дмитриева", "Егоров", "Жуков", "Иванова"}},
        {"whole tree", 0, march, {"Архипов", "Васильев", "Дмитриева", "Егоров", "Жуков", "Зайцев", "Иванова"}},
        {"a group below", store, march, {"Иванова"}},
        {"unknown period", sales, 99999, {}},
        {"no period", sales, 0, {}},
    };
    for (const Case& c : cases) {
        AgentRows rows;
        ASSERT_TRUE(rows.QueryDepPeriod(c.department, c.period)) << c.what;
        EXPECT_EQ(rows.setNames(), c.names) << c.what;
        // The rows must arrive through the set callback alone; anything in the ordinary list means
        // the wrong callback was used.
        EXPECT_TRUE(rows.rows.empty()) << c.what;
    }

    AgentRows rows;
    ASSERT_TRUE(rows.QueryDepPeriod(store, march));
    ASSERT_EQ(rows.setRows.size(), 1u);
    const FULL_AGENT_INFO& row = rows.setRows.front();
    EXPECT_EQ(row.Type, 3);
    EXPECT_EQ(row.DateIn.vt, VT_DATE);
    EXPECT_EQ(row.DateIn.date, oleDay(QDate(2024, 3, 10)));
    // A missing dismissal date arrives as VT_EMPTY, not as VT_NULL or a zero date.
    EXPECT_EQ(row.DateOut.vt, VT_EMPTY);
    EXPECT_TRUE(row.Code.isEmpty());
    EXPECT_TRUE(messages_.empty());

    // With the data source reset the same query has to fail, and the failure must leave exactly
    // one message.
    resetDataSource();
    EXPECT_FALSE(rows.QueryDepPeriod(sales, march));
    EXPECT_EQ(messages_.size(), 1u);
}
