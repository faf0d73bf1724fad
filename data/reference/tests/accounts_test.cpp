// The chart of accounts on both engines: the card's round trip and its NULL rules, creation and its
// refusals, the tree level with the charts' access rules, the code table, the search, loads by id,
// sub-accounts and deletion; the display text without a book.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/tests/accountfixture.h"

#include <gtest/gtest.h>

class AccountsTest : public AccountFixture {};
// TEST_P bodies run only for an instantiated suite; AccountDrawText below is a plain TEST and
// stays outside it.
ZDB_BOTH_ENGINES(AccountsTest);

// Follows one account from creation through load, save and reload, each time comparing against
// values set beforehand, so that a field that is skipped, swapped or left stale shows up as a
// difference.
TEST_P(AccountsTest, ACardRoundTripsAndKeepsItsGuidWhileEmptyFieldsAreStoredAsNull)
{
    const long chart = plan(QStringLiteral("ПС"), QStringLiteral("План счетов"));
    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    // Both out arguments start with values that the creation would not give, so the checks after
    // it prove that they were written: the chart's id and the chart's code.
    long planId = -1;
    QString planText = QStringLiteral("было");
    // Sixty digits, longer than a stored code may be; the load below expects the first fifty, so a
    // long code is cut and does not make the creation fail.
    const QString longCode = QString(60, QLatin1Char('7'));
    const long id =
        SHORT_ACCOUNT_INFO::DB_CreateNew(chart, 1, longCode, QStringLiteral("Касса"), planId, planText, given);
    ASSERT_NE(id, 0);
    EXPECT_EQ(planId, chart);
    EXPECT_EQ(planText, QStringLiteral("ПС"));
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetGUID(given), id);

    FULL_ACCOUNT_INFO card;
    card.ID = id;
    card.PlanID = chart; // as a tree row carries them: the load has no such columns
    card.PlanText = QStringLiteral("ПС");
    card.HasChildren = 1;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Code.toQString(), QString(50, QLatin1Char('7'))); // cut to 50 characters
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Касса"));
    EXPECT_EQ(card.Type, 1);
    EXPECT_EQ(GuidToString(card.GUID), GuidToString(given));
    // The load resets the three fields it has no columns for. Values left over from a tree row
    // must not look like loaded ones, so a caller that needs them has to keep them aside.
    EXPECT_EQ(card.PlanID, 0);
    EXPECT_TRUE(card.PlanText.isEmpty());
    EXPECT_EQ(card.HasChildren, 0);

    card.Code = QStringLiteral("301");
    card.Name = QStringLiteral("Касса в национальной валюте");
    card.Tag = QStringLiteral("метка");
    card.Memo = QStringLiteral("Наличные");
    card.Flag = 1;
    card.SaldoType = 2;
    card.Type = 3;
    ASSERT_TRUE(card.DB_Save());
    // A fresh record with nothing but the id: whatever it holds afterwards came from the book and
    // not from the card that was saved.
    FULL_ACCOUNT_INFO loaded;
    loaded.ID = id;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.Code.toQString(), QStringLiteral("301"));
    EXPECT_EQ(loaded.Name.toQString(), card.Name.toQString());
    EXPECT_EQ(loaded.Tag.toQString(), QStringLiteral("метка"));
    EXPECT_EQ(loaded.Memo.toQString(), QStringLiteral("Наличные"));
    EXPECT_EQ(loaded.Flag, 1);
    EXPECT_EQ(loaded.SaldoType, 2);
    EXPECT_EQ(loaded.Type, 3);

    // Empty tag and memo, zero flag and balance kind go as NULL and come back 0 and empty; an empty
    // code is an empty text.
    loaded.Tag = QString();
    loaded.Memo = QString();
    loaded.Flag = 0;
    loaded.SaldoType = 0;
    loaded.Code = QString();
    ASSERT_TRUE(loaded.DB_Save());
    // Asks the table itself, because a loaded record cannot tell NULL from 0 or from an empty
    // text. The count is 1 only when all five conditions hold for this account.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM accounts WHERE acc_id = %1 AND acc_tag IS NULL AND "
                                    "acc_memo IS NULL AND acc_flag IS NULL AND acc_s_type IS NULL AND acc_code = ''")
                         .arg(id))
                  .toInt(),
              1);
    FULL_ACCOUNT_INFO again;
    again.ID = id;
    // The stale 9 shows that a NULL flag is written into the record as 0; a load that skipped NULL
    // columns would leave the 9.
    again.Flag = 9;
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(again.Flag, 0);
    EXPECT_TRUE(again.Tag.isEmpty());
    EXPECT_TRUE(again.Code.isEmpty());

    // Renaming trims; loads of nothing call nothing or leave the record as it was.
    ASSERT_TRUE(SHORT_ACCOUNT_INFO::DB_Rename(id, QStringLiteral("  Касса  ")));
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(again.Name.toQString(), QStringLiteral("Касса"));
    FULL_ACCOUNT_INFO none;
    // ID 0 and an id that is not found give different results: LoadResult(0) here, LoadResultNoRow
    // for 99999 below. Callers can therefore tell an unset record from a missing account.
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));

    // A zero GUID lets the book make one; the chart got one too.
    const long other = account(chart, QStringLiteral("311"), QStringLiteral("Счёт в банке"));
    FULL_ACCOUNT_INFO otherCard;
    otherCard.ID = other;
    ASSERT_EQ(otherCard.DB_Load(), LoadResultLoaded);
    EXPECT_NE(GuidToString(otherCard.GUID), GuidToString(GUID_NULL));
    // The GUID made by the book must lead back to the account, just as a given one does; a GUID
    // that nobody holds gives 0.
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetGUID(otherCard.GUID), other);
    ::GUID unknown{};
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetGUID(unknown), 0);
    // No row and no GUID match are ordinary answers: nothing in this test, the lookups of 99999
    // and of the unknown GUID included, may show a message.
    EXPECT_TRUE(messages_.empty());
}

// Builds two charts and a full-depth branch, then breaks one rule at a time at creation, at
// renaming and at saving. The message count is compared after each group, so a refusal that is
// silent or reported twice fails the test.
TEST_P(AccountsTest, RefusalsAreReportedOnceAndLeaveTheOutArgumentsAlone)
{
    const long chart = plan(QStringLiteral("ПС"), QStringLiteral("План счетов"));
    const long second = plan(QStringLiteral("ПС2"), QStringLiteral("Второй план"));
    const long cash = account(chart, QStringLiteral("301"), QStringLiteral("Касса"));
    // The same code 301 is accepted here because codes are unique within a chart, not across the
    // book.
    EXPECT_NE(account(second, QStringLiteral("301"), QStringLiteral("Касса другого плана")), 0);
    ::GUID taken{};
    ASSERT_EQ(CoCreateGuid(&taken), S_OK);
    // The GUID is given to a chart, while the refused case below offers it to an account: the two
    // kinds share one set of GUIDs.
    ASSERT_NE(SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПС3"), QStringLiteral("Третий"), taken), 0);
    // Below a chart the tree holds eight levels of groups and accounts.
    long deepest = chart;
    // Each round creates a child of the last account, with codes 91 to 98, so `deepest` ends on
    // level 8 and anything below it would be the ninth.
    for (int level = 1; level <= 8; ++level)
        deepest = account(deepest, QStringLiteral("9%1").arg(level), QStringLiteral("Уровень %1").arg(level));
    ASSERT_TRUE(messages_.empty());

    struct Case {
        const char* what;
        long parent;
        short type;
        QString code, name;
        ::GUID guid;
    };
    // Each row is meant to break a single rule. The code " 301 " collides with 301, so the spaces
    // around a code do not make it a new one, and a name of three spaces counts as no name.
    const Case cases[] = {
        {"no chart", 0, 1, "100", "Без плана", GUID_NULL},
        {"deeper than the tree", deepest, 1, "100", "Девятый уровень", GUID_NULL},
        {"unknown parent", 99999, 1, "100", "Сирота", GUID_NULL},
        {"a chart's kind", chart, -1, "100", "Не план", GUID_NULL},
        {"code taken in the chart", chart, 1, " 301 ", "Двойник", GUID_NULL},
        {"GUID taken", chart, 1, "302", "Двойник", taken},
        {"no name", chart, 1, "303", "   ", GUID_NULL},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // Neither value could come from a chart here, so finding them unchanged proves that a
        // refused creation wrote nothing to them.
        long planId = -1;
        QString planText = QStringLiteral("было");
        EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_CreateNew(c.parent, c.type, c.code, c.name, planId, planText, c.guid), 0)
            << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
        EXPECT_EQ(planId, -1) << c.what;
        EXPECT_EQ(planText, QStringLiteral("было")) << c.what;
    }
    messages_.clear();
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПС2"), QStringLiteral("Повтор"), GUID_NULL), 0);
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QString(), QStringLiteral(" "), GUID_NULL), 0);
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_Rename(cash, QStringLiteral("   ")));
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_Rename(99999, QStringLiteral("Нет такого")));
    // One message for each of the four refusals above: a chart code in use, a blank chart name, a
    // blank new name and the renaming of an unknown id.
    EXPECT_EQ(messages_.size(), 4u);

    // A save keeps codes unique in the chart and charts and accounts apart by the sign of the kind.
    messages_.clear();
    const long bank = account(chart, QStringLiteral("311"), QStringLiteral("Банк"));
    FULL_ACCOUNT_INFO card;
    card.ID = bank;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    // 301 is the code of `cash` in the same chart. The code goes back to 311 before the next save,
    // so that the negative kind is the only thing wrong there.
    card.Code = QStringLiteral("301");
    EXPECT_FALSE(card.DB_Save());
    card.Code = QStringLiteral("311");
    card.Type = -1;
    EXPECT_FALSE(card.DB_Save());
    FULL_ACCOUNT_INFO chartCard;
    chartCard.ID = second;
    ASSERT_EQ(chartCard.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(chartCard.Type, -1);
    // 0 is a kind that accounts use, so this save would turn the chart into an account. Only the
    // sign separates the two: -2 is still a chart's kind, as the last save of this chart shows.
    chartCard.Type = 0;
    EXPECT_FALSE(chartCard.DB_Save());
    chartCard.Type = -2;
    chartCard.Code = QStringLiteral("ПС");
    EXPECT_FALSE(chartCard.DB_Save()); // another chart's code
    EXPECT_EQ(messages_.size(), 4u);
    chartCard.Code = QStringLiteral("301"); // an account's code is no chart's
    EXPECT_TRUE(chartCard.DB_Save());
    // With its kind back at 1 the account saves under its own code 311, so the uniqueness check
    // does not count the account against itself, and the refusals before have not harmed the
    // record.
    card.Type = 1;
    EXPECT_TRUE(card.DB_Save());
    EXPECT_EQ(messages_.size(), 4u);
}

// Reads the tree first with nothing hidden, to fix order, chart and shortcut fields, and then as a
// plain user with a few access entries, to see which rows disappear. The order matters: the first
// half expects rows that the entries set later would hide.
TEST_P(AccountsTest, TheTreeGivesOneLevelWithItsChartAndHidesWhatTheAccessListsHide)
{
    // The chart with code Б is made first, and its name also sorts first, so the expected order А,
    // Б can come only from the codes and not from ids or names.
    const long chartB = plan(QStringLiteral("Б"), QStringLiteral("Бюджетный"));
    const long chartA = plan(QStringLiteral("А"), QStringLiteral("Хозрасчётный"));
    const long assets = account(chartA, QStringLiteral("1"), QStringLiteral("Необоротные активы"), 0);
    const long cash = account(chartA, QStringLiteral("30"), QStringLiteral("Касса"));
    const long cashUah = account(cash, QStringLiteral("301"), QStringLiteral("Касса в гривнах"));
    account(assets, QStringLiteral("10"), QStringLiteral("Основные средства"));
    const long budget = account(chartB, QStringLiteral("20"), QStringLiteral("Бюджет"));
    // A shortcut of the other chart's account under chart A keeps its own chart.
    ASSERT_TRUE(iDBDoDragDropCopy(etAccount, pathOf({budget, chartB}), pathOf({chartA}), true));

    AccountRows charts;
    ASSERT_TRUE(charts.QueryPlans());
    EXPECT_EQ(charts.codes(), QStringList({"А", "Б"}));
    ASSERT_EQ(charts.rows.size(), 2u);
    EXPECT_EQ(charts.rows[0].ID, chartA);
    EXPECT_EQ(charts.rows[0].Type, -1);
    EXPECT_EQ(charts.rows[0].PlanID, chartA);
    EXPECT_EQ(charts.rows[0].HasChildren, 1);
    EXPECT_EQ(charts.rows[0].Name.toQString(), QStringLiteral("Хозрасчётный"));

    // A query path names the parent of the wanted level first and goes up to the chart last; for
    // the first level the chart alone is enough.
    QUERY_TREE underA;
    underA.Add(DWORD(chartA));
    AccountRows rows;
    ASSERT_TRUE(rows.Query(underA));
    // The shortcut with code 20 stands between the chart's own 1 and 30: shortcuts are ordered by
    // code along with the accounts of the level.
    EXPECT_EQ(rows.codes(), QStringList({"1", "20", "30"}));
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0].Type, 0);
    EXPECT_EQ(rows.rows[0].HasChildren, 1);
    EXPECT_EQ(rows.rows[0].PlanID, chartA);
    EXPECT_EQ(rows.rows[0].PlanText.toQString(), QStringLiteral("А"));
    EXPECT_EQ(rows.rows[0].IsShortcut, 0);
    EXPECT_EQ(rows.rows[1].ID, budget);
    EXPECT_EQ(rows.rows[1].IsShortcut, 1);
    // PlanID names the chart the account belongs to, not the one it is shown in, so code that
    // takes the chart from a row gets chart B here, although the query went under chart A.
    EXPECT_EQ(rows.rows[1].PlanID, chartB);
    EXPECT_EQ(rows.rows[1].HasChildren, 0);
    EXPECT_EQ(rows.rows[2].HasChildren, 1);

    // A deeper level.
    QUERY_TREE underCash;
    underCash.Add(DWORD(cash));
    underCash.Add(DWORD(chartA));
    AccountRows deeper;
    ASSERT_TRUE(deeper.Query(underCash));
    EXPECT_EQ(deeper.ids(), std::vector<long>{cashUah});
    EXPECT_EQ(deeper.rows[0].PlanID, chartA);

    // A plain user. Chart A is open: its level inherits the root's visibility. Chart B is not:
    // right under it only what an entry grants shows, while a deeper level is judged without the
    // chart.
    actAsPlainUser();
    // Element 0 is the root, whose visibility the levels below inherit unless something closer
    // decides otherwise.
    extGetAcl().EnableElement(etAccount, 0, aclVisible);
    extGetAcl().EnableElement(etAccount, chartA, aclPlanOpen);
    // In the high word the same flag denies instead of granting: `cash` becomes hidden although
    // the root's entry makes its level visible. The cast comes before the shift so that the shift
    // works on an unsigned 32-bit value.
    extGetAcl().EnableElement(etAccount, cash, DWORD(aclVisible) << 16);
    // `salaries` will get an entry of its own and `salaryGroup` none. Under the closed chart only
    // the first may show, yet the child of the second must show one level deeper.
    const long salaries = account(chartB, QStringLiteral("66"), QStringLiteral("Зарплата"));
    const long salaryGroup = account(chartB, QStringLiteral("6"), QStringLiteral("Обязательства"), 0);
    const long salaryChild = account(salaryGroup, QStringLiteral("661"), QStringLiteral("Расчёты"));
    extGetAcl().EnableElement(etAccount, salaries, aclVisible);
    struct Case {
        const char* what;
        std::vector<long> path;
        std::vector<long> ids;
    };
    // Under chart A the root's visibility gives `assets` and the shortcut `budget`, and the denial
    // removes `cash`. Under chart B `budget` and `salaryGroup` drop out for want of an entry.
    // `salaryChild` is visible through the root, because its chart is not consulted. Below hidden
    // `cash` the query still succeeds, with no rows.
    const Case cases[] = {
        {"an open chart, the hidden account left out", {chartA}, {assets, budget}},
        {"a closed chart shows what is granted", {chartB}, {salaries}},
        {"below the closed chart's level", {salaryGroup, chartB}, {salaryChild}},
        {"below a hidden account", {cash, chartA}, {}},
    };
    for (const Case& c : cases) {
        QUERY_TREE q;
        for (long id : c.path)
            q.Add(DWORD(id));
        AccountRows seen;
        ASSERT_TRUE(seen.Query(q)) << c.what;
        EXPECT_EQ(seen.ids(), c.ids) << c.what;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AccountsTest, TheCodeTableAndTheSearchAreNotFilteredAndSendTheirArgumentsAsDefined)
{
    const long chartA = plan(QStringLiteral("А"), QStringLiteral("Хозрасчётный"));
    // This chart has no code on purpose: the end of the test needs one to see what stands in
    // PlanText then.
    const long chartB = plan(QString(), QStringLiteral("Бюджетный план без кода"));
    const long group = account(chartA, QStringLiteral("3"), QStringLiteral("Денежные средства"), 0);
    const long cash = account(group, QStringLiteral("30"), QStringLiteral("Касса"));
    const long cashUah = account(cash, QStringLiteral("301"), QStringLiteral("КАССА в гривнах"));
    // The percent sign in this name serves the searches that check whether % is taken literally.
    const long fee = account(chartA, QStringLiteral("93"), QStringLiteral("Расходы 100% сбыта"));
    const long budgetCash = account(chartB, QStringLiteral("30"), QStringLiteral("Касса учреждения"));
    FULL_ACCOUNT_INFO card;
    card.ID = fee;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    // Only this account has a tag, so a search by tag can find nothing else, and the tag column of
    // the search rows has something to show.
    card.Tag = QStringLiteral("сбыт");
    card.SaldoType = 1;
    ASSERT_TRUE(card.DB_Save());

    // Nothing is hidden from these lists, whatever the access lists say.
    actAsPlainUser();

    AccountRows all;
    ASSERT_TRUE(all.QueryHash(0));
    // Chart 0 asks for the accounts of all charts; the two charts themselves are not among the
    // rows.
    EXPECT_EQ(all.ids(), (std::vector<long>{group, cash, cashUah, fee, budgetCash}));
    EXPECT_EQ(all.rows[2].Code.toQString(), QStringLiteral("301"));
    EXPECT_EQ(all.rows[2].PlanID, chartA);
    EXPECT_EQ(all.rows[0].Type, 0);
    EXPECT_EQ(all.rows[4].PlanID, chartB);
    EXPECT_TRUE(all.rows[2].Name.isEmpty()); // the table's columns only
    AccountRows onlyB;
    ASSERT_TRUE(onlyB.QueryHash(chartB));
    EXPECT_EQ(onlyB.ids(), std::vector<long>{budgetCash});

    // Field 1 code begins, 2 name contains, 3 tag contains, any other code or name; chart 0 all.
    struct Case {
        QString pattern;
        short field;
        long chart;
        std::vector<long> ids;
    };
    // The pattern "3" with field 0 finds codes 3, 30 and 301 but not 93, because a code must begin
    // with the pattern while a name may contain it anywhere. Names match in either case: "касса"
    // finds "КАССА в гривнах". Field 9 falls back to code or name and finds "Расходы 100% сбыта".
    // An empty pattern finds nothing rather than everything.
    const Case cases[] = {
        {"30", 1, 0, {cash, cashUah, budgetCash}},
        {"30", 1, chartA, {cash, cashUah}},
        {"касса", 2, 0, {cash, cashUah, budgetCash}},
        {"КАССА", 2, chartB, {budgetCash}},
        {"гривнах", 0, 0, {cashUah}},
        {"3", 0, chartA, {group, cash, cashUah}},
        {"0", 1, 0, {}},
        {"100%", 2, 0, {fee}},
        {"0%с", 2, 0, {}}, // % is a character, not a wildcard
        {"_", 0, 0, {}},
        {"сбыт", 3, 0, {fee}},
        {"сбыт", 9, 0, {fee}}, // the name
        {"", 0, 0, {}},
    };
    for (const Case& k : cases) {
        QUERY_LIKE q;
        q.Pattern = k.pattern;
        q.Short1 = k.field;
        q.Long1 = k.chart;
        // Short2 and Long2 get values that would matter if they were sent: chart B in place of
        // Long1 would drop chart A's accounts from the rows that ask for all charts.
        q.Short2 = 2; // not sent
        q.Long2 = chartB; // not sent
        AccountRows rows;
        ASSERT_TRUE(rows.QueryLike(q)) << k.pattern.toStdString();
        EXPECT_EQ(rows.ids(), k.ids) << k.pattern.toStdString() << " field " << k.field;
    }
    QUERY_LIKE q;
    q.Pattern = QStringLiteral("93");
    q.Short1 = 1;
    AccountRows found;
    ASSERT_TRUE(found.QueryLike(q));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].Tag.toQString(), QStringLiteral("сбыт"));
    EXPECT_EQ(found.rows[0].SaldoType, 1);
    EXPECT_EQ(found.rows[0].PlanID, chartA);
    EXPECT_EQ(found.rows[0].PlanText.toQString(), QStringLiteral("А"));
    // The query object is reused with a new pattern and field. The account found belongs to the
    // chart without a code, so PlanText must give something else to show.
    AccountRows noCode;
    q.Pattern = QStringLiteral("учреждения");
    q.Short1 = 2;
    ASSERT_TRUE(noCode.QueryLike(q));
    ASSERT_EQ(noCode.rows.size(), 1u);
    EXPECT_EQ(noCode.rows[0].PlanText.toQString(), QStringLiteral("Бюджетный план без кода")); // its name
    EXPECT_TRUE(messages_.empty());
}

// Codes order by their numbers, whatever their length, and the off-balance section comes after
// the balance ones although its name sorts first: in the tree and in the search lists alike.
TEST_P(AccountsTest, CodesOrderByTheirNumbersAndOffBalanceComesLast)
{
    const long chart = plan(QStringLiteral("Х"), QStringLiteral("Хозрасчётный"));
    // A failed ASSERT leaves only the lambda, not the test: the save is then skipped, and the test
    // goes on with the failure recorded.
    const auto balanceKind = [](long id, short kind) {
        FULL_ACCOUNT_INFO card;
        card.ID = id;
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        card.SaldoType = kind;
        ASSERT_TRUE(card.DB_Save());
    };
    // Neither section has a code, so nothing but the balance kind set below can put `stock` before
    // `offBalance`.
    const long stock = account(chart, QString(), QStringLiteral("Раздел II. Запасы"), 0);
    const long offBalance = account(chart, QString(), QStringLiteral("Забалансовые счета"), 0);
    balanceKind(offBalance, 3);
    const long leased = account(offBalance, QStringLiteral("001"), QStringLiteral("Арендованные средства"));
    balanceKind(leased, 3);
    const long materials = account(stock, QStringLiteral("10"), QStringLiteral("Материалы"), 0);
    std::vector<long> subs;
    // Created out of order, and as plain text 10.10 would come before 10.2. Each name repeats its
    // code, which is how the search for "0" at the end finds these four: their codes begin with 1.
    for (const char* code : {"10.10", "10.2", "10.1", "10.9"})
        subs.push_back(account(materials, QString::fromLatin1(code), QStringLiteral("Материалы ") + code));

    QUERY_TREE top;
    top.Add(DWORD(chart));
    AccountRows sections;
    ASSERT_TRUE(sections.Query(top));
    EXPECT_EQ(sections.ids(), (std::vector<long>{stock, offBalance}));

    QUERY_TREE under;
    under.Add(DWORD(materials));
    under.Add(DWORD(stock));
    under.Add(DWORD(chart));
    AccountRows level;
    ASSERT_TRUE(level.Query(under));
    EXPECT_EQ(level.codes(), QStringList({"10.1", "10.2", "10.9", "10.10"}));

    QUERY_LIKE q;
    q.Pattern = QStringLiteral("0");
    q.Short1 = 0;
    AccountRows found;
    ASSERT_TRUE(found.QueryLike(q));
    // 001 matches by the start of its code, the four others by their names; group 10 is absent
    // because its name has no 0. Compared by number alone 001 would lead the list, but as an
    // off-balance account it goes to the end.
    EXPECT_EQ(found.codes(), QStringList({"10.1", "10.2", "10.9", "10.10", "001"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(AccountsTest, ArraysLoadSevenIdsPerExecutionAndAppend)
{
    const long chart = plan(QStringLiteral("ПС"), QStringLiteral("План"));
    std::vector<long> ids;
    // Codes run from 10 to 18, so ids[7] is the account with code 17.
    for (int i = 0; i < 9; ++i)
        ids.push_back(account(chart, QString::number(10 + i), QStringLiteral("Счёт %1").arg(i)));
    // Gives details to the eighth account, the first one past a full group of seven, so that a row
    // of the second execution is checked field by field and not just by its id.
    FULL_ACCOUNT_INFO card;
    card.ID = ids[7];
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Memo = QStringLiteral("восьмой");
    card.Flag = 1;
    card.SaldoType = 2;
    ASSERT_TRUE(card.DB_Save());

    // The array starts with an element of its own; it must still be at index 0 afterwards, since
    // the load appends and does not replace.
    CGArray<SHORT_ACCOUNT_INFO> accounts;
    SHORT_ACCOUNT_INFO kept;
    kept.ID = 4242;
    accounts.Add(kept);
    std::vector<long> asked(ids.begin(), ids.begin() + 8); // two executions, the second one id
    asked.push_back(99999); // no such account
    ASSERT_TRUE(DB_Account_LoadArray(asked, accounts));
    // Nine ids were asked for: seven in the first execution, then ids[7] and 99999. The size is
    // the kept element plus the eight accounts found; an unknown id adds nothing and is no
    // failure.
    ASSERT_EQ(accounts.GetSize(), 9);
    EXPECT_EQ(accounts[0].ID, 4242);
    std::vector<long> got;
    for (qsizetype i = 1; i < accounts.GetSize(); ++i)
        got.push_back(accounts[size_t(i)].ID);
    EXPECT_EQ(got, std::vector<long>(ids.begin(), ids.begin() + 8));
    const SHORT_ACCOUNT_INFO& eighth = accounts[8];
    EXPECT_EQ(eighth.Code.toQString(), QStringLiteral("17"));
    EXPECT_EQ(eighth.Memo.toQString(), QStringLiteral("восьмой"));
    EXPECT_EQ(eighth.SaldoType, 2);
    // The load by ids gives no chart, as with a single card: a caller that needs it has to ask
    // DB_GetPlanID.
    EXPECT_EQ(eighth.PlanID, 0);
    EXPECT_TRUE(eighth.PlanText.isEmpty());

    CGArray<SHORT_ACCOUNT_INFO> none;
    EXPECT_TRUE(DB_Account_LoadArray({}, none));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(messages_.empty());

    // Without an open source: reported once, false; an empty array still calls nothing.
    resetDataSource();
    EXPECT_TRUE(DB_Account_LoadArray({}, none));
    EXPECT_TRUE(messages_.empty());
    // All nine ids would take two executions, yet there is a single message: the failure ends the
    // whole load, and the array stays empty.
    EXPECT_FALSE(DB_Account_LoadArray(ids, none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(messages_.size(), 1u);
}

// Builds a branch of three accounts under one chart and an account in another, reads their
// relations, and then deletes from the bottom up. Later steps depend on earlier deletions, so
// their order cannot be changed freely.
TEST_P(AccountsTest, SubAccountsParentsChartsAndDeletion)
{
    const long chart = plan(QStringLiteral("ПС"), QStringLiteral("План"));
    const long other = plan(QStringLiteral("ПС2"), QStringLiteral("Другой"));
    const long group = account(chart, QStringLiteral("3"), QStringLiteral("Деньги"), 0);
    const long cash = account(group, QStringLiteral("30"), QStringLiteral("Касса"));
    const long cashUah = account(cash, QStringLiteral("301"), QStringLiteral("Касса в гривнах"));
    const long foreign = account(other, QStringLiteral("31"), QStringLiteral("Чужой"));
    // Puts a shortcut to `foreign` below `cash`. The sets below must leave it out, and deleting
    // `foreign` must remove it.
    ASSERT_TRUE(iDBDoDragDropCopy(etAccount, pathOf({foreign, other}), pathOf({cash, group, chart}), true));

    // Sub-accounts are the accounts placed below, not shortcuts of other accounts.
    struct Case {
        long id;
        std::vector<long> set;
        bool hasSub;
        long parent, chart;
    };
    // A set includes the id it was asked for: `cashUah` gives a set of one and still has no
    // sub-accounts. A chart has parent 0 and is its own chart, and `foreign` keeps its own parent
    // and chart in spite of the shortcut.
    const Case cases[] = {
        {chart, {chart, group, cash, cashUah}, true, 0, chart},
        {group, {group, cash, cashUah}, true, chart, chart},
        {cash, {cash, cashUah}, true, group, chart},
        {cashUah, {cashUah}, false, cash, chart},
        {foreign, {foreign}, false, other, other},
    };
    for (const Case& c : cases) {
        CSet<long> set;
        ASSERT_TRUE(SHORT_ACCOUNT_INFO::DB_LoadSub(c.id, set)) << c.id;
        EXPECT_EQ(std::vector<long>(set.begin(), set.end()), c.set) << c.id;
        EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_HasSub(c.id), c.hasSub) << c.id;
        // Starts at -1 because 0 is a real answer, the parent of a chart; an unwritten argument
        // would otherwise pass for it.
        long parent = -1;
        EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetParent(c.id, parent), LoadResultLoaded) << c.id;
        EXPECT_EQ(parent, c.parent) << c.id;
        EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(c.id), c.chart) << c.id;
    }
    long parent = -1;
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetParent(99999, parent), LoadResultNoRow);
    // Neither the id 0 nor the unknown id touched the argument, so callers must look at the result
    // before they use the parent.
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(99999), 0);
    EXPECT_TRUE(messages_.empty());

    // Deletion: refused while anything stands below; it takes the shortcuts and access entries.
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("someone"), etAccount, foreign, aclVisible, 0));
    // DB_CanDelete only answers and shows nothing, even when the answer is no; DB_Delete below
    // refuses for the same reason but reports it.
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_CanDelete(cash));
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_CanDelete(chart));
    EXPECT_TRUE(SHORT_ACCOUNT_INFO::DB_CanDelete(foreign));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_Delete(group));
    EXPECT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(SHORT_ACCOUNT_INFO::DB_Delete(foreign));
    // The account had its own place in the tree, a shortcut under `cash` and an access entry for a
    // user. No row may remain for it in either table.
    for (const char* table : {"tree_items", "acl_entries"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE elem_type = 1 AND elem_id = %2")
                             .arg(QLatin1String(table))
                             .arg(foreign))
                      .toInt(),
                  0)
            << table;
    FULL_ACCOUNT_INFO gone;
    gone.ID = foreign;
    EXPECT_EQ(gone.DB_Load(), LoadResultNoRow);
    // With `cashUah` deleted, and the shortcut gone along with `foreign`, nothing stands below
    // `cash` any more, so it becomes deletable.
    ASSERT_TRUE(SHORT_ACCOUNT_INFO::DB_Delete(cashUah));
    EXPECT_TRUE(SHORT_ACCOUNT_INFO::DB_CanDelete(cash));
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_HasSub(cash));
    // The message of the refused group deletion is still counted, so it has to go before the next
    // count of one.
    messages_.clear();
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_Delete(foreign)); // gone already
    EXPECT_EQ(messages_.size(), 1u);

    // Without an open source the id itself stays in the set.
    resetDataSource();
    CSet<long> set;
    // The set is not empty after this failure, so a caller has to check the result: a set of one
    // also is what an account without sub-accounts gives.
    EXPECT_FALSE(SHORT_ACCOUNT_INFO::DB_LoadSub(cash, set));
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Lookup(cash));
}

TEST(AccountDrawText, PlaceholdersAreReplacedInTheirOrder)
{
    SHORT_ACCOUNT_INFO a;
    a.ID = 301;
    a.Code = QStringLiteral("301");
    a.Name = QStringLiteral("Касса");
    a.PlanText = QStringLiteral("ПС");
    a.Tag = QStringLiteral("н");
    // A copy whose name itself contains placeholders, to show which replacements run after the
    // name has been put in.
    SHORT_ACCOUNT_INFO tricky = a;
    tricky.Name = QStringLiteral("Имя с %code и %id");
    struct Case {
        const SHORT_ACCOUNT_INFO* account;
        QString pattern, text;
    };
    // The pattern "%name" becomes "Имя с %code и %id" and then "Имя с 301 и %id", so the code is
    // replaced after the name. Each occurrence is replaced, as "%name%name" shows, and text
    // without placeholders passes through unchanged.
    const Case cases[] = {
        {&a, "%code %name", "301 Касса"},
        {&a, "[%id] %plan/%tag", "[301] ПС/н"},
        {&a, "%name%name", "КассаКасса"},
        {&a, "Без подстановок", "Без подстановок"},
        {&a, "", ""},
        {&tricky, "%name", "Имя с 301 и %id"}, // %id ran before the name brought it in
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.account->GetDrawText(c.pattern), c.text) << c.pattern.toStdString();
}

// Chart A holds the codes 3, 30 and 311, chart B the codes 30, 31, 311 and 32 and one account
// without a code. Moves from B to A are tried against these, the refused ones first, while the
// charts are still as built.
TEST_P(AccountsTest, AMoveIntoAnotherChartKeepsItsCodesOneEach)
{
    const long chartA = plan(QStringLiteral("А"), QStringLiteral("План А"));
    const long chartB = plan(QStringLiteral("Б"), QStringLiteral("План Б"));
    const long money = account(chartA, QStringLiteral("3"), QStringLiteral("Деньги"), 0);
    const long cashA = account(money, QStringLiteral("30"), QStringLiteral("Касса"));
    account(chartA, QStringLiteral("311"), QStringLiteral("Счёт в банке"));
    const long cashB = account(chartB, QStringLiteral("30"), QStringLiteral("Касса Б"));
    const long bankB = account(chartB, QStringLiteral("31"), QStringLiteral("Банк Б"));
    const long bankUahB = account(bankB, QStringLiteral("311"), QStringLiteral("Банк Б в гривнах"));
    const long plainB = account(chartB, QString(), QStringLiteral("Без кода"));
    const long freeB = account(chartB, QStringLiteral("32"), QStringLiteral("Свободный"));
    messages_.clear();

    // Refused, reported once, nothing moved: a code the other chart has, on the account itself or
    // anywhere in its subtree (the part written already is rolled back); and, as at creation, an
    // account at the top of the tree or a chart below another.
    struct Case {
        const char* what;
        std::vector<long> source, destination;
    };
    // 30 is taken by `cashA`. 31 is free in chart A, but its child 311 is not, so the whole
    // subtree has to be checked. The account without a code can collide with nothing, which leaves
    // its place at the top as the reason for refusal.
    const Case cases[] = {
        {"the account's own code", {cashB, chartB}, {money, chartA}},
        {"a sub-account's code", {bankB, chartB}, {chartA}},
        {"an account to the top", {plainB, chartB}, {}},
        {"a chart below another", {chartB}, {chartA}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        CTreePath source, destination;
        for (long id : c.source)
            source.Add(DWORD(id));
        for (long id : c.destination)
            destination.Add(DWORD(id));
        EXPECT_FALSE(iDBDoDragDropMove(etAccount, source, destination, false)) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
        // The first id of the source path is the element being moved. In the last case that is
        // chart B itself, which is its own chart, so one comparison fits all rows.
        EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(c.source.front()), chartB) << c.what;
    }
    // The child whose code caused the refusal must also still belong to chart B, not just the
    // account that was dragged.
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(bankUahB), chartB);

    // Allowed: a shortcut (it stays in the chart of its account), an empty code, a free code, a
    // move within the chart.
    messages_.clear();
    // Code 30 blocked this account as a move; as a shortcut it passes, because chart A gains no
    // account of its own.
    ASSERT_TRUE(iDBDoDragDropCopy(etAccount, pathOf({cashB, chartB}), pathOf({money, chartA}), true));
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(cashB), chartB);
    ASSERT_TRUE(iDBDoDragDropMove(etAccount, pathOf({plainB, chartB}), pathOf({chartA}), false));
    ASSERT_TRUE(iDBDoDragDropMove(etAccount, pathOf({freeB, chartB}), pathOf({money, chartA}), false));
    EXPECT_EQ(SHORT_ACCOUNT_INFO::DB_GetPlanID(freeB), chartA);
    // The account's own code 30 does not stand in its way within its chart, nor does the shortcut
    // to chart B's 30 that was just placed there.
    ASSERT_TRUE(iDBDoDragDropMove(etAccount, pathOf({cashA, money, chartA}), pathOf({chartA}), false));
    EXPECT_TRUE(messages_.empty());
}
