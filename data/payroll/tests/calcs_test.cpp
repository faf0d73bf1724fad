// Calculations, a worker's totals and the calculation reports' rows.

#include "data/payroll/calcs.h"
#include "data/payroll/tests/payrollfixture.h"

// Checks calculations, workers' totals, the deletion of remainder lines and the rows of the
// calculation reports against data inserted by each test. The helper calc adds a calculation and
// returns the highest id, which is the new one; it takes the flags as SQL text so that a test can
// pass NULL. Small row collectors override the callbacks and copy what the tests compare. Amounts
// are written as raw currency integers, in which 10000 is one unit.
class PayrollCalcTest : public PayrollFixture {
protected:
    long calc(const QString& name, const QString& flags, int long1 = 0)
    {
        exec(QStringLiteral("INSERT INTO payroll_calcs (calc_long1, calc_name, calc_flags) VALUES (%1, '%2', %3)")
                 .arg(long1)
                 .arg(name, flags));
        return scalar(QStringLiteral("SELECT MAX(calc_id) FROM payroll_calcs")).toInt();
    }
};
ZDB_BOTH_ENGINES(PayrollCalcTest);

struct CalcRows : MTD_CALC_QUERY {
    // The name and the flags are copied out during the call, so nothing here depends on the record
    // after the callback returns.
    void OnRow(MTD_CALC_INFO* row) override
    {
        names << row->Name.toQString();
        flags.push_back(row->Flags);
    }
    QStringList names;
    std::vector<long> flags;
};
struct LinkRows : MTD_CALC_LINK_QUERY {
    void OnRow(MTD_CALC_INFO* row) override { names << row->Name.toQString(); }
    QStringList names;
};

// The flag is tested as a bit: 3 contains 2 and is left out, while 1, 4 and NULL do not contain it
// and stay in the list.
TEST_P(PayrollCalcTest, TheDefaultListLeavesOutCalculationsFlaggedTwo)
{
    const long plain = calc(QStringLiteral("ноль"), QStringLiteral("0"), 4);
    calc(QStringLiteral("один"), QStringLiteral("1"));
    const long out = calc(QStringLiteral("три"), QStringLiteral("3"));
    calc(QStringLiteral("четыре"), QStringLiteral("4"));
    const long none = calc(QStringLiteral("пусто"), QStringLiteral("NULL"));
    // Agent 7 is linked to one calculation flagged 3 and one with NULL flags, to show that the
    // list for an agent does not apply the filter of the default list.
    exec(QStringLiteral("INSERT INTO payroll_calc_agents (calc_id, ag_id) VALUES (%1, 7), (%2, 7)").arg(out).arg(none));

    LinkRows byDefault, forSeven, forEight;
    ASSERT_TRUE(byDefault.QueryDefault());
    ASSERT_TRUE(forSeven.QueryForAgent(7));
    ASSERT_TRUE(forEight.QueryForAgent(8));
    EXPECT_EQ(byDefault.names, QStringList({"ноль", "один", "четыре", "пусто"}));
    EXPECT_EQ(forSeven.names, QStringList({"три", "пусто"}));
    // An agent without links gets an empty list and success, with no fallback to the default
    // calculations.
    EXPECT_TRUE(forEight.names.isEmpty());

    CalcRows all, one;
    ASSERT_TRUE(all.QueryDefault());
    ASSERT_TRUE(one.QueryID(out));
    // QueryDefault of this class returns all five calculations, unlike the link query of the same
    // name, which returns four.
    EXPECT_EQ(all.names.size(), 5);
    EXPECT_EQ(all.flags.back(), 0); // NULL flags
    EXPECT_EQ(one.names, QStringList({"три"}));

    MTD_CALC_INFO card;
    card.ID = plain;
    // This value differs from the stored record, so the check after the load can tell whether the
    // field was overwritten.
    card.Long1 = 5;
    ASSERT_TRUE(card.DB_Load());
    EXPECT_EQ(card.Long1, 0); // the load replaces the record whole
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("ноль"));
    // The id matches no calculation, so the load must succeed and leave the name from the previous
    // load in place.
    card.ID = 99999;
    ASSERT_TRUE(card.DB_Load());
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("ноль")); // no row: unchanged
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollCalcTest, AWorkersNetTotalAddsAccrualsAndSubtractsDeductions)
{
    const long worker = agent(QStringLiteral("Иванов")), other = agent(QStringLiteral("Петров"));
    const long march = period(3, 2024), april = period(4, 2024);
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    const long tax = code(0, 102, QStringLiteral("Налог"));
    const long note = code(0, 103, QStringLiteral("Справка"));
    // Kind 101 adds and kind 102 subtracts. The lines that count for the worker in March are
    // 1000000, 300000 and 25000, so the total is 1000000 - 300000 + 25000 = 725000, or 72.50.
    line(worker, salary, march, 1000000); // +100.00
    line(worker, tax, march, 300000, 0); // -30.00
    // The amount is large so that a line wrongly included would change the total plainly. The line
    // flagged 1 below shows that only this flag excludes a line.
    line(worker, salary, march, 5000000, 8); // for information only
    line(worker, note, march, 70000); // neither kind
    line(worker, salary, march, 25000, 1); // +2.50, other flag bits count
    line(worker, salary, april, 990000); // another period
    line(other, salary, march, 10000); // another worker

    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentTotalSum(worker, march)).int64, 725000);
    // A period without lines gives an amount that is zero and valid, so a caller need not treat it
    // as missing.
    const COleCurrency nothing = DBP_CALC_CLASS::GetAgentTotalSum(worker, 99999);
    EXPECT_EQ(CY(nothing).int64, 0);
    EXPECT_EQ(nothing.GetStatus(), COleCurrency::valid);

    // The stored 123450000 is 12345.00. The second row holds NULL, to be told apart from a worker
    // with no row at all; both must read as zero below.
    exec(QStringLiteral("INSERT INTO payroll_codelists (ag_id, mc_id, cl_value) VALUES (%1, %2, 123450000), (%1, %3, NULL)")
             .arg(worker)
             .arg(salary)
             .arg(tax));
    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentMtdValue(worker, salary)).int64, 123450000);
    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentMtdValue(worker, tax)).int64, 0);
    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentMtdValue(other, salary)).int64, 0);

    // The period's end: per worker and code, lines for information left out.
    struct End : DBC_CALC_END {
        void OnRow(CALC_END_INFO* r) override { rows.push_back(*r); }
        std::vector<CALC_END_INFO> rows;
    } end;
    ASSERT_TRUE(end.QueryPeriod(march));
    // The three groups are the worker's salary, the worker's tax and the other worker's salary.
    // The line of kind 103 forms no group.
    ASSERT_EQ(end.rows.size(), 3u);
    EXPECT_EQ(end.rows[0].Long1, worker);
    EXPECT_EQ(end.rows[0].Long2, salary);
    EXPECT_EQ(end.rows[0].Kind, 101);
    // Two lines make up this group, 1000000 and 25000, which gives the 1025000 checked below; the
    // line kept for information adds neither to the count nor to the amount.
    EXPECT_EQ(end.rows[0].Long3, 2);
    // The amount must come as a currency VARIANT, since the next check reads cyVal directly.
    EXPECT_EQ(end.rows[0].Value.vt, VT_CY);
    EXPECT_EQ(end.rows[0].Value.cyVal.int64, 1025000);
    EXPECT_EQ(end.rows[1].Kind, 102);
    EXPECT_EQ(end.rows[2].Long1, other);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollCalcTest, RemainderLinesOfACalculationAreDeleted)
{
    const long a = agent(QStringLiteral("А")), b = agent(QStringLiteral("Б"));
    const long march = period(3, 2024), april = period(4, 2024);
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    // The six lines differ in one respect at a time, by worker, period, flags or calculation, so
    // that the counts below show how far each delete reaches.
    line(a, salary, march, 100, 4, 11);
    line(a, salary, march, 100, 5, 12);
    line(b, salary, march, 100, 4, 11);
    line(a, salary, march, 100, 0, 11);
    line(a, salary, april, 100, 4, 11);
    line(a, salary, march, 100, -1, 11);
    // Three lines share this worker, March and calculation 11, with flags 4, 0 and -1. Only one of
    // them may go, which leaves five of the six.
    ASSERT_TRUE(DBP_CALC_CLASS::DeleteAllRemTransactions(march, a, 11));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 5);
    // Zeros for the worker and the calculation lift those two limits but not the period. Two of
    // the four March lines left are deleted, and the April line must survive, so three remain.
    ASSERT_TRUE(DBP_CALC_CLASS::DeleteAllRemTransactions(march, 0, 0));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 3);
}

TEST_P(PayrollCalcTest, CalculationReportRowsFollowTheirKeys)
{
    const long worker = agent(QStringLiteral("Иванов")), other = agent(QStringLiteral("Петров"));
    const long feb = period(2, 2024), march = period(3, 2024), april = period(4, 2024);
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    const long tax = code(0, 102, QStringLiteral("Налог"));
    line(worker, salary, feb, 10000);
    line(worker, salary, march, 20000);
    line(worker, tax, march, 3000);
    line(other, salary, march, 40000);
    line(worker, salary, april, 50000);
    // The amount 20000 picks out one line, the worker's March salary. The other lines keep NULL in
    // these columns, which the later checks on empty values rely on.
    exec(QStringLiteral("UPDATE payroll_journal SET pj_suma = 7000, pj_date1 = 45000.5, pj_texta = 'т' "
                        "WHERE pj_sum = 20000"));

    struct Tax : DBC_PTAXCALC_QUERY {
        void OnRow(PTAXCALC_INFO* r) override { rows.push_back(*r); }
        std::vector<PTAXCALC_INFO> rows;
    };
    struct Case {
        const char* what;
        // The first two keys bound the periods, the third names the worker and the fourth the kind
        // of code; 0 in either of the last two means no limit.
        long key1, key2, key3, key4;
        std::vector<qint64> sums;
    };
    // The expected amounts are listed in row order, so the comparison checks the order as well as
    // the selection. A range whose first period is later than its last gives no rows and still
    // succeeds.
    const Case cases[] = {
        {"one worker, one period", march, march, worker, 0, {20000, 3000}},
        {"accruals over three periods", feb, april, worker, 101, {10000, 20000, 50000}},
        {"every worker", march, march, 0, 101, {20000, 40000}},
        {"reversed range", april, feb, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // A new collector for each case keeps the rows of one query out of the next comparison.
        Tax q;
        q.Key1 = c.key1, q.Key2 = c.key2, q.Key3 = c.key3, q.Key4 = c.key4;
        ASSERT_TRUE(q.Query()) << c.what;
        std::vector<qint64> sums;
        for (const PTAXCALC_INFO& r : q.rows)
            sums.push_back(CY(r.Sum1).int64);
        EXPECT_EQ(sums, c.sums) << c.what;
    }
    Tax one;
    one.Key1 = one.Key2 = march, one.Key3 = worker, one.Key4 = 101;
    ASSERT_TRUE(one.Query());
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].Long1, worker);
    EXPECT_EQ(one.rows[0].Long3, march);
    EXPECT_EQ(one.rows[0].Kind, 101);
    EXPECT_EQ(CY(one.rows[0].Sum2).int64, 7000);

    struct Common : DBC_PCOMMONCALC_QUERY {
        void OnRow(PCOMMONCALC_INFO* r) override { rows.push_back(*r); }
        std::vector<PCOMMONCALC_INFO> rows;
    } common;
    // Both of the worker's March lines are expected with these keys, the salary first and the tax
    // second.
    common.Key1 = march, common.Key2 = worker, common.Key3 = 0, common.Key4 = 99;
    ASSERT_TRUE(common.Query());
    ASSERT_EQ(common.rows.size(), 2u);
    const PCOMMONCALC_INFO& first = common.rows[0];
    EXPECT_EQ(first.Long2, worker);
    EXPECT_EQ(first.Long3, salary);
    EXPECT_EQ(first.Text1, QStringLiteral("Иванов"));
    EXPECT_EQ(first.Text2, QStringLiteral("Оклад"));
    EXPECT_EQ(first.Text3, QStringLiteral("т"));
    EXPECT_EQ(first.Date1.m_dt, 45000.5);
    // This is the tax line, which the update did not touch, so it shows how NULL columns arrive:
    // as valid zeros and an empty text, never as invalid values.
    const PCOMMONCALC_INFO& second = common.rows[1];
    EXPECT_EQ(CY(second.Sum3).int64, 0); // NULL: a valid zero
    EXPECT_EQ(second.Sum3.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(second.Date1.m_dt, 0.0); // NULL: a valid zero date
    EXPECT_EQ(second.Date1.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(second.Text3.isEmpty());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollCalcTest, FailuresGiveFalseOrZero)
{
    const long worker = agent(QStringLiteral("Иванов")), march = period(3, 2024);
    line(worker, code(0, 101, QStringLiteral("Оклад")), march, 10000);
    // The data is in place before the source is reset, so the zeros below come from the failure
    // and not from missing lines.
    resetDataSource();
    // The two functions that return an amount have no way to signal failure in the result, so zero
    // is returned and the message is the only sign of it.
    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentTotalSum(worker, march)).int64, 0);
    EXPECT_EQ(CY(DBP_CALC_CLASS::GetAgentMtdValue(worker, 1)).int64, 0);
    EXPECT_FALSE(DBP_CALC_CLASS::DeleteAllRemTransactions(march, 0, 0));
    LinkRows links;
    EXPECT_FALSE(links.QueryDefault());
    // Four calls failed, and each must have reported once: two amounts, one delete and one query.
    EXPECT_EQ(messages_.size(), 4u);
}
