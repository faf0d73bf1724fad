// The journal of a period, the document lists, the small document operations, the document finder
// and the tax reports, on both engines, against a small book whose answers are worked out by hand.

#include "data/access/acl.h"
#include "data/access/states.h"
#include "data/journal/docfinder.h"
#include "data/journal/doclist.h"
#include "data/journal/journal.h"
#include "data/journal/taxes.h"
#include "data/journal/tests/journalfixture.h"
#include "data/session/hooks.h"

#include <gtest/gtest.h>

namespace {

// Copies the two numbers out of each row, since the query reuses one record for all of them.
struct Journal : DBC_JOURNAL_QUERY {
    std::vector<std::pair<long, long>> rows; // operation, lines
    void OnRow(JRN_ROW_INFO& row) override { rows.push_back({row.OperationID, row.TransCount}); }
};

// Keeps the whole rows in the order they arrive; ids() keeps that order too, so comparing its
// result checks the sorting as well as the content.
struct Docs : DBC_OPERATIONS {
    std::vector<SHORT_OPERATION_INFO> rows;
    void OnRow(SHORT_OPERATION_INFO row) override { rows.push_back(std::move(row)); }
    std::vector<long> ids() const
    {
        std::vector<long> out;
        for (const auto& r : rows)
            out.push_back(r.ID);
        return out;
    }
};

// Sets just the element and the period. The list switches (AllDocs, Switch2, ExtraLong) keep their
// defaults until a test changes them.
OPERATION_QUERY_INFO request(long kind, long id, double from, double to)
{
    OPERATION_QUERY_INFO q;
    q.Kind = kind;
    q.ID = id;
    q.DateFrom = COleDateTime(from);
    q.DateTo = COleDateTime(to);
    return q;
}

// Replaces the hook that gives the whole option mask, so all other option bits read as 0. The flag
// is captured by value because the hook outlives this call.
void useTransactionDates(bool on)
{
    extGetDbHooks().appOptions = [on] { return on ? kOptionJournalByTransactionDate : 0ul; };
}

} // namespace

// The March book of most tests: five documents of the own company (0) in March, one deleted, one of
// another company, one in April.
class JournalTest : public JournalFixture {
protected:
    void SetUp() override
    {
        JournalFixture::SetUp();
        // A skip in the base SetUp ends just that function, so without this return the inserts
        // below would run with no book to go to.
        if (IsSkipped())
            return;
        agentA_ = agent("Альфа");
        agentB_ = agent("Бета");
        ent_ = entity("Товар");
        misc_ = misc("Проект");
        folder_ = folder("Касса");
        // Two transactions; the second dated in April.
        op1_ = op({.date = day(2024, 3, 1),
                   .trans = {{.debit = acc41_1_, .credit = acc50_, .sum = 100000, .agTo = agentA_},
                             {.debit = acc60_, .credit = acc50_, .sum = 5000, .date = day(2024, 4, 2)}},
                   .name = "Приход",
                   .form = 3});
        // The time of 14:00 lets the finder test show that equal dates are compared by day.
        // Template 9 keeps this document out of the view of documents without a template.
        op2_ = op({.date = day(2024, 3, 15, 14, 0),
                   .trans = {{.debit = acc50_, .credit = acc60_, .sum = 2500, .entity = ent_, .misc = misc_}},
                   .templ = 9});
        // Dated on the last day of the period and without lines of its own: the plain journal
        // shows it as one line, and the journal by transaction dates leaves it out.
        op3_ = op({.date = day(2024, 3, 31), .folder = folder_}); // no transactions
        // Done state 102 puts the document in the trash: of the journals asked for here, just kind
        // 34 shows it.
        deleted_ = op({.date = day(2024, 3, 20), .trans = {{.debit = acc41_, .credit = acc50_}}, .done = 102});
        op({.date = day(2024, 3, 21), .trans = {{.debit = acc41_, .credit = acc50_}}, .company = 7});
        // One day after the March period, so extending the end to April 1 brings it in.
        op4_ = op({.date = day(2024, 4, 1), .trans = {{.debit = acc41_, .credit = acc60_, .agFrom = agentB_}}});
        ASSERT_TRUE(opened());
    }

    // A failed query fails the test here, and the rows received so far are still returned for the
    // caller's own comparison.
    std::vector<std::pair<long, long>> journal(long kind, long id, double from, double to)
    {
        Journal j;
        EXPECT_TRUE(j.Query(request(kind, id, from, to)));
        return j.rows;
    }

    // Places the element of the tree `kind` under its parents, the nearest first.
    void place(int kind, long id, std::vector<long> path, bool shortcut = false)
    {
        // Missing parents become 0, to fill the eight columns a1 to a8: {inner, buyers_} gives a1
        // = inner, a2 = buyers_ and six zeros. With kind, id and the shortcut flag that makes the
        // eleven values the insert needs.
        path.resize(8, 0);
        QVariantList args{kind, int(id)};
        for (long a : path)
            args << int(a);
        args << (shortcut ? 1 : 0);
        execOf("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8, shortcut) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               args);
    }
    // Groups: Альфа in Покупатели, Бета one group further down; a group that holds only a shortcut
    // to Альфа; the entity in a group of goods.
    void makeGroups()
    {
        buyers_ = agent("Покупатели");
        const long inner = agent("Оптовые");
        shortcuts_ = agent("Избранные");
        place(2, buyers_, {});
        place(2, agentA_, {buyers_});
        place(2, inner, {buyers_});
        // The whole chain is given, not just the direct parent, so that the journal of the outer
        // group can find a member two levels down.
        place(2, agentB_, {inner, buyers_});
        place(2, shortcuts_, {});
        // The same agent has a second row in the tree, marked as a shortcut; the journal of this
        // group must stay empty in spite of it.
        place(2, agentA_, {shortcuts_}, true);
        goods_ = entity("Товары");
        place(3, goods_, {});
        place(3, ent_, {goods_});
    }

    long agentA_ = 0, agentB_ = 0, ent_ = 0, misc_ = 0, folder_ = 0;
    long op1_ = 0, op2_ = 0, op3_ = 0, op4_ = 0, deleted_ = 0;
    long buyers_ = 0, shortcuts_ = 0, goods_ = 0;
};
ZDB_BOTH_ENGINES(JournalTest);

using Lines = std::vector<std::pair<long, long>>;

// With the option off, an operation is chosen by its own date and counted with all its lines: op1
// shows 2 for March although its second transaction is dated April 2.
TEST_P(JournalTest, JournalOfThePeriodByElement)
{
    const long binder = scalarOf("INSERT INTO binders (bnd_type, bnd_name, bnd_guid) VALUES (1, 'Папка', 'B1') "
                                 "RETURNING bnd_id",
                                 {})
                            .toInt();
    // The binder holds op2 alone, so its journal must be that one operation.
    execOf("INSERT INTO binder_docs (bnd_id, op_id) VALUES (?, ?)", {int(binder), int(op2_)});
    makeGroups();
    const double from = day(2024, 3, 1), to = day(2024, 3, 31);
    struct Case {
        long kind, id;
        Lines expected;
    };
    // Kind -1 and kind 0 without an id both give the full period, and kind 0 with an id gives one
    // folder. Kind 3 with id 0 returns before the database is asked. Op2 is missing from kind 30
    // because it has template 9, and the document of company 7 appears in no case.
    const Case cases[] = {
        {-1, 0, {{op1_, 2}, {op2_, 1}, {op3_, 1}}}, // no transactions: one line
        {0, 0, {{op1_, 2}, {op2_, 1}, {op3_, 1}}},
        {0, folder_, {{op3_, 1}}},
        {1, acc41_, {{op1_, 2}}}, // through its sub-account
        {1, acc41_1_, {{op1_, 2}}},
        {1, acc50_, {{op1_, 2}, {op2_, 1}}},
        {2, agentA_, {{op1_, 2}}},
        {2, agentB_, {}},
        {2, buyers_, {{op1_, 2}}}, // a group: its members'
        {2, shortcuts_, {}}, // a shortcut is no member
        {3, ent_, {{op2_, 1}}},
        {3, goods_, {{op2_, 1}}},
        {4, misc_, {{op2_, 1}}},
        {6, 9, {{op2_, 1}}},
        {5, binder, {{op2_, 1}}},
        {3, 0, {}}, // an entity's journal without an entity asks nothing
        {28, 5, {}},
        // The work area's views: documents without a template, the trash.
        {30, 0, {{op1_, 2}, {op3_, 1}}},
        {34, 0, {{deleted_, 1}}},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the trace tells which kind and id failed.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " id " << c.id);
        EXPECT_EQ(journal(c.kind, c.id, from, to), c.expected);
    }
    // The last day counts whole; a day later the April document joins.
    EXPECT_EQ(journal(1, acc41_, from, day(2024, 4, 1)), (Lines{{op1_, 2}, {op4_, 1}}));
    // ... and so does the April document of the member two groups down.
    EXPECT_EQ(journal(2, buyers_, from, day(2024, 4, 1)), (Lines{{op1_, 2}, {op4_, 1}}));
}

// With the option on, the transaction's date decides, and the count covers just the lines that
// fall in the period and touch the element.
TEST_P(JournalTest, JournalByTransactionDatesShowsTheElementsLinesOfThePeriod)
{
    useTransactionDates(true);
    const double from = day(2024, 3, 1), to = day(2024, 3, 31);
    // op1's second transaction is dated in April; op3 has no transactions.
    EXPECT_EQ(journal(-1, 0, from, to), (Lines{{op1_, 1}, {op2_, 1}}));
    // Op1 also touches this account, but through the transaction of April 2, so March leaves it
    // out.
    EXPECT_EQ(journal(1, acc60_, from, to), (Lines{{op2_, 1}}));
    // Op1 joins through its second transaction, whose date differs from the document's. Op4's
    // transaction was given no date of its own and counts under the document's, April 1.
    EXPECT_EQ(journal(1, acc60_, day(2024, 4, 1), day(2024, 4, 30)), (Lines{{op1_, 1}, {op4_, 1}}));
    EXPECT_EQ(journal(4, misc_, from, to), (Lines{{op2_, 1}}));
    makeGroups();
    // The member Альфа has its transaction in March, so April shows just the document of Бета,
    // which belongs to the group through the inner one.
    EXPECT_EQ(journal(2, buyers_, day(2024, 4, 1), day(2024, 4, 30)), (Lines{{op4_, 1}}));
    EXPECT_EQ(journal(3, goods_, from, to), (Lines{{op2_, 1}}));
    // The folder's one document has no transactions, so there is no transaction date to find it
    // by.
    EXPECT_EQ(journal(0, folder_, from, to), Lines{});
    const long binder = scalarOf("INSERT INTO binders (bnd_type, bnd_name, bnd_guid) VALUES (1, 'Папка', 'B1') "
                                 "RETURNING bnd_id",
                                 {})
                            .toInt();
    execOf("INSERT INTO binder_docs (bnd_id, op_id) VALUES (?, ?)", {int(binder), int(op1_)});
    // Op1 shows one line here, not two: the binder holds the whole document, but its second
    // transaction lies outside the period.
    EXPECT_EQ(journal(5, binder, from, to), (Lines{{op1_, 1}}));
    useTransactionDates(false);
    // Back on document dates, op1 returns to March with both its lines, although just one of them
    // touches the account.
    EXPECT_EQ(journal(1, acc60_, from, to), (Lines{{op1_, 2}, {op2_, 1}}));
}

TEST_P(JournalTest, JournalAndListsLeaveOutStatesTheUserMayNotSee)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    ASSERT_TRUE(openAsAdmin());
    STATE_INFO hidden, shown;
    hidden.Name = QStringLiteral("Черновик");
    shown.Name = QStringLiteral("Проведен");
    ASSERT_TRUE(hidden.DB_Update());
    ASSERT_TRUE(shown.DB_Update());
    ASSERT_TRUE(STATE_INFO::DB_SetFlags(shown.ID, user_, 1));
    ASSERT_TRUE(STATE_INFO::DB_SetFlags(hidden.ID, user_, 2)); // rights, but not the one to see
    ASSERT_TRUE(ACL_INFO::SetFlags(user_, etFolder, 0, 0x1, 0)); // the documents of every folder
    // Op1 gets the state the user may not see and op2 the one she may. Op3 keeps no state, and
    // must still be shown to her.
    execOf("UPDATE operations SET op_state = ? WHERE op_id = ?", {int(hidden.ID), int(op1_)});
    execOf("UPDATE operations SET op_state = ? WHERE op_id = ?", {int(shown.ID), int(op2_)});
    const double from = day(2024, 3, 1), to = day(2024, 3, 31);

    // Asked before the change of user, this shows that all three documents are there to be found
    // and that the shorter lists below come from her rights.
    EXPECT_EQ(journal(-1, 0, from, to).size(), 3u); // the administrator sees every state
    ASSERT_TRUE(openAs(user_, {"7315"}));
    EXPECT_EQ(journal(-1, 0, from, to), (Lines{{op2_, 1}, {op3_, 1}}));
    Docs list;
    auto q = request(-1, 0, from, to);
    q.AllDocs = true;
    ASSERT_TRUE(list.Query(q));
    EXPECT_EQ(list.ids(), (std::vector<long>{op2_, op3_}));
    // The documents of a set of ids come only as the user may see them: the book leaves out a
    // state that gives her no view right, whatever ids the caller names.
    Docs set;
    CSet<long> ids;
    ids.SetAt(op1_);
    ids.SetAt(op2_);
    ASSERT_TRUE(set.QuerySet(ids));
    EXPECT_EQ(set.ids(), (std::vector<long>{op2_}));

    // Op2 has the same account on the credit side, which this condition on the debit account does
    // not match. A match that is dropped for its state must end as NothingFound, not as Found with
    // an empty array.
    CDocFinder finder;
    finder.m_Criteria.push_back({CDocFinder::fAccDb, CDocFinder::cEqual, COleVariant(LONG(acc60_))});
    EXPECT_EQ(finder.Find(), CDocFinder::NothingFound); // only op1 has it, and op1 is hidden
    EXPECT_TRUE(finder.m_FoundIds.empty());
}

TEST_P(JournalTest, DocumentListSwitchesAndRows)
{
    const double from = day(2024, 3, 1), to = day(2024, 3, 31);
    // The request is taken by value, so each call stands alone while the test goes on changing q
    // between calls.
    auto list = [&](OPERATION_QUERY_INFO q) {
        Docs d;
        EXPECT_TRUE(d.Query(q));
        return d.ids();
    };
    using Ids = std::vector<long>;
    auto q = request(-1, 0, from, to);
    // Op1 was made with form 3; op2 and op3 were given none and wait for AllDocs.
    EXPECT_EQ(list(q), Ids{op1_}); // only documents with a form
    q.AllDocs = true;
    EXPECT_EQ(list(q), (Ids{op1_, op2_, op3_}));
    q.Switch2 = true; // every date
    // Dropping the dates adds April's op4, while the deleted document and the one of company 7
    // still stay out.
    EXPECT_EQ(list(q), (Ids{op1_, op2_, op3_, op4_}));
    // 65537 is 0x10001; masked with 0xFFFF it leaves 1, the kind of an account.
    q = request(65537, acc41_, from, to); // the low 16 bits: an account
    q.AllDocs = true;
    EXPECT_EQ(list(q), Ids{op1_});
    execOf("UPDATE operations SET op_state = 4 WHERE op_id = ?", {int(op2_)});
    q = request(1, acc50_, from, to);
    q.AllDocs = true;
    // Op1 and op2 both touch this account, so the state alone tells them apart.
    q.ExtraLong = 4; // one state only
    EXPECT_EQ(list(q), Ids{op2_});
    useTransactionDates(true);
    q = request(1, acc60_, day(2024, 4, 1), day(2024, 4, 30));
    q.AllDocs = true;
    // Op1 is a document of March 1 and is listed for April through its transaction of April 2.
    EXPECT_EQ(list(q), (Ids{op1_, op4_}));
    // A group's list: the documents of its members, on either option.
    makeGroups();
    // The period covers both months so that the two options must agree: op1 comes through Альфа
    // and op4 through Бета. The loop ends with the option off again.
    for (const bool byTransactions : {true, false}) {
        useTransactionDates(byTransactions);
        q = request(2, buyers_, from, day(2024, 4, 30));
        q.AllDocs = true;
        EXPECT_EQ(list(q), (Ids{op1_, op4_})) << byTransactions;
        q = request(3, goods_, from, to);
        q.AllDocs = true;
        EXPECT_EQ(list(q), Ids{op2_}) << byTransactions;
    }

    // A row's NULL columns: empty VARIANTs and texts, 0 ids; the GUID is not among the columns.
    execOf("UPDATE operations SET op_inbinder = 2, op_str2 = 'второй', op_sum1 = 15000, op_xstatus = 'A  ', "
           "op_guid = '{6B29FC40-CA47-1067-B31D-00DD010662DA}' WHERE op_id = ?",
           {int(op1_)});
    Docs set;
    CSet<long> ids;
    ids.SetAt(op1_);
    ASSERT_TRUE(set.QuerySet(ids));
    ASSERT_EQ(set.rows.size(), 1u);
    const SHORT_OPERATION_INFO& r = set.rows[0];
    EXPECT_EQ(r.DoneState, 2);
    EXPECT_EQ(QString(r.Name), QStringLiteral("Приход"));
    EXPECT_EQ(r.Date.vt, VT_DATE);
    EXPECT_EQ(r.Date.date, day(2024, 3, 1));
    EXPECT_EQ(r.Sum.vt, VT_CY);
    EXPECT_EQ(r.Sum1.vt, VT_CY);
    // A currency value is held in ten-thousandths, so the 15000 stored is 1.5 units and must
    // arrive unscaled.
    EXPECT_EQ(r.Sum1.cyVal.int64, 15000);
    // Op_sum2 was left unset, and a NULL must arrive as VT_EMPTY, not as VT_NULL.
    EXPECT_EQ(r.Sum2.vt, VT_EMPTY);
    EXPECT_EQ(r.Date1.vt, VT_EMPTY);
    EXPECT_EQ(QString(r.String2), QStringLiteral("второй"));
    EXPECT_TRUE(QString(r.Memo).isEmpty());
    // The column was set to 2, and the record gives it as 1.
    EXPECT_EQ(r.InBinder, 1);
    EXPECT_EQ(r.FormID, 3);
    EXPECT_EQ(r.TemplateID, 0);
    // The two trailing blanks are part of the value and must not be trimmed on the way.
    EXPECT_EQ(QString(r.XStatus), QStringLiteral("A  "));
    EXPECT_EQ(r.GUID, GUID_NULL);
}

TEST_P(JournalTest, DocumentSetsGoSevenAtATime)
{
    std::vector<long> made;
    // Ten documents on May 1 to 10. With the unknown id added below the set has eleven ids, which
    // takes two calls: seven and then four.
    for (int i = 0; i < 10; ++i)
        made.push_back(op({.date = day(2024, 5, 1 + i)}));
    CSet<long> ids;
    for (long id : made)
        ids.SetAt(id);
    ids.SetAt(999999); // no such document: no row, no failure
    Docs d;
    ASSERT_TRUE(d.QuerySet(ids));
    // The order is checked too: the documents must come as they were made, across the border
    // between the two calls.
    EXPECT_EQ(d.ids(), made);
    Docs none;
    // With no ids there is nothing to ask, and that counts as success.
    EXPECT_TRUE(none.QuerySet(CSet<long>()));
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(JournalTest, RenameLinkOwnerAndAnalytics)
{
    // The blanks at both ends are dropped before the name is stored, so a single letter remains.
    EXPECT_TRUE(DB_Document_Rename(op2_, QStringLiteral("  Я  ")));
    EXPECT_EQ(scalarOf("SELECT op_name FROM operations WHERE op_id = ?", {int(op2_)}).toString(), QStringLiteral("Я"));
    EXPECT_TRUE(DB_Operation_LinkTo(op2_, op1_));
    EXPECT_EQ(scalarOf("SELECT op_link FROM operations WHERE op_id = ?", {int(op2_)}).toInt(), op1_);

    messages_.clear();
    EXPECT_FALSE(DB_Document_Rename(0, QStringLiteral("x"))); // runs, and the database says why
    EXPECT_FALSE(DB_Operation_LinkTo(op2_, 999999));
    // Each refusal by the database is reported once: one for the rename of id 0 and one for the
    // link to an operation that does not exist.
    EXPECT_EQ(messages_.size(), 2u);
    messages_.clear();
    EXPECT_FALSE(SHORT_OPERATION_INFO::DB_SetOwner(0, 7));
    // Owner changes check for id 0 themselves and return false before the database is asked, so no
    // message appears.
    EXPECT_TRUE(messages_.empty());

    // The owner company moves the document to that company's journal; a company must exist.
    EXPECT_FALSE(SHORT_OPERATION_INFO::DB_SetOwner(op2_, 7));
    EXPECT_EQ(messages_.size(), 1u);
    messages_.clear();
    // The change refused above goes through once an agent with id 7 exists.
    execOf("INSERT INTO agents (ag_id, ag_type, ag_name, ag_guid) VALUES (7, 5, 'Своя', ?)",
           {QStringLiteral("{00000000-0000-0000-0000-000000000007}")});
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_SetOwner(op2_, 7));
    // Op2 has left the journal of company 0, though its date is unchanged.
    EXPECT_EQ(journal(-1, 0, day(2024, 3, 1), day(2024, 3, 31)), (Lines{{op1_, 2}, {op3_, 1}}));
    // The company is asked of the hook at each query, so replacing the hook is enough to see the
    // other journal.
    extGetDbHooks().myCompanyId = [] { return 7L; };
    EXPECT_EQ(journal(-1, 0, day(2024, 3, 1), day(2024, 3, 31)).size(), 2u); // op2 and the other company's

    struct Misc : DBC_JRNMISC_QUERY {
        std::vector<long> items;
        void OnRow(TRANSACTION_INFO::TRANS_MISC_INFO& row) override { items.push_back(row.MiscID); }
    } misc;
    // Op2 has a single transaction, so this query has just one id to return.
    const long tr = scalarOf("SELECT tr_id FROM transactions WHERE op_id = ?", {int(op2_)}).toInt();
    ASSERT_TRUE(misc.QueryTrans(tr));
    EXPECT_EQ(misc.items, std::vector<long>{misc_});
    EXPECT_TRUE(misc.QueryTrans(0));
}

TEST_P(JournalTest, ExtendedTextIsKeptWhole)
{
    // 100,000 characters with pairs of surrogates and a U+FEFF where a piece of the stream starts.
    QString text;
    // Each piece carries the length reached so far, so no two are alike and a lost, doubled or
    // swapped piece shows up in the comparison.
    while (text.size() < 100000)
        text += QStringLiteral("Счёт 😀 %1 ").arg(text.size());
    text.insert(512, QChar(0xFEFF));
    // The character takes two UTF-16 units, 1023 and 1024, and so lies across a boundary of 1024
    // units. Being inserted after position 512, it leaves the U+FEFF where it was put.
    text.insert(1023, QStringLiteral("😀"));
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_SaveExText(op1_, text));
    // The old content shows that loading replaces the text and does not append to it.
    QString back = QStringLiteral("stale");
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_LoadExText(op1_, back));
    EXPECT_EQ(back.size(), text.size());
    // Compared as a plain truth value, so a failure does not print both texts of 100,000
    // characters; the sizes above give the first hint.
    EXPECT_TRUE(back == text);

    // Saving an empty text must clear the long one stored before, not leave it as it was.
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_SaveExText(op1_, QString()));
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_LoadExText(op1_, back));
    EXPECT_TRUE(back.isEmpty());
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_LoadExText(op2_, back)); // never had one
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(SHORT_OPERATION_INFO::DB_SaveExText(0, text));
    messages_.clear();
    // An unknown id, unlike 0, gets as far as the database, so this failure comes with one
    // message.
    EXPECT_FALSE(SHORT_OPERATION_INFO::DB_SaveExText(999999, QStringLiteral("x")));
    EXPECT_EQ(messages_.size(), 1u);
}

namespace {

// Records the calls of Next, so that the tests can compare their number with the ids found.
struct Finder : CDocFinder {
    std::vector<QString> names;
    void Next(const SHORT_OPERATION_INFO& row) override { names.push_back(QString(row.Name)); }
};

CDocFinder::CCriteria criterion(CDocFinder::Field field, CDocFinder::Comparison compare, const COleVariant& value)
{
    // Filled by position, so the order must stay that of the fields in CCriteria: field,
    // comparison, value.
    return {field, compare, value};
}

COleVariant units(long n)
{
    // Whole currency units: units(5) is held as 50000, and op1's 100000 is 10 units.
    return COleVariant(COleCurrency(n, 0));
}

} // namespace

TEST_P(JournalTest, FinderConditions)
{
    // The next document is a near twin without the percent sign, quotes and underscore. A search
    // for those characters must find just this one, while both begin with the same words. The
    // expected id pct + 1 relies on the two being made one right after the other.
    const long pct = op({.date = day(2024, 3, 5), .name = QStringLiteral("Скидка 50% 'ОПТ'_1")});
    op({.date = day(2024, 3, 5), .name = QStringLiteral("Скидка 50 ОПТ 1")});
    using C = CDocFinder;
    using Ids = std::vector<long>;
    struct Case {
        const char* what;
        std::vector<C::CCriteria> criteria;
        C::RetCode code;
        Ids ids;
    };
    // For the sum above 5 units (50000), op1 qualifies with 100000, while op2 has just 2500. In
    // the case of four conditions the fifth asks for form 12345, which op2 does not have, so
    // sending it would turn Found into NothingFound.
    const Case cases[] = {
        {"name contains, lower case",
         {criterion(C::fName, C::cContains, COleVariant(QStringLiteral("ихо")))},
         C::Found,
         {op1_}},
        {"quotes, percent and underscore are themselves",
         {criterion(C::fName, C::cContains, COleVariant(QStringLiteral("50% 'опт'_")))},
         C::Found,
         {pct}},
        {"begins with",
         {criterion(C::fName, C::cBeginsWith, COleVariant(QStringLiteral("скидка 50")))},
         C::Found,
         {pct, pct + 1}},
        {"equal is the whole name",
         {criterion(C::fName, C::cEqual, COleVariant(QStringLiteral("скидка")))},
         C::NothingFound,
         {}},
        {"the day of a date, its time aside",
         {criterion(C::fDate, C::cEqual, COleVariant(COleDateTime(2024, 3, 15, 14, 7, 9)))},
         C::Found,
         {op2_}},
        {"after a day",
         {criterion(C::fDate, C::cGreater, COleVariant(COleDateTime(2024, 3, 31, 0, 0, 0)))},
         C::Found,
         {op4_}},
        {"a transaction's sum", {criterion(C::fTransSum, C::cGreater, units(5))}, C::Found, {op1_}},
        {"four conditions at once",
         {criterion(C::fAccDb, C::cEqual, COleVariant(LONG(acc50_))),
          criterion(C::fEntity, C::cEqual, COleVariant(LONG(ent_))),
          criterion(C::fDate, C::cLess, COleVariant(COleDateTime(2024, 3, 16, 0, 0, 0))),
          criterion(C::fTransSum, C::cLess, units(1)), criterion(C::fForm, C::cEqual, COleVariant(LONG(12345)))},
         C::Found,
         {op2_}}, // the fifth is not sent
        {"form", {criterion(C::fForm, C::cEqual, COleVariant(LONG(3)))}, C::Found, {op1_}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Finder f;
        f.m_Criteria = c.criteria;
        EXPECT_EQ(f.Find(), c.code);
        EXPECT_EQ(f.m_FoundIds, c.ids);
        // Next must have been called once for each id kept, and not at all when nothing was found.
        EXPECT_EQ(f.names.size(), c.ids.size());
    }

    Finder none;
    // An empty list of criteria has its own answer and does not stand for all documents.
    EXPECT_EQ(none.Find(), C::NoCriteria);
    messages_.clear();
    Finder bad;
    // A name cannot be compared with cGreater. The answer must be DbError with one message, so
    // that a condition that cannot be run is not mistaken for a search without results.
    bad.m_Criteria = {criterion(C::fName, C::cGreater, COleVariant(QStringLiteral("а")))};
    EXPECT_EQ(bad.Find(), C::DbError);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(JournalTest, FinderSaysWhenMoreThanAHundredAreFound)
{
    // Exactly 100 matches, numbered 0 to 99, are still a normal result; the one added below
    // crosses the limit.
    for (int i = 0; i < 100; ++i)
        op({.date = day(2024, 6, 1), .name = QStringLiteral("Пакет %1").arg(i)});
    Finder f;
    f.m_Criteria = {criterion(CDocFinder::fName, CDocFinder::cBeginsWith, COleVariant(QStringLiteral("пакет")))};
    EXPECT_EQ(f.Find(), CDocFinder::Found);
    EXPECT_EQ(f.m_FoundIds.size(), 100u);
    op({.date = day(2024, 6, 2), .name = QStringLiteral("Пакет 100")});
    // Find appends to the ids already there, so without this the second search would leave 201 in
    // the array.
    f.m_FoundIds.clear();
    EXPECT_EQ(f.Find(), CDocFinder::TooMany);
    // Going over the limit does not cut the result: all 101 ids are there for the caller.
    EXPECT_EQ(f.m_FoundIds.size(), 101u);
}

namespace {

// Takes the name out during the call, since the query reuses one record for all rows.
struct TaxList : DBC_TAX_REP_QUERY {
    std::vector<QString> names;
    void OnRow(const TAX_REP_INFO& row) override { names.push_back(QString(row.Name)); }
};

// Copies each link whole, because the record it is handed is filled again for the next row.
struct TaxLinks : DBC_JRNTAX_QUERY {
    std::vector<JRN_TAX_INFO> rows;
    void OnRow(const JRN_TAX_INFO& row) override { rows.push_back(row); }
};

} // namespace

TEST_P(JournalTest, TaxReportDefinitions)
{
    TAX_REP_INFO vat;
    vat.Name = QStringLiteral("НДС");
    vat.Tag = QStringLiteral("VAT");
    vat.FileName = QStringLiteral("vat.zsh");
    ASSERT_TRUE(vat.DB_Save());
    // Saved with ID 0, the definition is created and the new id is written back into the record;
    // the load below depends on it.
    EXPECT_NE(vat.ID, 0);
    // Data 0 is stored as NULL, and the load below reads it back as 0.
    EXPECT_TRUE(scalarOf("SELECT tr_data FROM tax_reports WHERE tr_id = ?", {int(vat.ID)}).isNull()); // Data 0
    TAX_REP_INFO unnamed; // a name alone, even an empty one
    ASSERT_TRUE(unnamed.DB_Save());

    TAX_REP_INFO loaded;
    loaded.ID = vat.ID;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(QString(loaded.Tag), QStringLiteral("VAT"));
    EXPECT_TRUE(QString(loaded.Memo).isEmpty());
    EXPECT_EQ(loaded.Data, 0);
    loaded.Data = 77;
    loaded.Memo = QStringLiteral("квартал");
    // The record now has an id, so this save changes the existing definition; the list further
    // down must still hold just two names.
    ASSERT_TRUE(loaded.DB_Save());
    EXPECT_EQ(loaded.ID, vat.ID);

    TAX_REP_INFO missing;
    missing.ID = 999999;
    missing.Name = QStringLiteral("как было");
    // A definition that does not exist is told apart from a failure. The rows are read into a
    // separate record and copied over just when one was found, so the name set here survives.
    EXPECT_EQ(missing.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(QString(missing.Name), QStringLiteral("как было"));

    TaxList all;
    ASSERT_TRUE(all.QueryAll());
    // Sorted by name: the empty name comes first although it was saved second.
    EXPECT_EQ(all.names, (std::vector<QString>{QString(), QStringLiteral("НДС")}));

    // Links of a transaction: the sign last among the columns; NULLs read as 0 and empty.
    const long tr = scalarOf("SELECT tr_id FROM transactions WHERE op_id = ?", {int(op2_)}).toInt();
    execOf("INSERT INTO trans_taxes (tr_id, tax_id, tt_sign, tt_addr1, tt_addr2) VALUES (?, ?, 3, 'A1', 'B2')",
           {int(tr), int(vat.ID)});
    // Sign and both addresses are left out and so are NULL, for the check of the second link
    // below.
    execOf("INSERT INTO trans_taxes (tr_id, tax_id) VALUES (?, ?)", {int(tr), int(unnamed.ID)});
    TaxLinks links;
    ASSERT_TRUE(links.QueryTrans(tr));
    ASSERT_EQ(links.rows.size(), 2u);
    EXPECT_EQ(links.rows[0].TaxID, vat.ID);
    EXPECT_EQ(links.rows[0].Sign, 3);
    EXPECT_EQ(QString(links.rows[0].Addr2), QStringLiteral("B2"));
    EXPECT_EQ(links.rows[1].Sign, 0);
    EXPECT_TRUE(QString(links.rows[1].Addr1).isEmpty());
    TaxLinks noLinks;
    // A transaction without links is a success with no rows, so an empty list does not mean
    // failure.
    EXPECT_TRUE(noLinks.QueryTrans(tr + 1000));
    EXPECT_TRUE(noLinks.rows.empty());

    // A definition in use stays. The question is answered quietly, so that the program says
    // why in its own words; a delete that goes ahead all the same is refused by the database.
    messages_.clear();
    EXPECT_FALSE(TAX_REP_INFO::DB_CanDelete(vat.ID));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(TAX_REP_INFO::DB_Delete(vat.ID));
    EXPECT_EQ(messages_.size(), 1u);
    // With its one link gone, the same definition passes the check and can be deleted.
    execOf("DELETE FROM trans_taxes WHERE tax_id = ?", {int(vat.ID)});
    EXPECT_TRUE(TAX_REP_INFO::DB_CanDelete(vat.ID));
    EXPECT_TRUE(TAX_REP_INFO::DB_Delete(vat.ID));
    // The record still holds the id it was loaded with, so loading it again asks for the
    // definition just deleted.
    EXPECT_EQ(loaded.DB_Load(), LoadResultNoRow);
}
