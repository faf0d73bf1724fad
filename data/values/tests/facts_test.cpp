// Typed values, facts and element parameters on both engines.

#include "base/foundation/tests/languagefile.h"
#include "data/tests/dbfixture.h"
#include "data/values/params.h"
#include "platform/core/context.h"

#include <gtest/gtest.h>

namespace {

// Takes whole units with no fraction. Currency is kept in ten-thousandths, so money(5) holds 50000
// in cyVal.
COleVariant money(long units)
{
    return COleVariant(COleCurrency(units, 0));
}

COleVariant day(int y, int m, int d)
{
    return COleVariant(COleDateTime(y, m, d, 0, 0, 0));
}

// The type codes must match first, so the integer 42 and the text "42" differ. Two NULLs count as
// equal without being turned into text; other values are compared by their text.
bool sameValue(const COleVariant& a, const COleVariant& b)
{
    if (a.vt != b.vt)
        return false;
    return a.vt == VT_NULL || a.ToString() == b.ToString();
}

// OnRow receives a reference to the query's row, so the row is copied to stay readable after the
// query has returned.
struct Kept : DBC_FACTS {
    std::vector<FACT_INFO> rows;
    void OnRow(FACT_INFO& row) override { rows.push_back(row); }
};

struct History : DBC_FACT_HISTORY {
    std::vector<std::pair<COleDateTime, COleVariant>> rows;
    void OnRow(COleDateTime& date, COleVariant& value) override { rows.emplace_back(date, value); }
};

// One value of each type code: (type, reference kind, reference extra, an early and a later value).
struct TypedCase {
    unsigned short type;
    long refKind, refExtra;
    COleVariant early, late;
};

std::vector<TypedCase> typedCases()
{
    // The tests address cases by index: 4 must stay the currency case and 7 the yes/no one.
    // Exactly two cases have a reference kind, which the count of NULL vn_refkind relies on. With
    // fewer than ten cases, sorting by name also gives the index order.
    return {
        {VT_I4, 0, 0, COleVariant(LONG(-7)), COleVariant(LONG(2147483647))},
        {VT_I4, 3, 0, COleVariant(LONG(12)), COleVariant(LONG(13))}, // an agent
        {VT_I4, 18, 5, COleVariant(LONG(40)), COleVariant(LONG(41))}, // a value of enumeration 5
        {VT_R8, 0, 0, COleVariant(0.125), COleVariant(-1e300)},
        {VT_CY, 0, 0, money(1234), money(-5)},
        {VT_DATE, 0, 0, day(1999, 12, 31), day(2026, 2, 28)},
        {VT_BSTR, 0, 0, COleVariant(QStringLiteral("Ёлка, «кавычки»")), COleVariant(QStringLiteral(""))},
        {VT_BOOL, 0, 0, COleVariant(true), COleVariant(false)},
    };
}

class FactsTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip in the base SetUp only leaves that function, so the derived one has to stop by
        // itself before it asserts that the database is open.
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
    }
};

// Creates one fact name for each case, writes two dated values under it, then reads them back by
// date, by history and for other owners.
TEST_P(FactsTest, ValuesOfEveryTypeRoundTripAtTheirDatesAndInTheirHistory)
{
    // Names are created for the type and extra (2 and 1), while values are written for the whole
    // owner, including the id 77. The last checks of this test depend on that split.
    const FullElementType owner{ElementType(2), 77, 1};
    const std::vector<TypedCase> cases = typedCases();
    std::vector<long> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        FACT_INFO name;
        name.Name = QStringLiteral("Факт %1").arg(i);
        name.Type = cases[i].type;
        name.RefKind = cases[i].refKind;
        name.RefExtra = cases[i].refExtra;
        ASSERT_EQ(name.DB_CreateName(owner.Type, owner.Extra), AddResultAdded);
        ids.push_back(name.ID);
        for (auto [date, value] : {std::pair{COleDateTime(2024, 1, 10, 0, 0, 0), cases[i].early},
                                   std::pair{COleDateTime(2024, 3, 1, 0, 0, 0), cases[i].late}}) {
            // The same record is written twice with a new date. The second write adds a dated
            // value and does not replace the first, so each name ends up with two.
            name.Date = date;
            name.Value = value;
            ASSERT_TRUE(name.DB_Update(owner)) << i;
        }
    }
    // A reference kind of 0 is stored as NULL. Two of the eight cases have a kind (3 and 18), so
    // six rows are expected.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM value_names WHERE vn_refkind IS NULL").toInt(), int(cases.size()) - 2);

    // (date asked, which value: 0 none, 1 early, 2 late)
    for (auto [asked, which] : {std::pair{COleDateTime(2024, 1, 9, 0, 0, 0), 0},
                                {COleDateTime(2024, 1, 10, 0, 0, 0), 1},
                                {COleDateTime(2024, 2, 29, 23, 0, 0), 1},
                                {COleDateTime(2024, 3, 1, 0, 0, 0), 2}}) {
        Kept facts;
        // The query returns a row for a name even when no value holds yet, so the row count is the
        // same on 9 January as on 1 March.
        ASSERT_TRUE(facts.QueryFacts(owner, asked));
        ASSERT_EQ(facts.rows.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const FACT_INFO& row = facts.rows[i]; // by name: Факт 0, Факт 1 ...
            EXPECT_EQ(row.ID, ids[i]);
            EXPECT_EQ(row.Type, cases[i].type);
            EXPECT_EQ(row.RefKind, cases[i].refKind);
            EXPECT_EQ(row.RefExtra, cases[i].refExtra);
            // On 9 January nothing holds and NULL is expected. From 10 January through 29 February
            // at 23:00 it is the early value, and on 1 March the late one.
            const COleVariant expected = which == 0 ? COleVariant::Null() : which == 1 ? cases[i].early : cases[i].late;
            EXPECT_TRUE(sameValue(row.Value, expected)) << "fact " << i << " at " << which;
            if (which == 0) {
                // A row without a value has a zero date, not the date that was asked for.
                EXPECT_EQ(row.Date.m_dt, 0.0);
            }
        }
    }

    History history;
    // Index 4 is the currency case, so VT_CY is passed as the type to read the values back as. Its
    // early value, 1234, must come second.
    ASSERT_TRUE(history.QueryHistory(owner, ids[4], VT_CY));
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0].first, COleDateTime(2024, 3, 1, 0, 0, 0)); // the latest first
    EXPECT_TRUE(sameValue(history.rows[1].second, money(1234)));

    // Another owner of the kind, and the other subtype, see none of it.
    Kept other;
    ASSERT_TRUE(other.QueryFacts({ElementType(2), 78, 1}, COleDateTime(2025, 1, 1, 0, 0, 0)));
    // Id 78 shares the type and extra of the names but has no values of its own, so any row it
    // gets must hold NULL.
    for (const FACT_INFO& row : other.rows)
        EXPECT_EQ(row.Value.vt, VT_NULL);
    Kept subtype;
    // With extra 2 even the names do not match, so the result has no rows at all, and the query
    // still succeeds.
    ASSERT_TRUE(subtype.QueryFacts({ElementType(2), 77, 2}, COleDateTime(2025, 1, 1, 0, 0, 0)));
    EXPECT_TRUE(subtype.rows.empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_P(FactsTest, AValueIsWrittenByItsNamesTypeWhateverTheVariantHolds)
{
    const FullElementType db{ElementType(11), 1, 0};
    FACT_INFO number;
    number.Name = QStringLiteral("Число");
    number.Type = VT_I4;
    ASSERT_EQ(number.DB_CreateName(db.Type, db.Extra), AddResultAdded);
    number.Date = COleDateTime(2024, 5, 5, 0, 0, 0);
    number.Value = COleVariant(QStringLiteral("42")); // text that holds the number
    ASSERT_TRUE(number.DB_Update(db));
    Kept facts;
    ASSERT_TRUE(facts.QueryFacts(db, COleDateTime(2024, 5, 5, 0, 0, 0)));
    ASSERT_EQ(facts.rows.size(), 1u);
    // The text "42" went in, but the name was created as VT_I4, so the integer 42 comes back.
    EXPECT_EQ(facts.rows[0].Value.vt, VT_I4);
    EXPECT_EQ(facts.rows[0].Value.lVal, 42);

    // Deleting the value of the day leaves no value; deleting a missing one is reported.
    ASSERT_TRUE(number.DB_DeleteValue(db));
    // The first call removed the only value of that day. The second finds nothing, returns false
    // and adds exactly one message.
    EXPECT_FALSE(number.DB_DeleteValue(db));
    EXPECT_EQ(messages_.size(), 1u);
    // A name that is too long is cut and not refused: 300 characters go in, the call succeeds and
    // 255 are stored.
    EXPECT_TRUE(FACT_INFO::DB_Rename(db.Type, number.ID, QString(300, u'я')));
    EXPECT_EQ(scalar("SELECT LENGTH(vn_name) FROM value_names").toInt(), 255);
    EXPECT_TRUE(FACT_INFO::DB_DeleteName(db.Type, number.ID));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM value_names").toInt(), 0);
}

// Each refused call must add one message, so the count goes from 1 to 2, and neither result list
// may receive a row.
TEST_P(FactsTest, KindsWithoutFactsOrParametersAreToldSoOnce)
{
    Kept facts;
    EXPECT_FALSE(facts.QueryFacts({ElementType(0), 1, 0}, COleDateTime(2024, 1, 1, 0, 0, 0)));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("не предусмотрено")));
    std::vector<PARAM_INFO> params;
    EXPECT_FALSE(DB_ParamsLoad({ElementType(8), 1, 0}, params));
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(facts.rows.empty());
    EXPECT_TRUE(params.empty());
}

TEST_P(FactsTest, ParametersRoundTripWithTheirTexts)
{
    const std::vector<TypedCase> cases = typedCases();
    std::vector<DB_PARAM_INFO> names(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        names[i].Kind = ElementType(3);
        names[i].Subtype = 0;
        names[i].Name = QStringLiteral("Параметр %1").arg(i);
        names[i].Type = cases[i].type;
        names[i].RefKind = cases[i].refKind;
        names[i].RefExtra = cases[i].refExtra;
        if (cases[i].type == VT_BOOL)
            names[i].Text = QStringLiteral("Есть\nНет");
        // The name is added before the element id and value are filled in, because the value is
        // then saved under that name from the same record.
        ASSERT_EQ(DB_ParamAddName(names[i]), AddResultAdded);
        names[i].ElementID = 501;
        names[i].Value = cases[i].early;
        ASSERT_TRUE(DB_ParamSaveValue(names[i])) << i;
    }
    // A yes/no value is kept as 1.
    EXPECT_EQ(
        scalar("SELECT v_int FROM param_values v JOIN value_names n ON n.vn_id = v.vn_id WHERE n.vn_type = 11").toInt(),
        1);

    // This namer echoes its arguments, so the texts checked below show which kind, id and extra
    // were asked for. It has to be set before the load, which builds those texts.
    DB_SetParamElementNamer([](long kind, long id, long extra, QString& name) {
        name = QStringLiteral("%1/%2/%3").arg(kind).arg(id).arg(extra);
        return true;
    });
    std::vector<PARAM_INFO> loaded;
    ASSERT_TRUE(DB_ParamsLoad({ElementType(3), 501, 0}, loaded));
    ASSERT_EQ(loaded.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(loaded[i].HasValue);
        EXPECT_EQ(loaded[i].ElementID, 501);
        EXPECT_TRUE(sameValue(loaded[i].Value, cases[i].early)) << i;
    }
    EXPECT_EQ(loaded[0].ValueText, QStringLiteral("-7"));
    // The namer is asked for a kind one below the reference kind: reference kind 3 with value 12
    // gives 2/12/0, and 18 with value 40 gives 17/40/5.
    EXPECT_EQ(loaded[1].ValueText, QStringLiteral("2/12/0")); // an agent: kind 2
    EXPECT_EQ(loaded[2].ValueText, QStringLiteral("17/40/5")); // an enumeration value names its enumeration
    // The type text asks for the enumeration itself, so the reference kind 18 is passed unchanged
    // and the reference extra 5 becomes the id.
    EXPECT_EQ(loaded[2].TypeText, QStringLiteral("18/5/0"));
    EXPECT_EQ(loaded[3].ValueText, QStringLiteral("0.125"));
    EXPECT_EQ(loaded[7].Value.boolVal, VARIANT_TRUE);
    // The first line of the captions is the text for true, the second the one for false.
    EXPECT_EQ(loaded[7].ValueText, QStringLiteral("Есть"));

    // Another element has no values; a deleted value becomes NULL.
    std::vector<PARAM_INFO> empty;
    ASSERT_TRUE(DB_ParamsLoad({ElementType(3), 502, 0}, empty));
    ASSERT_EQ(empty.size(), cases.size());
    // The names are still listed for element 502, but a row takes an element id only when it has a
    // value, so it stays 0 here.
    EXPECT_EQ(empty[0].ElementID, 0);
    EXPECT_FALSE(empty[0].HasValue);
    EXPECT_EQ(empty[0].Value.vt, VT_NULL);
    // A missing value has a display text of its own, so an empty ValueText cannot be used to
    // detect it; HasValue tells that.
    EXPECT_FALSE(empty[0].ValueText.isEmpty());
    ASSERT_TRUE(DB_ParamDeleteValue(names[0]));
    // The delete also resets the value in the caller's record, not only in the database.
    EXPECT_EQ(names[0].Value.vt, VT_NULL);
    EXPECT_TRUE(messages_.empty());
    // An empty function removes the namer, so later code in this context no longer gets the echoed
    // texts.
    DB_SetParamElementNamer({});
}

ZDB_BOTH_ENGINES(FactsTest);

// The conversions of a typed value, without a database.
TEST(TypedValueTest, SlotsAreFilledByConversionAndReadByStatus)
{
    // One object is reused for all the conversions, so each SetVariant has to replace what the
    // previous call left.
    DB_TYPED_VALUE v;
    v.SetVariant(VT_CY, COleVariant(LONG(5)));
    EXPECT_EQ(v.CurrencyStatus, DB_TYPED_VALUE::kPresent);
    // 5 units times 10000 is 50000.
    EXPECT_EQ(v.Currency.cyVal.int64, 50000);
    // Text that cannot be converted gives a present zero, not a null, so the status alone does not
    // show that the conversion failed.
    v.SetVariant(VT_CY, COleVariant(QStringLiteral("not money")));
    EXPECT_EQ(v.CurrencyStatus, DB_TYPED_VALUE::kPresent);
    EXPECT_EQ(v.Currency.cyVal.int64, 0);
    v.SetVariant(VT_BOOL, COleVariant(LONG(7)));
    // Any nonzero number becomes VARIANT_TRUE, which is -1, so the 7 itself is lost.
    EXPECT_EQ(v.Integer, -1);
    v.SetVariant(VT_R8, COleVariant(LONG(3)));
    EXPECT_EQ(v.DoubleStatus, DB_TYPED_VALUE::kPresent);
    EXPECT_EQ(v.Double, 3.0);
    v.SetVariant(VT_BSTR, COleVariant(QString(600, u'ж')));
    // Text that is too long is cut without an error: 511 of the 600 characters remain.
    EXPECT_EQ(v.Text.toQString().size(), 511);
    v.SetVariant(VT_I4, COleVariant::Null());
    // A NULL marks all five slots as null, including the text, double and currency filled by
    // earlier calls, so no old value can be read under another type.
    for (DBSTATUS s : {v.IntegerStatus, v.TextStatus, v.DoubleStatus, v.DateStatus, v.CurrencyStatus})
        EXPECT_EQ(s, DB_TYPED_VALUE::kNull);
    COleVariant out;
    v.GetVariant(VT_I4, out);
    EXPECT_EQ(out.vt, VT_NULL);
    // Types without a slot give VT_EMPTY. That differs from VT_NULL, which means a supported type
    // without a value.
    for (unsigned short type : {4, 9, 10}) {
        v.GetVariant(type, out);
        EXPECT_EQ(out.vt, VT_EMPTY) << type;
    }
    // The slot is filled by hand with a number that is neither 1 nor -1, to show that reading as
    // VT_BOOL turns any nonzero integer into VARIANT_TRUE.
    v.Integer = 2;
    v.IntegerStatus = DB_TYPED_VALUE::kPresent;
    v.GetVariant(VT_BOOL, out);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
}

} // namespace

namespace {

// The value text of a parameter, without a database, in the texts of the Russian language file.
TEST(ParamTextTest, ValueTextsFollowTheTypeAndTheCaptions)
{
    ScopedContext context;
    // Expected texts such as "Да" and "Целое число" come from the language file, so it is loaded
    // before any text is built.
    LanguageFileTexts russian("rus");
    struct Case {
        unsigned short type;
        const char16_t* captions;
        COleVariant value;
        QString expected;
    };
    // With a single caption, false gives an empty text and does not fall back to the default word;
    // the default is used only when there are no captions. COleCurrency(12, 5000) is 12 plus 5000
    // ten-thousandths, shown as 12.5 without trailing zeros.
    const Case cases[] = {
        {VT_BOOL, u"Есть\nНет", COleVariant(true), QStringLiteral("Есть")},
        {VT_BOOL, u"Есть\nНет", COleVariant(false), QStringLiteral("Нет")},
        {VT_BOOL, u"Есть", COleVariant(false), QString()},
        {VT_BOOL, u"", COleVariant(true), QStringLiteral("Да")},
        {VT_I4, u"", COleVariant(QStringLiteral("12")), QString()}, // not the type's variant: no text
        {VT_CY, u"", COleVariant(COleCurrency(12, 5000)), QStringLiteral("12.5")},
        {VT_R8, u"", COleVariant(0.1), QStringLiteral("0.1")},
    };
    for (const Case& c : cases) {
        PARAM_INFO p;
        p.Type = c.type;
        p.Text = QString::fromUtf16(c.captions);
        p.Value = c.value;
        p.CreateValueText();
        EXPECT_EQ(p.ValueText, c.expected) << p.Type;
    }
    // A record that was never given a value still gets a text, unlike the value of the wrong type
    // above, which gives an empty one.
    PARAM_INFO none;
    none.Type = VT_I4;
    none.CreateValueText();
    EXPECT_FALSE(none.ValueText.isEmpty());
    // The reference kind takes precedence over the variant type, so the text names the referenced
    // kind and not the integer.
    none.RefKind = 29;
    none.CreateTypeText();
    EXPECT_EQ(none.TypeText, QStringLiteral("Валюта"));
    none.RefKind = 10; // no kind name: the integer's name stays
    none.CreateTypeText();
    EXPECT_EQ(none.TypeText, QStringLiteral("Целое число"));
}

} // namespace

// The program's namer of elements is the context's: a second context names nothing until it sets
// its own, and the first keeps its namer.
TEST(ParamNamerContexts, EachContextHasItsOwnNamer)
{
    // A new record is built on each call, so the text can change only with the namer of the
    // current context.
    const auto typeText = [] {
        PARAM_INFO enumeration;
        enumeration.Type = VT_I4;
        enumeration.RefKind = 18;
        enumeration.RefExtra = 5;
        enumeration.CreateTypeText();
        return enumeration.TypeText;
    };
    ScopedContext first;
    // The text without a namer is kept for comparison, so the test does not depend on its wording.
    const QString unnamed = typeText();
    DB_SetParamElementNamer([](long kind, long id, long, QString& name) {
        name = QStringLiteral("%1/%2").arg(kind).arg(id);
        return true;
    });
    EXPECT_EQ(typeText(), QStringLiteral("18/5"));
    {
        // The second context is current only inside this block. When it is destroyed the first one
        // is current again, with its namer intact.
        ScopedContext second;
        EXPECT_EQ(typeText(), unnamed);
    }
    EXPECT_EQ(typeText(), QStringLiteral("18/5"));
}
