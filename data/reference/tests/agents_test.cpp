// Agents on both engines: the card's round trip and its NULL rules, the tree level with access
// lists, the search, id sets, nested agents, duplicates, own companies and deletion.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/tests/agentfixture.h"
#include "data/session/sysparams.h"

namespace {

// Comparisons go through text, so the test framework needs no equality or printing for the GUID
// structure itself.
QString guidOf(const ::GUID& g)
{
    return GuidToString(g);
}

} // namespace

class AgentsTest : public AgentFixture {};
ZDB_BOTH_ENGINES(AgentsTest);

TEST_P(AgentsTest, ACardRoundTripsWithCyrillicTextsAndKeepsItsPlaceAndGuid)
{
    const long group = create(0, 0, QStringLiteral("Поставщики"));
    ::GUID given{};
    // The caller picks this GUID, so the test can look the agent up by it and later try to use it
    // a second time.
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    const long id = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("ООО «Ромашка»"), given);
    ASSERT_NE(id, 0);

    FULL_AGENT_INFO card;
    card.ID = id;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(guidOf(card.GUID), guidOf(given));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetGUID(given), id);
    card.Name = QStringLiteral("ООО «Ромашка» (Киев)");
    card.Tag = QStringLiteral("метка");
    card.Memo = QStringLiteral("Поставщик цветов");
    card.Code = QStringLiteral("К-001");
    card.Address = QStringLiteral("ул. Крещатик, 1");
    card.Phone = QStringLiteral("+380 44 000 00 00");
    card.VatNo = QStringLiteral("123456789");
    card.RegNo = QStringLiteral("РН-77");
    card.TabNo = QStringLiteral("Т-5");
    card.Passport = QStringLiteral("АБ 123456");
    card.Contact = QStringLiteral("Шевченко Тарас");
    card.Country = QStringLiteral("Украина");
    card.EMail = QStringLiteral("info@example.com");
    card.WWW = QStringLiteral("https://example.com");
    card.DateIn = COleVariant(COleDateTime(oleDay(QDate(2024, 3, 15))));
    // Filled only to show that the save drops it: the load below must give it back empty.
    card.ExtraText = QStringLiteral("not stored");
    ASSERT_TRUE(card.DB_Save());

    // A second record is used for the load, so the values compared come from the book and not from
    // the card that was just saved.
    FULL_AGENT_INFO loaded;
    loaded.ID = id;
    loaded.ShortText = QStringLiteral("old");
    loaded.HasChildren = 5;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    // A braced list gives auto one type, so the member pointers are split by the class that
    // declares them: these three belong to SHORT_AGENT_INFO, the next five to FULL_AGENT_INFO.
    for (auto field : {&SHORT_AGENT_INFO::Code, &SHORT_AGENT_INFO::TabNo, &SHORT_AGENT_INFO::VatNo})
        EXPECT_EQ((loaded.*field).toQString(), (card.*field).toQString());
    for (auto field : {&FULL_AGENT_INFO::Address, &FULL_AGENT_INFO::Passport, &FULL_AGENT_INFO::EMail,
                       &FULL_AGENT_INFO::WWW, &FULL_AGENT_INFO::Contact})
        EXPECT_EQ((loaded.*field).toQString(), (card.*field).toQString());
    EXPECT_EQ(loaded.Name.toQString(), card.Name.toQString());
    EXPECT_EQ(loaded.Tag.toQString(), card.Tag.toQString());
    EXPECT_EQ(loaded.Memo.toQString(), card.Memo.toQString());
    EXPECT_EQ(loaded.Phone.toQString(), card.Phone.toQString());
    EXPECT_EQ(loaded.RegNo.toQString(), card.RegNo.toQString());
    EXPECT_EQ(loaded.Country.toQString(), card.Country.toQString());
    EXPECT_EQ(loaded.Type, 1);
    EXPECT_EQ(loaded.DateIn.vt, VT_DATE);
    // OLE dates count days from 30 December 1899, so 15 March 2024 is 45366. Whole days are exact
    // in a double, which is why plain equality is enough.
    EXPECT_EQ(loaded.DateIn.date, oleDay(QDate(2024, 3, 15)));
    // The card had no dismissal date. A missing date comes back as VT_EMPTY, not as VT_NULL.
    EXPECT_EQ(loaded.DateOut.vt, VT_EMPTY);
    EXPECT_TRUE(loaded.ExtraText.isEmpty());
    EXPECT_TRUE(loaded.ShortText.isEmpty()); // the load has no such column: the whole record is replaced
    EXPECT_EQ(loaded.HasChildren, 0);
    EXPECT_EQ(guidOf(loaded.GUID), guidOf(given));

    // Rename, kind and parent.
    ASSERT_TRUE(SHORT_AGENT_INFO::DB_Rename(id, QStringLiteral("  Ромашка  ")));
    // The rename trims the spaces around the name, so the next load expects seven letters without
    // them. The type goes from 1 to 2 by a call of its own, and neither call touches the loaded
    // record until it is read again.
    ASSERT_TRUE(SHORT_AGENT_INFO::DB_ChangeType(id, 2));
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.Name.toQString(), QStringLiteral("Ромашка"));
    EXPECT_EQ(loaded.Type, 2);
    // The -1 is a marker that no parent can have: it shows whether the call wrote its output. A
    // top agent gives a successful load with parent 0, while id 0 and a missing id give two
    // different results and leave the marker alone.
    long parent = -1;
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetParent(id, parent), LoadResultLoaded);
    EXPECT_EQ(parent, group);
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetParent(group, parent), LoadResultLoaded);
    EXPECT_EQ(parent, 0);
    parent = -1;
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetParent(99999, parent), LoadResultNoRow);
    EXPECT_EQ(parent, -1);
    CTreePath path;
    ASSERT_TRUE(iDBCollectPath(id, etAgent, path));
    // A path runs from the item upwards: the agent, then its group at index 1. The top itself, 0,
    // takes no entry, hence two elements and not three.
    EXPECT_EQ(path.GetSize(), 2);
    EXPECT_EQ(long(path.GetAt(1)), group);

    // A zero GUID lets the book make one; the agents' GUIDs differ.
    FULL_AGENT_INFO other;
    other.ID = create(0, 1, QStringLiteral("Без GUID"));
    ASSERT_EQ(other.DB_Load(), LoadResultLoaded);
    EXPECT_NE(guidOf(other.GUID), guidOf(GUID_NULL));
    EXPECT_NE(guidOf(other.GUID), guidOf(given));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetGUID(other.GUID), other.ID);
    ::GUID unknown{};
    // A GUID that no agent has gives id 0 without a message, as the empty message list below
    // confirms.
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetGUID(unknown), 0);
    EXPECT_TRUE(messages_.empty());

    // Loads of nothing: ID 0 calls nothing; a missing id leaves the record as it was.
    FULL_AGENT_INFO none;
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_FindOne(SHORT_AGENT_INFO::FindOneByCode, COleVariant(QStringLiteral("К-001"))), 0);

    // Refusals are reported once and give the failure value.
    EXPECT_EQ(SHORT_AGENT_INFO::DB_CreateNew(99999, 1, QStringLiteral("Сирота"), GUID_NULL), 0);
    // The first agent already has this GUID, so a second one with it is refused even though the
    // name and the parent are fine.
    EXPECT_EQ(SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Двойник"), given), 0);
    // Trimming leaves nothing of a name made of spaces, and an empty name is refused.
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_Rename(id, QStringLiteral("   ")));
    // The list was empty before the loads of nothing, so three messages for three refusals also
    // prove that the missing rows above were passed over silently.
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_P(AgentsTest, SavedDatesFollowTheNullRules)
{
    // One agent serves all fourteen saves, seven values in two fields. Each save must therefore
    // replace what the previous one left, and the last value, which is no date, must clear a
    // stored one.
    const long id = create(0, 4, QStringLiteral("Сотрудник"));
    const double march15 = oleDay(QDate(2024, 3, 15));
    struct Case {
        const char* what;
        COleVariant value;
        bool stored;
        double date;
    };
    // A value is stored when it can be read as a non-zero date: a date, the number 45366 and the
    // text 2024-03-15 all end as the same day. Day 0, which is 30 December 1899, counts as no date
    // and goes as NULL.
    const Case cases[] = {
        {"empty", COleVariant(), false, 0},
        {"null", COleVariant::Null(), false, 0},
        {"date 0", COleVariant(COleDateTime(0.0)), false, 0},
        {"a date", COleVariant(COleDateTime(march15)), true, march15},
        {"a number of days", COleVariant(march15), true, march15},
        {"text that is a date", COleVariant(QStringLiteral("2024-03-15")), true, march15},
        {"text that is no date", COleVariant(QStringLiteral("завтра")), false, 0},
    };
    for (const Case& c : cases) {
        // Each value is tried first as the hire date and then as the dismissal date, so both
        // fields are held to the same rules.
        for (bool in : {true, false}) {
            FULL_AGENT_INFO card;
            card.ID = id;
            card.Name = QStringLiteral("Сотрудник");
            (in ? card.DateIn : card.DateOut) = c.value;
            ASSERT_TRUE(card.DB_Save()) << c.what;
            FULL_AGENT_INFO loaded;
            loaded.ID = id;
            ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
            const COleVariant& got = in ? loaded.DateIn : loaded.DateOut;
            // The type read back does not depend on the type saved: a number or a text returns as
            // VT_DATE, and a VT_NULL returns as VT_EMPTY.
            EXPECT_EQ(got.vt, c.stored ? VT_DATE : VT_EMPTY) << c.what << (in ? " in" : " out");
            if (c.stored) {
                EXPECT_EQ(got.date, c.date) << c.what;
            }
        }
    }
    // Empty texts are kept as NULL and read back empty.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM agents WHERE ag_code IS NULL AND ag_tag IS NULL")).toInt(), 1);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, TheTreeGivesOneLevelAndHidesWhatTheAccessListsHide)
{
    // The tree: Фирмы holds the group Банки (with Приватбанк inside), Омега and Альфа; Штат holds
    // Петров.
    const long firms = create(0, 0, QStringLiteral("Фирмы"));
    const long banks = create(firms, 0, QStringLiteral("Банки"));
    const long bank = create(banks, 5, QStringLiteral("Приватбанк"));
    const long omega = create(firms, 1, QStringLiteral("Омега"));
    const long client = create(firms, 1, QStringLiteral("Альфа"));
    const long staff = create(0, 0, QStringLiteral("Штат"));
    const long person = worker(staff, QStringLiteral("Петров"), QDate(2020, 1, 1));
    // Петров gets a second place under Фирмы and keeps the one in Штат. The level query must mark
    // the new place as a shortcut.
    ASSERT_TRUE(iDBDoDragDropCopy(etAgent, pathOf({person, staff}), pathOf({firms}), true));
    // Омега is created before Альфа but has the higher code, so the order expected below, Альфа
    // then Омега, cannot come from the order of creation. The cards are loaded before the save so
    // that the names are written back with the codes.
    for (auto [id, code] : {std::pair{omega, "3"}, std::pair{client, "2"}}) {
        FULL_AGENT_INFO card;
        card.ID = id;
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        card.Code = QString::fromLatin1(code);
        ASSERT_TRUE(card.DB_Save());
    }

    // The view option and the caller's flags are the caller's own: they change no row. (Depth and
    // long paths: elementtrees_test.cpp.)
    const TreeLevel levels[] = {
        {"top", {}, 0, 0, {"Фирмы", "Штат"}},
        {"groups first, shortcuts too", {firms}, 0, 0, {"Банки", "Альфа", "Омега", "Петров"}},
        {"another view option and flags", {firms}, 1, 4, {"Банки", "Альфа", "Омега", "Петров"}},
    };
    // A level query hands its rows to OnRow alone; the check after each level makes sure that
    // nothing arrives through OnSetRow.
    expectLevels<AgentRows>(levels, [](const AgentRows& rows) { EXPECT_TRUE(rows.setRows.empty()); });

    QUERY_TREE underFirms;
    underFirms.Add(DWORD(firms));
    AgentRows rows;
    ASSERT_TRUE(rows.Query(underFirms));
    // The exact count is asserted first because the checks below index the rows: 0 is Банки, 1
    // Альфа, 2 Омега and 3 the shortcut to Петров.
    ASSERT_EQ(rows.rows.size(), 4u);
    // Банки has Приватбанк below it and so reports children; Альфа has nothing below.
    EXPECT_EQ(rows.rows[0].HasChildren, 1);
    EXPECT_EQ(rows.rows[1].HasChildren, 0);
    EXPECT_EQ(rows.rows[1].ID, client);
    EXPECT_EQ(rows.rows[1].Code.toQString(), QStringLiteral("2"));
    // In a level query ShortText carries the agent's code, whereas the load of a card leaves it
    // empty.
    EXPECT_EQ(rows.rows[1].ShortText.toQString(), QStringLiteral("2"));
    EXPECT_EQ(rows.rows[3].ID, person);
    EXPECT_EQ(rows.rows[3].IsShortcut, 1);
    EXPECT_EQ(rows.rows[0].IsShortcut, 0);
    // The level rows bring the hire date along, also through a shortcut.
    EXPECT_EQ(rows.rows[3].DateIn.vt, VT_DATE);
    EXPECT_EQ(rows.rows[1].DateIn.vt, VT_EMPTY);

    // A plain user: the banks group is hidden, the root of the agents visible.
    actAsPlainUser();
    // The flag in the low 16 bits shows an element; the same flag shifted into the high 16 bits
    // hides it. Фирмы and its firms have no entry of their own and stay visible through the entry
    // on the root, 0.
    extGetAcl().EnableElement(etAgent, 0, aclVisible);
    extGetAcl().EnableElement(etAgent, banks, DWORD(aclVisible) << 16);
    AgentRows hidden;
    ASSERT_TRUE(hidden.Query(underFirms));
    EXPECT_EQ(hidden.names(), QStringList({"Альфа", "Омега", "Петров"}));
    // The bank below the hidden group is hidden with it.
    QUERY_TREE underBanks;
    // The path is given from the element up, Банки first and then Фирмы. A hidden level is not a
    // failure: the query succeeds and gives no rows.
    underBanks.Add(DWORD(banks));
    underBanks.Add(DWORD(firms));
    AgentRows below;
    ASSERT_TRUE(below.Query(underBanks));
    EXPECT_TRUE(below.rows.empty());
    // Sets are not filtered.
    CSet<long> set;
    set.SetAt(bank);
    // The bank that the tree has just withheld is delivered when asked for by id, this time
    // through OnSetRow.
    ASSERT_TRUE(below.Query(set));
    EXPECT_EQ(below.setNames(), QStringList({"Приватбанк"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, TheSearchFoldsCyrillicCaseAndJudgesEachRowByItsOwnPath)
{
    // Two workers share the beginning of a surname in different letter case and sit in different
    // groups, so the same search can test both the case folding and the access lists.
    const long hidden = create(0, 0, QStringLiteral("Закрытые"));
    const long open = create(0, 0, QStringLiteral("Открытые"));
    const long a = worker(open, QStringLiteral("Иванов Пётр"), {});
    const long b = worker(hidden, QStringLiteral("ИВАНОВА Анна"), {});
    const long c = create(open, 1, QStringLiteral("Фирма 100% качества"));
    FULL_AGENT_INFO card;
    card.ID = c;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Code = QStringLiteral("ABC-7");
    ASSERT_TRUE(card.DB_Save());

    // Fields by the agents' field index (0 name, 2 code); like modes 0 contains, 1 begins, 2 equals.
    struct Case {
        QString pattern;
        short field, mode;
        std::vector<long> ids;
    };
    // The mode decides the misses: "пётр" is the second word, so "begins" finds nothing, and
    // "иванов" equals neither full name. In "0%к" a wildcard would have skipped the space before
    // "качества"; taken literally it does not match. "abc" is found in the code but not in the
    // name, and an empty pattern matches no row instead of all.
    const Case cases[] = {
        {"иванов", 0, 0, {a, b}}, {"ИВАНОВ", 0, 1, {a, b}},   {"пётр", 0, 0, {a}},
        {"пётр", 0, 1, {}},       {"иванов пётр", 0, 2, {a}}, {"иванов", 0, 2, {}},
        {"100%", 0, 0, {c}},      {"0%к", 0, 0, {}}, // % is a character, not a wildcard
        {"_", 0, 0, {}},          {"abc", 2, 1, {c}},         {"abc", 0, 0, {}},
        {"", 0, 0, {}},
    };
    for (const Case& k : cases) {
        QUERY_LIKE q;
        q.Pattern = k.pattern;
        q.Short1 = k.field;
        q.Short2 = k.mode;
        q.Long1 = 77; // not sent
        AgentRows rows;
        ASSERT_TRUE(rows.Query(q)) << k.pattern.toStdString();
        EXPECT_EQ(idsOf(rows.rows), k.ids) << k.pattern.toStdString() << " field " << k.field;
    }

    actAsPlainUser();
    extGetAcl().EnableElement(etAgent, 0, aclVisible);
    // The group is hidden, not the worker in it: b has no entry of its own.
    extGetAcl().EnableElement(etAgent, hidden, DWORD(aclVisible) << 16);
    QUERY_LIKE q;
    q.Pattern = QStringLiteral("Иванов");
    AgentRows rows;
    ASSERT_TRUE(rows.Query(q));
    // The same surname gave both a and b before the access lists applied. Now b drops out because
    // its path leads through the hidden group.
    EXPECT_EQ(rows.names(), QStringList({"Иванов Пётр"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, SetsGoSevenAtATimeAndNothingIsCalledForAnEmptySet)
{
    const long group = create(0, 0, QStringLiteral("Все"));
    CSet<long> set;
    // Fifteen agents are made but only the first eight are asked for, so a query that returned the
    // whole group would be noticed.
    for (int i = 0; i < 15; ++i) {
        const long id = create(group, 1, QStringLiteral("Агент %1").arg(i, 2, 10, QLatin1Char('0')));
        if (i < 8)
            set.SetAt(id);
    }
    set.SetAt(99999); // no such agent
    AgentRows rows;
    ASSERT_TRUE(rows.Query(set));
    // Nine ids went in, eight real and one unknown. At seven to an execution that is 7 + 2, and
    // the unknown id simply gives no row.
    EXPECT_EQ(rows.setRows.size(), 8u); // two executions
    EXPECT_TRUE(rows.rows.empty());
    for (const FULL_AGENT_INFO& r : rows.setRows) {
        EXPECT_TRUE(set.Lookup(r.ID));
        EXPECT_EQ(r.Type, 1);
    }

    // Without an open source an empty set still succeeds: it calls nothing.
    resetDataSource();
    AgentRows none;
    EXPECT_TRUE(none.Query(CSet<long>()));
    EXPECT_TRUE(messages_.empty());
    // The set that worked above now fails with one message, which proves that the empty set
    // succeeded only because it did not need the source.
    EXPECT_FALSE(none.Query(set));
    EXPECT_EQ(messages_.size(), 1u);
    CSet<long> nested;
    // A failed call still leaves the agent itself in the set, so the result has to be checked; a
    // set that is not empty does not mean success.
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_LoadNested(group, nested));
    EXPECT_TRUE(nested.Lookup(group)); // put in before the call
}

TEST_P(AgentsTest, NestedAgentsIncludeShortcutsAndTheAgentItself)
{
    // The tree: Предприятие holds Цех (with Токарь) and Директор; Прочие holds Сторож.
    const long root = create(0, 0, QStringLiteral("Предприятие"));
    const long dept = create(root, 0, QStringLiteral("Цех"));
    const long w1 = worker(dept, QStringLiteral("Токарь"), {});
    const long w2 = worker(root, QStringLiteral("Директор"), {});
    const long other = create(0, 0, QStringLiteral("Прочие"));
    const long w3 = worker(other, QStringLiteral("Сторож"), {});
    // Сторож gets a second place in Цех, so he is reached from Предприятие only through that
    // shortcut.
    ASSERT_TRUE(iDBDoDragDropCopy(etAgent, pathOf({w3, other}), pathOf({dept, root}), true));

    CSet<long> set;
    set.SetAt(12345); // kept: the set is not emptied first
    ASSERT_TRUE(SHORT_AGENT_INFO::DB_LoadNested(root, set));
    for (long id : {12345L, root, dept, w1, w2, w3})
        EXPECT_TRUE(set.Lookup(id)) << id;
    // The count is 12345, the root and the four agents below it. Прочие is not among them: a
    // shortcut is followed downwards, not back to the agent's other parent.
    EXPECT_EQ(set.GetCount(), 6);
    CSet<long> leaf;
    ASSERT_TRUE(SHORT_AGENT_INFO::DB_LoadNested(w1, leaf));
    // An agent with nothing below it still gives a set of one, itself.
    EXPECT_EQ(leaf.GetCount(), 1);
    EXPECT_TRUE(leaf.Lookup(w1));

    AgentRows rows;
    ASSERT_TRUE(rows.QueryNested(root));
    // Unlike DB_LoadNested, the query leaves out the agent it starts from. The rows go by depth
    // and then by name; groups do not come first, as Директор stands before the group Цех.
    EXPECT_EQ(rows.names(), QStringList({"Директор", "Цех", "Сторож", "Токарь"}));
    std::vector<long> depths;
    for (const SHORT_AGENT_INFO& r : rows.rows)
        depths.push_back(r.Extra);
    EXPECT_EQ(depths, (std::vector<long>{1, 1, 2, 2}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, DuplicatesAreFoundByKindWithoutRegardToCase)
{
    // The first agent holds all the numbers and the second none, so a match asked on behalf of b
    // can only come from a.
    const long a = create(0, 1, QStringLiteral("Первая"));
    const long b = create(0, 1, QStringLiteral("Вторая"));
    FULL_AGENT_INFO card;
    card.ID = a;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    // The four values differ from each other, so a kind that looked into the wrong field would
    // give a wrong answer below.
    card.Code = QStringLiteral("Код-1");
    card.VatNo = QStringLiteral("777");
    card.RegNo = QStringLiteral("R15");
    card.TabNo = QStringLiteral("T15");
    ASSERT_TRUE(card.DB_Save());
    struct Case {
        QString text;
        int kind;
        long own;
        bool duplicate;
    };
    // Kind 0 compares the code, 1 the VatNo and 2 the RegNo: "777" is a duplicate for kind 1 but
    // not for kind 0. Spaces around the text are ignored, and an empty text is no duplicate.
    const Case cases[] = {
        {"КОД-1", 0, b, true},  {" код-1 ", 0, b, true}, {"Код-1", 0, a, false}, // the agent itself does not count
        {"Код-2", 0, b, false}, {"777", 1, b, true},     {"777", 0, b, false},
        {"r15", 2, b, true},    {"t15", 2, b, false}, // personnel numbers are not asked
        {"Код-1", 7, b, true}, // an unknown kind asks for the code
        {"Код-1", -1, b, true}, {"", 0, b, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SHORT_AGENT_INFO::DB_HasDuplicate(c.text, c.kind, c.own), c.duplicate)
            << c.text.toStdString() << " kind " << c.kind;
    // Finding a duplicate is an ordinary answer and reports nothing.
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, OwnCompaniesAreOfTheirKindWithTheSystemsCompanyFirst)
{
    // A book without own companies answers 0 to both questions, and this is not an error.
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetMyCompanyCount(), 0);
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetFirstMyCompanyID(), 0);
    // Type 5 makes an agent count as an own company. Бета is created first, yet Альфа is the first
    // company, so the name decides and not the id.
    create(0, 5, QStringLiteral("Бета"));
    const long a = create(0, 5, QStringLiteral("Альфа"));
    const long c = create(0, 1, QStringLiteral("Гамма"));
    create(0, 1, QStringLiteral("Чужая"));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetMyCompanyCount(), 2);
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetFirstMyCompanyID(), a);
    // Гамма has type 1 and did not count until it became the system's company. That raises the
    // count from 2 to 3 and puts it ahead of Альфа; Чужая, of the same type, stays out.
    ASSERT_TRUE(extGetSysParams()->SetMyCompany(c));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetMyCompanyCount(), 3);
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetFirstMyCompanyID(), c);
    AgentRows rows;
    ASSERT_TRUE(rows.QueryMyCompanies());
    EXPECT_EQ(rows.names(), QStringList({"Гамма", "Альфа", "Бета"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AgentsTest, AnAgentIsDeletedOnlyWhenNothingKeepsIt)
{
    const long group = create(0, 0, QStringLiteral("Группа"));
    const long member = create(group, 1, QStringLiteral("Член группы"));
    const long own = create(0, 1, QStringLiteral("Наша фирма"));
    ASSERT_TRUE(extGetSysParams()->SetMyCompany(own));
    // An access entry does not keep an agent from being deleted; it is made here to see that it
    // goes together with the agent.
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("someone"), etAgent, member, aclVisible, 0));

    // The group is kept by its member and the firm by being the system's company; the member has
    // nothing that keeps it.
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_CanDelete(group, true));
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_CanDelete(own, true));
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_CanDelete(member, true));
    // Asked before a delete from the tree: what keeps each of the two is said.
    EXPECT_EQ(messages_.size(), 2u);
    messages_.clear();
    // The delete makes its own check, so calling it without DB_CanDelete still refuses a group
    // with members and says so once.
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_Delete(group));
    EXPECT_EQ(messages_.size(), 1u);

    ASSERT_TRUE(SHORT_AGENT_INFO::DB_Delete(member));
    FULL_AGENT_INFO card;
    card.ID = member;
    EXPECT_EQ(card.DB_Load(), LoadResultNoRow);
    // The agent's places in the tree and its access entries must go with it, or they would point
    // to an id that no longer exists.
    EXPECT_EQ(rowsOf("tree_items", 2, member), 0);
    EXPECT_EQ(rowsOf("acl_entries", 2, member), 0);
    // The answer for the group changes only because its last member is gone, so the member has to
    // be deleted first.
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_CanDelete(group, true));
    EXPECT_TRUE(SHORT_AGENT_INFO::DB_Delete(group));
    // Emptied so that the count below belongs to the second delete alone.
    messages_.clear();
    EXPECT_FALSE(SHORT_AGENT_INFO::DB_Delete(group)); // gone already
    EXPECT_EQ(messages_.size(), 1u);

    // The firm is still the system's company, so the answer is a refusal whatever the value of
    // show, which is passed through to the call.
    expectFailureShownOnlyWhenAsked([&](bool show) { return SHORT_AGENT_INFO::DB_CanDelete(own, show); });
}
