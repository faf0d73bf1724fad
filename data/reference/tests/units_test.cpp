// Units of measure on both engines: the list with its save rules and deletion, and the units of
// an entity with their positions, coefficients and swaps.

#include "data/reference/tests/entityfixture.h"
#include "data/session/messages.h"

class UnitsTest : public EntityFixture {};
ZDB_BOTH_ENGINES(UnitsTest);

TEST_P(UnitsTest, AUnitGetsItsIdOnceAndKeepsItsGuid)
{
    UNIT_INFO kg;
    kg.ShortName = QStringLiteral("кг");
    kg.Name = QStringLiteral("Килограмм");
    kg.Memo = QStringLiteral("масса");
    kg.Tag = QStringLiteral("М");
    ASSERT_TRUE(kg.DB_Save());
    ASSERT_NE(kg.ID, 0);
    const long kgId = kg.ID;

    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    UNIT_INFO pcs;
    pcs.ShortName = QStringLiteral("шт");
    pcs.GUID = given;
    ASSERT_TRUE(pcs.DB_Save());
    EXPECT_EQ(UNIT_INFO::DB_GetGUID(given), pcs.ID);

    // Saving again keeps the id and, when no GUID is sent, the stored GUID.
    kg.Name = QString();
    kg.ShortName = QStringLiteral("КГ");
    ASSERT_TRUE(kg.DB_Save());
    EXPECT_EQ(kg.ID, kgId);
    pcs.GUID = GUID_NULL;
    pcs.Name = QStringLiteral("Штука");
    ASSERT_TRUE(pcs.DB_Save());
    EXPECT_EQ(UNIT_INFO::DB_GetGUID(given), pcs.ID);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM units WHERE unit_id = %1 AND unit_name IS NULL").arg(kgId)).toInt(),
        1);

    UnitRows rows;
    ASSERT_TRUE(rows.QueryAll());
    ASSERT_EQ(rows.rows.size(), 2u);
    const UNIT_INFO &first = rows.rows[0], &second = rows.rows[1];
    EXPECT_EQ(first.ID, kgId); // by short name
    EXPECT_EQ(first.ShortName.toQString(), QStringLiteral("КГ"));
    EXPECT_TRUE(first.Name.isEmpty());
    EXPECT_EQ(first.Memo.toQString(), QStringLiteral("масса"));
    EXPECT_EQ(first.Tag.toQString(), QStringLiteral("М"));
    EXPECT_NE(GuidToString(first.GUID), GuidToString(GUID_NULL));
    EXPECT_EQ(second.Name.toQString(), QStringLiteral("Штука"));
    EXPECT_EQ(GuidToString(second.GUID), GuidToString(given));
    ::GUID unknown{};
    ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
    EXPECT_EQ(UNIT_INFO::DB_GetGUID(unknown), 0);
    EXPECT_TRUE(messages_.empty());

    // Refusals leave the record as it was: no short name, a GUID another unit has, a lost id.
    UNIT_INFO blank;
    blank.Name = QStringLiteral("Без сокращения");
    EXPECT_FALSE(blank.DB_Save());
    EXPECT_EQ(blank.ID, 0);
    UNIT_INFO twin;
    twin.ShortName = QStringLiteral("т");
    twin.GUID = given;
    EXPECT_FALSE(twin.DB_Save());
    EXPECT_EQ(twin.ID, 0);
    UNIT_INFO lost;
    lost.ID = 99999;
    lost.ShortName = QStringLiteral("м");
    EXPECT_FALSE(lost.DB_Save());
    EXPECT_EQ(lost.ID, 99999);
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_P(UnitsTest, AUnitInUseIsNotDeleted)
{
    const long kg = unit(QStringLiteral("кг")), box = unit(QStringLiteral("ящ")), litre = unit(QStringLiteral("л"));
    const long apples = entity(0, 20, QStringLiteral("Яблоки"));
    editCard(apples, [&](FULL_ENTITY_INFO& c) { c.UnitID = kg; });
    ENT_UNIT_INFO eu;
    eu.EntID = apples;
    eu.UnitID = box;
    eu.Num = money(200000);
    eu.Denom = money(10000);
    ASSERT_TRUE(eu.DB_Update());

    EXPECT_FALSE(UNIT_INFO::DB_CanDelete(kg)); // an entity's base unit
    EXPECT_FALSE(UNIT_INFO::DB_CanDelete(box)); // a further unit of an entity
    EXPECT_TRUE(UNIT_INFO::DB_CanDelete(litre));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(UNIT_INFO::DB_Delete(kg));
    EXPECT_FALSE(UNIT_INFO::DB_Delete(box));
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(UNIT_INFO::DB_Delete(litre));
    EXPECT_FALSE(UNIT_INFO::DB_Delete(litre)); // gone already
    EXPECT_EQ(messages_.size(), 3u);
    UnitRows rows;
    ASSERT_TRUE(rows.QueryAll());
    EXPECT_EQ(rows.rows.size(), 2u);

    resetDataSource();
    EXPECT_FALSE(UNIT_INFO::DB_CanDelete(litre)); // always reported
    EXPECT_EQ(messages_.size(), 4u);
}

TEST_P(UnitsTest, AnEntitysUnitsKeepTheirPlacesThroughUpdatesSwapsAndDeletions)
{
    const long flour = entity(0, 20, QStringLiteral("Мука"));
    const long sugar = entity(0, 20, QStringLiteral("Сахар"));
    const long bag = unit(QStringLiteral("мешок")), pack = unit(QStringLiteral("пачка")), ton = unit(QStringLiteral("т"));

    // New rows go to the end of the list whatever position they carry; a new record carries 1.
    std::vector<ENT_UNIT_INFO> rows(3);
    const std::pair<long, qint64> made[] = {{bag, 500000}, {pack, 10000}, {ton, 10000000}};
    for (size_t i = 0; i < 3; ++i) {
        ENT_UNIT_INFO& r = rows[i];
        EXPECT_EQ(r.OrderNo, 1);
        r.EntID = flour;
        r.UnitID = made[i].first;
        r.Num = money(made[i].second);
        r.Denom = COleVariant(LONG(2)); // any number goes as money
        ASSERT_TRUE(r.DB_Update());
        EXPECT_NE(r.ID, 0);
        EXPECT_EQ(r.OrderNo, long(i) + 1);
    }
    EntUnitRows list;
    ASSERT_TRUE(list.QueryEntity(flour));
    EXPECT_EQ(list.units(), (std::vector<long>{bag, pack, ton}));
    for (const ENT_UNIT_INFO& r : list.rows) {
        EXPECT_EQ(r.EntID, flour); // not a column: the entity asked for
        EXPECT_EQ(r.Denom.vt, VT_CY);
        EXPECT_EQ(r.Denom.cyVal.int64, 20000);
    }
    EXPECT_EQ(list.rows[0].Num.cyVal.int64, 500000);
    EXPECT_EQ(list.rows[2].OrderNo, 3);

    // An update changes the coefficient and keeps id and place.
    rows[0].Num = money(250000);
    rows[0].OrderNo = 3;
    ASSERT_TRUE(rows[0].DB_Update());
    EXPECT_EQ(rows[0].OrderNo, 1);
    ASSERT_TRUE(ENT_UNIT_INFO::DB_Swap(rows[0].ID, rows[2].ID));
    EntUnitRows swapped;
    ASSERT_TRUE(swapped.QueryEntity(flour));
    EXPECT_EQ(swapped.units(), (std::vector<long>{ton, pack, bag}));
    EXPECT_EQ(swapped.rows[2].Num.cyVal.int64, 250000);
    ASSERT_TRUE(ENT_UNIT_INFO::DB_Delete(rows[2].ID)); // the first place: the rest move up
    EntUnitRows after;
    ASSERT_TRUE(after.QueryEntity(flour));
    EXPECT_EQ(after.units(), (std::vector<long>{pack, bag}));
    EXPECT_EQ(after.rows[0].OrderNo, 1);
    EXPECT_EQ(after.rows[1].OrderNo, 2);
    EntUnitRows empty;
    ASSERT_TRUE(empty.QueryEntity(sugar));
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(messages_.empty());

    // Refusals, each reported once, leave the record as it was.
    ENT_UNIT_INFO other;
    other.EntID = sugar;
    other.UnitID = bag;
    other.Num = other.Denom = money(10000);
    ASSERT_TRUE(other.DB_Update());
    struct Case {
        const char* what;
        long id, entity, unit;
        COleVariant num, denom;
    };
    const Case cases[] = {
        {"zero denominator", 0, flour, ton, money(10000), money(0)},
        {"negative numerator", 0, flour, ton, money(-10000), money(10000)},
        {"a numerator that is no number", 0, flour, ton, COleVariant(QStringLiteral("много")), money(10000)},
        {"no numerator", 0, flour, ton, COleVariant(), money(10000)},
        {"the unit twice", 0, flour, bag, money(10000), money(10000)},
        {"no such unit", 0, flour, 99999, money(10000), money(10000)},
        {"no such entity", 0, 99999, ton, money(10000), money(10000)},
    };
    for (const Case& c : cases) {
        messages_.clear();
        ENT_UNIT_INFO r;
        r.ID = c.id;
        r.EntID = c.entity;
        r.UnitID = c.unit;
        r.Num = c.num;
        r.Denom = c.denom;
        EXPECT_FALSE(r.DB_Update()) << c.what;
        EXPECT_EQ(r.ID, c.id) << c.what;
        EXPECT_EQ(r.OrderNo, 1) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
    }
    messages_.clear();
    EXPECT_FALSE(ENT_UNIT_INFO::DB_Swap(other.ID, rows[1].ID)); // rows of two entities
    EXPECT_FALSE(ENT_UNIT_INFO::DB_Swap(99999, rows[1].ID));
    EXPECT_FALSE(ENT_UNIT_INFO::DB_Delete(99999));
    EXPECT_EQ(messages_.size(), 3u);

    // A row another user deleted gives no row back: a failure with the generic message, the
    // record untouched.
    messages_.clear();
    ENT_UNIT_INFO gone = rows[1];
    ASSERT_TRUE(ENT_UNIT_INFO::DB_Delete(gone.ID));
    const long goneId = gone.ID;
    gone.OrderNo = 7;
    EXPECT_FALSE(gone.DB_Update());
    EXPECT_EQ(gone.ID, goneId);
    EXPECT_EQ(gone.OrderNo, 7);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, DbLoadString(IDS_DB_NO_ERROR_INFO));
}
