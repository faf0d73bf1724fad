// Moves, the recycle bin, properties, look-ups and autonumbering of stored operations, on both
// engines.

#include "data/operations/autonum.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/operations/tests/opfixture.h"

#include <gtest/gtest.h>

namespace {

// Collects the headers a query hands out, as copies that outlive the query, and drops the
// transactions.
struct Header : DBC_OPERATION_QUERY {
    std::vector<SHORT_OPERATION_INFO> headers;
    void OnOperation(SHORT_OPERATION_INFO& row) override { headers.push_back(row); }
    void OnTransaction(TRANSACTION_INFO&) override {}
};

struct Rules : DBC_AUTONUM_QUERY {
    std::vector<FORM_AUTONUM_INFO> rows;
    void OnRow(const FORM_AUTONUM_INFO& row) override { rows.push_back(row); }
};

class StoreTest : public OperationFixture {
protected:
    // Reads the state back from the book, not from the saved record. An operation that is not
    // found gives 0, and the test goes on.
    short doneState(long id)
    {
        Header h;
        EXPECT_TRUE(h.LoadOne(id));
        return h.headers.empty() ? short(0) : h.headers[0].DoneState;
    }
};

TEST_P(StoreTest, RecycleBinDeletesRestoresAndEmpties)
{
    // Id 0 is refused without a message, unlike the refusals further down, where a real operation
    // is in the wrong place and each call reports once.
    for (auto fn : {DB_Operation_ToTrash, DB_Operation_FromTrash, DB_Operation_RemoveFromTrash})
        EXPECT_FALSE(fn(0));
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(DB_IsTrashEmtpy());

    OPERATION_SAVE_INFO a = newOperation(2), b = newOperation(1);
    const long first = save(a), second = save(b);
    ASSERT_TRUE(DB_Operation_ToTrash(first));
    // The deleted mark is added to the done state, not put in its place, which is how the restore
    // below can bring back plain osDone.
    EXPECT_EQ(doneState(first), osDone + osDeleted);
    // Saved as done, the two operations have three transactions between them. A count of 1 shows
    // that both rows of the first left state 2 along with their header.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transactions WHERE tr_done = 2").toInt(), 1); // only b's
    EXPECT_FALSE(DB_IsTrashEmtpy());

    OPERATION_TRASH_INFO info;
    info.ID = first;
    ASSERT_EQ(info.DB_Load(), LoadResultLoaded);
    if (GetParam() == zdb::Engine::PostgreSQL) { // a single-file book without users has no user name
        EXPECT_EQ(info.UserName.toQString(), logonUser_);
    }
    EXPECT_EQ(info.DeleteTime.vt, VT_DATE);
    EXPECT_EQ(info.Name.toQString(), QStringLiteral("Продажа"));
    EXPECT_EQ(info.FolderID, kFolder);
    // The trash record loads only what lies in the bin: a stored operation outside it gives no
    // row, the same as a missing one.
    OPERATION_TRASH_INFO live;
    live.ID = second;
    EXPECT_EQ(live.DB_Load(), LoadResultNoRow);

    // Twice into the bin, or out of it when not there: refused, once each.
    EXPECT_FALSE(DB_Operation_ToTrash(first));
    EXPECT_FALSE(DB_Operation_FromTrash(second));
    EXPECT_FALSE(DB_Operation_RemoveFromTrash(second));
    EXPECT_EQ(messages_.size(), 3u);
    // The three expected messages must go, or the check for an empty list further down would fail.
    messages_.clear();

    ASSERT_TRUE(DB_Operation_FromTrash(first));
    EXPECT_EQ(doneState(first), osDone);
    EXPECT_TRUE(DB_IsTrashEmtpy());

    ASSERT_TRUE(DB_Operation_ToTrash(first));
    ASSERT_TRUE(DB_Operation_ToTrash(second));
    // This removes one operation for good and leaves the other in the bin, so the count of 1 shows
    // that the removal touches only its own id. Emptying the bin then takes the last header, and
    // the transactions of both are gone.
    ASSERT_TRUE(DB_Operation_RemoveFromTrash(second));
    EXPECT_EQ(count("operations"), 1);
    ASSERT_TRUE(DB_TrashEmpty());
    EXPECT_EQ(count("operations"), 0);
    EXPECT_EQ(count("transactions"), 0);
    EXPECT_TRUE(DB_IsTrashEmtpy());
    EXPECT_TRUE(messages_.empty());

    // A bin that cannot be read is not reported empty.
    exec("ALTER TABLE operations RENAME TO operations_gone");
    EXPECT_FALSE(DB_IsTrashEmtpy());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(StoreTest, MoveIsAllOrNothing)
{
    OPERATION_SAVE_INFO a = newOperation(1), b = newOperation(1);
    const long first = save(a), second = save(b);
    // An empty list succeeds and does nothing. The single message counted after the next call
    // shows that this one reported none.
    EXPECT_TRUE(DB_Operation_Move({}, kOtherFolder));
    // The unknown id stands between two good ones, so a move that worked through the list and
    // stopped at the error would already have moved the first. Both must still be in kFolder.
    EXPECT_FALSE(DB_Operation_Move({first, 424242, second}, kOtherFolder));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(DB_Operation_GetFolder(first), kFolder);
    EXPECT_EQ(DB_Operation_GetFolder(second), kFolder);
    EXPECT_FALSE(DB_Operation_Move({first}, 5050)); // no such folder
    ASSERT_TRUE(DB_Operation_Move({first, second}, kOtherFolder));
    EXPECT_EQ(DB_Operation_GetFolder(first), kOtherFolder);
    EXPECT_EQ(DB_Operation_GetFolder(second), kOtherFolder);
    // Folder 0 means no folder: the move accepts it without a row in folders, and the look-up
    // gives 0 back.
    ASSERT_TRUE(DB_Operation_Move({second}, 0));
    EXPECT_EQ(DB_Operation_GetFolder(second), 0);
}

TEST_P(StoreTest, PropertiesWriteOnlyTheTextsMarkedChanged)
{
    OPERATION_SAVE_INFO op = newOperation(1);
    op.Memo = QStringLiteral("старое");
    op.Tag = QStringLiteral("T");
    op.TemplateID = 12;
    const long id = save(op);

    OPERATION_PROP_INFO props;
    props.ID = id;
    ASSERT_EQ(props.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(props.Name.toQString(), QStringLiteral("Продажа"));
    EXPECT_EQ(props.Memo.toQString(), QStringLiteral("старое"));
    EXPECT_EQ(props.TemplateID, 12);
    EXPECT_EQ(props.FolderID, kFolder);
    EXPECT_EQ(props.TimeStamp.vt, VT_DATE);
    props.Name = QStringLiteral("Новое имя");
    props.Memo = QStringLiteral("не сохранится");
    props.Tag = QString();
    // Name and Tag are flagged, Memo is not. The new name is therefore stored, the emptied tag is
    // cleared, and the memo changed in the record keeps its old text in the book.
    props.ChangeFlags = ocName | ocTag;
    ASSERT_TRUE(props.DB_Save());

    OPERATION_PROP_INFO again;
    again.ID = id;
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(again.Name.toQString(), QStringLiteral("Новое имя"));
    EXPECT_EQ(again.Memo.toQString(), QStringLiteral("старое"));
    EXPECT_TRUE(again.Tag.isEmpty());

    // A load that finds no row must leave the record as it was, so the name set beforehand works
    // as a marker.
    OPERATION_PROP_INFO gone;
    gone.ID = id + 1000;
    gone.Name = QStringLiteral("как было");
    EXPECT_EQ(gone.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(gone.Name.toQString(), QStringLiteral("как было"));
}

TEST_P(StoreTest, ExternalStatusAndGuidLookUp)
{
    OPERATION_SAVE_INFO op = newOperation(0);
    const long id = save(op);
    Header h;
    ASSERT_TRUE(h.LoadOne(id));
    const ::GUID guid = h.headers[0].GUID; // the book gave one
    EXPECT_NE(guid, GUID_NULL);
    EXPECT_EQ(SHORT_OPERATION_INFO::DB_GetGUID(guid), id);
    EXPECT_EQ(SHORT_OPERATION_INFO::DB_GetGUID(GUID_NULL), 0);

    // The stored status holds three characters, so \"ABCD\" comes back as \"ABC\". An empty text
    // is stored as NULL, not as an empty string.
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_SetXStatus(id, QStringLiteral("ABCD")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT op_xstatus FROM operations WHERE op_id = %1").arg(id)).toString(), "ABC");
    ASSERT_TRUE(SHORT_OPERATION_INFO::DB_SetXStatus(id, QString()));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT op_xstatus FROM operations WHERE op_id = %1").arg(id)).isNull());
}

TEST_P(StoreTest, AutonumberingRulesAndTheNumbersTheyGive)
{
    // The suffix is never set here and must reach the table as NULL. The queries below need no
    // condition, as this is the only rule so far.
    FORM_AUTONUM_INFO rule;
    rule.Name = QStringLiteral("Счета");
    rule.Prefix = QStringLiteral("СФ-");
    rule.Number = 0;
    ASSERT_TRUE(rule.DB_Save());
    ASSERT_NE(rule.ID, 0);
    EXPECT_TRUE(scalar("SELECT an_suffix FROM autonum_rules").isNull());
    EXPECT_EQ(scalar("SELECT an_number FROM autonum_rules").toInt(), 0);

    // Each call gives the stored number and then moves it on by one: 0 and 1 are handed out here,
    // and the rule loaded below holds 2. An unknown rule gives an empty text and no message.
    EXPECT_EQ(DB_Operation_Autonum(rule.ID), QStringLiteral("СФ-0"));
    EXPECT_EQ(DB_Operation_Autonum(rule.ID), QStringLiteral("СФ-1"));
    EXPECT_EQ(DB_Operation_Autonum(rule.ID + 99), QString());

    FORM_AUTONUM_INFO loaded;
    loaded.ID = rule.ID;
    ASSERT_TRUE(loaded.DB_Load());
    EXPECT_EQ(loaded.Number, 2);
    EXPECT_EQ(loaded.Prefix.toQString(), QStringLiteral("СФ-"));
    EXPECT_TRUE(loaded.Suffix.isEmpty());

    loaded.Suffix = QStringLiteral("/26");
    // Saving a loaded rule updates it in place, under the same id. The next number is built as
    // prefix, number, suffix: \"СФ-\", 100 and \"/26\".
    loaded.Number = 100;
    ASSERT_TRUE(loaded.DB_Save());
    EXPECT_EQ(DB_Operation_Autonum(rule.ID), QStringLiteral("СФ-100/26"));

    // Saved second but expected first, this rule shows that LoadAll does not list rules in the
    // order of saving; the names sort the other way round.
    FORM_AUTONUM_INFO other;
    other.Name = QStringLiteral("Акты");
    ASSERT_TRUE(other.DB_Save());
    Rules all;
    ASSERT_TRUE(all.LoadAll());
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[0].Name.toQString(), QStringLiteral("Акты"));
    EXPECT_TRUE(messages_.empty());

    // A rule that is gone: the load says so, once, and leaves the record.
    ASSERT_TRUE(other.DB_Delete());
    FORM_AUTONUM_INFO missing;
    missing.ID = other.ID;
    missing.Name = QStringLiteral("как было");
    EXPECT_FALSE(missing.DB_Load());
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(missing.Name.toQString(), QStringLiteral("как было"));
}

// The TEST_P bodies above are only patterns; this line creates the runs, and GetParam gives each
// its engine.
ZDB_BOTH_ENGINES(StoreTest);

} // namespace
