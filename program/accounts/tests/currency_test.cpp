// Currencies, rate kinds and banks as scripts reach them through the work area of the demo book,
// the texts the frame answers for currencies, the caches emptied when the book closes, and the
// rate lists' choice kept in the profile across runs.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "data/reference/banks.h"
#include "platform/core/profilestore.h"
#include "program/accounts/bank.h"
#include "program/accounts/currency.h"
#include "program/accounts/ratekinds.h"
#include "program/accounts/register.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

namespace {

class Currency : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterAccountObjects(); }
    void restart(const QStringList& args)
    {
        m_probe.reset(); // the script's objects go before the work area does
        Stop();
        ASSERT_TRUE(Start(args));
    }
};

TEST_F(Currency, CollectionHandsOutCopiesAndSavesThroughThem)
{
    // The demo book's four currencies, the books' own first.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Curs.Count & \" \" & Workarea.Curs.TypeName & \" \" & Workarea.Curs(1).ID")),
              "4 Currencies 1");
    run(QStringLiteral("Function Names(c)\n For Each x In c : Names = Names & x.ShortName & \",\" : Next\nEnd Function"));
    EXPECT_EQ(eval(QStringLiteral("Names(Workarea.Curs)")), "руб.,USD,EUR,CNY,");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Cur(2).FullName & \"|\" & (Workarea.Cur(99999) Is Nothing) & \"|\" & "
                                  "E(\"x = Workarea.Curs(0)\") & \"|\" & E(\"x = Workarea.Curs(5)\")")),
              "Доллар США|True|10000|10000");
    // Id 0 names nothing: each member that takes one id says so.
    EXPECT_EQ(eval(QStringLiteral(
                  "E(\"x = Workarea.Cur(0)\") & E(\"x = Workarea.Bank(0)\") & E(\"x = Workarea.RateKind(0)\")")),
              "100001000010000");

    // A copy changes nothing until it is saved; then every later copy reads the saved values.
    ASSERT_EQ(run(QStringLiteral("Set a = Workarea.Cur(4) : Set b = Workarea.Cur(4) : a.ShortName = \"Юань КНР длинный\"")),
              "");
    EXPECT_EQ(eval(QStringLiteral(
                  "b.ShortName & \" \" & a.Modified & \" \" & b.Modified & \" \" & Workarea.Cur(4).ShortName")),
              "CNY True False CNY");
    EXPECT_EQ(eval(QStringLiteral(
                  "a.Save() & \" \" & a.ShortName & \" \" & a.Modified & \"|\" & Workarea.Cur(4).ShortName")),
              "True Юань КНР False|Юань КНР");
    // Denom takes only its five values; the same value changes nothing.
    EXPECT_EQ(eval(QStringLiteral("E(\"b.Denom = 5\") & \" \" & E(\"b.Denom = 1\") & \" \" & b.Modified & \" \" & "
                                  "E(\"b.Denom = 100\") & \" \" & b.Modified")),
              "10000 0 False 0 True");
    // A change marked unmodified again saves nothing.
    run(QStringLiteral("b.Modified = False"));
    EXPECT_EQ(eval(QStringLiteral("b.Save()")), "True");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Cur(4).Denom")), "1");
    run(QStringLiteral("Set a = Workarea.Cur(4) : a.ShortName = \"CNY\" : a.Save"));

    // Create: the first 8 characters; the list it was made from does not count it.
    ASSERT_EQ(run(QStringLiteral("Set cs = Workarea.Curs : Set n = cs.Create(\"Фунт стерлингов\")")), "");
    EXPECT_EQ(eval(QStringLiteral(
                  "n.ShortName & \" \" & cs.Count & \" \" & Workarea.Curs.Count & \" \" & E(\"cs.Create \"\"\"\"\")")),
              "Фунт сте 4 5 10000");
}

TEST_F(Currency, FindAndSortOverTheCachedCurrencies)
{
    ASSERT_EQ(run(QStringLiteral("Set cs = Workarea.Curs")), "");
    run(QStringLiteral("Function Ids()\n For Each x In cs : Ids = Ids & x.ID & \",\" : Next\nEnd Function"));
    struct Case {
        const char* call;
        const char* answer;
    };
    const Case finds[] = {
        {"cs.Find(\"usd\", 1)", "2"}, // short name, a part of it, case aside
        {"cs.Find(\"евро\", 2, 2)", "3"}, // full name, the whole of it
        {"cs.Find(\"97\", 0, 1)", "3"}, // code, its beginning
        {"cs.Find(\"97\", 0, 2)", "0"},   {"cs.Find(\"\")", "1"}, // every field contains the empty text
    };
    for (const Case& c : finds)
        EXPECT_EQ(eval(QString::fromUtf8(c.call)), c.answer) << c.call;

    // By code (ids 1-4 have the codes 643, 840, 978, 156; a currency another test made has none),
    // then back by id.
    run(QStringLiteral("cs.Sort 3"));
    EXPECT_TRUE(QString::fromStdString(eval(QStringLiteral("Ids()"))).endsWith(QStringLiteral("4,1,2,3,")));
    run(QStringLiteral("cs.Sort 4"));
    EXPECT_TRUE(QString::fromStdString(eval(QStringLiteral("Ids()"))).startsWith(QStringLiteral("1,2,3,4,")));
    EXPECT_EQ(eval(QStringLiteral("E(\"cs.Sort 5\") & \" \" & E(\"cs.Sort 0\")")), "10000 10000");
}

TEST_F(Currency, RatesOfTheDefaultKindAndKindsAsCachedObjects)
{
    ASSERT_EQ(run(QStringLiteral("Set kinds = Workarea.RateKinds : Set cb = kinds.Create(\"ЦБ\") : cb.Default = True : "
                                 "ok = cb.Save() : Set bank = kinds.Create(\"Банк\")")),
              "");
    EXPECT_EQ(eval(QStringLiteral(
                  "ok & \" \" & kinds.Count & \" \" & kinds.TypeName & \" \" & (Workarea.RateKind(cb.ID) Is cb) & \" \" & "
                  "(Workarea.RateKind(99999) Is Nothing) & \" \" & E(\"x = kinds(0)\")")),
              "True 3 RateKinds True True 10000"); // with the demo book's own kind
    // Making another kind the default leaves it the only one.
    ASSERT_EQ(run(QStringLiteral("bank.Default = True : bank.Save")), "");
    EXPECT_EQ(eval(QStringLiteral("cb.Default & \" \" & bank.Default & \" \" & Workarea.RateKinds.Count")),
              "False True 3");
    EXPECT_EQ(CRateKindHash::DefaultID(), std::stol(eval(QStringLiteral("bank.ID"))));

    // A rate set without a kind goes to the default kind; GetRate reads it back for its day and later.
    ASSERT_EQ(run(QStringLiteral("Set usd = Workarea.Cur(2) : usd.SetRate 92.5, 0, #2026-03-01# : "
                                 "usd.SetRate 90, cb.ID, #2026-03-01#")),
              "");
    EXPECT_EQ(eval(QStringLiteral(
                  "Workarea.Cur(2).GetRate(0, #2026-03-05#) & \" \" & Workarea.Cur(2).GetRate(cb.ID, #2026-03-05 14:00#) & "
                  "\" \" & Workarea.Cur(2).GetRate(bank.ID, #2026-02-28#)")),
              "92,5 90 0");
    // The work area's own member writes the same table.
    ASSERT_EQ(run(QStringLiteral("Workarea.SetCurRate 3, bank.ID, #2026-03-02#, 101.25")), "");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Cur(3).GetRate(0, #2026-03-02#)")), "101,25");
}

TEST_F(Currency, BanksAsCopiesOfTheCache)
{
    ASSERT_EQ(run(QStringLiteral(
                  "Set banks = Workarea.Banks : Set a = banks.Create(\"044525225\", \"Сбербанк\") : "
                  "Set b = banks.CreateGUID(\"044525593\", \"Альфа-Банк\", \"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}\")")),
              "");
    EXPECT_EQ(eval(QStringLiteral(
                  "banks.IsEmpty & \" \" & banks.TypeName & \" \" & (banks.ItemCode(\"044525225\").ID = a.ID) & \" \" & "
                  "(banks.ItemCode(\"044525\") Is Nothing) & \" \" & Workarea.Bank(b.ID).Name & \" \" & "
                  "Workarea.FindGUID(25, \"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}\").Code & \" \" & "
                  "(Workarea.FindGUID(25, \"{6F9619FF-8B86-D011-B42D-00CF4FC96400}\") Is Nothing) & \" \" & "
                  "E(\"x = banks.ItemID(0)\") & \" \" & (Workarea.Bank(99999) Is Nothing)")),
              "False Banks True True Альфа-Банк 044525593 True 10000 True");

    // Empty code or name is refused at once; a saved copy changes the cached bank.
    EXPECT_EQ(eval(QStringLiteral("E(\"a.Name = \"\"\"\"\") & \" \" & E(\"a.Code = \"\"\"\"\") & \" \" & "
                                  "E(\"banks.Create \"\"\"\", \"\"X\"\"\")")),
              "29109 29108 10000");
    ASSERT_EQ(run(QStringLiteral("a.City = \"Москва\" : a.CorrBankID = b.ID : ok = a.Save()")), "");
    const long id = std::stol(eval(QStringLiteral("a.ID")));
    CBank* cached = CBankHash::Find(id);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetTitle(), QStringLiteral("Сбербанк г.Москва\r\nМФО (БИК): 044525225"));
    EXPECT_EQ(eval(QStringLiteral(
                  "ok & \" \" & Workarea.Bank(a.ID).CorrBank.Name & \" \" & (Workarea.Bank(b.ID).CorrBank Is Nothing)")),
              "True Альфа-Банк True");

    // Removal from the book, also of a bank the list does not hold; one that is a correspondent
    // bank stays.
    ASSERT_EQ(run(QStringLiteral("Set c = banks.Create(\"044525974\", \"Тинькофф\") : Set other = Workarea.Banks")), "");
    EXPECT_EQ(eval(QStringLiteral(
                  "other.Count - banks.Count & \" \" & banks.RemoveID(b.ID) & \" \" & other.RemoveID(c.ID) & \" \" & "
                  "banks.Count - other.Count & \" \" & E(\"banks.Remove 99\")")),
              "0 False True 1 10000");
    CBankHash::RemoveAll();
    EXPECT_EQ(eval(QStringLiteral("(Workarea.Bank(c.ID) Is Nothing) & \" \" & Workarea.Bank(a.ID).CorrBank.Code")),
              "True 044525593");
}

TEST_F(Currency, ChangesNeedTheRightsOfTheProgramsOwnDialogs)
{
    restart({QStringLiteral("/RO"), DemoUdl()});
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("Set c = Workarea.Cur(2) : c.FullName = \"x\" : n = Workarea.Curs.Count")), "");
    EXPECT_EQ(eval(QStringLiteral("c.Save()")), "False");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Curs.Create(\"ZZZ\") Is Nothing")), "True");
    EXPECT_EQ(eval(QStringLiteral("Workarea.Banks.Create(\"1\", \"Банк\") Is Nothing")), "True");
    EXPECT_EQ(eval(QStringLiteral("Workarea.RateKinds.Create(\"Вид\") Is Nothing")), "True");
    EXPECT_EQ(m_messages.size(), 4);
    EXPECT_EQ(eval(QStringLiteral("Workarea.Cur(2).FullName & \" \" & (Workarea.Curs.Count = n)")), "Доллар США True");
}

TEST_F(Currency, FrameTextsOfCurrenciesAndCachesEmptiedAtClose)
{
    CMainFrame* frame = extGetMainFrame();
    ELEMENT_TEXT_REQUEST request;
    const auto send = [&](long id) {
        request = ELEMENT_TEXT_REQUEST();
        request.ID = id;
        return frame->SendMessage(WM_ZEM_ELEMTEXT, 28, reinterpret_cast<LPARAM>(&request));
    };
    EXPECT_EQ(send(3), 1);
    EXPECT_EQ(request.S[0], QStringLiteral("EUR"));
    EXPECT_EQ(request.S[1], QStringLiteral("Евро"));
    EXPECT_EQ(request.CurrencyCode, 978);
    EXPECT_EQ(send(99999), 0);
    EXPECT_EQ(request.S[0], QStringLiteral("???"));
    EXPECT_EQ(request.S[1], QStringLiteral("???"));

    BANK_INFO bank;
    bank.Code = QStringLiteral("040000001");
    bank.Name = QStringLiteral("Банк для закрытия");
    ASSERT_TRUE(bank.DB_Create());
    ASSERT_NE(CBankHash::GetBank(bank.ID, true), nullptr);
    ASSERT_TRUE(CCurrencyHash::IsLoaded());
    CRateKindHash::Load();
    m_probe.reset();
    m_answers.push_back(IDOK);
    ASSERT_TRUE(m_app->CloseDatabase());
    EXPECT_FALSE(CCurrencyHash::IsLoaded());
    CCurrencyImpl* record = nullptr;
    EXPECT_FALSE(CCurrencyHash::Lookup(1, record));
    EXPECT_EQ(CBankHash::Find(bank.ID), nullptr);
    EXPECT_EQ(send(3), 0); // no book, no answer
}

TEST_F(Currency, PresetIsReadOnceAndWrittenAtExit)
{
    // The store is reopened when the program sets its location: never keep a reference to it.
    const auto profile = [] { return &GetUserProfile(); };
    const QString section = QStringLiteral("Settings"), entry = QStringLiteral("CurPreset");
    // Nothing read, nothing written: a run that never opened a rate list keeps the stored choice.
    profile()->WriteProfileString(section, entry, QStringLiteral("3,7"));
    m_probe.reset();
    Stop();
    EXPECT_EQ(profile()->GetProfileString(section, entry), QStringLiteral("3,7"));

    CCurrencyHash::LoadPreset();
    EXPECT_EQ(CCurrencyHash::PresetPeriod(), 3);
    EXPECT_EQ(CCurrencyHash::PresetRateKind(), 7);
    profile()->WriteProfileString(section, entry, QStringLiteral("4,9"));
    CCurrencyHash::LoadPreset(); // once per run
    EXPECT_EQ(CCurrencyHash::PresetPeriod(), 3);
    CCurrencyHash::SetPreset(1, 12);
    ASSERT_TRUE(Start({DemoUdl()}));
    Stop();
    EXPECT_EQ(profile()->GetProfileString(section, entry), QStringLiteral("1,12"));
    // A later run in the same process reads the stored choice afresh.
    profile()->WriteProfileString(section, entry, QStringLiteral("2,5"));
    ASSERT_TRUE(Start({DemoUdl()}));
    CCurrencyHash::LoadPreset();
    EXPECT_EQ(CCurrencyHash::PresetPeriod(), 2);
    EXPECT_EQ(CCurrencyHash::PresetRateKind(), 5);
}

} // namespace
