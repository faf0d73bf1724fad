// What a cached element keeps for scripts (its parameters, an item's units, an agent's bank
// accounts) is read again after a sheet or dialog of the program wrote it, on both engines.
#include "program/items/tests/valuesfixture.h"

#include "data/reference/agents.h"
#include "data/reference/banks.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/elementobjects.h"
#include "program/items/elementsheet.h"
#include "program/items/paramdialogs.h"
#include "program/items/paramlist.h"
#include "program/items/tests/dialogprobe.h"
#include "program/items/tests/listprobe.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"

#include <QApplication>
#include <QLineEdit>

namespace {

class SheetCaches : public ValuesTest {
protected:
    void SetUp() override
    {
        ValuesTest::SetUp();
        if (IsSkipped())
            return;
        if (CResources::NeutralPath().isEmpty()) {
            ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                                  QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
        }
        AfxSetMessageBoxHook([](const QString&, UINT, UINT) { return IDOK; });
        RegisterElementObjects(); // the agents' bank accounts
    }
    void TearDown() override
    {
        if (!IsSkipped())
            AfxSetMessageBoxHook(nullptr);
        ValuesTest::TearDown();
    }
    std::string eval(const QString& expression) { return probe_.Eval(expression); }
    std::string run(const QString& statements) { return probe_.Run(statements); }

    // Opens the element's sheet as the tree does, types the text parameter's new value on its
    // parameters page and leaves the sheet with `button`.
    void editParamInSheet(long kind, long id, const QString& value, int button)
    {
        whileModal([&] {
            auto* sheet = dynamic_cast<CElementSheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(sheet);
            CParamsPP* params = sheet->ParamsPage();
            ASSERT_TRUE(params);
            sheet->SetActivePage(params);
            ASSERT_TRUE(selectRow(params->m_list, QStringLiteral("Текст")));
            onDialog<CPrmString>([value](CPrmString& d) {
                type(d.GetSafeHwnd(), IDC_PRM_VALUE, value);
                d.OnOK();
            });
            params->SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
            sheet->EndDialog(button);
        });
        AreaElementProperties(kind)(id);
    }
};

// The value written on the page reaches the script that read the old one, whether the sheet was
// closed by its Close (Cancel) button or with OK.
TEST_P(SheetCaches, AParameterWrittenInTheSheetIsReadAgainByScripts)
{
    SHORT_MISC_INFO root;
    root.Name = QStringLiteral("Статьи");
    root.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(root.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO item;
    item.Name = QStringLiteral("Аренда");
    item.Type = SHORT_MISC_INFO::kItem;
    item.MscNo = root.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(root.ID, GUID_NULL));
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Гамма"), GUID_NULL);
    const long goods = SHORT_ENTITY_INFO::DB_CreateNew(0, 1004, QStringLiteral("Мука"), GUID_NULL);
    const long asset = SHORT_ENTITY_INFO::DB_CreateNew(0, 1006, QStringLiteral("Станок"), GUID_NULL);
    const std::pair<long, long> elements[] = {{etMisc, item.ID}, {etAgent, agent}, {etEntity, goods}, {etEntity, asset}};
    for (const auto& [kind, id] : elements) {
        SCOPED_TRACE(testing::Message() << kind << " " << id);
        probe_.Add(QStringLiteral("O"), CElementRegistry::GetDisp(kind, id));
        ASSERT_EQ(run(QStringLiteral("O.Params.Create(8, \"Текст\").Value = \"old\"")), "");
        EXPECT_EQ(eval(QStringLiteral("O.Params.Item(1).Value")), "old");
        editParamInSheet(kind, id, QStringLiteral("zz-new"), IDCANCEL);
        EXPECT_EQ(eval(QStringLiteral("O.Params.Item(1).Value")), "zz-new");
        editParamInSheet(kind, id, QStringLiteral("zz-ok"), IDOK);
        EXPECT_EQ(eval(QStringLiteral("O.Params.Item(1).Value")), "zz-ok");
    }
}

// A bank account made through the transaction's account list reaches the agent's collection.
TEST_P(SheetCaches, ABankAccountAddedInTheListIsCountedByTheAgent)
{
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Гамма"), GUID_NULL);
    BANK_INFO bank;
    bank.Name = QStringLiteral("Приватбанк");
    bank.Code = QStringLiteral("305299");
    ASSERT_TRUE(bank.DB_Create());
    BANK_ACCOUNTS first;
    first.BankID = bank.ID;
    first.AccountNo = QStringLiteral("2600100");
    ASSERT_TRUE(first.Insert(agent));
    probe_.Add(QStringLiteral("A"), CElementRegistry::GetDisp(etAgent, agent));
    EXPECT_EQ(eval(QStringLiteral("A.BankAccounts.Count")), "1");
    // The transaction's list works on a collection of its own.
    auto* accounts = new CBankAccounts(agent);
    // What its Создать does once the account's dialog is confirmed.
    EXPECT_TRUE(accounts->AddItem(QStringLiteral("2600200"), QString(), bank.ID, QString(), 0, 0, true));
    accounts->ExternalRelease();
    EXPECT_EQ(eval(QStringLiteral("A.BankAccounts.Count")), "2");
}

ZDB_BOTH_ENGINES(SheetCaches);

} // namespace

// An account saved through a collection of its own is read again by the agent's.
TEST_P(SheetCaches, ABankAccountSavedElsewhereIsReadAgainByTheAgent)
{
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Дельта"), GUID_NULL);
    BANK_INFO bank;
    bank.Name = QStringLiteral("Ощадбанк");
    bank.Code = QStringLiteral("300465");
    ASSERT_TRUE(bank.DB_Create());
    BANK_ACCOUNTS first;
    first.BankID = bank.ID;
    first.AccountNo = QStringLiteral("2600100");
    ASSERT_TRUE(first.Insert(agent));
    probe_.Add(QStringLiteral("A"), CElementRegistry::GetDisp(etAgent, agent));
    EXPECT_EQ(eval(QStringLiteral("A.BankAccounts.Item(1).AccountNo")), "2600100");
    auto* accounts = new CBankAccounts(agent);
    probe_.Add(QStringLiteral("Own"), accounts->GetIDispatch(false));
    ASSERT_EQ(probe_.Run(QStringLiteral("Set B = Own.Item(1) : B.AccountNo = \"2600999\"")), "");
    EXPECT_EQ(eval(QStringLiteral("B.Save()")), "True");
    EXPECT_EQ(eval(QStringLiteral("A.BankAccounts.Item(1).AccountNo")), "2600999");
}
