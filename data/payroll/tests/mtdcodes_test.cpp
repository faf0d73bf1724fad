// Method codes: the card, the tree and its queries, dependencies, deletion and scripts.

#include "data/payroll/tests/payrollfixture.h"

// Exercises method codes in an open book: cards are made and saved through the library, then
// compared with what raw SQL or a fresh card reads back. Query results arrive one row at a time
// through OnRow overrides and are copied into collectors before being compared. The tests also
// cover which ties between codes, and which journal use, block a deletion. messages_ gathers what
// the library shows during a test and is not emptied between checks, so the expected counts are
// running totals and depend on the order of the calls.
class MtdCodeTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(MtdCodeTest);

TEST_P(MtdCodeTest, TheCardIsSavedUnderTheNullRulesAndLoadedWhole)
{
    const long group = code(0, 0, QStringLiteral("Начисления"));
    const long id = code(group, 101, QStringLiteral("Оклад"), QStringLiteral("100"));

    SHORT_MTDCODE_INFO card;
    card.ID = id;
    card.Long1 = 5; // not in the row's reach: replaced by what the book holds
    ASSERT_TRUE(card.Load());
    EXPECT_EQ(card.ParentID, group);
    EXPECT_EQ(card.Type, 101);
    EXPECT_EQ(card.Code.toQString(), QStringLiteral("100"));
    EXPECT_EQ(card.Long1, 0);
    // A sum the book does not hold loads as VT_EMPTY, although a new card is constructed with
    // VT_CY, so Load writes this field even when there is no sum.
    EXPECT_EQ(card.Sum1.vt, VT_EMPTY);

    // The field takes 255 characters, so 45 of these 300 are dropped on saving; the reload below
    // checks the length that is left.
    card.Name = QString(300, QChar(u'Щ')); // cut to the field
    card.Code = QString();
    card.Tag = QString();
    card.Long3 = 0;
    card.Long4 = 7;
    card.Sum1 = COleVariant(money(0));
    card.Sum2 = COleVariant(money(-1234500));
    card.Text2 = QStringLiteral("ABCDEFGH");
    card.Text5 = QStringLiteral("пятый");
    card.Long1 = 9; // never saved
    ASSERT_TRUE(card.Save());

    struct Stored {
        const char* column;
        const char* expected; // "NULL" for NULL
    };
    // The null rules differ by column: an empty code stays an empty string, while an empty tag, a
    // zero long and a zero sum become NULL. Sums are kept in ten-thousandths, so -1234500 is
    // -123.45. The 9 put into Long1 must not show up here.
    const Stored stored[] = {
        {"mc_code", ""},     {"mc_tag", "NULL"},      {"mc_long3", "NULL"},     {"mc_long4", "7"},
        {"mc_sum1", "NULL"}, {"mc_sum2", "-1234500"}, {"mc_text2", "ABCDEFGH"}, {"mc_long1", "0"},
    };
    for (const Stored& s : stored) {
        const QVariant v =
            scalar(QStringLiteral("SELECT %1 FROM payroll_mtdcodes WHERE mc_id = %2").arg(s.column).arg(id));
        // A null QVariant turns into an empty string, so without the explicit "NULL" the empty
        // mc_code and the missing mc_tag would look the same.
        EXPECT_EQ(v.isNull() ? QStringLiteral("NULL") : v.toString(), QString::fromUtf8(s.expected)) << s.column;
    }

    // A fresh card is loaded so that the values compared can only have come from the book, not
    // from what was assigned above.
    SHORT_MTDCODE_INFO again;
    again.ID = id;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Name.toQString(), QString(255, QChar(u'Щ')));
    EXPECT_EQ(again.Sum2.vt, VT_CY);
    EXPECT_EQ(again.Sum2.cyVal.int64, -1234500);
    EXPECT_EQ(again.Text5.toQString(), QStringLiteral("пятый"));

    SHORT_MTDCODE_INFO unknown;
    unknown.ID = 99999;
    unknown.Long3 = 3;
    ASSERT_TRUE(unknown.Load()); // no row: unchanged
    EXPECT_EQ(unknown.Long3, 3);
    EXPECT_TRUE(messages_.empty());

    SHORT_MTDCODE_INFO blank;
    blank.ID = id;
    EXPECT_FALSE(blank.Save()); // a blank name is refused
    EXPECT_EQ(messages_.size(), 1u);
    SHORT_MTDCODE_INFO orphan;
    orphan.Name = QStringLiteral("Сирота");
    EXPECT_EQ(orphan.CreateNew(99999, GUID_NULL), 0); // no such group
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(MtdCodeTest, TreeSetTypeNestedAndHashQueries)
{
    // Two levels of groups: Начисления holds the group Премии and the code Оклад, Премии holds
    // Премия, and Налог stands at the root.
    const long accruals = code(0, 0, QStringLiteral("Начисления"));
    const long bonuses = code(accruals, 0, QStringLiteral("Премии"));
    const long salary = code(accruals, 101, QStringLiteral("Оклад"), QStringLiteral("100"));
    const long bonus = code(bonuses, 101, QStringLiteral("Премия"), QStringLiteral("110"));
    const long tax = code(0, 102, QStringLiteral("Налог"), QStringLiteral("200"));
    // code() sets only the name, type and code text, so the text that the hash query must deliver
    // is written directly.
    exec(QStringLiteral("UPDATE payroll_mtdcodes SET mc_text4 = 'НДФЛ' WHERE mc_id = %1").arg(tax));

    // Each call gets a new collector, so rows of one query cannot mix with those of the next. The
    // lambda returns a value, which rules out ASSERT_TRUE: it returns without one.
    auto names = [](auto&& run) {
        CodeRows rows;
        EXPECT_TRUE(run(rows));
        return rows.names();
    };
    QUERY_TREE top, inAccruals;
    inAccruals.Add(DWORD(accruals));
    // An empty path means the root. By name alone Налог would precede Начисления, and below it
    // Оклад would precede Премии; groups come first at each level.
    EXPECT_EQ(names([&](CodeRows& r) { return r.Query(top); }), QStringList({"Начисления", "Налог"}));
    EXPECT_EQ(names([&](CodeRows& r) { return r.Query(inAccruals); }), QStringList({"Премии", "Оклад"}));
    // The nested query goes down through subgroups and gives codes only: Премия is reached inside
    // Премии, but the group itself is left out.
    EXPECT_EQ(names([&](CodeRows& r) { return r.QueryNested(accruals); }), QStringList({"Оклад", "Премия"}));
    EXPECT_EQ(names([&](CodeRows& r) { return r.QueryAllByType(101); }), QStringList({"Оклад", "Премия"}));

    // Nine ids, two of them unknown: every known one comes, over two executions.
    CSet<long> set;
    // The tax is listed twice and the set keeps it once. That leaves eight distinct ids, three of
    // them unknown, so five rows are expected.
    for (long id : {tax, bonus, 99991L, salary, accruals, bonuses, 99992L, 99993L, tax})
        set.SetAt(id);
    EXPECT_EQ(names([&](CodeRows& r) { return r.Query(set); }).size(), 5);

    CodeRows hash;
    // The hash query leaves out the two groups and fills only part of the card: the code and Text4
    // arrive, while Name stays empty.
    ASSERT_TRUE(hash.QueryHash());
    ASSERT_EQ(hash.rows.size(), 3u);
    const SHORT_MTDCODE_INFO& last = hash.rows.back();
    EXPECT_EQ(last.ID, tax);
    EXPECT_EQ(last.Code.toQString(), QStringLiteral("200"));
    EXPECT_EQ(last.Text4.toQString(), QStringLiteral("НДФЛ"));
    EXPECT_TRUE(last.Name.isEmpty());
    EXPECT_EQ(last.Sum1.vt, VT_CY); // as constructed

    long parent = -1;
    EXPECT_EQ(SHORT_MTDCODE_INFO::GetParent(bonus, parent), LoadResultLoaded);
    EXPECT_EQ(parent, bonuses);
    // The -1 is put back so that the next check can tell an untouched output from a written one:
    // an id of 0 returns 0 and must leave it alone.
    parent = -1;
    EXPECT_EQ(SHORT_MTDCODE_INFO::GetParent(0, parent), 0);
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(SHORT_MTDCODE_INFO::GetParent(99999, parent), LoadResultNoRow);

    long kind = 0, id = 0;
    // Both salary and bonus have type 101; salary, which was made first and has the lower code, is
    // the one given.
    EXPECT_TRUE(SHORT_MTDCODE_INFO::DB_GetDefaultForSpecial(101, kind, id));
    EXPECT_EQ(kind, 101);
    EXPECT_EQ(id, salary);
    EXPECT_FALSE(SHORT_MTDCODE_INFO::DB_GetDefaultForSpecial(105, kind, id));
    EXPECT_EQ(id, salary); // untouched

    CSet<long> specials;
    specials.SetAt(77);
    ASSERT_TRUE(SHORT_MTDCODE_INFO::DB_LoadSpecials(specials));
    EXPECT_EQ(specials.GetCount(), 4); // 77 kept, salary, bonus and tax added
    EXPECT_TRUE(specials.Lookup(77) && specials.Lookup(tax));

    EXPECT_FALSE(SHORT_MTDCODE_INFO::DB_SetMode(salary, 1));
    EXPECT_FALSE(SHORT_MTDCODE_INFO::DB_SetType(salary, 102));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(MtdCodeTest, DependenciesKeepCodesFromDeletion)
{
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    const long bonus = code(0, 101, QStringLiteral("Премия"));
    const long tax = code(0, 102, QStringLiteral("Налог"));
    const long pension = code(0, 102, QStringLiteral("Пенсионный"));
    // The tax depends on the bonus, which depends on the salary; adding twice keeps one.
    ASSERT_TRUE(SHORT_MTDCODE_INFO::AddDepend(tax, bonus));
    ASSERT_TRUE(SHORT_MTDCODE_INFO::AddDependIfNeeded(tax, bonus));
    ASSERT_TRUE(SHORT_MTDCODE_INFO::AddDepend(bonus, salary));
    ASSERT_TRUE(SHORT_MTDCODE_INFO::AddDepend(pension, salary));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_mtdcode_depends")).toInt(), 3);

    CodeRows direct, chain, required;
    ASSERT_TRUE(direct.QueryDepends(tax, false));
    ASSERT_TRUE(chain.QueryDepends(tax, true));
    // Gives each code that some other code needs, once: salary is needed by both bonus and pension
    // but appears a single time.
    ASSERT_TRUE(required.QueryRequired());
    EXPECT_EQ(direct.names(), QStringList({"Премия"}));
    EXPECT_EQ(chain.names(), QStringList({"Оклад", "Премия"}));
    EXPECT_EQ(required.names(), QStringList({"Оклад", "Премия"}));

    struct Pairs : DBC_MTDCODE_DEPENDS_QUERY {
        void OnRow(long a, long b) override { got.push_back({a, b}); }
        std::vector<std::pair<long, long>> got;
    } pairs;
    // The type is matched against the code that depends, not the one it needs. The pair of bonus
    // and salary is therefore missing, because bonus is of type 101.
    ASSERT_TRUE(pairs.QueryDependsByType(102));
    EXPECT_EQ(pairs.got, (std::vector<std::pair<long, long>>{{tax, bonus}, {pension, salary}}));

    EXPECT_FALSE(SHORT_MTDCODE_INFO::CanDelete(salary)); // others depend on it
    // The tax depends on another code but nothing depends on it, and only the latter blocks a
    // deletion. CanDelete answers without a message, while Delete below shows one when it refuses.
    EXPECT_TRUE(SHORT_MTDCODE_INFO::CanDelete(tax));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(SHORT_MTDCODE_INFO::Delete(salary));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(SHORT_MTDCODE_INFO::AddDepend(tax, tax));
    EXPECT_EQ(messages_.size(), 2u);

    // Both ties to salary are removed first, so that the next refusal can come only from the
    // journal line.
    ASSERT_TRUE(SHORT_MTDCODE_INFO::DeleteDepend(bonus, salary));
    ASSERT_TRUE(SHORT_MTDCODE_INFO::DeleteDepend(pension, salary));
    exec(QStringLiteral("INSERT INTO payroll_journal (pj_code, pj_sum) VALUES (%1, 10000)").arg(salary));
    EXPECT_FALSE(SHORT_MTDCODE_INFO::CanDelete(salary)); // a journal line uses it
    exec(QStringLiteral("DELETE FROM payroll_journal"));
    EXPECT_TRUE(SHORT_MTDCODE_INFO::Delete(salary));
    EXPECT_TRUE(SHORT_MTDCODE_INFO::Delete(tax)); // its own dependencies go with it
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_mtdcode_depends")).toInt(), 0);
}

TEST_P(MtdCodeTest, ScriptsArriveWholeWithTheirCode)
{
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    // A code without a script must not be delivered, so exactly one row is expected below.
    code(0, 101, QStringLiteral("Без сценария"));
    // 1500 characters are 3000 bytes: read in pieces of 1024, 1024 and 952.
    const QString script = QString(1499, QChar(u'ж')) + QChar(u'!');
    exec(QStringLiteral("UPDATE payroll_mtdcodes SET mc_script = '%1', mc_text5 = 'т5' WHERE mc_id = %2")
             .arg(script)
             .arg(salary));

    // Keeps copies of the row and the text rather than the pointers, so the checks do not depend
    // on how long the query keeps either alive.
    struct Scripts : DBC_MTDCODE_SCRIPTS {
        void OnRow(SHORT_MTDCODE_INFO* row, QString* text) override { got.push_back({*row, *text}); }
        std::vector<std::pair<SHORT_MTDCODE_INFO, QString>> got;
    } scripts;
    ASSERT_TRUE(scripts.QueryGlobals());
    ASSERT_EQ(scripts.got.size(), 1u);
    EXPECT_EQ(scripts.got[0].first.ID, salary);
    EXPECT_EQ(scripts.got[0].first.Name.toQString(), QStringLiteral("Оклад"));
    EXPECT_EQ(scripts.got[0].first.Text5.toQString(), QStringLiteral("т5"));
    // The last character differs from the rest, so a lost or misplaced final piece would show up
    // here and not only in the length.
    EXPECT_EQ(scripts.got[0].second, script);
}

TEST_P(MtdCodeTest, FailuresAreShownOnceAndGiveTheFailureValue)
{
    const long salary = code(0, 101, QStringLiteral("Оклад"));
    resetDataSource(); // every call fails from here on
    CodeRows rows;
    CSet<long> none;
    // With the data source gone, success here proves that an empty set returns before anything is
    // executed.
    EXPECT_TRUE(rows.Query(none)); // nothing asked
    EXPECT_TRUE(messages_.empty());

    SHORT_MTDCODE_INFO card;
    card.ID = salary;
    // A blank name is refused by itself, so one is given to let Save get as far as the book.
    card.Name = QStringLiteral("x");
    long parent = -1;
    EXPECT_FALSE(card.Load());
    EXPECT_FALSE(card.Save());
    EXPECT_EQ(card.CreateNew(0, GUID_NULL), 0);
    EXPECT_FALSE(SHORT_MTDCODE_INFO::CanDelete(salary));
    EXPECT_EQ(SHORT_MTDCODE_INFO::GetParent(salary, parent), LoadResultFailed);
    EXPECT_FALSE(rows.QueryHash());
    // One message for each of the six failing calls: Load, Save, CreateNew, CanDelete, GetParent
    // and QueryHash.
    EXPECT_EQ(messages_.size(), 6u);
    EXPECT_TRUE(rows.rows.empty());
}
