// The element finder on both engines: every searchable column of each kind, criteria with quotes,
// wildcards and Cyrillic in any case, the limit of 101 rows, refused criteria, the analytic
// number, and the access lists.

#include "data/reference/accounts.h"
#include "data/templates/elementfinder.h"
#include "data/templates/tests/templatefixture.h"

namespace {

// Field comes before comparison here, the reverse of their order in FindCriteria, so the members
// are set by name.
CElementFinder::FindCriteria criterion(long field, long comparison, const QString& value)
{
    CElementFinder::FindCriteria c;
    c.Field = field;
    c.Comparison = comparison;
    c.Value = value;
    return c;
}

} // namespace

// Drives the finder against a real book. Each search starts from a new finder that stays in the
// fixture afterwards, so a test can look at the results, the criteria with their patterns and the
// messages of its latest search.
class ElementFinderTest : public TemplateFixture {
protected:
    CElementFinder::RetCode find(long kind, std::vector<CElementFinder::FindCriteria> criteria, long number = 0)
    {
        // Find appends to Results and counts what is already there towards the limit, so a finder
        // reused without this reset would mix the rows of two searches and could report TooMany
        // too early.
        finder_ = CElementFinder();
        finder_.Kind = kind;
        finder_.AnalyticNo = number;
        finder_.Criteria = std::move(criteria);
        return finder_.Find();
    }
    QStringList found() const
    {
        // The first display text is enough to tell the rows apart in these tests, and their order
        // is kept, so comparisons with the list also check the order of the rows.
        QStringList out;
        for (const CElementFinder::FindResult& r : finder_.Results)
            out << r.Texts[0];
        return out;
    }
    bool hasTable(const QString& name)
    {
        // The engines keep their catalogues in different places. The second query is held to the
        // current schema, so that a table of the same name in another schema does not count.
        return scalar((GetParam() == zdb::Engine::SQLite
                           ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                           : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = '%1' "
                                            "AND table_schema = current_schema()"))
                          .arg(name))
                   .toInt()
               > 0;
    }
    CElementFinder finder_;
};
ZDB_BOTH_ENGINES(ElementFinderTest);

// Each stored text names its own column and kind, so a column searched or shown in the wrong place
// gives a visibly wrong text. The element is looked up once through each of its columns, and every
// time the whole row is compared.
TEST_P(ElementFinderTest, EachSearchableColumnOfEachKindIsSearchedAndShownInItsPlace)
{
    // One element per kind whose searchable column k holds "Кол<k>-<kind>"; the display texts
    // follow the searchable columns in the same order.
    exec(QStringLiteral("INSERT INTO accounts (acc_type, acc_s_type, acc_name, acc_code, acc_tag, acc_memo, acc_guid) "
                        "VALUES (2, 70001, 'Кол0-1', 'Кол1-1', 'Кол2-1', 'Кол3-1', 'g1')"));
    exec(QStringLiteral("INSERT INTO agents (ag_type, ag_name, ag_tag, ag_memo, ag_code, ag_vatno, ag_tabno, "
                        "ag_passport, ag_phone, ag_address, ag_guid) VALUES (3, 'Кол0-2', 'Кол1-2', 'Кол2-2', "
                        "'Кол3-2', 'Кол4-2', 'Кол5-2', 'Кол6-2', 'Кол7-2', 'Кол8-2', 'g2')"));
    exec(QStringLiteral("INSERT INTO entities (ent_type, ent_name, ent_tag, ent_cat, ent_nom, ent_art, ent_bar, "
                        "ent_memo, ent_guid) VALUES (1, 'Кол0-3', 'Кол1-3', 'Кол2-3', 'Кол3-3', 'Кол4-3', "
                        "'Кол5-3', 'Кол6-3', 'g3')"));
    exec(QStringLiteral("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_tag, msc_memo, msc_str1, msc_str2, "
                        "msc_str3, msc_guid) VALUES (1, 7, 'Кол0-4', 'Кол1-4', 'Кол2-4', 'Кол3-4', 'Кол4-4', "
                        "'Кол5-4', 'g4')"));
    exec(QStringLiteral("INSERT INTO templates (tml_type, tml_name, tml_tag, tml_memo, tml_guid) "
                        "VALUES (2, 'Кол0-6', 'Кол1-6', 'Кол2-6', 'g6')"));
    exec(QStringLiteral("INSERT INTO folders (fld_name, fld_tag, fld_memo, fld_template) "
                        "VALUES ('Кол0-0', 'Кол1-0', 'Кол2-0', 33)"));
    // The number of searchable columns, then the type and extra number that the found row must
    // carry.
    struct Kind {
        long kind;
        int columns;
        short type, extra;
    };
    // The chart number 70001 does not fit in a short and is expected as its low 16 bits, 70001 -
    // 65536 = 4465. For folders the extra number is the template 33, for misc analytics the
    // analytic number 7.
    std::vector<Kind> kinds = {{0, 3, 0, 33}, {1, 4, 2, short(70001 & 0xFFFF)},
                               {2, 9, 3, 0},  {3, 7, 1, 0},
                               {4, 6, 1, 7},  {6, 3, 2, 0}};
    // Binders join once their table is in the book; method codes have no table yet.
    if (hasTable(QStringLiteral("binders"))) {
        exec(QStringLiteral("INSERT INTO binders (bnd_type, bnd_name, bnd_tag, bnd_memo, bnd_guid) "
                            "VALUES (1, 'Кол0-5', 'Кол1-5', 'Кол2-5', 'g5')"));
        kinds.push_back({5, 3, 1, 0});
    }
    for (const Kind& k : kinds) {
        for (int column = 0; column < k.columns; ++column) {
            SCOPED_TRACE(QStringLiteral("kind %1 column %2").arg(k.kind).arg(column).toStdString());
            // Upper case finds the lower-case text; another column's text is not found here.
            const QString own = QStringLiteral("КОЛ%1-%2").arg(column).arg(k.kind);
            // This has to stop the test on a mismatch, because the lines below index the first
            // result.
            ASSERT_EQ(find(k.kind, {criterion(column, 1, own)}), CElementFinder::Found);
            ASSERT_EQ(finder_.Results.size(), 1u);
            const CElementFinder::FindResult& r = finder_.Results[0];
            EXPECT_EQ(r.Type, k.type);
            EXPECT_EQ(r.Extra, k.extra);
            // Nine texts are compared for each kind. Those past the kind's own columns must be
            // empty: with three columns, texts 3 to 8.
            for (int t = 0; t < 9; ++t)
                EXPECT_EQ(r.Texts[size_t(t)], t < k.columns ? QStringLiteral("Кол%1-%2").arg(t).arg(k.kind) : QString());
            // Takes the text of the next column, wrapping at the end: with three columns, 0 looks
            // for the text of 1 and 2 for that of 0. The same row holds that text, so a hit would
            // mean that the wrong column was searched.
            const QString other = QStringLiteral("Кол%1-%2").arg((column + 1) % k.columns).arg(k.kind);
            EXPECT_EQ(find(k.kind, {criterion(column, 1, other)}), CElementFinder::NotFound);
        }
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(ElementFinderTest, ValuesMatchLiterallyWhateverQuotesWildcardsAndCase)
{
    // The names come in near pairs: "100% скидка" with "100 скидка" and "A_B" with "AxB". If a
    // wildcard in the value kept its special meaning, the second of a pair would turn up as well.
    const char* stored[] = {"O'Brien \"и\" сын", "100% скидка", "100 скидка", "A_B", "AxB", "[x] скобки", "Ёлка"};
    for (const char* n : stored)
        tml(0, 1, QString::fromUtf8(n));
    struct Case {
        long field, comparison;
        const char* value;
        const char* parameter;
        QStringList found;
    };
    // Each case gives the field, comparison and value, then the expected pattern and names. The
    // equality search for "a%" must find nothing, although as a pattern it would match both "A_B"
    // and "AxB".
    const Case cases[] = {
        {0, 0, "'brien \"И", "%'brien \"И%", {"O'Brien \"и\" сын"}},
        {0, 0, "%", "%[%]%", {"100% скидка"}},
        {0, 0, "СКИДКА", "%СКИДКА%", {"100% скидка", "100 скидка"}},
        {0, 2, "a_", "a[_]%", {"A_B"}},
        {0, 1, "a_b", "a_b", {"A_B"}},
        {0, 1, "a%", "a%", {}},
        {0, 0, "[x", "%[[]x%", {"[x] скобки"}},
        {0, 1, "ёЛКА", "ёЛКА", {"Ёлка"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const CElementFinder::RetCode rc = find(6, {criterion(c.field, c.comparison, QString::fromUtf8(c.value))});
        // The expected code follows from the list of names, so a case without names also checks
        // for NotFound.
        EXPECT_EQ(rc, c.found.isEmpty() ? CElementFinder::NotFound : CElementFinder::Found);
        EXPECT_EQ(found(), c.found);
        EXPECT_EQ(finder_.Criteria[0].Parameter, QString::fromUtf8(c.parameter));
    }
    // Two conditions join with AND; a condition past the third takes no part.
    tml(0, 1, QStringLiteral("Скидка Ёлка"));
    // "Ёлка" meets the first condition but not the second, so joining them with OR would bring it
    // in. The empty third criterion is ignored, and the fourth, which no name meets, would empty
    // the result if it took part.
    EXPECT_EQ(find(6, {criterion(0, 0, QStringLiteral("ёлка")), criterion(0, 2, QStringLiteral("скид")),
                       criterion(-1, -1, QString()), criterion(0, 1, QStringLiteral("нет такого"))}),
              CElementFinder::Found);
    EXPECT_EQ(found(), QStringList({"Скидка Ёлка"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(ElementFinderTest, StopsAfterOneHundredAndOneRows)
{
    QStringList values;
    // Exactly as many rows as the limit allows, each with its own GUID from g0 to g99; a full 100
    // must still count as Found.
    for (int i = 0; i < 100; ++i)
        values << QStringLiteral("(1, 'Шаблон %1', 'g%1')").arg(i);
    exec(QStringLiteral("INSERT INTO templates (tml_type, tml_name, tml_guid) VALUES ") + values.join(','));
    EXPECT_EQ(find(6, {criterion(0, 2, QStringLiteral("шаблон"))}), CElementFinder::Found);
    EXPECT_EQ(finder_.Results.size(), 100u);
    // Two more rows make 102 matches while 101 are kept, which shows that the search stops at the
    // limit and does not merely run out of rows.
    exec(QStringLiteral("INSERT INTO templates (tml_type, tml_name, tml_guid) VALUES (1, 'Шаблон X', 'gx'), "
                        "(1, 'Шаблон Y', 'gy')"));
    EXPECT_EQ(find(6, {criterion(0, 2, QStringLiteral("шаблон"))}), CElementFinder::TooMany);
    EXPECT_EQ(finder_.Results.size(), 101u);
}

TEST_P(ElementFinderTest, CriteriaWithoutAValueRunNothingAndIncompleteOnesAreRefused)
{
    tml(0, 1, QStringLiteral("Шаблон"));
    // Kind 99 would be refused: nothing ran.
    EXPECT_EQ(find(99, {criterion(0, 0, QString()), criterion(-1, -1, QString())}), CElementFinder::NoCriteria);
    EXPECT_EQ(find(6, {}), CElementFinder::NoCriteria);
    EXPECT_TRUE(messages_.empty());

    struct Case {
        const char* what;
        long kind, field, comparison;
    };
    // Each case has a value, so it gets past the NoCriteria test. The numbers sit just outside the
    // valid range where there is one: templates have fields 0 to 2, so 3 is refused, and
    // comparisons also end at 2.
    const Case refused[] = {
        {"no field", 6, -1, 0},       {"a field the kind lacks", 6, 3, 0},
        {"no comparison", 6, 0, -1},  {"an unknown comparison", 6, 0, 3},
        {"an unknown kind", 9, 0, 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the count below covers the one message of this refusal
        // and not those of earlier cases.
        messages_.clear();
        EXPECT_EQ(find(c.kind, {criterion(c.field, c.comparison, QStringLiteral("Шаблон"))}), CElementFinder::Failed);
        EXPECT_TRUE(finder_.Results.empty());
        EXPECT_EQ(messages_.size(), 1u);
    }
}

TEST_P(ElementFinderTest, AnAnalyticNumberNarrowsMiscAndHiddenElementsStayOut)
{
    // The two items differ in their analytic number but share a name, so the name alone finds both
    // and only the number can separate them.
    exec(QStringLiteral("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_guid) VALUES "
                        "(1, 7, 'Киев', 'a'), (1, 8, 'Киев', 'b')"));
    EXPECT_EQ(find(4, {criterion(0, 1, QStringLiteral("киев"))}), CElementFinder::Found);
    EXPECT_EQ(finder_.Results.size(), 2u);
    EXPECT_EQ(find(4, {criterion(0, 1, QStringLiteral("киев"))}, 8), CElementFinder::Found);
    ASSERT_EQ(finder_.Results.size(), 1u);
    EXPECT_EQ(finder_.Results[0].Extra, 8);

    // The rule is put on the group and not on the template inside it. The inner template can
    // therefore be left out only if the finder hands its path to the access check.
    const long hidden = tml(0, 0, QStringLiteral("Скрытая группа"));
    tml(hidden, 1, QStringLiteral("Поиск внутри"));
    tml(0, 1, QStringLiteral("Поиск снаружи"));
    actAsPlainUser();
    hide(etTemplate, hidden);
    EXPECT_EQ(find(6, {criterion(0, 2, QStringLiteral("поиск"))}), CElementFinder::Found);
    EXPECT_EQ(found(), QStringList({"Поиск снаружи"}));
}

TEST_P(ElementFinderTest, AccountsAreJudgedWithTheirChartAsTheTreeJudgesThem)
{
    // Creates an account and checks at once that it got an id, since a zero would make the access
    // rules further down apply to the wrong element. The chart values that the call fills in are
    // not needed here.
    auto account = [](long parent, const char* code, const char* name) {
        long chart = 0;
        QString chartText;
        const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(parent, 1, QString::fromUtf8(code), QString::fromUtf8(name),
                                                         chart, chartText, GUID_NULL);
        EXPECT_NE(id, 0) << name;
        return id;
    };
    // Two charts with two accounts each. All six names begin with the same word, so the search
    // matches every one of them and any difference in the result comes from the access rules.
    const long open = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("А"), QStringLiteral("Счета А"), GUID_NULL);
    const long closed = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("Б"), QStringLiteral("Счета Б"), GUID_NULL);
    account(open, "10", "Счета активов");
    const long cash = account(open, "30", "Счета кассы");
    const long salaries = account(closed, "66", "Счета зарплаты");
    account(closed, "64", "Счета налогов");

    // An open chart shows its accounts but the one denied; a closed chart only what is granted.
    actAsPlainUser();
    extGetAcl().EnableElement(etAccount, 0, aclVisible);
    extGetAcl().EnableElement(etAccount, open, aclPlanOpen);
    // One exception goes against each chart: an account denied inside the open one, and an account
    // granted inside the one that was not opened.
    hide(etAccount, cash);
    extGetAcl().EnableElement(etAccount, salaries, aclVisible);
    EXPECT_EQ(find(1, {criterion(0, 2, QStringLiteral("счета"))}), CElementFinder::Found);
    // Four of the six remain. The cash account is missing because it was denied, the tax account
    // because its chart is not open and it has no grant of its own; both charts are listed
    // themselves.
    EXPECT_EQ(found(), QStringList({"Счета А", "Счета Б", "Счета активов", "Счета зарплаты"}));
}
