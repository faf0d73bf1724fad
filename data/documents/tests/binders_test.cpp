// Binders on both engines: the card's round trip and NULL rules, the tree level with shortcuts,
// depth and access lists, the binders' own place rule, nested binders, the search, deletion and
// the filing of documents.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/documents/tests/documentfixture.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

class BindersTest : public DocumentFixture {};
ZDB_BOTH_ENGINES(BindersTest);

TEST_P(BindersTest, ACardRoundTripsWithItsNullRulesAndFailuresChangeNothing)
{
    const long group = binder(0, 0, QStringLiteral("Договоры"));
    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    SHORT_BINDER_INFO made;
    made.Type = 1;
    made.Name = QStringLiteral("Поставщики");
    ASSERT_TRUE(made.DB_CreateNew(group, given));
    const long id = made.ID;
    EXPECT_EQ(SHORT_BINDER_INFO::DB_GetGUID(given), id);

    FULL_BINDER_INFO card;
    card.ID = id;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Tag = QStringLiteral("П-1");
    card.Memo = QStringLiteral("Все договоры с поставщиками");
    card.Type = 0; // neither the type nor the GUID is saved
    card.GUID = GUID_NULL;
    ASSERT_TRUE(card.DB_Save());
    FULL_BINDER_INFO back;
    back.ID = id;
    back.HasChildren = 4;
    back.IsShortcut = 1;
    ASSERT_EQ(back.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(back.Name.toQString(), QStringLiteral("Поставщики"));
    EXPECT_EQ(back.Tag.toQString(), QStringLiteral("П-1"));
    EXPECT_EQ(back.Memo.toQString(), QStringLiteral("Все договоры с поставщиками"));
    EXPECT_EQ(back.Type, 1);
    EXPECT_EQ(GuidToString(back.GUID), GuidToString(given));
    EXPECT_EQ(back.HasChildren, 0);
    EXPECT_EQ(back.IsShortcut, 0);

    // An empty tag and memo are stored as NULL and read back empty.
    back.Tag = QString();
    back.Memo = QString();
    ASSERT_TRUE(back.DB_Save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM binders WHERE bnd_id = %1 AND bnd_tag IS NULL "
                                    "AND bnd_memo IS NULL")
                         .arg(id))
                  .toInt(),
              1);
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_TRUE(card.Tag.isEmpty());
    EXPECT_TRUE(card.Memo.isEmpty());

    ASSERT_TRUE(DB_Binder_Rename(id, QStringLiteral("  Поставщики 2026  ")));
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Поставщики 2026"));
    long parent = -1;
    EXPECT_EQ(DB_Binder_GetParent(id, parent), LoadResultLoaded);
    EXPECT_EQ(parent, group);
    EXPECT_EQ(DB_Binder_GetParent(group, parent), LoadResultLoaded);
    EXPECT_EQ(parent, 0);

    // A zero GUID lets the book make one.
    FULL_BINDER_INFO other;
    other.ID = binder(0, 1, QStringLiteral("Без GUID"));
    ASSERT_EQ(other.DB_Load(), LoadResultLoaded);
    EXPECT_NE(GuidToString(other.GUID), GuidToString(GUID_NULL));
    EXPECT_EQ(SHORT_BINDER_INFO::DB_GetGUID(other.GUID), other.ID);

    // Loads of nothing: id 0 calls nothing and touches nothing; a missing id leaves the record.
    parent = -1;
    EXPECT_EQ(DB_Binder_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(DB_Binder_GetParent(99999, parent), LoadResultNoRow);
    EXPECT_EQ(parent, -1);
    FULL_BINDER_INFO none;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    EXPECT_TRUE(takeMessages().isEmpty());

    // Refusals are reported once each, give the failure value and change nothing.
    SHORT_BINDER_INFO failed;
    failed.ID = 77;
    failed.Type = 1;
    failed.Name = QStringLiteral("Сирота");
    EXPECT_FALSE(failed.DB_CreateNew(99999, GUID_NULL)); // no such group
    failed.Name = QStringLiteral("Двойник");
    EXPECT_FALSE(failed.DB_CreateNew(0, given)); // the GUID is taken
    EXPECT_EQ(failed.ID, 77);
    EXPECT_FALSE(DB_Binder_Rename(id, QStringLiteral("   ")));
    card.Name = QString();
    EXPECT_FALSE(card.DB_Save());
    EXPECT_FALSE(none.DB_Save());
    EXPECT_EQ(takeMessages().size(), 5);
    ASSERT_EQ(back.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(back.Name.toQString(), QStringLiteral("Поставщики 2026"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM binders")).toInt(), 3);
}

TEST_P(BindersTest, TheTreeGivesOneLevelGroupsFirstWithShortcutsDepthAndAccessLists)
{
    const long contracts = binder(0, 0, QStringLiteral("Договоры"));
    const long buyers = binder(contracts, 0, QStringLiteral("Покупатели"));
    const long acme = binder(buyers, 1, QStringLiteral("Акме"));
    const long rent = binder(contracts, 1, QStringLiteral("Аренда"));
    const long banks = binder(0, 0, QStringLiteral("Банки"));
    const long statements = binder(banks, 1, QStringLiteral("Выписки"));
    ASSERT_TRUE(iDBDoDragDropCopy(etBinder, pathOf({statements, banks}), pathOf({contracts}), true));

    // A chain as deep as the tree goes: nine levels, nothing below the ninth.
    std::vector<long> chain;
    for (int level = 0; level < 9; ++level)
        chain.push_back(binder(level ? chain.back() : 0, 0, QStringLiteral("Уровень %1").arg(level + 1)));
    SHORT_BINDER_INFO deeper;
    deeper.Name = QStringLiteral("Глубже");
    EXPECT_FALSE(deeper.DB_CreateNew(chain.back(), GUID_NULL));
    EXPECT_EQ(takeMessages(), QStringList({"The binder tree is not that deep."}));

    struct Case {
        const char* what;
        QUERY_TREE level;
        QStringList names;
    };
    QUERY_TREE deep9, deep10;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        deep9.Add(DWORD(*it));
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        deep10.Add(DWORD(*it));
    deep10.Add(DWORD(contracts)); // ids past the eighth are not sent
    deep10.Add(DWORD(banks));
    const Case cases[] = {
        {"top", levelOf({}), {"Банки", "Договоры", "Уровень 1"}},
        {"groups first, then binders and shortcuts by name", levelOf({contracts}), {"Покупатели", "Аренда", "Выписки"}},
        {"two levels down", levelOf({buyers, contracts}), {"Акме"}},
        {"more than eight ids", deep10, {"Уровень 9"}},
        {"a full path has nothing below", deep9, {}},
    };
    for (const Case& c : cases) {
        BinderRows rows;
        QUERY_TREE level = c.level;
        ASSERT_TRUE(rows.Query(level)) << c.what;
        EXPECT_EQ(rows.names(), c.names) << c.what;
    }
    QUERY_TREE underContracts = levelOf({contracts});
    BinderRows rows;
    ASSERT_TRUE(rows.Query(underContracts));
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0].HasChildren, 1);
    EXPECT_EQ(rows.rows[0].Type, 0);
    EXPECT_EQ(rows.rows[1].ID, rent);
    EXPECT_EQ(rows.rows[1].Type, 1);
    EXPECT_EQ(rows.rows[1].HasChildren, 0);
    EXPECT_EQ(rows.rows[1].IsShortcut, 0);
    EXPECT_EQ(rows.rows[2].ID, statements);
    EXPECT_EQ(rows.rows[2].IsShortcut, 1);
    EXPECT_TRUE(rows.rows[2].Memo.isEmpty());

    // The administrator flag and user name that the client sends change no row.
    {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_binder_tree} ?,?,?,?,?,?,?,?,?,?,?"));
        DB_SetTreePathParams(cmd, 1, underContracts);
        cmd.SetI4(9, 0);
        cmd.SetWStr(10, QStringLiteral("кто-то'; --"), 40);
        cmd.SetI2(11, 5);
        oledb::Rowset rs = cmd.Execute();
        int count = 0;
        while (rs.MoveNext() == S_OK)
            ++count;
        EXPECT_EQ(count, 3);
    }

    // Nothing stands below a binder of documents, nor below itself, nor past the tree's depth;
    // each refusal is one message and leaves the tree as it was.
    SHORT_BINDER_INFO inside;
    inside.Name = QStringLiteral("Внутри");
    EXPECT_FALSE(inside.DB_CreateNew(rent, GUID_NULL));
    EXPECT_FALSE(iDBDoDragDropMove(etBinder, pathOf({buyers, contracts}), pathOf({rent, contracts}), false));
    EXPECT_FALSE(iDBDoDragDropCopy(etBinder, pathOf({banks}), pathOf({acme, buyers, contracts}), true));
    EXPECT_FALSE(iDBDoDragDropMove(etBinder, pathOf({contracts}), pathOf({buyers, contracts}), false));
    EXPECT_FALSE(iDBDoDragDropMove(etBinder, pathOf({banks}), deep9, false));
    EXPECT_EQ(takeMessages().size(), 5);
    long parent = 0;
    EXPECT_EQ(DB_Binder_GetParent(buyers, parent), LoadResultLoaded);
    EXPECT_EQ(parent, contracts);
    BinderRows after;
    ASSERT_TRUE(after.Query(underContracts));
    EXPECT_EQ(after.names(), QStringList({"Покупатели", "Аренда", "Выписки"}));
    // A move into a group is allowed.
    EXPECT_TRUE(iDBDoDragDropMove(etBinder, pathOf({rent, contracts}), pathOf({banks}), false));
    EXPECT_EQ(DB_Binder_GetParent(rent, parent), LoadResultLoaded);
    EXPECT_EQ(parent, banks);

    // A plain user: the buyers' group is hidden, and what lies below it with it.
    actAsPlainUser();
    extGetAcl().EnableElement(etBinder, 0, aclVisible);
    extGetAcl().EnableElement(etBinder, buyers, DWORD(aclVisible) << 16);
    BinderRows hidden;
    ASSERT_TRUE(hidden.Query(underContracts));
    EXPECT_EQ(hidden.names(), QStringList({"Выписки"}));
    QUERY_TREE underBuyers = levelOf({buyers, contracts});
    BinderRows below;
    ASSERT_TRUE(below.Query(underBuyers));
    EXPECT_TRUE(below.rows.empty());
    // Nested binders are not filtered.
    ASSERT_TRUE(below.QueryNested(contracts));
    EXPECT_EQ(below.names(), QStringList({"Выписки", "Покупатели", "Акме"}));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_P(BindersTest, TheSearchTakesItsTextLiterallyInAnyCaseAndHidesWhatTheAccessListsHide)
{
    const long open = binder(0, 0, QStringLiteral("Открытые"));
    const long closed = binder(0, 0, QStringLiteral("Закрытые"));
    const long a = binder(open, 1, QStringLiteral("Счета 100% оплата"));
    const long b = binder(closed, 1, QStringLiteral("СЧЕТА поставщиков"));
    const long c = binder(open, 1, QStringLiteral("Акт \"O'Neil\" _1"));
    FULL_BINDER_INFO card;
    card.ID = c;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Tag = QStringLiteral("Ёлка");
    ASSERT_TRUE(card.DB_Save());

    const SearchCase cases[] = {
        {"счета", 0, {a, b}}, {"100%", 0, {a}}, {"0%о", 0, {}}, // % is a character, not a wildcard
        {"_", 0, {c}},        {"a_1", 0, {}},   {"\"o'neil\"", 0, {c}}, {"ёлк", 1, {c}}, {"ЁЛКА", 1, {c}},
        {"ёлка", 0, {}},      {"", 0, {}},
    };
    expectSearches(DB_Binder_FindLike, cases);

    // Two searches into one array keep both results; a plain user does not find what is hidden.
    QUERY_LIKE q;
    q.Pattern = QStringLiteral("счета");
    CGArray<SHORT_BINDER_INFO> found;
    ASSERT_TRUE(DB_Binder_FindLike(q, found));
    actAsPlainUser();
    extGetAcl().EnableElement(etBinder, 0, aclVisible);
    extGetAcl().EnableElement(etBinder, closed, DWORD(aclVisible) << 16);
    ASSERT_TRUE(DB_Binder_FindLike(q, found));
    EXPECT_EQ(namesOf(found), QStringList({"Счета 100% оплата", "СЧЕТА поставщиков", "Счета 100% оплата"}));
    EXPECT_TRUE(found[1].Tag.isEmpty());
    EXPECT_EQ(found[1].Type, 1);
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_P(BindersTest, AGroupWithBindersBelowIsKeptAndADeletedBinderTakesItsPlacesAlong)
{
    const long group = binder(0, 0, QStringLiteral("Группа"));
    const long leaf = binder(group, 1, QStringLiteral("Папка"));
    const long other = binder(0, 0, QStringLiteral("Другая"));
    ASSERT_TRUE(iDBDoDragDropCopy(etBinder, pathOf({leaf, group}), pathOf({other}), true));
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_CanDelete(group));
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_Delete(group));
    EXPECT_EQ(takeMessages(), QStringList({"The binder has binders below it and cannot be deleted."}));
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_CanDelete(leaf));
    ASSERT_TRUE(SHORT_BINDER_INFO::DB_Delete(leaf));
    EXPECT_EQ(rowsOf("tree_items", 5, leaf), 0);
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_CanDelete(group));
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_Delete(group));
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_Delete(group)); // gone already
    EXPECT_EQ(takeMessages().size(), 1);
}

TEST_P(BindersTest, DocumentsAreFiledAllOrNothingAndTheBinderCountsKeepStep)
{
    std::vector<long> docs;
    for (int i = 0; i < 3; ++i) {
        exec(QStringLiteral("INSERT INTO operations (op_date, op_name) VALUES (46000, 'Документ %1')").arg(i));
        docs.push_back(scalar(QStringLiteral("SELECT max(op_id) FROM operations")).toInt());
    }
    const long group = binder(0, 0, QStringLiteral("Группа"));
    const long first = binder(group, 1, QStringLiteral("Первая"));
    const long second = binder(group, 1, QStringLiteral("Вторая"));
    const auto inBinder = [&](long doc) {
        return scalar(QStringLiteral("SELECT op_inbinder FROM operations WHERE op_id = %1").arg(doc)).toInt();
    };

    EXPECT_TRUE(DB_Operation_ToBinder({}, first)); // nothing to file
    ASSERT_TRUE(DB_Operation_ToBinder(docs, first));
    ASSERT_TRUE(DB_Operation_ToBinder({docs[0], docs[0]}, second)); // filed twice is filed once
    ASSERT_TRUE(DB_Operation_ToBinder({docs[0]}, first));
    EXPECT_EQ(inBinder(docs[0]), 2);
    EXPECT_EQ(inBinder(docs[1]), 1);
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_DocInBinder(docs[0]));
    BinderRows holders;
    ASSERT_TRUE(holders.QueryDoc(docs[0]));
    EXPECT_EQ(holders.names(), QStringList({"Вторая", "Первая"}));
    EXPECT_EQ(holders.rows[0].Type, 1);

    // The third document does not exist: the first two are not filed either.
    const long third = binder(group, 1, QStringLiteral("Третья"));
    EXPECT_FALSE(DB_Operation_ToBinder({docs[1], docs[2], 99999, docs[0]}, third));
    EXPECT_EQ(takeMessages().size(), 1);
    BinderRows none;
    ASSERT_TRUE(none.QueryDoc(docs[1]));
    EXPECT_EQ(none.names(), QStringList({"Первая"}));
    EXPECT_EQ(inBinder(docs[1]), 1);

    // Taking out: what is not filed there is no error; the counts follow.
    ASSERT_TRUE(DB_Operation_FromBinder({docs[1], docs[2], docs[1]}, first));
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_DocInBinder(docs[1]));
    EXPECT_EQ(inBinder(docs[1]), 0);
    EXPECT_EQ(inBinder(docs[2]), 0);

    // A deleted binder takes its filing along; the documents stay.
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_CanDelete(first));
    ASSERT_TRUE(SHORT_BINDER_INFO::DB_Delete(first));
    EXPECT_EQ(inBinder(docs[0]), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM operations")).toInt(), 3);
    EXPECT_TRUE(takeMessages().isEmpty());

    // A membership that cannot be read counts as filed, and is reported.
    exec(QStringLiteral("DROP TABLE binder_docs"));
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_DocInBinder(docs[2]));
    EXPECT_EQ(takeMessages().size(), 1);
}
