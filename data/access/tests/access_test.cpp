// Opening a database as a user: logon, rights words, state rights, access lists decided along the
// tree path, tree operations, application locks - on both engines - and the in-memory decisions.

#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/access/bookuser.h"
#include "data/session/applocks.h"
#include "data/access/menuactions.h"
#include "data/access/rights.h"
#include "data/access/states.h"
#include "data/access/tests/accessfixture.h"
#include "data/access/tree.h"
#include "data/access/users.h"
#include "data/session/hooks.h"
#include "data/session/messages.h"
#include "data/session/psession.h"
#include "database/connection.h"
#include "database/registry.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/command.h"

#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Keeps the order given. The tests write paths from the item upwards, so {4, 3, 2, 1} is item 4
// under 3, under 2, under the top item 1.
CTreePath pathOf(std::initializer_list<long> ids)
{
    CTreePath p;
    for (long id : ids)
        p.Add(DWORD(id));
    return p;
}

// Turns a path into a vector, which EXPECT_EQ can compare with a literal list and print when they
// differ.
std::vector<long> ids(const CTreePath& p)
{
    std::vector<long> out;
    for (qsizetype i = 0; i < p.GetSize(); ++i)
        out.push_back(long(p.GetAt(i)));
    return out;
}

// Reads the item's path from the database. The check is an EXPECT because a fatal ASSERT may stand
// only in a function returning void; after a failure the caller compares whatever path came back.
std::vector<long> collected(ElementType type, long id)
{
    CTreePath p;
    EXPECT_TRUE(iDBCollectPath(id, type, p));
    return ids(p);
}

// Switches the administrator bit in the data source's Mode and leaves the other bits alone, so
// that a decision can be tested without a logon.
void setAdmin(bool admin)
{
    DWORD& mode = extGetIDataSource()->Mode;
    mode = admin ? (mode | CIDataSource::ModeAdmin) : (mode & ~DWORD(CIDataSource::ModeAdmin));
}

} // namespace

class AccessTest : public AccessFixture {};
ZDB_BOTH_ENGINES(AccessTest);

TEST_P(AccessTest, LogonChecksPasswordsThreeTimesAndTheDatabaseNamesTheAdministrator)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    messages_.clear();
    // Three wrong passwords use up the tries: one message for each, and the data source stays
    // closed.
    EXPECT_FALSE(openAs(user_, {"bad1", "bad2", "bad3"}));
    ASSERT_EQ(messages_.size(), 3u);
    for (const auto& m : messages_) {
        EXPECT_EQ(m.text, DbLoadString(IDS_DB_BAD_LOGON));
        // The three wrong passwords share the letters "bad", so this one check shows that no
        // message repeats what was typed.
        EXPECT_FALSE(m.text.contains("bad"));
    }
    EXPECT_FALSE(extGetIDataSource()->IsOpen());

    messages_.clear();
    logonNamesShown_.clear();
    // A wrong password followed by the right one opens the book, with a single message for the
    // first try.
    ASSERT_TRUE(openAs(user_, {"wrong", "7315"}));
    EXPECT_EQ(messages_.size(), 1u);
    // The retry shows the name typed at the first attempt.
    EXPECT_EQ(logonNamesShown_, QStringList({QString(), user_}));
    EXPECT_FALSE(extIsAdminMode()); // the database says so, whatever name the link carries
    EXPECT_EQ(extGetIDataSource()->UserName, user_);
    // Once the logon is over, the data source must no longer hold the typed password.
    EXPECT_TRUE(extGetIDataSource()->LogonPassword.isEmpty());

    ASSERT_TRUE(openAsAdmin());
    EXPECT_TRUE(extIsAdminMode());
}

TEST_P(AccessTest, RightsWordsAndStateRightsComeFromTheUsersHolders)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    ASSERT_TRUE(openAsAdmin());
    // The restriction-word functions take names without their one-character prefix; the state
    // functions and bp_right_mask calls below take the full user_ and group_.
    const QString user = user_.mid(1), group = group_.mid(1);
    // Restriction words: the group's 1, the user's own 2 (the user's own row wins).
    ASSERT_TRUE(DB_RightSetUsrRights(group, 1));
    ASSERT_TRUE(DB_RightSetUsrRights(user, 2));
    // Starts at 99 to show that the getter overwrites it. An unknown name is no failure either: it
    // succeeds with 0.
    DWORD mask = 99;
    ASSERT_TRUE(DB_RightGetUserFlags(user, mask));
    EXPECT_EQ(mask, 2u);
    ASSERT_TRUE(DB_RightGetUserFlags("nobody", mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(CDBRights::HasUserFlags());
    // Grants bit 1 to the group and bit 4 to the user in the rights word (-6 is urRightsWord). The
    // user's word must later be 1 | 4 = 5.
    call("{call bp_right_mask} ?,?,?", {group_, 1, -6});
    call("{call bp_right_mask} ?,?,?", {user_, 4, -6});

    STATE_INFO draft, posted;
    draft.Name = "Черновик";
    posted.Name = "Проведен";
    posted.Code = "POST";
    posted.Value = 7;
    ASSERT_TRUE(draft.DB_Update());
    ASSERT_TRUE(posted.DB_Update());
    EXPECT_NE(draft.ID, 0);
    // States saved one after the other get consecutive numbers.
    EXPECT_EQ(posted.Number, draft.Number + 1);
    // The flags go to the user and the next state to the group, so the checks after the user's
    // logon need the rights of both holders.
    ASSERT_TRUE(STATE_INFO::DB_SetFlags(draft.ID, user_, 0x3));
    ASSERT_TRUE(STATE_INFO::DB_AddNext(draft.ID, group_, posted.ID));
    DWORD flags = 0;
    ASSERT_TRUE(STATE_INFO::DB_GetFlags(draft.ID, user_, flags));
    EXPECT_EQ(flags, 0x3u);
    // flags still holds 3 from the call above, so a 0 here shows that the getter resets it when
    // the state has no row.
    ASSERT_TRUE(STATE_INFO::DB_GetFlags(posted.ID, user_, flags));
    EXPECT_EQ(flags, 0u);
    std::vector<long> next;
    // Called twice on purpose: the second call appends to the same vector, hence the doubled id
    // expected below.
    ASSERT_TRUE(STATE_INFO::DB_GetNextStates(draft.ID, group_, next));
    ASSERT_TRUE(STATE_INFO::DB_GetNextStates(draft.ID, group_, next));
    EXPECT_EQ(next, (std::vector<long>{posted.ID, posted.ID}));

    // The administrator passes every right but still reads the restriction word.
    ASSERT_TRUE(extGetIDataSource()->LoadUserRights());
    // -3 is no named kind. It passes because administrator mode is tested before the kind is
    // looked at.
    EXPECT_TRUE(extIsRightEnabled(USR_RIGHT(-3), 0x40, false));
    EXPECT_EQ(extGetRights().RightsWord, ~DWORD(0));

    ASSERT_TRUE(openAs(user_, {"7315"}));
    ASSERT_TRUE(extGetIDataSource()->LoadUserRights());
    // The rights words of user and group are joined to 5, but the restriction word is the user's
    // own 2, not 1 | 2 = 3.
    EXPECT_EQ(extGetRights().RightsWord, 5u);
    EXPECT_EQ(extGetRights().UserFlags, 2u);
    EXPECT_TRUE(extIsRightForUserDisabled(2, false));
    EXPECT_FALSE(extIsRightForUserDisabled(1, false));
    EXPECT_TRUE(extIsRightEnabled(urRightsWord, 4, false));
    messages_.clear();
    // Bit 2 is not in 5 (binary 101), and show is true, so this refusal gives the one message
    // counted below.
    EXPECT_FALSE(extIsRightEnabled(urRightsWord, 2, true));
    // Refused although UserFlags does hold bit 2, because the restriction word never grants
    // anything. With show false it adds no message.
    EXPECT_FALSE(extIsRightEnabled(urUserFlags, 2, false));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QString("Доступ запрещен!"));

    // State 0 is answered before the state rights are needed, so they are still unloaded on the
    // next line; the question about draft loads them.
    EXPECT_TRUE(extIsStateFlagSet(0, 1));
    EXPECT_FALSE(extGetRights().StatesLoaded);
    EXPECT_TRUE(extIsStateFlagSet(draft.ID, 0x2));
    EXPECT_FALSE(extIsStateFlagSet(posted.ID, 0x1)); // no entry
    CSet<long> walk;
    // 42 is a marker. It survives the question about posted, which has no entry, and disappears
    // when draft's entry replaces the set.
    walk.SetAt(42);
    extGetWalkSet(posted.ID, walk);
    EXPECT_TRUE(walk.Lookup(42));
    extGetWalkSet(draft.ID, walk);
    EXPECT_FALSE(walk.Lookup(42));
    EXPECT_TRUE(walk.Lookup(posted.ID));

    // A user cannot grant itself rights.
    messages_.clear();
    EXPECT_FALSE(DB_RightSetUsrRights(user, 0));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(AccessTest, AccessListsOfUserAndGroupsMergeAndAFailedLoadLeavesNothingInUse)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    ASSERT_TRUE(openAsAdmin());
    // The low half of a word grants and the high half refuses the same bits: 0x1 lets the group
    // see folder 10, 0x10000 refuses that to the user. Id 0 stands for the root entry, which
    // answers where nothing nearer does.
    ASSERT_TRUE(ACL_INFO::SetFlags(group_.mid(1), etFolder, 10, 0x1, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(user_.mid(1), etFolder, 10, 0x10000, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(group_.mid(1), etFolder, 0, 0x3, 0));
    struct Rows : DBC_QUERY_ACLINFO {
        std::map<QString, std::pair<bool, DWORD>> got;
        void OnRow(const QString& name, bool isGroup, DWORD flags, DWORD) override { got[name] = {isGroup, flags}; }
    } rows;
    ASSERT_TRUE(rows.QueryForElement(etFolder, 10));
    // Two rows, not three: the group's entry for the root belongs to another element.
    ASSERT_EQ(rows.got.size(), 2u);
    EXPECT_EQ(rows.got[group_.mid(1)], std::make_pair(true, DWORD(0x1)));
    EXPECT_EQ(rows.got[user_.mid(1)], std::make_pair(false, DWORD(0x10000)));
    // Deletes the user's entry and sets it again, so that deletion is exercised and the refusal is
    // still there for the logon below.
    ASSERT_TRUE(ACL_INFO::DeleteForUser(user_.mid(1), etFolder, 10));
    ASSERT_TRUE(ACL_INFO::SetFlags(user_.mid(1), etFolder, 10, 0x10000, 0));

    ASSERT_TRUE(openAs(user_, {"7315"}));
    ASSERT_TRUE(extGetIDataSource()->LoadACL());
    EXPECT_TRUE(extGetAcl().Loaded);
    // 0x1 from the group and 0x10000 from the user merge to 0x10001. With both halves set, the
    // refusal wins.
    EXPECT_EQ(extGetAcl().Elements[etFolder].value(10), 0x10001u); // refused by the user's own word
    EXPECT_FALSE(extAclIsItemVisible(etFolder, 10));
    // Folder 11 has no entry of its own, so the root's 0x3 decides, and it contains this bit.
    EXPECT_TRUE(extAclIsItemFlagRoot(etFolder, 11, acl0002));

    // The path comes from the database: a folder under 10 inherits its refusal.
    extGetIDataSource()->ClearACL();
    resetDataSource();
    // The folder rows are added on the administrator's link; then the user logs on again and loads
    // the lists afresh.
    ASSERT_TRUE(openAsAdmin());
    addItem(etFolder, {10});
    addItem(etFolder, {12, 10});
    ASSERT_TRUE(openAs(user_, {"7315"}));
    ASSERT_TRUE(extGetIDataSource()->LoadACL());
    // Only type and id are filled in. The first IsEnabled fetches the path from the database and
    // sets PathLoaded.
    CAclCheckRights check;
    check.Type = etFolder;
    check.ID = 12;
    EXPECT_FALSE(check.IsEnabled(aclVisible, false));
    EXPECT_TRUE(check.PathLoaded);
    // The loaded path begins with the item itself and goes up to its topmost folder.
    EXPECT_EQ(ids(check.Path), (std::vector<long>{12, 10}));
    EXPECT_TRUE(check.IsEnabled(acl0002, false)); // the root entry answers what 10 leaves open
    DWORD word = 0;
    ASSERT_TRUE(extGetIDataSource()->LoadAclFlags(etFolder, 12, word));
    // Folder 12 has no entry. Folder 10 brings 0x10001 and the root's 0x3 adds bit 0x2, which
    // gives 0x10003.
    EXPECT_EQ(word, 0x10003u);

    // A failed load is reported and leaves no list in force.
    extGetIDataSource()->ClearACL();
    // Without its table the next load has to fail. The drop goes through a separate administrator
    // connection, not the user's link.
    adminConnect()->execDirect("DROP TABLE acl_entries");
    messages_.clear();
    EXPECT_FALSE(extGetIDataSource()->LoadACL());
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(extGetAcl().Loaded);
    EXPECT_TRUE(extGetAcl().Elements[etFolder].isEmpty());
    // Reloading a single type fails as well, and must leave its list empty too.
    EXPECT_FALSE(extGetIDataSource()->ReloadACL(etFolder));
    EXPECT_TRUE(extGetAcl().Elements[etFolder].isEmpty());
}

TEST_P(AccessTest, TreeOperationsAreWholeOrNothingAndRefuseCyclesAndDepth)
{
    ASSERT_TRUE(opened());
    ASSERT_TRUE(extIsAdminMode());
    // 1 > 2 > 3 > 4, and 5 alone at the top.
    addItem(etFolder, {1});
    addItem(etFolder, {2, 1});
    addItem(etFolder, {3, 2, 1});
    addItem(etFolder, {4, 3, 2, 1});
    addItem(etFolder, {5});

    // Moves folder 2 from under 1 to under 5. Its subtree goes along: the path of 4 was 4, 3, 2, 1
    // and becomes 4, 3, 2, 5.
    ASSERT_TRUE(iDBDoDragDropMove(etFolder, pathOf({2, 1}), pathOf({5}), false));
    EXPECT_EQ(collected(etFolder, 4), (std::vector<long>{4, 3, 2, 5}));
    // 2 was the only child of 1, so 1 is left without children while 5 has gained one.
    EXPECT_FALSE(iDBLoadHasChildren(etFolder, 1));
    EXPECT_TRUE(iDBLoadHasChildren(etFolder, 5));

    messages_.clear();
    // The first move drops 2 on itself, the second under its own child 3, which would close a
    // cycle. Each is refused with a message of its own.
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({2, 5}), pathOf({2, 5}), false));
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({2, 5}), pathOf({3, 2, 5}), false));
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({}), pathOf({1}), false)); // silent
    // Three refusals but two messages: the empty source path is refused without one.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].text, AccessLoadString(38404));
    EXPECT_EQ(messages_[1].text, AccessLoadString(38405));

    // A chain of eight levels: 4 under it would need eleven ids.
    std::vector<long> chain;
    for (long id = 10; id < 18; ++id) {
        // Each new id goes to the front, so the list always runs from the newest item up to 10 and
        // ends as 17, 16, ... 10. Every pass stores one level, after its parent.
        chain.insert(chain.begin(), id);
        CTreePath p;
        for (long x : chain)
            p.Add(DWORD(x));
        call("{ call bp_tree_update} ?,?,?,?,?,?,?,?,?,?,?,?", [&] {
            // Builds the twelve arguments: two zeros, nine places for the path filled up with
            // zeros, and a last zero. For id 11 that is 0, 0, 11, 10, seven zeros and the closing
            // 0.
            QVariantList a{0, 0};
            for (long x : chain)
                a << int(x);
            while (a.size() < 11)
                a << 0;
            return a << 0;
        }());
    }
    CTreePath deep;
    for (long x : chain)
        deep.Add(DWORD(x));
    messages_.clear();
    // The depth counts down to the lowest item moved: eight ids of the chain, then 2, 3 and 4.
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({2, 5}), deep, false));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, AccessLoadString(38403));
    EXPECT_EQ(collected(etFolder, 4), (std::vector<long>{4, 3, 2, 5})); // nothing written
    // An empty target path means the root, so the path of 4 now ends at 2.
    ASSERT_TRUE(iDBDoDragDropMove(etFolder, pathOf({2, 5}), pathOf({}), false)); // to the root
    EXPECT_EQ(collected(etFolder, 4), (std::vector<long>{4, 3, 2}));

    // Shortcuts of 3 and its subtree under 1; then 1 holds shortcuts and cannot be copied.
    ASSERT_TRUE(iDBDoDragDropCopy(etFolder, pathOf({3, 2}), pathOf({1}), true));
    // The main place and the shortcut count together. 4 also has two places, because the shortcut
    // of 3 took its subtree along.
    EXPECT_EQ(iDBTreeCountShortcut(etFolder, 3), 2);
    EXPECT_EQ(iDBTreeCountShortcut(etFolder, 4), 2);
    EXPECT_TRUE(iDBTreeChildPresent(etFolder, 3, 1));
    EXPECT_EQ(collected(etFolder, 3), (std::vector<long>{3, 2})); // the main place is unchanged
    messages_.clear();
    EXPECT_FALSE(iDBDoDragDropCopy(etFolder, pathOf({1}), pathOf({5}), true));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, AccessLoadString(38406));

    // Deleting: one missing path keeps every path in place.
    messages_.clear();
    // The first path exists and the second does not. The whole deletion is undone, so 4 still has
    // two places afterwards.
    EXPECT_FALSE(iDBTreeDeletePathes(etFolder, {pathOf({3, 1}), pathOf({99})}));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(iDBTreeCountShortcut(etFolder, 4), 2);
    // An empty list is a success with nothing to do.
    EXPECT_TRUE(iDBTreeDeletePathes(etFolder, {}));
    ASSERT_TRUE(iDBTreeDeletePathes(etFolder, {pathOf({3, 1})}));
    // One place left is the main one: deleting the shortcut did not touch the item itself.
    EXPECT_EQ(iDBTreeCountShortcut(etFolder, 3), 1);
    EXPECT_EQ(iDBTreeCountShortcut(etFolder, 4), 1); // the shortcut's subtree went with it
}

TEST_P(AccessTest, ApplicationLocksKeepOtherSessionsOffInSharedAndPooledMode)
{
    ASSERT_TRUE(opened());
    // A second session, independent of the data source. Only from another session can it be seen
    // that a lock is held.
    auto other = db_->connect();
    // Tries the lock on the other session and gives it back at once if it was granted, so a probe
    // leaves nothing behind. 0 means granted, a negative result refused.
    auto otherLock = [&](const char* name) {
        zdb::Call c(*other, {QString::fromLatin1(name)});
        zdb::findProcedure(u"bp_applock")->fn(c);
        const int got = *c.returnValue();
        if (got == 0) {
            zdb::Call u(*other, {QString::fromLatin1(name)});
            zdb::findProcedure(u"bp_appunlock")->fn(u);
        }
        return got;
    };
    CIDataSource* ds = extGetIDataSource();
    EXPECT_EQ(ds->Lock("op_1"), 0);
    EXPECT_LT(otherLock("op_1"), 0);
    EXPECT_EQ(ds->Unlock("op_1"), 0);
    EXPECT_EQ(otherLock("op_1"), 0);

    // Goes through the same round with pooled connections, where the lock must also last from Lock
    // to Unlock.
    ds->SetConnectionPool();
    ASSERT_TRUE(ds->IsOpen());
    EXPECT_EQ(ds->Lock("op_2"), 0); // held, not answered at once
    EXPECT_LT(otherLock("op_2"), 0);
    EXPECT_EQ(ds->Unlock("op_2"), 0);
    EXPECT_EQ(otherLock("op_2"), 0);
    EXPECT_FALSE(ds->InitString.contains("Password", Qt::CaseInsensitive)); // kept sealed, not in the clear
}

TEST_P(AccessTest, StatesMenuActionsAndUserParametersRoundTrip)
{
    ASSERT_TRUE(opened());
    // Has neither code nor value, to follow the two optional columns to the database and back.
    STATE_INFO bare;
    bare.Name = "Без кода";
    ASSERT_TRUE(bare.DB_Update());
    struct States : DBC_STATES_QUERY {
        // Copies each row, because QueryAll passes the same object to OnRow again and again.
        std::vector<STATE_INFO> rows;
        void OnRow(STATE_INFO& s) override { rows.push_back(s); }
    } states;
    ASSERT_TRUE(states.QueryAll());
    ASSERT_EQ(states.rows.size(), 1u);
    EXPECT_TRUE(states.rows[0].Code.isEmpty());
    EXPECT_EQ(states.rows[0].Value, 0);
    // The empty code and zero value are stored as NULL, yet the query above gave them back as an
    // empty text and 0.
    EXPECT_EQ(scalar("SELECT count(*) FROM doc_states WHERE code IS NULL AND value IS NULL").toInt(), 1);
    ASSERT_TRUE(STATE_INFO::DB_Delete(bare.ID));

    MENU_ACTION_INFO a, b;
    a.Caption = "Отчет";
    a.Action = "report.vbs";
    b.Caption = "Касса";
    ASSERT_TRUE(a.DB_Update());
    ASSERT_TRUE(b.DB_Update());
    EXPECT_NE(a.ID, 0);
    // a was saved first, so after the swap b is expected at the head of the list and a, with its
    // new level 2, behind it.
    ASSERT_TRUE(MENU_ACTION_INFO::DB_Swap(a.ID, b.ID));
    ASSERT_TRUE(MENU_ACTION_INFO::DB_Level(a.ID, 2));
    struct Actions : DBC_MENU_ACTIONS {
        std::vector<MENU_ACTION_INFO> rows;
        void OnRow(MENU_ACTION_INFO& m) override { rows.push_back(m); }
    } actions;
    ASSERT_TRUE(actions.QueryAll());
    ASSERT_EQ(actions.rows.size(), 2u);
    EXPECT_EQ(actions.rows[0].ID, b.ID);
    // b was saved without an action and must come back with an empty one.
    EXPECT_TRUE(actions.rows[0].Action.isEmpty());
    EXPECT_EQ(actions.rows[1].Level, 2);

    // The values are chosen for what the type does on the way: zero money and a zero date come
    // back as VT_EMPTY, a zero integer stays VT_I4 0, a short widens to VT_I4, and an empty text
    // stays VT_BSTR.
    DB_SetUserParam("zero money", COleVariant(COleCurrency(0, 0)));
    DB_SetUserParam("zero int", COleVariant(LONG(0)));
    DB_SetUserParam("short", COleVariant(short(7)));
    DB_SetUserParam("text", COleVariant(QString("")));
    DB_SetUserParam("money", COleVariant(COleCurrency(12, 3400)));
    DB_SetUserParam("zero date", COleVariant(COleDateTime(DATE(0))));
    // A leap day at midnight, compared below as the exact DATE number.
    DB_SetUserParam("date", COleVariant(COleDateTime(2024, 2, 29, 0, 0, 0)));
    EXPECT_EQ(DB_GetUserParam("zero money").vt, VT_EMPTY);
    // A zero date travels as NULL like a zero money: it must not come back as 30.12.1899.
    EXPECT_EQ(DB_GetUserParam("zero date").vt, VT_EMPTY);
    const COleVariant date = DB_GetUserParam("date");
    ASSERT_EQ(date.vt, VT_DATE);
    EXPECT_EQ(date.date, DATE(COleDateTime(2024, 2, 29, 0, 0, 0)));
    const COleVariant zero = DB_GetUserParam("zero int");
    EXPECT_EQ(zero.vt, VT_I4);
    EXPECT_EQ(zero.lVal, 0);
    const COleVariant s = DB_GetUserParam("short");
    EXPECT_EQ(s.vt, VT_I4);
    EXPECT_EQ(s.lVal, 7);
    EXPECT_EQ(DB_GetUserParam("text").vt, VT_BSTR);
    const COleVariant money = DB_GetUserParam("money");
    ASSERT_EQ(money.vt, VT_CY);
    // A currency counts ten-thousandths: 12 * 10000 + 3400 = 123400.
    EXPECT_EQ(money.cyVal.int64, 123400);
    // A name that was never stored gives VT_NULL, which keeps it apart from a stored zero,
    // VT_EMPTY.
    EXPECT_EQ(DB_GetUserParam("never stored").vt, VT_NULL);
}

TEST_P(AccessTest, GroupsAreDeletedAsCreatedAndListedWithTheirFirstLetter)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    ASSERT_TRUE(openAsAdmin());
    // The new name is the fixture group's name with an x added, so a deletion that matched only
    // the beginning of a name would show below.
    const QString accountants = group_.mid(1) + "x";
    ASSERT_TRUE(DB_CreateGroup(accountants));
    ASSERT_TRUE(DB_IncludeIn(user_, "_" + accountants));
    // Logs groups and users in the order of the calls, marked G: and U:, because the order itself
    // is tested.
    struct List : DBC_USERS {
        QStringList log;
        void OnGroup(const QString& n) override { log << "G:" + n; }
        void OnRow(const QString& n) override { log << "U:" + n; }
    } list;
    ASSERT_TRUE(list.LoadUsersAndGroups());
    EXPECT_TRUE(list.log.contains("G:Users"));
    EXPECT_TRUE(list.log.contains("G:Admins"));
    const qsizetype g = list.log.indexOf("G:" + accountants);
    ASSERT_GE(g, 0);
    // A group's members follow directly after the group.
    EXPECT_EQ(list.log.value(g + 1), "U:" + user_.mid(1));
    ASSERT_TRUE(DB_DeleteGroup(accountants));
    list.log.clear();
    ASSERT_TRUE(list.LoadUsersAndGroups());
    EXPECT_FALSE(list.log.contains("G:" + accountants));
    // The group with the shorter name must survive the deletion.
    EXPECT_TRUE(list.log.contains("G:" + group_.mid(1)));

    ASSERT_TRUE(openAs(user_, {"7315"}));
    // A wrong old password changes nothing, so the next call still succeeds with the right one.
    EXPECT_FALSE(DB_User_ChangePWD(user_, "wrong", "новый"));
    EXPECT_TRUE(DB_User_ChangePWD(user_, "7315", "новый"));
    // An ordinary user may change the own password but not create groups.
    EXPECT_FALSE(DB_CreateGroup("self-made"));
    // Logging on with the new password shows that the change reached the database.
    EXPECT_TRUE(openAs(user_, {"новый"}));
}

TEST(AccessDecisions, NearestEntryAlongThePathDecides)
{
    // Needs no database: the entries are put straight into the lists in memory.
    ScopedContext context;
    CDBAcl& acl = extGetAcl();
    acl.EnableElement(etFolder, 0, 0x0001); // root: visible
    acl.EnableElement(etFolder, 5, 0x10000); // folder 5: hidden
    acl.EnableElement(etFolder, 7, 0x0001); // folder 7 under 5: visible again
    acl.EnableElement(etFolder, 9, 0x10001); // allowed and refused at once
    acl.EnableElement(etFolder, 20, 0x0002); // says nothing on visibility
    // The path lists only the folders above the item, nearest first; the item's own id stands
    // apart.
    struct Case {
        long id;
        std::initializer_list<long> path;
        bool visible;
    };
    const Case cases[] = {
        {8, {5}, false}, // the parent refuses
        {8, {7, 5}, true}, // the nearer grant wins
        {9, {7, 5}, false}, // own entry with both bits refuses
        {11, {}, true}, // only the root answers
        {21, {20, 5}, false}, // a silent entry passes the question up
        {0, {7}, true}, // id 0 skips the own entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(extAclIsItemVisibleTree(etFolder, c.id, pathOf(c.path)), c.visible) << c.id;
    // Where no entry answers, the result is a refusal; an element type without a list, such as 40,
    // is refused in the same way.
    EXPECT_FALSE(extAclIsItemFlagTree(etAgent, 1, pathOf({}), aclVisible)); // no entries at all
    EXPECT_FALSE(extAclIsItemFlagTree(ElementType(40), 1, pathOf({}), aclVisible));
    // The Root variant falls back on the root entry, while the Simple one looks only at the item's
    // own entry, and 3 has none.
    EXPECT_TRUE(extAclIsItemFlagRoot(etFolder, 3, aclVisible));
    EXPECT_FALSE(extAclIsItemFlagSimple(etFolder, 3, aclVisible));
    EXPECT_TRUE(extIsAclEnabled(0x1, aclVisible));
    EXPECT_FALSE(extIsAclEnabled(0x10001, aclVisible));

    // Accounts under a plan that is not open: only entries below the plan count.
    acl.EnableElement(etAccount, 0, 0x0001);
    acl.EnableElement(etAccount, 40, 0x0001);
    // Plan 100 is not open. 40 lies below it and grants, so 50 is visible; 41 has no entry, and
    // the root's grant does not help 51.
    EXPECT_TRUE(extACLIsAccountVisible(50, pathOf({40, 100}), 100));
    EXPECT_FALSE(extACLIsAccountVisible(51, pathOf({41, 100}), 100));
    // With the plan open, 51 becomes visible although nothing below the plan has changed.
    acl.EnableElement(etAccount, 100, aclPlanOpen);
    EXPECT_TRUE(extACLIsAccountVisible(51, pathOf({41, 100}), 100));
    EXPECT_TRUE(extACLIsAccountVisible(51, pathOf({41}), 0));

    setAdmin(true);
    // Folder 9 holds a refusal and plan 300 has no entries, but administrator mode passes both.
    EXPECT_TRUE(extAclIsItemVisibleTree(etFolder, 9, pathOf({})));
    EXPECT_TRUE(extACLIsAccountVisible(52, pathOf({}), 300));
    // The design mode is the application's, asked through the hook.
    EXPECT_FALSE(extAclIsItemFlagSimple(etDatabase, 4, acl0002));
    bool design = true;
    // The hook captures design by reference, so changing the variable below changes the answer
    // without installing the hook again.
    extGetDbHooks().isDesignMode = [&design] { return design; };
    EXPECT_TRUE(extAclIsItemFlagSimple(etDatabase, 4, acl0002));
    design = false;
    EXPECT_FALSE(extAclIsItemFlagSimple(etDatabase, 4, acl0002));
}

TEST_P(AccessTest, LongMovesShowAMeterAndNewUsersGetTheConfiguredPassword)
{
    ASSERT_TRUE(opened());
    addItem(etFolder, {1});
    addItem(etFolder, {2});
    // Ten children and folder 1 itself make the 11 items of the long move.
    for (long id = 100; id < 110; ++id)
        addItem(etFolder, {id, 1});
    // From here on this vector hides the fixture's opened(), which is why that is called first.
    std::vector<std::pair<QString, int>> opened;
    int steps = 0, closed = 0;
    auto& hooks = extGetAccessHooks();
    hooks.meterOpen = [&](const QString& caption, int range) { opened.push_back({caption, range}); };
    hooks.meterStep = [&](int) { ++steps; };
    hooks.meterClose = [&] { ++closed; };
    ASSERT_TRUE(iDBDoDragDropMove(etFolder, pathOf({1}), pathOf({2}), false)); // 11 items
    addItem(etFolder, {3});
    ASSERT_TRUE(iDBDoDragDropMove(etFolder, pathOf({3}), pathOf({2}), false)); // 1 item: no meter
    // The hooks hold references to the locals above, so they are replaced before those go out of
    // scope.
    hooks = CAccessHooks();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(QString("Перенос"), 11));
    // One step for each of the 11 items, and the meter is closed as often as it was opened.
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(collected(etFolder, 105), (std::vector<long>{105, 1, 2}));

    // The initial password is a machine setting, "7315" unless set.
    QTemporaryDir profiles;
    // Points the profiles at a temporary folder, so that the test reads and writes no real
    // settings of the machine.
    SetProfileFolders(profiles.path() + "/user", profiles.path() + "/machine");
    EXPECT_EQ(DB_InitialPassword(), "7315");
    GetMachineProfile().WriteProfileString("Users", "InitialPassword", "начало");
    EXPECT_EQ(DB_InitialPassword(), "начало");
    if (GetParam() == zdb::Engine::SQLite) {
        ASSERT_TRUE(DB_CreateUser(user_, {}, false));
        EXPECT_TRUE(openAs(user_, {"начало"})); // the book's first user, so its administrator
        EXPECT_TRUE(extIsAdminMode());
    }
    // Removes the setting again, so that the default password applies afterwards.
    GetMachineProfile().DeleteEntry("Users", "InitialPassword");
}

TEST_P(AccessTest, ABookWithUsersAsksTheOwnersLinkForALogon)
{
    if (GetParam() != zdb::Engine::SQLite)
        GTEST_SKIP() << "single-file books only";
    makeUsers();
    resetDataSource();
    udl_ = writeUdl("owner.udl", db_->initString()); // names no user
    // The dialog comes first, without a word; a wrong password is told, and the user has three
    // tries.
    logons_.clear();
    // The answers the logon dialog will get, one for each try. An empty list at the end shows that
    // it asked three times.
    logons_.push_back({user_, "wrong"});
    logons_.push_back({user_, "wrong again"});
    logons_.push_back({user_, "7315"});
    messages_.clear();
    ASSERT_TRUE(opened());
    EXPECT_TRUE(logons_.empty());
    // Two wrong passwords, two messages. A third would mean that something was said before the
    // first dialog.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].text, DbLoadString(IDS_DB_BAD_LOGON));
    EXPECT_FALSE(extIsAdminMode());
    EXPECT_EQ(extGetIDataSource()->UserName, user_);
}

// A user of the book on a connection of its own, as the intranet's pages use one: the logon rules
// decide who gets one, and a thread that works for the user runs on that user's session with the
// user's administrator mode and access lists, while the program's own stay the administrator's.
TEST_P(AccessTest, ABookUserWorksOnItsOwnConnectionWithItsOwnRights)
{
    ZDB_SKIP_ON_SERVER_BOOKS();
    makeUsers();
    ASSERT_TRUE(openAsAdmin());
    addItem(etFolder, {10});
    addItem(etFolder, {12, 10});
    // The root lets the user see folders, and folder 10 refuses it: the same bit moved up by 16 is
    // the refusal.
    ASSERT_TRUE(ACL_INFO::SetFlags(user_.mid(1), etFolder, 0, aclVisible, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(user_.mid(1), etFolder, 10, DWORD(aclVisible) << 16, 0));
    // A wrong password and an empty name both give a null pointer instead of a user.
    EXPECT_FALSE(CBookUser::Logon(user_, QStringLiteral("wrong")));
    EXPECT_FALSE(CBookUser::Logon(QString(), QStringLiteral("7315")));
    const std::shared_ptr<CBookUser> user = CBookUser::Logon(user_, QStringLiteral("7315"));
    ASSERT_TRUE(user) << (messages_.empty() ? "" : qPrintable(messages_.front().text));
    EXPECT_FALSE(user->Admin);
    EXPECT_TRUE(user->Acl.Loaded);

    struct {
        // The starting values are the opposite of what is expected, so a check that did not run
        // shows up as a failure.
        bool ownSession = false, admin = true, under10 = true, folder11 = false;
    } seen;
    // The thread only records its findings; they are tested after join, when it can no longer
    // write to them.
    std::thread([&] {
        CThreadUser::Scope scope(*user);
        CPSession ps;
        // Compares addresses: the session must be the very object the user owns, not another one
        // like it.
        seen.ownSession = &ps.GetSession() == &user->UserSession();
        seen.admin = extIsAdminMode();
        CAclCheckRights check;
        check.Type = etFolder;
        check.ID = 12;
        seen.under10 = check.IsEnabled(aclVisible, false); // its path is read on the user's session
        seen.folder11 = extAclIsItemFlagRoot(etFolder, 11, aclVisible);
        // On this thread the message must land in the user's own list, not in the program's
        // messages_.
        DbShowMessage(QStringLiteral("kept"), DbMessageIcon::Warning);
    }).join();
    EXPECT_TRUE(seen.ownSession);
    EXPECT_FALSE(seen.admin);
    EXPECT_FALSE(seen.under10);
    EXPECT_TRUE(seen.folder11);
    EXPECT_EQ(user->Messages, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(messages_.empty());
    // The program's thread is untouched by the scope: it is still the administrator and sees
    // folder 10, which the user may not.
    EXPECT_TRUE(extIsAdminMode());
    EXPECT_TRUE(extAclIsItemVisible(etFolder, 10));

    // A user whose logon is forbidden gets no connection.
    ASSERT_TRUE(DB_RightSetUsrRights(user_.mid(1), 0x1));
    EXPECT_FALSE(CBookUser::Logon(user_, QStringLiteral("7315")));
    EXPECT_TRUE(messages_.empty());
}

// Through a book server, a user who logged on on one thread works from the threads that build
// her pages, one after another, as the intranet's workers do for a user who logged on at the
// window's thread.
TEST_P(AccessTest, ABookUsersServerLinkWorksFromEachThreadThatUsesIt)
{
    if (GetParam() != zdb::Engine::PostgreSQL || !throughServer())
        GTEST_SKIP() << "a book user's link through a book server";
    ASSERT_TRUE(opened());
    call(QStringLiteral("{call bp_user_create} ?, ?"), {user_, QStringLiteral("7315")});
    const std::shared_ptr<CBookUser> user = CBookUser::Logon(user_, QStringLiteral("7315"));
    ASSERT_TRUE(user) << (messages_.empty() ? "" : qPrintable(messages_.front().text));
    for (int page = 0; page < 3; ++page) {
        // Shared with the detached thread, which may outlive this pass of the loop if the link
        // hangs.
        auto answered = std::make_shared<std::promise<bool>>();
        std::future<bool> answer = answered->get_future();
        // A hung link must not hang the test: the thread is let go, holding what it uses.
        std::thread([user, answered] {
            // Held while the link is in use, so the next page's thread waits until this one has
            // finished.
            std::lock_guard busy(user->Busy);
            bool ok = false;
            if (user->EnsureConnected()) {
                try {
                    oledb::Command admin(user->UserSession(), QStringLiteral("{? = call bp_user_isadmin}"));
                    admin.Execute();
                    // Output 1 is the procedure's return value; 0 says that the user is not an
                    // administrator.
                    ok = admin.GetOutputI4(1) == 0;
                } catch (const oledb::Exception&) {
                }
            }
            // Gives up the link on this thread before the answer is set, so the next page starts
            // only after that.
            user->LeaveThread();
            answered->set_value(ok);
        }).detach();
        // Has to be an ASSERT: after a timeout, get() below would block for as long as the link
        // hangs.
        ASSERT_EQ(answer.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "page " << page << " hangs";
        EXPECT_TRUE(answer.get()) << "page " << page;
    }
}
