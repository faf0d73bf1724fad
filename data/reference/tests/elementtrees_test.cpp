// What the trees of agents, entities and accounts do alike, one body over the three kinds on both
// engines: nine levels and no more, a path of eight ids (ids past the eighth not sent), a branch
// hidden by the access lists while id sets stay unfiltered, and an empty set that calls nothing.
// What each kind does its own way (its columns, its order, shortcuts, charts) stays in its suite.

#include "data/access/acl.h"
#include "data/reference/tests/accountfixture.h"
#include "data/reference/tests/entityfixture.h"

#include <algorithm>

namespace {

// The path runs from the element whose children are wanted up to the top, so the deepest id is
// added first.
QUERY_TREE levelAt(const std::vector<long>& path)
{
    QUERY_TREE q;
    for (long id : path)
        q.Add(DWORD(id));
    return q;
}

CSet<long> setOf(const std::vector<long>& ids)
{
    CSet<long> set;
    for (long id : ids)
        set.SetAt(id);
    return set;
}

// Supplies what the shared checks below need for one kind of element. ElementTreeTest calls these
// static members by name, so another kind has to offer the same set. Both readers fill ids even
// when the query fails, and leave the verdict to the caller.
struct AgentKind {
    static constexpr ElementType kType = etAgent;
    static long top(const QString& name) { return SHORT_AGENT_INFO::DB_CreateNew(0, 0, name, GUID_NULL); }
    static long below(long parent, const QString& name)
    {
        return SHORT_AGENT_INFO::DB_CreateNew(parent, 0, name, GUID_NULL);
    }
    static bool level(QUERY_TREE& q, std::vector<long>& ids)
    {
        AgentRows rows;
        const bool ok = rows.Query(q);
        ids = idsOf(rows.rows);
        return ok;
    }
    static bool set(const std::vector<long>& asked, std::vector<long>& ids)
    {
        AgentRows rows;
        const bool ok = rows.Query(setOf(asked));
        // Rows asked for by a set of ids arrive in a list of their own, apart from the rows of a
        // level.
        ids = idsOf(rows.setRows);
        return ok;
    }
    // Agents need no further right at the top, so there is nothing to do.
    static void openTop(long) {}
};

// Works like AgentKind, except that the rows of a set and of a level arrive in the same list.
struct EntityKind {
    static constexpr ElementType kType = etEntity;
    static long top(const QString& name) { return SHORT_ENTITY_INFO::DB_CreateNew(0, 0, name, GUID_NULL); }
    static long below(long parent, const QString& name)
    {
        return SHORT_ENTITY_INFO::DB_CreateNew(parent, 0, name, GUID_NULL);
    }
    static bool level(QUERY_TREE& q, std::vector<long>& ids)
    {
        EntityRows rows;
        const bool ok = rows.Query(q);
        ids = idsOf(rows.rows);
        return ok;
    }
    static bool set(const std::vector<long>& asked, std::vector<long>& ids)
    {
        EntityRows rows;
        const bool ok = rows.Query(setOf(asked));
        ids = idsOf(rows.rows);
        return ok;
    }
    static void openTop(long) {}
};

// A chart stands at the top; groups below it, each with a code of its own in the chart.
struct AccountKind {
    static constexpr ElementType kType = etAccount;
    static long top(const QString& name) { return SHORT_ACCOUNT_INFO::DB_CreateNewPlan(name, name, GUID_NULL); }
    static long below(long parent, const QString& name)
    {
        // The call fills in the chart and its text, which these checks do not use. The name is
        // passed as the code too, so names within one chart have to differ.
        long chart = 0;
        QString chartText;
        return SHORT_ACCOUNT_INFO::DB_CreateNew(parent, 0, name, name, chart, chartText, GUID_NULL);
    }
    static bool level(QUERY_TREE& q, std::vector<long>& ids)
    {
        AccountRows rows;
        const bool ok = rows.Query(q);
        ids = idsOf(rows.rows);
        return ok;
    }
    static bool set(const std::vector<long>& asked, std::vector<long>& ids)
    {
        // Accounts are read by their ids through a separate function that fills an array, and not
        // through the row source used for a level.
        CGArray<SHORT_ACCOUNT_INFO> rows;
        const bool ok = DB_Account_LoadArray(asked, rows);
        ids = idsOf(rows);
        return ok;
    }
    // A chart's accounts are judged as the root's other elements only when the chart is open.
    static void openTop(long chart) { extGetAcl().EnableElement(etAccount, chart, aclPlanOpen); }
};

} // namespace

// Holds the checks once for all kinds and reaches the database through Kind. The macro below turns
// them into tests for each kind.
template <class Kind>
class ElementTreeTest : public AgentFixture {
protected:
    long make(long parent, const QString& name)
    {
        const long id = parent == 0 ? Kind::top(name) : Kind::below(parent, name);
        EXPECT_NE(id, 0) << name.toStdString();
        return id;
    }
    // Gives the ids of the children in the order in which they are listed, and fails the test if
    // the query does.
    std::vector<long> level(const std::vector<long>& path)
    {
        QUERY_TREE q = levelAt(path);
        std::vector<long> ids;
        EXPECT_TRUE(Kind::level(q, ids));
        return ids;
    }

    void nineLevelsAndPathsOfEightIds()
    {
        std::vector<long> chain; // level 1 first
        // Each element is made below the one before it. For accounts the first level is the chart
        // itself, so it counts as one of the nine.
        for (int depth = 1; depth <= 9; ++depth)
            chain.push_back(make(depth == 1 ? 0 : chain.back(), QStringLiteral("Уровень %1").arg(depth)));
        // Nothing goes below the ninth level: refused, reported once.
        EXPECT_EQ(Kind::below(chain.back(), QStringLiteral("Десятый")), 0);
        EXPECT_EQ(messages_.size(), 1u);
        messages_.clear();

        // chain runs from the top down and a path from the bottom up, so it is reversed. deep9
        // starts with the ninth element, chain[8]; deep8 leaves that one out and runs from
        // chain[7] to chain[0].
        const std::vector<long> deep9(chain.rbegin(), chain.rend()), deep8(deep9.begin() + 1, deep9.end());
        std::vector<long> deep10 = deep8; // ids past the eighth are not sent
        // Adds two ids that do not belong at the end of the path. If they were sent, the query
        // would have ten ids; as they are dropped, it has to answer the same as deep8.
        deep10.push_back(chain[0]);
        deep10.push_back(chain[1]);
        struct Case {
            const char* what;
            std::vector<long> path;
            std::vector<long> ids;
        };
        // Eight ids reach the parent of the ninth level, so chain[8] is found. Nine ids name the
        // last element itself, which cannot have children.
        const Case cases[] = {
            {"one id", {chain[0]}, {chain[1]}},
            {"eight ids", deep8, {chain[8]}},
            {"more than eight ids", deep10, {chain[8]}},
            {"a full path has nothing below", deep9, {}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(level(c.path), c.ids) << c.what;
        EXPECT_TRUE(messages_.empty());
    }

    void aHiddenBranchIsHiddenWhileSetsAreNot()
    {
        const long top = make(0, QStringLiteral("Верх"));
        const long hidden = make(top, QStringLiteral("Закрытая"));
        const long open = make(top, QStringLiteral("Открытая"));
        const long inside = make(hidden, QStringLiteral("Внутри"));
        // Shows that both branches can be seen before any rights are set, so that the later
        // absence of one is due to the rights.
        ASSERT_EQ(level({top}).size(), 2u);

        actAsPlainUser();
        // Makes the elements visible from the root, id 0. Shifted into the high word, the same
        // flag takes the right away, so the one branch disappears while its neighbour stays.
        extGetAcl().EnableElement(Kind::kType, 0, aclVisible);
        Kind::openTop(top);
        extGetAcl().EnableElement(Kind::kType, hidden, DWORD(aclVisible) << 16);
        EXPECT_EQ(level({top}), std::vector<long>{open});
        EXPECT_TRUE(level({hidden, top}).empty()); // what lies below goes with it
        std::vector<long> got;
        ASSERT_TRUE(Kind::set({inside, hidden}, got));
        // The order of a set is not under test, so the ids are sorted. The expected list counts on
        // the hidden branch having the lower id, as it was made before the element inside it.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<long>{hidden, inside}));
        EXPECT_TRUE(messages_.empty());
    }

    void anEmptySetCallsNothing()
    {
        const long top = make(0, QStringLiteral("Верх"));
        // The element has to be made before this, as no call succeeds afterwards. Success for the
        // empty set then means that the database was not asked. The set with one id is the
        // counter-check: it does ask, fails and is reported once.
        resetDataSource(); // a call would fail, reported
        std::vector<long> got;
        EXPECT_TRUE(Kind::set({}, got));
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(messages_.empty());
        EXPECT_FALSE(Kind::set({top}, got));
        EXPECT_EQ(messages_.size(), 1u);
    }
};

// TEST_P builds names from the suite name, which a template with its argument cannot supply, so
// each kind first gets an alias. A new shared check needs a method in the class and a TEST_P here;
// a new kind needs one more line below.
#define ZEM_ELEMENT_TREE_TESTS(Suite, Kind)                                                                            \
    using Suite = ElementTreeTest<Kind>;                                                                               \
    TEST_P(Suite, NineLevelsAndPathsOfEightIds)                                                                        \
    {                                                                                                                  \
        nineLevelsAndPathsOfEightIds();                                                                                \
    }                                                                                                                  \
    TEST_P(Suite, AHiddenBranchIsHiddenWhileSetsAreNot)                                                                \
    {                                                                                                                  \
        aHiddenBranchIsHiddenWhileSetsAreNot();                                                                        \
    }                                                                                                                  \
    TEST_P(Suite, AnEmptySetCallsNothing)                                                                              \
    {                                                                                                                  \
        anEmptySetCallsNothing();                                                                                      \
    }                                                                                                                  \
    ZDB_BOTH_ENGINES(Suite)

ZEM_ELEMENT_TREE_TESTS(AgentTreeTest, AgentKind);
ZEM_ELEMENT_TREE_TESTS(EntityTreeTest, EntityKind);
ZEM_ELEMENT_TREE_TESTS(AccountTreeTest, AccountKind);
