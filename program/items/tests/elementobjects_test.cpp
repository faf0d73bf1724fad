// The element objects as scripts use them, on both engines: every member of an account, agent,
// entity, misc item, folder and binder is set, saved and read again from a fresh object; a
// setter changes the book only through Save, and Params and Facts keep what they were given.
#include "program/items/tests/valuesfixture.h"

#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/banks.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/session/bookcaches.h"
#include "platform/ui/modal.h"
#include "program/items/accountsheet.h"
#include "program/shell/accounthash.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <functional>
#include <tuple>

namespace {

// A member: the statement that sets it on O (none: read-only), the expression that reads it from
// N, the object read after the save, and the text it gives.
struct Member {
    // roundTrip puts "O." in front of this text, so only the first assignment leaves the object
    // out. A row that sets several members names O again after each colon, as in "Long1 = 1 :
    // O.Long2 = -2".
    const char* set;
    // Evaluated as it stands, so one row can join several members. Dates and fractions are
    // compared inside the script and give "True", which keeps the expected text independent of how
    // a date or a decimal point is written.
    const char* read;
    // An owned string rather than a literal, because several rows build it from ids that exist
    // only once the test has run its inserts.
    std::string expected;
};

// The name the book holds for the element, read past every cache.
template <class Card>
QString cardName(long id)
{
    // A new card that knows only its ID has to take the name from DB_Load, so it can't repeat a
    // value that some live object still holds in memory.
    Card card;
    card.ID = id;
    card.DB_Load();
    return card.Name.toQString();
}

// The tests share the script engine behind probe_. Names added to it or assigned in run stay there
// for later eval calls, which is why a test can go on using N after roundTrip returns.
class ElementObjects : public ValuesTest {
protected:
    std::string eval(const QString& expression) { return probe_.Eval(expression); }
    std::string run(const QString& statements) { return probe_.Run(statements); }

    // Sets every member on the registry's object of the element, checks that the book keeps the
    // old name until Save, saves, forgets every object and reads every member from a new one.
    void roundTrip(long kind, long id, const std::vector<Member>& members, const std::function<QString()>& storedName)
    {
        probe_.Add(QStringLiteral("O"), CElementRegistry::GetDisp(kind, id));
        // The card class differs by kind, so the caller passes the reading of the stored name as a
        // function. It is called three times: before the setters, after them and after Save.
        const QString before = storedName();
        for (const Member& m : members) {
            // Rows without a setter are skipped here but still read at the end, so read-only
            // members are checked on the reloaded object as well.
            if (m.set) {
                // A fatal assertion leaves only this helper. The calling test goes on with its own
                // checks after it.
                ASSERT_EQ(run(QStringLiteral("O.") + QString::fromUtf8(m.set)), "") << m.set;
            }
        }
        // These three members are common to the kinds tested here, so the tables leave them out.
        // Some rows depend on the values: the account's DrawText(3) expects "361 Новое имя" and
        // the folder's RawMemo expects "Примечание". Change the two places together.
        ASSERT_EQ(run(QStringLiteral("O.Name = \"Новое имя\" : O.Tag = \"Метка\" : O.Memo = \"Примечание\"")), "");
        // The setters must show on the object at once, while the next check finds the old name
        // still stored.
        EXPECT_EQ(eval(QStringLiteral("O.Modified & \" \" & O.Name")), "True Новое имя");
        EXPECT_EQ(storedName(), before) << "a setter wrote to the book";
        // Save runs as part of the expression. Modified stands after it, so it is read once the
        // save is done and must have gone from True to False.
        EXPECT_EQ(eval(QStringLiteral("O.Save & \" \" & O.Modified")), "True False");
        EXPECT_EQ(storedName(), QStringLiteral("Новое имя"));

        // Without this the registry could hand out the object just changed, and the reads below
        // would pass on values that never reached the book.
        CElementRegistry::ReleaseAll();
        probe_.Add(QStringLiteral("N"), CElementRegistry::GetDisp(kind, id));
        EXPECT_EQ(eval(QStringLiteral("N.Name & \"|\" & N.Tag & \"|\" & N.Memo & \"|\" & N.Modified")),
                  "Новое имя|Метка|Примечание|False");
        // Each mismatch is reported and the loop goes on, so one run shows every member that was
        // lost.
        for (const Member& m : members)
            EXPECT_EQ(eval(QString::fromUtf8(m.read)), m.expected) << m.read;
    }
};

TEST_P(ElementObjects, AccountMembersAndTheCodeCache)
{
    // GUID_NULL is passed for the guid throughout these tests, which identify elements by the
    // returned id. An id of 0 means that nothing was created.
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("П1"), QStringLiteral("План"), GUID_NULL);
    ASSERT_NE(plan, 0);
    // These two are here only because DB_CreateNew takes them. The test reads neither.
    long planId = 0;
    QString planText;
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 2, QStringLiteral("361"), QStringLiteral("Покупатели"),
                                                     planId, planText, GUID_NULL);
    ASSERT_NE(id, 0);
    // The account was created through the card class and not through an object, so a code list
    // loaded before that is dropped first.
    CAccountHash::Invalidate();
    const auto storedName = [id] { return cardName<FULL_ACCOUNT_INFO>(id); };
    // Expected values are text, so the chart's id is turned into text to compare with N.PlanID.
    const std::string planText_ = std::to_string(plan);
    roundTrip(etAccount, id,
              {{"SaldoType = 1", "N.SaldoType", "1"},
               {"Params.Create(8, \"Текст\").Value = \"знач\"", "N.Params(\"Текст\").Value", "знач"},
               {nullptr, "N.Code & \" \" & N.Type & \" \" & N.HasSub", "361 2 False"},
               {nullptr, "N.PlanID", planText_},
               // Balance on both sides, kept by counterparty: image 32, scripts see one more.
               {nullptr, "N.Image", "33"},
               {nullptr, "N.DrawText(3) & \"|\" & N.DrawText(2)", "361 Новое имя|361"},
               {nullptr, "E(\"Set x = N.Nested\")", "0"}},
              storedName);
    // A bad balance kind or label mode is refused; the same value changes nothing.
    EXPECT_EQ(eval("E(\"N.SaldoType = 3\") & \" \" & E(\"x = N.DrawText(4)\") & \" \" & N.SaldoType"), "29002 29002 1");
    // SaldoType has been 1 since the round trip, and the refused 3 left it there, so this
    // assignment is the equal-value case.
    ASSERT_EQ(run("N.SaldoType = 1"), "");
    EXPECT_EQ(eval("N.Modified"), "False");
    // Save keeps the card's own mark, which only the property page edits.
    exec(QStringLiteral("UPDATE accounts SET acc_flag = 1 WHERE acc_id = %1").arg(id));
    // The memo must really change, from "Примечание" to "Другое", because a Save without changes
    // writes nothing and would prove nothing about the mark. N was loaded before the UPDATE, so
    // writing back all that it had loaded would put the old mark over the 1.
    ASSERT_EQ(run("N.Memo = \"Другое\" : ok = N.Save"), "");
    EXPECT_EQ(scalar(QStringLiteral("SELECT acc_flag FROM accounts WHERE acc_id = %1").arg(id)).toInt(), 1);
}

TEST_P(ElementObjects, ACodeInTwoChartsResolvesToTheBooksDefaultChart)
{
    // Index 0 and index 1 are two charts, each with its own account under the same code "20", so a
    // lookup by code alone is ambiguous.
    long ids[2] = {}, plans[2] = {};
    for (int i = 0; i < 2; ++i) {
        plans[i] = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("П%1").arg(i), QStringLiteral("План %1").arg(i),
                                                        GUID_NULL);
        long planId = 0;
        QString planText;
        ids[i] = SHORT_ACCOUNT_INFO::DB_CreateNew(plans[i], 0, QStringLiteral("20"), QStringLiteral("Материалы"),
                                                  planId, planText, GUID_NULL);
        ASSERT_NE(ids[i], 0);
    }
    long planId = 0;
    QString planText;
    // The code "001" exists in the first chart only, with type 3, for the lookups that have just
    // one possible answer.
    const long only = SHORT_ACCOUNT_INFO::DB_CreateNew(plans[0], 3, QStringLiteral("001"),
                                                       QStringLiteral("Забалансовый"), planId, planText, GUID_NULL);
    CAccountHash::Invalidate();
    // The default is the second chart on purpose. With the first one, "the default chart" and "the
    // first found" would both give ids[0], and the cases below could not tell the two rules apart.
    extGetIDataSource()->SysParams.DefaultPlan = plans[1];
    // An id well past both charts just made, used as a chart that doesn't hold the code.
    const long third = plans[1] + 1000;
    struct Case {
        const char* what;
        // With 0 no particular chart is asked for and the default one decides.
        long plan;
        // When true, only the chart asked for counts. When false, a miss there falls back to
        // another chart that has the code.
        bool strict;
        // 0 means that no account was found. For "20" in the unknown chart, strict gives 0, while
        // loose gives ids[0], the first account found, and not ids[1] of the default chart.
        long expected;
    } cases[] = {
        {"the default chart", 0, false, ids[1]},
        {"the chart asked for", plans[0], true, ids[0]},
        {"a chart without the code, strict", third, true, 0},
        {"a chart without the code, loose: the first", third, false, ids[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAccountHash::FindByCode(QStringLiteral("20"), c.plan, c.strict), c.expected) << c.what;
    // A code of one chart only is found whatever chart is asked, unless strict.
    EXPECT_EQ(CAccountHash::FindByCode(QStringLiteral("001"), plans[1], false), only);
    // The same question as the one above, but strict: the second chart has no "001", so the first
    // chart's account must not stand in for it.
    EXPECT_EQ(CAccountHash::FindByCode(QStringLiteral("001"), plans[1], true), 0);
    // 3 is the type that "001" was created with. The two checks after it go the other way, from an
    // id to its chart and its code.
    EXPECT_EQ(CAccountHash::GetTypeByCode(QStringLiteral("001")), 3);
    EXPECT_EQ(CAccountHash::GetPlanID(ids[0]), plans[0]);
    EXPECT_EQ(CAccountHash::GetCode(ids[1]), QStringLiteral("20"));
    // What the user types goes through the cache too.
    EXPECT_EQ(AccountIdByCode(QStringLiteral(" 20 "), 0), ids[1]);
    // Typed text takes the chart as its second argument, as FindByCode does: 0 gave the default
    // chart's account above, even with spaces around the code, and the first chart gives its own.
    // Unknown text gives 0, not an error.
    EXPECT_EQ(AccountIdByCode(QStringLiteral("20"), plans[0]), ids[0]);
    EXPECT_EQ(AccountIdByCode(QStringLiteral("нет"), 0), 0);

    // Deleting an account through its object drops the cache; a rename leaves it.
    ASSERT_TRUE(CElementRegistry::GetAccountNode(ids[1])->Rename(QStringLiteral("Сырьё")));
    // Rename changes the name and not the code, so the list of codes is still right and stays
    // loaded.
    EXPECT_TRUE(CAccountHash::IsLoaded());
    ASSERT_TRUE(CElementRegistry::GetAccountNode(ids[1])->Delete());
    EXPECT_FALSE(CAccountHash::IsLoaded());
    // The lookup has to work although the list was just dropped. With ids[1] deleted the default
    // chart no longer has "20", so the first chart's account is the answer.
    EXPECT_EQ(CAccountHash::FindByCode(QStringLiteral("20")), ids[0]);
    // A closing book takes its codes along.
    ReleaseBookCaches();
    EXPECT_FALSE(CAccountHash::IsLoaded());
}

TEST_P(ElementObjects, AgentMembers)
{
    // Type 1 makes an ordinary counterparty, which N.Type reads back below. The tests that need a
    // group of agents pass 0.
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Контрагент"), GUID_NULL);
    ASSERT_NE(id, 0);
    const auto storedName = [id] { return cardName<FULL_AGENT_INFO>(id); };
    // A card without dates reads date 0, a date a script can format, not Null.
    probe_.Add(QStringLiteral("A"), CElementRegistry::GetDisp(etAgent, id));
    // VarType 7 is a date, where Null would give 1. Day 0 of the script's calendar is 30.12.1899,
    // which is the text the short format must give.
    EXPECT_EQ(eval("VarType(A.DateIn) & \" \" & VarType(A.DateOut) & \" \" & CDbl(A.DateIn) & \" \" & "
                   "FormatDateTime(A.DateOut, vbShortDate)"),
              "7 7 0 30.12.1899");
    // The fact "Штат" is written for 1 May 2024 and read for 1 June 2024, so the 9 also shows that
    // a fact stays in force after its own date. Params have no date and are read by name alone.
    roundTrip(etAgent, id,
              {{"Code = \"12345678\"", "N.Code", "12345678"},
               {"VatNo = \"111\"", "N.VatNo", "111"},
               {"RegNo = \"222\"", "N.RegNo", "222"},
               {"Phone = \"+380 44 000\"", "N.Phone", "+380 44 000"},
               {"Address = \"Киев\"", "N.Address", "Киев"},
               {"EMail = \"a@b.ua\"", "N.EMail", "a@b.ua"},
               {"WWW = \"b.ua\"", "N.WWW", "b.ua"},
               {"Contact = \"Иванов\"", "N.Contact", "Иванов"},
               {"Country = \"Украина\"", "N.Country", "Украина"},
               {"TabNo = \"7\"", "N.TabNo", "7"},
               {"Passport = \"КВ 1\"", "N.Passport", "КВ 1"},
               {"DateIn = DateSerial(2024, 3, 1)", "N.DateIn = DateSerial(2024, 3, 1)", "True"},
               {"DateOut = DateSerial(2025, 1, 31)", "N.DateOut = DateSerial(2025, 1, 31)", "True"},
               {"Params.Create(3, \"Счётчик\").Value = 4", "N.Params(\"Счётчик\").Value", "4"},
               {"Facts(DateSerial(2024, 5, 1)).Create(3, \"Штат\").Value = 9",
                "N.Facts(DateSerial(2024, 6, 1))(\"Штат\").Value", "9"},
               {nullptr, "N.Image & \" \" & N.Type & \" \" & N.CanDelete", "15 1 True"},
               {nullptr, "(N.Application Is Nothing) & \" \" & E(\"Set x = N.Nested\") & \" \" & (N.Parent Is Nothing)",
                "True 0 True"}},
              storedName);
    // The facts of one date are kept; another date replaces them.
    EXPECT_EQ(eval("(N.Facts(DateSerial(2024, 6, 1)) Is N.Facts(DateSerial(2024, 6, 1))) & \" \" & "
                   "(N.Facts(DateSerial(2024, 6, 1)).Parent Is N) & \" \" & (N.Params.Parent Is N)"),
              "True True True");
    // Save without changes writes nothing and succeeds; Reload reads the card again.
    exec(QStringLiteral("UPDATE agents SET ag_phone = 'из книги' WHERE ag_id = %1").arg(id));
    // The phone was changed in the table behind the object's back. N still answers with the number
    // it holds, and Save returns True because there is nothing to write.
    EXPECT_EQ(eval("N.Save & \" \" & N.Phone"), "True +380 44 000");
    // After Reload the phone must be the one from the table. This also proves the line above: had
    // Save written the card, "из книги" would have been overwritten and could not come back.
    ASSERT_EQ(run("N.Reload"), "");
    EXPECT_EQ(eval("N.Phone"), "из книги");
}

TEST_P(ElementObjects, EntityMembers)
{
    // The entity is filed in a group, unlike the agent above, so that N.Parent has an ID to give.
    // The table expects this group's id there.
    const long group = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Товары"), GUID_NULL);
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(group, 1004, QStringLiteral("Мука"), GUID_NULL);
    ASSERT_NE(id, 0);
    const auto storedName = [id] { return cardName<FULL_ENTITY_INFO>(id); };
    // The price is set for 1 January and read for 1 February 2024. UnSelf and UnitID share a row,
    // so setting the unit to 0 must leave the flag True.
    roundTrip(etEntity, id,
              {{"Cat = \"К-1\"", "N.Cat", "К-1"},
               {"Nom = \"Н-2\"", "N.Nom", "Н-2"},
               {"Art = \"А-3\"", "N.Art", "А-3"},
               {"Bar = \"4820000000001\"", "N.Bar", "4820000000001"},
               {"UnSelf = True : O.UnitID = 0", "N.UnSelf & \" \" & N.UnitID", "True 0"},
               {"AcSelf = True", "N.AcSelf", "True"},
               {"Params.Create(8, \"Сорт\").Value = \"высший\"", "N.Params(\"Сорт\").Value", "высший"},
               {"Facts(DateSerial(2024, 1, 1)).Create(6, \"Цена\").Value = 12.5",
                "N.Facts(DateSerial(2024, 2, 1))(\"Цена\").Value = 12.5", "True"},
               // Goods: image 20, scripts see one more; not a fixed asset.
               {nullptr, "N.Image & \" \" & N.IsAsset & \" \" & N.Type & \" \" & N.CanDelete", "21 False 1004 True"},
               {nullptr, "(N.Application Is Nothing) & \" \" & E(\"Set x = N.Nested\") & \" \" & N.Parent.ID",
                "True 0 " + std::to_string(group)}},
              storedName);
    // Setting a flag to the truth it holds marks nothing.
    ASSERT_EQ(run("N.UnSelf = True : N.AcSelf = True"), "");
    // Modified was False after the reload, so True here could come only from the two assignments.
    // A script's True is -1 as a number while a card may hold 1, so the flags have to be compared
    // as true or false, not as numbers.
    EXPECT_EQ(eval("N.Modified"), "False");
}

TEST_P(ElementObjects, MiscMembers)
{
    SHORT_MISC_INFO type;
    // A misc item needs its analytic first. The test never sets type.MscNo: the number is there
    // after DB_CreateNew, and the item must carry it, so the two inserts can't change places.
    type.Type = SHORT_MISC_INFO::kAnalyticType;
    type.Name = QStringLiteral("Проекты");
    ASSERT_TRUE(type.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO item;
    item.Type = SHORT_MISC_INFO::kItem;
    item.Name = QStringLiteral("Стройка");
    item.MscNo = type.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(type.ID, GUID_NULL));
    const long id = item.ID;
    const auto storedName = [id] { return cardName<FULL_MISC_INFO>(id); };
    // Members of one sort share a row. Date2 is set to 0 and Date3 is never set, and both must
    // read as 0; VarType 6 is currency. The image goes round every seven analytics: number 1 gives
    // 62 + 0 + 1 = 63, number 7 gives 62 + 6 + 1 = 69, and number 8 gives 63 again.
    roundTrip(
        etMisc, id,
        {{"String1 = \"один\" : O.String2 = \"два\" : O.String3 = \"три\"", "N.String1 & N.String2 & N.String3",
          "одиндватри"},
         {"Long1 = 1 : O.Long2 = -2 : O.Long3 = 3000000", "N.Long1 & \" \" & N.Long2 & \" \" & N.Long3", "1 -2 3000000"},
         {"Sum1 = 1234.5 : O.Sum2 = -0.01 : O.Sum3 = 0",
          "(N.Sum1 = 1234.5) & \" \" & (N.Sum2 = -0.01) & \" \" & N.Sum3 & \" \" & VarType(N.Sum1)", "True True 0 6"},
         {"Date1 = DateSerial(2024, 2, 29) : O.Date2 = 0",
          "(N.Date1 = DateSerial(2024, 2, 29)) & \" \" & CDbl(N.Date2) & \" \" & CDbl(N.Date3)", "True 0 0"},
         {"Params.Create(3, \"Код\").Value = 77", "N.Params(\"Код\").Value", "77"},
         {"Facts(DateSerial(2024, 1, 1)).Create(8, \"Этап\").Value = \"начало\"",
          "N.Facts(DateSerial(2024, 3, 1))(\"Этап\").Value", "начало"},
         {nullptr, "N.MscNo & \" \" & N.RefKind & \" \" & N.RefFolderID & \" \" & N.CanDelete",
          std::to_string(type.MscNo) + " 0 0 True"},
         // Items of analytic n draw from colour set (n - 1) mod 7: 62 + r, plus one.
         {nullptr, "N.Image", std::to_string(62 + (type.MscNo - 1) % 7 + 1)},
         {nullptr, "E(\"Set x = N.Nested\")", "0"}},
        storedName);
}

TEST_P(ElementObjects, FolderMembers)
{
    const long id = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка"), GUID_NULL);
    ASSERT_NE(id, 0);
    const auto storedName = [id] { return cardName<FULL_FOLDER_INFO>(id); };
    // A folder runs a template or a form: setting one clears the other.
    probe_.Add(QStringLiteral("F"), CElementRegistry::GetDisp(etFolder, id));
    // The image follows what the folder runs: 8 for neither, 39 for a form and 13 for a template,
    // as the next checks show.
    EXPECT_EQ(eval("F.Image"), "8");
    // The template is set first and the form last, so the form wins and the template goes back to
    // 0. The next run sets the template again to check the opposite direction.
    ASSERT_EQ(run("F.TemplateID = 5 : F.FormID = 7"), "");
    EXPECT_EQ(eval("F.TemplateID & \" \" & F.FormID & \" \" & F.Image"), "0 7 39");
    ASSERT_EQ(run("F.TemplateID = 5"), "");
    EXPECT_EQ(eval("F.TemplateID & \" \" & F.FormID & \" \" & F.Image"), "5 0 13");
    // The folder must enter the round trip with neither template nor form, since its last row
    // expects "0 0 8". Reload also drops the edits pending on the object, which the Save in
    // roundTrip could otherwise write.
    ASSERT_EQ(run("F.TemplateID = 0 : F.Reload"), "");
    roundTrip(etFolder, id,
              {{"Params.Create(8, \"Отдел\").Value = \"склад\"", "N.Params(\"Отдел\").Value", "склад"},
               {nullptr, "N.RawMemo & \" \" & N.TemplateID & \" \" & N.FormID & \" \" & N.Image", "Примечание 0 0 8"}},
              storedName);
}

TEST_P(ElementObjects, BinderMembers)
{
    SHORT_BINDER_INFO binder;
    // Type 1 is a binder and 0, in the next test, a group of binders. The table reads this 1 back
    // through N.Type.
    binder.Type = 1;
    binder.Name = QStringLiteral("Договоры");
    ASSERT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
    const long id = binder.ID;
    const auto storedName = [id] { return cardName<FULL_BINDER_INFO>(id); };
    // Image can be read but not set: the assignment in the last row is answered with 383, while
    // asking for Nested gives 0.
    roundTrip(etBinder, id,
              {{"Params.Create(3, \"Номер\").Value = 12", "N.Params(\"Номер\").Value", "12"},
               {nullptr, "N.Image & \" \" & N.Type", "45 1"},
               {nullptr, "E(\"Set x = N.Nested\") & \" \" & E(\"N.Image = 1\")", "0 383"}},
              storedName);
}

// A binder filed in a group names the group as its parent; the group, at the top, names none.
TEST_P(ElementObjects, ABindersParentIsItsGroup)
{
    SHORT_BINDER_INFO group;
    group.Type = 0;
    group.Name = QStringLiteral("Группа");
    ASSERT_TRUE(group.DB_CreateNew(0, GUID_NULL));
    SHORT_BINDER_INFO binder;
    binder.Type = 1;
    binder.Name = QStringLiteral("Счета");
    ASSERT_TRUE(binder.DB_CreateNew(group.ID, GUID_NULL));
    // Only the binder is given to the script. Its group must be reached through Parent, and the
    // group's own Parent is Nothing.
    probe_.Add(QStringLiteral("B"), CElementRegistry::GetDisp(etBinder, binder.ID));
    EXPECT_EQ(eval(QStringLiteral("B.Parent.Name & \" \" & B.Parent.Image & \" \" & (B.Parent.Parent Is Nothing)")),
              "Группа 14 True");
    EXPECT_EQ(eval(QStringLiteral("B.Parent.ID = %1").arg(group.ID)), "True");
}

TEST_P(ElementObjects, SaveOfADetachedParentRefreshesTheCachedObject)
{
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Группа"), GUID_NULL);
    const long id = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Член"), GUID_NULL);
    ASSERT_NE(id, 0);
    probe_.Add(QStringLiteral("A"), CElementRegistry::GetDisp(etAgent, id));
    // G has to be held before P is saved. An object fetched afterwards would show the new code
    // simply because it had just been loaded.
    probe_.Add(QStringLiteral("G"), CElementRegistry::GetDisp(etAgent, group));
    // P is a second object of the same group, not the registry's G, so the saved code reaches G
    // only if Save refreshes the cached object. G.Modified must stay False, because the refresh is
    // not an edit of its own.
    ASSERT_EQ(run("Set P = A.Parent : P.Code = \"99\" : ok = P.Save"), "");
    EXPECT_EQ(eval("(P Is G) & \" \" & ok & \" \" & G.Code & \" \" & G.Modified"), "False True 99 False");
}

// Parent walks up the tree for accounts and misc elements; a misc element stays within its
// analytic and nothing goes into an item, and no chart goes into a chart, each refusal told once.
TEST_P(ElementObjects, ParentsAndTheMovesThatTargetsTake)
{
    long planId = 0;
    QString planText;
    // The accounts form one line, chart, then 50, then 50.1, with a second, empty chart beside it.
    // That gives Parent two steps to climb and the moves a chart to refuse.
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("94н"), QStringLiteral("Недостачи"), GUID_NULL);
    const long cash = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, QStringLiteral("50"), QStringLiteral("Касса"), planId,
                                                       planText, GUID_NULL);
    const long sub = SHORT_ACCOUNT_INFO::DB_CreateNew(cash, 0, QStringLiteral("50.1"), QStringLiteral("Касса в рублях"),
                                                      planId, planText, GUID_NULL);
    const long other = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("П2"), QStringLiteral("Другой"), GUID_NULL);
    ASSERT_TRUE(plan && cash && sub && other);
    // A fatal assertion can't be used in a function that returns a value, so the lambda checks
    // with EXPECT_TRUE. It returns the whole card because callers need both the ID and the MscNo
    // that an analytic has after creation.
    auto misc = [](long parent, long number, short type, const QString& name) {
        SHORT_MISC_INFO m;
        m.Type = type;
        m.Name = name;
        m.MscNo = number;
        EXPECT_TRUE(m.DB_CreateNew(parent, GUID_NULL));
        return m;
    };
    const SHORT_MISC_INFO projects = misc(0, 0, SHORT_MISC_INFO::kAnalyticType, QStringLiteral("Проекты"));
    // A second analytic with an item of its own is needed for the rows where a move would cross
    // from one analytic to the other.
    const SHORT_MISC_INFO regions = misc(0, 0, SHORT_MISC_INFO::kAnalyticType, QStringLiteral("Регионы"));
    const long group = misc(projects.ID, projects.MscNo, 0, QStringLiteral("Стройки")).ID;
    const long bridge = misc(group, projects.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Мост")).ID;
    const long road = misc(projects.ID, projects.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Дорога")).ID;
    const long east = misc(regions.ID, regions.MscNo, SHORT_MISC_INFO::kItem, QStringLiteral("Восток")).ID;
    const long goods = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Товары"), GUID_NULL);
    // This entity has type 1 and takes items as a group does, unlike the entities of type 1004.
    const long sets = SHORT_ENTITY_INFO::DB_CreateNew(goods, 1, QStringLiteral("Наборы"), GUID_NULL);
    const long flour = SHORT_ENTITY_INFO::DB_CreateNew(goods, 1004, QStringLiteral("Мука"), GUID_NULL);
    const long salt = SHORT_ENTITY_INFO::DB_CreateNew(goods, 1004, QStringLiteral("Соль"), GUID_NULL);
    // B and G are the direct parents of A and I. They are fetched from the registry so that the
    // script can test with Is whether Parent gives the same object and not a copy.
    for (const auto& [name, kind, id] :
         {std::tuple{"A", etAccount, sub}, std::tuple{"B", etAccount, cash}, std::tuple{"C", etAccount, plan},
          std::tuple{"I", etMisc, bridge}, std::tuple{"G", etMisc, group}, std::tuple{"T", etMisc, projects.ID}})
        probe_.Add(QString::fromLatin1(name), CElementRegistry::GetDisp(kind, id));
    EXPECT_EQ(eval("A.Parent.ID & \" \" & B.Parent.ID & \" \" & (C.Parent Is Nothing) & \" \" & (A.Parent Is B)"),
              std::to_string(cash) + " " + std::to_string(plan) + " True True");
    EXPECT_EQ(eval("I.Parent.ID & \" \" & G.Parent.ID & \" \" & (T.Parent Is Nothing) & \" \" & (I.Parent Is G)"),
              std::to_string(group) + " " + std::to_string(projects.ID) + " True True");

    // Collects the message numbers of one row. The hook writes here by reference, so it must not
    // outlive this vector.
    std::vector<UINT> told;
    // The hook answers IDOK in place of a message box, so a refusal can't stop the run waiting for
    // a click. Until the old hook is put back use only EXPECT checks, since a fatal assertion
    // would return early and leave this one installed.
    const MessageBoxHook before = AfxSetMessageBoxHook([&told](const QString&, UINT, UINT id) {
        told.push_back(id);
        return IDOK;
    });
    // GetNode takes the id first and the kind second. The lambda turns them round so that the rows
    // read kind first.
    const auto node = [](long kind, long id) { return CElementRegistry::GetNode(id, kind); };
    struct Case {
        const char* what;
        // The target is what receives and moved is what would go into it, so a row reads from
        // right to left: the second node into the first.
        CNode *target, *moved;
        bool taken;
        // 0 stands for no message, which is what the rows with an allowed move expect.
        UINT message;
    };
    // The rows only ask whether a move would be taken and move nothing. That is why road, bridge
    // and flour can appear in several of them, each time with the tree as it was built.
    const Case cases[] = {
        {"an item into a group of its analytic", node(etMisc, group), node(etMisc, road), true, 0},
        {"an item into its analytic", node(etMisc, projects.ID), node(etMisc, bridge), true, 0},
        {"an item into another analytic", node(etMisc, regions.ID), node(etMisc, road), false, 28034},
        {"a group onto an item of another analytic", node(etMisc, east), node(etMisc, group), false, 28034},
        {"an item into an item", node(etMisc, road), node(etMisc, bridge), false, 28035},
        {"an account under an account", node(etAccount, cash), node(etAccount, sub), true, 0},
        {"a chart into a chart", node(etAccount, plan), node(etAccount, other), false, 28118},
        {"an item into a group", node(etEntity, goods), node(etEntity, flour), true, 0},
        {"an item into a group of type 1", node(etEntity, sets), node(etEntity, flour), true, 0},
        {"an item into an item", node(etEntity, salt), node(etEntity, flour), false, 28025},
    };
    for (const Case& k : cases) {
        told.clear();
        // The question is put to the receiving node, with the moved one as its argument, despite
        // how the method's name reads.
        EXPECT_EQ(k.target->CanMoveTo(k.moved), k.taken) << k.what;
        // The whole list is compared, so an allowed move must be silent, and a refusal that gave
        // its message twice would fail as well.
        EXPECT_EQ(told, k.message ? std::vector<UINT>{k.message} : std::vector<UINT>{}) << k.what;
    }
    // The lambda holds a reference to told, which ends with this test, so the previous hook must
    // be back before that.
    AfxSetMessageBoxHook(before);
}

// Deleting a counterparty that the book keeps says why, while the script's CanDelete stays silent.
TEST_P(ElementObjects, ADeleteOfAKeptCounterpartySaysWhy)
{
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Гамма"), GUID_NULL);
    // The counterparty counts as in use once it has a bank account, and an account needs an
    // existing bank, so the bank is created first and its ID passed on.
    BANK_INFO bank;
    bank.Name = QStringLiteral("Приватбанк");
    ASSERT_TRUE(bank.DB_Create());
    BANK_ACCOUNTS account;
    account.BankID = bank.ID;
    account.AccountNo = QStringLiteral("2600100");
    ASSERT_TRUE(account.Insert(agent));
    // Reading the messages also clears them, so this call throws away whatever the preparation
    // showed and the next checks start from nothing.
    shown();
    probe_.Add(QStringLiteral("A"), CElementRegistry::GetDisp(etAgent, agent));
    EXPECT_EQ(eval("A.CanDelete"), "False");
    EXPECT_EQ(shown(), "");
    // The same question put to the node instead of the script object. Both answer False, but only
    // this one leaves a message.
    EXPECT_FALSE(CElementRegistry::GetNode(agent, etAgent)->CanDelete());
    EXPECT_EQ(shown(), "Корреспондент используется и не может быть удален.");
}

// A chart's new code reaches the labels of its accounts that are held already.
TEST_P(ElementObjects, AChartsNewCodeRelabelsItsCachedAccounts)
{
    long planId = 0;
    QString planText;
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("94н"), QStringLiteral("Недостачи"), GUID_NULL);
    const long account = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, QStringLiteral("94.1"), QStringLiteral("Порча"),
                                                          planId, planText, GUID_NULL);
    ASSERT_TRUE(plan && account);
    // The pattern includes the chart's code, so an account's label depends on a card other than
    // its own. It is set before the label is first read.
    extGetAppData()->GetViewInfo(etAccount).ViewText = QStringLiteral("%plan/ %name");
    CNode* held = CElementRegistry::GetNode(account, etAccount);
    // Besides checking the start, this makes the node build its label with the old code, so there
    // is something out of date to replace.
    ASSERT_EQ(held->GetLabel(), QStringLiteral("94н/ Порча"));
    FULL_ACCOUNT_INFO chart;
    chart.ID = plan;
    ASSERT_EQ(chart.DB_Load(), LoadResultLoaded);
    chart.Code = QStringLiteral("94X");
    // The change goes through SaveAccountInfo and not through the card's own DB_Save, since the
    // point is that objects already held hear of it.
    ASSERT_TRUE(SaveAccountInfo(true, chart, false));
    // The node is deliberately not fetched again: the same pointer must go from "94н/ Порча" to
    // "94X/ Порча".
    EXPECT_EQ(held->GetLabel(), QStringLiteral("94X/ Порча"));
}

// Tree labels follow the patterns the user chose in Options, per kind, for items and groups.
TEST_P(ElementObjects, LabelsFollowTheUsersPatterns)
{
    long planId = 0;
    QString planText;
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ГП"), QStringLiteral("Главный"), GUID_NULL);
    const long account = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, QStringLiteral("301"), QStringLiteral("Касса"),
                                                          planId, planText, GUID_NULL);
    const long agentGroup = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Клиенты"), GUID_NULL);
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(agentGroup, 1, QStringLiteral("Альфа"), GUID_NULL);
    const long entity = SHORT_ENTITY_INFO::DB_CreateNew(0, 1004, QStringLiteral("Мука"), GUID_NULL);
    SHORT_MISC_INFO type;
    type.Type = SHORT_MISC_INFO::kAnalyticType;
    type.Name = QStringLiteral("Проекты");
    ASSERT_TRUE(type.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO item;
    item.Type = SHORT_MISC_INFO::kItem;
    item.Name = QStringLiteral("Мост");
    item.MscNo = type.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(type.ID, GUID_NULL));
    // Code and Tag aren't among the arguments of DB_CreateNew, so the card is loaded, filled in
    // and saved. Loading first gives DB_Save the name and the other fields. The entity's Art below
    // is set in the same way.
    FULL_AGENT_INFO card;
    card.ID = agent;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Code = QStringLiteral("777");
    card.Tag = QStringLiteral("А");
    ASSERT_TRUE(card.DB_Save());
    FULL_ENTITY_INFO goods;
    goods.ID = entity;
    ASSERT_EQ(goods.DB_Load(), LoadResultLoaded);
    goods.Art = QStringLiteral("A-1");
    ASSERT_TRUE(goods.DB_Save());

    CAppData* app = extGetAppData();
    ASSERT_NE(app, nullptr);
    app->GetViewInfo(etAccount).ViewText = QStringLiteral("%name (%code)");
    // A chart has a pattern of its own under etAccPlan, although its node is asked for with the
    // kind etAccount, as the accounts are.
    app->GetViewInfo(etAccPlan).ViewText = QStringLiteral("[%plan] %name");
    // The agent's label is taken from RefText, where accounts, entities and misc items use
    // ViewText. With the name Альфа, the code 777 and the tag А, "%name, %code/%tag" gives "Альфа,
    // 777/А".
    app->GetViewInfo(etAgent).RefText = QStringLiteral("%name, %code/%tag");
    // Groups have a separate pattern, so agentGroup gives "<Клиенты>" although it is of the same
    // kind as the agent.
    app->GetViewInfo(etAgent).GroupText = QStringLiteral("<%name>");
    app->GetViewInfo(etEntity).ViewText = QStringLiteral("%art %name #%id");
    app->GetViewInfo(etMisc).ViewText = QStringLiteral("%name!");
    struct Case {
        long kind, id;
        QString label;
    } cases[] = {
        {etAccount, account, QStringLiteral("Касса (301)")},
        {etAccount, plan, QStringLiteral("[ГП] Главный")},
        {etAgent, agent, QStringLiteral("Альфа, 777/А")},
        {etAgent, agentGroup, QStringLiteral("<Клиенты>")},
        {etEntity, entity, QStringLiteral("A-1 Мука #%1").arg(entity)},
        {etMisc, item.ID, QStringLiteral("Мост!")},
        // The analytic itself is always shown by its name.
        {etMisc, type.ID, QStringLiteral("Проекты")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CElementRegistry::GetNode(c.id, c.kind)->GetLabel(), c.label) << c.kind << " " << c.id;
}

// A script makes units, enumerations and an entity's series, units and recipes only with the
// rights the program's own dialogs and pages ask: without one it gets Nothing and the access
// message, with it the object.
TEST_P(ElementObjects, ScriptsMakeReferenceListsOnlyWithTheirRights)
{
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(0, 1004, QStringLiteral("Сахар"), GUID_NULL);
    FULL_ENTITY_INFO card;
    card.ID = id;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.UnSelf = 1; // the entity's units are its own
    ASSERT_TRUE(card.DB_Save());
    probe_.Add(QStringLiteral("E"), CElementRegistry::GetDisp(etEntity, id));
    probe_.Add(QStringLiteral("Units"), member(u"Units"));
    probe_.Add(QStringLiteral("Enums"), member(u"Enums"));
    // The unit is made before asUser, while the script may still do so. Its id stays in the script
    // variable unit, which the EntUnits row needs later.
    ASSERT_EQ(run("Set U = Units.Create(\"кг\") : unit = U.ID"), "");
    // From here on the script works without the rights. Everything that must exist beforehand has
    // to be made above this line.
    asUser();
    const std::string denied = AccessLoadString(IDS_ACCESS_DENIED).toStdString();
    struct Case {
        const char* make; // sets X
        // The kind and id say which element the right is granted on: etDatabase with id 2 for the
        // lists of the whole book, the entity itself for its own series, units and recipes.
        ElementType kind;
        long id;
        // All the bits a row needs, joined together. The series and EntUnits rows share 0x4, yet
        // the second still starts out refused, because 0x800 has not been granted by then.
        DWORD rights;
    } cases[] = {
        {"Set X = Units.Create(\"т\")", etDatabase, 2, 0x2},
        {"Set X = Enums.Create(\"Цвета\", \"\")", etDatabase, 2, 0x20},
        {"Set X = E.SeriesColl.Create(\"Партия 1\")", etEntity, id, 0x4 | 0x200},
        {"Set X = E.EntUnits.Create(unit, 1, 1000)", etEntity, id, 0x4 | 0x800},
        {"Set X = E.Recipes.Create(\"Рецепт\", 1)", etEntity, id, 0x400},
    };
    for (const Case& c : cases) {
        // A refusal is not a script error: the statement runs through with empty error text, and
        // only X and the message show that nothing was made.
        ASSERT_EQ(run(QString::fromUtf8(c.make)), "") << c.make;
        EXPECT_EQ(eval("X Is Nothing"), "True") << c.make;
        EXPECT_EQ(shown(), denied) << c.make;
        // Granted only after the refusal has been checked, so the same statement is tried on both
        // sides of the one change.
        extGetAcl().EnableElement(c.kind, c.id, c.rights);
        ASSERT_EQ(run(QString::fromUtf8(c.make)), "") << c.make;
        EXPECT_EQ(eval("X Is Nothing"), "False") << c.make;
        // Empty means that nothing was shown since the refusal was read above, so the allowed
        // attempt was silent.
        EXPECT_EQ(shown(), "") << c.make;
    }
}

// Deleting asks the same rights as making: without one the script gets False (or nothing) with
// the access message and the element stays; with it the element goes.
TEST_P(ElementObjects, ScriptsDeleteReferenceListsOnlyWithTheirRights)
{
    const long id = SHORT_ENTITY_INFO::DB_CreateNew(0, 1004, QStringLiteral("Соль"), GUID_NULL);
    probe_.Add(QStringLiteral("E"), CElementRegistry::GetDisp(etEntity, id));
    probe_.Add(QStringLiteral("Units"), member(u"Units"));
    // The elements to delete are made while the script still may, before asUser. Their ids stay in
    // script variables for the rows that remove by id.
    ASSERT_EQ(run("unit = Units.Create(\"ящ\").ID : series = E.SeriesColl.Create(\"Партия\").ID : "
                  "recipe = E.Recipes.Create(\"Рецепт\", 1).ID"),
              "");
    asUser();
    const std::string denied = AccessLoadString(IDS_ACCESS_DENIED).toStdString();
    struct Case {
        // Units.RemoveID gives no result, so that row sets R to True itself to fit the shared
        // check. There R says nothing about the deletion, and only gone tells whether the unit
        // went.
        const char* remove; // sets R
        // Read twice in each row, without the right and with it. It runs before shown(), so it
        // must not bring up a message of its own, or the comparison with denied would fail.
        const char* gone; // True once the element is deleted
        ElementType kind;
        long id;
        DWORD rights;
    } cases[] = {
        {"Units.RemoveID unit : R = True", "Units.Find(\"ящ\", 0, 2) = 0", etDatabase, 2, 0x2},
        {"R = E.SeriesColl.RemoveID(series)", "E.SeriesColl.Count = 0", etEntity, id, 0x4 | 0x200},
        {"R = E.Recipes.Remove(1)", "E.Recipes.Count = 0", etEntity, id, 0x400},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(QString::fromUtf8(c.remove)), "") << c.remove;
        // The element must still be there after the refused attempt. Otherwise the second attempt
        // would have nothing left to delete.
        EXPECT_EQ(eval(QString::fromUtf8(c.gone)), "False") << c.remove;
        EXPECT_EQ(shown(), denied) << c.remove;
        extGetAcl().EnableElement(c.kind, c.id, c.rights);
        ASSERT_EQ(run(QString::fromUtf8(c.remove)), "") << c.remove;
        EXPECT_EQ(eval("R"), "True") << c.remove;
        EXPECT_EQ(eval(QString::fromUtf8(c.gone)), "True") << c.remove;
        EXPECT_EQ(shown(), "") << c.remove;
    }
}

// Tests written with TEST_P run only when their suite is instantiated with parameters. This line
// does that for the whole suite, so a new TEST_P above needs no registration of its own.
ZDB_BOTH_ENGINES(ElementObjects);

} // namespace
