// The currency, rate-kind and bank caches and their script objects on a book of each engine:
// what scripts read and write, how amounts are formatted, and the rate lists' editing rules.
#include "data/tests/dbfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "data/reference/agents.h"
#include "data/reference/banks.h"
#include "data/reference/currencies.h"
#include "platform/ui/modal.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/currency.h"
#include "program/accounts/ratekinds.h"
#include "program/accounts/rates.h"
#include "program/accounts/register.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {

// Saves three currencies into a new book before each test, then drives the caches both by direct
// C++ calls and by script expressions whose results the probe returns as text. Message boxes go to
// a hook that records the text and returns a preset answer, so code that asks the user runs
// unattended. The order of saving matters: the first currency must get id 1, and the scripts reach
// the others by position. The last test swaps the book under the caches, so it shows what they
// must forget on closing.
class CurrencyEngines : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip raised inside the base SetUp only returns from that function, so it has to be
        // checked again before the database is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
        // The hook reads answer at each call, so a test can change the reply halfway through. It
        // captures this, which is why TearDown must remove it before the fixture goes away.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            boxes.push_back(text);
            return answer;
        });
        // The books' currency is saved first because the tests count on it having id 1; FindByCode
        // with an empty code, for one, is expected to return 1.
        base = currency(u"643", u"руб.", u"Российский рубль");
        usd = currency(u"840", u"USD", u"Доллар США", 1);
        jpy = currency(u"392", u"JPY", u"Японская иена", 100, 1, 0x21); // reversed, one decimal
        ASSERT_EQ(base, 1);
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(nullptr);
        DbFixture::TearDown();
    }
    // Saves a currency and returns the id that DB_Save put into the record. EXPECT is used because
    // gtest's ASSERT macros cannot stand in a function that returns a value.
    static long currency(const char16_t* code, const char16_t* shortName, const char16_t* name, long denom = 1,
                         long flags = 0, quint32 pattern = 0)
    {
        CURRENCY_INFO info;
        info.Code = QString::fromUtf16(code);
        info.ShortName = QString::fromUtf16(shortName);
        info.FullName = QString::fromUtf16(name);
        info.Denom = denom;
        info.Flags = flags;
        info.Pattern = pattern;
        EXPECT_TRUE(info.DB_Save());
        return info.ID;
    }
    // Flag 1 marks the default kind, the one used when a rate is asked for with no kind or with
    // kind 0.
    static long rateKind(const QString& name, bool isDefault)
    {
        RATES_NAME_INFO info;
        info.Name = name;
        info.Flags = isDefault ? 1 : 0;
        EXPECT_TRUE(info.DB_Save());
        return info.ID;
    }

    ScriptProbe probe;
    // Texts of the boxes shown so far in the test; its size tells whether a call that was refused
    // also told the user.
    QStringList boxes;
    int answer = IDOK;
    long base = 0, usd = 0, jpy = 0;
};

TEST_P(CurrencyEngines, ScriptsReadCurrenciesRatesKindsAndBanks)
{
    const long official = rateKind(QStringLiteral("Официальный"), true);
    const long market = rateKind(QStringLiteral("Биржевой"), false);
    COleDateTime day(2026, 1, 15, 0, 0, 0);
    COleCurrency rate = COleCurrency::FromDouble(78.5);
    // The only rate stored so far: 78.5 from 15 January, under the default kind. The market kind
    // has none.
    ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(usd, official, day, rate));

    probe.Add(QStringLiteral("Curs"), CCurrencyHash::CreateCollection());
    probe.Add(QStringLiteral("Kinds"), CRateKinds::Create());
    probe.Add(QStringLiteral("Banks"), (new CBanks)->GetIDispatch(false));
    // Positions follow the order of saving, so Curs(3) is the yen; its flags value 1 reads back as
    // ReverseRate True.
    EXPECT_EQ(probe.Eval(QStringLiteral(
                  "Curs.Count & \" \" & Curs(2).ShortName & \" \" & Curs(3).ReverseRate & \" \" & Curs(3).Denom")),
              "3 USD True 100");
    // Rates: the default kind for a missing kind, the latest day on or before the date asked.
    EXPECT_EQ(probe.Eval(QStringLiteral("Curs(2).GetRate(, #2026-02-01#) = 78.5")), "True");
    // A kind without rates gives 0; it does not fall back to the default kind's 78.5.
    EXPECT_EQ(probe.Eval(QStringLiteral("Curs(2).GetRate(") + QString::number(market)
                         + QStringLiteral(", #2026-02-01#) = 0")),
              "True");
    // One day before the first rate there is nothing to carry forward, so the answer is 0.
    EXPECT_EQ(probe.Eval(QStringLiteral("Curs(2).GetRate(0, #2026-01-14#) = 0")), "True");
    // The rate is set with a time of day, 15:30 on the 20th. Asked for the 21st, the search must
    // then take 80.25 and pass over the older 78.5.
    ASSERT_EQ(probe.Run(QStringLiteral("Set u = Curs(2) : u.SetRate 80.25, 0, #2026-01-20 15:30#")), "");
    EXPECT_EQ(probe.Eval(QStringLiteral("Curs(2).GetRate(0, #2026-01-21#) = 80.25")), "True");

    // Kinds are the cached objects themselves; the new default is the only one.
    EXPECT_EQ(probe.Eval(QStringLiteral("Kinds.Count & \" \" & Kinds(2).Name & \" \" & (Kinds(2) Is Kinds(2))")),
              "2 Биржевой True");
    ASSERT_EQ(probe.Run(QStringLiteral("Set k = Kinds(2) : k.Default = True : k.Name = String(60, \"к\") : k.Save")), "");
    EXPECT_EQ(CRateKindHash::DefaultID(), market);
    // Saving the new default must also clear the mark on the old default's cached object, which is
    // checked here before the cache is emptied.
    EXPECT_FALSE(CRateKindHash::Lookup(official)->m_default);
    // Emptying the cache makes the next lookups read the database, so they show what was stored:
    // the name of 60 letters cut to 50, and the default mark.
    CRateKindHash::RemoveAll();
    EXPECT_EQ(CRateKindHash::Lookup(market)->m_name.size(), 50);
    EXPECT_TRUE(CRateKindHash::Lookup(market)->m_default);

    // Banks: a new collection is read on first use; ItemID needs no list.
    BANK_INFO bank;
    bank.Code = QStringLiteral("044525225");
    bank.Name = QStringLiteral("Сбербанк");
    ASSERT_TRUE(bank.DB_Create());
    // The bank was created after the collection was handed to the probe, so a count of 1 shows
    // that nothing was read at that time. Banks(1) takes a position, ItemID a database id.
    EXPECT_EQ(probe.Eval(
                  QStringLiteral("Banks.IsEmpty & \" \" & Banks.Count & \" \" & Banks(1).Code & \" \" & Banks.ItemID(")
                  + QString::number(bank.ID) + QStringLiteral(").Name")),
              "False 1 044525225 Сбербанк");
    // GetBank without loading caches an empty bank that a later load keeps as it is.
    CBankHash::RemoveAll();
    CBank* empty = CBankHash::GetBank(bank.ID, false);
    EXPECT_EQ(CBankHash::GetBank(bank.ID, true), empty);
    EXPECT_TRUE(empty->m_name.isEmpty());
    // An id that is not in the database gives null when loading is asked for, and leaves no empty
    // entry behind for Find to return.
    EXPECT_EQ(CBankHash::GetBank(987654, true), nullptr);
    EXPECT_EQ(CBankHash::Find(987654), nullptr);
    // The text after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages_.empty()) << messages_.front().text.toStdString();
}

TEST_P(CurrencyEngines, AmountsFollowTheirCurrencysPattern)
{
    CCurrencyImpl* dollar = CCurrencyHash::GetCurrency(usd);
    ASSERT_NE(dollar, nullptr);
    EXPECT_EQ(dollar->m_pattern, CCrcPattern::DefaultCode); // stored 0
    const COleCurrency amount = COleCurrency::FromDouble(1234.5);
    struct Case {
        long id;
        bool forEditor;
        QString text;
    };
    // An unknown currency such as 987654 is shown in the program's own format but edited in the
    // editor format, while the books' currency uses the program's format for both.
    const Case cases[] = {
        {usd, false, QStringLiteral("1 234.50")},
        {usd, true, CCrcPattern::FormatForEditor(amount)},
        {jpy, false, CCrcPattern(0x21).Format(amount)},
        {base, false, extFormatSum(amount, false)}, // the books' currency: the program's own format
        {base, true, extFormatSum(amount, true)},
        {0, false, extFormatSum(amount, false)},
        {987654, false, extFormatSum(amount, false)},
        {987654, true, CCrcPattern::FormatForEditor(amount)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCurrencyHash::FormatSum(c.id, amount, c.forEditor), c.text) << c.id << " " << c.forEditor;
    EXPECT_EQ(CCurrencyHash::FormatPrice(base, amount, false), extFormatPrice(amount, false));
    EXPECT_EQ(CCurrencyHash::FormatSum(usd, COleCurrency(), false), QString()); // zero shows empty

    EXPECT_EQ(CCurrencyHash::FindByCode(QString()), 1);
    // Lower case and a missing last letter still find USD. The digits 39 find 392 only when 2 is
    // passed as the second argument; without it the result is 0, meaning not found.
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("us")), usd);
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("39"), 2), jpy);
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("39")), 0);
    EXPECT_EQ(CCurrencyHash::FormatShortAndCode(dollar), QStringLiteral("USD [840]"));

    // Captions: the base currency first unless the rate is reversed.
    ASSERT_TRUE(LoadUiLibraries("rus"));
    // The guard unloads the libraries on every way out of the test, including the early return of
    // a failed ASSERT.
    const auto unload = qScopeGuard([] { CResources::UnloadLibraries(); });
    CCurrencyImpl* books = CCurrencyHash::GetCurrency(base);
    EXPECT_EQ(FormatRateCaption(CCurrencyHash::GetCurrency(jpy), books), QStringLiteral(" JPY за 100 руб."));
    EXPECT_EQ(FormatRateCaption(dollar, books, false), QStringLiteral("руб. за 1 USD"));
    EXPECT_EQ(FormatRateCaption(nullptr, books), QStringLiteral(" руб. за 1 ???"));

    // Lookup searches only the cache, so after the release it misses a currency that is still in
    // the database. The pointers taken above are not used past this point.
    CCurrencyHash::ReleaseAll();
    CCurrencyImpl* record = nullptr;
    EXPECT_FALSE(CCurrencyHash::Lookup(usd, record));
}

TEST_P(CurrencyEngines, RateListRefusesADateItShowsAndAsksBeforeDeleting)
{
    const long kind = rateKind(QStringLiteral("ЦБ"), true);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // 400 days back lies outside the list's period 0 but inside period 4, so the same rate is
    // hidden by one Fill and shown by the other.
    COleDateTime old(DATE(now) - 400);
    extTrimTime(old);
    COleCurrency value = COleCurrency::FromDouble(70);
    ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(usd, kind, old, value));

    CRateList list;
    ASSERT_TRUE(list.Fill(usd, kind, 0));
    EXPECT_TRUE(list.Rows().empty()); // the old rate is outside the last 10 days
    ASSERT_TRUE(list.Fill(usd, kind, 4));
    ASSERT_EQ(list.Rows().size(), 1u);
    // Fill leaves its period and rate kind in CCurrencyHash as presets, which outlive the list
    // itself.
    EXPECT_EQ(CCurrencyHash::PresetPeriod(), 4);
    EXPECT_EQ(CCurrencyHash::PresetRateKind(), kind);

    COleDateTime today = now;
    extTrimTime(today);
    ASSERT_TRUE(list.Add(today, COleCurrency::FromDouble(91)));
    EXPECT_FALSE(list.Add(today, COleCurrency::FromDouble(92)));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(list.Rows().size(), 2u);
    // The newest day comes first, so the row just added stands ahead of the old one.
    const long added = list.Rows().front().id;
    EXPECT_EQ(list.Rows().front().rateText, QStringLiteral("91.00"));
    // Keeping the date is no clash; moving it onto the other listed day is.
    EXPECT_TRUE(list.Edit(added, today, COleCurrency::FromDouble(93)));
    EXPECT_FALSE(list.Edit(added, old, COleCurrency::FromDouble(93)));
    // The second box comes from the refused move; the edit that kept its own date showed none.
    EXPECT_EQ(boxes.size(), 2);

    // Delete asks through the message box: with Cancel it returns false and the row stays, with OK
    // the row goes.
    answer = IDCANCEL;
    EXPECT_FALSE(list.Delete(added));
    answer = IDOK;
    EXPECT_TRUE(list.Delete(added));
    EXPECT_EQ(list.Rows().size(), 1u);
    EXPECT_TRUE(list.Add(today, COleCurrency::FromDouble(94))); // the day is free again
    // Filling again replaces the list with what the database holds, which shows that the deletion
    // and the new rate were both stored.
    ASSERT_TRUE(list.Fill(usd, kind, 4));
    EXPECT_EQ(list.Rows().size(), 2u);
    COleDateTime asked = today;
    EXPECT_EQ(CURRENCY_INFO::DB_GetRate(usd, kind, asked), COleCurrency::FromDouble(94));
}

TEST_P(CurrencyEngines, BankAccountsOfAnAgent)
{
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Поставщик"), GUID_NULL);
    BANK_INFO bank;
    bank.Code = QStringLiteral("044525225");
    bank.Name = QStringLiteral("Сбербанк");
    ASSERT_TRUE(bank.DB_Create());

    auto* accounts = new CBankAccounts(agent);
    probe.Add(QStringLiteral("Accs"), accounts->GetIDispatch(false));
    // E yields the number of the error that an expression raises. Bank id 0 and an id that does
    // not exist are refused with the same error.
    EXPECT_EQ(probe.Eval(QStringLiteral("E(\"Accs.Create \"\"1\"\", 0\") & \" \" & E(\"Accs.Create \"\"1\"\", 987654\")")),
              "29019 29019");
    ASSERT_EQ(probe.Run(QStringLiteral("Set a = Accs.Create(\"40702810900000000001\", ") + QString::number(bank.ID)
                        + QStringLiteral(") : Set b = Accs.Create(\"40702840900000000002\", ")
                        + QString::number(bank.ID) + QStringLiteral(", \"валютный\")")),
              "");
    // Script positions start at 1 and FindIndex returns 0 for no match. It wants the whole number:
    // 4070284 begins the second account's number and still is not found. Position 3 is past the
    // end and raises error 10000.
    EXPECT_EQ(probe.Eval(QStringLiteral(
                  "Accs.Count & \" \" & a.Active & \" \" & b.Memo & \" \" & a.Bank.Name & \" \" & "
                  "Accs.FindIndex(\"40702840900000000002\") & \" \" & Accs.FindIndex(\"4070284\") & \" \" & "
                  "(Accs.ItemID(b.ID) Is b) & \" \" & E(\"x = Accs(3)\")")),
              "2 True валютный Сбербанк 2 0 True 10000");

    // Inactive, in a currency, saved and read back by a new collection.
    ASSERT_EQ(probe.Run(QStringLiteral("b.Active = False : b.CurID = 2 : ok = b.Save()")), "");
    EXPECT_EQ(probe.Eval(QStringLiteral("ok & \" \" & b.Modified")), "True False");
    // A new collection has to read the database. Save was called for b alone, yet a is there too.
    // Positions count from 0 in C++, so At(1) is the script's second account.
    auto* reread = new CBankAccounts(agent);
    ASSERT_EQ(reread->GetCount(), 2);
    EXPECT_FALSE(reread->At(1)->IsActive());
    EXPECT_EQ(reread->GetItemImage(1), 2);
    // With false a part of the number is enough: 0284 occurs inside 40702840900000000002. With
    // true the whole number must match, and a miss is -1, unlike FindIndexByID, which reports a
    // miss as 0.
    EXPECT_EQ(reread->FindByAccountNo(QStringLiteral("0284"), false), 1);
    EXPECT_EQ(reread->FindByAccountNo(QStringLiteral("0284"), true), -1);
    EXPECT_EQ(reread->FindIndexByID(987654), 0);
    // Unchanged values make no call; a change is stored cut to the field's width.
    EXPECT_TRUE(reread->UpdateItem(0, reread->At(0)->m_accountNo, bank.ID, 0, 0, QString(), true, QString()));
    EXPECT_TRUE(
        reread->UpdateItem(0, QStringLiteral("1").repeated(60), bank.ID, 0, 1, QString(), true, QStringLiteral("осн")));
    // Of the 60 digits passed, 50 are kept.
    EXPECT_EQ(reread->At(0)->m_accountNo.size(), 50);
    EXPECT_TRUE(reread->DeleteItem(1));
    reread->ExternalRelease();
    // Read afresh once more, so the count of 1 shows that DeleteItem removed the account from the
    // database and not just from the list.
    auto* again = new CBankAccounts(agent);
    EXPECT_EQ(again->GetCount(), 1);
    again->ExternalRelease();
}

// The currencies and rate kinds belong to the open book: the next book reads its own and has no
// default kind of the one before; a read that failed is tried again, not kept as an empty list.
TEST_P(CurrencyEngines, ASecondBookReadsItsOwnCurrenciesAndRateKinds)
{
    RegisterAccountObjects();
    const long official = rateKind(QStringLiteral("Официальный"), true);
    // These two reads fill the caches from the first book, so that anything left over would show
    // up after the switch.
    EXPECT_EQ(CRateKindHash::DefaultID(), official);
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("USD")), usd);

    zdbtest::TestDatabase other(GetParam());
    const QString second = writeUdl(QStringLiteral("second.udl"), other.initString(GetParam() == zdb::Engine::SQLite));
    // On PostgreSQL the second database has its own user and password, so a logon is added before
    // each opening.
    const auto reopen = [&] {
        if (GetParam() == zdb::Engine::PostgreSQL)
            logons_.push_back({other.settings().user, other.settings().password});
        return extGetIDataSource()->Open(second);
    };
    extGetIDataSource()->Close();
    ASSERT_TRUE(reopen());
    const long eur = currency(u"978", u"EUR", u"Евро");
    // The second book has no rate kinds yet, so 0 is right here; the first book's id would mean
    // that its cache had survived the closing.
    EXPECT_EQ(CRateKindHash::DefaultID(), 0);
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("USD")), 0);
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("EUR")), eur);

    extGetIDataSource()->Close();
    // Clears earlier messages so that the count below covers just the two reads made while no book
    // is open.
    messages_.clear();
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("EUR")), 0);
    EXPECT_EQ(CRateKindHash::DefaultID(), 0);
    EXPECT_EQ(messages_.size(), 2u) << "each failed read is reported";
    ASSERT_TRUE(reopen());
    const long market = rateKind(QStringLiteral("Биржевой"), true);
    // EUR was saved before the failed read, so finding it now proves that the failure did not
    // leave an empty list in the cache.
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("EUR")), eur);
    EXPECT_EQ(CRateKindHash::DefaultID(), market);
}

// Supplies the engine values that GetParam returns; without an instantiation gtest would run none
// of the TEST_P bodies above.
ZDB_BOTH_ENGINES(CurrencyEngines);

} // namespace
