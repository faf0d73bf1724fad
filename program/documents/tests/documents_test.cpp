// Documents and search as scripts and users reach them: the document finder's criteria, search and
// results on the demo book; the element selector opened by Workarea.Browse and closed by the test;
// and opening a document that lies in the trash or whose form is a user dialog.
#include "program/shell/tests/programtest.h"
#include "data/reference/misc.h"
#include "program/items/elementsheets.h"
#include "program/items/tests/listprobe.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/documents/elementtree.h"
#include "program/documents/elementfind.h"
#include "base/ui/lookfeel.h"
#include "base/controls/flatbars.h"
#include "program/shell/tests/scriptprobe.h"

#include "data/operations/store.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "dialogs/dialogdoc.h"
#include "outside/forms/formdoc.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/documents/finddocdialog.h"
#include "program/documents/register.h"
#include "program/documents/selector.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "program/templates/global.h"
#include "program/templates/templateselect.h"
#include "data/templates/templates.h"
#include "data/access/tree.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/session/datasource.h"
#include "base/ui/appdata.h"
#include "base/foundation/viewinfo.h"
#include "program/items/accountsheet.h"
#include "program/items/miscrefdialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QDateTime>
#include <QAbstractButton>
#include <QTest>
#include <QMenu>
#include <QContextMenuEvent>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Saves a snapshot of the widget as a PNG in the folder "pictures" under the working directory,
// made here if need be. A second picture of the same name replaces the first. The outcome of the
// save is not looked at, so the pictures are there for people and decide no test.
void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// The fixture shared by the tests here. Names set by one run() stay alive in the script for later
// run() and eval() calls, so a test can set F or o once and go on asking about it. Modal calls
// follow one pattern: whileModal is given what to do in the window, then the script or function
// that opens the window is called and returns once that action has closed it.
class Documents : public ProgramTest {
protected:
    // A derived fixture that overrides this has to call it as well, as SelectorRenames does.
    // Element sheets and the command for reference analytics are not among these; the tests that
    // need them register them on their own.
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterDocumentObjects();
    }
    // A saved operation with one row between accounts 62 and 90.
    long saveNew(const QString& name, const QString& docNo, int sum)
    {
        // The two-string arg fills %1 and %2 in one pass, and arg(sum) then fills both places of
        // %3, so the row and the operation carry the same sum. The texts go into VBScript literals
        // unescaped: a double quote in a name would end the literal early, and a leftover %1 in it
        // would take the sum in place of %3.
        EXPECT_EQ(run(QStringLiteral(
                          "Set o = Workarea.CreateOperation\n o.Name = \"%1\" : o.DocNo = \"%2\"\n"
                          " o.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : o.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\n"
                          " o.Trans(1).Sum = %3 : o.Sum = %3\n ok = o.Save")
                          .arg(name, docNo)
                          .arg(sum)),
                  "");
        // EXPECT and not ASSERT, because the method returns a value and a fatal assertion needs a
        // void function. On a failed save the messages the program showed are printed with the
        // failure.
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        // The script variable o still refers to the saved operation afterwards, and a caller may
        // go on changing it, as the test of documents with forms does when it sets o.FormID and
        // saves again.
        return std::stol(eval(QStringLiteral("o.ID")));
    }
    // Runs Workarea.Browse while `choose` acts on the selector's tree.
    std::string browse(const QString& call, std::function<void(QDialog*, QTreeWidget*)> choose)
    {
        // This goes before eval, which blocks while the dialog is open. An action given later
        // would never get its turn.
        whileModal([choose] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            choose(dialog, tree);
        });
        // The script's answer as text: the id chosen, or "0" when the dialog was cancelled.
        return eval(call);
    }
    static QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
    {
        // Matches the whole text of the first column at any depth, but only among items the tree
        // already holds. With equal texts the first one found wins, so the elements of a test need
        // names of their own. Null when there is none, which callers check before using it.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Runs the selector of `kind` on the request while `act` works in it; then it is cancelled.
    static void inSelector(long kind, SELECTOR_PARAMS request, std::function<void(CSelectorDialog&, QTreeWidget*)> act)
    {
        // FromHandlePermanent leads from the Qt widget back to the dialog object that owns it, and
        // the cast fails the test if some other window is on top. The request is this method's own
        // copy, so whatever the selector writes into it ends here.
        whileModal([act] {
            auto* selector = dynamic_cast<CSelectorDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(selector, nullptr);
            act(*selector, selector->tree());
            // Runs even when an assertion inside act fails, since that returns from act alone.
            // Without it the selector would stay open and SelectElement would not return.
            selector->EndDialog(IDCANCEL);
        });
        SelectElement(request, kind);
    }
    static SELECTOR_PARAMS showing(long id)
    {
        // An id of 0 leaves nothing preselected, and the selector then opens on its top item.
        SELECTOR_PARAMS request;
        request.SelectedID = id;
        return request;
    }
    // Types the name into the tree's open label editor and confirms it with Enter.
    static void nameInPlace(QTreeWidget* tree, const QString& text)
    {
        // The command that opens the editor may still be waiting in the queue, as after Insert,
        // which posts it. One turn of the loop lets the editor appear before it is looked for.
        QCoreApplication::processEvents();
        QLineEdit* edit = nullptr;
        // The tree may hold hidden line edits as well, so visibility decides; with several visible
        // the last one is taken.
        for (QLineEdit* shown : tree->findChildren<QLineEdit*>())
            if (shown->isVisible())
                edit = shown;
        ASSERT_NE(edit, nullptr) << "no editor is open";
        edit->setText(text);
        // Enter commits the editor. The turns of the loop after it let the commit and the work it
        // posts finish, so that a caller can read the new item's id and text straight away.
        QTest::keyClick(edit, Qt::Key_Return);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static void pressOk(QDialog* dialog)
    {
        // Finds the button by the control id kept in a property, not by its caption. A button
        // without the property reads as 0 and does not match IDOK. Pressing OK need not close the
        // dialog: where the selector refuses the choice it stays open, and the test then has to
        // close it.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == IDOK)
                b->click();
    }

    std::vector<std::shared_ptr<void>> m_keep; // what a test's timers call, for the test's life
};

TEST_F(Documents, FinderCriteriaSearchAndResults)
{
    // The three documents carry the sums 300, 100 and 200, and every expected count below comes
    // from them. The counts are exact, so the book must hold no other operation that fits the
    // criteria.
    saveNew(QStringLiteral("Поиск альфа"), QStringLiteral("A-1"), 300);
    saveNew(QStringLiteral("Поиск бета"), QStringLiteral("A-2"), 100);
    saveNew(QStringLiteral("Другое"), QStringLiteral("B-1"), 200);
    // Search begins with NewFind, so one case leaves no criterion behind for the next. It joins
    // the result of Find, the number of operations and TooMany into one text, such as "True 2
    // False". Names puts a comma after each name, the last one included.
    ASSERT_EQ(run(QStringLiteral(
                  "Set F = Workarea.Finder\n"
                  "Function Search(field, compare, value)\n F.NewFind\n F.AddCriteria field, compare, value\n"
                  " Search = F.Find & \" \" & F.Operations.Count & \" \" & F.TooMany\nEnd Function\n"
                  "Function Names()\n For Each x In F.Operations : Names = Names & x.Name & \",\" : Next\nEnd Function")),
              "");
    struct Case {
        const char* field;
        const char* compare;
        const char* value;
        const char* result;
    };
    // With the sums 300, 100 and 200, "> 150" finds two and "< 150" one. "Like*" with "a-" matches
    // the beginning, so A-1 and A-2 but not B-1. The odd letter case of "*LIKE*" and "docno" shows
    // that operators and field names are taken in any case.
    const Case cases[] = {
        {"DocName", "*LIKE*", "поиск", "True 2 False"}, // contains, without letter case
        {"docno", "Like*", "a-", "True 2 False"},       {"DocNo", "=", "B-1", "True 1 False"},
        {"DocSum", ">", "150", "True 2 False"},         {"DocSum", "<", "150", "True 1 False"},
        {"DocName", "=", "нет такого", "True 0 False"}, // nothing found is no failure
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(QStringLiteral("Search(\"%1\", \"%2\", \"%3\")")
                           .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.compare), QString::fromUtf8(c.value))),
                  c.result)
            << c.field << " " << c.compare << " " << c.value;
    // Criteria add up until NewFind; the operations are the cached objects.
    ASSERT_EQ(run(QStringLiteral(
                  "F.NewFind : F.AddCriteria \"DocName\", \"*like*\", \"Поиск\" : F.AddCriteria \"DocSum\", \">\", 200")),
              "");
    // The name alone fits two documents; the sum must be above 200, which drops the one of 100 and
    // leaves the one of 300. "Is" compares object identity, so the found operation has to be the
    // very object that Workarea.Operation gives for its id.
    EXPECT_EQ(eval(QStringLiteral(
                  "F.Find & \" \" & Names() & \" \" & (F.Operations(1) Is Workarea.Operation(F.Operations(1).ID))")),
              "True Поиск альфа, True");
    // A new finder on every read; without criteria the search finds nothing and is no failure.
    EXPECT_EQ(eval(QStringLiteral("(Workarea.Finder Is Workarea.Finder) & \" \" & Workarea.Finder.Find")), "False True");

    // The order of the rows matters, as they all add to the same F. It still holds the two
    // criteria from above, the refused rows add nothing, "Form" becomes the third and "AgTo" the
    // fourth, and so "DocMemo" is the fifth and is refused. A row moved or added before it changes
    // what it meets.
    const std::pair<const char*, int> errors[] = {
        {"F.AddCriteria \"DocSum\", \"Like*\", 1", 29002}, // texts only
        {"F.AddCriteria \"AccDb\", \">\", 1", 29002}, // elements compare equal only
        {"F.AddCriteria \"Nothing\", \"=\", 1", 29002},
        {"F.AddCriteria \"DocDate\", \"=\", \"не дата\"", int(DISP_E_TYPEMISMATCH)}, // the conversion's own error
        {"F.AddCriteria \"Form\", \"=\", 1", 0}, // scripts have the form field too
        {"F.AddCriteria \"AgTo\", \"=\", 1", 0}, // the fourth
        {"F.AddCriteria \"DocMemo\", \"like*\", \"x\"", 29022}, // a fifth
    };
    // The statement travels inside a VBScript string, so its quotes are doubled. E runs it and
    // gives the error number as text, 0 when the statement went through.
    for (const auto& [statement, error] : errors)
        EXPECT_EQ(eval(QStringLiteral("E(\"%1\")").arg(QString::fromUtf8(statement).replace(u'"', QStringLiteral("\"\"")))),
                  std::to_string(error))
            << statement;
    // The refusals above reach the script as errors, and none of them may show a message to the
    // user.
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// One document more than a hundred is the smallest number that sets TooMany. The collection still
// holds all 101 and is not cut to a hundred.
TEST_F(Documents, FinderReportsMoreThanAHundred)
{
    for (int i = 0; i < 101; ++i)
        saveNew(QStringLiteral("Много %1").arg(i), QStringLiteral("M"), 1);
    ASSERT_EQ(run(QStringLiteral("Set F = Workarea.Finder : F.AddCriteria \"DocNo\", \"=\", \"M\"")), "");
    EXPECT_EQ(eval(QStringLiteral("F.Find & \" \" & F.TooMany & \" \" & F.Operations.Count")), "True True 101");
    // A repeated search counts its own documents only.
    EXPECT_EQ(eval(QStringLiteral("F.Find & \" \" & F.Operations.Count")), "True 101");
    // The parts are joined from left to right: E gives 0 for a NewFind that went through, and
    // TooMany, read after it, follows without a space, hence "0False". NewFind clears the mark at
    // once but leaves the operations of the last search in place.
    EXPECT_EQ(eval(QStringLiteral("E(\"F.NewFind\") & F.TooMany & \" \" & F.Operations.Count")), "0False 101");
}

// As the calls here show, the arguments of Browse are the kind, the element to show, the root, the
// flags and the caption. Flag 1 limits the tree to the root given, and flag 4 lets a group be
// chosen.
TEST_F(Documents, BrowseChoosesAnElementInTheSelector)
{
    // The arguments are the parent, the type and the name: type 0 makes the group and type 1 the
    // enterprises in it. A result of 0 means that nothing was made, which the assertion below
    // catches before the ids go into script text.
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Выбор группа"), GUID_NULL);
    const long first = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Выбор первый"), GUID_NULL);
    const long second = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Выбор второй"), GUID_NULL);
    ASSERT_TRUE(group && first && second);

    // The element given is shown selected inside its opened group; OK gives it back.
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(3, %1)").arg(first),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         ASSERT_NE(tree->currentItem(), nullptr);
                         EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Выбор первый"));
                         EXPECT_TRUE(tree->currentItem()->parent()->isExpanded());
                         // The item's icon has to be the picture the application's own image list
                         // gives for this agent, and not merely some picture.
                         const QIcon enterprise = tree->currentItem()->icon(0);
                         EXPECT_TRUE(ShowsPicture(enterprise));
                         EXPECT_EQ(PictureOf(enterprise),
                                   PictureOf(extGetAppData()->GetTreeImageList().ExtractIcon(extGetAgentImage(first, 1))))
                             << "the agent's own picture";
                         picture(dialog, QStringLiteral("selector_agents"));
                         QTreeWidgetItem* other = findItem(tree, QStringLiteral("Выбор второй"));
                         ASSERT_NE(other, nullptr);
                         tree->setCurrentItem(other);
                         pressOk(dialog);
                     }),
              std::to_string(second));
    // A group is not chosen without the flag that allows it; Cancel gives 0.
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(3, %1)").arg(group),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         // OK on a group is refused and the dialog stays open. The test must then
                         // close it with reject, or eval would wait for ever.
                         pressOk(dialog);
                         EXPECT_TRUE(dialog->isVisible());
                         dialog->reject();
                     }),
              "0");
    // The same group and the same press of OK as before; only the flag differs. The dialog now
    // closes by itself and gives the group's id.
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(3, %1, 0, 4)").arg(group),
                     [&](QDialog* dialog, QTreeWidget*) { pressOk(dialog); }),
              std::to_string(group));
    // Restricted to the group's subtree: the group is the top item, its caption the one given.
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(3, 0, %1, 1, \"Кому\")").arg(group),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Кому"));
                         ASSERT_EQ(tree->topLevelItemCount(), 1);
                         EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Выбор группа"));
                         EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
                         pressOk(dialog); // the top item is not chosen without flag 128
                         EXPECT_TRUE(dialog->isVisible());
                         dialog->reject();
                     }),
              "0");
    // Kind 8 is refused with a script error before any dialog opens, so plain eval serves here and
    // no action is set up.
    EXPECT_EQ(eval(QStringLiteral("E(\"x = Workarea.Browse(8)\")")), "10000");
    // The hook the other areas open the selector through.
    SELECTOR_PARAMS request;
    // SelectedID works both ways: it says which element to show and holds the one chosen on
    // return. OK is pressed without moving the selection, so the call must succeed and give back
    // the same id.
    request.SelectedID = first;
    whileModal([] { pressOk(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
    ASSERT_TRUE(extAreaHook(&CDocumentFactories::selectElement));
    EXPECT_TRUE(extRequireHook(&CDocumentFactories::selectElement)(request, etAgent));
    EXPECT_EQ(request.SelectedID, first);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Browse of kind 5 on an analytic whose values are counterparties or items offers those, below the
// analytic's own folder, as a transaction's analytic cell does; on another analytic, its items.
TEST_F(Documents, BrowseOfAReferenceAnalyticOffersItsCounterpartiesOrItems)
{
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Поставщики группа"), GUID_NULL);
    const long supplier = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Поставщик один"), GUID_NULL);
    ASSERT_TRUE(group && supplier);
    // A reference analytic holds no values of its own: RefKind says what it refers to and
    // RefFolderID names the folder it draws them from. DB_CreateRef leaves the new id in the
    // structure, where the next call reads it.
    SHORT_MISC_INFO suppliers;
    suppliers.Name = QStringLiteral("Поставщики");
    suppliers.RefKind = SHORT_MISC_INFO::kRefAgents;
    suppliers.RefFolderID = group;
    ASSERT_TRUE(suppliers.DB_CreateRef());
    // The root passed is the analytic's id, yet the top item is the group of counterparties and
    // the answer is a counterparty's id, not that of a value of the analytic.
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(5, 0, %1, 1)").arg(suppliers.ID),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         ASSERT_EQ(tree->topLevelItemCount(), 1);
                         EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Поставщики группа"));
                         QTreeWidgetItem* item = findItem(tree, QStringLiteral("Поставщик один"));
                         ASSERT_NE(item, nullptr);
                         tree->setCurrentItem(item);
                         pressOk(dialog);
                     }),
              std::to_string(supplier));

    // An ordinary analytic for contrast. It has to be created first: its value below takes both
    // the parent id and the number MscNo from it.
    SHORT_MISC_INFO costs;
    costs.Name = QStringLiteral("Статьи выбора");
    costs.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(costs.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO rent;
    rent.Name = QStringLiteral("Аренда выбора");
    rent.Type = SHORT_MISC_INFO::kItem;
    rent.MscNo = costs.MscNo;
    ASSERT_TRUE(rent.DB_CreateNew(costs.ID, GUID_NULL));
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(5, 0, %1, 1)").arg(costs.ID),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         QTreeWidgetItem* item = findItem(tree, QStringLiteral("Аренда выбора"));
                         ASSERT_NE(item, nullptr);
                         // The supplier made above must not show up here, which proves the tree
                         // was built from this analytic's own values.
                         EXPECT_EQ(findItem(tree, QStringLiteral("Поставщик один")), nullptr);
                         tree->setCurrentItem(item);
                         pressOk(dialog);
                     }),
              std::to_string(rent.ID));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The selector's own commands as a user gives them in its tree: Insert offers the sorts of
// counterparty and makes the one chosen under the selected group, named in place; F2 renames it;
// Alt+Enter opens its sheet; Ctrl+F finds it and the find's go-to selects it here; Delete asks
// and deletes it. The bar's buttons follow the selection.
TEST_F(Documents, TheSelectorMakesRenamesFindsAndDeletesElements)
{
    // Alt+Enter below opens an element sheet, and the fixture does not register those.
    RegisterElementSheets();
    // The last eight digits of the clock in milliseconds, which come round again after some 27.8
    // hours. They keep the names of this run apart from others, which matters because the find
    // below has to hit one element by its name.
    const QString run_ = QStringLiteral("Св%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, run_ + QStringLiteral(" группа"), GUID_NULL);
    ASSERT_NE(group, 0);
    std::vector<UINT> offered;
    // Stands in for the popup menu: the menu is not shown, its commands are noted, and the new
    // company is chosen. The hook triggers the action itself here, unlike the context menu hooks
    // in later tests, which return the action and leave running it to the caller.
    AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            offered.push_back(AfxActionId(a));
            if (AfxActionId(a) == ID_NEW_COMPANY)
                chosen = a;
        }
        if (chosen)
            chosen->trigger();
        return chosen;
    });
    // What the steps inside the dialog see is kept here and checked after it has closed. Each
    // starting value is the opposite of the one expected, deleteOnGroupWithChild being true for
    // that reason, so a step that did not run shows as a failure.
    long made = 0, found = 0;
    QString madeText, renamedText;
    bool sheet = false, newOnGroup = false, deleteOnGroupWithChild = true, deleteOnMade = false, listClear = false,
         barWhole = false;
    const QString name = run_ + QStringLiteral(" ООО «Из выбора»");
    const QString renamed = run_ + QStringLiteral(" ООО «Выбранное»");
    EXPECT_EQ(browse(QStringLiteral("Workarea.Browse(3, %1)").arg(group),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         auto* selector = dynamic_cast<CSelectorDialog*>(CWnd::FromHandlePermanent(dialog));
                         ASSERT_NE(selector, nullptr);
                         CFlatToolBar& bar = selector->Bar().ToolBar();
                         ASSERT_NE(bar.FindButton(ID_SELECTOR_NEW), nullptr);
                         // A tool bar narrower than its size hint moves buttons into its overflow
                         // menu.
                         barWhole = bar.bar()->width() >= bar.bar()->sizeHint().width(); // no overflow
                         newOnGroup = bar.FindButton(ID_SELECTOR_NEW)->isEnabled();
                         QTest::keyClick(tree, Qt::Key_Insert);
                         nameInPlace(tree, name);
                         // The element just made is the current item once it has been named, and
                         // its id is kept to recognise it again after the find and after the
                         // deletion.
                         made = CElementTreeItems::ItemId(tree->currentItem());
                         madeText = tree->currentItem()->text(0);
                         // Steps up to the group to read its Delete button and back again. The
                         // return matters, because F2 and Alt+Enter below act on the current item.
                         deleteOnGroupWithChild = [&] {
                             QTreeWidgetItem* at = tree->currentItem();
                             tree->setCurrentItem(at->parent());
                             const bool enabled = bar.FindButton(ID_EDIT_CLEAR)->isEnabled();
                             tree->setCurrentItem(at);
                             return enabled;
                         }();
                         deleteOnMade = bar.FindButton(ID_EDIT_CLEAR)->isEnabled();
                         QTest::keyClick(tree, Qt::Key_F2);
                         nameInPlace(tree, renamed);
                         renamedText = tree->currentItem()->text(0);
                         // The selector is itself modal, so "some modal window is open" proves
                         // nothing; only a window other than the selector counts as the sheet. The
                         // same test keeps reject from closing the selector when no sheet came up.
                         whileModal([&] {
                             QWidget* w = QApplication::activeModalWidget();
                             sheet = w && w != dialog;
                             if (auto* d = qobject_cast<QDialog*>(w); d && w != dialog)
                                 d->reject();
                         });
                         QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
                         // Moves the selection away from the element and folds the branch, so that
                         // the find's go-to has to bring it back. Had the selection stayed where
                         // it was, the check of found against made would pass without any go-to.
                         tree->topLevelItem(0)->child(0)->setExpanded(false);
                         tree->setCurrentItem(tree->topLevelItem(0));
                         onDialog<CFindDialog>([&](CFindDialog& find) {
                             find.SetCondition(0, 0, 1, renamed);
                             qobject_cast<QAbstractButton*>(find.GetDlgItemWidget(IDC_FIND_RUN))->click();
                             // The results stand above the buttons, inside the dialog.
                             const QRect results = find.GetDlgItemWidget(IDC_FIND_LIST)->geometry();
                             listClear = find.m_hWnd->rect().contains(results);
                             // The list must lie clear of each of the three buttons; one overlap
                             // turns the result false, and it stays false for the rest of the
                             // loop.
                             for (int id : {int(IDC_FIND_GOTO), int(IDC_FIND_NEW), int(IDCANCEL)})
                                 listClear = listClear && !results.intersects(find.GetDlgItemWidget(id)->geometry());
                             qobject_cast<QAbstractButton*>(find.GetDlgItemWidget(IDC_FIND_GOTO))->click();
                             find.EndDialog(IDCANCEL);
                         });
                         QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
                         // Gives anything the go-to has posted its turn before the current item is
                         // read and Delete is pressed on it.
                         QCoreApplication::processEvents();
                         found = CElementTreeItems::ItemId(tree->currentItem());
                         // The question it asks is caught in m_messages and the deletion goes
                         // ahead. The last check of the test expects that question to be the only
                         // message of the whole run.
                         QTest::keyClick(tree, Qt::Key_Delete);
                         dialog->reject();
                     }),
              "0");
    // The hook outlives the test unless it is taken away, and it holds references to this
    // function's locals.
    AfxSetPopupMenuHook(nullptr);
    EXPECT_TRUE(newOnGroup);
    EXPECT_EQ(offered.size(), 6u) << "the sorts of counterparty";
    ASSERT_NE(made, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(madeText, name);
    EXPECT_FALSE(deleteOnGroupWithChild) << "a group with an element in it is not deleted";
    EXPECT_TRUE(deleteOnMade);
    EXPECT_EQ(renamedText, renamed);
    EXPECT_TRUE(sheet) << "Alt+Enter opened no sheet";
    EXPECT_EQ(found, made) << "the find's go-to did not select the element";
    EXPECT_TRUE(listClear) << "the find's results under its buttons";
    EXPECT_TRUE(barWhole) << "the chooser's bar squeezes its buttons";
    // Loading by the old id must fail now. This looks at the database and not at the tree, where a
    // vanished item would prove less.
    FULL_AGENT_INFO gone;
    gone.ID = made;
    EXPECT_NE(gone.DB_Load(), LoadResultLoaded) << "Delete left the element";
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Вы действительно хотите удалить элемент?")});
}

// What the selector's Insert offers follows the selected element's kind and type, as its menu
// holds them: a choice under the bar's button where there are several sorts, and the button off
// where nothing can be made. Kinds whose elements share a rule share a row's expectation.
TEST_F(Documents, TheSelectorsNewElementFollowsTheSelectedElement)
{
    const QString tag = QStringLiteral("Нв%1 ").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    // The types used below are 0 for a group, 1 for an enterprise, 2 for a department, 4 for a
    // private person and 5 for an own company. The department stands under the enterprise, the
    // others under the group.
    const auto agent = [&](long parent, short type, const char* name) {
        return SHORT_AGENT_INFO::DB_CreateNew(parent, type, tag + QString::fromUtf8(name), GUID_NULL);
    };
    const long agGroup = agent(0, 0, "группа");
    const long firm = agent(agGroup, 1, "предприятие");
    const long dept = agent(firm, 2, "подразделение");
    const long person = agent(agGroup, 4, "лицо");
    const long own = agent(agGroup, 5, "своя фирма");
    const long entGroup = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, tag + QStringLiteral("склад"), GUID_NULL);
    const long entGroup1 = SHORT_ENTITY_INFO::DB_CreateNew(0, 1, tag + QStringLiteral("склад 2"), GUID_NULL);
    const long entity = SHORT_ENTITY_INFO::DB_CreateNew(entGroup, 1001, tag + QStringLiteral("касса"), GUID_NULL);
    // Gives back the whole structure and not just the id, because the group and the value below
    // also need the number MscNo that the analytic holds after its creation.
    const auto misc = [&](long parent, short type, long number, const char* name) {
        SHORT_MISC_INFO m;
        m.Name = tag + QString::fromUtf8(name);
        m.Type = type;
        m.MscNo = number;
        EXPECT_TRUE(m.DB_CreateNew(parent, GUID_NULL));
        return m;
    };
    const SHORT_MISC_INFO analytic = misc(0, SHORT_MISC_INFO::kAnalyticType, 0, "статьи");
    const long mGroup = misc(analytic.ID, SHORT_MISC_INFO::kGroup, analytic.MscNo, "группа статей").ID;
    const long mValue = misc(analytic.ID, SHORT_MISC_INFO::kItem, analytic.MscNo, "статья").ID;
    const auto binder = [&](short type, const char* name) {
        SHORT_BINDER_INFO b;
        b.Name = tag + QString::fromUtf8(name);
        b.Type = type;
        EXPECT_TRUE(b.DB_CreateNew(0, GUID_NULL));
        return b.ID;
    };
    const long bGroup = binder(0, "подшивки"), bBinder = binder(1, "подшивка");
    const long tGroup = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 0, tag + QStringLiteral("шаблоны"), GUID_NULL);
    const long chart = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(tag.trimmed(), tag, GUID_NULL);
    // Checked before the table is built: in its rows an id of 0 stands for the top item or for no
    // root, so a failed creation would quietly turn a case into a different one.
    ASSERT_TRUE(agGroup && firm && dept && person && own && entGroup && entGroup1 && entity && mGroup && mValue
                && bGroup && bBinder && tGroup && chart);

    // The command ids in the order in which the menu holds them. The lists are compared as a
    // whole, so a changed order fails the test as much as a missing command does.
    const std::vector<UINT> agents = {30650, 30651, 30652, 30653, 30654, 30689}, inFirm = {30652, 30653};
    const std::vector<UINT> items = {30650, 30671, 30655, 30656, 30657, 30658, 30659, 30668, 30669, 30670, 30672,
                                     30673, 30660, 30661, 30662, 30663, 30664, 30665, 30666, 30667, 30674};
    const std::vector<UINT> values = {30682, 30683}, accounts = {30687, 30686}, none;
    struct Case {
        const char* what;
        long kind;
        long selected; // 0: the top item
        long root; // with flag 1
        long userChart; // the user's own chart of accounts
        std::vector<UINT> offered;
    };
    // A row with selected 0 starts on the top item, and what that item stands for depends on root
    // and userChart. So "analytic as the root" offers values while "analytics without a root"
    // offers nothing, with the same kind and the same selection.
    const Case cases[] = {
        {"counterparty group", etAgent, agGroup, 0, 0, agents},
        {"enterprise", etAgent, firm, 0, 0, inFirm},
        {"department", etAgent, dept, 0, 0, inFirm},
        {"private person", etAgent, person, 0, 0, none},
        {"own company", etAgent, own, 0, 0, none},
        {"item group", etEntity, entGroup, 0, 0, items},
        {"item group of the second kind", etEntity, entGroup1, 0, 0, items},
        {"item", etEntity, entity, 0, 0, none},
        {"analytic", etMisc, analytic.ID, 0, 0, values},
        {"group of values", etMisc, mGroup, 0, 0, values},
        {"value", etMisc, mValue, 0, 0, none},
        {"analytic as the root", etMisc, 0, analytic.ID, 0, values},
        {"analytics without a root", etMisc, 0, 0, 0, none},
        {"binder group", etBinder, bGroup, 0, 0, {30650, 30684}},
        {"binder", etBinder, bBinder, 0, 0, none},
        {"template group", etTemplate, tGroup, 0, 0, {30650, 30690}},
        {"chart of accounts", etAccount, chart, 0, 0, accounts},
        {"the user's own chart on top", etAccount, 0, 0, chart, accounts},
    };
    std::vector<UINT> offered;
    // Walks through the submenus as well and notes each command with an id, so separators leave no
    // trace. It returns null, so nothing is chosen and no case creates anything that could disturb
    // the next. Where no menu opens at all, the list stays empty, as the rows with none expect.
    AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        const std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions())
                if (a->menu())
                    walk(a->menu());
                else if (AfxActionId(a))
                    offered.push_back(AfxActionId(a));
        };
        walk(menu);
        return nullptr;
    });
    // A reference into the application's shared table, not a copy. Each case writes its own value,
    // mostly 0, so a chart set by one row does not reach the next, and the 0 written after the
    // loop hides it from later tests.
    CViewInfo& charts = extGetAppData()->ViewInfoTable().GetViewInfo(etAccPlan);
    for (const Case& c : cases) {
        offered.clear();
        charts.Extra = c.userChart;
        bool enabled = false;
        // No element has this id, so a selector that did not open cannot pass for the top item,
        // whose id is 0.
        long shown = -1;
        SELECTOR_PARAMS request = showing(c.selected);
        if (c.root) {
            request.Flags = 1;
            request.RootID = c.root;
        }
        inSelector(c.kind, request, [&](CSelectorDialog& selector, QTreeWidget* tree) {
            // The top item is expected to report 0 even when it stands for a root analytic; the
            // row "analytic as the root" depends on that.
            shown = CElementTreeItems::ItemId(tree->currentItem());
            enabled = selector.Bar().ToolBar().FindButton(ID_SELECTOR_NEW)->isEnabled();
            // Its id has no picture of its own: it shows the list bars' add picture, where the
            // library has one, and not its words cut to the button's width.
            if (!CResources::CommandImage(33233).isNull()) {
                EXPECT_FALSE(selector.Bar().ToolBar().FindAction(ID_SELECTOR_NEW)->icon().isNull());
            }
            // Pressed in every case, including those with nothing to offer: there it must open no
            // menu and show no message.
            QTest::keyClick(tree, Qt::Key_Insert);
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(shown, c.selected) << c.what;
        EXPECT_EQ(offered, c.offered) << c.what;
        // The button and the Insert key have to agree: the button is enabled exactly where the
        // menu offers something. For the private person the list is empty and the button must be
        // off.
        EXPECT_EQ(enabled, !c.offered.empty()) << c.what;
    }
    charts.Extra = 0;
    AfxSetPopupMenuHook(nullptr);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Where the menu holds one command, Insert runs it: a folder named in place, and on the charts of
// accounts a new chart through its dialog, shown under the top item at once; so does a new
// reference analytic chosen in the analytics' context menu.
TEST_F(Documents, TheSelectorsInsertRunsTheOneCommandThere)
{
    RegisterElementSheets();
    const QString tag = QStringLiteral("Од%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const long parent = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, tag, GUID_NULL);
    ASSERT_NE(parent, 0);
    // With no chart of the user's own set, the account selector begins at the top of all charts,
    // where a new chart can be made.
    extGetAppData()->ViewInfoTable().GetViewInfo(etAccPlan).Extra = 0;
    long folder = 0, madeChart = 0;
    bool underTop = false;
    // No menu hook is set for this part: with a single command there is no choice to make, and
    // Insert goes straight to the new folder's name editor.
    inSelector(etFolder, showing(parent), [&](CSelectorDialog&, QTreeWidget* tree) {
        QTest::keyClick(tree, Qt::Key_Insert);
        nameInPlace(tree, tag + QStringLiteral(" вложенная"));
        folder = CElementTreeItems::ItemId(tree->currentItem());
    });
    inSelector(etAccount, showing(0), [&](CSelectorDialog&, QTreeWidget* tree) {
        // Insert posts the command: the chart's dialog comes up once the loop runs.
        QTest::keyClick(tree, Qt::Key_Insert);
        // Setting this up after the key press is in time only because the command is posted: the
        // dialog comes up inside processEvents below, not inside keyClick.
        whileModal([&] {
            auto* dlg = dynamic_cast<CAccountDlgNewPlan*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(dlg, nullptr) << "no new chart dialog";
            qobject_cast<QLineEdit*>(dlg->GetDlgItemWidget(IDC_ACCOUNT_CODE))->setText(tag);
            qobject_cast<QLineEdit*>(dlg->GetDlgItemWidget(IDC_ACCOUNT_NAME))->setText(tag + QStringLiteral(" план"));
            dlg->OnOK();
        });
        QCoreApplication::processEvents();
        madeChart = CElementTreeItems::ItemId(tree->currentItem());
        underTop = tree->currentItem() && tree->currentItem()->parent() == tree->topLevelItem(0);
    });
    // The analytics' top offers a new reference analytic in its context menu.
    RegisterMiscRefCommand();
    // Looks one submenu deep; a plain action is wrapped in a list of one so that both sorts go
    // through the same loop. The action is returned and not triggered, and the code that opened
    // the menu runs it.
    AfxSetPopupMenuHook([](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            for (QAction* b : a->menu() ? a->menu()->actions() : QList<QAction*>{a})
                if (AfxActionId(b) == ID_NEW_MISC_REF)
                    return b;
        return nullptr;
    });
    long madeRef = 0;
    inSelector(etMisc, showing(0), [&](CSelectorDialog&, QTreeWidget* tree) {
        // Unlike the chart's dialog above, this one opens while sendEvent is still running, so the
        // action has to be in place before the click is sent.
        whileModal([&] {
            auto* dlg = dynamic_cast<CMiscRefDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(dlg, nullptr) << "no reference analytic dialog";
            qobject_cast<QLineEdit*>(dlg->GetDlgItemWidget(IDC_MISC_REF_NAME))->setText(tag + QStringLiteral(" ссылки"));
            dlg->OnOK();
        });
        // The event needs the point twice, in the viewport's coordinates and on the screen. It
        // goes to the viewport because that is where a tree view receives its mouse and context
        // menu events.
        const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        // The id is noted only when the new item stands directly under the top item, so an
        // analytic made but shown elsewhere leaves madeRef at 0 and fails the check below.
        if (tree->currentItem() && tree->currentItem()->parent() == tree->topLevelItem(0))
            madeRef = CElementTreeItems::ItemId(tree->currentItem());
    });
    AfxSetPopupMenuHook(nullptr);
    EXPECT_NE(madeRef, 0) << "the new analytic shows under the top item";
    ASSERT_NE(folder, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    CTreePath path;
    // Checks the place in the database and not in the tree. A path of fewer than two entries reads
    // as 0, which cannot equal the parent's id, since that was asserted to be non-zero.
    ASSERT_TRUE(iDBCollectPath(folder, etFolder, path));
    EXPECT_EQ(path.GetSize() > 1 ? long(path.GetAt(1)) : 0, parent) << "made in the selected folder";
    ASSERT_NE(madeChart, 0);
    EXPECT_TRUE(underTop) << "the chart shows under the top item";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The refusals: nothing is made nine levels deep or inside a shortcut (chosen from the context
// menu of a right click), and the own company is not deleted.
TEST_F(Documents, TheSelectorRefusesTooDeepInsideAShortcutAndTheOwnCompany)
{
    const QString tag = QStringLiteral("Отк%1 ").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    long deepest = 0;
    // Each folder becomes the parent of the next, and the first stands at the root under 0. The
    // loop leaves the ninth in deepest, and nothing may be made inside it.
    for (int level = 1; level <= 9; ++level) {
        deepest = SHORT_FOLDER_INFO::DB_CreateNew(deepest, 0, tag + QString::number(level), GUID_NULL);
        ASSERT_NE(deepest, 0);
    }
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, tag + QStringLiteral("группа"), GUID_NULL);
    const long other = SHORT_AGENT_INFO::DB_CreateNew(0, 0, tag + QStringLiteral("другая"), GUID_NULL);
    const long firm = SHORT_AGENT_INFO::DB_CreateNew(group, 1, tag + QStringLiteral("фирма"), GUID_NULL);
    ASSERT_TRUE(group && other && firm);
    CTreePath from, to;
    ASSERT_TRUE(iDBCollectPath(firm, etAgent, from) && iDBCollectPath(other, etAgent, to));
    // The last argument makes the copy a shortcut, so the firm now shows in the other group as
    // well; IsShortcut confirms this further down.
    ASSERT_TRUE(iDBDoDragDropCopy(etAgent, from, to, true));
    std::vector<UINT> offered;
    // Notes the commands of the submenus too and returns the new company without triggering it.
    // The caller then tries to run it on the shortcut, and that attempt is what brings up the
    // refusal.
    AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            for (QAction* b : a->menu() ? a->menu()->actions() : QList<QAction*>{a}) {
                offered.push_back(AfxActionId(b));
                if (AfxActionId(b) == ID_NEW_COMPANY)
                    chosen = b;
            }
        return chosen;
    });
    // Starts at -1, and stays so when nothing is selected, because 0 is the result expected and
    // must not come about by accident.
    int deepChildren = -1;
    inSelector(etFolder, showing(deepest), [&](CSelectorDialog&, QTreeWidget* tree) {
        QTest::keyClick(tree, Qt::Key_Insert);
        QCoreApplication::processEvents();
        deepChildren = tree->currentItem() ? tree->currentItem()->childCount() : -1;
    });
    EXPECT_EQ(deepChildren, 0) << "nothing was to be made nine levels deep";
    // The list must hold this one message and no other. It is cleared before each of the next two
    // parts, which compare the whole list again.
    ASSERT_EQ(m_messages, QStringList{AfxLoadString(IDS_TOO_DEEP)});

    m_messages.clear();
    bool shortcutShown = false;
    inSelector(etAgent, showing(0), [&](CSelectorDialog&, QTreeWidget* tree) {
        QTreeWidgetItem* place = findItem(tree, tag + QStringLiteral("другая"));
        ASSERT_NE(place, nullptr);
        // The shortcut has a rectangle on the screen only while its parent is open, and scrolling
        // brings that rectangle into the visible part. The right click below is aimed at its
        // centre and would miss otherwise.
        place->setExpanded(true);
        ASSERT_EQ(place->childCount(), 1);
        QTreeWidgetItem* shortcut = place->child(0);
        shortcutShown = CElementTreeItems::IsShortcut(shortcut);
        tree->scrollToItem(shortcut);
        const QPoint at = tree->visualItemRect(shortcut).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        EXPECT_EQ(tree->currentItem(), shortcut) << "the right click selects";
        EXPECT_EQ(shortcut->childCount(), 0);
    });
    EXPECT_TRUE(shortcutShown);
    // Delete is not one of the commands for new elements, so finding it among those noted shows
    // that the right click opened the full menu and not just the choice that Insert offers.
    EXPECT_NE(std::find(offered.begin(), offered.end(), UINT(ID_EDIT_CLEAR)), offered.end())
        << "the context menu is the item's whole menu";
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(IDS_INSIDE_SHORTCUT)});
    AfxSetPopupMenuHook(nullptr);

    m_messages.clear();
    // The own company belongs to the whole application, so the former one is kept and put back as
    // soon as the selector has closed, before any check.
    const long kept = extGetAppData()->m_nMyCompanyID;
    extGetAppData()->SetMyCompanyID(firm);
    inSelector(etAgent, showing(firm),
               [&](CSelectorDialog&, QTreeWidget* tree) { QTest::keyClick(tree, Qt::Key_Delete); });
    extGetAppData()->SetMyCompanyID(kept);
    FULL_AGENT_INFO still;
    still.ID = firm;
    EXPECT_EQ(still.DB_Load(), LoadResultLoaded) << "the own company was deleted";
    // The refusal comes in place of the question about deleting, which would otherwise stand in
    // the list as well.
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(IDS_OWN_COMPANY)});
}

// A row binding given the global object's VoidValue asks the user in the element selector: an
// agent within the root group the script names, an item from the row's own; Cancel keeps the row.
TEST_F(Documents, BindingsAskForVoidValueInTheSelector)
{
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Пустое значение"), GUID_NULL);
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Из выбора"), GUID_NULL);
    const long flour = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Мука из выбора"), GUID_NULL);
    const long sugar = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Сахар из выбора"), GUID_NULL);
    ASSERT_TRUE(group && agent && flour && sugar);
    // Gives the scripts of this test the global object under the name G, as the source of
    // VoidValue.
    probe().Add(QStringLiteral("G"), CGlobal::Instance().GetIDispatch(true));
    // The row starts with flour as its item, so that the selector opened for the item has
    // something to show.
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : Set t = op.Trans(1) : t.EntID = %1").arg(flour)),
              "");

    // The assignment itself opens the selector and blocks until it closes. Since the text is
    // joined from left to right, t.AgToID is read after the choice: 0 for no error, then the
    // agent's id.
    EXPECT_EQ(browse(QStringLiteral("E(\"t.AgToBind.Name(%1) = G.VoidValue\") & \" \" & t.AgToID").arg(group),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         ASSERT_EQ(tree->topLevelItemCount(), 1);
                         EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Пустое значение"));
                         tree->setCurrentItem(findItem(tree, QStringLiteral("Из выбора")));
                         pressOk(dialog);
                     }),
              "0 " + std::to_string(agent));
    EXPECT_EQ(browse(QStringLiteral("E(\"t.EntBind.Name = G.VoidValue\") & \" \" & t.EntID"),
                     [&](QDialog* dialog, QTreeWidget* tree) {
                         ASSERT_NE(tree->currentItem(), nullptr);
                         EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Мука из выбора"))
                             << "the row's item shown";
                         tree->setCurrentItem(findItem(tree, QStringLiteral("Сахар из выбора")));
                         pressOk(dialog);
                     }),
              "0 " + std::to_string(sugar));
    // Sugar and not flour is expected, because the row still has the choice made just before.
    // Cancelling is no error for the script either, so E gives 0 again.
    EXPECT_EQ(browse(QStringLiteral("E(\"t.EntBind.Name = G.VoidValue\") & \" \" & t.EntID"),
                     [&](QDialog* dialog, QTreeWidget*) { dialog->reject(); }),
              "0 " + std::to_string(sugar));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The selectors of forms and of the templates of a form or of a template's links.
TEST_F(Documents, BrowseChoosesFormsAndTemplatesOfAFormOrOfLinks)
{
    const long form = CreateFormItem(QStringLiteral("browse.zfm"), 0, QStringLiteral("Форма выбора"));
    const long dialog = CreateFormItem(QStringLiteral("browse.zdg"), 1, QStringLiteral("Диалог выбора"));
    const long t = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон формы"), GUID_NULL);
    // A template is tied to a form through its full record: load it, set FormID, save. Browse
    // finds it by that form further down.
    FULL_TEMPLATE_INFO bound;
    bound.ID = t;
    ASSERT_EQ(bound.DB_Load(), LoadResultLoaded);
    bound.FormID = form;
    ASSERT_TRUE(bound.DB_Save());
    const long linked = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон связи"), GUID_NULL);
    // The link runs from the second template to the first, and the two directions are asked for
    // separately at the end of the test.
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::AddLink(linked, t));

    // Kind 15: the project's forms and dialogs; forms only with flag bit 6.
    whileModal([&] {
        auto* dlg = dynamic_cast<CFormSelectDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetWindowText(), QStringLiteral("Выбор"));
        QTreeWidget* tree = dlg->tree();
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled()) << "nothing preselected";
        // The second of the two roots holds the dialogs. The wanted one is searched for by its
        // text, as other dialogs may stand beside it.
        QTreeWidgetItem* dialogs = tree->topLevelItem(1);
        for (int i = 0; i < dialogs->childCount(); ++i)
            if (dialogs->child(i)->text(0) == QStringLiteral("Диалог выбора"))
                tree->setCurrentItem(dialogs->child(i));
        dlg->OnOK();
    });
    EXPECT_EQ(eval(QStringLiteral("Workarea.Browse(15, 0, 0, 0, \"Выбор\")")), std::to_string(dialog));
    whileModal([&] {
        auto* dlg = dynamic_cast<CFormSelectDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        // The flag &H40 is 64, that is bit 6: the root of the dialogs is gone and only the forms
        // remain.
        EXPECT_EQ(dlg->tree()->topLevelItemCount(), 1);
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled()) << "the given form is selected";
        dlg->tree()->setCurrentItem(dlg->tree()->topLevelItem(0));
        dlg->OnOK(); // a root chooses nothing
        EXPECT_TRUE(dlg->m_hWnd->isVisible());
        dlg->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(eval(QStringLiteral("Workarea.Browse(15, %1, 0, &H40)").arg(form)), "0");

    // Kind 7 with bit 1: the templates of the form; bits 4 and 5: those linked from or to one.
    const auto chooseFirst = [](std::vector<long> expected) {
        // The list is captured by value because the action runs later, inside the eval that
        // follows, when chooseFirst has returned and its parameter no longer exists.
        whileModal([expected] {
            auto* dlg = dynamic_cast<CTemplateFormDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->ListedIds(), expected);
            QTreeWidgetItem* root = dlg->tree()->topLevelItem(0);
            EXPECT_TRUE(ShowsPicture(root->icon(0)) && ShowsPicture(root->child(0)->icon(0)));
            EXPECT_NE(PictureOf(root->icon(0)), PictureOf(root->child(0)->icon(0))) << "a template is no root";
            EXPECT_TRUE(ShowsPicture(dlg->GetSafeHwnd()->windowIcon()));
            dlg->tree()->setCurrentItem(root->child(0));
            dlg->OnOK();
        });
    };
    chooseFirst({t});
    EXPECT_EQ(eval(QStringLiteral("Workarea.Browse(7, 0, %1, 2)").arg(form)), std::to_string(t));
    chooseFirst({linked});
    // &H20 is 32, bit 5: asked about t, it lists the templates that link to it, so linked. &H10 in
    // the last call is 16, bit 4: asked about linked, it lists those it links to, so t. One link
    // thus serves both directions.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Browse(7, 0, %1, &H20)").arg(t)), std::to_string(linked));
    chooseFirst({t});
    EXPECT_EQ(eval(QStringLiteral("Workarea.Browse(7, 0, %1, &H10)").arg(linked)), std::to_string(t));
}

TEST_F(Documents, OpenDocumentInTheTrashShowsItsTrashPage)
{
    const long id = saveNew(QStringLiteral("В корзину"), QStringLiteral("T-1"), 5);
    ASSERT_TRUE(DB_Operation_ToTrash(id));
    // Drops the operation that the save left in the cache, so that opening the document does not
    // start from the object as it was before the move to the trash.
    COperationHash::Remove(id);
    QStringList shown;
    QString editor;
    // One call of OpenDocument brings up two windows in turn, the trash page and then the
    // operation's editor. This action deals with the first and sets up the closing of the second,
    // since eval returns only after both have gone.
    whileModal([&] {
        QWidget* page = QApplication::activeModalWidget();
        ASSERT_NE(page, nullptr);
        // The text looked for may stand in a line edit or in the window's title, so all of them
        // are collected and the check below asks for one match.
        for (QLineEdit* e : page->findChildren<QLineEdit*>())
            shown << e->text();
        shown << page->windowTitle();
        picture(page, QStringLiteral("trash_page"));
        qobject_cast<QDialog*>(page)->reject();
        // Then the document, which has no form, opens in the operation editor; on a loaded
        // machine it comes up a few turns of the loop later.
        const QPointer<QWidget> trash = page;
        // The function calls itself again through a timer and so needs a way to reach itself. It
        // holds a weak pointer, since a shared one kept inside its own target would never be
        // freed.
        auto closeEditor = std::make_shared<std::function<void(int)>>();
        *closeEditor = [&editor, trash, weak = std::weak_ptr(closeEditor)](int left) {
            QWidget* sheet = QApplication::activeModalWidget();
            // Waits while there is no modal window or the trash page is still the active one. The
            // guarded pointer turns null when that page is deleted, so a new window at the same
            // address is not mistaken for it. With no tries left it falls through, and the
            // assertion below reports a missing editor.
            if ((!sheet || sheet == trash.data()) && left > 0) {
                QTimer::singleShot(50, [weak, left] {
                    if (const auto next = weak.lock())
                        (*next)(left - 1);
                });
                return;
            }
            ASSERT_NE(sheet, nullptr);
            editor = sheet->windowTitle();
            sheet->close();
        };
        // The local pointer ends with this action, while the timers hold only weak ones. Without
        // this copy the first timer would find nothing to call, the editor would stay open and
        // eval would hang.
        m_keep.push_back(closeEditor);
        (*closeEditor)(1200); // a minute: only a hang waits that long
    });
    EXPECT_EQ(eval(QStringLiteral("Workarea.OpenDocument(%1).ID").arg(id)), std::to_string(id));
    EXPECT_EQ(editor, QStringLiteral("Операция %1").arg(id));
    EXPECT_TRUE(shown.contains(QStringLiteral("Документ в корзине (ID: %1)").arg(id))) << qPrintable(shown.join(" / "));
    // An id that no document has gives Nothing, and no window may open, since no action is waiting
    // to close one.
    EXPECT_EQ(eval(QStringLiteral("Workarea.OpenDocument(987654) Is Nothing")), "True");
}

// A document whose form is a user dialog or a form: it runs modally with the document's id as its
// first parameter, and the document is answered once the user has closed it.
TEST_F(Documents, OpenDocumentRunsItsUserDialogOrForm)
{
    struct Case {
        short type;
        const char* file;
        const char* top;
        CDialogDoc* (*make)();
    };
    // The lambda for the form names its return type because a captureless lambda converts to the
    // function pointer only if the types agree, and it would otherwise return CFormDoc* and not
    // the base class.
    const Case cases[] = {
        {1, "/docdialog.zdg", "Dialog", [] { return new CDialogDoc; }},
        {0, "/docform.zfm", "Form", []() -> CDialogDoc* { return new CFormDoc; }},
    };
    for (const Case& c : cases) {
        const QString file = TestFolder() + QString::fromUtf8(c.file);
        CDialogDoc* doc = c.make();
        ASSERT_TRUE(doc->OnNewDocument());
        // The caption is built from Map(1), the first parameter, so the window's title proves two
        // things at once: that OnLoad ran and that the document's id reached it. For the dialog
        // the handler is called Dialog_OnLoad, for the form Form_OnLoad.
        doc->m_strScript = QStringLiteral("Sub %1_OnLoad\r\n  %1.Caption = \"Документ \" & %1.Map(1)\r\nEnd Sub\r\n")
                               .arg(QString::fromUtf8(c.top));
        EXPECT_TRUE(doc->OnSaveDocument(file));
        // Gives up the document once it is written to the file; doc must not be used after this.
        // What is opened later comes from the file registered next.
        doc->ExternalRelease();
        const long item = CreateFormItem(file, c.type, QStringLiteral("Форма документа"));
        ASSERT_NE(item, 0);
        const long id = saveNew(QStringLiteral("С формой"), QStringLiteral("F-%1").arg(c.type), 40);
        // Works on the operation that saveNew left in the script variable o. The form needs a
        // second save, so ok is checked again.
        ASSERT_EQ(run(QStringLiteral("o.FormID = %1 : ok = o.Save").arg(item)), "");
        ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));

        QString caption;
        whileModal([&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            dialog->close();
        });
        EXPECT_EQ(eval(QStringLiteral("Workarea.OpenDocument(%1).ID").arg(id)), std::to_string(id)) << c.top;
        EXPECT_EQ(caption, QStringLiteral("Документ %1").arg(id)) << c.top;
        // The call has returned, so the user's window must be gone and no editor may have followed
        // it, as happens for a document without a form.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
        // Both rounds register their form under the same name, so the first is removed before the
        // second begins.
        RemoveFormItem(item);
    }
}

TEST_F(Documents, FindDialogConditionsResultsAndRefusals)
{
    saveNew(QStringLiteral("Диалог один"), QStringLiteral("D-1"), 300);
    saveNew(QStringLiteral("Диалог два"), QStringLiteral("D-2"), 100);
    CFindDocDialog dlg;
    // Fills a row as a user would. Setting a combo box from code does not emit activated, so the
    // signal is sent by hand for the dialog to react to the new field. The operator comes after
    // the field, because which operators there are belongs to the field. A field of -1 selects
    // entry 0, and the value controls have consecutive ids, one for each row.
    const auto setRow = [&](int row, int field, int op, const QString& value) {
        dlg.fieldCombo(row)->setCurrentIndex(field + 1); // entry 0 is "no condition"
        emit dlg.fieldCombo(row)->activated(field + 1); // as the user's choice
        dlg.operatorCombo(row)->setCurrentIndex(op);
        dlg.SetDlgItemText(IDC_FIND_VALUE_1 + row, value);
    };
    // The whole test takes place inside this action, which runs once DoModal at the end has opened
    // the dialog.
    whileModal([&] {
        // One row at the start: the document number, "contains".
        EXPECT_EQ(dlg.ShownRows(), 1);
        // Entry 3 is field 2 in the counting of setRow, where the entries are shifted by one; the
        // same field is used for "D-" further down. The twelve entries are eleven fields and "no
        // condition".
        EXPECT_EQ(dlg.fieldCombo(0)->currentIndex(), 3);
        EXPECT_EQ(dlg.operatorCombo(0)->count(), 3);
        EXPECT_EQ(dlg.fieldCombo(0)->count(), 12);

        struct Refusal {
            int field, op;
            const char* value;
            const char* message;
        };
        const Refusal refusals[] = {
            {-1, 0, "", "Укажите условия поиска"}, // the first row without a condition
            {0, 0, "32.13.2020", "Введите дату"},     {4, 1, "много", "Введите сумму"}, {1, 0, "", "Введите текст"},
            {5, 0, "", "Выберите объект для поиска"}, // an element field with nothing chosen
        };
        // The messages are cleared for each case so that the first one belongs to it. value(0)
        // gives an empty text when no message came, which fails the comparison without reading
        // past the end of the list.
        for (const Refusal& r : refusals) {
            m_messages.clear();
            setRow(0, r.field, r.op, QString::fromUtf8(r.value));
            dlg.OnFind();
            EXPECT_EQ(m_messages.value(0), QString::fromUtf8(r.message)) << r.field;
            EXPECT_FALSE(dlg.InResults());
        }
        // A chosen element is forgotten when the field changes to another element field.
        setRow(0, 5, 0, QString());
        // Element 1 is chosen for field 5, and the move to field 6 must set it back to 0;
        // otherwise the search would look for an id of the wrong kind.
        dlg.SetElement(0, 1);
        setRow(0, 6, 0, QString());
        EXPECT_EQ(dlg.ElementOf(0), 0);

        // Two rows: number begins with "D-" and the sum is more than 150,5 (either decimal mark).
        m_messages.clear();
        dlg.OnMoreRows();
        EXPECT_EQ(dlg.ShownRows(), 2);
        // Both numbers begin with "D-", but only the sum 300 is above 150,5 while 100 is not. One
        // result is left, so the rows are joined by "and".
        setRow(0, 2, 2, QStringLiteral("D-"));
        setRow(1, 4, 1, QStringLiteral("150,5"));
        picture(dlg.dialogWidget(), QStringLiteral("find_conditions"));
        dlg.OnFind();
        ASSERT_TRUE(dlg.InResults()) << qPrintable(m_messages.join(QLatin1Char('\n')));
        ASSERT_EQ(dlg.list()->topLevelItemCount(), 1);
        EXPECT_EQ(dlg.list()->topLevelItem(0)->text(3), QStringLiteral("Диалог один"));
        EXPECT_EQ(dlg.Status(), QStringLiteral(" Найдено: 1"));
        picture(dlg.dialogWidget(), QStringLiteral("find_documents"));
        // Go to needs the main window's folder tree, which this test has not made.
        dlg.OnGoTo();
        // Only the first 31 characters are compared, the length of this sentence with its full
        // stop; whatever the message adds after it is left open.
        EXPECT_EQ(m_messages.value(0).left(31), QStringLiteral("Невозможно перейти к документу."));
        dlg.OnNewSearch();
        EXPECT_FALSE(dlg.InResults());
        EXPECT_EQ(dlg.ShownRows(), 1);
        // Ends DoModal below; without it the test would not return.
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}

// The book opens with a work area module that logs what it hears of changed elements.
class SelectorRenames : public Documents {
protected:
    // The book reads its work area module while it opens, so the file and the hook have to be in
    // place before then. Registration runs early enough for that, whereas code after the base
    // SetUp would come too late.
    void RegisterAreas() override
    {
        Documents::RegisterAreas();
        const QString module = TestFolder() + QStringLiteral("/changes.vbs");
        QFile f(module);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dim Log\nSub Workarea_OnChanged(Kind, ID): Log = Log & Kind & \" \" & ID & \";\": End Sub\n");
        f.close();
        // The path is captured by value, because the hook is called after this method has
        // returned.
        CWorkArea::WorkareaModuleHook() = [module] { return module; };
    }
    // The hook is static and shared by all fixtures. It is taken away as soon as the book is open,
    // so that books opened by later tests do not get this module.
    void SetUp() override
    {
        Documents::SetUp();
        CWorkArea::WorkareaModuleHook() = nullptr;
    }
};

// A window of the main frame that notes which elements the windows are told changed.
class ChangeListener : public CWnd {
public:
    std::vector<long> heard; // kind * 1000000 + id, in order
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Packs kind and id into one number: kind 2 with id 57 gives 2000057. Ids must stay below
        // a million for the two to remain apart. The message is passed on afterwards, so listening
        // changes nothing.
        if (message == WM_ZEM_ELEMCHANGED)
            heard.push_back(long(wParam) * 1000000 + long(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// An account renamed in place in the selector (F2) is the same change as one in the tree: the
// work area's script hears of it and the windows of the main frame are told.
TEST_F(SelectorRenames, TheWorkAreaAndTheOtherWindowsHearOfIt)
{
    const QString run_ = QStringLiteral("Пр%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    long planId = 0;
    QString planText;
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(extGetIDataSource()->SysParams.DefaultPlan, 0, run_,
                                                     run_ + QStringLiteral(" Касса"), planId, planText, GUID_NULL);
    ASSERT_NE(id, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    // The listener's window has to be a child of the main frame, since it is the frame's windows
    // that are told of a change.
    QWidget* place = new QWidget(extGetMainFrame()->m_hWnd);
    ChangeListener listener;
    listener.Attach(place);

    inSelector(etAccount, showing(id), [&](CSelectorDialog&, QTreeWidget* tree) {
        ASSERT_EQ(CElementTreeItems::ItemId(tree->currentItem()), id);
        QTest::keyClick(tree, Qt::Key_F2);
        nameInPlace(tree, run_ + QStringLiteral(" Сейф"));
    });
    // The wrapper is detached before the widget is deleted, so that it does not go on pointing at
    // a window that is gone. What it heard stays in its list for the checks below.
    listener.Detach();
    delete place;
    FULL_ACCOUNT_INFO card;
    card.ID = id;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Name.toQString(), run_ + QStringLiteral(" Сейф"));
    // The whole list is compared, so the windows must be told exactly once and of this account
    // alone.
    EXPECT_EQ(listener.heard, std::vector<long>{etAccount * 1000000 + id});
    COleVariant log;
    extGetWorkArea()->CalcFormula(QStringLiteral("Log"), log);
    // The script's variable comes back as a variant of whatever type it has; it is converted to a
    // string first, because bstrVal may be read only then.
    ASSERT_TRUE(SUCCEEDED(VariantChangeType(&log, &log, 0, VT_BSTR)));
    // A single entry is expected, "2" for the kind of accounts and then the id. A second report of
    // the same rename would add another entry and fail.
    EXPECT_EQ(BstrToQString(log.bstrVal), QStringLiteral("2 %1;").arg(id));
}

} // namespace
