// Misc analytics on both engines: numbering of types and their elements, the card's round trip
// with the NULL rules of its sums and dates, the tree level with access lists, sets, nested
// elements, types with their hidden flag, the search and deletion.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/miscattr.h"
#include "data/reference/tests/miscfixture.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"

#include <QDate>

namespace {

// Counts whole days from 30 December 1899, day zero of the OLE date scale, so the result can go
// straight into a COleDateTime or be compared with a stored date. 15 March 2024 gives 45366, the
// number the null-rule cases also use as a plain long.
double oleDay(QDate day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

} // namespace

class MiscTest : public MiscFixture {};
ZDB_BOTH_ENGINES(MiscTest);

// The checks depend on their order, because every number follows from the creations before it: 1
// and 2 for the first two types, 10 brought in, then 11, 12 (deleted again) and 13. A type created
// in between would shift all later expectations.
TEST_P(MiscTest, TypesGetNumbersOfTheirOwnAndElementsCarryTheirTypesNumber)
{
    int waits = 0;
    // Only switching the cursor on adds to the count, so two creations give 2 however often it is
    // switched off again.
    extGetDbHooks().waitCursor = [&](bool on) { waits += on ? 1 : 0; };
    const SHORT_MISC_INFO projects = type(QStringLiteral("Проекты"));
    const SHORT_MISC_INFO regions = type(QStringLiteral("Регионы"));
    EXPECT_EQ(projects.MscNo, 1);
    EXPECT_EQ(regions.MscNo, 2);
    EXPECT_EQ(waits, 2);

    // A group made with its parent's number keeps it; one sent 0 asks the book for it.
    const long group = create(regions, SHORT_MISC_INFO::kGroup, QStringLiteral("Восток"));
    SHORT_MISC_INFO item;
    item.Type = SHORT_MISC_INFO::kItem;
    item.Name = QStringLiteral("Харьков");
    ASSERT_TRUE(item.DB_CreateNew(group, GUID_NULL));
    EXPECT_EQ(item.MscNo, regions.MscNo);
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetRootID(regions.MscNo), regions.ID);
    // A number that no type holds gives 0 and counts as an ordinary answer: the check for empty
    // messages further down covers this call too.
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetRootID(99), 0);

    // A type brought with a number never given keeps it; the next one follows the highest.
    SHORT_MISC_INFO brought;
    brought.Type = SHORT_MISC_INFO::kAnalyticType;
    brought.Name = QStringLiteral("Перенесённый");
    brought.MscNo = 10;
    ASSERT_TRUE(brought.DB_CreateNew(0, GUID_NULL));
    EXPECT_EQ(brought.MscNo, 10);
    // The highest number is now 10, so the next type gets 11. The gap from 3 to 9 is not filled.
    EXPECT_EQ(type(QStringLiteral("Следующий")).MscNo, 11);

    // A reference type always asks for its number; a deleted type's number is not given again.
    SHORT_MISC_INFO staff;
    staff.Name = QStringLiteral("Сотрудники");
    staff.RefKind = SHORT_MISC_INFO::kRefAgents;
    staff.MscNo = 5; // not sent
    ASSERT_TRUE(staff.DB_CreateRef());
    EXPECT_EQ(staff.MscNo, 12);
    ASSERT_TRUE(SHORT_MISC_INFO::DB_Delete(staff.ID));
    // With 12 deleted, the highest number still in use is 11, so counting from the existing types
    // would give 12 again. The expected 13 shows that given numbers are remembered.
    EXPECT_EQ(type(QStringLiteral("После удаления")).MscNo, 13);
    EXPECT_TRUE(messages_.empty());

    // Refusals: each reported once; a failed creation leaves ID 0, and MscNo as it was
    // (DB_CreateNew) or 0 (DB_CreateRef).
    struct Case {
        const char* what;
        long parent;
        short kind;
        long number;
    };
    // Each case should break one rule, so that the single expected message belongs to it. For
    // example, the group stands in the type numbered 2, and the item sent below it carries number
    // 1 of the other type.
    const Case cases[] = {
        {"a group at the top", 0, SHORT_MISC_INFO::kGroup, 0},
        {"a type below a type", regions.ID, SHORT_MISC_INFO::kAnalyticType, 0},
        {"below an item", item.ID, SHORT_MISC_INFO::kItem, 0},
        {"another type's number", group, SHORT_MISC_INFO::kItem, projects.MscNo},
        {"a number that is taken", 0, SHORT_MISC_INFO::kAnalyticType, projects.MscNo},
        {"no such parent", 99999, SHORT_MISC_INFO::kItem, 0},
    };
    for (const Case& c : cases) {
        messages_.clear();
        SHORT_MISC_INFO e;
        // A nonzero ID is set beforehand so that the 0 expected after the refusal proves the call
        // cleared it.
        e.ID = 77;
        e.Type = c.kind;
        e.Name = QStringLiteral("Отказ");
        e.MscNo = c.number;
        EXPECT_FALSE(e.DB_CreateNew(c.parent, GUID_NULL)) << c.what;
        EXPECT_EQ(e.ID, 0) << c.what;
        EXPECT_EQ(e.MscNo, c.number) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
    }
    // The first pair fails by its kind, 3, with no folder given. The second has a kind that is
    // accepted without a folder further down, so there the unknown folder 99999 is what gets
    // refused.
    for (auto [kind, folder] : {std::pair{short(3), 0L}, std::pair{SHORT_MISC_INFO::kRefEntities, 99999L}}) {
        messages_.clear();
        SHORT_MISC_INFO ref;
        ref.Name = QStringLiteral("Ссылка");
        ref.RefKind = kind;
        ref.RefFolderID = folder;
        // Starts at 4 so that the 0 expected below shows DB_CreateRef resetting the number, unlike
        // DB_CreateNew, which leaves it as sent.
        ref.MscNo = 4;
        EXPECT_FALSE(ref.DB_CreateRef());
        EXPECT_EQ(ref.ID, 0);
        EXPECT_EQ(ref.MscNo, 0);
        EXPECT_EQ(messages_.size(), 1u);
    }
    // A reference type holds no elements of its own.
    SHORT_MISC_INFO goods;
    goods.Name = QStringLiteral("Все товары");
    goods.RefKind = SHORT_MISC_INFO::kRefEntities;
    ASSERT_TRUE(goods.DB_CreateRef());
    messages_.clear();
    SHORT_MISC_INFO under;
    under.Type = SHORT_MISC_INFO::kItem;
    under.Name = QStringLiteral("Лишний");
    EXPECT_FALSE(under.DB_CreateNew(goods.ID, GUID_NULL));
    EXPECT_EQ(messages_.size(), 1u);
}

// Two records are used for one row: the first is changed and saved, the second is filled with
// leftovers and loaded, so each field compared later must have come from the database and not from
// memory.
TEST_P(MiscTest, ACardRoundTripsAndItsPlaceAndGuidStay)
{
    const SHORT_MISC_INFO contracts = type(QStringLiteral("Договоры"));
    const long group = create(contracts, SHORT_MISC_INFO::kGroup, QStringLiteral("Поставка"));
    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    SHORT_MISC_INFO made;
    made.Type = SHORT_MISC_INFO::kItem;
    made.Name = QStringLiteral("Договор №1");
    made.MscNo = contracts.MscNo;
    ASSERT_TRUE(made.DB_CreateNew(group, given));
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetGUID(given), made.ID);

    FULL_MISC_INFO card;
    card.ID = made.ID;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(GuidToString(card.GUID), GuidToString(given));
    EXPECT_EQ(card.Type, SHORT_MISC_INFO::kItem);
    EXPECT_EQ(card.MscNo, contracts.MscNo);
    // A sum never set loads as VT_EMPTY, not as a currency of zero, so callers have to look at vt
    // before reading cyVal.
    EXPECT_EQ(card.Sum1.vt, VT_EMPTY);
    card.Name = QStringLiteral("Договор №1 от 15.03.2024");
    card.Tag = QStringLiteral("метка");
    card.Memo = QStringLiteral("Поставка цветов");
    card.String1 = QStringLiteral("Киев");
    card.String3 = QStringLiteral("ООО «Ромашка»");
    card.Long2 = -7;
    card.Sum1 = COleVariant(COleCurrency(1234, 5600));
    card.Date3 = COleVariant(COleDateTime(oleDay(QDate(2024, 3, 15))));
    // These four fields get wrong values on purpose. The reload below must still show kind 0, the
    // type's own number, kItem and the given GUID, which proves that a save cannot change an
    // element's identity or place.
    card.RefKind = 2; // not sent
    card.MscNo = 999; // not sent
    card.Type = 0; // not sent
    card.GUID = GUID_NULL; // not sent
    ASSERT_TRUE(card.DB_Save());

    FULL_MISC_INFO loaded;
    loaded.ID = made.ID;
    // These leftovers must be overwritten by the load. Long1 matters most: its column is NULL, and
    // the load has to turn that into 0 instead of keeping 5.
    loaded.HasChildren = 3;
    loaded.IsShortcut = 1;
    loaded.Long1 = 5;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    for (auto field : {&FULL_MISC_INFO::String1, &FULL_MISC_INFO::String2, &FULL_MISC_INFO::String3})
        EXPECT_EQ((loaded.*field).toQString(), (card.*field).toQString());
    EXPECT_EQ(loaded.Name.toQString(), card.Name.toQString());
    EXPECT_EQ(loaded.Tag.toQString(), card.Tag.toQString());
    EXPECT_EQ(loaded.Memo.toQString(), card.Memo.toQString());
    EXPECT_EQ(loaded.Long1, 0);
    EXPECT_EQ(loaded.Long2, -7);
    EXPECT_EQ(loaded.HasChildren, 0);
    EXPECT_EQ(loaded.IsShortcut, 0);
    EXPECT_EQ(loaded.Type, SHORT_MISC_INFO::kItem);
    EXPECT_EQ(loaded.MscNo, contracts.MscNo);
    EXPECT_EQ(loaded.RefKind, 0);
    EXPECT_EQ(GuidToString(loaded.GUID), GuidToString(given));
    ASSERT_EQ(loaded.Sum1.vt, VT_CY);
    // A currency holds ten-thousandths in a 64-bit integer: 1234 units and 5600 ten-thousandths
    // make 1234 * 10000 + 5600 = 12345600.
    EXPECT_EQ(loaded.Sum1.cyVal.int64, 12345600);
    EXPECT_EQ(loaded.Sum2.vt, VT_EMPTY);
    ASSERT_EQ(loaded.Date3.vt, VT_DATE);
    EXPECT_EQ(loaded.Date3.date, oleDay(QDate(2024, 3, 15)));
    EXPECT_EQ(loaded.Date1.vt, VT_EMPTY);
    // The row itself is checked because loading hides the difference: an empty string and a zero
    // long are stored as NULL, while -7 is stored as it is.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM misc_items WHERE msc_str2 IS NULL AND msc_long1 IS NULL "
                                    "AND msc_long2 = -7"))
                  .toInt(),
              1);

    // Rename and parent.
    ASSERT_TRUE(SHORT_MISC_INFO::DB_Rename(made.ID, QStringLiteral("  Договор №2  ")));
    // The new name was sent with two spaces on either side and comes back without them, so
    // renaming trims it.
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.Name.toQString(), QStringLiteral("Договор №2"));
    long parent = -1;
    EXPECT_TRUE(SHORT_MISC_INFO::DB_GetParent(made.ID, parent));
    EXPECT_EQ(parent, group);
    // A type has no parent and reports 0 together with true. The return value, not the 0, tells a
    // type from an element that does not exist.
    EXPECT_TRUE(SHORT_MISC_INFO::DB_GetParent(contracts.ID, parent));
    EXPECT_EQ(parent, 0);
    // Reset to -1 so that the check after both failed calls shows that the output is left
    // untouched on failure.
    parent = -1;
    EXPECT_FALSE(SHORT_MISC_INFO::DB_GetParent(0, parent));
    EXPECT_FALSE(SHORT_MISC_INFO::DB_GetParent(99999, parent));
    EXPECT_EQ(parent, -1);
    CTreePath path;
    ASSERT_TRUE(iDBCollectPath(made.ID, etMisc, path));
    // The path holds the element itself and everything above it: item, group and type make 3.
    EXPECT_EQ(path.GetSize(), 3);

    // Loads of nothing: ID 0 calls nothing; a missing id leaves the record as it was.
    FULL_MISC_INFO none;
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    ::GUID unknown{};
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetGUID(unknown), 0);
    EXPECT_TRUE(messages_.empty());

    // Refusals are reported once and give the failure value.
    SHORT_MISC_INFO twin;
    twin.Type = SHORT_MISC_INFO::kItem;
    twin.Name = QStringLiteral("Двойник");
    // The GUID already belongs to the first contract, so a second element cannot be created with
    // it, though the rest of the record is valid.
    EXPECT_FALSE(twin.DB_CreateNew(group, given));
    EXPECT_FALSE(SHORT_MISC_INFO::DB_Rename(made.ID, QStringLiteral("   ")));
    // Two saves are refused for different reasons: first an empty name on an existing element,
    // then a good name on an ID that no element has. With the repeated GUID and the blank rename
    // this makes the four messages counted below.
    loaded.Name = QString();
    EXPECT_FALSE(loaded.DB_Save());
    loaded.ID = 99999;
    loaded.Name = QStringLiteral("Нет такого");
    EXPECT_FALSE(loaded.DB_Save());
    EXPECT_EQ(messages_.size(), 4u);
}

// Sums and dates are variants and may hold any type when they are saved. Whatever cannot be
// converted, or comes to zero, ends as NULL without failing the save or showing a message.
TEST_P(MiscTest, SumsAndDatesTravelAsHeldAndFollowTheNullRules)
{
    const SHORT_MISC_INFO t = type(QStringLiteral("Тип"));
    const long id = create(t, SHORT_MISC_INFO::kItem, QStringLiteral("Элемент"));
    const double march15 = oleDay(QDate(2024, 3, 15));
    // The boolean is built by hand through vt and boolVal. VARIANT_TRUE is -1, so as money it
    // becomes -1 and is stored as -10000.
    COleVariant negative;
    negative.vt = VT_BOOL;
    negative.boolVal = VARIANT_TRUE;
    struct Case {
        const char* what;
        COleVariant sum;
        const char* storedSum; // msc_sum1 as text, "" for NULL
        COleVariant date;
        double storedDate; // 0 for NULL
    };
    // Stored sums are in ten-thousandths, so 12.5 becomes 125000. The value 0.00005 is half of the
    // smallest unit; it comes to 0 and is stored as NULL. The value 1e300 is far beyond what a
    // 64-bit currency holds, and becomes NULL as well.
    const Case cases[] = {
        {"empty", COleVariant(), "", COleVariant(), 0},
        {"null", COleVariant::Null(), "", COleVariant::Null(), 0},
        {"zeros", COleVariant(COleCurrency(0, 0)), "", COleVariant(COleDateTime(0.0)), 0},
        {"a currency and a date", COleVariant(COleCurrency(12, 5000)), "125000", COleVariant(COleDateTime(march15)),
         march15},
        {"doubles", COleVariant(12.5), "125000", COleVariant(march15), march15},
        {"a long", COleVariant(LONG(-3)), "-30000", COleVariant(LONG(45366)), 45366},
        {"a fraction past the fourth digit", COleVariant(0.00005), "", COleVariant(0.0), 0},
        {"text", COleVariant(QStringLiteral("завтра")), "", COleVariant(QStringLiteral("завтра")), 0},
        {"text that converts", COleVariant(QStringLiteral("7")), "70000", COleVariant(QStringLiteral("2024-03-15")),
         march15},
        {"a boolean", negative, "-10000", COleVariant(), 0},
        {"too large for money", COleVariant(1e300), "", COleVariant(1e300), 0},
    };
    for (const Case& c : cases) {
        FULL_MISC_INFO card;
        // All cases save to the same row, so a NULL expected after a case with a value also shows
        // that the save clears what was there before.
        card.ID = id;
        card.Name = QStringLiteral("Элемент");
        card.Sum1 = c.sum;
        card.Date1 = c.date;
        ASSERT_TRUE(card.DB_Save()) << c.what;
        const QVariant sum = scalar(QStringLiteral("SELECT msc_sum1 FROM misc_items WHERE msc_id = %1").arg(id));
        // NULL is turned into empty text and a stored zero would read "0", so the two cannot be
        // confused for sums.
        EXPECT_EQ(sum.isNull() ? QString() : QString::number(sum.toLongLong()), QString::fromLatin1(c.storedSum))
            << c.what;
        const QVariant date = scalar(QStringLiteral("SELECT msc_date1 FROM misc_items WHERE msc_id = %1").arg(id));
        EXPECT_EQ(date.isNull() ? 0.0 : date.toDouble(), c.storedDate) << c.what;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(MiscTest, TheTreeGivesOneLevelAndHidesWhatTheAccessListsHide)
{
    // The later checks rely on this layout: the regions hold the groups east and west and the item
    // lviv, kharkiv stands below east, alpha stands below the projects, and staff is a reference
    // type.
    const auto [regions, projects, staff, east, kharkiv, lviv, west, alpha] = sample();
    // The sample is built in a helper that returns a value, where a failed check cannot end this
    // test by itself, so the test stops here if the data is incomplete.
    ASSERT_FALSE(HasFailure());
    // Paths run from the element up to its type. The last argument asks for a shortcut, so kharkiv
    // now stands below both east and west under one ID.
    ASSERT_TRUE(iDBDoDragDropCopy(etMisc, pathOf({kharkiv, east, regions.ID}), pathOf({west, regions.ID}), true));

    // A chain as deep as the tree goes: a type and eight groups, the last one full.
    const SHORT_MISC_INFO deep = type(QStringLiteral("Глубокий"));
    // The chain runs from the type down and ends with nine ids: the type and levels 1 to 8. An
    // item below the last one would stand on a tenth level, and is refused.
    std::vector<long> chain{deep.ID};
    for (int level = 0; level < 8; ++level)
        chain.push_back(
            create(chain.back(), deep.MscNo, SHORT_MISC_INFO::kGroup, QStringLiteral("Уровень %1").arg(level + 1)));
    SHORT_MISC_INFO tooDeep;
    tooDeep.Type = SHORT_MISC_INFO::kItem;
    tooDeep.Name = QStringLiteral("Слишком глубоко");
    EXPECT_FALSE(tooDeep.DB_CreateNew(chain.back(), GUID_NULL));
    EXPECT_EQ(messages_.size(), 1u);
    messages_.clear();
    // Queries want the nearest element first, so the chain is reversed. The first list leaves out
    // the deepest group and starts at level 7, which is why it shows level 8; the second has all
    // nine ids and shows nothing.
    std::vector<long> deep8(chain.rbegin() + 1, chain.rend()), deep9(chain.rbegin(), chain.rend());
    std::vector<long> deep10 = deep8; // ids past the eighth are not sent
    deep10.push_back(east);
    deep10.push_back(west);

    // Each entry gives a label, the path, the view option, the flags and the expected names in
    // order. Groups come before items and names are sorted within each, so the item "Львов"
    // follows the group "Запад".
    const TreeLevel levels[] = {
        {"the types", {}, 0, 0, {"Глубокий", "Люди", "Проекты", "Регионы"}},
        {"groups first, then items", {regions.ID}, 0, 0, {"Восток", "Запад", "Львов"}},
        {"another view option and flags", {regions.ID}, 2, 8, {"Восток", "Запад", "Львов"}},
        {"a shortcut", {west, regions.ID}, 0, 0, {"Харьков"}},
        {"eight ids", deep8, 0, 0, {"Уровень 8"}},
        {"more than eight ids", deep10, 0, 0, {"Уровень 8"}},
        {"a full path has nothing below", deep9, 0, 0, {}},
    };
    expectLevels<MiscRows>(levels);

    QUERY_TREE top;
    MiscRows types;
    ASSERT_TRUE(types.Query(top));
    ASSERT_EQ(types.rows.size(), 4u);
    // Rows are in name order, so index 1 is the staff type and index 3 the regions. The reference
    // type reports no children, since it holds no elements of its own.
    EXPECT_EQ(types.rows[1].RefKind, SHORT_MISC_INFO::kRefAgents);
    EXPECT_EQ(types.rows[1].MscNo, staff.MscNo);
    EXPECT_EQ(types.rows[1].HasChildren, 0);
    EXPECT_EQ(types.rows[3].HasChildren, 1);
    EXPECT_EQ(types.rows[3].Type, SHORT_MISC_INFO::kAnalyticType);
    QUERY_TREE underWest;
    underWest.Add(DWORD(west));
    underWest.Add(DWORD(regions.ID));
    MiscRows shortcut;
    ASSERT_TRUE(shortcut.Query(underWest));
    ASSERT_EQ(shortcut.rows.size(), 1u);
    EXPECT_EQ(shortcut.rows[0].IsShortcut, 1);
    // A shortcut row carries the ID of the element it points to; IsShortcut is what tells the two
    // places apart.
    EXPECT_EQ(shortcut.rows[0].ID, kharkiv);
    EXPECT_EQ(shortcut.rows[0].MscNo, regions.MscNo);
    EXPECT_EQ(shortcut.rows[0].Type, SHORT_MISC_INFO::kItem);

    // A plain user: the east is hidden, and Kharkiv below it; the root of the misc tree is visible.
    actAsPlainUser();
    extGetAcl().EnableElement(etMisc, 0, aclVisible);
    // The same flag works both ways by its position: in the low word, as for the root above, it
    // makes an element visible, and shifted into the high word it hides the element.
    extGetAcl().EnableElement(etMisc, east, DWORD(aclVisible) << 16);
    QUERY_TREE underRegions;
    underRegions.Add(DWORD(regions.ID));
    MiscRows hidden;
    ASSERT_TRUE(hidden.Query(underRegions));
    EXPECT_EQ(hidden.names(), QStringList({"Запад", "Львов"}));
    QUERY_TREE underEast;
    underEast.Add(DWORD(east));
    underEast.Add(DWORD(regions.ID));
    MiscRows below;
    // Asking below a hidden group is not an error. The query succeeds and gives no rows, although
    // kharkiv stands there.
    ASSERT_TRUE(below.Query(underEast));
    EXPECT_TRUE(below.rows.empty());

    // The set, nested and type queries and the search do not filter.
    CSet<long> set;
    set.SetAt(east);
    set.SetAt(alpha);
    MiscRows bySet;
    ASSERT_TRUE(bySet.Query(set));
    EXPECT_EQ(bySet.ids(), std::vector<long>({east, alpha}));
    MiscRows nested;
    ASSERT_TRUE(nested.QueryNested(regions.ID));
    // The level right below the type comes first, with groups before the item, then the deeper
    // one. Kharkiv has two places by now, below east and below west, and still comes once.
    EXPECT_EQ(nested.ids(), std::vector<long>({east, west, lviv, kharkiv}));
    MiscRows all;
    ASSERT_TRUE(all.QueryTypes());
    EXPECT_EQ(all.typeRows.size(), 4u);
    QUERY_LIKE like;
    // The pattern is in lower case while the stored name starts with a capital, so the match
    // ignores case for Cyrillic too.
    like.Pattern = QStringLiteral("восток");
    CGArray<SHORT_MISC_INFO> found;
    ASSERT_TRUE(SHORT_MISC_INFO::DB_FindLike(like, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ID, east);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(MiscTest, SetsGoSevenAtATimeAndNestedElementsComeNearestFirst)
{
    const SHORT_MISC_INFO t = type(QStringLiteral("Статьи"));
    const long group = create(t, SHORT_MISC_INFO::kGroup, QStringLiteral("Все"));
    CSet<long> set;
    for (int i = 0; i < 15; ++i) {
        // The number is padded to two digits so that name order equals number order; without the
        // zero, "10" would sort before "2".
        const long id =
            create(group, t.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Статья %1").arg(i, 2, 10, QLatin1Char('0')));
        if (i < 8)
            set.SetAt(id);
    }
    set.SetAt(t.ID);
    set.SetAt(99999); // no such element
    MiscRows rows;
    ASSERT_TRUE(rows.Query(set));
    // The set has ten ids: eight items, the type and one unknown. Seven at a time they go as 7 and
    // 3, and the unknown id just gives no row, which leaves 9.
    ASSERT_EQ(rows.rows.size(), 9u); // two executions
    for (const SHORT_MISC_INFO& r : rows.rows) {
        EXPECT_TRUE(set.Lookup(r.ID));
        EXPECT_EQ(r.MscNo, t.MscNo);
        EXPECT_EQ(r.Type, r.ID == t.ID ? SHORT_MISC_INFO::kAnalyticType : SHORT_MISC_INFO::kItem);
    }

    MiscRows nested;
    ASSERT_TRUE(nested.QueryNested(t.ID));
    // The group and its 15 items make 16; the type asked about is not among its own nested
    // elements.
    ASSERT_EQ(nested.rows.size(), 16u);
    EXPECT_EQ(nested.rows[0].ID, group);
    EXPECT_EQ(nested.rows[1].Name.toQString(), QStringLiteral("Статья 00"));
    MiscRows leaf;
    ASSERT_TRUE(leaf.QueryNested(nested.rows[1].ID));
    EXPECT_TRUE(leaf.rows.empty());

    // Without an open source an empty set still succeeds: it calls nothing.
    resetDataSource();
    MiscRows none;
    EXPECT_TRUE(none.Query(CSet<long>()));
    EXPECT_TRUE(messages_.empty());
    // This set would need two executions, yet it adds one message, so the query stops at the first
    // failure. The types' query adds the second.
    EXPECT_FALSE(none.Query(set));
    EXPECT_FALSE(none.QueryTypes());
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(MiscTest, TypesComeWithTheirHiddenFlagAndWithoutAKind)
{
    const SHORT_MISC_INFO shown = type(QStringLiteral("Видимый"));
    const SHORT_MISC_INFO hidden = type(QStringLiteral("Скрытый"));
    create(shown, SHORT_MISC_INFO::kItem, QStringLiteral("Не тип"));
    ASSERT_TRUE(MISC_ATTR_INFO::DB_Hide(hidden.MscNo, true));
    // A set exists for the shown type as well, but with bit 1 instead of bit 0. Having a set or
    // some other flag must not make a type hidden.
    exec(QStringLiteral("INSERT INTO misc_attrs (msc_no, flags) VALUES (%1, 2)").arg(shown.MscNo));
    MiscRows rows;
    ASSERT_TRUE(rows.QueryTypes());
    ASSERT_EQ(rows.typeRows.size(), 2u);
    EXPECT_EQ(rows.typeRows[0].first.ID, shown.ID);
    EXPECT_FALSE(rows.typeRows[0].second);
    EXPECT_EQ(rows.typeRows[1].first.MscNo, hidden.MscNo);
    EXPECT_TRUE(rows.typeRows[1].second);
    for (const auto& [row, flag] : rows.typeRows) {
        EXPECT_EQ(row.Type, 0); // the types' query has no kind column
        EXPECT_TRUE(row.Tag.isEmpty());
    }
    // The types' query hands over its rows together with their flag, which the fixture keeps in
    // typeRows; nothing arrives through the plain row list.
    EXPECT_TRUE(rows.rows.empty());
}

TEST_P(MiscTest, TheSearchAppendsGroupsAndItemsBelowAnElementOfOneType)
{
    const SHORT_MISC_INFO cities = type(QStringLiteral("Города"));
    const SHORT_MISC_INFO streets = type(QStringLiteral("Улицы"));
    const long east = create(cities, SHORT_MISC_INFO::kGroup, QStringLiteral("Восточные города"));
    const long kharkiv = create(east, cities.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("ХАРЬКОВ"));
    const long kyiv = create(cities, SHORT_MISC_INFO::kItem, QStringLiteral("Киев 100%"));
    const long street = create(streets, SHORT_MISC_INFO::kItem, QStringLiteral("Харьковская"));
    FULL_MISC_INFO card;
    card.ID = kyiv;
    // The card is loaded before its tag is changed because a save writes the whole card and
    // refuses an empty name.
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Tag = QStringLiteral("столица");
    ASSERT_TRUE(card.DB_Save());

    struct Case {
        const char* what;
        QString pattern;
        long under;
        short number;
        long field;
        std::vector<long> ids;
    };
    // The pattern "в" below the cities finds the group, then the item beside it, then the item
    // inside the group: nearer levels first, groups before items. The pattern "город" also fits
    // the type "Города", but only the group is returned.
    const Case cases[] = {
        {"anywhere", "харьков", 0, 0, 0, {kharkiv, street}},
        {"of one type", "харьков", 0, short(cities.MscNo), 0, {kharkiv}},
        {"below a group", "ха", east, short(cities.MscNo), 0, {kharkiv}},
        {"below a type", "в", cities.ID, short(cities.MscNo), 0, {east, kyiv, kharkiv}},
        {"types are not found", "город", 0, 0, 0, {east}},
        {"by tag", "СТОЛ", 0, 0, 1, {kyiv}},
        {"a literal percent sign", "100%", 0, 0, 0, {kyiv}},
        {"an underscore is a character", "_", 0, 0, 0, {}},
        {"nothing for nothing", "", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        QUERY_LIKE like;
        like.Pattern = c.pattern;
        // Long1 is the element to search below and Short1 the type's number, with 0 meaning no
        // limit for either. Long2 picks the field: 0 searches names, 1 searches tags.
        like.Long1 = c.under;
        like.Short1 = c.number;
        like.Long2 = c.field;
        like.Short2 = 5; // not sent
        CGArray<SHORT_MISC_INFO> found;
        SHORT_MISC_INFO kept;
        // This marker stands in the array before the search. It must still be first afterwards,
        // which shows that results are appended; the loop below therefore starts at 1.
        kept.ID = -1;
        found.Add(kept);
        ASSERT_TRUE(SHORT_MISC_INFO::DB_FindLike(like, found)) << c.what;
        std::vector<long> got;
        for (size_t i = 1; i < found.size(); ++i) {
            got.push_back(found[i].ID);
            EXPECT_EQ(found[i].RefKind, 0);
            EXPECT_EQ(found[i].RefFolderID, 0);
        }
        EXPECT_EQ(found[0].ID, -1) << c.what;
        EXPECT_EQ(got, c.ids) << c.what;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(MiscTest, AnElementIsDeletedOnlyWhenNothingStandsBelowIt)
{
    const SHORT_MISC_INFO t = type(QStringLiteral("Тип"));
    const long group = create(t, SHORT_MISC_INFO::kGroup, QStringLiteral("Группа"));
    const long item = create(group, t.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Элемент"));
    // The attribute set and the access entry are made so that the deletions below have dependent
    // rows to take with them.
    MISC_ATTR_INFO attrs;
    attrs.MscNo = t.MscNo;
    attrs.String1Caption = QStringLiteral("Адрес");
    ASSERT_TRUE(attrs.DB_Save());
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("someone"), etMisc, item, aclVisible, 0));

    // An element with others below it is a plain "no" and shows nothing, even though messages are
    // asked for. The attempt to delete the group is what reports the refusal.
    EXPECT_FALSE(SHORT_MISC_INFO::DB_CanDelete(t.ID, true));
    EXPECT_FALSE(SHORT_MISC_INFO::DB_CanDelete(group, true));
    EXPECT_TRUE(SHORT_MISC_INFO::DB_CanDelete(item, true));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(SHORT_MISC_INFO::DB_Delete(group));
    EXPECT_EQ(messages_.size(), 1u);

    ASSERT_TRUE(SHORT_MISC_INFO::DB_Delete(item));
    FULL_MISC_INFO card;
    card.ID = item;
    EXPECT_EQ(card.DB_Load(), LoadResultNoRow);
    // Deleting the card also has to remove its place in the tree and its access entries, or rows
    // would remain for an ID that no longer exists.
    EXPECT_EQ(rowsOf("tree_items", 4, item), 0);
    EXPECT_EQ(rowsOf("acl_entries", 4, item), 0);
    ASSERT_TRUE(SHORT_MISC_INFO::DB_Delete(group));
    // The type takes its attribute set with it.
    ASSERT_TRUE(SHORT_MISC_INFO::DB_Delete(t.ID));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM misc_attrs")).toInt(), 0);
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetRootID(t.MscNo), 0);
    messages_.clear();
    EXPECT_FALSE(SHORT_MISC_INFO::DB_Delete(item)); // gone already
    EXPECT_EQ(messages_.size(), 1u);

    expectFailureShownOnlyWhenAsked([&](bool show) { return SHORT_MISC_INFO::DB_CanDelete(group, show); });
    EXPECT_EQ(SHORT_MISC_INFO::DB_GetRootID(1), 0);
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(MiscTest, AMoveOrAShortcutKeepsAnElementWithinItsType)
{
    const auto [regions, projects, staff, east, kharkiv, lviv, west, alpha] = sample();
    ASSERT_FALSE(HasFailure());
    const long plans = create(projects, SHORT_MISC_INFO::kGroup, QStringLiteral("Планы"));
    messages_.clear();

    // Refused: each reported once, the tree left as it was (the element's main path, no new item).
    struct Case {
        const char* what;
        bool shortcut;
        std::vector<long> source, destination;
    };
    // Source and destination run from the element up to its type, and an empty destination means
    // the top. The second case differs from the first by aiming at a group inside the other type,
    // so the type must be found from the whole path.
    const Case cases[] = {
        {"a group below another type", false, {east, regions.ID}, {projects.ID}},
        {"a subtree below another type's group", false, {east, regions.ID}, {plans, projects.ID}},
        {"an item below another type", false, {kharkiv, east, regions.ID}, {projects.ID}},
        {"a group to the top", false, {east, regions.ID}, {}},
        {"below an item", false, {kharkiv, east, regions.ID}, {lviv, regions.ID}},
        {"below a reference type", false, {lviv, regions.ID}, {staff.ID}},
        {"a type below a type", false, {projects.ID}, {regions.ID}},
        {"a shortcut below another type", true, {kharkiv, east, regions.ID}, {plans, projects.ID}},
        {"a shortcut at the top", true, {alpha, projects.ID}, {}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        const auto path = [](const std::vector<long>& ids) {
            CTreePath p;
            for (long id : ids)
                p.Add(DWORD(id));
            return p;
        };
        const bool done = c.shortcut ? iDBDoDragDropCopy(etMisc, path(c.source), path(c.destination), true)
                                     : iDBDoDragDropMove(etMisc, path(c.source), path(c.destination), false);
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
        CTreePath now;
        ASSERT_TRUE(iDBCollectPath(c.source.front(), etMisc, now));
        EXPECT_EQ(now.GetSize(), qsizetype(c.source.size())) << c.what;
        // The size check above does not stop the test on a mismatch, so the loop is bounded by
        // both lengths.
        for (qsizetype i = 0; i < now.GetSize() && i < qsizetype(c.source.size()); ++i)
            EXPECT_EQ(long(now.GetAt(i)), c.source[size_t(i)]) << c.what;
        // The count includes the main place, so 1 means that no shortcut was left behind by the
        // refused call.
        EXPECT_EQ(iDBTreeCountShortcut(etMisc, c.source.front()), 1) << c.what;
    }

    // Within its own type an element moves and gets shortcuts as before.
    messages_.clear();
    ASSERT_TRUE(iDBDoDragDropMove(etMisc, pathOf({east, regions.ID}), pathOf({west, regions.ID}), false));
    CTreePath moved;
    ASSERT_TRUE(iDBCollectPath(kharkiv, etMisc, moved));
    // Moving east takes its contents along: the path of kharkiv is now kharkiv, east, west,
    // regions, one longer than before.
    EXPECT_EQ(moved.GetSize(), 4);
    ASSERT_TRUE(iDBDoDragDropCopy(etMisc, pathOf({alpha, projects.ID}), pathOf({plans, projects.ID}), true));
    EXPECT_EQ(iDBTreeCountShortcut(etMisc, alpha), 2);
    ASSERT_TRUE(iDBDoDragDropMove(etMisc, pathOf({projects.ID}), pathOf({}), false)); // a type stays at the top
    EXPECT_TRUE(messages_.empty());
}
