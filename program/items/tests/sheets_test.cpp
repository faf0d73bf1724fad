// The property sheets of accounts, agents and entities and the units dialog, on a fresh book of
// each engine: each opens on a fixture element, a change is written and read back, a write that
// the rights or a read-only book refuse keeps the sheet open and the book as it was.
#include "data/tests/dbfixture.h"
#include "program/items/tests/dialogprobe.h"

#include "base/controls/flatbars.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/assets.h"
#include "data/reference/banks.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/reference/units.h"
#include "data/session/datasource.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/reflist.h"
#include "program/items/accountsheet.h"
#include "program/items/agentsheet.h"
#include "program/items/assetsheet.h"
#include "program/items/entitysheet.h"
#include "program/items/itemsupport.h"
#include "program/items/likefound.h"
#include "program/items/register.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>

namespace {

// Typing into a picker ends with Enter, which takes the text.
void typeAndTake(QWidget* top, int id, const QString& text)
{
    // The text goes in first and Enter follows, since it is the key press that makes a picker look
    // the text up. In the entity test, "КГ" turns into "кг" only after this Enter.
    type(top, id, text);
    // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack.
    // Anything the key press opens, such as a modal choice list, runs to its end before this call
    // returns.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(control<QLineEdit>(top, id), &enter);
}

// The active page of the sheet (pages share control ids).
QWidget* page(CPropertySheet* sheet)
{
    // Searching from this window instead of the sheet's finds the control of the page in front.
    // IDC_ENTITY_OWN_REF, for one, sits on both the unit page and the account page.
    return sheet->GetActivePage()->GetSafeHwnd();
}

// Gives nullptr when the modal window on top is not a property sheet, so a caller has to check the
// result before using it.
CPropertySheet* activeSheet()
{
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// The texts come in tab order, so a test can compare the leading tabs with mid() and leave the
// rest open.
QStringList tabs(CPropertySheet* sheet)
{
    QStringList texts;
    for (int k = 0; k < sheet->tabControl()->count(); ++k)
        texts << sheet->tabControl()->tabText(k);
    return texts;
}

// Fixture for the sheet and dialog tests. A modal call blocks, so each test first hands whileModal
// the steps to perform and then makes the call that opens the window. Message boxes are answered
// by the hook from m_answers and logged in m_boxes, while reports of the data layer gather in
// messages_. The two logs are separate, and a test checks the one its refusal is expected in.
class ElementSheets : public DbFixture {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp returns from that function only, so this one has to ask
        // IsSkipped() itself before it touches the book or the resources.
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        // The resource libraries belong to the process, not to the fixture: once a neutral path is
        // set, later tests keep using what is loaded.
        if (CResources::NeutralPath().isEmpty()) {
            ASSERT_TRUE(CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                                  QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll")));
        }
        RegisterItemObjects();
        // The hook captures this fixture, so it must not outlive it; TearDown takes it out again.
        // It shows no window and returns at once, which keeps a message box from blocking the
        // test.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            if (m_answers.empty())
                return IDOK;
            // The answer is copied before the pop, because pop_front() destroys the element that
            // front() refers to.
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
        // The names are edited in the pages, not only by renaming in the tree.
        extGetAppData()->m_dwOptions |= 2;
        // Comes last, after the resources, the registered objects and the hook are in place. A
        // failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(opened());
    }
    void TearDown() override
    {
        // The hook goes before the base tears the book down, so a box raised during that teardown
        // no longer reaches this object. A skipped test returned from SetUp before installing one.
        if (!IsSkipped()) {
            AfxSetMessageBoxHook(nullptr);
        }
        DbFixture::TearDown();
    }
    // Runs the element's sheet from the shell's map while `fn` works on it.
    bool sheetOf(long kind, long id, const std::function<void(CPropertySheet*)>& fn)
    {
        // The steps are queued before the sheet exists and run once it is up. Capturing `fn` by
        // reference is enough, because the call below returns only after the sheet has closed.
        whileModal([&] {
            CPropertySheet* sheet = activeSheet();
            ASSERT_TRUE(sheet);
            fn(sheet);
        });
        // `kind` picks the function that shows the sheet, and its result is passed on: the tests
        // expect true when OK was accepted and false when the sheet was left with Cancel.
        return AreaElementProperties(kind)(id);
    }
    // What the data layer reported (the access messages among them), joined by "|".
    QString reported() const
    {
        QStringList texts;
        for (const Message& m : messages_)
            texts << m.text;
        return texts.join(QLatin1Char('|'));
    }
    // Turns the session into one without administrator mode and with an empty access list. Rights
    // a test wants to grant must be added after this call, because Clear() would wipe earlier
    // ones.
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }
    // Reads the card into a fresh object, so what a test compares is what was stored. The load is
    // checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    FULL_ACCOUNT_INFO account(long id)
    {
        FULL_ACCOUNT_INFO a;
        a.ID = id;
        EXPECT_EQ(a.DB_Load(), LoadResultLoaded);
        return a;
    }
    // Returns the new account's id; 0 means the creation failed and is reported here, though the
    // test goes on. `parent` can be a chart, as in the tests below, whose accounts hang directly
    // under one.
    long newAccount(long parent, short type, const QString& code, const QString& name)
    {
        long plan = 0;
        QString planText;
        const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(parent, type, code, name, plan, planText, GUID_NULL);
        EXPECT_NE(id, 0);
        return id;
    }

    // Texts of the boxes in the order they came. It is not emptied between the steps of a test, so
    // comparing the whole list also proves that no earlier step raised a box.
    QStringList m_boxes;
    // Replies for the coming boxes, used front to back, one per box. When it runs out, each
    // further box gets IDOK: with {IDCANCEL} the first box is cancelled and the second confirmed.
    std::deque<int> m_answers;
};

// An account: the type and balance kind reach the book, the new code is found and the old one
// no longer is, and a sheet confirmed without a change writes nothing.
TEST_P(ElementSheets, AnAccountSheetWritesTheChangedCard)
{
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПС"), QStringLiteral("План"), GUID_NULL);
    ASSERT_NE(plan, 0);
    // Type 2 is the both-sides account, the one that offers a choice of balance kinds; the test
    // later turns it into type 0, which has a single kind.
    const long id = newAccount(plan, 2, QStringLiteral("41"), QStringLiteral("Товары"));

    EXPECT_TRUE(sheetOf(etAccount, id, [&](CPropertySheet* sheet) {
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства счета %1").arg(id));
        EXPECT_EQ(tabs(sheet).size(), 2) << "the account and its parameters";
        auto* saldo = control<QComboBox>(sheet->GetSafeHwnd(), IDC_ACCOUNT_SALDO);
        ASSERT_TRUE(saldo);
        EXPECT_EQ(saldo->count(), 3) << "a both-sides account offers three balance kinds";
        // The index in the list is what gets stored: entry 2, the last of the three, comes back as
        // SaldoType 2 after OK.
        saldo->setCurrentIndex(2);
        // The blanks around the code are deliberate: " 42 " has to be stored as "42", and the
        // lookup by the trimmed code further down depends on it.
        type(sheet->GetSafeHwnd(), IDC_ACCOUNT_CODE, QStringLiteral(" 42 "));
        picture(sheet->GetSafeHwnd(), QStringLiteral("account_sheet"));
        sheet->PressButton(IDOK);
    }));
    FULL_ACCOUNT_INFO stored = account(id);
    EXPECT_EQ(stored.Code.toQString(), QStringLiteral("42")) << "trimmed";
    EXPECT_EQ(stored.SaldoType, 2);
    // Both directions are needed. The new code must lead to the account, and the old one must give
    // 0, or a lookup that still held "41" would go unnoticed.
    EXPECT_EQ(AccountIdByCode(QStringLiteral("42"), plan), id);
    EXPECT_EQ(AccountIdByCode(QStringLiteral("41"), plan), 0);
    EXPECT_EQ(NodeCode(CElementRegistry::GetAccountNode(id)), QStringLiteral("42")) << "the cached object follows";

    // A debit account has one balance kind: changing the type stores 0.
    EXPECT_TRUE(sheetOf(etAccount, id, [&](CPropertySheet* sheet) {
        auto* debit = control<QAbstractButton>(sheet->GetSafeHwnd(), IDC_ACCOUNT_DEBIT);
        ASSERT_TRUE(debit);
        // The click alone has to shrink the list from three kinds to one, before anything is
        // saved. The earlier choice of 2 no longer exists then, and OK stores 0.
        debit->click();
        EXPECT_EQ(control<QComboBox>(sheet->GetSafeHwnd(), IDC_ACCOUNT_SALDO)->count(), 1);
        sheet->PressButton(IDOK);
    }));
    stored = account(id);
    EXPECT_EQ(stored.Type, 0);
    EXPECT_EQ(stored.SaldoType, 0);

    // Nothing changed: true, and the rights are not even asked (a read-only book says nothing).
    extGetAppData()->m_dwMode |= 1;
    // The read-only bit makes this a real check: had OK tried to write, the book would have
    // refused. The empty box list covers the two earlier sheets as well.
    EXPECT_TRUE(sheetOf(etAccount, id, [](CPropertySheet* sheet) { sheet->PressButton(IDOK); }));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    // Cancel gives false.
    extGetAppData()->m_dwMode &= ~1u;
    // The read-only bit is cleared first, so the false here comes from Cancel and not from a
    // refusal.
    EXPECT_FALSE(sheetOf(etAccount, id, [](CPropertySheet* sheet) { sheet->PressButton(IDCANCEL); }));
    // An element the book lacks opens nothing.
    EXPECT_FALSE(ShowAccountPropertiesByID(id + 1000));
    // The whole list is compared, so this is the one box of the entire test, raised by the id that
    // does not exist.
    EXPECT_EQ(m_boxes, QStringList{"Счет не найден"});
}

// A write that the book or the rights refuse leaves the sheet open with the message, and the
// card as it was; the pages show read-only.
TEST_P(ElementSheets, ARefusedWriteKeepsTheSheetOpenAndTheBookUnchanged)
{
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПС"), QStringLiteral("План"), GUID_NULL);
    const long id = newAccount(plan, 0, QStringLiteral("50"), QStringLiteral("Касса"));
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Альфа"), GUID_NULL);
    // Two ways to be refused, tried in this order: a read-only book, then a session with too few
    // rights. `byRights` below relies on the order, as it switches after the first round.
    const std::function<void()> refusals[] = {
        [] { extGetAppData()->m_dwMode |= 1; },
        [&] {
            // asUser() empties the access list, so the two grants must follow it. Each element
            // gets aclVisible only, which is enough to open its sheet but not to write it.
            asUser();
            extGetAcl().EnableElement(etAccount, id, aclVisible);
            extGetAcl().EnableElement(etAgent, agent, aclVisible);
        },
    };
    bool byRights = false;
    for (const auto& refuse : refusals) {
        refuse();
        for (auto [kind, element] : {std::pair{etAccount, id}, std::pair{etAgent, agent}}) {
            // Emptied for each sheet, so the count of 1 further down belongs to this sheet's
            // refused OK and not to the one before.
            messages_.clear();
            EXPECT_FALSE(sheetOf(kind, element, [&](CPropertySheet* sheet) {
                QWidget* w = sheet->GetSafeHwnd();
                auto* name = control<QLineEdit>(w, IDC_ELEMENT_NAME);
                ASSERT_TRUE(name);
                EXPECT_TRUE(name->isReadOnly()) << "the page only shows";
                // Expected in the read-only round and missing in the rights round: a book that
                // cannot be written still shows the parameters, whereas visibility of the element
                // alone does not bring that page.
                EXPECT_EQ(tabs(sheet).contains(QStringLiteral("Параметры")), !byRights)
                    << "the parameters page has its own right";
                // The changed name gives OK something to write. Without a change the sheet would
                // simply be accepted, as the account test shows, and no refusal would be reached.
                type(w, IDC_ELEMENT_NAME, QStringLiteral("Другое"));
                sheet->PressButton(IDOK);
                EXPECT_TRUE(w->isVisible()) << "still open";
                EXPECT_EQ(messages_.size(), 1u) << reported().toStdString();
                // The refused OK left the modal loop running, so Cancel has to end it; that is
                // also why the sheet's result is false.
                sheet->PressButton(IDCANCEL);
            }));
        }
        // Undoes a round before the next one: the read-only bit goes, and the data source is
        // replaced and opened anew. It also runs after the last round, so the loads below are not
        // made in the restricted session.
        byRights = true;
        extGetAppData()->m_dwMode &= ~1u;
        resetDataSource();
        ASSERT_TRUE(open());
    }
    EXPECT_EQ(account(id).Name.toQString(), QStringLiteral("Касса"));
    FULL_AGENT_INFO a;
    a.ID = agent;
    ASSERT_EQ(a.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(a.Name.toQString(), QStringLiteral("Альфа"));
}

// Charts: an empty code or name is refused on the page and in the new-chart dialog.
TEST_P(ElementSheets, AChartNeedsACodeAndAName)
{
    SHORT_ACCOUNT_INFO created;
    // These steps wait for the dialog that NewAccountPlanDialog opens further down; they do not
    // run here.
    whileModal([&] {
        auto* dlg = dynamic_cast<CAccountDlgNewPlan*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->GetDlgItemWidget(IDOK)->isEnabled());
        // A name of blanks alone is no name: the dialog says so and stays.
        type(dlg->GetSafeHwnd(), IDC_ACCOUNT_NAME, QStringLiteral("   "));
        type(dlg->GetSafeHwnd(), IDC_ACCOUNT_CODE, QStringLiteral("УП"));
        // OnOK() is called directly, past the state of the button, so it is the dialog's own check
        // of the blank name that has to stop it.
        dlg->OnOK();
        EXPECT_TRUE(dlg->GetSafeHwnd()->isVisible());
        type(dlg->GetSafeHwnd(), IDC_ACCOUNT_NAME, QStringLiteral("  Управленческий  "));
        EXPECT_TRUE(dlg->GetDlgItemWidget(IDOK)->isEnabled());
        dlg->OnOK();
    });
    ASSERT_TRUE(NewAccountPlanDialog(created));
    EXPECT_EQ(created.Name.toQString(), QStringLiteral("Управленческий"));
    // A chart is its own plan: the record at the top of the accounts carries its own id as PlanID.
    EXPECT_EQ(created.PlanID, created.ID);

    EXPECT_TRUE(sheetOf(etAccount, created.ID, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства плана счетов %1").arg(created.ID));
        type(w, IDC_ACCOUNT_CODE, QString());
        sheet->PressButton(IDOK);
        EXPECT_TRUE(w->isVisible());
        // The refusal should put the cursor back into the empty code. The second half accepts a
        // run in which no widget of the application has the focus, as happens when its window is
        // not the active one.
        EXPECT_TRUE(control<QLineEdit>(w, IDC_ACCOUNT_CODE)->hasFocus() || !QApplication::focusWidget());
        type(w, IDC_ACCOUNT_CODE, QStringLiteral("УП2"));
        type(w, IDC_ELEMENT_MEMO, QStringLiteral("Для отчетов"));
        sheet->PressButton(IDOK);
    }));
    // One refusal from the dialog for the name and one from the sheet for the code, in that order.
    // The accepted attempts that followed added no box.
    EXPECT_EQ(m_boxes,
              (QStringList{"Наименование плана счетов не может быть пустым", "Код плана счетов не может быть пустым"}));
    const FULL_ACCOUNT_INFO stored = account(created.ID);
    EXPECT_EQ(stored.Code.toQString(), QStringLiteral("УП2"));
    EXPECT_EQ(stored.Memo.toQString(), QStringLiteral("Для отчетов"));
}

// An enterprise: the contact page's fields are written with the card; a code another agent
// bears asks first, and Cancel keeps the sheet open.
TEST_P(ElementSheets, AnAgentSheetWritesEveryPageAndAsksAboutADuplicateCode)
{
    const long other = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Бета"), GUID_NULL);
    FULL_AGENT_INFO b;
    b.ID = other;
    // The card is loaded before it is saved, so that only the code changes and the other fields go
    // back as they were.
    ASSERT_EQ(b.DB_Load(), LoadResultLoaded);
    b.Code = QStringLiteral("12345678");
    ASSERT_TRUE(b.DB_Save());
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 5, QStringLiteral("Наша фирма"), GUID_NULL);

    // One Cancel for the first duplicate question. The queue is empty after that, so the second
    // question gets the default IDOK and the same sheet can be saved.
    m_answers = {IDCANCEL};
    // Names shown as the title, not edited (the options' default): the edit's caption goes too.
    const DWORD options = extGetAppData()->m_dwOptions;
    // SetUp switched this bit on for all the tests; here it is off while the sheet is open, and
    // the saved options are put back right after.
    extGetAppData()->m_dwOptions &= ~DWORD(2);
    EXPECT_TRUE(sheetOf(etAgent, id, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства предприятия %1").arg(id)) << "the own company's sheet";
        EXPECT_EQ(tabs(sheet).mid(0, 3), (QStringList{"Предприятие", "Банковские счета", "Контакты"}));
        EXPECT_FALSE(control<QLineEdit>(w, IDC_ELEMENT_NAME)->isVisible());
        // The caption is looked for by its text among all labels. A hidden label with that text is
        // fine, a visible one fails.
        for (QLabel* label : w->findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text() == QStringLiteral("&Наименование:"))
                << "the name's caption stands without its edit";
        // Typed on the first page and not saved until OK, by which time the contact page is in
        // front: the values of pages out of sight have to be written as well.
        type(w, 1037, QStringLiteral("12345678"));
        sheet->SetActivePage(2);
        // The mail button depends on field 11073: off while the address is empty, on as soon as it
        // holds text, with no save in between.
        auto* mail = control<QAbstractButton>(w, 11075);
        ASSERT_TRUE(mail);
        EXPECT_FALSE(mail->isEnabled());
        type(w, 11073, QStringLiteral("buh@firma.ua"));
        EXPECT_TRUE(mail->isEnabled()) << "follows the field";
        type(w, 11071, QStringLiteral("+380 44 000-00-00"));
        picture(w, QStringLiteral("agent_sheet"));
        sheet->PressButton(IDOK);
        EXPECT_TRUE(w->isVisible()) << "the duplicate was not confirmed";
        sheet->PressButton(IDOK);
    }));
    extGetAppData()->m_dwOptions = options;
    // Two boxes for two presses of OK: the question was asked again, so cancelling it did not mark
    // the duplicate as accepted.
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("ОКПО")));
    FULL_AGENT_INFO a;
    a.ID = id;
    ASSERT_EQ(a.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(a.Code.toQString(), QStringLiteral("12345678"));
    EXPECT_EQ(a.EMail.toQString(), QStringLiteral("buh@firma.ua"));
    EXPECT_EQ(a.Phone.toQString(), QStringLiteral("+380 44 000-00-00"));
}

// An employee's dates: a stored date shows, a cleared one is stored as none.
TEST_P(ElementSheets, AnEmployeeDateClearedIsStoredAsNone)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 3, QStringLiteral("Петренко"), GUID_NULL);
    FULL_AGENT_INFO a;
    a.ID = id;
    ASSERT_EQ(a.DB_Load(), LoadResultLoaded);
    // Gives the sheet a stored date to show and to clear; the other date stays unset, for
    // comparison.
    a.DateIn = COleVariant(COleDateTime(2024, 3, 1, 0, 0, 0));
    ASSERT_TRUE(a.DB_Save());
    EXPECT_TRUE(sheetOf(etAgent, id, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        auto* dateIn = control<QComboBox>(w, 3161);
        auto* dateOut = control<QComboBox>(w, 3162);
        ASSERT_TRUE(dateIn && dateOut);
        EXPECT_FALSE(dateIn->currentText().isEmpty());
        EXPECT_TRUE(dateOut->currentText().isEmpty()) << "no date opens empty";
        // Emptying the text of the combo is how a date is taken away, and it must end up as an
        // empty variant rather than as some default date.
        dateIn->setEditText(QString());
        type(w, 3154, QStringLiteral("017"));
        sheet->PressButton(IDOK);
    }));
    // Loads into the same object, which still holds the date set above; VT_EMPTY can therefore
    // only come from what the sheet stored.
    ASSERT_EQ(a.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(a.DateIn.vt, VT_EMPTY);
    EXPECT_EQ(a.TabNo.toQString(), QStringLiteral("017"));
}

// The bank-accounts page: moving the first account down makes the second the agent's first,
// and the sheet can then only be closed.
TEST_P(ElementSheets, TheBankAccountsPageMovesAndDeletesAtOnce)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Гамма"), GUID_NULL);
    BANK_INFO bank;
    bank.Name = QStringLiteral("Приватбанк");
    bank.Code = QStringLiteral("305299");
    ASSERT_TRUE(bank.DB_Create()) << reported().toStdString();
    // Ids in creation order: ids[0] is 2600100 and ids[1] is 2600200. The check at the end uses
    // them to tell which account survived.
    std::vector<long> ids;
    for (const char* no : {"2600100", "2600200"}) {
        BANK_ACCOUNTS acc;
        acc.BankID = bank.ID;
        acc.AccountNo = QString::fromUtf8(no);
        acc.Flags = 1;
        ASSERT_TRUE(acc.Insert(id)) << reported().toStdString();
        ids.push_back(acc.ID);
    }
    // Ends with Cancel and expects false, although the move and the deletion have already reached
    // the book. The result tells how the sheet was left, not whether the page wrote.
    EXPECT_TRUE(sheetOf(etAgent, id,
                        [&](CPropertySheet* sheet) {
                            sheet->SetActivePage(1);
                            QWidget* w = sheet->GetSafeHwnd();
                            auto* list = control<QTreeWidget>(w, 11000);
                            ASSERT_TRUE(list);
                            ASSERT_EQ(list->topLevelItemCount(), 2);
                            EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Приватбанк"));
                            EXPECT_EQ(reflist::SelectedRow(list), 0);
                            // Moves the selected account down one place: rows 2600100, 2600200
                            // become 2600200, 2600100, and the selection goes from row 0 to row 1
                            // with its account.
                            control<QAbstractButton>(w, 33237)->click();
                            EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("2600200"));
                            EXPECT_EQ(reflist::SelectedRow(list), 1) << "the selection moves with the account";
                            // Deletes the selected row, which after the move is 2600100. Row 1 no
                            // longer exists then, so the selection falls back to row 0.
                            control<QAbstractButton>(w, 30112)->click();
                            EXPECT_EQ(list->topLevelItemCount(), 1);
                            EXPECT_EQ(reflist::SelectedRow(list), 0) << "the new last row";
                            sheet->PressButton(IDCANCEL);
                        })
                == false);
    // A new collection reads the accounts independently of the closed page. It is let go with
    // ExternalRelease(), like the other collections made with new, and not with delete.
    auto* accounts = new CBankAccounts(id);
    EXPECT_EQ(accounts->GetCount(), 1);
    EXPECT_EQ(accounts->GetFirstID(), ids[1]);
    accounts->ExternalRelease();
}

// Each row of the bank-accounts page shows its account's state: in the national currency, in
// another one, out of use; three pictures that tell apart.
TEST_P(ElementSheets, BankAccountRowsShowTheStateOfTheirAccounts)
{
    const long id = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Дельта"), GUID_NULL);
    BANK_INFO bank;
    bank.Name = QStringLiteral("Ощадбанк");
    ASSERT_TRUE(bank.DB_Create()) << reported().toStdString();
    long dollar = 0;
    // Saves currencies until one gets an id above 1. Should the first be given id 1, the loop goes
    // round again with US1 and code 841 instead of US0 and 840, so names and codes stay distinct.
    for (int k = 0; dollar <= 1; ++k) { // currency 1 is the national one
        CURRENCY_INFO currency;
        currency.ShortName = QStringLiteral("US%1").arg(k);
        currency.Code = QString::number(840 + k);
        currency.Denom = 1;
        ASSERT_TRUE(currency.DB_Save()) << reported().toStdString();
        dollar = currency.ID;
    }
    struct Row {
        const char* number;
        long currency;
        long flags; // 1: out of use
    };
    // Each row differs from the first in one respect only: the second in its currency, the third
    // in its flag. A difference in the pictures can thus be put down to that state.
    for (const Row& row : {Row{"2600100", 0, 0}, Row{"2600840", dollar, 0}, Row{"2600999", 0, 1}}) {
        BANK_ACCOUNTS acc;
        acc.BankID = bank.ID;
        acc.AccountNo = QString::fromUtf8(row.number);
        acc.CurID = row.currency;
        acc.Flags = row.flags;
        ASSERT_TRUE(acc.Insert(id)) << reported().toStdString();
    }
    sheetOf(etAgent, id, [&](CPropertySheet* sheet) {
        sheet->SetActivePage(1);
        auto* list = control<QTreeWidget>(sheet->GetSafeHwnd(), 11000);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Keyed by account number, so the comparison does not depend on the order in which the
        // page lists the rows.
        std::map<QString, QImage> pictures;
        for (int k = 0; k < 3; ++k) {
            const QTreeWidgetItem* item = list->topLevelItem(k);
            EXPECT_TRUE(ShowsPicture(item->icon(0))) << item->text(0).toStdString();
            pictures[item->text(0)] = PictureOf(item->icon(0));
        }
        // All three pairs are compared, because two matching pictures could hide behind the other
        // two checks. That each row has a picture at all was checked in the loop.
        const QImage national = pictures["2600100"], foreign = pictures["2600840"], unused = pictures["2600999"];
        EXPECT_NE(national, foreign);
        EXPECT_NE(national, unused) << "in use and out of use";
        EXPECT_NE(foreign, unused);
        picture(sheet->GetSafeHwnd(), QStringLiteral("bank_account_states"));
        sheet->PressButton(IDCANCEL);
    });
}

// Entities: an item's numbers and its own account typed by code; a group always keeps its own
// unit and account.
TEST_P(ElementSheets, AnEntitySheetWritesItsCardAndAGroupKeepsItsOwnReferences)
{
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПС"), QStringLiteral("План"), GUID_NULL);
    const long goods = newAccount(plan, 0, QStringLiteral("281"), QStringLiteral("Товары на складе"));
    // A second code starting with 28, so that typing "28" is ambiguous and brings up the choice
    // list. Its id is not needed, as the test picks the other one.
    newAccount(plan, 0, QStringLiteral("282"), QStringLiteral("Товары в пути"));
    UNIT_INFO kg;
    kg.ShortName = QStringLiteral("кг");
    ASSERT_TRUE(kg.DB_Save());
    const long group = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Бакалея"), GUID_NULL);
    const long item = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Мука"), GUID_NULL);

    EXPECT_TRUE(sheetOf(etEntity, item, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства объекта учета %1").arg(item));
        type(w, IDC_ENTITY_NOMENCLATURE, QStringLiteral("НМ-7"));
        sheet->SetActivePage(1);
        // Switches the item to a unit of its own before one is typed; the stored UnSelf of 1 comes
        // from this click. The account page has the same switch for AcSelf.
        control<QAbstractButton>(page(sheet), IDC_ENTITY_OWN_REF)->click();
        typeAndTake(page(sheet), IDC_ENTITY_UNIT, QStringLiteral("КГ"));
        EXPECT_EQ(control<QLineEdit>(page(sheet), IDC_ENTITY_UNIT)->text(), QStringLiteral("кг"))
            << "shown by its short name";
        sheet->SetActivePage(2);
        control<QAbstractButton>(page(sheet), IDC_ENTITY_OWN_REF)->click();
        // The beginning of a code offers the accounts it begins; the one chosen is taken.
        QStringList offered;
        // Must be set up before the typing below: Enter opens the choice list from inside
        // typeAndTake, which returns only once the list is closed.
        whileModal([&] {
            auto* dlg = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(dlg);
            for (int k = 0; k < dlg->list()->topLevelItemCount(); ++k)
                offered << dlg->list()->topLevelItem(k)->text(0);
            // Chosen by id rather than by row, so the order of the offered accounts does not
            // matter.
            reflist::SelectId(dlg->list(), goods);
            dlg->OnOK();
        });
        typeAndTake(page(sheet), IDC_ENTITY_ACCOUNT, QStringLiteral("28"));
        EXPECT_EQ(offered.size(), 2);
        // The two typed digits are replaced by the full code and name of the chosen account, which
        // shows that the choice came back into the field.
        EXPECT_EQ(control<QLineEdit>(page(sheet), IDC_ENTITY_ACCOUNT)->text(), QStringLiteral("281 Товары на складе"));
        picture(w, QStringLiteral("entity_sheet"));
        sheet->PressButton(IDOK);
    }));
    FULL_ENTITY_INFO e;
    e.ID = item;
    ASSERT_EQ(e.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(e.Nom.toQString(), QStringLiteral("НМ-7"));
    EXPECT_EQ(e.UnitID, kg.ID);
    EXPECT_EQ(e.UnSelf, 1);
    EXPECT_EQ(e.AccID, goods);
    EXPECT_EQ(e.AcSelf, 1);

    EXPECT_TRUE(sheetOf(etEntity, group, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства группы объектов учета %1").arg(group));
        // Only the memo is changed. The own-unit and own-account marks are not touched in the
        // sheet, yet must read 1 afterwards.
        type(w, IDC_ELEMENT_MEMO, QStringLiteral("Сыпучие"));
        sheet->PressButton(IDOK);
    }));
    e.ID = group;
    ASSERT_EQ(e.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(e.Memo.toQString(), QStringLiteral("Сыпучие"));
    EXPECT_EQ(e.UnSelf, 1);
    EXPECT_EQ(e.AcSelf, 1);
    // A kind outside the sheets opens nothing.
    const long other = SHORT_ENTITY_INFO::DB_CreateNew(0, 2, QStringLiteral("Прочее"), GUID_NULL);
    // Called without whileModal, since no window may open for this kind; the function has to
    // return false by itself.
    EXPECT_FALSE(ShowEntityProperties(other));
}

// Units: a new unit is created in the list and chosen; a short name of blanks is refused.
TEST_P(ElementSheets, TheUnitsDialogCreatesAndChoosesAUnit)
{
    long chosen = 0;
    whileModal([&] {
        auto* dlg = dynamic_cast<CUnitSmallDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->GetDlgItemWidget(IDOK)->isEnabled()) << "nothing selected";
        // Nested: this prepares the steps for the unit's card while the list is already open, and
        // they run when NewUnit() below shows it.
        whileModal([&] {
            auto* item = dynamic_cast<CUnitItemDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->GetWindowText(), QStringLiteral("Единица измерения <новая>"));
            EXPECT_FALSE(item->GetDlgItemWidget(IDOK)->isEnabled());
            // Blanks are no short name: OK stays off, and its own check refuses them too.
            auto* shortName = qobject_cast<QLineEdit*>(item->GetDlgItemWidget(IDC_UNIT_SHORT_NAME));
            ASSERT_TRUE(shortName);
            shortName->setFocus();
            // Sent as key presses to the focused edit, the way a user types, so the state of OK is
            // tested after real input.
            QTest::keyClicks(shortName, QStringLiteral("  "));
            EXPECT_FALSE(item->GetDlgItemWidget(IDOK)->isEnabled());
            item->OnOK();
            // The expected text is loaded from the same resources as the message, so the check
            // does not depend on the wording in use.
            EXPECT_EQ(m_boxes, QStringList{AfxLoadString(28019)});
            EXPECT_TRUE(item->GetSafeHwnd()->isVisible());
            m_boxes.clear();
            type(item->GetSafeHwnd(), IDC_UNIT_SHORT_NAME, QStringLiteral("ящ"));
            type(item->GetSafeHwnd(), IDC_UNIT_NAME, QStringLiteral("Ящик"));
            item->OnOK();
        });
        EXPECT_TRUE(dlg->NewUnit());
        // One row in a fresh book, the unit just made. OK is pressed without a selection being
        // made here, so the new unit has to be selected already for SelectUnit to return it.
        EXPECT_EQ(dlg->list()->topLevelItemCount(), 1);
        picture(dlg->GetSafeHwnd(), QStringLiteral("units"));
        dlg->OnOK();
    });
    ASSERT_TRUE(SelectUnit(chosen));
    EXPECT_NE(chosen, 0);
    EXPECT_EQ(UnitShortName(chosen), QStringLiteral("ящ"));
    // Drops the units held in memory, so that FindUnit has to fetch the unit anew and the name
    // cannot come from the object the dialog filled.
    ReleaseAllUnits();
    EXPECT_EQ(FindUnit(chosen)->m_name, QStringLiteral("Ящик")) << "in the book";
}

// Misc elements: an item's card is written; the root of the program's own analytic has no
// sheet here.
TEST_P(ElementSheets, AMiscItemSheetWritesItsCard)
{
    SHORT_MISC_INFO root;
    root.Name = QStringLiteral("Статьи затрат");
    root.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(root.DB_CreateNew(0, GUID_NULL)) << reported().toStdString();
    SHORT_MISC_INFO item;
    item.Name = QStringLiteral("Аренда");
    item.Type = SHORT_MISC_INFO::kItem;
    // The item must carry the number of its analytic, which is read from the root here; the root
    // therefore has to be created before the item is filled in.
    item.MscNo = root.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(root.ID, GUID_NULL)) << reported().toStdString();
    EXPECT_TRUE(sheetOf(etMisc, item.ID, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(sheet->GetWindowText(), QStringLiteral("Свойства элемента аналитики %1").arg(item.ID));
        EXPECT_FALSE(control<QAbstractButton>(w, 11039)->isVisible()) << "only reference analytics hide";
        type(w, 1036, QStringLiteral("АР"));
        sheet->PressButton(IDOK);
    }));
    FULL_MISC_INFO stored;
    stored.ID = item.ID;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Tag.toQString(), QStringLiteral("АР"));
    // The sheet changed the tag alone, so the name has to come through the save as it was.
    EXPECT_EQ(stored.Name.toQString(), QStringLiteral("Аренда"));
    // The analytic itself shows its attribute set; cancelled, it reports nothing changed.
    EXPECT_FALSE(sheetOf(etMisc, root.ID, [&](CPropertySheet* sheet) { sheet->PressButton(IDCANCEL); }));
}

// Several elements found: the list chooses one, and the next list sorts as this one was left.
TEST_P(ElementSheets, TheLikeFoundListChoosesAndKeepsItsOrder)
{
    // In creation order, not by name: ids[0] is Бета, ids[1] Альфа, ids[2] Гамма. The alphabetical
    // order in the list is therefore the dialog's own sorting.
    std::vector<long> ids;
    for (const char* name : {"Бета", "Альфа", "Гамма"})
        ids.push_back(SHORT_AGENT_INFO::DB_CreateNew(0, 1, QString::fromUtf8(name), GUID_NULL));
    const auto names = [](QTreeWidget* list) {
        QStringList texts;
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            texts << list->topLevelItem(k)->text(0);
        return texts;
    };
    long chosen = 0;
    whileModal([&] {
        auto* dlg = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->GetWindowText(), QStringLiteral("Найденные корреспонденты"));
        EXPECT_EQ(dlg->Bar().Caption(), QStringLiteral("Найдено объектов: 3"));
        EXPECT_EQ(names(dlg->list()), (QStringList{"Альфа", "Бета", "Гамма"}));
        // A click on the same header again: descending, with the header's arrow.
        QHeaderView* header = dlg->list()->header();
        // Five pixels into the first section and at half its height, in coordinates of the
        // header's viewport, so the click lands on the first column's title and not on a border
        // between sections.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        EXPECT_EQ(names(dlg->list()), (QStringList{"Гамма", "Бета", "Альфа"}));
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // In the descending order Гамма, Бета, Альфа, row 1 is Бета, so OK must return ids[0]. An
        // id taken from the position in the list passed in would give Альфа.
        reflist::Select(dlg->list(), 1);
        // The bar's list button shows names only; its table button every column again.
        ASSERT_TRUE(dlg->IsTable());
        dlg->SendMessage(WM_COMMAND, ID_LIKE_LIST_VIEW);
        EXPECT_TRUE(dlg->list()->isHeaderHidden());
        EXPECT_TRUE(dlg->list()->isColumnHidden(1));
        EXPECT_TRUE(dlg->Bar().ToolBar().FindButton(ID_LIKE_LIST_VIEW)->isChecked());
        EXPECT_TRUE(dlg->Bar().ToolBar().FindButton(ID_PROPERTIES)->isEnabled());
        picture(dlg->GetSafeHwnd(), QStringLiteral("like_found_list"));
        dlg->SendMessage(WM_COMMAND, ID_LIKE_TABLE_VIEW);
        EXPECT_FALSE(dlg->list()->isHeaderHidden());
        EXPECT_FALSE(dlg->list()->isColumnHidden(1));
        EXPECT_FALSE(dlg->Bar().ToolBar().FindButton(ID_LIKE_LIST_VIEW)->isChecked());
        picture(dlg->GetSafeHwnd(), QStringLiteral("like_found"));
        // Back to names only just before OK, so that the next dialog has a view other than the
        // table to remember.
        dlg->SendMessage(WM_COMMAND, ID_LIKE_LIST_VIEW);
        dlg->OnOK();
    });
    ASSERT_TRUE(ChooseLikeFound(etAgent, ids, chosen));
    EXPECT_EQ(chosen, ids[0]);
    whileModal([&] {
        auto* dlg = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(names(dlg->list()).front(), QStringLiteral("Гамма")) << "sorted as left";
        EXPECT_FALSE(dlg->IsTable()) << "the view as left";
        // The first dialog's order and view carried over to this one, so both are changed again
        // here before it closes.
        dlg->SortBy(0);
        dlg->SendMessage(WM_COMMAND, ID_LIKE_TABLE_VIEW);
        dlg->EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(ChooseLikeFound(etAgent, ids, chosen));
    // The default of -1 tells a setting that was not stored from one that was; after both dialogs
    // the profile must hold 1.
    EXPECT_EQ(GetUserProfile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("XLikeAgentCW"), -1), 1);
}

// The lists of entities and of misc elements found by a name show each row's own picture: a group
// is not an item, an item of one type is not one of another, a misc group is not its item.
TEST_P(ElementSheets, LikeFoundRowsShowTheirElementsPictures)
{
    // The names share a beginning and then run А, Б, В, so sorting by name gives the group, the
    // 1001 item and the 1004 item in turn.
    const long shop = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Склад А"), GUID_NULL);
    const long money = SHORT_ENTITY_INFO::DB_CreateNew(shop, 1001, QStringLiteral("Склад Б касса"), GUID_NULL);
    const long goods = SHORT_ENTITY_INFO::DB_CreateNew(shop, 1004, QStringLiteral("Склад В товар"), GUID_NULL);
    SHORT_MISC_INFO analytic, group, element;
    analytic.Name = QStringLiteral("Проекты");
    analytic.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(analytic.DB_CreateNew(0, GUID_NULL));
    group.Name = QStringLiteral("Проекты А");
    group.MscNo = analytic.MscNo;
    ASSERT_TRUE(group.DB_CreateNew(analytic.ID, GUID_NULL));
    element.Name = QStringLiteral("Проекты Б");
    element.Type = 1;
    element.MscNo = analytic.MscNo;
    ASSERT_TRUE(element.DB_CreateNew(group.ID, GUID_NULL));
    // Each kind goes through its own list: three entities in one, a misc group and its element in
    // the other. The pictures start empty for each kind, so the two lists are not mixed.
    for (const auto& [kind, ids] : {std::pair{long(etEntity), std::vector<long>{shop, money, goods}},
                                    std::pair{long(etMisc), std::vector<long>{group.ID, element.ID}}}) {
        SCOPED_TRACE(kind);
        std::vector<QImage> pictures;
        whileModal([&] {
            auto* dlg = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(dlg);
            for (int k = 0; k < dlg->list()->topLevelItemCount(); ++k) {
                const QTreeWidgetItem* item = dlg->list()->topLevelItem(k);
                EXPECT_TRUE(ShowsPicture(item->icon(0))) << item->text(0).toStdString();
                pictures.push_back(PictureOf(item->icon(0)));
            }
            dlg->EndDialog(IDCANCEL);
        });
        long chosen = 0;
        EXPECT_FALSE(ChooseLikeFound(kind, ids, chosen));
        // The counts are matched before the loop: with a row missing there would be fewer pairs to
        // compare, and the test could pass on too little.
        ASSERT_EQ(pictures.size(), ids.size());
        for (size_t k = 1; k < pictures.size(); ++k)
            EXPECT_NE(pictures[k - 1], pictures[k]) << k;
    }
}

// A fixed asset opens its own sheet: an amount of 0 shows empty, the changed card is written
// with what the sheet does not show kept, an emptied amount is stored as none, and the item's
// own fields reach its record. A refused write keeps the sheet open and the card as it was.
TEST_P(ElementSheets, AFixedAssetSheetWritesTheCardAndKeepsWhatItDoesNotShow)
{
    const long machine = SHORT_ENTITY_INFO::DB_CreateNew(0, 1010, QStringLiteral("Станок"), GUID_NULL);
    ASSERT_NE(machine, 0);
    ASSET_INFO card;
    card.EntID = machine;
    card.Code = QStringLiteral("ОС-1");
    // The second argument counts ten-thousandths, so this is 12.5. It gives the percent field an
    // amount to show and then to lose.
    card.Percent = COleVariant(COleCurrency(12, 5000));
    card.DateOut = COleVariant(COleDateTime(2030, 1, 31, 0, 0, 0));
    card.AuxText1 = QStringLiteral("не показывается");
    ASSERT_TRUE(card.DB_Save()) << reported().toStdString();
    // Loads the card anew at each call, so the checks after the first sheet and after the refused
    // one each see what is stored at that moment.
    const auto stored = [&] {
        ASSET_INFO c;
        c.EntID = machine;
        EXPECT_EQ(c.DB_Load(), LoadResultLoaded);
        return c;
    };

    EXPECT_TRUE(sheetOf(etEntity, machine, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_EQ(tabs(sheet).mid(0, 2), (QStringList{"Общие", "Данные"}));
        EXPECT_EQ(control<QLineEdit>(w, IDC_ASSET_CODE)->text(), QStringLiteral("ОС-1"));
        EXPECT_EQ(control<QLineEdit>(w, IDC_ASSET_USEFUL_LIFE)->text(), QString()) << "no useful life shows empty";
        // The expected text is made with ItemsMoneyText, so the check is about the amount and not
        // about how decimals are written.
        EXPECT_EQ(control<QLineEdit>(w, IDC_ASSET_PERCENT)->text(), ItemsMoneyText(COleCurrency(12, 5000)));
        type(w, IDC_ASSET_CODE, QStringLiteral("ОС-2"));
        type(w, IDC_ASSET_USEFUL_LIFE, QStringLiteral("60"));
        type(w, IDC_ASSET_PERCENT, QString());
        type(w, IDC_ASSET_NOMENCLATURE, QStringLiteral("НМ-1"));
        picture(w, QStringLiteral("asset_sheet_common"));
        sheet->SetActivePage(1);
        type(page(sheet), IDC_ASSET_IN_ACT_NO, QStringLiteral("А-5"));
        type(page(sheet), IDC_ASSET_MANUFACTURER, QStringLiteral("Станкозавод"));
        picture(w, QStringLiteral("asset_sheet"));
        sheet->PressButton(IDOK);
    }));
    ASSET_INFO after = stored();
    EXPECT_EQ(after.Code.toQString(), QStringLiteral("ОС-2"));
    // Currency is kept in ten-thousandths: the typed 60 is stored as 60 × 10000 = 600000.
    EXPECT_EQ(COleCurrency(after.UsefulLife).m_cur.int64, 600000);
    // Both variants count as none, since a missing value may be read back as either of them. An
    // amount of zero would fail.
    EXPECT_TRUE(after.Percent.vt == VT_EMPTY || after.Percent.vt == VT_NULL) << "an emptied amount is none";
    EXPECT_EQ(after.InActNo.toQString(), QStringLiteral("А-5"));
    EXPECT_EQ(after.Manufacturer.toQString(), QStringLiteral("Станкозавод"));
    EXPECT_EQ(COleDateTime(after.DateOut), COleDateTime(2030, 1, 31, 0, 0, 0)) << "kept";
    EXPECT_EQ(after.AuxText1.toQString(), QStringLiteral("не показывается")) << "kept";
    FULL_ENTITY_INFO e;
    e.ID = machine;
    ASSERT_EQ(e.DB_Load(), LoadResultLoaded);
    // Typed in the asset's sheet but stored with the entity, not with the asset card: one OK
    // writes two records.
    EXPECT_EQ(e.Nom.toQString(), QStringLiteral("НМ-1"));
    EXPECT_EQ(e.Name.toQString(), QStringLiteral("Станок"));

    asUser();
    // Visible and nothing more, granted after asUser() has emptied the access list. The sheet
    // opens, but the write is refused.
    extGetAcl().EnableElement(etEntity, machine, aclVisible);
    messages_.clear();
    EXPECT_FALSE(sheetOf(etEntity, machine, [&](CPropertySheet* sheet) {
        QWidget* w = sheet->GetSafeHwnd();
        EXPECT_TRUE(control<QLineEdit>(w, IDC_ASSET_CODE)->isReadOnly()) << "the page only shows";
        type(w, IDC_ASSET_CODE, QStringLiteral("ОС-3"));
        sheet->PressButton(IDOK);
        EXPECT_TRUE(w->isVisible()) << "still open";
        EXPECT_EQ(messages_.size(), 1u) << reported().toStdString();
        sheet->PressButton(IDCANCEL);
    }));
    EXPECT_EQ(stored().Code.toQString(), QStringLiteral("ОС-2"));
}

// OK after a change of the card alone writes the card and then the item's record; with the item
// changed too, the record is written once.
TEST_P(ElementSheets, AFixedAssetsCardChangeIsFollowedByOneWriteOfTheItem)
{
    const long machine = SHORT_ENTITY_INFO::DB_CreateNew(0, 1010, QStringLiteral("Пресс"), GUID_NULL);
    ASSERT_NE(machine, 0);
    // Read straight from the table, so it shows what reached the book. Each write of the item's
    // record is expected to raise it by one.
    const auto version = [&] {
        return scalar(QStringLiteral("SELECT ent_version FROM entities WHERE ent_id = %1").arg(machine)).toLongLong();
    };
    // The first case changes the card alone, the second the card and the item. Both must raise the
    // version by exactly 1: no rise would mean the item was not written, and 2 that it was written
    // twice.
    const struct {
        const char* code;
        const char* nom; // nullptr: the nomenclature is left as it is
    } cases[] = {{"ОС-7", nullptr}, {"ОС-8", "НМ-8"}};
    for (const auto& c : cases) {
        const qint64 before = version();
        EXPECT_TRUE(sheetOf(etEntity, machine, [&](CPropertySheet* sheet) {
            QWidget* w = sheet->GetSafeHwnd();
            type(w, IDC_ASSET_CODE, QString::fromUtf8(c.code));
            if (c.nom)
                type(w, IDC_ASSET_NOMENCLATURE, QString::fromUtf8(c.nom));
            sheet->PressButton(IDOK);
        })) << reported().toStdString();
        EXPECT_EQ(version(), before + 1) << c.code;
        ASSET_INFO card;
        card.EntID = machine;
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        EXPECT_EQ(card.Code.toQString(), QString::fromUtf8(c.code));
    }
}

// In design mode, with the administration linked, element sheets end with the access page; a
// fixed asset's sheet has none.
TEST_P(ElementSheets, TheAccessPageIsOfferedInDesignMode)
{
    // Notes each element an access page was asked for, so the test can tell whether the hook was
    // called and not merely whether a page appeared.
    std::vector<std::pair<long, long>> made;
    // The hook outlives the test and the lambda refers to the local `made`, so it has to be reset
    // before the test ends.
    CElementSheet::AccessPageHook() = [&](ElementType kind, long id, const QString&, const CAclCheckRights&) {
        made.emplace_back(kind, id);
        // Stands for the administration's page, which this area does not link.
        struct Stub : CHCPropertyPage {
            Stub() : CHCPropertyPage(495) {}
            const DWORD* GetHelpIDs() override { return nullptr; }
        };
        return std::unique_ptr<CPropertyPage>(std::make_unique<Stub>());
    };
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Альфа"), GUID_NULL);
    const long machine = SHORT_ENTITY_INFO::DB_CreateNew(0, 1010, QStringLiteral("Станок"), GUID_NULL);
    int pages = 0;
    const auto count = [&](CPropertySheet* sheet) {
        pages = sheet->GetPageCount();
        sheet->PressButton(IDCANCEL);
    };
    sheetOf(etAgent, agent, count);
    // The number of pages outside design mode, with the hook already in place: having the hook
    // alone must not add a page.
    const int plain = pages;
    extGetAppData()->m_bDesignMode = true;
    sheetOf(etAgent, agent, count);
    EXPECT_EQ(pages, plain + 1);
    // The asset's sheet is counted in design mode first and then outside it. Equal counts show
    // that the mode makes no difference to it.
    sheetOf(etEntity, machine, count);
    const int assetPages = pages;
    extGetAppData()->m_bDesignMode = false;
    sheetOf(etEntity, machine, count);
    EXPECT_EQ(pages, assetPages) << "no access page for a fixed asset";
    CElementSheet::AccessPageHook() = nullptr;
    // One entry for four sheets: the agent's in design mode. The plain agent sheet and both asset
    // sheets did not call the hook.
    EXPECT_EQ(made, (std::vector<std::pair<long, long>>{{etAgent, agent}}));
}

// A TEST_P body runs only through an instantiation; this line supplies it, giving each test above
// one run per engine.
ZDB_BOTH_ENGINES(ElementSheets);

} // namespace
