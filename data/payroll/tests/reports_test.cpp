// The document list, the line list and the year statement on the small payroll of the fixture.

#include "data/payroll/reports.h"
#include "data/payroll/tests/reportfixture.h"

// Runs three payroll reports against the fixture's data and compares the rows they hand back. The
// tests fill public fields such as Long1 and Long2 on a query object and call it; the query then
// passes its rows one at a time to a virtual callback, where the small collectors below copy them
// into a vector. Filters have to be set before the call. A range that matches nothing still
// returns true with no rows, while a query that fails returns false, delivers no rows and adds one
// entry to messages_.
class PayrollReportTest : public PayrollReportFixture {};
ZDB_BOTH_ENGINES(PayrollReportTest);

namespace {

// Rows are appended and never cleared, so one object serves one query: a second call would add its
// rows to those of the first.
struct Documents : DBCP_DOCLIST_REPORT {
    void OnDocumentRow(PDOCUMENT_INFO* row) override { rows.push_back(*row); }
    // Reduces the rows to their ids in order of arrival, so that a single comparison checks both
    // the selection and the sort order.
    std::vector<long> ids() const
    {
        std::vector<long> out;
        for (const PDOCUMENT_INFO& r : rows)
            out.push_back(r.ID);
        return out;
    }
    std::vector<PDOCUMENT_INFO> rows;
};

struct Lines : DBCP_SUBLIST_REPORT {
    // The copy matters: the query reuses its record for the next row, so a stored pointer would
    // end up showing later values.
    void OnJournalRow(PJOURNAL_INFO* row) override { rows.push_back(*row); }
    std::vector<PJOURNAL_INFO> rows;
};

struct YearBill : DBCP_YEARBILL_REPORT {
    void OnYearBillRow(YEARBILL_ITEM* row) override { rows.push_back(*row); }
    std::vector<YEARBILL_ITEM> rows;
};

} // namespace

TEST_P(PayrollReportTest, TheDocumentListKeepsItsPeriodsAndDepartments)
{
    // A department of 0 means no filter, and a department brings in the one below it: shop finds
    // doc2, which section finds as well.
    struct Case {
        const char* what;
        long first, last, department;
        std::vector<long> ids;
    };
    const Case cases[] = {
        {"two months, by period and date", jan, feb, 0, {doc1, doc3, doc2}},
        {"one month", feb, feb, 0, {doc3, doc2}},
        {"a department with the one below it", jan, feb, shop, {doc1, doc2}},
        {"a department below", jan, feb, section, {doc2}},
        {"the empty period", mar, mar, 0, {}},
        {"a reversed range", feb, jan, 0, {}},
        {"an unknown period", jan, 99999, 0, {}},
        {"no periods given", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Documents q;
        // Both ends of the range belong to it, so February to February is one month.
        q.Long1 = c.first, q.Long2 = c.last, q.Long7 = c.department;
        q.Long3 = q.Long4 = q.Long5 = q.Long6 = 12345; // not read
        // Reversed and unknown ranges count as success too; that they select nothing is left to
        // the comparison of ids.
        ASSERT_TRUE(q.Query()) << c.what;
        EXPECT_EQ(q.ids(), c.ids) << c.what;
    }

    Documents q;
    q.Long1 = q.Long2 = feb;
    ASSERT_TRUE(q.Query());
    ASSERT_EQ(q.rows.size(), 2u);
    // February's first row is doc3, as in the one-month case above.
    const PDOCUMENT_INFO& carried = q.rows[0];
    EXPECT_EQ(carried.VarA.vt, VT_DATE);
    // OLE dates count days from 30 December 1899, so 45330 is 8 February 2024 with no time of day.
    EXPECT_EQ(carried.VarA.date, 45330.0);
    EXPECT_EQ(carried.LongA, feb);
    EXPECT_EQ(carried.LongB, office);
    EXPECT_EQ(carried.ShortTextA.toQString(), QStringLiteral("3"));
    EXPECT_EQ(units(carried.VarB), 1200); // the total of its lines
    EXPECT_TRUE(carried.Flag);
    EXPECT_EQ(carried.Sum1.vt, VT_CY);
    // A CY counts ten-thousandths of a unit, so 25000 is 2.5. This is the document's own amount,
    // separate from the 1200 its lines add up to.
    EXPECT_EQ(carried.Sum1.cyVal.int64, 25000);
    const PDOCUMENT_INFO& open = q.rows[1];
    // doc2 holds a salary of 800 and a bonus of 200.
    EXPECT_EQ(units(open.VarB), 1000);
    EXPECT_FALSE(open.Flag);
    // The document's own amounts, NULL in the book, read as a zero amount.
    EXPECT_EQ(open.Sum1.vt, VT_CY);
    EXPECT_EQ(open.Sum1.cyVal.int64, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollReportTest, ADocumentWithoutADateOrLinesStillListsWithAZeroTotal)
{
    // March has no documents in the fixture, so this one is the only row. Date and department are
    // not given and no lines are added; an inner join to the lines or the department would drop
    // the document from the list.
    exec(QStringLiteral("INSERT INTO payroll_documents (pd_period, pd_number) VALUES (%1, '4')").arg(mar));
    Documents q;
    q.Long1 = q.Long2 = mar;
    ASSERT_TRUE(q.Query());
    ASSERT_EQ(q.rows.size(), 1u);
    // A missing date comes out as VT_EMPTY and not as day zero, whereas the missing total and
    // department become 0.
    EXPECT_EQ(q.rows[0].VarA.vt, VT_EMPTY);
    EXPECT_EQ(units(q.rows[0].VarB), 0);
    EXPECT_EQ(q.rows[0].LongB, 0);
}

TEST_P(PayrollReportTest, TheLineListTakesCalculatedLinesOnlyWhenAsked)
{
    struct Case {
        const char* what;
        long first, last, department;
        // When false, only lines that belong to a document are listed.
        bool calculated;
        std::vector<int> lines; // the fixture's line numbers, in the report's order
    };
    // Rows go by period first, and calculated lines lead within each period: section over two
    // months gives 6, 3 for January and then 10, 7, 8 for February.
    const Case cases[] = {
        {"January, lines of documents", jan, jan, 0, false, {1, 2, 3}},
        {"January with calculated lines first", jan, jan, 0, true, {4, 5, 6, 1, 2, 3}},
        {"one worker's department, two months", jan, feb, section, true, {6, 3, 10, 7, 8}},
        {"a department and the one below it", feb, feb, shop, false, {7, 8}},
        {"the empty period", mar, mar, 0, true, {}},
        {"a reversed range", feb, jan, 0, true, {}},
    };
    for (const Case& c : cases) {
        Lines q;
        q.Long1 = c.first, q.Long2 = c.last, q.Long7 = c.department, q.Flag = c.calculated;
        ASSERT_TRUE(q.Query()) << c.what;
        std::vector<long> expected, got;
        // The fixture's lines turns a line number into the id stored in the database, which is
        // what the report returns.
        for (int n : c.lines)
            expected.push_back(lines[n]);
        for (const PJOURNAL_INFO& r : q.rows)
            got.push_back(r.ID);
        EXPECT_EQ(got, expected) << c.what;
    }

    exec(QStringLiteral("UPDATE payroll_journal SET pj_suma = 123, pj_agent2 = 5, pj_code2 = 6, pj_period2 = 7, "
                        "pj_longb = 9, pj_short = 3 WHERE pj_id = %1")
             .arg(lines[7]));
    Lines q;
    q.Long1 = q.Long2 = feb, q.Long7 = section;
    ASSERT_TRUE(q.Query());
    ASSERT_EQ(q.rows.size(), 2u);
    const PJOURNAL_INFO& full = q.rows[0];
    EXPECT_EQ(full.ShortA, 3);
    EXPECT_EQ(full.RefA1, petrov);
    EXPECT_EQ(full.RefA2, 5);
    EXPECT_EQ(full.RefB1, salary);
    EXPECT_EQ(full.RefB2, 6);
    EXPECT_EQ(units(full.Sum), 800);
    EXPECT_EQ(full.SumA.vt, VT_CY);
    // Compared in raw form, because 123 ten-thousandths would vanish in a division down to whole
    // units.
    EXPECT_EQ(full.SumA.cyVal.int64, 123);
    EXPECT_EQ(full.DocID, doc2);
    EXPECT_EQ(full.RefC2, 7);
    EXPECT_EQ(full.LongB, 9);
    EXPECT_EQ(full.CodeA.toQString(), QStringLiteral("91"));
    EXPECT_EQ(full.CodeB.toQString(), QStringLiteral("661"));
    EXPECT_EQ(full.RefC1, 0); // the period is not a column of this report
    // The next row reuses the record: its NULLs reset what the first row left.
    const PJOURNAL_INFO& bare = q.rows[1];
    EXPECT_EQ(bare.SumA.vt, VT_EMPTY);
    EXPECT_EQ(bare.RefA2, 0);
    EXPECT_EQ(bare.LongA, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollReportTest, TheYearStatementGivesEachMonthsCodesWithTheYearSoFar)
{
    // One statement row in short form. The running total is kept per code: Петров's salary shows
    // 800 in January and 800 + 800 = 1600 in February.
    struct Row {
        long month, code;
        qint64 amount;
        long lines;
        short kind;
        // 0 when none of the group's lines belongs to a document; docs is then 0 as well.
        long lastDoc;
        qint64 yearSoFar;
        long docs;
        bool operator==(const Row&) const = default;
    };
    auto rowsOf = [&](long agent, long year, bool everyKind) {
        YearBill q;
        q.Flag = everyKind;
        // EXPECT and not ASSERT, because a failing ASSERT does a plain return, which does not
        // compile in a lambda that returns a value.
        EXPECT_TRUE(q.BuildForAgent(agent, year));
        std::vector<Row> out;
        for (const YEARBILL_ITEM& r : q.rows)
            out.push_back({r.Long1, r.Long2, units(r.Value1), r.Long3, r.Short1, r.Long4, units(r.Value2), r.Long5});
        return out;
    };
    // Иванов: December 2023 is another year; the line kept for information stays out.
    EXPECT_EQ(rowsOf(ivanov, 2024, false), (std::vector<Row>{{1, salary, 1000, 1, 101, doc1, 1000, 1},
                                                             {1, tax, 130, 1, 102, doc1, 130, 1},
                                                             {1, payout, 870, 1, 102, 0, 870, 0}}));
    EXPECT_EQ(rowsOf(petrov, 2024, false), (std::vector<Row>{{1, salary, 800, 1, 101, doc1, 800, 1},
                                                             {2, salary, 800, 1, 101, doc2, 1600, 1},
                                                             {2, bonus, 200, 1, 101, doc2, 200, 1},
                                                             {2, tax, 130, 1, 102, 0, 130, 0}}));
    // Asking for every kind adds January's line of kind 103 to the four rows above. It sorts after
    // January's salary, hence index 1.
    const std::vector<Row> everyKind = rowsOf(petrov, 2024, true);
    ASSERT_EQ(everyKind.size(), 5u);
    EXPECT_EQ(everyKind[1], (Row{1, info, 70, 1, 103, 0, 70, 0}));
    EXPECT_EQ(rowsOf(ivanov, 2023, false), (std::vector<Row>{{12, salary, 500, 1, 101, 0, 500, 0}}));
    // The worker comes first and the year second: the other way round names nobody.
    EXPECT_TRUE(rowsOf(2024, ivanov, false).empty());
    EXPECT_TRUE(rowsOf(ivanov, 2025, false).empty());
    EXPECT_TRUE(messages_.empty());

    CGArray<COleCurrency> kept;
    kept.Add(COleCurrency::FromInt64(5));
    // The call gives false and must leave the array it was handed alone: the single entry of 5 is
    // still there afterwards.
    EXPECT_FALSE(DBCP_YEARBILL_REPORT::GetByDepends(ivanov, 2024, 1, kept));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(CY(kept[0]).int64, 5);
}

TEST_P(PayrollReportTest, AFailureIsShownOnceAndGivesFalse)
{
    // Must come before the calls, which need a lost data source to fail. Each object makes one
    // call, so three messages mean one apiece.
    resetDataSource();
    Documents documents;
    Lines journal;
    YearBill bill;
    documents.Long1 = documents.Long2 = jan;
    EXPECT_FALSE(documents.Query());
    EXPECT_FALSE(journal.Query());
    EXPECT_FALSE(bill.BuildForAgent(ivanov, 2024));
    EXPECT_TRUE(documents.rows.empty() && journal.rows.empty() && bill.rows.empty());
    EXPECT_EQ(messages_.size(), 3u);
}
