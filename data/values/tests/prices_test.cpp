// Price lists, their kinds in order, dated prices and access to the lists, on both engines.

#include "data/access/acl.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/tests/dbfixture.h"
#include "data/values/prices.h"

#include <gtest/gtest.h>

namespace prices_test {

// Query is the data set class to derive from and Row the argument of its OnRow. Rows are copied,
// so they outlive the query.
template <class Query, class Row>
struct Kept : Query {
    std::vector<Row> rows;
    void OnRow(Row& row) override { rows.push_back(row); }
};

COleVariant money(long units)
{
    return COleVariant(COleCurrency(units, 0));
}

// Each test starts with one currency and one price list. The currency is saved first because
// kind() needs its id.
class PricesTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
        CURRENCY_INFO uah;
        uah.ShortName = QStringLiteral("грн");
        uah.Denom = 1;
        ASSERT_TRUE(uah.DB_Save());
        currency_ = uah.ID;
        PRICE_LIST_INFO list;
        list.Name = QStringLiteral("Розница");
        ASSERT_TRUE(list.DB_Update());
        list_ = list.ID;
    }

    long kind(const QString& name)
    {
        PRICE_ITEM_INFO k;
        k.Name = name;
        k.CurrencyID = currency_;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns long.
        EXPECT_TRUE(k.DB_Update());
        return k.ID;
    }

    long currency_ = 0, list_ = 0;
};

TEST_P(PricesTest, ThePriceOnADateIsTheLatestOnOrBeforeIt)
{
    const long item = SHORT_ENTITY_INFO::DB_CreateNew(0, 2, QStringLiteral("Товар"), GUID_NULL);
    ASSERT_NE(item, 0);
    PRICE_ITEM_INFO retail;
    retail.ID = kind(QStringLiteral("Цена"));
    ASSERT_TRUE(retail.DB_InsertToPrice(list_));

    PRICE_BODY_INFO price;
    price.EntityID = item;
    price.PriceKindID = retail.ID;
    // Two dated prices split the month into three parts: nothing before the 10th, 100 from the
    // 10th to the 19th and 150 from the 20th on.
    for (auto [d, amount] : {std::pair{10, 100L}, {20, 150L}}) {
        price.Date = COleVariant(COleDateTime(2024, 1, d, 0, 0, 0));
        price.Price = money(amount);
        ASSERT_TRUE(price.DB_SetSingle(list_));
    }
    // (day asked, price expected; 0 for none)
    for (auto [d, expected] : {std::pair{9, 0L}, {10, 100L}, {19, 100L}, {20, 150L}, {31, 150L}}) {
        // The prices start at midnight and the question is put at noon, so a price already holds
        // on its own first day.
        price.Date = COleVariant(COleDateTime(2024, 1, d, 12, 0, 0));
        ASSERT_TRUE(price.DB_QuerySingle(list_));
        EXPECT_EQ(price.Price.vt, VT_CY);
        // Amounts are in ten-thousandths, so 100 reads as 1000000. On the 9th the query still
        // succeeds and gives a zero of type VT_CY, not a NULL.
        EXPECT_EQ(price.Price.cyVal.int64, expected * 10000) << d;
    }
    Kept<DBC_PRICEBODY, PRICE_BODY_INFO> history;
    ASSERT_TRUE(history.QueryHistory(list_, retail.ID, item));
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0].Price.cyVal.int64, 1500000); // the latest first

    Kept<DBC_PRICEBODY, PRICE_BODY_INFO> folder;
    // The 15th lies between the two dates, so the price of the 10th is expected.
    ASSERT_TRUE(folder.Query({list_, 0, COleDateTime(2024, 1, 15, 0, 0, 0)}));
    ASSERT_EQ(folder.rows.size(), 1u);
    EXPECT_EQ(folder.rows[0].EntityID, item);
    EXPECT_EQ(folder.rows[0].Price.cyVal.int64, 1000000);

    Kept<DBC_PRICE_SHEET, PRICE_SHEET_ROW> sheet;
    // The values follow the field order of the struct: list, date, folder, whole subtree. On 1
    // February the later price, 150, holds.
    ASSERT_TRUE(sheet.Query({list_, COleDateTime(2024, 2, 1, 0, 0, 0), 0, true}));
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].C, item);
    EXPECT_EQ(sheet.rows[0].Amount, COleCurrency(150, 0));

    // Deleting the price of the 20th brings back the one of the 10th; an entry edits by its id.
    price.Date = COleVariant(COleDateTime(2024, 1, 20, 0, 0, 0));
    ASSERT_TRUE(price.DB_DeleteSingle(list_));
    ASSERT_TRUE(price.DB_QuerySingle(list_));
    EXPECT_EQ(price.Price.cyVal.int64, 1000000);
    // The history was read before the deletion, but its second row is the price of the 10th, which
    // still exists, so its id can be used.
    ASSERT_TRUE(PRICE_BODY_INFO::DB_Edit(history.rows[1].ID, COleCurrency(99, 0)));
    ASSERT_TRUE(price.DB_QuerySingle(list_));
    EXPECT_EQ(price.Price.cyVal.int64, 990000);
    EXPECT_TRUE(messages_.empty());

    // A new entry by DB_Update gets its id; a second one for the same day is refused and keeps 0.
    PRICE_BODY_INFO entry;
    entry.EntityID = item;
    entry.PriceKindID = retail.ID;
    entry.Date = COleVariant(COleDateTime(2024, 2, 1, 0, 0, 0));
    entry.Price = money(7);
    ASSERT_TRUE(entry.DB_Update(list_));
    EXPECT_NE(entry.ID, 0);
    PRICE_BODY_INFO twin = entry;
    // The id is cleared so that the update tries to add an entry and does not change the one it
    // was copied from.
    twin.ID = 0;
    EXPECT_FALSE(twin.DB_Update(list_));
    EXPECT_EQ(twin.ID, 0);
    EXPECT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(PRICE_BODY_INFO::DB_Delete(entry.ID));
    EXPECT_FALSE(PRICE_BODY_INFO::DB_Delete(entry.ID));
}

TEST_P(PricesTest, KindsKeepTheirOrderSwapAndCloseUp)
{
    std::vector<PRICE_ITEM_INFO> kinds(3);
    for (size_t i = 0; i < kinds.size(); ++i) {
        kinds[i].ID = kind(QStringLiteral("Вид %1").arg(i));
        ASSERT_TRUE(kinds[i].DB_InsertToPrice(list_));
        // Positions count from 1, and each new kind goes to the end: 1, 2, 3.
        EXPECT_EQ(kinds[i].Position, long(i) + 1);
    }
    // A kind is included once: refused and reported once.
    PRICE_ITEM_INFO again = kinds[0];
    EXPECT_FALSE(again.DB_InsertToPrice(list_));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(again.LinkID, kinds[0].LinkID);

    // Both calls take the ids of list entries, not of kinds. The swap turns the order 0, 1, 2 into
    // 2, 1, 0. Removing kind 1 from the middle then moves kind 0 from position 3 to 2.
    ASSERT_TRUE(PRICE_ITEM_INFO::DB_Swap(kinds[0].LinkID, kinds[2].LinkID));
    ASSERT_TRUE(PRICE_ITEM_INFO::DB_DeleteFromPrice(kinds[1].LinkID));
    Kept<DBC_PRICENAME, PRICE_ITEM_INFO> inList;
    ASSERT_TRUE(inList.QueryPrice(list_));
    ASSERT_EQ(inList.rows.size(), 2u);
    EXPECT_EQ(inList.rows[0].ID, kinds[2].ID);
    EXPECT_EQ(inList.rows[0].Position, 1);
    EXPECT_EQ(inList.rows[1].ID, kinds[0].ID);
    EXPECT_EQ(inList.rows[1].Position, 2);
    QMap<long, long> order;
    ASSERT_TRUE(DBC_PRICE_SHEET::GetPriceOrder(list_, order));
    EXPECT_EQ(order.value(kinds[0].ID), 2);

    // Unit 0 and an empty tag are kept as NULL; a list's NULL flags read as not default.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM price_kinds WHERE unit_id IS NULL AND pk_tag IS NULL").toInt(), 3);
    Kept<DBC_PRICE_LISTS, PRICE_LIST_INFO> lists;
    ASSERT_TRUE(lists.QueryAll());
    ASSERT_EQ(lists.rows.size(), 1u);
    EXPECT_EQ(lists.rows[0].Flags, 0);
}

TEST_P(PricesTest, AListIsSeenByItsOwnEntryElseByTheEntryOfAllLists)
{
    // The ids follow the order of creation: 0 is "Розница", 1 "Опт", 2 "Скрытый" and 3 "Без
    // записи".
    std::vector<long> ids{list_};
    for (const char* name : {"Опт", "Скрытый", "Без записи"}) {
        PRICE_LIST_INFO list;
        list.Name = QString::fromUtf8(name);
        ASSERT_TRUE(list.DB_Update());
        ids.push_back(list.ID);
    }
    ASSERT_TRUE(PRICE_LIST_INFO::DB_SetDefault(ids[1]));
    // Administrator mode is switched off only after the lists are made. While it is on all lists
    // are seen, and the entries below would have no visible effect.
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    CDBAcl& acl = extGetAcl();
    acl.Clear();
    acl.EnableElement(AccessListKey(alPriceList), ids[0], aclVisible);
    // The shift by 16 puts the bit in the deny half of the entry's word.
    acl.EnableElement(AccessListKey(alPriceList), ids[2], DWORD(aclVisible) << 16); // refused on the list itself

    auto seen = [] {
        Kept<DBC_PRICE_LISTS, PRICE_LIST_INFO> lists;
        EXPECT_TRUE(lists.QueryAll());
        std::vector<QString> names;
        for (const PRICE_LIST_INFO& l : lists.rows)
            names.push_back(l.Name);
        return names;
    };
    // Lists 1 and 3 have no entry and there is none for all lists yet, so they stay hidden along
    // with the refused one.
    EXPECT_EQ(seen(), std::vector<QString>{QStringLiteral("Розница")});
    // Id 0 stands for all lists. Lists 1 and 3 now fall back to it, while the entry of list 2 is
    // asked first and refuses.
    acl.EnableElement(AccessListKey(alPriceList), 0, aclVisible); // all lists: a deny on one list still holds
    EXPECT_EQ(seen(),
              (std::vector<QString>{QStringLiteral("Без записи"), QStringLiteral("Опт"), QStringLiteral("Розница")}));
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
    // An administrator sees all four, including the list with the deny entry.
    EXPECT_EQ(seen().size(), 4u);
    Kept<DBC_PRICE_LISTS, PRICE_LIST_INFO> lists;
    ASSERT_TRUE(lists.QueryAll());
    for (const PRICE_LIST_INFO& l : lists.rows)
        EXPECT_EQ(l.Flags & 1, l.ID == ids[1] ? 1 : 0);
}

ZDB_BOTH_ENGINES(PricesTest);

} // namespace prices_test
