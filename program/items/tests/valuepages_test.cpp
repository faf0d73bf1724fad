// The parameters and facts pages of element property sheets: reference values typed by name,
// the keys of the fact list, new facts against the names already there, and a read-only page.
#include "program/shell/tests/programtest.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "program/items/tests/listprobe.h"
#include "base/ui/appdata.h"
#include "data/operations/autonum.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "program/accounts/autonumdialogs.h"
#include "program/accounts/currency.h"
#include "program/accounts/reflist.h"
#include "data/reference/enums.h"
#include "program/items/elementpick.h"
#include "program/items/enums.h"
#include "program/items/miscattrpages.h"
#include "program/items/factlist.h"
#include "program/items/paramlist.h"
#include "program/shell/objecthooks.h"
#include "program/shell/ids.h"

#include <QAction>
#include <QDateTime>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// An agent's values; nothing ties them to a stored agent.
constexpr FullElementType kAgent{etAgent, 900001, 0};

// Each test here follows one path: it stores definitions or names in the book, points a page's
// list at kAgent, opens the page through runSheet and works it by commands, keys or direct calls.
// Results are read from the list or loaded again from the book. The fixture's m_messages collects
// the message boxes shown, and m_answers holds the replies they get, so a test that counts
// messages clears the list or notes its size first.
class ValuePages : public ProgramTest {
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so without this wrapper a
        // failed base set-up would still run the line below.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        extGetAppData()->m_bDesignMode = true;
    }

    // Runs the sheet of one page while `fn` works on it.
    void runSheet(CPropertyPage& page, const std::function<void(CHCPropertySheet&)>& fn)
    {
        // The sheet lives only for this call and takes the page by address, so the page stays the
        // caller's and must outlive the call.
        CHCPropertySheet sheet(QStringLiteral("Свойства"));
        // The flag has to be set before DoModal builds the buttons; it leaves out Apply, which the
        // button check of the first test relies on.
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        sheet.AddPage(&page);
        // DoModal blocks, so the work has to be handed over before it starts. A failed ASSERT
        // inside `fn` leaves only `fn`; EndDialog still runs and the sheet closes instead of
        // hanging the test.
        whileModal([&] {
            fn(sheet);
            sheet.EndDialog(IDCANCEL);
        });
        sheet.DoModal();
    }
};

// sendEvent delivers the press before it returns and does not take the event over, which is why
// the event can live on the stack.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
}

// Follows one currency parameter through three edits in a single sheet, loading the stored value
// again after each. The cases depend on their order, since each starts from the value the one
// before it left.
TEST_F(ValuePages, AReferenceIsTypedByNameAndClearedByEmptyingTheField)
{
    DB_PARAM_INFO def;
    def.Kind = etAgent;
    def.Type = VT_I4;
    def.RefKind = 29;
    def.Name = QStringLiteral("Валюта расчетов");
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    // The id must be above 0, because 0 is what the checks below read as no value; with a zero id
    // the kept and the cleared case would look the same.
    const long usd = CCurrencyHash::FindByCode(QStringLiteral("USD"));
    ASSERT_GT(usd, 0);
    // Loads the parameters afresh on each call, so the checks see what was saved and not what the
    // list shows. With no such row it returns an empty variant.
    const auto stored = [] {
        std::vector<PARAM_INFO> rows;
        DB_ParamsLoad(kAgent, rows);
        for (const PARAM_INFO& r : rows)
            if (r.Name.toQString() == QStringLiteral("Валюта расчетов"))
                return r.Value;
        return COleVariant();
    };
    // (typed text, the id kept): a name found, a text naming nothing, an emptied field.
    const std::pair<const char*, long> cases[] = {{"USD", usd}, {"нет такой", usd}, {"", 0}};
    CParamsPP page;
    page.m_list.m_key = kAgent;
    runSheet(page, [&](CHCPropertySheet& sheet) {
        // "USD" stores its id, the unknown text leaves that id in place, and the empty text brings
        // it to 0.
        for (const auto& [typed, id] : cases) {
            ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Валюта расчетов")));
            // The dialog's script is set before the command is sent, because SendMessage returns
            // only once the modal editor has closed.
            onDialog<CPrmLong>([typed](CPrmLong& d) {
                auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItemWidget(IDC_PRM_REF));
                edit->setText(QString::fromUtf8(typed));
                // QLineEdit::setText clears the modified flag, so it is set again by hand to make
                // the text count as typed by the user.
                edit->setModified(true);
                if (QByteArray(typed) == "USD" && QDir().mkpath(QStringLiteral("pictures")))
                    d.m_hWnd->grab().save(QStringLiteral("pictures/reference_editor.png"));
                d.OnOK();
            });
            page.SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
            const COleVariant value = stored();
            // lVal is read only from a VT_I4 variant; a variant of another type, such as an empty
            // one, counts as 0, which the last case expects.
            EXPECT_EQ(value.vt == VT_I4 ? value.lVal : 0, id) << typed;
        }
        // Stored changes leave the sheet only its Close button.
        QStringList buttons;
        // The page's own buttons are also children of the sheet's window, so they are skipped;
        // what remains must be exactly one visible button.
        for (QPushButton* b : sheet.m_hWnd->findChildren<QPushButton*>())
            if (b->isVisible() && !page.m_hWnd->isAncestorOf(b))
                buttons << b->text();
        EXPECT_EQ(buttons, QStringList{AfxLoadString(IDS_CLOSE)});
    });
}

// In the English interface the page names the value types and a missing value in English.
TEST_F(ValuePages, ThePageNamesTypesAndMissingValuesInTheInterfacesLanguage)
{
    for (const auto& [type, name] : {std::pair{VT_I4, "Остаток"}, std::pair{VT_BOOL, "Флаг"}}) {
        DB_PARAM_INFO def;
        def.Kind = etAgent;
        def.Type = type;
        def.Name = QString::fromUtf8(name);
        ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    }
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    // The libraries are switched before the page is created, so that its texts come from the
    // English one.
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngeng74.rll")));
    QStringList rows;
    CParamsPP page;
    page.m_list.m_key = kAgent;
    runSheet(page, [&](CHCPropertySheet&) {
        QTreeWidget* list = page.m_list.list();
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            rows << list->topLevelItem(k)->text(1) + QLatin1Char(' ') + list->topLevelItem(k)->text(2);
    });
    // Russian is loaded again before the rows are compared, as the tests that follow look for
    // Russian texts.
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngrus74.rll")));
    // Sorting frees the check from the order of the list. Comparing whole lists also proves that
    // there are just these two rows.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Integer <not set>"), QStringLiteral("Yes/No <not set>")}));
}

// The facts page's date and its label show whole in each language (the date field was too narrow
// for a date and its button).
TEST_F(ValuePages, TheFactsPagesDateShowsWholeInEachLanguage)
{
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    // Russian comes last, so the loop ends with the interface language the other tests need and
    // nothing has to be restored.
    for (const char* language : {"eng", "ukr", "rus"}) {
        ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lng")
                                                                                         + QLatin1String(language)
                                                                                         + QStringLiteral("74.rll")));
        CFactsPP page;
        page.m_list.SetKey(kAgent);
        runSheet(page, [&](CHCPropertySheet&) {
            QWidget* label = page.GetDlgItemWidget(11064);
            QLineEdit* edit = page.DateCombo().Edit().edit();
            ASSERT_TRUE(label && edit) << language;
            // The ampersand marks the access key and is not drawn as a character, so it must not
            // count towards the width of the caption.
            const QString caption = page.GetDlgItemText(11064).remove(QLatin1Char('&'));
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(caption)) << language;
            EXPECT_FALSE(edit->text().isEmpty()) << language;
            // The field needs 4 pixels beyond its text: a date 70 pixels wide passes from a width
            // of 74.
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4)
                << language << " " << edit->text().toStdString();
        });
    }
}

// A plain whole number takes a minus sign; blanks, other characters and numbers past 32 bits are
// refused and the editor stays; an empty text stores no value.
TEST_F(ValuePages, TheIntegerEditorTakesWholeNumbersWithTheirSign)
{
    // With no RefKind the parameter is a plain number, and its editor is worked through
    // IDC_PRM_VALUE instead of IDC_PRM_REF.
    DB_PARAM_INFO def;
    def.Kind = etAgent;
    def.Type = VT_I4;
    def.Name = QStringLiteral("Остаток");
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    const auto stored = [] {
        std::vector<PARAM_INFO> rows;
        DB_ParamsLoad(kAgent, rows);
        for (const PARAM_INFO& r : rows)
            if (r.Name.toQString() == QStringLiteral("Остаток"))
                return r.Value;
        return COleVariant();
    };
    // The cases run in order on one parameter, so a refused text expects the value of the last
    // accepted one. That is why -2147483648 is repeated through four refusals, among them
    // 2147483648, one past the largest 32-bit number, until the empty text clears it.
    struct Case {
        const char* typed;
        bool taken;
        const char* value; // stored after the case, "" for no value
    } cases[] = {
        {"-15", true, "-15"},
        {"2147483647", true, "2147483647"},
        {"-2147483648", true, "-2147483648"},
        {"1 000", false, "-2147483648"},
        {"2147483648", false, "-2147483648"},
        {"--1", false, "-2147483648"},
        {"12a", false, "-2147483648"},
        {"", true, ""},
    };
    CParamsPP page;
    page.m_list.m_key = kAgent;
    runSheet(page, [&](CHCPropertySheet&) {
        for (const Case& c : cases) {
            ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Остаток")));
            // Messages pile up over the cases, so the count before the dialog is kept and only a
            // rise above it counts as a refusal of this text.
            const qsizetype shown = m_messages.size();
            bool stayed = false;
            onDialog<CPrmLong>([&](CPrmLong& d) {
                auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItemWidget(IDC_PRM_VALUE));
                edit->setText(QString::fromUtf8(c.typed));
                d.OnOK();
                stayed = d.m_hWnd->isVisible();
                // A refused text leaves the editor open, and it has to be cancelled here, or the
                // modal loop would go on and the SendMessage below would not return.
                if (stayed)
                    d.OnCancel();
            });
            page.SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
            EXPECT_EQ(stayed, !c.taken) << c.typed;
            EXPECT_EQ(m_messages.size() > shown, !c.taken) << c.typed;
            const COleVariant value = stored();
            // No value gives a null QString, which Qt treats as equal to the empty text of the
            // last case.
            EXPECT_EQ(value.vt == VT_I4 ? QString::number(value.lVal) : QString(), QString::fromUtf8(c.value)) << c.typed;
        }
    });
}

// Replaces the program's element selector with a function that picks a known agent, then checks
// the kind it was asked for, the name shown in the editor and the list, and the id stored.
TEST_F(ValuePages, AnElementIsChosenInTheSelector)
{
    DB_PARAM_INFO def;
    def.Kind = etAgent;
    def.Type = VT_I4;
    // The reference kind of an element is its type plus one; the selector is asked for the type
    // itself, as the check of askedKind after the sheet shows.
    def.RefKind = 1 + etAgent;
    def.Name = QStringLiteral("Поручитель");
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Поручитель ООО"), GUID_NULL);
    ASSERT_NE(agent, 0);
    // Keeps the selector found at the start and puts it back in the destructor, so it returns even
    // when an ASSERT leaves the test early. The replacement below holds references to local
    // variables and must not outlive them.
    struct Hook {
        std::function<bool(SELECTOR_PARAMS&, long)> saved = extAreaHook(&CDocumentFactories::selectElement);
        ~Hook() { extRegisterArea<CDocumentFactories>().selectElement = saved; }
    } hook;
    long askedKind = -1;
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedKind = kind;
        request.SelectedID = agent;
        return true;
    };
    CParamsPP page;
    page.m_list.m_key = kAgent;
    runSheet(page, [&](CHCPropertySheet&) {
        ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Поручитель")));
        onDialog<CPrmLong>([](CPrmLong& d) {
            auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItemWidget(IDC_PRM_REF));
            ASSERT_TRUE(edit->actions().front()->isVisible()); // the dots are offered
            // This is the message a press of the dots sends: the control's id in the low word and
            // the notification in the high one.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PRM_REF, EN_DOTS_BUTTON), 0);
            EXPECT_EQ(edit->text(), QStringLiteral("Поручитель ООО"));
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
            d.OnOK();
        });
        page.SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
        EXPECT_EQ(page.m_list.Selected()->text(2), QStringLiteral("Поручитель ООО"));
    });
    EXPECT_EQ(askedKind, long(etAgent));
    std::vector<PARAM_INFO> rows;
    // The sheet was ended with IDCANCEL, yet the value must be in the book: a parameter is stored
    // when its own editor is confirmed, not when the sheet is.
    ASSERT_TRUE(DB_ParamsLoad(kAgent, rows));
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const PARAM_INFO& r) { return r.Name.toQString() == QStringLiteral("Поручитель"); });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->Value.vt == VT_I4 ? it->Value.lVal : 0, agent);
}

// Every reference kind of a value offers its chooser on the dots, and a typed name finds the
// element: accounts by a fragment of their name, autonumbering rules by theirs, the project's
// forms through the template area.
TEST_F(ValuePages, EveryReferenceKindIsChosenOrTypedByName)
{
    // The last digits of the millisecond clock mark the names of this run: 1700000123456 gives
    // 123456. The count starts over after 1000 seconds, so the tag is not unique for good.
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);
    long planOut = 0;
    QString planText;
    const long plan =
        SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("П") + tag, QStringLiteral("План поиска"), GUID_NULL);
    ASSERT_NE(plan, 0);
    const long account =
        SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, QStringLiteral("Ш") + tag, QStringLiteral("Счет поиска ") + tag,
                                         planOut, planText, GUID_NULL);
    ASSERT_NE(account, 0);
    FORM_AUTONUM_INFO rule;
    rule.Name = QStringLiteral("Нумерация ") + tag;
    ASSERT_TRUE(rule.DB_Save());
    // No form with this id is stored; only the two template functions set below know it, one for
    // the dots and one for a typed name.
    constexpr long kForm = 4242;
    // Saves the template functions as a whole but only the one function of the document area that
    // the test replaces, and restores both on any way out.
    struct Hook {
        CTemplateFactories saved = extRegisterArea<CTemplateFactories>();
        std::function<bool(SELECTOR_PARAMS&, long)> selector = extAreaHook(&CDocumentFactories::selectElement);
        ~Hook()
        {
            extRegisterArea<CTemplateFactories>() = saved;
            extRegisterArea<CDocumentFactories>().selectElement = selector;
        }
    } hook;
    // Declines any request, so a kind that went to the element selector by mistake would get no id
    // and fail its check.
    extRegisterArea<CDocumentFactories>().selectElement = [](SELECTOR_PARAMS&, long) { return false; };
    extRegisterArea<CTemplateFactories>().selectFormItem = [&](long& id) {
        id = kForm;
        return true;
    };
    extRegisterArea<CTemplateFactories>().findFormItemByName = [&](const QString& text, long& id) {
        id = text == QStringLiteral("Счет-фактура") ? kForm : 0;
        return id != 0;
    };

    // The dots are offered for every kind that has a chooser.
    for (long kind : {1L, 2L, 3L, 4L, 5L, 6L, 7L, 15L, 20L, 27L, 28L, 29L, 30L, 46L})
        EXPECT_TRUE(CanSelectReference(kind)) << kind;
    EXPECT_FALSE(CanSelectReference(18)) << "enumeration values have their own list";

    struct Case {
        const char* name;
        long refKind;
        QString typed; // empty: chosen with the dots
        long id;
    };
    // Forms and rules each appear twice, under separate parameters, so a value typed by name
    // cannot hide a failure of the choice by dots, or the reverse.
    const Case cases[] = {
        {"Счет", 2, QStringLiteral("поиска ") + tag, account},
        {"Форма набрана", 15, QStringLiteral("Счет-фактура"), kForm},
        {"Форма выбрана", 15, QString(), kForm},
        {"Нумерация набрана", 20, rule.Name.toQString(), rule.ID},
        {"Нумерация выбрана", 20, QString(), rule.ID},
    };
    CParamsPP page;
    page.m_list.m_key = kAgent;
    // The definitions are all stored before the sheet opens, so their rows are there when the loop
    // looks for them.
    for (const Case& c : cases) {
        DB_PARAM_INFO def;
        def.Kind = etAgent;
        def.Type = VT_I4;
        def.RefKind = c.refKind;
        def.Name = QString::fromUtf8(c.name) + tag;
        ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    }
    runSheet(page, [&](CHCPropertySheet&) {
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name) + tag;
            ASSERT_TRUE(selectRow(page.m_list, name)) << c.name;
            onDialog<CPrmLong>([&](CPrmLong& d) {
                auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItemWidget(IDC_PRM_REF));
                ASSERT_TRUE(edit->actions().front()->isVisible()) << c.name;
                if (c.typed.isEmpty()) {
                    // The dots of kind 20 open a second modal list, so its script must be waiting
                    // before the message below is sent. Kind 15 is answered by selectFormItem and
                    // opens no dialog; a script set for it would have nothing to work on.
                    if (c.refKind == 20)
                        whileModal([&] {
                            // The cast gives null when the active window is some other dialog, so
                            // the ASSERT reports a wrong window before its list is touched.
                            auto* list =
                                dynamic_cast<CAutonumDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
                            ASSERT_TRUE(list);
                            ASSERT_TRUE(reflist::SelectId(list->list(), c.id));
                            list->OnOK();
                        });
                    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PRM_REF, EN_DOTS_BUTTON), 0);
                } else {
                    edit->setText(c.typed);
                    edit->setModified(true);
                    // Looks the typed text up as a step of its own, before OK is pressed; the
                    // currency test leaves the lookup to OnOK.
                    d.TakeReferenceText();
                }
                d.OnOK();
            });
            page.SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
            std::vector<PARAM_INFO> rows;
            ASSERT_TRUE(DB_ParamsLoad(kAgent, rows));
            const auto it =
                std::find_if(rows.begin(), rows.end(), [&](const PARAM_INFO& r) { return r.Name.toQString() == name; });
            ASSERT_NE(it, rows.end());
            EXPECT_EQ(it->Value.vt == VT_I4 ? it->Value.lVal : 0, c.id) << c.name;
        }
    });

    // A Long attribute of an analytic bound to autonumbering takes its rule from the same list.
    long value = 0;
    whileModal([&] {
        auto* list = dynamic_cast<CAutonumDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(list);
        ASSERT_TRUE(reflist::SelectId(list->list(), rule.ID));
        list->OnOK();
    });
    EXPECT_TRUE(SelectMiscLinkedValue(value, 19));
    EXPECT_EQ(value, rule.ID);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('|').toStdString();
    rule.DB_Delete();
}

// Works on one stored fact name: first the delete keys, then the new-fact dialog with a taken
// name, the same name in another case, and a free one. The delete must be declined, because the
// later steps need the name to be still there.
TEST_F(ValuePages, FactKeysAndNewFactNames)
{
    FACT_INFO existing;
    existing.Name = QStringLiteral("Рейтинг");
    existing.Type = VT_BSTR;
    ASSERT_EQ(existing.DB_CreateName(etAgent, 0), AddResultAdded);
    CFactsPP page;
    page.m_list.SetKey(kAgent);
    runSheet(page, [&](CHCPropertySheet&) {
        ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Рейтинг")));
        QWidget* list = page.m_list.widget();
        m_messages.clear();
        key(list, Qt::Key_Delete, Qt::NoModifier);
        Pump();
        EXPECT_TRUE(m_messages.isEmpty()); // Delete alone does nothing
        // The answer is set before the key is sent, since the question comes up while the key is
        // being handled.
        m_answers = {IDCANCEL};
        key(list, Qt::Key_Delete, Qt::ControlModifier);
        Pump();
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("удалить факт")));

        // The same name again is told before the book is asked; the book refuses the name in
        // another case itself; either way the dialog stays for another name.
        m_messages.clear();
        // One dialog takes all three names. The count of messages goes to 1 and then 2 as the
        // first two are refused; the third closes the dialog and lets NewFact below return true.
        onDialog<CFactNewDialog>([this](CFactNewDialog& d) {
            d.SetDlgItemText(IDC_NEW_VALUE_NAME, QStringLiteral("Рейтинг"));
            d.OnOK();
            EXPECT_TRUE(d.m_hWnd->isVisible());
            ASSERT_EQ(m_messages.size(), 1);
            EXPECT_TRUE(m_messages[0].contains(QStringLiteral("уже существует")));
            d.SetDlgItemText(IDC_NEW_VALUE_NAME, QStringLiteral("рейтинг"));
            d.OnOK();
            EXPECT_TRUE(d.m_hWnd->isVisible());
            EXPECT_EQ(m_messages.size(), 2);
            d.SetDlgItemText(IDC_NEW_VALUE_NAME, QStringLiteral("Рейтинг банка"));
            d.OnOK();
        });
        EXPECT_TRUE(page.m_list.NewFact());
        // The new fact must be the selected row and show the text for a missing value, because
        // only its name has been created so far.
        QTreeWidgetItem* row = page.m_list.Selected();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(0), QStringLiteral("Рейтинг банка"));
        EXPECT_EQ(row->text(2), AfxLoadString(IDS_NO_VALUE));
    });
}

// The fact list sorts by the clicked column with case counted ("Бета" before "альфа"), and the
// next list of facts sorts as this one was left.
TEST_F(ValuePages, TheFactListSortsByTheClickedColumnAsTheLastWasLeft)
{
    for (const char16_t* name : {u"альфа", u"Бета"}) {
        FACT_INFO def;
        def.Name = QString::fromUtf16(name);
        def.Type = VT_BSTR;
        ASSERT_EQ(def.DB_CreateName(etAgent, 0), AddResultAdded);
    }
    // Picks out the two names of this test in the order shown, so other facts in the list do not
    // disturb the comparison.
    const auto names = [](CFactListCtrl& list) {
        QStringList seen;
        for (int i = 0; i < list.list()->topLevelItemCount(); ++i)
            if (const QString name = list.list()->topLevelItem(i)->text(0); name == u"альфа" || name == u"Бета")
                seen << name;
        return seen.join(QLatin1Char(' '));
    };
    const auto click = [](CFactListCtrl& list, int column) { emit list.list()->header()->sectionClicked(column); };
    CFactsPP first;
    first.m_list.SetKey(kAgent);
    runSheet(first, [&](CHCPropertySheet&) {
        // Clicking column 1 first makes the next click a change of column, which sorts ascending
        // whatever order was left before. Case counts by character code: "Б" is U+0411 and "а" is
        // U+0430, so "Бета" comes first. A second click on the same column turns the order round.
        click(first.m_list, 1);
        click(first.m_list, 0); // another column: ascending
        EXPECT_EQ(names(first.m_list), QStringLiteral("Бета альфа"));
        EXPECT_EQ(first.m_list.list()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        click(first.m_list, 0);
        EXPECT_EQ(names(first.m_list), QStringLiteral("альфа Бета"));
    });
    CFactsPP next;
    next.m_list.SetKey(kAgent);
    // Nothing is clicked before these checks: the new list has to open on column 0, descending, by
    // itself. The sort outlives the page, so the test must also turn it back at the end.
    runSheet(next, [&](CHCPropertySheet&) {
        EXPECT_EQ(names(next.m_list), QStringLiteral("альфа Бета"));
        EXPECT_EQ(next.m_list.list()->header()->sortIndicatorSection(), 0);
        EXPECT_EQ(next.m_list.list()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        click(next.m_list, 0); // the run's sort back as it started
        EXPECT_TRUE(next.m_list.SortAscending());
    });
}

// Gives an agent one fact with one dated value, then opens the page read-only. Changing stays
// enabled because that command is also the way into the history, where editing is blocked in turn.
TEST_F(ValuePages, AReadOnlyPageStillShowsTheHistory)
{
    FACT_INFO def;
    def.Name = QStringLiteral("Лимит");
    def.Type = VT_R8;
    ASSERT_EQ(def.DB_CreateName(etAgent, 0), AddResultAdded);
    // The copy keeps the name and type just created and adds a date and a number, so the value
    // belongs to that fact name; the name has to be stored first.
    FACT_INFO value = def;
    value.Date = COleDateTime(2024, 1, 1, 0, 0, 0);
    value.Value = COleVariant(1.5);
    ASSERT_TRUE(value.DB_CreateValue(kAgent));
    CFactsPP page;
    page.m_list.SetKey(kAgent);
    page.m_list.m_bReadOnly = true;
    runSheet(page, [&](CHCPropertySheet&) {
        for (UINT id : std::initializer_list<UINT>{ID_LIST_ADD, ID_LIST_DELETE, ID_RENAME})
            EXPECT_FALSE(page.GetDlgItem(int(id))->IsWindowEnabled()) << id;
        ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Лимит")));
        EXPECT_TRUE(page.GetDlgItem(ID_LIST_CHANGE)->IsWindowEnabled());
        // The script waits for the dialog that EditFact opens further down. EditFact must then
        // return false, as a history that was only looked at changes nothing.
        onDialog<CFactHistoryDialog>([](CFactHistoryDialog& h) {
            ASSERT_EQ(h.list()->topLevelItemCount(), 1);
            EXPECT_EQ(h.list()->topLevelItem(0)->text(1), QStringLiteral("1.5"));
            EXPECT_EQ(h.list()->palette().color(QPalette::Base), QColor(240, 240, 240));
            for (UINT id : {ID_LIST_ADD, ID_LIST_CHANGE, ID_LIST_DELETE})
                EXPECT_FALSE(h.GetDlgItem(int(id))->IsWindowEnabled()) << id;
            // The call goes past the disabled button, so the dialog itself has to refuse a new
            // value.
            EXPECT_FALSE(h.NewValue());
            h.EndDialog(IDCANCEL);
        });
        EXPECT_FALSE(page.m_list.EditFact());
    });
}

} // namespace

// An enumeration's editor offers "<Нет>" first: it is chosen for no value, and nothing is chosen
// for a value the enumeration no longer has.
TEST_F(ValuePages, TheEnumerationEditorOffersNoneAndChoosesNothingForAStrangeValue)
{
    // One type serves both for the enumeration and for its values. The enumeration is stored
    // first, because each value needs its ID as EnumID.
    ENUM_INFO colours, red, blue;
    colours.Name = QStringLiteral("Цвета");
    ASSERT_TRUE(colours.DB_UpdateName());
    for (ENUM_INFO* value : {&red, &blue}) {
        value->Name = value == &red ? QStringLiteral("Красный") : QStringLiteral("Синий");
        value->EnumID = colours.ID;
        ASSERT_TRUE(value->DB_UpdateValue());
    }
    DB_PARAM_INFO def;
    def.Kind = etAgent;
    def.Type = VT_I4;
    def.RefKind = 18;
    // The kind only says that the value comes from an enumeration; RefExtra says which one.
    def.RefExtra = colours.ID;
    def.Name = QStringLiteral("Цвет");
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    // Called after the stored enumeration changes and before an editor next opens, here and again
    // after the deletion below.
    ReleaseAllEnums();

    // Shown: the entries, the chosen one; then `choose` is chosen and OK pressed.
    const auto edit = [&](int choose) {
        // Opens a new page on each call and returns the entries as "text=id", followed by the
        // index chosen when the editor opened, before `choose` is applied. A negative `choose`
        // cancels and leaves the stored value alone.
        QStringList shown;
        CParamsPP page;
        page.m_list.m_key = kAgent;
        runSheet(page, [&](CHCPropertySheet&) {
            ASSERT_TRUE(selectRow(page.m_list, QStringLiteral("Цвет")));
            onDialog<CPrmLong>([&](CPrmLong& d) {
                auto* box = qobject_cast<QComboBox*>(d.GetDlgItemWidget(IDC_PRM_ENUM));
                ASSERT_NE(box, nullptr);
                for (int i = 0; i < box->count(); ++i)
                    shown << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
                shown << QString::number(box->currentIndex());
                if (choose < 0) {
                    d.OnCancel();
                    return;
                }
                box->setCurrentIndex(choose);
                // QComboBox emits activated only for a choice made by the user, not for
                // setCurrentIndex, so the signal is sent by hand.
                emit box->activated(choose);
                d.OnOK();
            });
            page.SendMessage(WM_COMMAND, ID_PARAM_EDIT, 0);
        });
        return shown;
    };
    const QString none = QStringLiteral("<Нет>=0");
    const QString r = QStringLiteral("Красный=%1").arg(red.ID), b = QStringLiteral("Синий=%1").arg(blue.ID);
    // The calls build on each other. The first finds no value, so index 0 is chosen, and stores
    // blue from index 2; the second opens on 2. Once blue is deleted the parameter still holds its
    // id, which matches no entry, so the box shows index -1 and not "<Нет>".
    EXPECT_EQ(edit(2), (QStringList{none, r, b, QStringLiteral("0")}));
    EXPECT_EQ(edit(-1), (QStringList{none, r, b, QStringLiteral("2")}));
    ASSERT_TRUE(ENUM_INFO::DB_DeleteValue(blue.ID));
    ReleaseAllEnums();
    EXPECT_EQ(edit(-1), (QStringList{none, r, QStringLiteral("-1")}));
}
