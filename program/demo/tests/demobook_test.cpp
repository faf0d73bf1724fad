// The demo book a new user starts from: it opens in the program with its folders, templates,
// the cash receipt's dialog and two months of documents; each template makes from a first row
// exactly what the book's documents of that template hold; the dialog enters a document.
#include "program/shell/tests/programtest.h"

#include "base/storage/redirect.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/spellnumber.h"
#include "base/ui/appdata.h"
#include "data/documents/folders.h"
#include "data/journal/doclist.h"
#include "data/journal/journal.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/operations/store.h"
#include "data/session/sysparams.h"
#include "data/templates/forms.h"
#include "data/templates/templates.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogmanager.h"
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/dateitem.h"
#include "dialogs/items/selectoritem.h"
#include "program/demo/demobook.h"
#include "program/items/valueobjects.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/shell/elements.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <map>
#include <set>
#include <vector>

namespace {

class DemoBook : public ProgramTest {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = FreshTestFolder(QStringLiteral("full"));
        s_udl = folder + QStringLiteral("/demo.udl");
        QString error;
        ASSERT_TRUE(CreateDemoBook(folder + QStringLiteral("/demo.zdb"), s_udl, &error, DemoContent::WithDocuments))
            << qPrintable(error);
    }
    void RegisterAreas() override
    {
        RegisterOperationObjects();
        RegisterElementCollections();
        RegisterPriceObjects(); // the sale dialog reads the price list
    }
    QString BookUdl() override { return s_udl; }

    // The book's documents of the two months, by template (0: none).
    static std::map<long, std::vector<long>> documentsByTemplate()
    {
        struct Rows : DBC_JOURNAL_QUERY {
            void OnRow(JRN_ROW_INFO& row) override { ids.push_back(row.OperationID); }
            std::vector<long> ids;
        } rows;
        const QDate first = QDate::currentDate().addMonths(-1);
        OPERATION_QUERY_INFO query;
        query.DateFrom = COleDateTime(first.year(), first.month(), 1, 0, 0, 0);
        const QDate last = first.addMonths(2).addDays(-1);
        query.DateTo = COleDateTime(last.year(), last.month(), last.day(), 23, 59, 59);
        EXPECT_TRUE(rows.Query(query));
        std::map<long, std::vector<long>> byTemplate;
        for (long id : rows.ids)
            byTemplate[COperationHash::GetLoadedOperation(id)->m_templateId].push_back(id);
        return byTemplate;
    }

    // Opens the dialog of the template's form as the program does for a new document, lets
    // `play` act as the user once it shows (with the dialog and a click on its OK button) and
    // waits until it closes. DoModal's result; `made` is the document the dialog saved, 0 for none.
    std::string enterThroughDialog(const QString& templateName,
                                   const std::function<void(CDialogDoc* dialog, const std::function<void()>& ok)>& play,
                                   long& made);

    static inline QString s_udl;
};

// The book's templates by name: those at the top and those in its groups, with their cards.
struct TemplateRow {
    struct Rows : DBC_TEMPLATE_QUERY {
        void OnRow(const SHORT_TEMPLATE_INFO& row) override { rows.push_back(row); }
        std::vector<SHORT_TEMPLATE_INFO> rows;
    };
    bool QueryAll()
    {
        Rows top;
        QUERY_TREE root;
        if (!top.Query(root))
            return false;
        for (const SHORT_TEMPLATE_INFO& row : top.rows) {
            Rows nested;
            if (row.Type == 0 && !nested.QueryNested(row.ID))
                return false;
            for (const SHORT_TEMPLATE_INFO& r : row.Type == 0 ? nested.rows : std::vector{row}) {
                FULL_TEMPLATE_INFO card;
                card.ID = r.ID;
                if (r.Type != 0 && card.DB_Load() == LoadResultLoaded)
                    templates[card.Name.toQString()] = card;
            }
        }
        return true;
    }
    std::map<QString, FULL_TEMPLATE_INFO> templates;
};

TEST_F(DemoBook, OpensWithItsTemplatesDialogAndDocuments)
{
    TemplateRow found;
    ASSERT_TRUE(found.QueryAll());
    ASSERT_EQ(found.templates.size(), 4u);
    for (const auto& [name, row] : found.templates) {
        FULL_TEMPLATE_INFO info;
        info.ID = row.ID;
        QString script;
        ASSERT_TRUE(info.DB_LoadScript(script));
        EXPECT_TRUE(script.contains(QStringLiteral("Sub Template_OnApply(op)"))) << qPrintable(name);
    }
    // Each kind of document is entered through its dialog, a project item of type 1 whose file is
    // there.
    struct Forms : DBC_FORM_QUERY {
        void OnRow(const FORM_ITEM_INFO& row) override { items[row.ID] = row; }
        std::map<long, FORM_ITEM_INFO> items;
    } forms;
    ASSERT_TRUE(forms.Query());
    ASSERT_EQ(forms.items.size(), 5u); // and the accounting notes' form
    const struct {
        const char* tmpl;
        std::vector<const char*> fields;
    } dialogs[] = {
        {"Приходный кассовый ордер", {"dtDate", "selParty", "txtSum", "txtBasis"}},
        {"Платежное поручение поставщику", {"dtDate", "selParty", "txtSum", "txtBasis"}},
        {"Реализация товаров (НДС 20%)", {"dtDate", "selParty", "selGoods", "txtQty", "txtPrice", "txtBasis"}},
        {"Поступление товаров (НДС 20%)", {"dtDate", "selParty", "selGoods", "txtQty", "txtPrice", "txtBasis"}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.tmpl);
        const long form = found.templates.at(QString::fromUtf8(d.tmpl)).FormID;
        ASSERT_TRUE(forms.items.count(form));
        EXPECT_EQ(forms.items[form].Type, FORM_ITEM_INFO::kDialog);
        EXPECT_NE(forms.items[form].AutonumID, 0) << "new documents of every kind are numbered";
        // Named beside the book, found as the program finds it.
        QString file;
        ASSERT_TRUE(CRedirect().GetFullName(forms.items[form].FileName.toQString(), file, true));
        auto* dialog = new CDialogDoc;
        ASSERT_TRUE(dialog->OnOpenDocument(file));
        std::vector<const char*> names = d.fields;
        names.insert(names.end(), {"cmdOk", "cmdCancel"});
        for (const char* name : names)
            EXPECT_NE(dialog->FindItemByName(QString::fromLatin1(name)), nullptr) << name;
        dialog->ExternalRelease();
    }

    // Documents of both months, of every template and a few without one; every one loads in the
    // program complete: each row has both accounts and a sum.
    const auto byTemplate = documentsByTemplate();
    size_t total = 0;
    for (const auto& [name, row] : found.templates) {
        EXPECT_GE(byTemplate.count(row.ID) ? byTemplate.at(row.ID).size() : 0u, 5u) << qPrintable(name);
    }
    for (const auto& [tmpl, ids] : byTemplate) {
        total += ids.size();
        for (long id : ids) {
            SCOPED_TRACE(id);
            ASSERT_EQ(run(QStringLiteral("Set d = Workarea.Operation(%1)").arg(id)), "");
            EXPECT_EQ(eval(QStringLiteral("d.Done")), "True");
            EXPECT_EQ(eval(QStringLiteral("d.Date <= Date")), "True") << "none dated after the day the book is made";
            const int rows = std::stoi(eval(QStringLiteral("d.TransCount")));
            EXPECT_GE(rows, 1);
            for (int k = 1; k <= rows; ++k)
                EXPECT_EQ(eval(QStringLiteral("(d.Trans(%1).AccDbID > 0) & (d.Trans(%1).AccCrID > 0) & (d.Trans(%1).Sum > 0)")
                                   .arg(k)),
                          "TrueTrueTrue");
        }
    }
    EXPECT_GE(total, 30u);
    // The cash and bank documents post to the book's cash and bank accounts, so that the
    // book's money reports find them.
    const CDBSysParams* params = extGetSysParams();
    const struct {
        const char* tmpl;
        const char* side;
        const char* code;
        bool (CDBSysParams::*is)(long) const;
    } money[] = {
        {"Приходный кассовый ордер", "AccDbID", "50.1", &CDBSysParams::IsAccountCash},
        {"Платежное поручение поставщику", "AccCrID", "51", &CDBSysParams::IsAccountBank},
    };
    for (const auto& m : money) {
        const long account = AccountIdByCode(QString::fromUtf8(m.code), extGetDefaultAccountPlan());
        EXPECT_TRUE((params->*m.is)(account)) << m.code;
        for (long id : byTemplate.at(found.templates.at(QString::fromUtf8(m.tmpl)).ID)) {
            ASSERT_EQ(run(QStringLiteral("Set d = Workarea.Operation(%1)").arg(id)), "");
            EXPECT_EQ(eval(QStringLiteral("d.Trans(1).%1").arg(QString::fromLatin1(m.side))), std::to_string(account))
                << m.tmpl;
        }
    }
    // A new document in the folder of a template's documents comes from that template.
    for (const auto& [name, row] : found.templates) {
        FULL_FOLDER_INFO folder;
        folder.ID = DB_Operation_GetFolder(byTemplate.at(row.ID).front());
        ASSERT_EQ(folder.DB_Load(), LoadResultLoaded) << qPrintable(name);
        EXPECT_EQ(folder.TemplateID, row.ID) << qPrintable(name);
    }
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// A folder's documents tab lists what its journal shows: every document of the demo is made with
// the form of its kind.
TEST_F(DemoBook, EachFoldersDocumentsAreWhatItsJournalShows)
{
    TemplateRow found;
    ASSERT_TRUE(found.QueryAll());
    const auto byTemplate = documentsByTemplate();
    const QDate first = QDate::currentDate().addMonths(-1), last = first.addMonths(2).addDays(-1);
    OPERATION_QUERY_INFO query;
    query.DateFrom = COleDateTime(first.year(), first.month(), 1, 0, 0, 0);
    query.DateTo = COleDateTime(last.year(), last.month(), last.day(), 23, 59, 59);
    query.Kind = 0;
    // The folders of the templates' documents, and the accounting notes' folder, of those without.
    for (const auto& [tmpl, ids] : byTemplate) {
        SCOPED_TRACE(tmpl);
        query.ID = DB_Operation_GetFolder(ids.front());
        struct Journal : DBC_JOURNAL_QUERY {
            void OnRow(JRN_ROW_INFO& row) override { ids.push_back(row.OperationID); }
            std::vector<long> ids;
        } journal;
        struct Documents : DBC_OPERATIONS {
            void OnRow(SHORT_OPERATION_INFO row) override { ids.push_back(row.ID); }
            std::vector<long> ids;
        } documents;
        ASSERT_TRUE(journal.Query(query));
        query.AllDocs = false; // documents made with a form only, as the tab lists them
        ASSERT_TRUE(documents.Query(query));
        EXPECT_GE(journal.ids.size(), tmpl ? 5u : 2u);
        EXPECT_EQ(documents.ids, journal.ids);
    }
}

// For each template: a new operation made by its script from the first row of one of the book's
// documents holds the same rows, sums and agents, and saves.
TEST_F(DemoBook, EachTemplateMakesWhatItsDocumentsHold)
{
    TemplateRow found;
    ASSERT_TRUE(found.QueryAll());
    ASSERT_EQ(found.templates.size(), 4u);
    const auto byTemplate = documentsByTemplate();
    for (const auto& [name, row] : found.templates) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(byTemplate.count(row.ID));
        const long stored = byTemplate.at(row.ID).back();
        ASSERT_EQ(run(QStringLiteral("Set d = Workarea.Operation(%1)\n"
                                     "Set op = Workarea.CreateOperation : op.TemplateID = %2 : op.SetDate d.Date\n"
                                     "op.TemplateInvoker.FireOnApply\n"
                                     "Set t = op.Trans(1) : Set s = d.Trans(1)\n"
                                     "t.AgToID = s.AgToID : t.AgFromID = s.AgFromID : t.EntID = s.EntID\n"
                                     "t.Qty = s.Qty : t.Price = s.Price : t.Sum = s.Sum\n"
                                     "op.TemplateInvoker.FireOnRecalc")
                          .arg(stored)
                          .arg(row.ID)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("op.Name & \"|\" & op.Sum & \"|\" & op.TransCount")),
                  eval(QStringLiteral("d.Name & \"|\" & d.Sum & \"|\" & d.TransCount")));
        const int rows = std::stoi(eval(QStringLiteral("d.TransCount")));
        for (int k = 1; k <= rows; ++k) {
            const QString fields =
                QStringLiteral("x.Trans(%1).AccDbID & \" \" & x.Trans(%1).AccCrID & \" \" & x.Trans(%1).Sum & \" \" & "
                               "x.Trans(%1).AgToID & \" \" & x.Trans(%1).AgFromID")
                    .arg(k);
            EXPECT_EQ(eval(QString(fields).replace(QStringLiteral("x."), QStringLiteral("op."))),
                      eval(QString(fields).replace(QStringLiteral("x."), QStringLiteral("d."))))
                << "row " << k;
        }
        EXPECT_EQ(eval(QStringLiteral("op.Save")), "True") << qPrintable(m_messages.join(u'\n'));
        EXPECT_EQ(eval(QStringLiteral("op.Done")), "True");
    }
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// The cash receipt's dialog, run as the new-document command runs it, makes and saves a receipt
// from the template with what the user entered.
// Documents print their sums in words: each currency of the demo knows the words of its units.
TEST_F(DemoBook, CurrenciesSpellTheirAmountsInTheirOwnWords)
{
    struct Words : DBC_CURRENCY_QUERY {
        std::map<QString, QString> byCode;
        void OnRow(CURRENCY_INFO& row) override { byCode[row.Code.toQString()] = row.InWords.toQString(); }
    } words;
    ASSERT_TRUE(words.LoadAll());
    const struct {
        const char* code;
        const char* spelt;
    } cases[] = {
        {"643", "Две тысячи пятьсот один рубль пятьдесят копеек"},
        {"840", "Две тысячи пятьсот один доллар пятьдесят центов"},
        {"978", "Две тысячи пятьсот один евро пятьдесят центов"},
        {"156", "Две тысячи пятьсот один юань пятьдесят фэней"},
    };
    for (const auto& c : cases) {
        const QString text =
            extSpellMoney(COleCurrency::FromDouble(2501.5), words.byCode[QString::fromLatin1(c.code)], 0, 0);
        EXPECT_EQ(text.simplified().toStdString(), c.spelt) << c.code;
    }
}

std::string
DemoBook::enterThroughDialog(const QString& templateName,
                             const std::function<void(CDialogDoc* dialog, const std::function<void()>& ok)>& play,
                             long& made)
{
    made = 0;
    TemplateRow found;
    EXPECT_TRUE(found.QueryAll());
    const auto it = found.templates.find(templateName);
    if (it == found.templates.end()) {
        ADD_FAILURE() << "no template " << qPrintable(templateName);
        return {};
    }
    const FULL_TEMPLATE_INFO& kind = it->second;
    const std::vector<long> before = documentsByTemplate()[kind.ID];
    struct Forms : DBC_FORM_QUERY {
        void OnRow(const FORM_ITEM_INFO& row) override
        {
            if (row.ID == form)
                file = row.FileName.toQString();
        }
        long form = 0;
        QString file;
    } forms;
    forms.form = kind.FormID;
    EXPECT_TRUE(forms.Query());

    FORM_PARAMS_INFO params;
    params.TemplateID = kind.ID;
    params.FormItemID = kind.FormID;
    IDispatch* dialog = extGetDialogManager()->CreateDialogWithParams(forms.file, params);
    if (!dialog) {
        ADD_FAILURE() << "no dialog for " << qPrintable(templateName);
        return {};
    }
    dialog->AddRef();
    probe().Add(QStringLiteral("Dlg"), dialog);
    auto* doc = dynamic_cast<CDialogDoc*>(CAutomationObject::FromIDispatch(dialog));
    bool played = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (played || !modal || !modal->isVisible())
            return;
        played = true;
        const auto pressOk = [modal] {
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("OK"))
                    b->click();
        };
        play(doc, pressOk);
        // A dialog the play left open is closed as the user gives up.
        if (QApplication::activeModalWidget() == modal)
            static_cast<QDialog*>(modal)->done(2);
    });
    poll.start();
    QTimer::singleShot(60000, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->done(2);
    });
    const std::string result = eval(QStringLiteral("Dlg.DoModal"));
    poll.stop();
    EXPECT_TRUE(played);
    dialog->Release();
    std::vector<long> after = documentsByTemplate()[kind.ID];
    for (long id : after)
        if (std::find(before.begin(), before.end(), id) == before.end())
            made = std::max(made, id);
    return result;
}

// Types into a dialog's line as a user does: a click into it, the old text selected when `replace`
// says so, and the keys.
void typeInto(QLineEdit* line, const QString& text, bool replace)
{
    ASSERT_NE(line, nullptr);
    line->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));
    if (replace)
        line->selectAll();
    QTest::keyClicks(line, text);
}

QLineEdit* lineOf(CDialogDoc* dialog, const QString& name)
{
    CDialogItem* item = dialog ? dialog->FindItemByName(name) : nullptr;
    if (auto* date = dynamic_cast<CDlgDate*>(item))
        return date->m_dateCombo.Edit().edit();
    if (auto* selector = dynamic_cast<CDlgSelector*>(item))
        return selector->m_edit.edit();
    return item ? qobject_cast<QLineEdit*>(item->m_hWnd) : nullptr;
}

// A counterparty or goods typed as a user types them: part of the name finds the element.
void choose(CDialogDoc* dialog, const QString& selector, const QString& part)
{
    QLineEdit* line = lineOf(dialog, selector);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->insert(part);
    QTest::keyClick(line, Qt::Key_Tab);
    QApplication::processEvents();
}

TEST_F(DemoBook, TheReceiptDialogEntersADocument)
{
    long id = 0;
    const std::string result = enterThroughDialog(
        QStringLiteral("Приходный кассовый ордер"),
        [&](CDialogDoc* dialog, const std::function<void()>& pressOk) {
            // Without a payer, and then without a sum, OK says what is missing and keeps the dialog.
            pressOk();
            // The payer is typed as a user types it: part of a counterparty's name finds it.
            choose(dialog, QStringLiteral("selParty"), QStringLiteral("стройинвест"));
            EXPECT_EQ(lineOf(dialog, QStringLiteral("selParty"))->text(), QStringLiteral("ООО «Стройинвест»"));
            pressOk();
            EXPECT_EQ(m_messages, QStringList({QStringLiteral("Укажите, от кого приняты деньги."),
                                               QStringLiteral("Укажите сумму больше нуля.")}));
            m_messages.clear();
            EXPECT_EQ(run(QStringLiteral("Dlg.Control(\"txtSum\").Value = 1250.5\n"
                                         "Dlg.Control(\"txtBasis\").Text = \"Оплата по счету № 44\"")),
                      "");
            // The sum shows as the program shows sums.
            EXPECT_EQ(eval(QStringLiteral("Replace(Dlg.Control(\"txtSum\").Text, \",\", \".\")")), "1 250.50");
            pressOk();
        },
        id);
    EXPECT_EQ(result, "1") << qPrintable(m_messages.join(u'\n'));
    ASSERT_NE(id, 0) << qPrintable(m_messages.join(u'\n'));
    ASSERT_EQ(run(QStringLiteral("Set r = Workarea.Operation(%1)").arg(id)), "");
    TemplateRow found;
    ASSERT_TRUE(found.QueryAll());
    EXPECT_EQ(eval(QStringLiteral(
                  "(r.Sum = 1250.5) & \"|\" & r.Memo & \"|\" & (r.Trans(1).AgFromID > 0) & \"|\" & r.FormID")),
              QStringLiteral("True|Оплата по счету № 44|True|%1")
                  .arg(found.templates.at(QStringLiteral("Приходный кассовый ордер")).FormID)
                  .toStdString());
    // Numbered by the form's autonumbering, after the demo's seven cash receipts.
    EXPECT_GE(std::stoi(eval(QStringLiteral("CLng(r.DocNo)"))), 8);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// A demo folder moved whole: the book opens from its new place, and a form's dialog is found
// there, without a word about the old folder.
class MovedDemoBook : public DemoBook {
protected:
    static void SetUpTestSuite()
    {
        const QString from = FreshTestFolder(QStringLiteral("before-move"));
        QString error;
        ASSERT_TRUE(CreateDemoBook(from + QStringLiteral("/demo.zdb"), from + QStringLiteral("/demo.udl"), &error,
                                   DemoContent::WithDocuments))
            << qPrintable(error);
        const QString to = QFileInfo(from).absolutePath() + QStringLiteral("/after-move");
        QDir(to).removeRecursively();
        ASSERT_TRUE(QDir().rename(from, to));
        s_moved = to + QStringLiteral("/demo.udl");
    }
    QString BookUdl() override { return s_moved; }
    static inline QString s_moved;
};

TEST_F(MovedDemoBook, AFormFindsItsDialogInTheNewPlace)
{
    long id = 0;
    bool shown = false;
    enterThroughDialog(
        QStringLiteral("Приходный кассовый ордер"),
        [&](CDialogDoc* dialog, const std::function<void()>&) { shown = dialog != nullptr; }, id);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// The demo's dialogs start at their top field, and their tab order runs down the dialog to OK and
// Cancel.
TEST_F(DemoBook, DialogsStartAtTheTopAndTabRunsDown)
{
    long id = 0;
    QStringList order;
    enterThroughDialog(
        QStringLiteral("Приходный кассовый ордер"),
        [&](CDialogDoc* dialog, const std::function<void()>&) {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            // The named field that holds the dialog's focus (a combo box has it for the line
            // inside it).
            const auto focused = [&] {
                QWidget* focus = window->focusWidget();
                for (CDialogItem* item : dialog->m_items)
                    if (QWidget* w = item->m_hWnd; focus && w && (w == focus || w->isAncestorOf(focus)))
                        return item->m_strName;
                return QStringLiteral("?");
            };
            // The user presses Tab from the first field on, once round the dialog.
            for (int i = 0; i < 7; ++i) {
                order << focused();
                QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            }
            window->close();
        },
        id);
    EXPECT_EQ(order, (QStringList{QStringLiteral("dtDate"), QStringLiteral("selParty"), QStringLiteral("txtSum"),
                                  QStringLiteral("txtBasis"), QStringLiteral("cmdOk"), QStringLiteral("cmdCancel"),
                                  QStringLiteral("dtDate")}));
    EXPECT_EQ(id, 0);
}

// A date typed into a document's dialog in any of the user's forms is the document's date; the
// calendar is not needed.
TEST_F(DemoBook, ATypedDateIsTheDocumentsDate)
{
    struct Case {
        const char* kind;
        const char* party;
        const char* typed;
    };
    const Case cases[] = {
        {"Платежное поручение поставщику", "волга", "16.12.2026"},
        {"Приходный кассовый ордер", "альфа", "16/12/2026"},
        {"Приходный кассовый ордер", "кузнецов", "16.12.26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        long id = 0;
        const std::string result = enterThroughDialog(
            QString::fromUtf8(c.kind),
            [&](CDialogDoc* dialog, const std::function<void()>& pressOk) {
                choose(dialog, QStringLiteral("selParty"), QString::fromUtf8(c.party));
                typeInto(lineOf(dialog, QStringLiteral("txtSum")), QStringLiteral("100"), true);
                typeInto(lineOf(dialog, QStringLiteral("dtDate")), QString::fromUtf8(c.typed), true);
                pressOk();
            },
            id);
        EXPECT_EQ(result, "1") << qPrintable(m_messages.join(u'\n'));
        ASSERT_NE(id, 0) << qPrintable(m_messages.join(u'\n'));
        ASSERT_EQ(run(QStringLiteral("Set r = Workarea.Operation(%1)").arg(id)), "");
        EXPECT_EQ(eval(QStringLiteral("Year(r.Date) & \"-\" & Month(r.Date) & \"-\" & Day(r.Date) & \"|\" & r.Sum")),
                  "2026-12-16|100");
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
        m_messages.clear();
    }
}

// A typed text that is no date is shown as wrong, keeps the dialog open and saves nothing.
TEST_F(DemoBook, AWrongDateSavesNothing)
{
    long id = 0;
    bool stayed = false;
    const std::string result = enterThroughDialog(
        QStringLiteral("Платежное поручение поставщику"),
        [&](CDialogDoc* dialog, const std::function<void()>& pressOk) {
            choose(dialog, QStringLiteral("selParty"), QStringLiteral("волга"));
            typeInto(lineOf(dialog, QStringLiteral("txtSum")), QStringLiteral("100"), true);
            typeInto(lineOf(dialog, QStringLiteral("dtDate")), QStringLiteral("32.13.2026"), true);
            pressOk();
            stayed = QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible();
            EXPECT_EQ(lineOf(dialog, QStringLiteral("dtDate"))->text(), QStringLiteral("32.13.2026"));
        },
        id);
    EXPECT_TRUE(stayed);
    EXPECT_NE(result, "1");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Введите правильную дату.")}) << qPrintable(m_messages.join(u'\n'));
}

// A sale's goods bring their price from the book's price list, which the user may type over; "2"
// typed into a quantity that shows its zero as "0.00" is 2, not 0.002.
TEST_F(DemoBook, ASaleTakesThePriceOfTheGoodsFromThePriceList)
{
    const struct {
        const char* goods;
        const char* shown; // the price the dialog fills in
        const char* text; // as its box shows it: as the sums are shown
        const char* typed; // the user's own price, typed over it
        const char* row; // the quantity and sum saved
    } cases[] = {
        {"стеллаж", "8640", "8 640.00", "", "2|17280"},
        {"шкаф", "14400", "14 400.00", "15000", "2|30000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goods);
        long id = 0;
        std::string shown;
        QString text;
        const std::string result = enterThroughDialog(
            QStringLiteral("Реализация товаров (НДС 20%)"),
            [&](CDialogDoc* dialog, const std::function<void()>& pressOk) {
                choose(dialog, QStringLiteral("selParty"), QStringLiteral("альфа"));
                choose(dialog, QStringLiteral("selGoods"), QString::fromUtf8(c.goods));
                shown = eval(QStringLiteral("CStr(Dlg.Control(\"txtPrice\").Value)"));
                text = lineOf(dialog, QStringLiteral("txtPrice"))->text();
                typeInto(lineOf(dialog, QStringLiteral("txtQty")), QStringLiteral("2"), false);
                if (*c.typed)
                    typeInto(lineOf(dialog, QStringLiteral("txtPrice")), QString::fromUtf8(c.typed), true);
                pressOk();
            },
            id);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(result, "1") << qPrintable(m_messages.join(u'\n'));
        ASSERT_NE(id, 0) << qPrintable(m_messages.join(u'\n'));
        ASSERT_EQ(run(QStringLiteral("Set r = Workarea.Operation(%1)").arg(id)), "");
        EXPECT_EQ(eval(QStringLiteral("r.Trans(1).Qty & \"|\" & r.Trans(1).Sum")), c.row);
    }
}

// The demo's items are of the types they are: materials, goods and services, none of them money.
TEST_F(DemoBook, ItemsAreOfTheirTypes)
{
    struct Rows : DBC_ENTITY_QUERY {
        void OnRow(SHORT_ENTITY_INFO& row) override { rows.push_back(row); }
        std::vector<SHORT_ENTITY_INFO> rows;
    } groups;
    QUERY_TREE root;
    ASSERT_TRUE(groups.Query(root));
    std::map<QString, std::set<short>> types; // by group
    for (const SHORT_ENTITY_INFO& group : groups.rows) {
        Rows items;
        ASSERT_TRUE(items.QueryNested(group.ID));
        for (const SHORT_ENTITY_INFO& item : items.rows)
            types[group.Name.toQString()].insert(item.Type);
    }
    const std::map<QString, std::set<short>> expected{{QStringLiteral("Материалы"), {1003}},
                                                      {QStringLiteral("Товары"), {1004}},
                                                      {QStringLiteral("Услуги"), {1002}}};
    EXPECT_EQ(types, expected);
}

// The demo maker a new user runs writes dialogs whose buttons all read in the book's language,
// though the maker itself shows no window and speaks no language of its own.
TEST(DemoProgram, WritesDialogsWhoseButtonsCarryCaptions)
{
    const QString folder = FreshTestFolder(QStringLiteral("program"));
    QProcess maker;
    maker.start(QStringLiteral(ZEMVIK_DEMO), {folder});
    ASSERT_TRUE(maker.waitForFinished(300000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.zdg")});
    EXPECT_EQ(files.size(), 5);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        auto* dialog = new CDialogDoc;
        ASSERT_TRUE(dialog->OnOpenDocument(folder + QLatin1Char('/') + file));
        QStringList captions;
        for (CDialogItem* item : dialog->m_items)
            if (auto* button = dynamic_cast<CDlgButton*>(item))
                captions << button->m_strCaption;
        EXPECT_EQ(captions, QStringList({QStringLiteral("OK"), QStringLiteral("Отмена")}));
        dialog->ExternalRelease();
    }
}

} // namespace

namespace {

// A dialog run without a document or a template, as the designer's test run runs it, starts
// without a script error: there is no template to apply then.
TEST_F(DemoBook, EachDialogRunsWithoutADocumentOrATemplate)
{
    const QDir folder = QFileInfo(s_udl).dir();
    const QStringList files = folder.entryList({QStringLiteral("*.zdg")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (int k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].toStdString());
        IDispatch* dialog = extGetDialogManager()->CreateDialogWithParams(folder.filePath(files[k]), FORM_PARAMS_INFO());
        ASSERT_TRUE(dialog);
        const QString name = QStringLiteral("Dlg%1").arg(k);
        probe().Add(name, dialog);
        m_messages.clear();
        {
            ModalWatch watch; // the user closes the dialog once it shows
            EXPECT_EQ(eval(name + QStringLiteral(".DoModal")), "2");
            EXPECT_EQ(watch.m_titles.size(), 1) << qPrintable(watch.m_titles.join(u'|'));
        }
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    }
}

} // namespace
