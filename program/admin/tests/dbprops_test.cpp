// The database properties dialog: the pages by rights, titles, the change log and the account
// lists, each stored in the book and shown again.
#include "program/shell/tests/programtest.h"

#include "base/controls/datecombo.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/reference/agents.h"
#include "data/session/datasource.h"
#include "platform/ui/tests/modal.h"
#include "program/items/tests/listprobe.h"
#include "program/admin/dbprops.h"
#include "data/reference/accounts.h"
#include "program/shell/mainframe.h"
#include "program/shell/ids.h"
#include "program/admin/commands.h"
#include "program/items/databasevalues.h"
#include "program/items/elementparams.h"
#include "program/items/elementfacts.h"
#include "program/shell/objecthooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

namespace dbprops_test {

class DbProperties : public ProgramTest {
protected:
    CDBSysParams& params() { return extGetIDataSource()->SysParams; }

    // Runs the dialog while `fn` works on it; returns the dialog's result.
    int run(const std::function<void(CDBPropsDlg&)>& fn)
    {
        CDBPropsDlg dlg;
        dlg.BuildPages();
        whileModal([&] {
            fn(dlg);
            if (dlg.m_hWnd && dlg.m_hWnd->isVisible())
                dlg.EndDialog(IDCANCEL);
        });
        return dlg.DoModal();
    }
};

CDBPage* show(CDBPropsDlg& dlg, UINT id)
{
    dlg.ShowPage(dlg.FindPage(id));
    return dlg.FindPage(id);
}

void click(CWnd* page, int id)
{
    qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id))->click();
}

// Runs `fn` on the dialog object of the next modal loop (the test then leaves it to end).

// A parameter of the book, defined behind the dialog; its id.
long defineBookParam(const QString& name, unsigned short type)
{
    DB_PARAM_INFO def;
    def.Kind = etDatabase;
    def.Type = type;
    def.Name = name;
    EXPECT_EQ(DB_ParamAddName(def), AddResultAdded);
    return def.ParamID;
}

// The book's stored value of the parameter (VT_EMPTY when there is no such parameter).
COleVariant bookParam(const QString& name)
{
    std::vector<PARAM_INFO> rows;
    DB_ParamsLoad({etDatabase, 1, 0}, rows);
    for (const PARAM_INFO& row : rows)
        if (row.Name.toQString() == name)
            return row.Value;
    return COleVariant();
}

bool okShown(CDBPropsDlg& dlg)
{
    return dlg.GetDlgItemWidget(IDOK)->isVisible();
}

// The book's parameters and facts that scripts were given are read anew after the properties
// sheet, however it closed: the next request gets objects of their own.
TEST_F(DbProperties, AfterTheSheetScriptsReadTheBooksValuesAnew)
{
    RegisterAdminCommands();
    const COleDateTime today = COleDateTime::GetCurrentTime();
    CParamCollection* params = GetDatabaseParams();
    CFacts* facts = GetDatabaseFacts(today);
    params->ExternalAddRef(); // held, as a script holds them
    facts->ExternalAddRef();
    ASSERT_EQ(GetDatabaseParams(), params);
    whileModal([] { QApplication::activeModalWidget()->close(); });
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_DB_PROPERTIES);
    EXPECT_NE(GetDatabaseParams(), params);
    EXPECT_NE(GetDatabaseFacts(today), facts);
    params->ExternalRelease();
    facts->ExternalRelease();
}

TEST_F(DbProperties, TitlesKeepTheirPositionsAndDefaultsFillGaps)
{
    ASSERT_TRUE(params().WriteTitles(QStringLiteral("Договор\tСчет")));
    run([&](CDBPropsDlg& dlg) {
        EXPECT_EQ(dlg.m_pages.size(), 6u); // the administrator sees every page
        auto* page = static_cast<CDBNamesPage*>(show(dlg, 551));
        QTreeWidget* list = page->list();
        ASSERT_EQ(list->topLevelItemCount(), 12);
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Счет"));
        EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Поле 3"));
        list->topLevelItem(0)->setText(0, QString());
        QDir().mkpath(QStringLiteral("pictures"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_titles.png"));
        dlg.OnOK();
    });
    EXPECT_TRUE(params().DocTitles.startsWith(QStringLiteral("\tСчет\tПоле 3\t")));
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBNamesPage*>(show(dlg, 551));
        EXPECT_EQ(page->list()->topLevelItem(0)->text(0), QStringLiteral("Поле 1"));
    });
}

TEST_F(DbProperties, ChangeLogModesAndTheirLimits)
{
    ASSERT_TRUE(params().WriteLogMode(true, 90, true));
    // Days outside 1-365: the range message, the dialog stays open and nothing is stored.
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 552);
        EXPECT_EQ(page->GetDlgItemText(11004), QStringLiteral("90"));
        page->SetDlgItemText(11004, QStringLiteral("400"));
        dlg.OnOK();
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        EXPECT_EQ(m_messages.size(), 1);
        // Without a day limit: stored as -1.
        page->SetDlgItemText(11004, QStringLiteral("10"));
        click(page, 11008);
        dlg.OnOK();
    });
    EXPECT_TRUE(params().LogOn);
    EXPECT_EQ(params().LogDays, -1);
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 552);
        EXPECT_EQ(page->GetDlgItemText(11004), QStringLiteral("30"));
        EXPECT_FALSE(page->GetDlgItem(11004)->IsWindowEnabled());
        // Switching the log off stores the documents' log off as well.
        click(page, 11040);
        EXPECT_FALSE(page->GetDlgItem(11041)->IsWindowEnabled());
        dlg.OnOK();
    });
    EXPECT_FALSE(params().LogOn);
    EXPECT_FALSE(params().LogDocOn);
}

TEST_F(DbProperties, AccountListsAreCheckedAndTheChartCanBeNone)
{
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        auto* charts = qobject_cast<QComboBox*>(page->GetDlgItemWidget(1071));
        EXPECT_GE(charts->count(), 2);
        // Every chart's name shows whole in the closed box.
        QStyleOptionComboBox box;
        box.initFrom(charts);
        box.rect = charts->rect();
        const int room =
            charts->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, charts).width();
        for (int i = 0; i < charts->count(); ++i)
            EXPECT_LE(charts->fontMetrics().horizontalAdvance(charts->itemText(i)) + charts->iconSize().width() + 4, room)
                << charts->itemText(i).toStdString();
        charts->setCurrentIndex(0);
        page->SetDlgItemText(11094, QStringLiteral("51, 999"));
        page->SetDlgItemText(11095, QStringLiteral("50"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_general.png"));
        m_messages.clear();
        dlg.OnOK();
        // The unknown code is told and nothing is stored yet.
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("999")));
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        page->SetDlgItemText(11094, QStringLiteral("51"));
        dlg.OnOK();
        EXPECT_FALSE(dlg.m_hWnd->isVisible());
    });
    EXPECT_EQ(params().DefaultPlan, 0);
    EXPECT_EQ(params().BankAccounts.GetCount(), 1);
    EXPECT_EQ(params().CashAccounts.GetCount(), 1);
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        EXPECT_EQ(page->GetDlgItemText(11094), QStringLiteral("51"));
        EXPECT_EQ(page->GetDlgItemText(11095), QStringLiteral("50"));
    });
}

// A list longer than the 255 characters the book keeps is refused with the count that would be
// kept, where the accounts past them would be left out unseen.
TEST_F(DbProperties, AnAccountListTheBookCannotKeepWholeIsRefused)
{
    long plan = 0;
    QString planText;
    const long chart = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ДС"), QStringLiteral("Длинный"), GUID_NULL);
    ASSERT_NE(chart, 0);
    QStringList codes;
    for (int n = 0; n < 90; ++n) {
        const QString code = QStringLiteral("Д%1").arg(n);
        ASSERT_NE(SHORT_ACCOUNT_INFO::DB_CreateNew(chart, 1, code, code, plan, planText, GUID_NULL), 0);
        codes << code;
    }
    const long before = params().BankAccounts.GetCount();
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        page->SetDlgItemText(11094, codes.join(QStringLiteral(", ")));
        m_messages.clear();
        dlg.OnOK();
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("255"))) << qPrintable(m_messages[0]);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral(" 90 "))) << qPrintable(m_messages[0]);
        EXPECT_TRUE(dlg.m_hWnd->isVisible()) << "the page stays open";
        page->SetDlgItemText(11094, codes.mid(0, 20).join(QStringLiteral(", ")));
        dlg.OnOK();
        EXPECT_FALSE(dlg.m_hWnd->isVisible());
    });
    EXPECT_NE(params().BankAccounts.GetCount(), before);
    EXPECT_EQ(params().BankAccounts.GetCount(), 20);
}

// Each editor turns its text into the value the book keeps, or keeps the dialog open with the
// message; the list shows what was stored and the dialog can then only be closed.
TEST_F(DbProperties, ParameterEditorsStoreWhatTheyRead)
{
    defineBookParam(QStringLiteral("Ред целое"), VT_I4);
    defineBookParam(QStringLiteral("Ред число"), VT_R8);
    defineBookParam(QStringLiteral("Ред строка"), VT_BSTR);
    defineBookParam(QStringLiteral("Ред флаг"), VT_BOOL);
    struct Case {
        const char* param;
        int control;
        const char* text; // null: leave the control as it is (a yes/no: no selection)
        bool accepted;
        COleVariant stored;
    };
    const Case cases[] = {
        {"Ред целое", 11003, "-5", true, COleVariant(LONG(-5))},
        {"Ред целое", 11003, "5-", false, COleVariant::Null()},
        {"Ред целое", 11003, "1 2", false, COleVariant::Null()},
        {"Ред целое", 11003, "42", true, COleVariant(LONG(42))},
        {"Ред целое", 11003, "", true, COleVariant::Null()},
        {"Ред число", 11003, "1 234,5", true, COleVariant(1234.5)},
        {"Ред число", 11003, "", true, COleVariant::Null()},
        {"Ред строка", 11003, "текст", true, COleVariant(QStringLiteral("текст"))},
        {"Ред строка", 11003, "", true, COleVariant(QString())},
        {"Ред флаг", 1071, nullptr, true, COleVariant(false)},
    };
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBPropsPage*>(show(dlg, 575));
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->m_list.list()->topLevelItemCount(), 4); // filled from the book
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.param);
            SCOPED_TRACE((name + QStringLiteral(" <- ") + QString::fromUtf8(c.text ? c.text : "(none)")).toStdString());
            ASSERT_TRUE(selectRow(page->m_list, name));
            m_messages.clear();
            bool stayed = false;
            onDialog<CPrmEditor>([&](CPrmEditor& editor) {
                if (c.text)
                    editor.SetDlgItemText(c.control, QString::fromUtf8(c.text));
                editor.OnOK();
                stayed = editor.m_hWnd->isVisible();
                if (stayed)
                    editor.EndDialog(IDCANCEL);
            });
            page->SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0); // as the button does
            EXPECT_EQ(stayed, !c.accepted);
            EXPECT_EQ(m_messages.size(), c.accepted ? 0 : 1);
            if (c.accepted) {
                EXPECT_TRUE(bookParam(name) == c.stored);
            }
        }
        Pump();
        QDir().mkpath(QStringLiteral("pictures"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_params.png"));
        EXPECT_FALSE(okShown(dlg)); // a stored change leaves only Close
        EXPECT_TRUE(dlg.Stored());
        auto* titles = static_cast<CDBNamesPage*>(show(dlg, 551));
        titles->list()->topLevelItem(0)->setText(0, QStringLiteral("Закрытием"));
        dlg.OnCancel();
        EXPECT_FALSE(dlg.m_hWnd->isVisible());
    });
    // Close stored the other pages that were shown.
    EXPECT_TRUE(params().DocTitles.startsWith(QStringLiteral("Закрытием\t")));
}

TEST_F(DbProperties, DefinitionsInDesignerMode)
{
    extGetAppData()->m_bDesignMode = true;
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBPropsPage*>(show(dlg, 575));
        CPrmList& list = page->m_list;
        // A yes/no whose captions are the default pair keeps no captions of its own.
        onDialog<CNewParamDialog>([](CNewParamDialog& d) {
            d.SetDlgItemText(1045, QStringLiteral("Дизайн флаг"));
            click(&d, 11013);
            EXPECT_FALSE(d.GetDlgItemText(1022).isEmpty());
            QDir().mkpath(QStringLiteral("pictures"));
            d.m_hWnd->grab().save(QStringLiteral("pictures/new_param.png"));
            d.OnOK();
        });
        ASSERT_TRUE(list.NewParam());
        QTreeWidget* l = list.list();
        EXPECT_EQ(l->currentItem(), l->topLevelItem(l->topLevelItemCount() - 1));
        EXPECT_EQ(l->currentItem()->text(0), QStringLiteral("Дизайн флаг"));
        EXPECT_EQ(list.SortColumn(), -1); // no arrow until the next header click
        EXPECT_TRUE(list.SelectedInfo()->Text.toQString().isEmpty());
        // One caption without the other, and an enumeration reference without one, keep the dialog.
        m_messages.clear();
        onDialog<CNewParamDialog>([](CNewParamDialog& d) {
            d.SetDlgItemText(1045, QStringLiteral("Дизайн два"));
            click(&d, 11013);
            d.SetDlgItemText(1028, QString());
            d.OnOK();
            EXPECT_TRUE(d.m_hWnd->isVisible());
            d.EndDialog(IDCANCEL);
        });
        EXPECT_FALSE(list.NewParam());
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("оба значения")));
        // Renaming to the same name writes nothing; another case is a new name.
        ASSERT_TRUE(selectRow(list, QStringLiteral("Дизайн флаг")));
        onDialog<CPrmRename>([](CPrmRename& d) { d.OnOK(); });
        EXPECT_FALSE(list.RenameParam());
        onDialog<CPrmRename>([](CPrmRename& d) {
            EXPECT_TRUE(d.GetWindowText().endsWith(QStringLiteral("]")));
            d.SetDlgItemText(11003, QStringLiteral("дизайн флаг"));
            d.OnOK();
        });
        EXPECT_TRUE(list.RenameParam());
        EXPECT_TRUE(bookParam(QStringLiteral("дизайн флаг")).vt == VT_NULL);
        // Deleting asks first; Cancel keeps the definition.
        m_answers = {IDCANCEL};
        EXPECT_FALSE(list.DeleteParam());
        m_answers = {IDOK};
        EXPECT_TRUE(list.DeleteParam());
        EXPECT_TRUE(bookParam(QStringLiteral("дизайн флаг")).vt == VT_EMPTY);
        EXPECT_FALSE(selectRow(list, QStringLiteral("дизайн флаг")));
    });
}

// The pages follow the rights of database area 4; a right refused at the write leaves the book
// as it was and says so; a read-only book shows the lists without their commands.
TEST_F(DbProperties, RightsAndTheReadOnlyBook)
{
    defineBookParam(QStringLiteral("Права"), VT_BSTR);
    const auto captions = [](CDBPropsDlg& dlg) {
        QStringList list;
        for (const auto& d : dlg.m_pages)
            list << d.caption;
        return list.join(QLatin1Char('|'));
    };
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    extGetAcl().Clear();
    run([&](CDBPropsDlg& dlg) { EXPECT_EQ(captions(dlg), QStringLiteral("Общие|Названия полей")); });
    extGetAcl().EnableElement(etDatabase, 4, acl0004);
    run([&](CDBPropsDlg& dlg) {
        EXPECT_EQ(captions(dlg), QStringLiteral("Общие|Названия полей|Параметры"));
        auto* page = static_cast<CDBPropsPage*>(show(dlg, 575));
        ASSERT_TRUE(selectRow(page->m_list, QStringLiteral("Права")));
        extGetAcl().Clear(); // taken away while the page is open
        m_messages.clear();
        onDialog<CPrmEditor>([](CPrmEditor& d) {
            d.SetDlgItemText(11003, QStringLiteral("нельзя"));
            d.OnOK();
        });
        EXPECT_FALSE(page->m_list.EditValue());
        EXPECT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(bookParam(QStringLiteral("Права")).vt == VT_NULL);
        EXPECT_TRUE(okShown(dlg));
    });
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
    extGetAppData()->m_dwMode |= 1; // read-only
    ASSERT_TRUE(extIsReadOnly());
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBPropsPage*>(show(dlg, 575));
        ASSERT_TRUE(selectRow(page->m_list, QStringLiteral("Права")));
        page->UpdateButtons();
        for (int id : {31018, 31008, 31017, 31015, 31014})
            EXPECT_FALSE(page->GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(page->m_list.EditValue());
        EXPECT_FALSE(page->m_list.ShowContextMenu(QPoint(), 0, 2));
    });
    extGetAppData()->m_dwMode &= ~DWORD(1);
}

// A write the book refuses is told once; the row and the dialog stay as they were.
TEST_F(DbProperties, AFailedWriteKeepsTheRowAndTheDialog)
{
    const long id = defineBookParam(QStringLiteral("Исчезнет"), VT_BSTR);
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBPropsPage*>(show(dlg, 575));
        ASSERT_TRUE(selectRow(page->m_list, QStringLiteral("Исчезнет")));
        ASSERT_TRUE(DB_ParamDeleteName(etDatabase, id)); // behind the list's back
        m_messages.clear();
        onDialog<CPrmEditor>([](CPrmEditor& d) {
            d.SetDlgItemText(11003, QStringLiteral("значение"));
            d.OnOK();
        });
        EXPECT_FALSE(page->m_list.EditValue());
        EXPECT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(page->m_list.SelectedInfo()->Value.vt == VT_NULL);
        Pump();
        EXPECT_TRUE(okShown(dlg));
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        EXPECT_FALSE(dlg.Stored());
    });
}

// The facts page shows the values of its date; the history adds, changes and deletes dated
// values, a value for a day already there changing that day's row.
TEST_F(DbProperties, FactsByDateAndTheirHistory)
{
    FACT_INFO def;
    def.Name = QStringLiteral("Ставка");
    def.Type = VT_I4;
    ASSERT_EQ(def.DB_CreateName(etDatabase, 0), AddResultAdded);
    const FullElementType book{etDatabase, 1, 0};
    const auto setValue = [&](int year, long value) {
        FACT_INFO v;
        v.ID = def.ID;
        v.Type = VT_I4;
        v.Date = COleDateTime(year, 1, 1, 0, 0, 0);
        v.Value = COleVariant(LONG(value));
        ASSERT_TRUE(v.DB_CreateValue(book));
    };
    setValue(2020, 10);
    setValue(2022, 20);
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBFactsPage*>(show(dlg, 477));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(selectRow(page->m_list, QStringLiteral("Ставка")));
        EXPECT_EQ(page->m_list.Selected()->text(2), QStringLiteral("20"));
        QDir().mkpath(QStringLiteral("pictures"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_facts.png"));
        // An earlier date shows that day's value and keeps the fact selected.
        page->DateCombo().SetDate(COleDateTime(2021, 6, 1, 0, 0, 0));
        ASSERT_NE(page->m_list.Selected(), nullptr);
        EXPECT_EQ(page->m_list.Selected()->text(2), QStringLiteral("10"));
        // History: a value for 2020 again changes that row; a new day adds one.
        CFactHistoryDialog* history = nullptr;
        onDialog<CFactHistoryDialog>([&](CFactHistoryDialog& h) {
            history = &h;
            EXPECT_EQ(h.list()->topLevelItemCount(), 2);
            onDialog<CFactValueDialog>([](CFactValueDialog& v) {
                v.DateCombo().SetDate(COleDateTime(2020, 1, 1, 0, 0, 0));
                v.SetDlgItemText(11004, QStringLiteral("11"));
                v.OnOK();
            });
            EXPECT_TRUE(h.NewValue());
            EXPECT_EQ(h.list()->topLevelItemCount(), 2);
            EXPECT_EQ(h.list()->currentItem()->text(1), QStringLiteral("11"));
            m_answers = {IDOK};
            EXPECT_TRUE(h.DeleteValue());
            EXPECT_EQ(h.list()->topLevelItemCount(), 1);
            h.m_hWnd->grab().save(QStringLiteral("pictures/fact_history.png"));
            h.EndDialog(IDCANCEL);
        });
        page->SendMessage(WM_COMMAND, ID_LIST_CHANGE, 0);
        Pump();
        EXPECT_TRUE(dlg.Stored());
        EXPECT_EQ(page->m_list.Selected()->text(2), AfxLoadString(IDS_NO_VALUE)); // nothing before 2022 now
    });
    // Scripts open the same history from a fact.
    CFacts* facts = GetDatabaseFacts(COleDateTime(2023, 1, 1, 0, 0, 0));
    CFact* fact = facts->FindByName(QStringLiteral("Ставка"));
    ASSERT_NE(fact, nullptr);
    int rows = -1;
    onDialog<CFactHistoryDialog>([&](CFactHistoryDialog& h) {
        rows = h.list()->topLevelItemCount();
        h.EndDialog(IDCANCEL);
    });
    fact->BrowseHistory();
    EXPECT_EQ(rows, 1);
}

TEST_F(DbProperties, OwnCompanyIsChosenInTheElementSelector)
{
    const long before = extGetMyCompanyID();
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Новая организация"), GUID_NULL);
    ASSERT_NE(agent, 0);
    // The selector answers as a user choosing the new agent; the hook is put back whatever happens.
    struct Hook {
        std::function<bool(SELECTOR_PARAMS&, long)> saved = extAreaHook(&CDocumentFactories::selectElement);
        ~Hook() { extRegisterArea<CDocumentFactories>().selectElement = saved; }
    } hook;
    long askedId = -1, askedKind = -1;
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedId = request.SelectedID;
        askedKind = kind;
        request.SelectedID = agent;
        return true;
    };
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        click(page, 11097);
        EXPECT_EQ(page->GetDlgItemText(11096), QStringLiteral("Новая организация"));
        dlg.OnOK();
    });
    EXPECT_EQ(askedKind, etAgent);
    EXPECT_EQ(askedId, before);
    EXPECT_EQ(extGetMyCompanyID(), agent);
}

// Typed in the edit, the own company is looked up among the agents when the edit loses the focus.
TEST_F(DbProperties, OwnCompanyTypedIsLookedUpWhenTheEditIsLeft)
{
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Фирма Одуванчик"), GUID_NULL);
    ASSERT_NE(agent, 0);
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        auto* edit = qobject_cast<QLineEdit*>(page->GetDlgItemWidget(11096));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isReadOnly());
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : QStringLiteral("Фирма Одуванчик")) { // typed key by key
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
        QTest::keyClick(edit, Qt::Key_Tab);
        // Where the window has not the desktop's focus the Tab moves nothing: the edit is left
        // all the same (a second leaving finds nothing new to commit).
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        EXPECT_EQ(page->GetDlgItemText(11096), QStringLiteral("Фирма Одуванчик"));
        dlg.OnOK();
    });
    EXPECT_EQ(extGetMyCompanyID(), agent);
}

} // namespace dbprops_test
