// The item caches and their script objects on both engines: units and their copies, an entity's
// further units, series, enumerations, norms and recipes, driven by scripts as a template would.
#include "data/tests/dbfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/utilities.h"
#include "data/reference/entities.h"
#include "data/reference/enums.h"
#include "data/reference/units.h"
#include "platform/ui/modal.h"
#include "program/items/entunits.h"
#include "program/items/enums.h"
#include "program/items/norms.h"
#include "program/items/recipes.h"
#include "program/items/register.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

namespace {

// Drives the item caches through scripts and direct C++ calls, running each test once per database
// engine. SetUp prepares a book with one group and one item below it, and the tests add their own
// units, series, enumerations, norms and recipes. Script objects are published by name in a probe;
// Eval gives the value of an expression as text, and Run gives empty text when the statements
// succeed. Several tests change data, empty a cache with a ReleaseAll call and read again, which
// tells what the book stored from what memory still held. The probe has to go before the base
// fixture is torn down.
class Items : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the rest of
        // the body would still run.
        if (IsSkipped())
            return;
        RegisterItemObjects();
        // Answers IDOK at once, so no box waits for a user, and keeps the text for the tests to
        // count. The lambda captures this fixture, so it must not stay installed after the test.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            return IDOK;
        });
        ASSERT_TRUE(opened());
        group = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Товары"), GUID_NULL);
        ASSERT_NE(group, 0);
        item = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Мука"), GUID_NULL);
        ASSERT_NE(item, 0);
    }
    void TearDown() override
    {
        // After a skip neither the hook nor a probe was set up, so only the base TearDown has work
        // to do.
        if (!IsSkipped()) {
            m_probe.reset(); // scripts let go of their objects first
            // A later message would otherwise call into a fixture that no longer exists.
            AfxSetMessageBoxHook(nullptr);
        }
        DbFixture::TearDown();
    }
    // Makes the probe on first use, so a test that stays with C++ calls, such as the first one,
    // never creates it.
    ScriptProbe& probe()
    {
        if (!m_probe)
            m_probe = std::make_unique<ScriptProbe>();
        return *m_probe;
    }
    std::string eval(const char* expression) { return probe().Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return probe().Run(QString::fromUtf8(statements)); }
    // Stores a unit directly in the book and returns the id that saving gave it. The unit cache is
    // not told: once it has been read, a unit made here stays unseen until ReleaseAllUnits.
    long unit(const QString& shortName, const QString& name = QString())
    {
        UNIT_INFO u;
        u.ShortName = shortName;
        u.Name = name;
        EXPECT_TRUE(u.DB_Save());
        return u.ID;
    }

    long group = 0, item = 0;
    // Texts of all boxes since the test began, in order. Nothing clears the list, so the sizes the
    // tests expect are totals for the whole test.
    QStringList m_boxes;
    std::unique_ptr<ScriptProbe> m_probe;
};
// Instantiates the parameterised suite; GetParam then tells a test which engine it runs on.
ZDB_BOTH_ENGINES(Items);

TEST_P(Items, UnitsAreCachedOnceAndFoundByTheBeginningOfTheirShortName)
{
    EXPECT_EQ(FindUnit(0), nullptr); // reads nothing: the units made next are still seen
    const long kg = unit(QStringLiteral("кг"), QStringLiteral("Килограмм"));
    const long box = unit(QStringLiteral("Кор"), QStringLiteral("Коробка"));
    // Case is ignored and only the beginning counts: "ко" finds "Кор", while "ор" gives 0.
    EXPECT_EQ(FindUnitIdByName(QStringLiteral("КГ")), kg);
    EXPECT_EQ(FindUnitIdByName(QStringLiteral("ко")), box);
    EXPECT_EQ(FindUnitIdByName(QStringLiteral("ор")), 0) << "inside the short name only";
    // The 77 shows whether ParseUnitName wrote to id. Empty text is accepted and sets 0, meaning
    // no unit; text that fits no unit is refused and leaves the 77 in place.
    long id = 77;
    EXPECT_TRUE(ParseUnitName(id, QString()));
    EXPECT_EQ(id, 0);
    id = 77;
    EXPECT_FALSE(ParseUnitName(id, QStringLiteral("л")));
    EXPECT_EQ(id, 77);

    // Read once: a unit stored behind the cache's back is seen only after a reset.
    const long litre = unit(QStringLiteral("л"));
    EXPECT_EQ(FindUnit(litre), nullptr);
    ReleaseAllUnits();
    ASSERT_NE(FindUnit(litre), nullptr);
    EXPECT_EQ(UnitShortName(litre), QStringLiteral("л"));
}

// The units belong to the open book: the next book reads its own, and a read that failed is
// tried again, not kept as an empty list.
TEST_P(Items, UnitsGoWithTheirBookAndAFailedReadIsTriedAgain)
{
    const long kg = unit(QStringLiteral("кг"));
    // Fills the cache from the first book, so that entries surviving the change of book would show
    // up below.
    ASSERT_NE(FindUnit(kg), nullptr);
    zdbtest::TestDatabase other(GetParam());
    const QString second = writeUdl(QStringLiteral("second.udl"), other.initString(GetParam() == zdb::Engine::SQLite));
    // On PostgreSQL the second database's user and password are queued before the Open that needs
    // them, and again before the reopening below; SQLite gets none.
    if (GetParam() == zdb::Engine::PostgreSQL)
        logons_.push_back({other.settings().user, other.settings().password});
    extGetIDataSource()->Close();
    ASSERT_TRUE(extGetIDataSource()->Open(second));
    const long pcs = unit(QStringLiteral("шт"));
    ASSERT_NE(FindUnit(pcs), nullptr);
    // Ids of two books can coincide, so finding the id is not enough: the short name shows that
    // the entry came from the second book.
    EXPECT_EQ(UnitShortName(pcs), QStringLiteral("шт"));
    // This unit exists in the first book only, so 0 shows that the new list replaced the old one
    // instead of joining it.
    EXPECT_EQ(FindUnitIdByName(QStringLiteral("кг")), 0);

    extGetIDataSource()->Close();
    // Cleared after the close, so that the one message counted below belongs to the failed lookup
    // alone.
    messages_.clear();
    EXPECT_EQ(FindUnit(pcs), nullptr);
    EXPECT_EQ(messages_.size(), 1u) << "the failed read is reported";
    if (GetParam() == zdb::Engine::PostgreSQL)
        logons_.push_back({other.settings().user, other.settings().password});
    ASSERT_TRUE(extGetIDataSource()->Open(second));
    ASSERT_NE(FindUnit(pcs), nullptr);
    EXPECT_EQ(UnitShortName(pcs), QStringLiteral("шт"));
}

// U and Other are two collections over the same cached units. Both show a saved change, but each
// has its own list of the units it contains, so creating or removing through one does not alter
// the Count of the other.
TEST_P(Items, ScriptsWorkOnCopiesOfUnits)
{
    const long kg = unit(QStringLiteral("кг"), QStringLiteral("Килограмм"));
    const long pcs = unit(QStringLiteral("шт"), QStringLiteral("Штука"));
    // In MFC, GetIDispatch(false) adds no reference, so the first reference of the new object is
    // the one handed on.
    probe().Add(QStringLiteral("U"), CreateUnitsCollection()->GetIDispatch(false));
    probe().Add(QStringLiteral("Other"), CreateUnitsCollection()->GetIDispatch(false));
    EXPECT_EQ(eval("U.Count & \" \" & U.TypeName & \" \" & U.IsEmpty & \" \" & U(1).ShortName & \" \" & U.Item(2).Name"),
              "2 Units False кг Штука");
    // Positions start at 1: with two units, 0 and 3 lie just outside the range and are both
    // refused with 10000.
    EXPECT_EQ(eval("E(\"x = U(0)\") & \" \" & E(\"x = U(3)\")"), "10000 10000");
    // With 2, 2 the search reaches the name "Килограмм", as no short name reads so, and ignores
    // case. A search without a match gives 0, not an error.
    EXPECT_EQ(eval("U.Find(\"ш\") & \" \" & U.Find(\"килограмм\", 2, 2) & \" \" & U.Find(\"zz\")"),
              QStringLiteral("%1 %2 0").arg(pcs).arg(kg).toStdString());

    // Creation: blanks are no short name, a long one keeps its first 16 characters.
    EXPECT_EQ(eval("E(\"U.Create \"\"   \"\"\")"), "29105");
    ASSERT_EQ(run("Set made = U.Create(\"abcdefghijklmnopqrst\")"), "");
    // The 20 letters a to t come back as the 16 from a to p. The creating collection takes the new
    // unit into its own list at once, so Count goes from 2 to 3.
    EXPECT_EQ(eval("made.ShortName & \" \" & U.Count"), "abcdefghijklmnop 3");
    // The new unit's copy carries the GUID the book keeps for it.
    const QString made = QString::fromStdString(eval("made.GUID"));
    EXPECT_NE(String2Guid(made), GUID_NULL) << qPrintable(made);
    // Looking the GUID up in the book must lead back to the copy's own id; a GUID that existed in
    // memory only would fail here.
    EXPECT_EQ(std::to_string(UNIT_INFO::DB_GetGUID(String2Guid(made))), eval("made.ID"));

    // Puts: Name is trimmed, Memo is not, an equal short name changes nothing.
    ASSERT_EQ(run("Set c = U(1)\nc.ShortName = \"кг\"\nm0 = c.Modified\nc.Name = \"  Кило  \"\nc.Memo = \"  м  \""), "");
    // m0 was taken after the equal short name was put and before the other puts, so False belongs
    // to the short name and the later True to Name and Memo. A blank short name is refused with
    // 29105, as in Create.
    EXPECT_EQ(eval("m0 & \"|\" & c.Name & \"|\" & c.Memo & \"|\" & c.Modified & \"|\" & E(\"c.ShortName = \"\" \"\"\")"),
              "False|Кило|  м  |True|29105");
    // The copy is not the cached unit until it is saved; the save refreshes the cache and keeps
    // the unit's GUID there.
    const QString guid = FindUnit(kg)->GetGUID();
    EXPECT_EQ(FindUnit(kg)->m_name, QStringLiteral("Килограмм"));
    ASSERT_EQ(run("c.Save"), "");
    EXPECT_EQ(FindUnit(kg)->m_name, QStringLiteral("Кило"));
    EXPECT_EQ(FindUnit(kg)->GetGUID(), guid);
    // Other took no part in the save; it sees the new name through the refreshed cache.
    EXPECT_EQ(eval("Other(1).Name"), "Кило");

    // RemoveID deletes even what is not in its list; the other list then answers Nothing.
    const long litre = unit(QStringLiteral("л"));
    // Lets the cache read litre at its next load. Without this the nullptr below would hold even
    // if RemoveID had deleted nothing.
    ReleaseAllUnits();
    ASSERT_EQ(run(QStringLiteral("U.RemoveID %1").arg(litre).toUtf8().constData()), "");
    EXPECT_EQ(FindUnit(litre), nullptr);
    EXPECT_EQ(eval("U.Count"), "3");
    ASSERT_EQ(run(QStringLiteral("Other.RemoveID %1").arg(kg).toUtf8().constData()), "");
    // U still has a first position, but its unit is gone, hence Nothing. Other held the two units
    // present when it was made, not the one created through U, so removing one leaves 1.
    EXPECT_EQ(eval("(U(1) Is Nothing) & \" \" & Other.Count"), "True 1");
}

// Changes a further unit through one collection, then reads it through a second one over the same
// item, and finally calls the C++ helpers for texts and searches on that second collection.
TEST_P(Items, AnEntityCountsInFurtherUnits)
{
    const long pcs = unit(QStringLiteral("шт"));
    const long box = unit(QStringLiteral("Кор"));
    auto* units = new CEntUnits(item);
    probe().Add(QStringLiteral("EU"), units->GetIDispatch(false));
    EXPECT_EQ(eval("EU.Count & \" \" & E(\"x = EU(1)\")"), "0 10000");
    ASSERT_EQ(run(QStringLiteral("Set b = EU.Create(%1, 12, 1)").arg(box).toUtf8().constData()), "");
    EXPECT_EQ(
        eval("EU.Count & \" \" & EU(1).UnitShortName & \" \" & b.Num & \" \" & b.Denom & \" \" & b.Save & \" \" & b.Modified"),
        "1 Кор 12 1 True False");
    // A change is written; a collection made afterwards reads it.
    ASSERT_EQ(run("b.Denom = 2 : ok = b.Save"), "");
    // The pointer is used directly further down; that works because the probe keeps the object
    // alive under the name EU2.
    auto* again = new CEntUnits(item);
    probe().Add(QStringLiteral("EU2"), again->GetIDispatch(false));
    // ItemID takes the id of a unit, not a position: box has an entry, while pcs has none and
    // gives Nothing.
    EXPECT_EQ(eval(QStringLiteral("ok & \" \" & EU2.ItemID(%1).Denom & \" \" & (EU2.ItemID(%2) Is Nothing)")
                       .arg(box)
                       .arg(pcs)
                       .toUtf8()
                       .constData()),
              "True 2 True");

    QString shortName, text;
    // Denom counts the further unit and Num the unit passed first: Denom 2 and Num 12 read as "2
    // Кор = 12 шт".
    FormatEntUnitText(pcs, *again->FindByUnitID(box), shortName, text);
    EXPECT_EQ(text, QStringLiteral("2 Кор = 12 шт"));
    long found = 5;
    // Unlike FindUnitIdByName, this search also matches inside the short name, so "ор" finds
    // "Кор". When it fails, it leaves the id as it was and shows one box.
    EXPECT_TRUE(again->FindUnitLike(QStringLiteral("ор"), found));
    EXPECT_EQ(found, box);
    EXPECT_FALSE(again->FindUnitLike(QStringLiteral("кг"), found));
    EXPECT_EQ(found, box);
    EXPECT_EQ(m_boxes.size(), 1);

    // A unit without an entry for this item answers False, unlike RemoveID of the units
    // collection, which deletes what is not in its list.
    EXPECT_EQ(eval(QStringLiteral("EU2.RemoveID(%1) & \" \" & EU2.RemoveID(%2) & \" \" & EU2.Count")
                       .arg(pcs)
                       .arg(box)
                       .toUtf8()
                       .constData()),
              "False True 0");
    // An entry that belongs to no item refuses to save; its Num starts at 1.
    CEntUnit fresh;
    EXPECT_FALSE(fresh.Save()) << "nothing stored to write";
    EXPECT_EQ(fresh.m_num, COleCurrency(1, 0));
}

TEST_P(Items, SeriesAreTheCachedObjectsAndFoundByTheirTexts)
{
    probe().Add(QStringLiteral("S"), GetEntitySeriesDispatch(item));
    EXPECT_EQ(eval("S.IsEmpty & \" \" & S.Count & \" \" & E(\"x = S(1)\") & \" \" & S.EntID"),
              QStringLiteral("True 0 10000 %1").arg(item).toStdString());
    ASSERT_EQ(run("Set blank = S.Create()\n"
                  "Set a = S.Create(\"Партия весенняя\", \"A-1\", \"N7\", DateSerial(2024, 3, 1))\n"
                  "Set b = S.Create(\"Осенняя\", \"B-2\")"),
              "");
    // The series made without arguments counts as well; its name is empty and its DateIn is Null,
    // not a zero date.
    EXPECT_EQ(eval("S.Count & \"|\" & blank.Name & \"|\" & IsNull(blank.DateIn) & \"|\" & a.Code & \"|\" & a.DateIn"),
              "3||True|A-1|01.03.2024");

    // The script's object is the cached one: its Save writes the book, and a new read sees it.
    ASSERT_EQ(run("a.PriceIn = 12.5 : a.Memo = \"склад\" : saved = a.Save"), "");
    EXPECT_EQ(eval("saved & \" \" & a.Modified"), "True False");
    const long aId = std::stol(eval("a.ID"));
    EXPECT_EQ(FindSeries(aId)->m_memo, QStringLiteral("склад"));
    ReleaseAllSeries();
    // FindSeries looks only in the cache, so it finds nothing after the release. GetSeriesField
    // reads the series from the book and leaves it cached, which is why the FindSeries after it
    // can be dereferenced; the order of these lines matters.
    EXPECT_EQ(FindSeries(aId), nullptr);
    EXPECT_EQ(GetSeriesField(4, aId), QStringLiteral("склад"));
    // The second argument counts ten-thousandths: 12.5 is 12 and 5000.
    EXPECT_EQ(FindSeries(aId)->m_priceIn, COleCurrency(12, 5000));

    // Field 0 Name, 2 Code; mode 1 begins, 2 whole, other contains; case ignored.
    CSeriesCollection list(item);
    struct Case {
        long field;
        const char* text;
        long mode;
        const char* name; // of the series found; null: none
    };
    // "весен" stands inside "Партия весенняя", so mode 0 finds it and mode 1 does not. "осен"
    // begins "Осенняя" but is not all of it, so mode 2 refuses it.
    const Case cases[] = {
        {0, "партия", 1, "Партия весенняя"},
        {0, "ВЕСЕН", 0, "Партия весенняя"},
        {0, "весен", 1, nullptr},
        {0, "осенняя", 2, "Осенняя"},
        {2, "b-", 1, "Осенняя"},
        {0, "осен", 2, nullptr},
    };
    for (const Case& c : cases) {
        long id = -1;
        const bool found = list.FindSeriesID(c.field, QString::fromUtf8(c.text), id, c.mode);
        EXPECT_EQ(found, c.name != nullptr) << c.text;
        if (c.name) {
            EXPECT_EQ(FindSeries(id)->m_name, QString::fromUtf8(c.name)) << c.text;
        }
    }
    // The two failures are "весен" with mode 1 and "осен" with mode 2.
    EXPECT_EQ(m_boxes.size(), 2) << "one message per failed search";
    long id = -1;
    // Empty text counts as found and puts 0 over the -1, the same rule as in ParseUnitName.
    EXPECT_TRUE(list.FindSeriesID(0, QString(), id, 0));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(list.GetCount(), 3) << "searching twice reads the list again, not twice";

    // RemoveID deletes what is not in the list too; a removed series is not found in the cache.
    const long bId = list.m_ids.back();
    EXPECT_TRUE(list.RemoveID(bId));
    EXPECT_EQ(FindSeries(bId), nullptr);
    // S keeps its own list of ids, so it still counts the series that was removed through the
    // other collection.
    EXPECT_EQ(eval("S.Count"), "3");
    // An unknown id gives an empty series that carries the id; id 0 gives Nothing.
    EXPECT_EQ(eval("S.ItemID(987654).ID & \"|\" & S.ItemID(987654).Name & \"|\" & (S.ItemID(0) Is Nothing)"),
              "987654||True");

    // A series carries its own parameter values, kept with the object and stored under its id.
    ASSERT_EQ(run("Set N = a.Params.Create(3, \"Влажность\") : N.Value = 14"), "");
    // The blank series has no "Влажность" and answers empty text, so a value set on one series
    // does not show on another. The brackets make the empty text visible.
    EXPECT_EQ(
        eval("a.Params.Count & \" \" & (a.Params.Parent.ID = a.ID) & \" [\" & blank.Params(\"Влажность\").Value & \"]\""),
        "1 True []");
    // Without the release the 14 could come from the object that a still holds; now it has to come
    // from the book.
    ReleaseAllSeries();
    EXPECT_EQ(eval(QStringLiteral("S.ItemID(%1).Params(\"Влажность\").Value").arg(aId).toUtf8().constData()), "14");
}

TEST_P(Items, EnumerationsListTheirValues)
{
    // One record type serves both levels: DB_UpdateName stores an enumeration and DB_UpdateValue
    // one of its values. The enumeration goes first, because each value needs its ID.
    ENUM_INFO colours;
    colours.Name = QStringLiteral("Цвета");
    ASSERT_TRUE(colours.DB_UpdateName());
    for (const char* value : {"Красный", "Синий"}) {
        ENUM_INFO v;
        v.Name = QString::fromUtf8(value);
        v.EnumID = colours.ID;
        ASSERT_TRUE(v.DB_UpdateValue());
    }
    probe().Add(QStringLiteral("EC"), (new CEnumCollection)->GetIDispatch(false));
    // This object stays in the cache as well, so true adds a reference for the script; the new
    // collection above hands on its first one.
    probe().Add(QStringLiteral("C"), GetEnumFromVariant(COleVariant(QStringLiteral("Цвета")))->GetIDispatch(true));
    EXPECT_EQ(GetEnumFromVariant(COleVariant(QStringLiteral("цвета"))), nullptr) << "names compare with case";
    // Find ignores case and takes "цв" for "Цвета", unlike the look-up by name just above.
    // Positions 0 and 3 fall outside the two values.
    EXPECT_EQ(eval("EC.Count & \" \" & EC(1).Name & \" \" & C.Count & \" \" & C.ItemName(1) & \" \" & E(\"x = C.ItemName(0)\") & "
                   "\" \" & E(\"x = C.ItemName(3)\") & \" \" & EC.Find(\"цв\") & \" \" & E(\"x = EC(2)\")"),
              QStringLiteral("1 Цвета 2 Красный 10000 10000 %1 10000").arg(colours.ID).toStdString());
    // The argument is the number given to the first value; the next one gets one more, so 100 is
    // followed by 101.
    EXPECT_EQ(eval("C.PopupMenuText(100) & \" \" & C.ComboString"), "1:Красный:100|1:Синий:101 Красный|Синий");
    const long red = std::stol(eval("C.ItemID(1)")), blue = std::stol(eval("C.ItemID(2)"));
    EXPECT_EQ(eval("C.ComboString2"), QStringLiteral("Красный:%1|Синий:%2").arg(red).arg(blue).toStdString());
    EXPECT_EQ(GetEnumItemName(colours.ID, blue), QStringLiteral("Синий"));

    // A value longer than its field is stored cut while the object keeps it whole.
    const QString longName(60, QLatin1Char('z'));
    ASSERT_EQ(run(QStringLiteral("n = C.Create(\"%1\", \"t\") : ok = C.SetItemName(1, \"Алый\")")
                      .arg(longName)
                      .toUtf8()
                      .constData()),
              "");
    // n is the id that Create returned, not a position, as ItemTagID(n) shows.
    EXPECT_EQ(
        eval("C.Count & \" \" & Len(C.ItemName(3)) & \" \" & C.ItemTagID(n) & \" \" & ok & \" \" & E(\"x = C.ItemNameID(-5)\")"),
        "3 60 t True 10000");
    // From here the names come from the stored rows: "Алый" must have been written by SetItemName,
    // and the long name returns with 50 of its 60 characters.
    ReleaseAllEnums();
    EXPECT_EQ(GetEnumItemName(colours.ID, red), QStringLiteral("Алый"));
    EXPECT_EQ(FindEnum(colours.ID)->Values().back().name.size(), 50);

    // Create makes the collection read its list again.
    ASSERT_EQ(run("Set n2 = EC.Create(\"Сорта\", \"S\")"), "");
    // This search goes by the tag: the Latin "s" matches "S" and does not occur in the Cyrillic
    // name.
    EXPECT_EQ(eval("EC.Count & \" \" & n2.Tag & \" \" & EC.Find(\"s\", 1, 2)"),
              QStringLiteral("2 S %1").arg(std::stol(eval("n2.ID"))).toStdString());
}

// Builds a small grid with plain SQL and asks for the cell at a column header and a row header,
// with flags for headers that are not met exactly.
TEST_P(Items, NormsAnswerTheCellAtTwoHeaderValues)
{
    exec(QStringLiteral("INSERT INTO norms (norm_name, norm_code) VALUES ('Тариф', 'Т-1')"));
    const long norm = scalar(QStringLiteral("SELECT norm_id FROM norms WHERE norm_code = 'Т-1'")).toInt();
    // Columns 10, 20, 30 (indices 1-3), rows 1, 2 (indices 1-2); cells row * 100 + column; the
    // cell (row 2, column 1) is missing.
    QStringList rows;
    // Index 0 marks headers: column 2 is stored as (norm, 2, 0, 20), row 2 as (norm, 0, 2, 2), and
    // their cell as (norm, 2, 2, 202).
    for (long c = 1; c <= 3; ++c)
        rows << QStringLiteral("(%1, %2, 0, %3)").arg(norm).arg(c).arg(c * 10);
    for (long r = 1; r <= 2; ++r)
        rows << QStringLiteral("(%1, 0, %2, %3)").arg(norm).arg(r).arg(r);
    for (long r = 1; r <= 2; ++r)
        for (long c = 1; c <= 3; ++c)
            if (!(r == 2 && c == 1))
                rows << QStringLiteral("(%1, %2, %3, %4)").arg(norm).arg(c).arg(r).arg(r * 100 + c);
    exec(QStringLiteral("INSERT INTO norm_values (norm_id, idx1, idx2, value) VALUES ") + rows.join(QLatin1Char(',')));

    // A text variant is taken as a code, and codes compare without case: "т-1" finds "Т-1".
    IDispatch* byCode = GetNormFromVariant(COleVariant(QStringLiteral("т-1")));
    ASSERT_NE(byCode, nullptr);
    probe().Add(QStringLiteral("N"), byCode);
    struct Case {
        const char* call;
        const char* value;
    };
    // The third argument combines bits: 1 takes the next lower column header, 4 the next higher, 2
    // and 8 do the same for rows. So 25 with 1 falls to 20 and gives 202, and with 4 rises to 30
    // and gives 203. With both column bits, 5 still gives 0. In the last case 12 is 4 + 8: 5 rises
    // to 10 and 0.5 to 1, giving 101. No fitting header, or a missing cell as at (10, 2), gives 0.
    const Case cases[] = {
        {"N.GetValue(20, 2)", "202"},      {"N.GetValue(25, 2, 0)", "0"},   {"N.GetValue(25, 2, 1)", "202"},
        {"N.GetValue(25, 2, 4)", "203"},   {"N.GetValue(30, 2, 4)", "203"}, {"N.GetValue(35, 2, 4)", "0"},
        {"N.GetValue(5, 2, 1)", "0"},      {"N.GetValue(5, 2, 5)", "0"},    {"N.GetValue(20, 1.5, 2)", "102"},
        {"N.GetValue(20, 1.5, 8)", "202"}, {"N.GetValue(10, 2)", "0"},      {"N.GetValue(5, 0.5, 12)", "101"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.value) << c.call;

    // An unknown id gives an empty norm; a code that no norm has gives Nothing.
    probe().Add(QStringLiteral("Unknown"), GetNormFromVariant(COleVariant(LONG(987654))));
    EXPECT_EQ(eval("Unknown.ID & \"|\" & Unknown.Name & \"|\" & N.Name & \"|\" & N.Modified"), "987654||Тариф|False");
    EXPECT_EQ(GetNormFromVariant(COleVariant(QStringLiteral("нет"))), nullptr);
    ASSERT_EQ(run("N.Name = \"Тариф\" : m0 = N.Modified : N.Memo = \"x\""), "");
    // m0 was read after the equal name was put, so only the Memo marks the norm.
    EXPECT_EQ(eval("m0 & \" \" & N.Modified"), "False True");
}

TEST_P(Items, RecipesKeepTheirEntries)
{
    // Serves first as the ingredient, later as the other entity whose collection removes the
    // recipe.
    const long salt = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Соль"), GUID_NULL);
    probe().Add(QStringLiteral("Rs"), GetEntityRecipesDispatch(item));
    EXPECT_EQ(eval("Rs.IsEmpty & \" \" & Rs.TypeName & \" \" & E(\"x = Rs(1)\")"), "True Recipes 10000");
    ASSERT_EQ(run("Set r = Rs.Create(\"Хлеб\", 2)"), "");
    EXPECT_EQ(eval("Rs.Count & \" \" & r.Name & \" \" & r.Qty & \" \" & r.Entity.Name & \" \" & r.Count & \" \" & r.Save"),
              "1 Хлеб 2 Мука 0 True");
    EXPECT_EQ(eval("E(\"r.AddEntry 0, 1\") & \" \" & E(\"x = r.Entry(1)\")"), "10000 10000");
    ASSERT_EQ(
        run(QStringLiteral("Set e1 = r.AddEntry(%1, 0.5) : Set e2 = r.AddEntry(%1, 1.25)").arg(salt).toUtf8().constData()),
        "");
    // The quantity becomes text with a decimal comma, although script source is written with a
    // point.
    EXPECT_EQ(eval("r.Count & \" \" & r.Entry(2).Qty & \" \" & e1.Entity.Name & \" \" & e1.Recipe.Name & \" \" & e1.Ratio"),
              "2 1,25 Соль Хлеб 0");
    // 0.5 + 1.25 = 1.75, held as 1 and 7500 ten-thousandths.
    EXPECT_EQ(GetRecipe(std::stol(eval("r.ID")))->SumEntryQty(), COleCurrency(1, 7500));

    // Edits are written by Save; the book's rows come back after the cache is emptied.
    ASSERT_EQ(run("r.Memo = \"печь\" : e2.Ratio = 3 : e2.Tag = \"т\" : ok = r.Save & e2.Save & r.RemoveEntry(1)"), "");
    // The three results are joined without blanks. The former second entry has moved to position
    // 1, so RemoveEntry(2) is out of range.
    EXPECT_EQ(eval("ok & \" \" & r.Modified & \" \" & e2.Modified & \" \" & r.Count & \" \" & E(\"x = r.RemoveEntry(2)\")"),
              "TrueTrueTrue False False 1 10000");
    const long recipe = std::stol(eval("r.ID"));
    ReleaseAllRecipes();
    probe().Add(QStringLiteral("R2"), GetEntityRecipesDispatch(item));
    ASSERT_EQ(
        run("R2(1).Params.Create(8, \"Печь\").Value = \"камень\" : R2(1).Entry(1).Params.Create(3, \"Доля\").Value = 2"),
        "");
    // The recipe and its entry have separate parameters. e1 is the entry removed above, so the
    // value set on the remaining one does not appear there.
    EXPECT_EQ(eval("R2(1).Params(\"Печь\").Value & \" \" & R2(1).Entry(1).Params(\"Доля\").Value & \" [\" & "
                   "e1.Params(\"Доля\").Value & \"]\""),
              "камень 2 []");
    // Ratio 3 and the tag were set on e2, which shows that the right entry survived.
    EXPECT_EQ(
        eval("R2.Count & \" \" & R2(1).Memo & \" \" & R2(1).Count & \" \" & R2(1).Entry(1).Ratio & \" \" & R2(1).Entry(1).Tag"),
        "1 печь 1 3 т");

    // Any id is reachable through ItemID; RemoveID of another entity's recipe still deletes it.
    probe().Add(QStringLiteral("Other"), GetEntityRecipesDispatch(salt));
    EXPECT_EQ(eval(QStringLiteral("Other.ItemID(%1).Name & \" \" & Other.RemoveID(%1) & \" \" & R2.Count")
                       .arg(recipe)
                       .toUtf8()
                       .constData()),
              "Хлеб True 1");
    // GetRecipe returns an object even for an id that is gone, with an empty name, so the result
    // can be dereferenced.
    EXPECT_EQ(GetRecipe(recipe)->m_name, QString()) << "deleted: no longer cached";
    ReleaseAllRecipes();
    // R2 still counted the deleted recipe in its own list; a collection made after the release
    // reads the book and finds none.
    probe().Add(QStringLiteral("R3"), GetEntityRecipesDispatch(item));
    EXPECT_EQ(eval("R3.Count"), "0");
}

} // namespace
