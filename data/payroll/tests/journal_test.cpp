// The payroll journal: saving lines with their misc items and parameter values, the queries and
// the lines' own operations.

#include "data/payroll/journal.h"
#include "data/payroll/tests/payrollfixture.h"

// Follows journal lines from SaveMe() through the queries to their removal. A PJOURNAL_SAVE_INFO
// holds one line with its misc items and parameter values, which go to tables of their own; the
// line's ID decides between insert and change, and a successful insert fills it in. Query objects
// pass rows to a collector, and some gather the ids they meet as well. Stored values are also read
// straight from the columns, because loading hides some differences between NULL and zero.
// Messages add up within a test, so expected failures follow the check that none was shown.
class PayrollJournalTest : public PayrollFixture {
protected:
    // The line's ID stays 0, so SaveMe() inserts it. Passing 0 for the worker or the period leaves
    // that reference unset.
    PJOURNAL_SAVE_INFO newLine(long worker, long code, long periodId, qint64 sum)
    {
        PJOURNAL_SAVE_INFO s;
        s.Line.RefA1 = worker;
        s.Line.RefB1 = code;
        s.Line.RefC1 = periodId;
        s.Line.Sum = COleVariant(money(sum));
        return s;
    }
    // Shows what is really stored, NULL included. The column name becomes part of the SQL text, as
    // a name cannot be bound like a value, so callers pass fixed names.
    QVariant column(const char* name, long id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM payroll_journal WHERE pj_id = %2").arg(name).arg(id));
    }
};
ZDB_BOTH_ENGINES(PayrollJournalTest);

// Only the rows are collected here; the id sets checked below, such as RefASet, are filled by the
// base class.
struct Lines : DBC_PJOURNAL_QUERY {
    void OnJournalRow(PJOURNAL_INFO* r) override { rows.push_back(*r); }
    std::vector<PJOURNAL_INFO> rows;
};

TEST_P(PayrollJournalTest, ALineIsSavedWholeWithItsMiscItemsAndParameterValues)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    const long march = period(3, 2024);

    PJOURNAL_SAVE_INFO save = newLine(worker, salary, march, 0); // a zero Sum is sent
    // A reference, not a copy: changes made through it are what SaveMe() writes, and the id set by
    // the save can be read from it.
    PJOURNAL_INFO& line = save.Line;
    line.SumA = COleVariant(money(0)); // a zero SumA is not
    line.SumB = COleVariant(money(-50000));
    line.ShortA = 0;
    line.LongE = 0;
    line.TextB = QString(200, QChar(u'б')); // cut to 128
    line.Date1 = COleVariant(COleDateTime(2024, 3, 15, 0, 0, 0));
    line.Date2 = COleVariant(0.0); // the date 0: NULL
    line.CodeA = QStringLiteral("К1");
    line.MiscItems.push_back({1, 2, 3});
    line.MiscItems.push_back({4, 5, 6});
    using P = PJOURNAL_INFO::PJRN_PARAM_INFO;
    // Each value has another variant type, to show which column it ends up in. The members are the
    // parameter's id, the value and the flag stored in pv_empty.
    line.Params.push_back(P{11, COleVariant(LONG(42)), false});
    line.Params.push_back(P{12, COleVariant(QString(300, QChar(u'п'))), false});
    line.Params.push_back(P{13, COleVariant(QString()), true});
    line.Params.push_back(P{14, COleVariant(true), false});
    line.Params.push_back(P{15, COleVariant(money(12345)), false});
    ASSERT_TRUE(save.SaveMe());
    const long id = line.ID;
    ASSERT_NE(id, 0);
    EXPECT_EQ(column("pj_sum", id).toLongLong(), 0);
    EXPECT_TRUE(column("pj_suma", id).isNull());
    EXPECT_TRUE(column("pj_date2", id).isNull());
    EXPECT_TRUE(column("pj_doc", id).isNull());
    EXPECT_EQ(column("pj_textb", id).toString().size(), 128);

    struct Param {
        int param;
        const char* values; // int|text length|real|money|date|empty
    };
    // A value fills the column of its type and leaves the others NULL, shown as nothing between
    // the bars. The 300 letters of 12 are cut to 255. The empty text of 13 is stored as NULL,
    // since a stored empty text would show length 0. The boolean of 14 goes to no value column at
    // all, and its row holds just the flag.
    const Param params[] = {{11, "42|||||0"}, {12, "|255||||0"}, {13, "|||||1"}, {14, "|||||0"}, {15, "|||12345||0"}};
    for (const Param& p : params) {
        // Joining with a NULL gives NULL in SQL, so without COALESCE one unused column would blank
        // the whole string.
        const QString got =
            scalar(QStringLiteral(
                       "SELECT COALESCE(CAST(pv_int AS TEXT), '') || '|' || COALESCE(CAST(LENGTH(pv_text) AS TEXT), '') || '|' || "
                       "COALESCE(CAST(pv_real AS TEXT), '') || '|' || COALESCE(CAST(pv_money AS TEXT), '') || '|' || "
                       "COALESCE(CAST(pv_date AS TEXT), '') || '|' || CAST(pv_empty AS TEXT) FROM payroll_journal_params "
                       "WHERE pj_id = %1 AND param_id = %2")
                       .arg(id)
                       .arg(p.param))
                .toString();
        EXPECT_EQ(got, QString::fromUtf8(p.values)) << p.param;
    }

    // Turns each item into a plain vector, so the whole result can be compared at once, order
    // included.
    struct Misc : DBC_PJRNMISC_QUERY {
        void OnMiscRow(PJOURNAL_INFO::PJRN_MISC_INFO* r) override { got.push_back({r->MiscA, r->MiscB, r->MiscC}); }
        std::vector<std::vector<long>> got;
    } misc;
    ASSERT_TRUE(misc.QueryTrans(id));
    EXPECT_EQ(misc.got, (std::vector<std::vector<long>>{{1, 2, 3}, {4, 5, 6}}));

    Lines lines;
    // Left at its defaults, it sets no condition and selects every line.
    POPERATION_QUERY_INFO all;
    ASSERT_TRUE(lines.Query(all));
    ASSERT_EQ(lines.rows.size(), 1u);
    const PJOURNAL_INFO& read = lines.rows[0];
    EXPECT_EQ(read.ID, id);
    EXPECT_EQ(read.RefA1, worker);
    EXPECT_EQ(read.SumA.vt, VT_EMPTY); // NULL: nothing
    EXPECT_EQ(read.Sum1.vt, VT_CY); // NULL: a zero amount
    EXPECT_EQ(read.SumB.cyVal.int64, -50000);
    EXPECT_EQ(read.Date1.vt, VT_DATE);
    EXPECT_EQ(read.CodeA.toQString(), QStringLiteral("К1"));
    // The journal query does not load misc items, though two are stored; they have to be fetched
    // with QueryTrans.
    EXPECT_TRUE(read.MiscItems.empty());
    // The ids collected, a missing one as 0.
    EXPECT_TRUE(lines.RefASet.Lookup(worker) && lines.RefASet.Lookup(0));
    EXPECT_TRUE(lines.RefBSet.Lookup(salary));
    EXPECT_TRUE(lines.RefCSet.Lookup(march));
    EXPECT_TRUE(lines.DocSet.Lookup(0));

    // Saved again: the id stays, the new values are written, the old sub-rows stay.
    line.Sum = COleVariant(money(990000));
    line.MiscItems.assign({{7, 8, 9}});
    line.Params.clear();
    ASSERT_TRUE(save.SaveMe());
    EXPECT_EQ(line.ID, id);
    EXPECT_EQ(column("pj_sum", id).toLongLong(), 990000);
    // Two items from the first save plus {7, 8, 9} make three. SaveMe() adds sub-rows and does not
    // replace them, so a caller who wants new ones instead has to clear the old with ResetDepends,
    // as below.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal_misc WHERE pj_id = %1").arg(id)).toInt(), 3);
    CSet<long> a, b;
    a.SetAt(5);
    ASSERT_TRUE(PJOURNAL_INFO::ResetDepends(id, a, b));
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal_misc")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal_params")).toInt(), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollJournalTest, AFailedSaveLeavesNothingAndIsShownOnce)
{
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    PJOURNAL_SAVE_INFO save = newLine(agent(QStringLiteral("Иванов")), salary, period(3, 2024), 10000);
    save.Line.Params.push_back({1, COleVariant(LONG(1)), false});
    save.Line.Params.push_back({1, COleVariant(QStringLiteral("x")), false});
    // A text that cannot be turned into an amount fails the save before anything is kept, and the
    // ID stays 0.
    save.Line.Sum = COleVariant(QStringLiteral("not money")); // refused by the book
    EXPECT_FALSE(save.SaveMe());
    EXPECT_EQ(save.Line.ID, 0);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 0);

    PJOURNAL_SAVE_INFO missing = newLine(0, salary, 0, 1);
    // An ID other than 0 asks for a change. When no row has it, the save fails and does not fall
    // back to an insert.
    missing.Line.ID = 99999; // no such line to change
    EXPECT_FALSE(missing.SaveMe());
    EXPECT_EQ(messages_.size(), 2u);

    // A misc item that cannot be written after the line was: the line is rolled back, and the
    // record does not keep the id of the row that is gone.
    exec(QStringLiteral("DROP TABLE payroll_journal_misc"));
    // Neither the missing worker nor the missing period stops the line itself, so the failure can
    // only come from the misc item.
    PJOURNAL_SAVE_INFO late = newLine(0, salary, 0, 1);
    late.Line.MiscItems.push_back({1, 2, 3});
    EXPECT_FALSE(late.SaveMe());
    EXPECT_EQ(late.Line.ID, 0);
    EXPECT_EQ(messages_.size(), 3u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 0);
}

TEST_P(PayrollJournalTest, QueriesSelectByPeriodWorkerCodeAndDepartment)
{
    const long shop = agent(QStringLiteral("Цех"));
    const long worker = agent(QStringLiteral("Иванов")), other = agent(QStringLiteral("Петров"));
    // Places the worker under the shop: the first arg() fills every %1, and the shop becomes the
    // second level. Петров is left outside, which the department query below depends on.
    exec(QStringLiteral("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                        "VALUES (2, %1, %1, %2, 0, 0, 0, 0, 0, 0)")
             .arg(worker)
             .arg(shop));
    const long salary = code(0, 101, QStringLiteral("Оклад")), tax = code(0, 102, QStringLiteral("Налог"));
    // February is closed by the trailing 1; March is open.
    const long feb = period(2, 2024, 1), march = period(3, 2024);
    // The sums 1 to 4 serve as names for the lines, so an expected list such as {2, 3} says which
    // lines were found. The last argument is the document; the fourth line has none.
    line(worker, salary, feb, 1, 0, 7);
    line(worker, salary, march, 2, 0, 7);
    line(worker, tax, march, 3, 0, 8);
    line(other, salary, march, 4);

    // Keeps the order of delivery, so the comparisons below check the sorting too.
    auto sums = [](const Lines& l) {
        std::vector<qint64> out;
        for (const PJOURNAL_INFO& r : l.rows)
            out.push_back(r.Sum.cyVal.int64);
        return out;
    };
    struct Case {
        const char* what;
        POPERATION_QUERY_INFO q;
        std::vector<qint64> sums;
    };
    const Case cases[] = {
        {"everything", {}, {1, 2, 3, 4}},
        {"a period", {march, 0, 0, 0, 0, false}, {2, 3, 4}},
        {"a worker's code", {0, worker, salary, 0, 0, false}, {1, 2}},
        {"a document", {0, 0, 0, 7, 0, false}, {1, 2}},
        {"open periods only", {0, worker, 0, 0, 0, true}, {2, 3}},
    };
    for (const Case& c : cases) {
        Lines l;
        ASSERT_TRUE(l.Query(c.q)) << c.what;
        EXPECT_EQ(sums(l), c.sums) << c.what;
    }
    Lines agCode, dep, whole;
    // February's line is found as well, so the last argument does not limit the query to open
    // periods.
    ASSERT_TRUE(agCode.QueryAgCode(worker, salary, 0, true));
    EXPECT_EQ(sums(agCode), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(agCode.RefASet.IsEmpty()); // no ids collected
    ASSERT_TRUE(dep.Query_CLC_DEP(march, shop, 0));
    EXPECT_EQ(sums(dep), (std::vector<qint64>{2, 3}));
    ASSERT_TRUE(whole.Query_CLC_DEP(march, 0, salary));
    EXPECT_EQ(sums(whole), (std::vector<qint64>{2, 4}));

    EXPECT_EQ(PJOURNAL_INFO::CountTransInPeriod(march), 3);
    EXPECT_EQ(PJOURNAL_INFO::CountTransInPeriod(99999), 0);
    const long first = dep.rows[0].ID;
    // Fields are chosen by number: 16 writes pj_texta and, in the next call, 25 writes pj_sumb.
    // The value has to suit the column.
    ASSERT_TRUE(PJOURNAL_INFO::SetOneField(first, 16, COleVariant(QStringLiteral("заметка"))));
    ASSERT_TRUE(PJOURNAL_INFO::SetOneField(first, 25, COleVariant(money(777))));
    EXPECT_EQ(column("pj_texta", first).toString(), QStringLiteral("заметка"));
    EXPECT_EQ(column("pj_sumb", first).toLongLong(), 777);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(PJOURNAL_INFO::SetOneField(first, 1, COleVariant(LONG(5)))); // the id is not a field
    EXPECT_EQ(messages_.size(), 1u);

    // The calculated lines of the period (of no document) go; the entered ones stay.
    ASSERT_TRUE(PJOURNAL_INFO::ResetMTD_CPERIOD(march, 0, false));
    EXPECT_EQ(PJOURNAL_INFO::CountTransInPeriod(march), 2);
    // Deletes the row itself, taking the count from 2 to 1.
    ASSERT_TRUE(PJOURNAL_INFO::RemoveFromTrash(first));
    EXPECT_EQ(PJOURNAL_INFO::CountTransInPeriod(march), 1);
    // The row is already gone, and the call still succeeds.
    EXPECT_TRUE(PJOURNAL_INFO::RemoveToTrash(first));

    Lines fixed;
    CSet<long> set;
    // These three succeed without delivering a row, although March still has a line. The && stops
    // at the first failure, so a false result does not tell which of them failed.
    EXPECT_TRUE(fixed.QueryDiffPeriod(march) && fixed.QueryDiffPeriodDep(march, shop) && fixed.QuerySet(set));
    // Both calls must return false for this to hold; they deliver no rows either.
    EXPECT_FALSE(fixed.QueryMult(0, 0, 0, 0) || fixed.QueryMult2(DBC_PJOURNAL_QUERY::CmdMult2None, 0, 0, 0, 0, 0));
    EXPECT_TRUE(fixed.rows.empty());
}
