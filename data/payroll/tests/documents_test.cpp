// Payroll documents: saved whole with their lines, listed and loaded with their lines.

#include "data/payroll/documents.h"
#include "data/payroll/tests/payrollfixture.h"

// Saves documents with their lines and reads both back through the query callbacks and plain SQL.
// One PDOCUMENT_SAVE_INFO carries the header, the lines and the ids of lines to delete, and Save()
// writes them as a unit. On success it puts the new ids into the record, so saving the same record
// again changes the document instead of adding one; on failure the record stays as it was. The
// last test covers how lists are narrowed by keys and by a set of ids.
class PayrollDocumentTest : public PayrollFixture {
protected:
    // Builds a line not yet stored: ID and DocID keep their initial 0, which makes Save() insert
    // it. The sum is in ten-thousandths.
    static PJOURNAL_INFO lineOf(long worker, long code, long periodId, qint64 sum)
    {
        PJOURNAL_INFO l;
        l.RefA1 = worker;
        l.RefB1 = code;
        l.RefC1 = periodId;
        l.Sum = COleVariant(money(sum));
        return l;
    }
};
ZDB_BOTH_ENGINES(PayrollDocumentTest);

// Headers and lines come through separate callbacks and are kept apart; a line is tied to its
// header only by DocID.
struct Docs : DBC_PDOCUMENT_QUERY {
    void OnJournalRow(PJOURNAL_INFO* r) override { lines.push_back(*r); }
    void OnDocumentRow(PDOCUMENT_INFO* r) override { docs.push_back(*r); }
    std::vector<PJOURNAL_INFO> lines;
    std::vector<PDOCUMENT_INFO> docs;
};

TEST_P(PayrollDocumentTest, ADocumentIsSavedWithItsLinesAndLoadedBack)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    const long march = period(3, 2024);

    PDOCUMENT_SAVE_INFO save;
    save.Doc.VarA = COleVariant(COleDateTime(2024, 3, 31, 0, 0, 0));
    save.Doc.LongA = march;
    save.Doc.ShortTextA = QStringLiteral("В-1");
    save.Doc.Sum1 = COleVariant(money(0)); // NULL
    save.Lines.push_back(lineOf(worker, salary, march, 1000000));
    save.Lines.push_back(lineOf(worker, salary, march, 250000));
    save.Lines[1].DocID = 777; // a new document's lines carry its id whatever they hold
    ASSERT_TRUE(save.Save());
    const long doc = save.Doc.ID;
    ASSERT_NE(doc, 0);
    ASSERT_NE(save.Lines[0].ID, 0);
    ASSERT_NE(save.Lines[1].ID, 0);
    EXPECT_EQ(save.Lines[0].DocID, 0); // the caller's lines keep their own
    EXPECT_EQ(save.Lines[1].DocID, 777);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal WHERE pj_doc = %1").arg(doc)).toInt(), 2);

    Docs one;
    ASSERT_TRUE(one.LoadOne(doc));
    ASSERT_EQ(one.docs.size(), 1u);
    ASSERT_EQ(one.lines.size(), 2u);
    const PDOCUMENT_INFO& header = one.docs[0];
    EXPECT_EQ(header.LongA, march);
    EXPECT_EQ(header.ShortTextA.toQString(), QStringLiteral("В-1"));
    EXPECT_TRUE(header.ShortTextB.isEmpty());
    EXPECT_EQ(header.VarA.vt, VT_DATE);
    // The test never sets VarB; it is worked out from the stored lines: 1000000 + 250000.
    EXPECT_EQ(header.VarB.cyVal.int64, 1250000); // the lines' total
    // The zero was stored as NULL, but this field loads NULL as a currency zero, not as VT_EMPTY.
    EXPECT_EQ(header.Sum1.vt, VT_CY);
    EXPECT_EQ(header.Sum1.cyVal.int64, 0);
    EXPECT_FALSE(header.Flag);
    EXPECT_EQ(one.lines[1].DocID, doc);

    // Saved again: a line deleted, one changed, one added; an existing document sends each
    // line's own document.
    exec(QStringLiteral("UPDATE payroll_documents SET pd_done = 5"));
    // The id has to be taken before Lines is assigned anew below, since that drops the only record
    // of it.
    save.DeletedLines.push_back(save.Lines[0].ID);
    PJOURNAL_INFO kept = save.Lines[1];
    // The copy still holds 777. Left so, the line would be sent with that document and the load of
    // this one would not find it.
    kept.DocID = doc;
    kept.Sum = COleVariant(money(300000));
    // Its DocID of 0 is stored as NULL, so the line is saved but belongs to no document. That is
    // why the reload gives one line and the count of NULLs is 1.
    PJOURNAL_INFO loose = lineOf(worker, salary, march, 1); // no document
    save.Lines.assign({kept, loose});
    save.Doc.TextA = QStringLiteral("Аванс");
    ASSERT_TRUE(save.Save());
    EXPECT_EQ(save.Doc.ID, doc);
    // A successful save empties the list, so the next save does not ask for the same deletion
    // again.
    EXPECT_TRUE(save.DeletedLines.empty());
    Docs again;
    ASSERT_TRUE(again.LoadOne(doc));
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_EQ(again.lines[0].Sum.cyVal.int64, 300000);
    EXPECT_TRUE(again.docs[0].Flag); // 5: done, never written by the save
    EXPECT_EQ(again.docs[0].TextA.toQString(), QStringLiteral("Аванс"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal WHERE pj_doc IS NULL")).toInt(), 1);

    ASSERT_TRUE(PDOCUMENT_INFO::SetDoneFalse(doc));
    Docs none;
    // An unknown id is not a failure: the call succeeds and no row arrives.
    ASSERT_TRUE(none.LoadOne(99999));
    EXPECT_TRUE(none.docs.empty() && none.lines.empty());
    // The document takes its remaining line with it; the one still counted below is the line
    // without a document.
    ASSERT_TRUE(PDOCUMENT_INFO::DB_Delete(doc));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 1);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(PayrollDocumentTest, AFailingLineRollsTheWholeSaveBack)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    PDOCUMENT_SAVE_INFO save;
    // This line and the header could be stored by themselves. They must be gone too, because the
    // second line fails the save.
    save.Lines.push_back(lineOf(worker, salary, 0, 100));
    PJOURNAL_INFO bad = lineOf(worker, salary, 0, 100);
    bad.ID = 99999; // no such line
    save.Lines.push_back(bad);
    save.DeletedLines.push_back(424242);
    EXPECT_FALSE(save.Save());
    // Nothing was written: the record names no rolled-back row and still lists what to delete.
    EXPECT_EQ(save.Doc.ID, 0);
    EXPECT_EQ(save.Lines[0].ID, 0);
    // The ids go back to what the caller had set, not to zero: 0 for the new line, 99999 for this
    // one.
    EXPECT_EQ(save.Lines[1].ID, 99999);
    ASSERT_EQ(save.DeletedLines.size(), 1u);
    EXPECT_EQ(save.DeletedLines[0], 424242);
    // One message for the whole save, however many rows were part of it.
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_documents")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_journal")).toInt(), 0);
}

TEST_P(PayrollDocumentTest, DocumentListsSelectByTheirKeysAndBySet)
{
    const long worker = agent(QStringLiteral("Иванов")), other = agent(QStringLiteral("Петров"));
    const long salary = code(0, 101, QStringLiteral("Оклад")), tax = code(0, 102, QStringLiteral("Налог"));
    // The trailing 1 closes February, which the open periods case relies on.
    const long feb = period(2, 2024, 1), march = period(3, 2024);
    std::vector<long> ids;
    struct Made {
        long periodId, dep, agentId, codeId;
    };
    // The order matters: the expected results below refer to these documents by their place in
    // ids.
    for (const Made& m : {Made{feb, 5, worker, salary}, Made{march, 5, worker, tax}, Made{march, 6, other, salary}}) {
        PDOCUMENT_SAVE_INFO s;
        s.Doc.LongA = m.periodId;
        s.Doc.LongB = m.dep;
        // The header holds the period and the department, while the worker and the code are only
        // in the line. Selecting documents by those two therefore has to look at the lines.
        s.Lines.push_back(lineOf(m.agentId, m.codeId, m.periodId, 100));
        ASSERT_TRUE(s.Save());
        ids.push_back(s.Doc.ID);
    }
    struct Case {
        const char* what;
        POPERATION_QUERY_INFO q;
        std::vector<long> docs;
    };
    // The fields used are period, department, worker, code and, last, open periods only; a zero
    // does not narrow the list. For the worker's salary, ids[1] has the right worker but the tax,
    // and ids[2] has the salary but another worker, so only ids[0] is left.
    const Case cases[] = {
        {"all", {}, {ids[0], ids[1], ids[2]}},
        {"a period", {march, 0, 0, 0, 0, false}, {ids[1], ids[2]}},
        {"a department", {0, 5, 0, 0, 0, false}, {ids[0], ids[1]}},
        {"a worker's salary", {0, 0, worker, salary, 0, false}, {ids[0]}},
        {"open periods", {0, 0, 0, 0, 0, true}, {ids[1], ids[2]}},
    };
    for (const Case& c : cases) {
        Docs d;
        ASSERT_TRUE(d.Query(c.q)) << c.what;
        std::vector<long> got;
        for (const PDOCUMENT_INFO& doc : d.docs)
            got.push_back(doc.ID);
        EXPECT_EQ(got, c.docs) << c.what;
    }
    CSet<long> set;
    set.SetAt(ids[2]);
    // An id without a document is passed over and does not fail the query.
    set.SetAt(99999);
    Docs bySet;
    ASSERT_TRUE(bySet.QuerySet(set));
    ASSERT_EQ(bySet.docs.size(), 1u);
    EXPECT_EQ(bySet.docs[0].LongB, 6);
    // A query by set delivers headers only, even though this document has a line.
    EXPECT_TRUE(bySet.lines.empty());
}
