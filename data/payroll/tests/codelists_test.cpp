// Workers' lists of method codes, the check for journal lines, look-ups and the staff state.

#include "data/payroll/codelists.h"
#include "data/payroll/lookups.h"
#include "data/payroll/tests/payrollfixture.h"

// Checks payroll code by round trips through a database: rows are made with the fixture's helpers
// or plain SQL, then read back through the query classes or by a one-value SELECT. The query
// classes hand over rows through virtual callbacks, so each test derives a small collector that
// copies them. The fixture's messages_ is shared by all steps of a test and grows with every
// reported failure. That is why the calls expected to report one come after the check that it is
// still empty, and why the expected counts add up.
class PayrollCodeListTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(PayrollCodeListTest);

// Copies the rows, so they can be read and edited after the query has returned. The tests below
// also depend on the order in which they arrive.
struct ListRows : MTD_CODELIST_QUERY {
    void OnRow(MTD_CODELIST_INFO* r) override { rows.push_back(*r); }
    std::vector<MTD_CODELIST_INFO> rows;
};

TEST_P(PayrollCodeListTest, AWorkersListKeepsAmountsAndExtraDataUnderTheNullRules)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long salary = code(0, 101, QStringLiteral("Оклад"), QStringLiteral("100"));
    const long tax = code(0, 102, QStringLiteral("Налог"), QStringLiteral("200"));
    // Currency values count ten-thousandths, so 500000000 is 50000.
    ASSERT_TRUE(MTD_CODELIST_INFO::SetValue(worker, salary, money(500000000)));
    // The tax is set twice, yet the list below has two rows, not three: a second call for the same
    // worker and code changes the entry it finds.
    ASSERT_TRUE(MTD_CODELIST_INFO::SetValue(worker, tax, money(1)));
    ASSERT_TRUE(MTD_CODELIST_INFO::SetValue(worker, tax, money(0))); // zero: no amount
    EXPECT_TRUE(scalar(QStringLiteral("SELECT cl_value FROM payroll_codelists WHERE mc_id = %1").arg(tax)).isNull());

    ListRows list;
    ASSERT_TRUE(list.QueryForAgent(worker));
    ASSERT_EQ(list.rows.size(), 2u);
    MTD_CODELIST_INFO entry = list.rows[0];
    EXPECT_EQ(entry.Long1, worker);
    EXPECT_EQ(entry.Long2, salary);
    // SetValue was given only the two ids and the amount; the 101 and the "100" are what code()
    // stored for this salary.
    EXPECT_EQ(entry.Type, 101);
    EXPECT_EQ(entry.Code.toQString(), QStringLiteral("100"));
    EXPECT_EQ(entry.Value.vt, VT_CY);
    EXPECT_EQ(entry.Value.cyVal.int64, 500000000);
    const MTD_CODELIST_INFO& bare = list.rows[1]; // columns 7 to 13 NULL
    EXPECT_EQ(bare.Long3, 0);
    EXPECT_EQ(bare.Value.vt, VT_EMPTY);
    EXPECT_EQ(bare.ExtraDate1.vt, VT_EMPTY);
    EXPECT_EQ(bare.ExtraLong, 0);
    EXPECT_TRUE(bare.ExtraText.isEmpty());

    entry.Long4 = 0; // sent as it is
    entry.ExtraDate1 = COleVariant(COleDateTime(2024, 3, 1, 0, 0, 0));
    entry.ExtraDate2 = COleVariant(); // empty: NULL
    entry.ExtraSum = COleVariant(QStringLiteral("12,5")); // converts: sent
    // Zero is stored as NULL here, while the zero in Long4 is stored as 0. Both load as 0, so the
    // difference shows only in the two SELECTs below.
    entry.ExtraLong = 0;
    // The limit is in characters, not bytes: 255 Cyrillic letters take 510 bytes in UTF-8 and
    // still have to come back whole.
    entry.ExtraText = QString(255, QChar(u'я'));
    ASSERT_TRUE(entry.SetExtra());
    ListRows again;
    ASSERT_TRUE(again.QueryForAgent(worker));
    const MTD_CODELIST_INFO& saved = again.rows[0];
    EXPECT_EQ(saved.ExtraDate1.vt, VT_DATE);
    EXPECT_EQ(saved.ExtraDate2.vt, VT_EMPTY);
    // The text "12,5" became the amount 12.5, that is 12.5 * 10000 = 125000.
    EXPECT_EQ(saved.ExtraSum.cyVal.int64, 125000);
    EXPECT_EQ(saved.ExtraText.toQString().size(), 255);
    EXPECT_EQ(saved.Long4, 0); // never filled by the list
    EXPECT_EQ(scalar(QStringLiteral("SELECT cl_long4 FROM payroll_codelists WHERE cl_id = %1").arg(entry.ID)).toInt(), 0);
    EXPECT_TRUE(
        scalar(QStringLiteral("SELECT cl_extralong FROM payroll_codelists WHERE cl_id = %1").arg(entry.ID)).isNull());

    struct All : DBC_MTDAGENT_QUERY {
        void OnRow(MTDAGENT_INFO* r) override { rows.push_back(*r); }
        std::vector<MTDAGENT_INFO> rows;
    } all;
    ASSERT_TRUE(all.QueryAll());
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[0].Date1.GetStatus(), COleDateTime::valid);
    // This date is a COleDateTime, not a variant, so a missing one cannot show as VT_EMPTY. Code
    // that reads it has to compare with zero, as the status is valid in both rows.
    EXPECT_EQ(all.rows[1].Date1.m_dt, 0.0); // NULL: a valid zero date
    EXPECT_EQ(all.rows[1].Date1.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(CY(all.rows[0].Sum1).int64, 500000000);
    EXPECT_TRUE(messages_.empty());

    EXPECT_FALSE(MTD_CODELIST_INFO::SetValue(worker, 99999, money(1))); // no such code
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(PayrollCodeListTest, JournalLinesAreFoundByWhatTheyReferTo)
{
    const long shop = agent(QStringLiteral("Цех"));
    exec(QStringLiteral("UPDATE agents SET ag_type = 2 WHERE ag_id = %1").arg(shop));
    const long worker = agent(QStringLiteral("Иванов")), other = agent(QStringLiteral("Петров"));
    // Puts the worker below the shop. The first arg() fills every %1, so the worker is both the
    // element and its own first level, with the shop at the second. Петров gets no such row, so
    // his 40000 stays out of the department's result.
    exec(QStringLiteral("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                        "VALUES (2, %1, %1, %2, 0, 0, 0, 0, 0, 0)")
             .arg(worker)
             .arg(shop));
    const long group = code(0, 0, QStringLiteral("Начисления"));
    const long salary = code(group, 101, QStringLiteral("Оклад"));
    // The trailing 1 makes March a closed period; April stays open.
    const long march = period(3, 2024, 1), april = period(4, 2024);
    line(worker, salary, march, 10000, 0, 5);
    line(worker, salary, april, 20000);
    line(other, salary, april, 40000);

    DBC_MTDAGENT_CHECK check;
    EXPECT_TRUE(check.IsTransExists(worker, salary, march, 5));
    // A zero leaves that key out of the check. Taken literally it would match nothing, since
    // April's lines do have a worker and a code.
    EXPECT_TRUE(check.IsTransExists(0, 0, april, 0));
    EXPECT_FALSE(check.IsTransExists(worker, salary, march, 6));

    struct Lookup : DBC_PLOOKUP_QUERY {
        void OnLookupRow(PLOOKUP_INFO* r) override
        {
            sums.push_back(r->VarA.cyVal.int64);
            last = *r;
        }
        std::vector<qint64> sums;
        PLOOKUP_INFO last;
    };
    struct Case {
        const char* what;
        bool deep;
        long kind, id;
        bool openOnly;
        std::vector<qint64> sums;
    };
    // Kind 7 searches by code and kind 2 by agent. A direct search matches the id written in the
    // line, so the group and the department find nothing; a deep one also takes what lies below
    // them. The group leads to the salary and its 10000, 20000 and 40000, and openOnly then drops
    // March's 10000.
    const Case cases[] = {
        {"a code directly", false, 7, salary, false, {10000, 20000, 40000}},
        {"a group directly names no line", false, 7, group, false, {}},
        {"a group deep", true, 7, group, false, {10000, 20000, 40000}},
        {"a group deep, open periods", true, 7, group, true, {20000, 40000}},
        {"a worker", false, 2, worker, false, {10000, 20000}},
        {"a department deep", true, 2, shop, false, {10000, 20000}},
        {"a department directly", false, 2, shop, false, {}},
    };
    for (const Case& c : cases) {
        // A new collector for each case, because sums only grows.
        Lookup q;
        ASSERT_TRUE(c.deep ? q.QueryDeep(c.kind, c.id, c.openOnly) : q.QueryDirect(c.kind, c.id, c.openOnly)) << c.what;
        EXPECT_EQ(q.sums, c.sums) << c.what;
    }
    Lookup one;
    // With closed periods left out, the worker has just the April line, so last is sure to be that
    // one.
    ASSERT_TRUE(one.QueryDirect(2, worker, true));
    EXPECT_EQ(one.last.LongD, april);
    EXPECT_EQ(one.last.LongC, worker);
    EXPECT_EQ(one.last.LongE, salary);
    EXPECT_EQ(one.last.ShortA, 101);
    EXPECT_EQ(one.last.LongB, 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(one.QueryDirect(3, worker, false)); // kinds other than workers and codes
    EXPECT_EQ(messages_.size(), 1u);

    // Without a data source the check cannot run and answers true, so a caller asking whether
    // something is still in use treats it as used.
    resetDataSource();
    EXPECT_TRUE(check.IsTransExists(0, 0, 0, 0)); // a failed check forbids
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(PayrollCodeListTest, TheStaffStateIsTheEntryInForceOnTheDay)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    ASSERT_TRUE(MTD_CODELIST_INFO::SetValue(worker, salary, money(300000000)));
    const double first = COleDateTime(2024, 1, 1, 0, 0, 0).m_dt, last = COleDateTime(2024, 6, 30, 0, 0, 0).m_dt;
    exec(QStringLiteral("UPDATE payroll_codelists SET cl_date1 = %1, cl_date2 = %2").arg(first).arg(last));

    PA_STAFF_STATE state;
    // A marker that no load would give, to show that a miss leaves the record alone.
    state.LongA = -1;
    EXPECT_FALSE(state.Load(COleDateTime(2023, 12, 31, 23, 0, 0), worker, salary, 0));
    EXPECT_EQ(state.LongA, -1); // unchanged
    // The end date is stored as midnight of 30 June, and 18:00 lies 0.75 of a day past it. The
    // entry is still found, so the last day counts in full and the time of day is left out. One
    // day later it is over.
    ASSERT_TRUE(state.Load(COleDateTime(2024, 6, 30, 18, 0, 0), worker, salary, 0));
    EXPECT_EQ(state.VarA.cyVal.int64, 300000000);
    EXPECT_EQ(state.VarB.date, first);
    EXPECT_EQ(state.VarC.date, last);
    EXPECT_EQ(state.TextA.toQString(), QStringLiteral("Оклад"));
    EXPECT_EQ(state.LongA, worker);
    EXPECT_EQ(state.LongB, salary);
    EXPECT_EQ(state.VarD.vt, VT_EMPTY);
    // Finding no entry returns false without a message; it is an ordinary answer, not an error.
    EXPECT_FALSE(state.Load(COleDateTime(2024, 7, 1, 0, 0, 0), worker, salary, 0));
    EXPECT_TRUE(messages_.empty());
}
