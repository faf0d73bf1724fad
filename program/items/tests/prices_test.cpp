// Price lists and price kinds as scripts use them, on both engines: the collections, the cached
// objects and their saving, dated prices through a kind, the default list, and the rights that
// every change asks for.
#include "program/items/tests/valuesfixture.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/values/prices.h"
#include "platform/ui/resources.h"
#include "program/items/pricecache.h"

namespace {

constexpr const char16_t *kPriceLists = u"PriceLists", *kPriceKinds = u"PriceKinds", *kDefPriceList = u"DefPriceList",
                         *kPriceList = u"PriceList", *kPriceKind = u"PriceKind";

class PriceObjects : public ValuesTest {
protected:
    void SetUp() override
    {
        ValuesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The name of a price list that is gone comes from the language files.
        ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                              QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
        CURRENCY_INFO uah;
        uah.ShortName = QStringLiteral("грн");
        uah.Denom = 1;
        ASSERT_TRUE(uah.DB_Save());
        currency_ = uah.ID;
        item_ = SHORT_ENTITY_INFO::DB_CreateNew(0, 2, QStringLiteral("Товар"), GUID_NULL);
        ASSERT_NE(item_, 0);
        probe_.Add(QStringLiteral("PL"), member(kPriceLists));
        probe_.Add(QStringLiteral("PK"), member(kPriceKinds));
        probe_.Run(QStringLiteral("Cur = %1 : Item = %2").arg(currency_).arg(item_));
    }
    std::string eval(const char* expression) { return probe_.Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return probe_.Run(QString::fromUtf8(statements)); }

    long currency_ = 0, item_ = 0;
};

TEST_P(PriceObjects, CollectionsCreateFindSortAndDescribeTheirItems)
{
    // A new collection loads on first use; its own Create does not extend it, the next one has it.
    EXPECT_EQ(eval("PL.Count & \" \" & PL.ComboString2 & \" \" & E(\"x = PL(1)\")"), "0  10000");
    ASSERT_EQ(run("Set Retail = PL.Create(\"Розница\") : Set Whole = PL.Create(\"Опт\", 1)"), "");
    EXPECT_EQ(eval("PL.Count & \" \" & Retail.Name & \" \" & Whole.TypeName & \" \" & E(\"PL.Create \"\"\"\"\")"),
              "0 Розница PriceList 10000");
    probe_.Add(QStringLiteral("PL2"), member(kPriceLists));
    EXPECT_EQ(eval("PL2.Count & \" \" & PL2.Find(\"\") & \" \" & PL2.Find(\"опт\", 0, 2)"),
              std::to_string(2) + " " + eval("PL2(1).ID") + " " + eval("Whole.ID"));
    // Flags 1 made the list the default: the cache, the work area and the display name agree.
    EXPECT_EQ(value(kDefPriceList).lVal, std::stol(eval("Whole.ID")));
    EXPECT_EQ(GetPriceList(value(kDefPriceList).lVal)->GetDisplayName(), QStringLiteral("*Опт"));
    EXPECT_EQ(GetPriceListName(0), QString());
    EXPECT_EQ(GetPriceListName(987654), QStringLiteral("#Удален#"));

    // Each Create reloads the cache: the collection's items are the objects now cached.
    ASSERT_EQ(run("Set A = PK.Create(Cur, \"Бета\") : Set B = PK.Create(Cur, \"альфа\") : Set A = PK(1) : "
                  "A.Tag = \"t2\" : A.Save : B.Tag = \"t1\" : B.Save"),
              "");
    EXPECT_EQ(eval("PK.Count & \" \" & A.CurID & \" \" & E(\"PK.Create 0, \"\"x\"\"\") & \" \" & "
                   "E(\"PK.Create Cur, \"\"\"\"\")"),
              "2 " + std::to_string(currency_) + " 10000 10000");
    // An empty text finds nothing here, even where a list would take the first item.
    EXPECT_EQ(eval("PK.Find(\"\") & \" \" & (PK.Find(\"T1\", 1) = B.ID) & \" \" & (PK.Find(\"бет\") = A.ID)"),
              "0 True True");
    EXPECT_EQ(eval("PK.ComboString2"), "Бета:" + eval("A.ID") + "|альфа:" + eval("B.ID"));
    // By name as stored (code units: Cyrillic lower case after upper), upper-cased, by tag, by id.
    for (auto [sort, first] :
         {std::pair{"PK.Sort 1", "Бета"}, {"PK.Sort 1, 1", "альфа"}, {"PK.Sort 2", "альфа"}, {"PK.Sort 4", "Бета"}}) {
        ASSERT_EQ(run(sort), "");
        EXPECT_EQ(eval("PK(1).Name"), first) << sort;
    }
    EXPECT_EQ(eval("E(\"PK.Sort 5\") & \" \" & E(\"PK.Sort 0\")"), "10000 10000");

    // A list's kinds in the list's order; removing a kind that is not in it writes nothing.
    ASSERT_EQ(run("Whole.AddPriceKind B.ID : Whole.AddPriceKind A.ID : Set InWhole = Whole.PriceKinds"), "");
    EXPECT_EQ(eval("InWhole.Count & \" \" & InWhole(1).Name & \" \" & Retail.RemovePriceKind(A.ID) & \" \" & "
                   "Whole.RemovePriceKind(B.ID) & \" \" & Whole.PriceKinds.Count"),
              "2 альфа False True 1");
    // RemoveID of an absent id deletes nothing; Remove deletes the kind from the book.
    EXPECT_EQ(eval("E(\"PK.RemoveID 987654\") & \" \" & PK.Count"), "10000 2");
    ASSERT_EQ(run("PK.DelEntPrice Item, Now"), "");
    EXPECT_EQ(eval("PK.RemoveID(B.ID) & \" \" & PK.Count"), "True 1");
    probe_.Add(QStringLiteral("PK2"), member(kPriceKinds));
    EXPECT_EQ(eval("PK2.Count & \" \" & PK2(1).Name"), "1 Бета");
    EXPECT_TRUE(messages_.empty()) << shown();
}

TEST_P(PriceObjects, KindsAndListsSaveOnlyWhatChangedAndOutliveTheCache)
{
    ASSERT_EQ(run("Set K = PK.Create(Cur, \"Цена\") : Set L = PL.Create(\"Прайс\") : Set L = PL(1)"), "");
    // Writing the same text does not mark; a different one does; Save keeps the mark.
    EXPECT_EQ(eval("K.Modified & \" \" & K.Save"), "False True");
    ASSERT_EQ(run("K.Name = \"Цена\" : L.Name = \"Прайс\""), "");
    EXPECT_EQ(eval("K.Modified & \" \" & L.Modified"), "False False");
    ASSERT_EQ(run("K.Name = \"Розничная\" : K.Memo = \"м\" : K.UnitID = 0 : L.Memo = \"заметка\""), "");
    EXPECT_EQ(eval("K.Modified & \" \" & K.Save & \" \" & K.Modified & \" \" & L.Save & \" \" & E(\"K.ID = 5\")"),
              "True True True True 383");

    // The cache lets go; the objects scripts hold keep their values; a fresh look-up reads anew.
    releaseCaches();
    EXPECT_EQ(eval("K.Name & \" \" & L.Memo"), "Розничная заметка");
    probe_.Add(QStringLiteral("K2"), member(kPriceKind, {COleVariant(LONG(std::stol(eval("K.ID"))))}));
    probe_.Add(QStringLiteral("L2"), member(kPriceList, {COleVariant(LONG(std::stol(eval("L.ID"))))}));
    EXPECT_EQ(eval("(K2 Is K) & \" \" & K2.Name & \" \" & K2.Memo & \" \" & L2.Memo & \" \" & K2.TypeName"),
              "False Розничная м заметка PriceKind");
    EXPECT_EQ(member(kPriceList, {COleVariant(LONG(987654))}), nullptr);
}

TEST_P(PriceObjects, PricesOnDatesInTheGivenOrTheDefaultList)
{
    ASSERT_EQ(run("Set K = PK.Create(Cur, \"Цена\") : Set L = PL.Create(\"Прайс\") : L.AddPriceKind K.ID"), "");
    // No list and no default list: 29021; with the list named it works.
    EXPECT_EQ(eval("E(\"x = K.GetEntPrice(Item)\") & \" \" & E(\"K.SetEntPrice Item, Date, 1\")"), "29021 29021");
    ASSERT_EQ(run("ok1 = K.SetEntPrice(Item, DateSerial(2024, 1, 10) + 0.75, 100, L.ID) : "
                  "ok2 = K.SetEntPrice(Item, Date - 1, 7, L.ID)"),
              "");
    EXPECT_EQ(eval("ok1 & ok2"), "TrueTrue");
    // A time of day is ignored; an entry holds from its day on; before the first one there is none.
    EXPECT_EQ(eval("K.GetEntPrice(Item, DateSerial(2024, 1, 10) + 0.1, L.ID) & \" \" & "
                   "K.GetEntPrice(Item, DateSerial(2024, 1, 9), L.ID) & \" \" & K.GetEntPrice(Item + 1, Date, L.ID)"),
              "100 0 0");
    // Left out or not a date: today. Empty is day 0 of the scale, which is before every entry.
    EXPECT_EQ(eval("K.GetEntPrice(Item, , L.ID) & \" \" & K.GetEntPrice(Item, Null, L.ID) & \" \" & "
                   "K.GetEntPrice(Item, \"no date\", L.ID) & \" \" & K.GetEntPrice(Item, Empty, L.ID)"),
              "7 7 7 0");
    // The second value comes back by reference: the day the price holds from.
    ASSERT_EQ(run("c = 1 : p = K.GetEntPrice2(Item, DateSerial(2024, 2, 1), L.ID, c)"), "");
    EXPECT_EQ(eval("p & \" \" & (CDate(c) = DateSerial(2024, 1, 10))"), "100 True");

    // Made the default, the list serves calls that name none.
    put(kDefPriceList, COleVariant(LONG(std::stol(eval("L.ID")))));
    EXPECT_EQ(eval("L.Modified & \" \" & K.GetEntPrice(Item, DateSerial(2024, 3, 1))"), "False 100");
    EXPECT_EQ(GetPriceList(std::stol(eval("L.ID")))->m_flags & CPriceList::Default, CPriceList::Default);
    EXPECT_EQ(eval("K.DelEntPrice(Item, DateSerial(2024, 1, 10)) & \" \" & K.GetEntPrice(Item, DateSerial(2024, 3, 1))"),
              "True 0");
    EXPECT_TRUE(messages_.empty()) << shown();
}

TEST_P(PriceObjects, ChangesNeedTheRightsOfTheProgramsOwnCommands)
{
    ASSERT_EQ(run("Set K = PK.Create(Cur, \"Цена\") : Set L = PL.Create(\"Прайс\") : L.AddPriceKind K.ID"), "");
    const long list = std::stol(eval("L.ID"));
    ASSERT_EQ(run("K.SetEntPrice Item, DateSerial(2024, 1, 1), 5, L.ID : K.Name = \"Новая\" : L.Name = \"Новый\""), "");
    asUser();
    const std::string denied = AccessLoadString(IDS_ACCESS_DENIED).toStdString();
    extGetAcl().EnableElement(AccessListKey(alPriceList), 0, aclVisible);
    // Reading needs nothing more; each change is refused once, with the access message.
    EXPECT_EQ(eval("K.GetEntPrice(Item, Date, L.ID)"), "5");
    struct Case {
        const char* change;
        const char* refused;
    } cases[] = {
        {"K.Save", "False"},
        {"L.Save", "False"},
        {"K.SetEntPrice(Item, Date, 9, L.ID)", "False"},
        {"K.DelEntPrice(Item, DateSerial(2024, 1, 1), L.ID)", "False"},
        {"L.RemovePriceKind(K.ID)", "False"},
        {"PL.Create(\"Другой\") Is Nothing", "True"},
        {"PK.Create(Cur, \"Другая\") Is Nothing", "True"},
        {"PK.Remove(1)", "False"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.change), c.refused) << c.change;
        EXPECT_EQ(shown(), denied) << c.change;
    }
    put(kDefPriceList, COleVariant(LONG(list)));
    EXPECT_EQ(shown(), denied);
    EXPECT_EQ(value(kDefPriceList).lVal, 0);
    EXPECT_EQ(eval("K.GetEntPrice(Item, Date, L.ID)"), "5");

    // The dialogs' rights (database group 2) and the list's own edit and price rights let them.
    extGetAcl().EnableElement(etDatabase, 2, acl0004 | acl0008);
    extGetAcl().EnableElement(AccessListKey(alPriceList), list, aclVisible | acl0002 | acl0004);
    for (const char* change : {"K.Save", "L.Save", "K.SetEntPrice(Item, Date, 9, L.ID)", "L.RemovePriceKind(K.ID)"})
        EXPECT_EQ(eval(change), "True") << change;
    put(kDefPriceList, COleVariant(LONG(list)));
    EXPECT_EQ(value(kDefPriceList).lVal, list);
    EXPECT_EQ(shown(), "");

    // A book open read-only refuses every change, administrators' too.
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
    extGetAppData()->m_dwMode |= 1;
    EXPECT_EQ(eval("K.SetEntPrice(Item, Date, 10, L.ID) & \" \" & (PK.Create(Cur, \"x\") Is Nothing)"), "False True");
    EXPECT_EQ(shown(), denied + "|" + denied);
    extGetAppData()->m_dwMode &= ~1u;
}

ZDB_BOTH_ENGINES(PriceObjects);

} // namespace
