// The document list's commands as a user gives them: the view-style button and its menu, Cut and
// Copy from the context menu and Paste in another folder, documents dragged onto a folder or the
// trash of the tree, the Insert key, and the binder window's style button.
#include "program/documents/tests/doclistfixture.h"

#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "program/documents/binderwindow.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <memory>

namespace doclist_test {

// The entries of a pop-up menu by command: enabled, checked.
struct Entry {
    // Both default to false, so a lookup with operator[] of a command the menu did not hold reads
    // as greyed and unchecked; the tests count on that instead of searching the map first.
    bool enabled = false, checked = false;
};
using Entries = std::map<UINT, Entry>;

// Reads only the menu's own level: submenus are not entered, and an action whose id is 0 is left
// out. Should two actions share an id, the later one wins.
Entries entriesOf(QMenu* menu)
{
    Entries entries;
    for (QAction* a : menu->actions())
        if (const UINT id = AfxActionId(a))
            entries[id] = {a->isEnabled(), a->isChecked()};
    return entries;
}

class DocListCommands : public DocList {
protected:
    // Opens the list's context menu on its rows and chooses `choose` (0: nothing); the entries
    // shown.
    static Entries contextMenu(CDocListCtrl* list, UINT choose)
    {
        Entries shown;
        // The hook stands in for the user: it gets the menu that would pop up and returns the
        // entry picked, or null for a menu dismissed. It captures locals by reference, so it must
        // be taken out again before this method returns.
        const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
            shown = entriesOf(menu);
            // A greyed entry is never picked, just as a user could not pick it. The call then ends
            // as if nothing was chosen, and the caller notices only by the missing effect or by
            // looking at the entries returned.
            for (QAction* a : menu->actions())
                if (choose && AfxActionId(a) == choose && a->isEnabled())
                    return a;
            return nullptr;
        });
        QWidget* rows = list->ReportView()->viewport();
        // The point is taken in the rows' viewport and its global twin is computed from there,
        // though the event itself goes to the list and not to the viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), rows->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list, &event);
        AfxSetPopupMenuHook(old);
        Pump();
        return shown;
    }
    static long folderOf(long id)
    {
        // The cached object goes first, so that the folder comes from an operation loaded after
        // the move and not from one held since before it. The id must be of a document that can be
        // loaded, as the result is dereferenced at once.
        COperationHash::Remove(id);
        return COperationHash::GetLoadedOperation(id)->m_folderId;
    }
};

// The small icons and list views, chosen from the style menu, show each row's name beside its
// picture, in the documents list and in the reports list alike.
TEST_F(DocListCommands, IconAndListViewsShowTheNamesWithThePictures)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    // Gives the list at least one row. It is saved after the folder was shown, hence the Reload
    // below; without a row the comparison of names would have nothing to compare.
    saveNew(QStringLiteral("Счет за воду"), QStringLiteral("В-1"), 10, folder);
    // The command is a toggle, so it is sent only when the operations are hidden; sent
    // unconditionally it would hide them whenever they were already shown.
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    list()->Reload();
    CTabView74* tabs = page()->Tabs();
    QToolButton* button = tabs->Button(ID_LIST_VIEW_STYLE);
    ASSERT_TRUE(button && button->menu());
    // An ASSERT in this lambda leaves the lambda only: the test goes on with the next style.
    const auto check = [&](CComListCtrl* shown, UINT style) {
        // Fills the menu without popping it up, so that its actions can be found and triggered
        // below.
        tabs->FillDropDown(ID_LIST_VIEW_STYLE, button->menu());
        for (QAction* a : button->menu()->actions())
            if (AfxActionId(a) == style)
                a->trigger();
        Pump();
        auto* view = shown->findChild<QListView*>();
        ASSERT_TRUE(view && view->isVisible()) << style;
        // A selected row is painted in the highlight colour, which differs from the base colour
        // and would pass for a picture in the pixel check below.
        view->selectionModel()->clear();
        // The viewport is grabbed, not the whole view, so the shot has the same origin as
        // visualRect and a cell's coordinates can be used on it as they are.
        const QImage shot = view->viewport()->grab().toImage();
        const QColor base = view->palette().color(QPalette::Base);
        QStringList names, expected;
        for (int r = 0; r < shown->Model()->RowCount(); ++r) {
            // A QListView shows a single column of its model, so the name is read through
            // modelColumn(), as the user sees it. The expected text comes from the model's own
            // name column, and a view set to another column fails the comparison.
            const QModelIndex index = view->model()->index(r, view->modelColumn());
            names << index.data().toString();
            expected << shown->Model()->RowAt(r).texts[size_t(shown->Model()->m_nameColumn)];
            const QRect cell = view->visualRect(index);
            // One pixel unlike the background within the first 20 columns of the cell is enough.
            // For a cell starting at x = 0 those are columns 0 to 19, cut off at the edges of the
            // shot.
            bool picture = false;
            for (int x = cell.left(); x < cell.left() + 20 && x < shot.width(); ++x)
                for (int y = cell.top(); y <= cell.bottom() && y < shot.height(); ++y)
                    picture = picture || (y >= 0 && shot.pixelColor(x, y) != base);
            // A row scrolled wholly out of the viewport has no pixels in the shot, so it passes
            // without a picture.
            EXPECT_TRUE(picture || !cell.intersects(view->viewport()->rect())) << style << " row " << r;
        }
        // Two empty lists would compare equal, so an empty list has to fail here.
        EXPECT_FALSE(expected.isEmpty()) << style;
        EXPECT_EQ(names, expected) << style;
    };
    // These are the menu's commands: 59408 sets the small icons and 59410 the list view.
    for (UINT style : {59408u, 59410u})
        check(list(), style);
    EXPECT_TRUE(list()->Model()->RowCount() > 0);

    // The same button and menu serve the reports tab; with that tab selected the chosen style has
    // to reach the reports list.
    tabs->SelectTab(CTabView74::TabReports);
    Pump();
    for (UINT style : {59408u, 59410u})
        check(tabs->ReportList(), style);
}

// The list's style cycles at each click on the tabbed view's button; its menu sets a style and
// marks the one shown; the lists follow the option of grid lines.
TEST_F(DocListCommands, ViewStyleButtonCyclesAndItsMenuSetsTheStyle)
{
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CTabView74* tabs = page()->Tabs();
    QToolButton* button = tabs->Button(ID_LIST_VIEW_STYLE);
    ASSERT_NE(button, nullptr);
    // The starting style matters: from the report view three clicks give small icons, list and
    // report again, so the menu below is first opened with the report entry, 59411, marked.
    ASSERT_EQ(list()->GetViewStyle(), CComListCtrl::ViewReport);
    for (const auto style : {CComListCtrl::ViewSmallIcons, CComListCtrl::ViewList, CComListCtrl::ViewReport}) {
        button->defaultAction()->trigger();
        Pump();
        EXPECT_EQ(list()->GetViewStyle(), style);
    }

    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // The menu is filled again at each opening, so the marks read are those of the style now set,
    // not those left from the last filling.
    const auto open = [&] {
        tabs->FillDropDown(ID_LIST_VIEW_STYLE, menu);
        return entriesOf(menu);
    };
    Entries entries = open();
    EXPECT_TRUE(entries[59411].checked);
    EXPECT_FALSE(entries[59410].checked);
    for (QAction* a : menu->actions())
        if (AfxActionId(a) == 59410)
            a->trigger();
    Pump();
    EXPECT_EQ(list()->GetViewStyle(), CComListCtrl::ViewList);
    entries = open();
    EXPECT_TRUE(entries[59410].checked);
    EXPECT_FALSE(entries[59411].checked);

    // The options dialog tells every list of a change of the grid-lines option.
    EXPECT_FALSE(list()->GridLines());
    // The option is changed first and broadcast second, so a list that looks at the option when
    // told finds the new value. The last argument is 4 both for setting and for clearing the bit,
    // so it does not tell the new state.
    extGetAppData()->m_dwOptions |= 0x4;
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_LIST_OPTIONS, 4);
    EXPECT_TRUE(list()->GridLines());
    extGetAppData()->m_dwOptions &= ~DWORD(0x4);
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_LIST_OPTIONS, 4);
    EXPECT_FALSE(list()->GridLines());
}

// Cut and Copy in the context menu mark the documents; Paste in another folder moves the cut
// ones and copies the copied ones; without a selection Cut and Copy are grey.
TEST_F(DocListCommands, CutOrCopyThenPasteInAnotherFolder)
{
    // Both folders are made before showFolder is called, which reads the tree anew and looks only
    // among the top-level folders. An id of 0 would mean that the folder was not made.
    const long source = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Откуда"), GUID_NULL);
    const long target = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Куда"), GUID_NULL);
    ASSERT_TRUE(source && target);
    const long moved = saveNew(QStringLiteral("Перенести"), QStringLiteral("71"), 10, source);
    const long copied = saveNew(QStringLiteral("Скопировать"), QStringLiteral("72"), 20, source);
    ASSERT_TRUE(showFolder(source));
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    ASSERT_GE(rowOf(moved), 0);

    list()->DeselectAllItems();
    Entries none = contextMenu(list(), 0);
    EXPECT_FALSE(none[57637].enabled) << "nothing to paste yet";
    select(list(), {moved});
    Entries one = contextMenu(list(), ID_EDIT_CUT);
    EXPECT_TRUE(one[57635].enabled);
    EXPECT_TRUE(one[57634].enabled);
    // Cutting only marks the document by its id; it leaves its folder at the paste. The marks
    // therefore have to outlast the change of folder below.
    EXPECT_EQ(list()->CutMarks().count(quint32(moved)), 1u);

    ASSERT_TRUE(showFolder(target));
    list()->DeselectAllItems();
    // The answer to the question the paste asks has to be in place before the menu is opened, as
    // the question comes up inside that call.
    m_answers = {IDOK};
    Entries paste = contextMenu(list(), ID_EDIT_PASTE);
    EXPECT_TRUE(paste[57637].enabled);
    // Checks the move twice: in the document as loaded anew, and in the rows of the list, which
    // has to show it without a further showFolder.
    EXPECT_EQ(folderOf(moved), target);
    EXPECT_GE(rowOf(moved), 0);
    EXPECT_TRUE(list()->CutMarks().empty());

    ASSERT_TRUE(showFolder(source));
    select(list(), {copied});
    contextMenu(list(), ID_EDIT_COPY);
    ASSERT_TRUE(showFolder(target));
    // The target already holds the document moved above, so the count is compared with the one
    // before the paste: 1 row becomes 2.
    const int before = list()->Model()->RowCount();
    m_answers = {IDOK};
    contextMenu(list(), ID_EDIT_PASTE);
    EXPECT_EQ(folderOf(copied), source) << "the copied document stays";
    EXPECT_EQ(list()->Model()->RowCount(), before + 1) << "its copy is in the folder";
    EXPECT_FALSE(contextMenu(list(), 0)[57637].enabled) << "the marks went with the paste";
}

// The editing keys work with the focus in the list's rows, as the context menu's entries do:
// Ctrl+C and Ctrl+Ins copy, Shift+Ins and Ctrl+V paste, Delete puts the documents in the trash.
TEST_F(DocListCommands, TheRowsKeysCopyPasteDeleteAndShowProperties)
{
    const long source = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Откуда"), GUID_NULL);
    const long target = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Куда"), GUID_NULL);
    ASSERT_TRUE(source && target);
    const long copied = saveNew(QStringLiteral("Скопировать"), QStringLiteral("73"), 20, source);
    QWidget* rows = list()->ReportView();
    // The focus is waited for because activating a window may take effect only later, and the key
    // is meant for the rows. A failure in here ends the test only where the call is wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    const auto press = [rows](int key, Qt::KeyboardModifiers modifiers) {
        extGetMainFrame()->widget()->activateWindow();
        rows->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([rows] { return QApplication::focusWidget() == rows; }));
        QTest::keyClick(rows, Qt::Key(key), modifiers);
        Pump();
    };
    // Leaves the target folder shown, so that the next key pressed pastes there. The document is
    // selected anew each time, since the list has shown another folder in between.
    const auto copyFromSource = [&](int key, Qt::KeyboardModifiers modifiers) {
        ASSERT_TRUE(showFolder(source));
        if (!list()->m_showOperations)
            list()->OnToggleShowOperations();
        select(list(), {copied});
        press(key, modifiers);
        ASSERT_TRUE(showFolder(target));
    };
    ASSERT_NO_FATAL_FAILURE(copyFromSource(Qt::Key_C, Qt::ControlModifier));
    m_answers = {IDOK};
    press(Qt::Key_Insert, Qt::ShiftModifier);
    // The target folder is new and empty, so the absolute count tells the pastes apart: 1 row
    // after the first, 2 after the second.
    EXPECT_EQ(list()->Model()->RowCount(), 1) << "Ctrl+C, then Shift+Ins in another folder";
    ASSERT_NO_FATAL_FAILURE(copyFromSource(Qt::Key_Insert, Qt::ControlModifier));
    m_answers = {IDOK};
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list()->Model()->RowCount(), 2) << "Ctrl+Ins, then Ctrl+V";

    // Alt+Enter shows the row's properties, where the view alone would take it for Enter and open
    // the document.
    ASSERT_TRUE(showFolder(source));
    select(list(), {copied});
    QString shown;
    // Set up before the key is pressed, since the sheet is modal and needs someone to close it. If
    // another dialog comes up, it is closed too, but the title stays empty and the check below
    // fails.
    whileModal([&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        if (auto* sheet = dynamic_cast<CHCPropertySheet*>(CWnd::FromHandle(w)))
            shown = sheet->GetWindowText();
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
    press(Qt::Key_Return, Qt::AltModifier);
    // For a document with the id 57 the title has to end in "(ID: 57)", which shows that the sheet
    // is of the selected row and not of another.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(ID: %1)").arg(copied))) << "the properties sheet: " << qPrintable(shown);
    ASSERT_TRUE(showFolder(target));

    list()->DeselectAllItems();
    // Making a row current in a Qt item view also selects it, as moving there with the arrow keys
    // would. Row 0 is one of the two copies pasted above, so the original in the source folder is
    // not touched.
    list()->ReportView()->setCurrentIndex(list()->Model()->index(0, 1));
    const QStringList before = m_messages;
    m_answers = {IDOK};
    press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(m_messages.size(), before.size() + 1) << "the question before the trash";
    EXPECT_EQ(list()->Model()->RowCount(), 1) << "Delete put the document in the trash";
    EXPECT_EQ(folderOf(copied), source) << "the copied document stays";
}

// Documents dragged onto a folder of the tree move there; onto the trash they go to the trash
// after the question, and the trash shows that it holds documents.
TEST_F(DocListCommands, DocumentsDraggedOntoAFolderOrTheTrash)
{
    const long source = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Откуда"), GUID_NULL);
    const long target = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Куда"), GUID_NULL);
    ASSERT_TRUE(source && target);
    const long doc = saveNew(QStringLiteral("Тянуть"), QStringLiteral("81"), 10, source);
    ASSERT_TRUE(showFolder(source));
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    CComTreeView* tree = page()->Tree();
    // Looks among the tree's top-level items first, then among the children of its root; deeper
    // items are not searched. Gives null when none fits.
    const auto item = [tree](const std::function<bool(QTreeWidgetItem*)>& is) -> QTreeWidgetItem* {
        for (int k = 0; k < tree->topLevelItemCount(); ++k)
            if (is(tree->topLevelItem(k)))
                return tree->topLevelItem(k);
        for (int k = 0; k < tree->Root()->childCount(); ++k)
            if (is(tree->Root()->child(k)))
                return tree->Root()->child(k);
        return nullptr;
    };
    // Looked up at each use and not kept, because showFolder reads the tree anew and an item
    // pointer from before may no longer be valid.
    const auto trashItem = [&] {
        return item([](QTreeWidgetItem* i) { return i->data(0, CComTreeView::VirtualRole).toUInt() == ID_VIEW_TRASH; });
    };
    // Plays a drag by hand: the data come from the list's model, but no QDrag runs, so the move
    // has to be done by the tree's handling of the drop. The document must have a row in the list
    // shown, or there would be no valid index to take the data from.
    const auto drag = [&](QTreeWidgetItem* onto) {
        select(list(), {doc});
        std::unique_ptr<QMimeData> data(list()->Model()->mimeData({list()->Model()->index(rowOf(doc), 0)}));
        // Brings the item into the viewport, so that the centre of its rectangle is a point where
        // a user could drop.
        tree->scrollToItem(onto);
        const QPoint at = tree->visualItemRect(onto).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        // Qt creates drag and drop events as ignored, so an accepted one means that the tree took
        // it.
        EXPECT_TRUE(move.isAccepted()) << "the tree takes the documents";
        QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        Pump();
    };
    ASSERT_NE(trashItem(), nullptr);
    // The picture is 47 for an empty trash and 40 for one that holds documents. Which of them
    // applies here depends on the book, so the database is asked; after the last drag only 40 is
    // right.
    EXPECT_EQ(trashItem()->data(0, CComTreeView::ImageRole).toInt(), DB_IsTrashEmtpy() ? 47 : 40);

    QTreeWidgetItem* into = item([&](QTreeWidgetItem* i) { return tree->ItemId(i) == target; });
    ASSERT_NE(into, nullptr);
    ASSERT_NO_FATAL_FAILURE(drag(into));
    EXPECT_EQ(folderOf(doc), target);
    // The list still shows the source folder, so the moved document has to be gone from it; -1 is
    // the answer for an id without a row.
    EXPECT_EQ(rowOf(doc), -1);

    ASSERT_TRUE(showFolder(target));
    ASSERT_GE(rowOf(doc), 0);
    m_answers = {IDCANCEL};
    // Emptied so that the count after the drag is that of the question alone.
    m_messages.clear();
    ASSERT_NO_FATAL_FAILURE(drag(trashItem()));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(COperationHash::GetLoadedOperation(doc)->InTrash()) << "the question was declined";
    m_answers = {IDOK};
    ASSERT_NO_FATAL_FAILURE(drag(trashItem()));
    // Drops the cached object, so that the flag is read from the document as stored.
    COperationHash::Remove(doc);
    EXPECT_TRUE(COperationHash::GetLoadedOperation(doc)->InTrash());
    EXPECT_EQ(rowOf(doc), -1);
    EXPECT_EQ(trashItem()->data(0, CComTreeView::ImageRole).toInt(), 40);
}

// The Insert key in the documents tab starts a new document as the Create button does.
TEST_F(DocListCommands, InsertKeyStartsANewDocument)
{
    ASSERT_NE(showFirstFolder(), 0);
    list()->ReportView()->setFocus();
    QTest::keyClick(list()->ReportView(), Qt::Key_Insert);
    bool opened = false;
    whileModal([&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        CWnd* sheet = CWnd::FromHandle(w);
        // The wizard is known by its Next button: another modal dialog leaves `opened` false, yet
        // is closed below all the same, so that the test can go on.
        opened = sheet && sheet->GetDlgItemWidget(ID_WIZNEXT); // the wizard's Next
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    Pump();
    EXPECT_TRUE(opened) << "the new-document wizard opened";
}

// A binder's menu in the binders tree opens it in the binder window.
TEST_F(DocListCommands, TheBindersTreeOpensABinderInTheBinderWindow)
{
    const long binder = newBinder(QStringLiteral("Счета поставщиков"));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_BINDERS, 0);
    Pump();
    CComTreeView* tree = page()->Tree();
    // Reads the tree again, so that the binder just created is among the root's children when it
    // is looked for.
    tree->Refresh();
    Pump();
    QTreeWidgetItem* item = tree->FindChild(tree->Root(), binder);
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(item);
    // Announces the new current item at once, so that the views follow the binder before its menu
    // is opened.
    tree->AnnounceNow();
    Pump();
    bool offered = false;
    // Unlike the hook in contextMenu, this one triggers the entry itself before returning it.
    // `offered` stays false when the entry is missing or greyed, which tells a menu fault from a
    // window that failed to open.
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == ID_BINDER_WINDOW_OPEN && a->isEnabled()) {
                offered = true;
                a->trigger();
                return a;
            }
        return nullptr;
    });
    const QPoint at = tree->visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
    AfxSetPopupMenuHook(old);
    Pump();
    ASSERT_TRUE(offered);
    ASSERT_NE(CBinderWindow::Instance(), nullptr);
    EXPECT_EQ(CBinderWindow::Instance()->ShownBinder(), binder);
    EXPECT_TRUE(CBinderWindow::Instance()->isVisible());
}

// The binder window has the list's style button with its menu, and help.
TEST_F(DocListCommands, BinderWindowHasTheStyleButtonAndHelp)
{
    CBinderWindow* window = CBinderWindow::CreateWindowFrame();
    ASSERT_NE(window, nullptr);
    auto* bar = window->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* style = nullptr;
    bool help = false;
    for (QAction* a : bar->actions()) {
        // The tool bar's actions carry their command in data(), so they are matched by that and
        // not through AfxActionId as the menus' entries are.
        if (a->data().toUInt() == ID_LIST_VIEW_STYLE)
            style = a;
        help = help || a->data().toUInt() == ID_HELP;
    }
    EXPECT_TRUE(help);
    ASSERT_NE(style, nullptr);
    style->trigger();
    EXPECT_EQ(window->List()->GetViewStyle(), CComListCtrl::ViewSmallIcons);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(style));
    ASSERT_TRUE(button && button->menu());
    QMenu* menu = button->menu();
    // Emitted by hand, as Qt would do on opening the menu, so that the marks are brought up to
    // date without a pop-up that waits for the user.
    emit menu->aboutToShow();
    EXPECT_TRUE(entriesOf(menu)[59408].checked);
    for (QAction* a : menu->actions())
        if (AfxActionId(a) == 59411)
            a->trigger();
    // Read with no Pump in between, so the style has to change within trigger() itself.
    EXPECT_EQ(window->List()->GetViewStyle(), CComListCtrl::ViewReport);
}

} // namespace doclist_test
