// Entities on both engines: the card's round trip and NULL rules, the tree level with access
// lists, the search, id sets, nested entities and deletion.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/assets.h"
#include "data/reference/tests/entityfixture.h"

#include <algorithm>

class EntitiesTest : public EntityFixture {};
ZDB_BOTH_ENGINES(EntitiesTest);

TEST_P(EntitiesTest, ACardRoundTripsAndKeepsItsCodePlaceAndGuid)
{
    // Kinds, units and accounts are made through the fixture, so the card below can point at
    // records that exist; a save with an unknown unit or account is refused, as the end of this
    // test shows.
    const long group = entity(0, 0, QStringLiteral("Материалы"));
    const long kg = unit(QStringLiteral("кг"));
    const long materials = account(QStringLiteral("201"));
    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(group, 7, QStringLiteral("Сталь листовая"), given);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SHORT_ENTITY_INFO::DB_GetGUID(given), id);

    using Field = WStrField<102> SHORT_ENTITY_INFO::*;
    // Pointers to members let one table drive both the edit and the check after loading. The six
    // texts differ, so two columns swapped in the load or the save would show.
    const std::pair<Field, QString> texts[] = {
        {&SHORT_ENTITY_INFO::Tag, QStringLiteral("метка")},         {&SHORT_ENTITY_INFO::Cat, QStringLiteral("К-12")},
        {&SHORT_ENTITY_INFO::Nom, QStringLiteral("Н-7")},           {&SHORT_ENTITY_INFO::Art, QStringLiteral("АРТ-1")},
        {&SHORT_ENTITY_INFO::Bar, QStringLiteral("4820000000017")}, {&SHORT_ENTITY_INFO::Code, QStringLiteral("КОД-5")},
    };
    editCard(id, [&](FULL_ENTITY_INFO& card) {
        for (const auto& [field, text] : texts)
            card.*field = text;
        card.Memo = QStringLiteral("Лист 2 мм");
        card.UnitID = kg;
        card.UnSelf = 1;
        card.AccID = materials;
        card.AcSelf = 1;
        card.Type = 9; // not sent: the kind changes only through DB_ChangeType
    });
    FULL_ENTITY_INFO card;
    card.ID = id;
    // Both fields are filled with wrong values before the load, so the zeros expected below can
    // only come from DB_Load resetting them.
    card.HasChildren = 5;
    card.IsShortcut = 1;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    for (const auto& [field, text] : texts)
        EXPECT_EQ((card.*field).toQString(), text);
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Сталь листовая"));
    EXPECT_EQ(card.Memo.toQString(), QStringLiteral("Лист 2 мм"));
    EXPECT_EQ(card.Type, 7);
    EXPECT_EQ(card.UnitID, kg);
    EXPECT_EQ(card.UnSelf, 1);
    EXPECT_EQ(card.AccID, materials);
    EXPECT_EQ(card.AcSelf, 1);
    EXPECT_EQ(card.HasChildren, 0);
    EXPECT_EQ(card.IsShortcut, 0);
    EXPECT_EQ(GuidToString(card.GUID), GuidToString(given));

    // A card loaded and saved without touching the code keeps it.
    editCard(id, [](FULL_ENTITY_INFO& c) { c.Memo = QStringLiteral("другое"); });
    FULL_ENTITY_INFO again;
    again.ID = id;
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(again.Code.toQString(), QStringLiteral("КОД-5"));

    // Empty texts, no unit and clear flags are stored as NULL and read back as 0 and empty.
    editCard(id, [](FULL_ENTITY_INFO& c) {
        c.Tag = QString();
        c.Code = QString();
        c.UnitID = 0;
        c.UnSelf = 0;
        c.AccID = 0;
        c.AcSelf = 0;
    });
    // The count is 1 only when the row with this id has NULL in all six columns; a single stored 0
    // or empty string would make it 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM entities WHERE ent_id = %1 AND ent_tag IS NULL AND "
                                    "ent_code IS NULL AND ent_unit IS NULL AND ent_unself IS NULL AND "
                                    "ent_acc IS NULL AND ent_acself IS NULL")
                         .arg(id))
                  .toInt(),
              1);
    // The record still holds the tag, the unit and the flag of its previous load, so the load has
    // to overwrite them for NULL columns too, not skip those columns.
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_TRUE(again.Tag.isEmpty());
    EXPECT_EQ(again.UnitID, 0);
    EXPECT_EQ(again.AcSelf, 0);

    // Rename, kind and parent.
    ASSERT_TRUE(SHORT_ENTITY_INFO::DB_Rename(id, QStringLiteral("  Сталь  ")));
    ASSERT_TRUE(SHORT_ENTITY_INFO::DB_ChangeType(id, 8));
    ASSERT_EQ(again.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(again.Name.toQString(), QStringLiteral("Сталь"));
    EXPECT_EQ(again.Type, 8);
    // The start value is -1 because 0 is a real answer here: the parent of an entity at the top.
    long parent = -1;
    EXPECT_EQ(DB_Entity_GetParent(id, parent), LoadResultLoaded);
    EXPECT_EQ(parent, group);
    EXPECT_EQ(DB_Entity_GetParent(group, parent), LoadResultLoaded);
    EXPECT_EQ(parent, 0);
    // Set back to -1 to show that the parent stays untouched: id 0 gives a zero result, an unknown
    // id gives the no-row result, and neither call writes to it.
    parent = -1;
    EXPECT_EQ(DB_Entity_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(DB_Entity_GetParent(99999, parent), LoadResultNoRow);
    EXPECT_EQ(parent, -1);
    CTreePath path;
    ASSERT_TRUE(iDBCollectPath(id, etEntity, path));
    EXPECT_EQ(path.GetSize(), 2);

    // A zero GUID lets the book make one of its own.
    FULL_ENTITY_INFO other;
    // The fixture's entity() passes GUID_NULL, so the GUID loaded here was made during creation,
    // and the lookup must accept it like a given one.
    other.ID = entity(0, 5, QStringLiteral("Без GUID"));
    ASSERT_EQ(other.DB_Load(), LoadResultLoaded);
    EXPECT_NE(GuidToString(other.GUID), GuidToString(GUID_NULL));
    EXPECT_EQ(SHORT_ENTITY_INFO::DB_GetGUID(other.GUID), other.ID);
    ::GUID unknown{};
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(SHORT_ENTITY_INFO::DB_GetGUID(unknown), 0);

    // Loads of nothing: ID 0 calls nothing; a missing id leaves the record as it was.
    FULL_ENTITY_INFO none;
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    // Checked before the refusals begin: the unknown GUID, the unknown parent and the missing card
    // are answers and leave no message.
    EXPECT_TRUE(messages_.empty());

    // Refusals are reported once each and give the failure value.
    EXPECT_EQ(SHORT_ENTITY_INFO::DB_CreateNew(99999, 7, QStringLiteral("Сирота"), GUID_NULL), 0);
    EXPECT_EQ(SHORT_ENTITY_INFO::DB_CreateNew(0, 7, QStringLiteral("Двойник"), given), 0);
    EXPECT_FALSE(SHORT_ENTITY_INFO::DB_Rename(id, QStringLiteral("   ")));
    EXPECT_FALSE(SHORT_ENTITY_INFO::DB_ChangeType(99999, 7));
    // One field is spoilt at a time. The unit is put back before the account is changed, so the
    // second refusal can only come from the account.
    again.UnitID = 99999; // no such unit
    EXPECT_FALSE(again.DB_Save());
    again.UnitID = kg;
    again.AccID = 99999; // no such account
    EXPECT_FALSE(again.DB_Save());
    none.ID = 99999;
    EXPECT_FALSE(none.DB_Save());
    // Two creations, the rename, the change of kind and three saves make seven messages, one per
    // refused call.
    EXPECT_EQ(messages_.size(), 7u);
}

TEST_P(EntitiesTest, TheTreeGivesOneLevelWithGroupsFirstAndHidesWhatTheAccessListsHide)
{
    // Kinds 0 and 1 are listed as groups in the levels below, 20 as a plain entity. The boxes are
    // made after the bread and the apples and still come before them, so the order of creation
    // does not decide.
    const long goods = entity(0, 0, QStringLiteral("Товары"));
    const long services = entity(goods, 1, QStringLiteral("Услуги"));
    const long repair = entity(services, 20, QStringLiteral("Ремонт"));
    const long bread = entity(goods, 20, QStringLiteral("Хлеб"));
    const long apples = entity(goods, 20, QStringLiteral("Яблоки"));
    const long boxes = entity(goods, 0, QStringLiteral("Ящики"));
    const long other = entity(0, 0, QStringLiteral("Прочее"));
    const long nails = entity(other, 20, QStringLiteral("Гвозди"));
    // The paths run from the element up to the top, so the first names the nails inside their own
    // group. The copy gives the same entity a second place under goods, which its row there marks
    // with IsShortcut 1.
    ASSERT_TRUE(iDBDoDragDropCopy(etEntity, pathOf({nails, other}), pathOf({goods}), true));
    const long pcs = unit(QStringLiteral("шт"));
    const long goodsAccount = account(QStringLiteral("281"));
    editCard(bread, [&](FULL_ENTITY_INFO& c) {
        c.Cat = QStringLiteral("К1");
        c.UnitID = pcs;
        c.UnSelf = 1;
        c.AccID = goodsAccount;
        c.AcSelf = 1;
    });

    // (Depth and long paths: elementtrees_test.cpp.)
    const TreeLevel levels[] = {
        {"top", {}, 0, 0, {"Прочее", "Товары"}},
        {"groups of both kinds first, shortcuts too", {goods}, 0, 0, {"Услуги", "Ящики", "Гвозди", "Хлеб", "Яблоки"}},
        {"view option and flags change no row", {goods}, 3, 1, {"Услуги", "Ящики", "Гвозди", "Хлеб", "Яблоки"}},
        {"two levels down", {services, goods}, 0, 0, {"Ремонт"}},
    };
    expectLevels<EntityRows>(levels);

    QUERY_TREE underGoods;
    underGoods.Add(DWORD(goods));
    EntityRows rows;
    ASSERT_TRUE(rows.Query(underGoods));
    ASSERT_EQ(rows.rows.size(), 5u);
    const SHORT_ENTITY_INFO &servicesRow = rows.rows[0], &boxesRow = rows.rows[1], &nailsRow = rows.rows[2],
                            &breadRow = rows.rows[3];
    EXPECT_EQ(servicesRow.HasChildren, 1);
    EXPECT_EQ(servicesRow.Type, 1);
    EXPECT_EQ(boxesRow.HasChildren, 0);
    EXPECT_EQ(nailsRow.IsShortcut, 1);
    EXPECT_EQ(breadRow.IsShortcut, 0);
    EXPECT_EQ(breadRow.Cat.toQString(), QStringLiteral("К1"));
    EXPECT_EQ(breadRow.UnitID, pcs);
    EXPECT_EQ(breadRow.UnSelf, 1);
    EXPECT_EQ(breadRow.AccID, goodsAccount);
    EXPECT_EQ(breadRow.AcSelf, 1);
    EXPECT_TRUE(breadRow.Memo.isEmpty());
    EXPECT_EQ(rows.rows[4].ID, apples);
    // The apples come right after the bread, which has a unit, so the 0 also shows that no value
    // is carried over from the row before.
    EXPECT_EQ(rows.rows[4].UnitID, 0);

    // A plain user: the services group is hidden, and what lies below it with it.
    actAsPlainUser();
    // Visibility given on element 0 reaches the whole tree. The same flag moved to the upper 16
    // bits takes it away from one element, and the queries below show that this also covers what
    // lies under it.
    extGetAcl().EnableElement(etEntity, 0, aclVisible);
    extGetAcl().EnableElement(etEntity, services, DWORD(aclVisible) << 16);
    EntityRows hidden;
    ASSERT_TRUE(hidden.Query(underGoods));
    EXPECT_EQ(hidden.names(), QStringList({"Ящики", "Гвозди", "Хлеб", "Яблоки"}));
    QUERY_TREE underServices;
    underServices.Add(DWORD(services));
    underServices.Add(DWORD(goods));
    EntityRows below;
    ASSERT_TRUE(below.Query(underServices));
    EXPECT_TRUE(below.rows.empty());
    // Sets and nested entities are not filtered.
    CSet<long> set;
    set.SetAt(repair);
    // Both queries add to the same rows, which EntityRows does not clear, so the repair is listed
    // twice: once from the set and once from below the services.
    ASSERT_TRUE(below.Query(set));
    ASSERT_TRUE(below.QueryNested(services));
    EXPECT_EQ(below.names(), QStringList({"Ремонт", "Ремонт"}));
    EXPECT_NE(boxes, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(EntitiesTest, TheSearchTakesFieldModeAndRootAndJudgesEachRowByItsOwnPath)
{
    const long open = entity(0, 0, QStringLiteral("Открытые"));
    const long closed = entity(0, 0, QStringLiteral("Закрытые"));
    const long inner = entity(open, 0, QStringLiteral("Внутри"));
    // The two bolts differ in letter case and lie in different groups, so a pattern that finds
    // both shows that case is ignored, while the root or the access list can part them.
    const long a = entity(open, 20, QStringLiteral("Болт М8"));
    const long b = entity(closed, 20, QStringLiteral("БОЛТ М10"));
    const long c = entity(inner, 20, QStringLiteral("Гайка 100% латунь"));
    editCard(c, [](FULL_ENTITY_INFO& card) {
        card.Tag = QStringLiteral("крепёж");
        card.Cat = QStringLiteral("CAT-9");
        card.Nom = QStringLiteral("NOM-9");
        card.Art = QStringLiteral("ART-9");
        card.Bar = QStringLiteral("4820000000099");
        card.Code = QStringLiteral("Г-9");
    });

    // Fields 0 to 5 search Name, Tag, Cat, Nom, Art and Bar in this order. Mode 0 matches anywhere
    // in the text, 1 at its start and 2 the whole text; root 0 is the whole tree.
    struct Case {
        QString pattern;
        short field, mode;
        long root;
        std::vector<long> ids;
    };
    // So "м8" finds the first bolt anywhere in the name but not at its start. As wildcards, "0%л"
    // would match "100% латунь" across the space and "_" would match every name. An empty pattern
    // finds nothing instead of everything.
    const Case cases[] = {
        {"болт", 0, 0, 0, {b, a}},   {"БОЛТ М", 0, 1, 0, {b, a}}, {"м8", 0, 0, 0, {a}},
        {"м8", 0, 1, 0, {}},         {"болт м8", 0, 2, 0, {a}},   {"болт", 0, 2, 0, {}},
        {"100%", 0, 0, 0, {c}},      {"0%л", 0, 0, 0, {}}, // % is a character, not a wildcard
        {"_", 0, 0, 0, {}},          {"крепёж", 1, 2, 0, {c}},    {"cat", 2, 1, 0, {c}},
        {"nom-9", 3, 2, 0, {c}},     {"art", 4, 0, 0, {c}},       {"482", 5, 1, 0, {c}},
        {"cat", 0, 0, 0, {}},        {"болт", 0, 0, open, {a}},   {"гайка", 0, 0, open, {c}}, // anywhere below the root
        {"гайка", 0, 0, closed, {}}, {"", 0, 0, 0, {}},
    };
    for (const Case& k : cases) {
        QUERY_LIKE q;
        q.Pattern = k.pattern;
        q.Short1 = k.field;
        q.Short2 = k.mode;
        q.Long1 = k.root;
        q.Long2 = 77; // not sent
        EntityRows rows;
        ASSERT_TRUE(rows.Query(q)) << k.pattern.toStdString();
        EXPECT_EQ(rows.ids(), k.ids) << k.pattern.toStdString() << " field " << k.field << " mode " << k.mode;
    }
    // With just the pattern set, the defaults search the names. The row found by name brings the
    // card's code and barcode along.
    QUERY_LIKE byCode;
    byCode.Pattern = QStringLiteral("гайка");
    EntityRows found;
    ASSERT_TRUE(found.Query(byCode));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].Code.toQString(), QStringLiteral("Г-9"));
    EXPECT_EQ(found.rows[0].Bar.toQString(), QStringLiteral("4820000000099"));

    // A plain user who may not see the closed group finds nothing in it.
    actAsPlainUser();
    extGetAcl().EnableElement(etEntity, 0, aclVisible);
    extGetAcl().EnableElement(etEntity, closed, DWORD(aclVisible) << 16);
    QUERY_LIKE q;
    q.Pattern = QStringLiteral("болт");
    EntityRows rows;
    ASSERT_TRUE(rows.Query(q));
    EXPECT_EQ(rows.ids(), std::vector<long>({a}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(EntitiesTest, SetsGoSevenAtATimeAndNestedEntitiesComeNearestFirst)
{
    const long group = entity(0, 0, QStringLiteral("Все"));
    const long kg = unit(QStringLiteral("кг"));
    CSet<long> set;
    for (int i = 0; i < 15; ++i) {
        const long id = entity(group, 20, QStringLiteral("Товар %1").arg(i, 2, 10, QLatin1Char('0')));
        if (i < 8)
            set.SetAt(id);
        if (i == 0)
            editCard(id, [&](FULL_ENTITY_INFO& c) {
                c.UnitID = kg;
                c.UnSelf = 1;
                c.Memo = QStringLiteral("не в наборе");
            });
    }
    // Nine ids at seven a time make one full run and a second with two. The unknown id gives no
    // row and no error, so eight rows are expected.
    set.SetAt(99999); // no such entity
    EntityRows rows;
    ASSERT_TRUE(rows.Query(set));
    ASSERT_EQ(rows.rows.size(), 8u); // two executions
    for (const SHORT_ENTITY_INFO& r : rows.rows) {
        EXPECT_TRUE(set.Lookup(r.ID));
        EXPECT_EQ(r.Type, 20);
        // Rows of a set leave the memo out, even for the first entity, whose card has one.
        EXPECT_TRUE(r.Memo.isEmpty());
    }
    EXPECT_EQ(rows.rows[0].UnitID, kg);
    EXPECT_EQ(rows.rows[0].UnSelf, 1);

    // Nested: every entity below, once, nearest first, shortcuts too.
    const long kit = entity(0, 0, QStringLiteral("Комплект"));
    const long part = entity(kit, 0, QStringLiteral("Узел"));
    const long screw = entity(part, 20, QStringLiteral("Винт"));
    const long frame = entity(kit, 20, QStringLiteral("Рама"));
    // The screw now has two places under the kit: two levels down inside the part and, as a
    // shortcut, directly below.
    ASSERT_TRUE(iDBDoDragDropCopy(etEntity, pathOf({screw, part, kit}), pathOf({kit}), true));
    EntityRows nested;
    ASSERT_TRUE(nested.QueryNested(kit));
    EXPECT_EQ(nested.names(), QStringList({"Винт", "Рама", "Узел"})); // the screw is also right below, as a shortcut
    // This query hands over each entity with its distance from the root asked for. The screw comes
    // once, with the nearer distance 1 and not the 2 of its place inside the part.
    struct Pairs : DBC_ENTITY_NESTED {
        std::vector<std::pair<long, long>> rows;
        void OnRow(long first, long second) override { rows.emplace_back(first, second); }
    } pairs;
    ASSERT_TRUE(pairs.Query(kit));
    const std::vector<std::pair<long, long>> expected{{part, 1}, {screw, 1}, {frame, 1}};
    auto got = pairs.rows;
    std::sort(got.begin(), got.end());
    auto want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EntityRows leaf;
    ASSERT_TRUE(leaf.QueryNested(frame));
    EXPECT_TRUE(leaf.rows.empty());

    // Without an open source an empty set still succeeds: it calls nothing.
    resetDataSource();
    EntityRows none;
    EXPECT_TRUE(none.Query(CSet<long>()));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(none.Query(set));
    EXPECT_FALSE(none.QueryNested(kit));
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(EntitiesTest, AnEntityIsDeletedOnlyWithoutChildrenAndTakesItsCardAndUnits)
{
    const long group = entity(0, 0, QStringLiteral("Основные средства"));
    const long lathe = entity(group, 1006, QStringLiteral("Станок"));
    const long box = unit(QStringLiteral("ящ"));
    // The access entry, the asset card and the unit each leave a row for the lathe, and none of
    // them prevents its deletion.
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("someone"), etEntity, lathe, aclVisible, 0));
    ASSET_INFO card;
    card.EntID = lathe;
    card.Code = QStringLiteral("ОС-1");
    ASSERT_TRUE(card.DB_Save());
    ENT_UNIT_INFO eu;
    eu.EntID = lathe;
    eu.UnitID = box;
    eu.Num = money(10000);
    eu.Denom = money(10000);
    ASSERT_TRUE(eu.DB_Update());

    // The group still holds the lathe. The question answers false without a message even when told
    // to show, while the deletion is refused with one.
    EXPECT_FALSE(SHORT_ENTITY_INFO::DB_CanDelete(group, true));
    EXPECT_TRUE(SHORT_ENTITY_INFO::DB_CanDelete(lathe, true));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(SHORT_ENTITY_INFO::DB_Delete(group));
    EXPECT_EQ(messages_.size(), 1u);

    // Batches, recipes and recipe components keep their entity.
    const long bread = entity(0, 20, QStringLiteral("Хлеб"));
    const long flour = entity(0, 20, QStringLiteral("Мука"));
    exec(QStringLiteral("INSERT INTO recipes (ent_id) VALUES (%1)").arg(bread));
    const int recipe = scalar(QStringLiteral("SELECT rc_id FROM recipes WHERE ent_id = %1").arg(bread)).toInt();
    struct Kept {
        const char* what;
        QString insert, remove;
    };
    // Each insert makes one row that names the flour and each remove takes it away. The second
    // remove is limited to the flour's recipe, since the third case still needs the recipe of the
    // bread.
    const Kept kept[] = {
        {"a batch", QStringLiteral("INSERT INTO series (ent_id) VALUES (%1)").arg(flour),
         QStringLiteral("DELETE FROM series")},
        {"a recipe", QStringLiteral("INSERT INTO recipes (ent_id) VALUES (%1)").arg(flour),
         QStringLiteral("DELETE FROM recipes WHERE ent_id = %1").arg(flour)},
        {"a recipe's component",
         QStringLiteral("INSERT INTO recipe_entries (rc_id, ent_id, re_qty) VALUES (%1, %2, 10000)").arg(recipe).arg(flour),
         QStringLiteral("DELETE FROM recipe_entries")},
    };
    for (const Kept& k : kept) {
        messages_.clear();
        exec(k.insert);
        EXPECT_FALSE(SHORT_ENTITY_INFO::DB_CanDelete(flour, true)) << k.what;
        EXPECT_FALSE(SHORT_ENTITY_INFO::DB_Delete(flour)) << k.what;
        EXPECT_EQ(messages_.size(), 1u) << k.what;
        exec(k.remove);
        EXPECT_TRUE(SHORT_ENTITY_INFO::DB_CanDelete(flour, true)) << k.what;
    }
    messages_.clear();

    ASSERT_TRUE(SHORT_ENTITY_INFO::DB_Delete(lathe));
    for (const char* table : {"entities", "assets", "entity_units"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE ent_id = %2").arg(QLatin1String(table)).arg(lathe))
                      .toInt(),
                  0)
            << table;
    // The access row written by SetFlags above and the place in the tree must go with the entity
    // as well.
    for (const char* table : {"tree_items", "acl_entries"})
        EXPECT_EQ(rowsOf(table, 3, lathe), 0) << table;
    EXPECT_TRUE(UNIT_INFO::DB_CanDelete(box)); // the entity's unit no longer holds the unit
    EXPECT_TRUE(SHORT_ENTITY_INFO::DB_Delete(group));
    messages_.clear();
    EXPECT_FALSE(SHORT_ENTITY_INFO::DB_Delete(group)); // gone already
    EXPECT_EQ(messages_.size(), 1u);

    expectFailureShownOnlyWhenAsked([&](bool show) { return SHORT_ENTITY_INFO::DB_CanDelete(lathe, show); });
}
