// The document lists as users meet them on the demo book: the documents tab of the work view for
// a view of the tree and the work period, its reaction to document broadcasts, the trash, filing
// in binders (by the binders dialog and by a drop on the binder window) with the binder's rights,
// the new-document wizard with the folder's create right, and Site.Selected from a script.
#include "program/documents/tests/doclistfixture.h"
#include "program/shell/tests/programtest.h"
#include "base/foundation/messages.h"
#include "base/addins/addinsmanager.h"
#include "platform/com/dispatchdriver.h"
#include "program/shell/tests/scriptprobe.h"
#include "program/documents/tests/formprobe.h"

#include "base/ui/appdata.h"
#include "base/controls/flatbars.h"
#include "base/ui/lookfeel.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/documents/binders.h"
#include "data/documents/favorites.h"
#include "data/journal/doclist.h"
#include "data/documents/folders.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "data/session/sysparams.h"
#include "data/templates/templates.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "platform/ui/tests/typing.h"
#include "program/items/tests/listprobe.h"
#include "program/items/accountsheet.h"
#include "program/items/elementsheets.h"
#include "program/shell/commandhooks.h"
#include "program/opedit/linkmap.h"
#include "program/shell/repelems.h"
#include "base/ui/hcsheet.h"
#include "data/reports/reportdefs.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetmanager.h"
#include "dialogs/dialogdoc.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportwindow.h"
#include "program/documents/binderwindow.h"
#include "program/documents/bindersheet.h"
#include "program/documents/foldersheet.h"
#include "program/documents/docbinders.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/doclistload.h"
#include "program/documents/docprops.h"
#include "program/documents/docselect.h"
#include "program/documents/elementfind.h"
#include "program/documents/elementtree.h"
#include "program/documents/selector.h"
#include "program/documents/externalpage.h"
#include "program/documents/favoritesdialog.h"
#include "program/documents/formitemprops.h"
#include "program/workview/findbar.h"
#include "program/documents/replistctrl.h"
#include "program/documents/extlistctrl.h"
#include "program/documents/finddocdialog.h"
#include "base/scripteditor/vbeditmanager.h"
#include "program/documents/newdocument.h"
#include "program/documents/register.h"
#include "program/opedit/operationsheet.h"
#include "program/opedit/transgrid.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"
#include "program/shell/defaultview.h"
#include "program/shell/elements.h"
#include "program/shell/mainframe.h"
#include "program/shell/ids.h"
#include "program/shell/workarea.h"
#include "outside/cmlib/period.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "platform/ui/resources.h"
#include "outside/forms/formdoc.h"
#include "outside/forms/formmanager.h"
#include "program/workview/comtreeview.h"
#include "program/workview/captionview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QAbstractButton>
#include <QDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QItemSelectionModel>
#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QStringEncoder>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolBar>
#include <QTreeView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

namespace doclist_test {

void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// Rows of the all-documents view for the work period: operations only with the switch on, texts
// from the cached operation, and the order of the number column as numbers or as texts.
TEST_F(DocList, ListsTheDocumentsOfAViewWithTextsAndOrder)
{
    const long nine = saveNew(QStringLiteral("Счет девять"), QStringLiteral("9"), 900);
    const long ten = saveNew(QStringLiteral("Счет десять"), QStringLiteral("10"), -5);
    EXPECT_EQ(run(QStringLiteral("o.Long1 = 7 : o.Date2 = DateSerial(2031, 3, 5) : ok = o.Save")), "");
    EXPECT_EQ(eval(QStringLiteral("ok")), "True");
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->m_view, ID_VIEW_ALL_DOCUMENTS);
    // Operations without a form are listed only with the switch on.
    if (docs->m_showOperations)
        docs->OnToggleShowOperations();
    EXPECT_EQ(rowOf(nine), -1);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_DOC_SHOW_OPERATIONS, 0); // routed to the shown list
    ASSERT_TRUE(docs->m_showOperations);
    ASSERT_GE(rowOf(nine), 0);
    ASSERT_GE(rowOf(ten), 0);
    EXPECT_EQ(text(nine, 2), QStringLiteral("Счет девять"));
    EXPECT_EQ(text(nine, 4), QStringLiteral("9"));
    EXPECT_EQ(text(nine, 8), QString::number(nine));
    EXPECT_EQ(text(ten, 6), extFormatSum(COleCurrency(-5, 0), false));
    EXPECT_EQ(docs->Model()->colorOf(docs->Model()->RowAt(rowOf(ten)), 6), QColor(255, 0, 0));
    EXPECT_FALSE(docs->Model()->colorOf(docs->Model()->RowAt(rowOf(nine)), 6).isValid());
    EXPECT_EQ(docs->Model()->RowAt(rowOf(nine)).image, 3); // no form
    // Long1 and Date2 (columns 19 and 17) read empty while not set.
    EXPECT_EQ(text(ten, 19), QStringLiteral("7"));
    EXPECT_EQ(text(nine, 19), QString());
    EXPECT_EQ(text(ten, 17), QStringLiteral("05/03/2031"));
    EXPECT_EQ(text(nine, 17), QString());
    QDir().mkpath(QStringLiteral("pictures"));
    extGetMainFrame()->widget()->grab().save(QStringLiteral("pictures/documents_tab.png"));

    for (const bool numeric : {true, false}) {
        DWORD& options = extGetAppData()->m_dwOptions;
        options = numeric ? (options | 0x20000) : (options & ~0x20000u);
        docs->SortBy(4, false);
        EXPECT_EQ(rowOf(nine) < rowOf(ten), numeric) << numeric;
        docs->SortBy(4, true);
        EXPECT_EQ(rowOf(nine) > rowOf(ten), numeric) << numeric;
    }
    // A period without the documents leaves the list empty.
    CWorkArea* area = extGetWorkArea();
    const CPeriod kept = area->m_period;
    CPeriod old = kept;
    old.SetRange(COleDateTime(1990, 1, 1, 0, 0, 0), COleDateTime(1990, 1, 31, 0, 0, 0));
    area->m_period = old;
    docs->Reload();
    EXPECT_EQ(docs->Model()->RowCount(), 0);
    area->m_period = kept;
    docs->Reload();
    EXPECT_GE(rowOf(ten), 0);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The state image of a document follows its binder flag and its state byte.
TEST_F(DocList, StateImagesFollowBinderAndState)
{
    COperation op;
    struct Case {
        bool inBinder;
        int state;
        int image;
    };
    for (const Case& c : {Case{false, 2, 0}, Case{false, 100, 3}, Case{false, 0, 2}, Case{true, 2, 1},
                          Case{true, 120, 5}, Case{true, 1, 4}}) {
        op.m_state = c.inBinder ? (unsigned long)kOpInBinder : 0;
        op.SetDoneState(c.state);
        EXPECT_EQ(CDocListCtrl::MakeRow(&op).state, c.image) << c.inBinder << " " << c.state;
    }
}

// A document saved new or with a new date takes its place among the listed ones without a
// reload: in the book's order (date, then id) while unsorted, by the chosen column otherwise.
TEST_F(DocList, SavedDocumentsTakeTheirPlaceInDateOrder)
{
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    ASSERT_EQ(docs->SortColumn(), -1);
    const auto saveOn = [&](int day) {
        EXPECT_EQ(run(QStringLiteral("Set o = Workarea.CreateOperation\n o.Name = \"День %1\" : o.Date = Date + %1\n"
                                     " o.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : o.Trans(1).AccCrID = "
                                     "Workarea.GetAccID(\"90\")\n o.Trans(1).Sum = 1 : o.Sum = 1 : ok = o.Save")
                          .arg(day)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        return std::stol(eval(QStringLiteral("o.ID")));
    };
    // Days past any other document of the book.
    const long later = saveOn(503), earlier = saveOn(501);
    Pump();
    ASSERT_GE(rowOf(later), 0);
    ASSERT_GE(rowOf(earlier), 0);
    EXPECT_EQ(rowOf(earlier) + 1, rowOf(later));
    // Moved to the day before the earlier one, the later document goes before it.
    EXPECT_EQ(run(QStringLiteral("Set o = Workarea.Operation(%1) : o.Date = Date + 500 : ok = o.Save").arg(later)), "");
    EXPECT_EQ(eval(QStringLiteral("ok")), "True");
    Pump();
    EXPECT_EQ(rowOf(later) + 1, rowOf(earlier));
    // Sorted by date, newest first: a new document of a later day goes to the top.
    docs->SortBy(1, true);
    const long newest = saveOn(600);
    Pump();
    EXPECT_EQ(rowOf(newest), 0);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The list follows the document broadcasts while shown: a new document of the view is appended,
// a removed one leaves, a reload brings back the book's rows.
TEST_F(DocList, FollowsTheDocumentBroadcasts)
{
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    const long id = saveNew(QStringLiteral("Новый"), QStringLiteral("N-1"), 10); // the save broadcasts
    Pump();
    ASSERT_GE(rowOf(id), 0);
    extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_DELETED, id);
    EXPECT_EQ(rowOf(id), -1);
    extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_REREAD, 0);
    EXPECT_GE(rowOf(id), 0);
    // A document of another folder is not added to a folder's view.
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    ASSERT_EQ(docs->m_view, ID_VIEW_FOLDERS);
    const long other = saveNew(QStringLiteral("Не здесь"), QStringLiteral("N-2"), 10);
    Pump();
    EXPECT_EQ(rowOf(other), -1);
}

// Delete to the trash (folder and state gates first), the trash view lists it, restore takes it
// back; a user without the folder's delete right is refused before anything changes.
TEST_F(DocList, TrashDeleteAndRestore)
{
    const long id = saveNew(QStringLiteral("В корзину"), QStringLiteral("T-9"), 7);
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    ASSERT_GE(rowOf(id), 0);

    asUser();
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF));
    select(docs, {id});
    docs->OnDelete();
    EXPECT_EQ(m_messages.size(), 1); // the access message, no question
    EXPECT_GE(rowOf(id), 0);
    asUser();

    m_messages.clear();
    select(docs, {id});
    m_answers = {IDOK};
    docs->OnDelete();
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(rowOf(id), -1);

    showVirtual(ID_VIEW_TRASH);
    EXPECT_TRUE(list()->IsTrashView());
    ASSERT_GE(rowOf(id), 0);
    select(list(), {id});
    list()->OnRestore();
    EXPECT_EQ(rowOf(id), -1);
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    EXPECT_GE(rowOf(id), 0);
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

// Rows are dragged only onto the tree beside the list: no drag starts without a selection, in a
// read-only book, with the tree's pane hidden, or while the trash shows.
TEST_F(DocList, RowsAreDraggedOnlyWhereTheTreeCanTakeThem)
{
    const long id = saveNew(QStringLiteral("Тянут"), QStringLiteral("D-1"), 5);
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    select(docs, {id});
    EXPECT_TRUE(docs->MayStartDrag());
    docs->DeselectAllItems();
    EXPECT_FALSE(docs->MayStartDrag()) << "no row selected";
    select(docs, {id});
    extGetAppData()->m_dwMode |= 1;
    EXPECT_FALSE(docs->MayStartDrag()) << "read-only book";
    extGetAppData()->m_dwMode &= ~DWORD(1);
    page()->ShowTreePane(false);
    EXPECT_FALSE(docs->MayStartDrag()) << "tree pane hidden";
    page()->ShowTreePane(true);
    EXPECT_TRUE(docs->MayStartDrag());

    ASSERT_TRUE(DB_Operation_ToTrash(id));
    showVirtual(ID_VIEW_TRASH);
    ASSERT_GE(rowOf(id), 0);
    select(list(), {id});
    EXPECT_FALSE(list()->MayStartDrag()) << "the trash shown";
}

// The status bar's count and the caption tell what is shown: the recycle bin by its own name and
// its rows, one fewer after a restore; the reports tab its reports.
TEST_F(DocList, TheCountAndTheCaptionFollowTheViewShown)
{
    const auto count = [] {
        AfxGetApp()->OnIdle(0);
        return extGetMainFrame()->m_paneCount->text();
    };
    const long id = saveNew(QStringLiteral("В корзину"), QStringLiteral("T-8"), 8);
    ASSERT_TRUE(DB_Operation_ToTrash({id}));
    showVirtual(ID_VIEW_TRASH);
    ASSERT_TRUE(list()->IsTrashView());
    EXPECT_EQ(page()->Caption()->Caption(), QStringLiteral("Корзина"));
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    ASSERT_GE(rowOf(id), 0);
    const int inTrash = list()->Model()->RowCount();
    EXPECT_EQ(count(), QStringLiteral("Всего: %1").arg(inTrash));

    select(list(), {id});
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_TRASH_RESTORE, 0);
    EXPECT_EQ(rowOf(id), -1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(count(), QStringLiteral("Всего: %1").arg(inTrash - 1));

    // The reports tab counts its reports, whatever was shown before.
    showFirstFolder();
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    Pump();
    ASSERT_EQ(page()->Tabs()->ShownTab(), CTabView74::TabReports);
    EXPECT_EQ(count(), QStringLiteral("Всего: %1").arg(page()->Tabs()->ReportList()->Model()->RowCount()));
    EXPECT_GT(page()->Tabs()->ReportList()->Model()->RowCount(), 0);
}

// The count follows the list when it is filled or changes without any input of the user's: a
// save by a script adds a row and the pane says so after the queued events alone.
TEST_F(DocList, TheCountFollowsTheListWithoutInput)
{
    const auto shown = [] {
        Pump();
        return extGetMainFrame()->m_paneCount->text();
    };
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    AfxGetApp()->OnIdle(0);
    const long id = saveNew(QStringLiteral("Без мыши"), QStringLiteral("C-1"), 5);
    Pump();
    ASSERT_GE(rowOf(id), 0);
    EXPECT_EQ(shown(), QStringLiteral("Всего: %1").arg(list()->Model()->RowCount()));
}

// A change of the work period from its menu reads the open list anew at once.
TEST_F(DocList, AChangeOfTheWorkPeriodReloadsTheOpenList)
{
    const long id = saveNew(QStringLiteral("Сегодняшний"), QStringLiteral("W-1"), 3);
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    const int month = QDate::currentDate().month();
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_PERIOD_FIRST - 1 + month, 0);
    Pump();
    ASSERT_GE(rowOf(id), 0);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_PERIOD_FIRST + month % 12, 0); // another month
    Pump();
    EXPECT_EQ(rowOf(id), -1);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_PERIOD_FIRST - 1 + month, 0);
    Pump();
    EXPECT_GE(rowOf(id), 0);
}

// A clerk may neither take documents out of the bank's folder nor delete there: paste after cut
// and restore ask those rights before the book is asked and say no in the program's words, and
// emptying the recycle bin is the book's administrators' alone. Nothing moves. Restore is offered
// only in the recycle bin.
TEST_F(DocList, ClerksPasteRestoreAndEmptyTrashAskTheRightsFirst)
{
    m_probe.reset(); // it holds the demo's work area
    Stop();
    const BankRefusedBook book = SecuredBookWithoutBankRights(m_messages);
    ASSERT_FALSE(book.udl.isEmpty());
    const long bank = book.bank, purchases = 3, cut = book.inBank, trashed = book.trashed;
    ASSERT_TRUE(StartAs(book.udl, QStringLiteral("clerk"))) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_FALSE(extIsAdminMode());
    extGetMainFrame()->widget()->resize(1000, 700);
    extGetMainFrame()->widget()->show();
    Pump();
    m_messages.clear();
    const auto folderOf = [](long id) {
        COperationHash::Remove(id);
        return COperationHash::GetLoadedOperation(id)->m_folderId;
    };
    const auto enabled = [](CDocListCtrl* l, UINT id) {
        struct Probe : CCmdUI {
            bool on = false;
            void Enable(BOOL b) override { on = b; }
        } ui;
        ui.m_nID = id;
        l->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui.on;
    };

    ASSERT_TRUE(showFolder(bank));
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    ASSERT_GE(rowOf(cut), 0);
    select(docs, {cut});
    EXPECT_FALSE(enabled(docs, ID_TRASH_RESTORE)); // no restore outside the recycle bin
    docs->Cut();
    ASSERT_TRUE(showFolder(purchases));
    m_answers = {IDOK};
    list()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(folderOf(cut), bank);
    ASSERT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('\n'))); // no question first
    const QString denied = AccessLoadString(IDS_ACCESS_DENIED);
    EXPECT_EQ(m_messages[0], denied);

    showVirtual(ID_VIEW_TRASH);
    ASSERT_TRUE(list()->IsTrashView());
    ASSERT_GE(rowOf(trashed), 0);
    select(list(), {trashed});
    EXPECT_TRUE(enabled(list(), ID_TRASH_RESTORE));
    m_messages.clear();
    list()->SendMessage(WM_COMMAND, ID_TRASH_RESTORE, 0);
    EXPECT_GE(rowOf(trashed), 0);
    EXPECT_EQ(m_messages, QStringList{denied});
    m_messages.clear();
    m_answers = {IDOK};
    list()->SendMessage(WM_COMMAND, ID_DOC_EMPTY_TRASH, 0);
    EXPECT_EQ(m_messages, QStringList{denied});
    list()->Reload();
    EXPECT_GE(rowOf(trashed), 0);
    COperationHash::Remove(trashed);
    EXPECT_TRUE(COperationHash::GetLoadedOperation(trashed)->InTrash());
}

// Filing from the list's binders dialog, and by a drop on the binder window, with the binder's add
// right; the binder window lists the binder's documents and takes them out again.
TEST_F(DocList, FilesDocumentsInBinders)
{
    const long a = saveNew(QStringLiteral("Подшить А"), QStringLiteral("P-1"), 1);
    const long b = saveNew(QStringLiteral("Подшить Б"), QStringLiteral("P-2"), 2);
    const long binder = newBinder(QStringLiteral("Папка договоров"));
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();

    // The binders dialog: add (the selector is skipped: the binder is given), twice refused.
    {
        CDocBindersDlg dlg(a);
        whileModal([&] {
            EXPECT_TRUE(dlg.AddBinder(binder));
            EXPECT_FALSE(dlg.AddBinder(binder)); // already there: 28263
            EXPECT_EQ(dlg.list()->topLevelItemCount(), 1);
            dlg.OnOK();
        });
        dlg.DoModal();
        EXPECT_TRUE(dlg.m_inBinder);
        EXPECT_EQ(m_messages.value(0), CResources::LoadString(IDS_ALREADY_IN_BINDER));
    }
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_DocInBinder(a));

    CBinderWindow* window = CBinderWindow::CreateWindowFrame();
    window->show();
    window->ShowBinder(binder);
    EXPECT_EQ(CBinderWindow::CreateWindowFrame(), window); // one window, reused
    CBinderListCtrl* filed = window->List();
    EXPECT_GE(filed->FindRow(quint32(a)), 0);
    EXPECT_EQ(filed->FindRow(quint32(b)), -1);
    EXPECT_EQ(window->SendMessage(WM_ZEM_DRAGDROP, 6, 0), binder);

    // A drop without the add right shows the access message and files nothing.
    asUser();
    m_messages.clear();
    select(docs, {b});
    EXPECT_FALSE(window->DropDocuments(docs));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_DocInBinder(b));
    extGetAcl().EnableElement(etBinder, binder, ACL_COMMON_FLAGS(aclVisible | 0x100 | 0x200));
    EXPECT_TRUE(window->DropDocuments(docs));
    EXPECT_GE(filed->FindRow(quint32(b)), 0);
    EXPECT_EQ(docs->Model()->RowAt(rowOf(b)).state & 1, COperationHash::Find(b)->GetImage() & 1);
    EXPECT_TRUE(COperationHash::Find(b)->m_state & kOpInBinder);

    // The remove button follows the selection of the window's list.
    QAction* remove = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->data().toInt() == ID_BINDER_WINDOW_REMOVE)
                remove = a;
    ASSERT_NE(remove, nullptr);
    filed->DeselectAllItems();
    EXPECT_FALSE(remove->isEnabled());
    select(filed, {b});
    EXPECT_TRUE(remove->isEnabled());

    // Taken out of its only binder (the Delete key in the window's list), the document loses the
    // binder image in the document list; it stays where it was, not in the recycle bin.
    select(filed, {b});
    m_answers = {IDOK};
    m_messages.clear();
    filed->ReportView()->setFocus();
    QTest::keyClick(filed->ReportView(), Qt::Key_Delete);
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_CONFIRM_UNFILE)});
    EXPECT_EQ(filed->FindRow(quint32(b)), -1);
    ASSERT_NE(COperationHash::Find(b), nullptr) << "the document went to the recycle bin";
    EXPECT_FALSE(COperationHash::Find(b)->InTrash());
    EXPECT_FALSE(COperationHash::Find(b)->m_state & kOpInBinder);
    EXPECT_EQ(docs->Model()->RowAt(rowOf(b)).state, COperationHash::Find(b)->GetImage());
    window->hide();
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

// The creation commands in a folder view follow the folder's create right; the wizard lists the
// forms and, for a form without templates, finishes without one and opens the form.
TEST_F(DocList, NewDocumentWizardInAFolderWithItsRight)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    CDocListCtrl* docs = list();
    EXPECT_EQ(docs->m_view, ID_VIEW_FOLDERS);
    EXPECT_EQ(docs->m_element, folder);
    EXPECT_TRUE(CanCreateDocument(docs));
    asUser();
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    EXPECT_FALSE(CanCreateDocument(docs));
    asUser();
    EXPECT_TRUE(CanCreateDocument(docs));
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;

    // A form without templates: the second step offers no template and Finish runs the form
    // with the folder among its parameters.
    const QString file = TestFolder() + QStringLiteral("/wizard.zfm");
    // The caption tells the folder and the main tree's element the form was given.
    writeForm(file, QStringLiteral("\"Мастер \" & Map(\"2\") & \" \" & Map(\"4\") & \" \" & Map(\"5\")"));
    const long form = CreateFormItem(file, 0, QStringLiteral("Форма мастера"));
    ASSERT_NE(form, 0);
    QString ran;
    closeModalStarting(QStringLiteral("Мастер "), &ran);
    bool withoutChosen = false, withDisabled = false;
    QStringList listed;
    whileModal([&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        CWnd* sheet = CWnd::FromHandle(w);
        auto* forms = w->findChild<QTreeWidget*>();
        ASSERT_NE(forms, nullptr);
        for (int k = 0; k < forms->topLevelItemCount(); ++k) {
            listed << forms->topLevelItem(k)->text(0);
            if (forms->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == form)
                forms->setCurrentItem(forms->topLevelItem(k));
        }
        qobject_cast<QAbstractButton*>(sheet->GetDlgItemWidget(ID_WIZNEXT))->click();
        for (QAbstractButton* radio : w->findChildren<QAbstractButton*>()) {
            if (radio->text().contains(QStringLiteral("Без шаблона")))
                withoutChosen = radio->isChecked();
            if (radio->text().contains(QStringLiteral("шаблону")))
                withDisabled = !radio->isEnabled();
        }
        qobject_cast<QAbstractButton*>(sheet->GetDlgItemWidget(ID_WIZFINISH))->click();
    });
    RunNewDocumentWizard(folder);
    EXPECT_TRUE(listed.contains(QStringLiteral("Форма мастера"))) << qPrintable(listed.join(QLatin1Char('|')));
    EXPECT_TRUE(withoutChosen);
    EXPECT_TRUE(withDisabled);
    EXPECT_EQ(ran, QStringLiteral("Мастер %1 %2 %1").arg(folder).arg(long(etFolder)));

    // A template's CreateDocument tells its form the template, whatever the tree shows.
    const long bound = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон мастера"), GUID_NULL);
    ASSERT_NE(bound, 0);
    FULL_TEMPLATE_INFO record;
    record.ID = bound;
    ASSERT_EQ(record.DB_Load(), LoadResultLoaded);
    record.FormID = form;
    ASSERT_TRUE(record.DB_Save());
    ran.clear();
    closeModalStarting(QStringLiteral("Мастер "), &ran);
    ASSERT_EQ(run(QStringLiteral("Set d = Workarea.Template(%1).CreateDocument").arg(bound)), "");
    EXPECT_EQ(ran, QStringLiteral("Мастер 0 %1 %2").arg(long(etTemplate)).arg(bound));
    RemoveFormItem(form);
}

// Edit (30965) opens the operation editor also for a document with a form, where Open runs the
// form; a copy pasted from the list of a done document is not done.
TEST_F(DocList, EditOpensTheEditorAndAPastedCopyIsNotDone)
{
    const QString file = TestFolder() + QStringLiteral("/edit.zfm");
    writeForm(file, QStringLiteral("\"Форма изменения\""));
    const long form = CreateFormItem(file, 0, QStringLiteral("Форма изменения"));
    ASSERT_NE(form, 0);
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long id = saveNew(QStringLiteral("С формой"), QStringLiteral("F-1"), 10);
    ASSERT_EQ(run(QStringLiteral("o.FormID = %1 : o.Done = True : ok = o.Save").arg(form)), "");
    ASSERT_EQ(eval(QStringLiteral("ok & \" \" & o.Done")), "True True");
    ASSERT_TRUE(DB_Operation_Move({id}, folder));
    COperationHash::Remove(id);
    list()->Reload();
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    ASSERT_GE(rowOf(id), 0);
    select(list(), {id});
    QString opened;
    whileModal([&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        if (auto* sheet = dynamic_cast<COperationPS*>(CWnd::FromHandlePermanent(modal))) {
            opened = QStringLiteral("editor");
            sheet->PressButton(IDCANCEL);
        } else {
            opened = modal->windowTitle();
            modal->close();
        }
    });
    list()->SendMessage(WM_COMMAND, ID_DOC_EDIT, 0);
    Pump();
    EXPECT_EQ(opened, QStringLiteral("editor"));

    const std::vector<quint32> before = [this] {
        std::vector<quint32> keys;
        for (int row = 0; row < list()->Model()->RowCount(); ++row)
            keys.push_back(list()->Model()->RowAt(row).key);
        return keys;
    }();
    select(list(), {id});
    list()->Copy();
    m_answers = {IDOK};
    list()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    long copy = 0;
    for (int row = 0; row < list()->Model()->RowCount(); ++row)
        if (std::find(before.begin(), before.end(), list()->Model()->RowAt(row).key) == before.end())
            copy = long(list()->Model()->RowAt(row).key);
    ASSERT_NE(copy, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    for (long k : {id, copy})
        COperationHash::Remove(k);
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->DoneState(), 2);
    EXPECT_EQ(COperationHash::GetLoadedOperation(copy)->DoneState(), 1);
    EXPECT_EQ(COperationHash::GetLoadedOperation(copy)->m_folderId, folder);
    RemoveFormItem(form);
}

// "Изменить" from the list's menu edits the whole document, also when the list alone has read it
// (its header, not its rows): the sheet shows the stored row, and OK after a new name keeps the
// row and the sum in the book.
TEST_F(DocList, EditFromTheMenuOfAFreshListKeepsTheRows)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long id = saveNew(QStringLiteral("Из списка"), QStringLiteral("L-1"), 700, folder);
    COperationHash::Remove(id);
    list()->Reload();
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    ASSERT_GE(rowOf(id), 0);
    ASSERT_FALSE(COperationHash::GetOperation(id)->IsLoaded()) << "the list read the whole document";
    select(list(), {id});
    const auto old = AfxSetPopupMenuHook([](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == ID_DOC_EDIT && a->isEnabled())
                return a;
        return nullptr;
    });
    QString debit, sum;
    whileModal([&] {
        auto* sheet = dynamic_cast<COperationPS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        debit = sheet->m_trans.Grid().GetCellText(QPoint(2, 0));
        sheet->SetActivePage(0);
        sum = sheet->m_general.GetDlgItemText(3027);
        sheet->m_general.SetDlgItemText(1045, QStringLiteral("Из списка, исправлено"));
        AfxGetApp()->OnIdle(0);
        EXPECT_TRUE(sheet->PressButton(IDOK));
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(list(), &event);
    Pump();
    AfxSetPopupMenuHook(old);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(debit.contains(QStringLiteral("62"))) << qPrintable(debit);
    EXPECT_EQ(sum, extFormatSum(COleCurrency(700, 0), false));
    COperationHash::Remove(id);
    const COperation* stored = COperationHash::GetLoadedOperation(id);
    EXPECT_EQ(stored->m_name, QStringLiteral("Из списка, исправлено"));
    EXPECT_EQ(stored->m_sum, COleCurrency(700, 0));
    ASSERT_EQ(stored->ListCount(), 1);
    EXPECT_EQ(stored->m_lists[0]->SlotCount(), 1) << "an empty row was added to the document";
}

// A new operation typed into the editor from the list's command is saved in the shown folder
// and appears in the list (that shows operations too).
TEST_F(DocList, NewOperationFromTheListIsSaved)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    whileModal([&] {
        auto* sheet = dynamic_cast<COperationPS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        CTransactionGrid& grid = sheet->m_trans.Grid();
        grid.SetCellText(QPoint(2, 0), QStringLiteral("50"));
        grid.SetCellText(QPoint(2, 1), QStringLiteral("51"));
        grid.SetCellText(QPoint(3, 0), QStringLiteral("1500.25"));
        sheet->SetActivePage(0);
        sheet->m_general.SetDlgItemText(1045, QStringLiteral("Внесение в кассу"));
        AfxGetApp()->OnIdle(0); // as after the user's typing: OK is enabled once there is a change
        EXPECT_TRUE(sheet->PressButton(IDOK));
    });
    list()->SendMessage(WM_COMMAND, ID_DOC_NEW_OPERATION, 0);
    Pump();
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    long id = 0;
    for (int row = 0; row < list()->Model()->RowCount(); ++row)
        if (list()->Model()->RowAt(row).texts[2] == QStringLiteral("Внесение в кассу"))
            id = long(list()->Model()->RowAt(row).key);
    ASSERT_NE(id, 0);
    COperation* op = COperationHash::GetLoadedOperation(id);
    EXPECT_EQ(op->m_folderId, folder);
    EXPECT_EQ(op->m_sum, COleCurrency::FromDouble(1500.25));
}

// Types into a reference field and ends with Enter, which looks the text up.
void typeAndTake(CWnd* page, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(page->GetDlgItemWidget(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
    edit->setModified(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
}

// Properties on a folder in the tree opens its sheet; a template found by a typed fragment is
// written with the card, a form chosen later puts the template out, and the document list's new
// document is then made with what the folder names.
TEST_F(DocList, FolderSheetBindsTheTemplateOrFormOfNewDocuments)
{
    const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Папка со свойствами"), GUID_NULL);
    ASSERT_NE(folder, 0);
    const long tml = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон для папки со свойствами"), GUID_NULL);
    ASSERT_NE(tml, 0);
    const QString file = FreshTestFolder(QStringLiteral("folder-form")) + QStringLiteral("/folder-sheet-form.zfm");
    writeForm(file, QStringLiteral("\"Папка \" & Map(\"2\")"));
    const long form = CreateFormItem(file, 0, QStringLiteral("Форма для папки со свойствами"));
    ASSERT_NE(form, 0);
    ASSERT_TRUE(showFolder(folder));
    FULL_FOLDER_INFO stored;
    stored.ID = folder;

    QString caption, shown;
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& sheet) {
        caption = sheet.GetWindowText();
        CPropertyPage* general = sheet.GetPage(0);
        general->SetDlgItemText(1036, QStringLiteral("ПСВ"));
        EXPECT_FALSE(ShowsPicture(FieldPicture(general->GetDlgItemWidget(IDC_FOLDER_TEMPLATE)))) << "no template yet";
        typeAndTake(general, IDC_FOLDER_TEMPLATE, QStringLiteral("для папки со св"));
        shown = general->GetDlgItemText(IDC_FOLDER_TEMPLATE);
        EXPECT_TRUE(ShowsPicture(FieldPicture(general->GetDlgItemWidget(IDC_FOLDER_TEMPLATE))));
        picture(sheet.GetSafeHwnd(), QStringLiteral("folder_sheet"));
        sheet.PressButton(IDOK);
    });
    page()->Tree()->ShowProperties();
    EXPECT_EQ(caption, QStringLiteral("Элемент %1").arg(folder));
    EXPECT_EQ(shown, QStringLiteral("Шаблон для папки со свойствами"));
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Tag.toQString(), QStringLiteral("ПСВ"));
    EXPECT_EQ(stored.TemplateID, tml);
    EXPECT_EQ(stored.FormID, 0);

    // A new document in the folder is the template's: the editor opens with it.
    QString editorTemplate;
    onDialog<COperationPS>([&](COperationPS& sheet) {
        editorTemplate = sheet.m_general.GetDlgItemText(11083);
        sheet.PressButton(IDCANCEL);
    });
    list()->SendMessage(WM_COMMAND, ID_DOC_NEW, 0);
    Pump();
    EXPECT_EQ(editorTemplate, QStringLiteral("Шаблон для папки со свойствами"));

    // A text no template bears is refused and keeps the template; a form then replaces it.
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& sheet) {
        CPropertyPage* general = sheet.GetPage(0);
        m_messages.clear();
        typeAndTake(general, IDC_FOLDER_TEMPLATE, QStringLiteral("нет такого шаблона"));
        EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('|')));
        typeAndTake(general, IDC_FOLDER_FORM, QStringLiteral("для папки со св"));
        EXPECT_TRUE(ShowsPicture(FieldPicture(general->GetDlgItemWidget(IDC_FOLDER_FORM))));
        EXPECT_FALSE(ShowsPicture(FieldPicture(general->GetDlgItemWidget(IDC_FOLDER_TEMPLATE)))) << "put out";
        shown =
            general->GetDlgItemText(IDC_FOLDER_TEMPLATE) + QLatin1Char('|') + general->GetDlgItemText(IDC_FOLDER_FORM);
        sheet.PressButton(IDOK);
    });
    EXPECT_TRUE(CElementRegistry::GetFolderNode(folder)->ShowProperties());
    EXPECT_EQ(shown, QStringLiteral("|Форма для папки со свойствами"));
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.TemplateID, 0);
    EXPECT_EQ(stored.FormID, form);

    bool formRan = false;
    closeModalTitled(QStringLiteral("Папка %1").arg(folder), &formRan);
    list()->SendMessage(WM_COMMAND, ID_DOC_NEW, 0);
    Pump();
    EXPECT_TRUE(formRan);

    // Cancel writes nothing.
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& sheet) {
        sheet.GetPage(0)->SetDlgItemText(1036, QStringLiteral("Отменено"));
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(CElementRegistry::GetFolderNode(folder)->ShowProperties());
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Tag.toQString(), QStringLiteral("ПСВ"));
    RemoveFormItem(form);
    QFile::remove(file);
}

// Properties on a binder or a group of binders: the caption of its type, the card written and
// the cached object following; a binder that another user deleted says so and opens nothing.
TEST_F(DocList, BinderSheetWritesTheCard)
{
    SHORT_BINDER_INFO group;
    group.Name = QStringLiteral("Подшивки отдела");
    group.Type = 0;
    ASSERT_TRUE(group.DB_CreateNew(0, GUID_NULL));
    const long binder = newBinder(QStringLiteral("Подшивка со свойствами"));
    struct Case {
        long id;
        QString caption;
    };
    for (const Case& c : {Case{group.ID, QStringLiteral("Свойства группы подшивок %1").arg(group.ID)},
                          Case{binder, QStringLiteral("Свойства подшивки %1").arg(binder)}}) {
        QString caption;
        onDialog<CHCPropertySheet>([&](CHCPropertySheet& sheet) {
            caption = sheet.GetWindowText();
            sheet.GetPage(0)->SetDlgItemText(1036, QStringLiteral("Тег %1").arg(c.id));
            sheet.GetPage(0)->SetDlgItemText(3008, QStringLiteral("Описание"));
            picture(sheet.GetSafeHwnd(), QStringLiteral("binder_sheet_%1").arg(c.id == binder));
            sheet.PressButton(IDOK);
        });
        CNode* node = CElementRegistry::GetBinderNode(c.id);
        EXPECT_TRUE(node->ShowProperties());
        EXPECT_EQ(caption, c.caption);
        FULL_BINDER_INFO stored;
        stored.ID = c.id;
        ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
        EXPECT_EQ(stored.Tag.toQString(), QStringLiteral("Тег %1").arg(c.id));
        EXPECT_EQ(stored.Memo.toQString(), QStringLiteral("Описание"));
        EXPECT_EQ(node->m_tag, QStringLiteral("Тег %1").arg(c.id)) << "the cached object follows";
    }
    ASSERT_TRUE(SHORT_BINDER_INFO::DB_Delete(binder));
    m_messages.clear();
    EXPECT_FALSE(ShowBinderProperties(binder));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Подшивка не найдена")});
}

// The frame's new chart of accounts runs the new-chart dialog; the chart goes to the book and the
// open account tree shows it under its top item, selected.
TEST_F(DocList, NewChartOfAccountsFromTheFrameJoinsTheTree)
{
    RegisterElementSheets();
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_ACCOUNTS, 0);
    Pump();
    CComTreeView* tree = page()->Tree();
    ASSERT_EQ(tree->KindType(), etAccount);
    const CShellCommand* command = extFindShellCommand(ID_NEW_ACCOUNT_PLAN);
    ASSERT_TRUE(command && command->run);
    onDialog<CAccountDlgNewPlan>([](CAccountDlgNewPlan& dlg) {
        dlg.SetDlgItemText(1045, QStringLiteral("Налоговый план"));
        dlg.SetDlgItemText(1037, QStringLiteral("НП-%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000));
        dlg.OnOK();
    });
    command->run();
    Pump();
    QTreeWidgetItem* current = tree->currentItem();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->parent(), tree->Root());
    const long id = tree->ItemId(current);
    FULL_ACCOUNT_INFO stored;
    stored.ID = id;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Name.toQString(), QStringLiteral("Налоговый план"));
    EXPECT_EQ(stored.Type, -1) << "a chart of accounts";
}

// Site.Selected answers the documents selected in the document list, in selection order.
TEST_F(DocList, SiteSelectedAnswersTheSelectedDocuments)
{
    const long a = saveNew(QStringLiteral("Выбор 1"), QStringLiteral("S-1"), 1);
    const long b = saveNew(QStringLiteral("Выбор 2"), QStringLiteral("S-2"), 2);
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    select(docs, {b, a});
    ASSERT_EQ(run(QStringLiteral("Set S = Workarea.Site")), "");
    EXPECT_EQ(eval(QStringLiteral("S.Selected.Count & \" \" & S.Selected(1).ID & \" \" & S.Selected(2).ID")),
              QStringLiteral("2 %1 %2").arg(b).arg(a).toStdString());
    // With the journal's tab shown the document list is not what the user sees.
    page()->Tabs()->SelectTab(CTabView74::TabJournal);
    if (page()->Tabs()->ShownTab() == CTabView74::TabJournal) {
        EXPECT_EQ(eval(QStringLiteral("S.Selected.Count")), "0");
        page()->Tabs()->SelectTab(CTabView74::TabDocuments);
        EXPECT_EQ(eval(QStringLiteral("S.Selected.Count")), "2");
    } else {
        ADD_FAILURE() << "the journal's tab is not offered here";
    }
    docs->DeselectAllItems();
    EXPECT_EQ(eval(QStringLiteral("S.Selected.Count")), "0");
}

// Attached files of a folder: added with a bare name or the full path, opened through the
// desktop only as an existing file, removed from the book without touching the file.
TEST_F(DocList, AttachedFilesAddOpenRemove)
{
    const QString path = TestFolder() + QStringLiteral("/attached note.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1048576, 'x'));
    file.close();
    ASSERT_NE(showFirstFolder(), 0);
    auto* files = dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->Kind(), etFolder);
    const int before = files->Model()->RowCount();
    files->AddFiles({path}, true, false);
    ASSERT_EQ(files->Model()->RowCount(), before + 1);
    const long id = long(files->Model()->RowAt(before).key);
    EXPECT_EQ(files->Elem(id)->path, path);
    EXPECT_EQ(files->Elem(id)->sizeText, QStringLiteral("1024.0 KB")); // exactly 1 MiB stays in KB
    EXPECT_EQ(ExternalSizeText(1048577), QStringLiteral("1.0 MB"));
    files->Reload(); // the book keeps it
    ASSERT_GE(files->FindRow(quint32(id)), 0);

    // The date column sorts the files by their times, the older first, then back.
    const QString older = TestFolder() + QStringLiteral("/older note.txt");
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 28), QTime(4, 5)), QFileDevice::FileModificationTime));
    }
    files->AddFiles({older}, true, false);
    const quint32 olderKey = files->Model()->RowAt(files->Model()->RowCount() - 1).key;
    for (const bool descending : {false, true}) {
        files->OnHeaderClick(5);
        EXPECT_EQ(files->FindRow(olderKey) < files->FindRow(quint32(id)), !descending);
    }
    files->DeselectAllItems();
    files->SelectRow(files->FindRow(olderKey));
    m_answers = {IDOK};
    files->OnDelete();

    static QStringList opened;
    opened.clear();
    const auto keep = ShellOpenHook();
    ShellOpenHook() = [](const QString& full) {
        opened << full;
        return true;
    };
    OpenExternalFile(path);
    EXPECT_EQ(opened, QStringList{path});
    m_messages.clear();
    OpenExternalFile(TestFolder() + QStringLiteral("/missing; rm -rf x.txt")); // no such file: never handed on
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(m_messages.size(), 1);
    ShellOpenHook() = keep;

    files->DeselectAllItems();
    files->SelectRow(files->FindRow(quint32(id)));
    m_answers = {IDOK};
    files->OnDelete();
    EXPECT_EQ(files->FindRow(quint32(id)), -1);
    files->Reload();
    EXPECT_EQ(files->FindRow(quint32(id)), -1);
    EXPECT_TRUE(QFile::exists(path));
}

// Each attachment shows its file's icon: the program's own kinds their fixed pictures, a kind the
// desktop knows its icon, taken once per extension, and an unknown kind none.
// A file whose full path is longer than a stored path holds is not attached with its path cut
// (which would lead to another file or none): Add says so once and attaches the others.
TEST_F(DocList, AFileWhosePathTheBookCannotKeepWholeIsNotAttached)
{
    QString folder = TestFolder();
    for (const char16_t letter : {u'а', u'б'}) {
        folder += QLatin1Char('/') + QString(100, QChar(letter));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QStringList paths = {folder + QStringLiteral("/длинный путь.txt"),
                               TestFolder() + QStringLiteral("/короткий.txt")};
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_GT(paths[0].size(), 255);
    ASSERT_NE(showFirstFolder(), 0);
    CExtListCtrl* list = files();
    const int before = list->Model()->RowCount();
    for (const QString& path : paths) {
        whileModal([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->selectFile(QFileInfo(path).fileName());
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == CResources::LoadString(IDS_KEEP_FULL_PATH))
                    box->setChecked(true);
            static_cast<QDialog*>(dialog)->accept();
        });
        m_messages.clear();
        list->SendMessage(WM_COMMAND, ID_ATTACH_ADD, 0);
        Pump();
        if (path == paths[0]) {
            ASSERT_EQ(m_messages.size(), 1);
            EXPECT_TRUE(m_messages[0].contains(path)) << qPrintable(m_messages[0]);
            EXPECT_EQ(list->Model()->RowCount(), before);
        } else {
            EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
            ASSERT_EQ(list->Model()->RowCount(), before + 1);
            EXPECT_EQ(list->Elem(long(list->Model()->RowAt(before).key))->path, path);
        }
    }
}

TEST_F(DocList, AttachmentsShowTheirFilesIcons)
{
    ASSERT_NE(showFirstFolder(), 0);
    auto* files = dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList());
    ASSERT_NE(files, nullptr);
    const QString folder = FreshTestFolder(QStringLiteral("icons"));
    const auto imageOf = [&](const QString& name) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        files->AddFiles({path}, true, false);
        return files->Model()->RowAt(files->Model()->RowCount() - 1).image;
    };
    EXPECT_EQ(imageOf(QStringLiteral("module.zvb")), 4);
    EXPECT_EQ(imageOf(QStringLiteral("page.zsh")), 3);
    const int text = imageOf(QStringLiteral("a.txt"));
    EXPECT_GT(text, 4);
    EXPECT_EQ(imageOf(QStringLiteral("b.txt")), text);
    EXPECT_NE(imageOf(QStringLiteral("c.pdf")), text);
    EXPECT_EQ(imageOf(QStringLiteral("unknown.qqz")), 0);
}

// The program's own files among the attachments open in its own managers, not the desktop's: a
// script module runs; the edit command opens a module in the script editor and refuses a
// compiled one with its message.
TEST_F(DocList, AttachedModulesRunAndEditInTheProgram)
{
    const QString module = TestFolder() + QStringLiteral("/attached.zvb");
    const QString compiled = TestFolder() + QStringLiteral("/attached.zvc");
    for (const QString& path : {module, compiled}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MsgBox \"attached module ran\"\n");
    }
    ASSERT_NE(showFirstFolder(), 0);
    auto* files = dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList());
    ASSERT_NE(files, nullptr);
    const int before = files->Model()->RowCount();
    files->AddFiles({module, compiled}, true, false);
    ASSERT_EQ(files->Model()->RowCount(), before + 2);
    const long moduleId = long(files->Model()->RowAt(before).key);
    const long compiledId = long(files->Model()->RowAt(before + 1).key);
    static QStringList desktop;
    desktop.clear();
    const auto keep = ShellOpenHook();
    ShellOpenHook() = [](const QString& full) {
        desktop << full;
        return true;
    };
    const auto selectOnly = [&](long id) {
        files->DeselectAllItems();
        files->SelectRow(files->FindRow(quint32(id)));
    };

    selectOnly(moduleId);
    m_messages.clear();
    files->SendMessage(WM_COMMAND, ID_ATTACH_OPEN, 0);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("attached module ran")});
    EXPECT_TRUE(desktop.isEmpty());

    const auto editing = editingInTheScriptEditor;
    const auto editable = [&] {
        struct Probe : CCmdUI {
            bool on = false;
            void Enable(BOOL b) override { on = b; }
        } ui;
        ui.m_nID = ID_ATTACH_EDIT;
        files->OnCmdMsg(ID_ATTACH_EDIT, CN_UPDATE_COMMAND_UI, &ui);
        return ui.on;
    };
    // Editing the program's files is a design right: outside design mode even the
    // administrator's command is off and does nothing.
    EXPECT_FALSE(editable());
    files->SendMessage(WM_COMMAND, ID_ATTACH_EDIT, 0);
    EXPECT_FALSE(editing(module));
    extGetAppData()->m_bDesignMode = true;
    EXPECT_TRUE(editable());
    files->SendMessage(WM_COMMAND, ID_ATTACH_EDIT, 0);
    EXPECT_TRUE(editing(module));
    selectOnly(compiledId);
    m_messages.clear();
    files->SendMessage(WM_COMMAND, ID_ATTACH_EDIT, 0);
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_COMPILED_ITEM_READ_ONLY)});
    EXPECT_FALSE(editing(compiled));
    EXPECT_TRUE(desktop.isEmpty());
    ShellOpenHook() = keep;
    extGetScriptEditManager()->CloseAllOwned();
}

// The attachments' context menu follows the selection: nothing, one file, several, or one that
// the program edits itself; through it a module opens in the script editor and a file is shared
// with every element of the kind.
TEST_F(DocList, TheAttachmentsContextMenuReachesEditAndShare)
{
    ASSERT_NE(showFirstFolder(), 0);
    ASSERT_NE(files(), nullptr);
    const long note = attachNew(QStringLiteral("menu note.txt"), "x");
    const long module = attachNew(QStringLiteral("menu.zvb"), "MsgBox \"menu module\"\n");
    extGetAppData()->m_bDesignMode = true;
    const auto select = [&](std::initializer_list<long> ids) {
        files()->DeselectAllItems();
        if (ids.size() > 1)
            files()->SelectAll();
        else if (ids.size() == 1)
            files()->SelectRow(files()->FindRow(quint32(*ids.begin())));
    };
    QStringList offered;
    UINT choose = 0;
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (const UINT id = AfxActionId(a)) {
                offered << QString::number(id) + (a->isEnabled() ? "" : "-");
                if (id == choose)
                    chosen = a;
            }
        return chosen;
    });
    const auto popUp = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), files()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(files(), &event);
    };
    struct Case {
        std::initializer_list<long> selected;
        int state;
        QStringList offered;
    };
    const QString one = QStringLiteral("30972 57635 57634 31024 31063 33014");
    for (const Case& k : {Case{{}, 0, {"30971", "57637-", "33117"}}, Case{{note}, 1, one.split(u' ')},
                          Case{{note, module}, 2, {"57635", "57634", "31024", "33117"}},
                          Case{{module}, 3, {"30972", "30981", "57635", "57634", "31024", "31063", "33014"}}}) {
        select(k.selected);
        EXPECT_EQ(files()->GetContextMenuState(), k.state);
        popUp();
        EXPECT_EQ(offered, k.offered) << k.state;
    }

    choose = ID_ATTACH_EDIT;
    select({module});
    popUp();
    EXPECT_TRUE(editingInTheScriptEditor(TestFolder() + QStringLiteral("/menu.zvb")));
    extGetScriptEditManager()->CloseAllOwned();

    choose = ID_ATTACH_SHARE;
    select({note});
    popUp();
    EXPECT_GE(files()->Elem(note)->kind, 100);
    popUp();
    EXPECT_TRUE(offered.contains(QStringLiteral("31063-"))) << "shared once";
    AfxSetPopupMenuHook(old);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// A clerk edits the program's attached files only with the book's design right (entry 4, flag
// 2): without it the edit command is refused in the program's words and nothing opens; with it the
// module opens in the script editor.
TEST_F(DocList, ClerksEditAttachedModulesOnlyWithTheDesignRight)
{
    ASSERT_NE(showFirstFolder(), 0);
    ASSERT_NE(files(), nullptr);
    const long id = attachNew(QStringLiteral("clerk.zvb"), "MsgBox \"clerk's module\"\n");
    const QString module = TestFolder() + QStringLiteral("/clerk.zvb");
    files()->DeselectAllItems();
    files()->SelectRow(files()->FindRow(quint32(id)));
    extGetAppData()->m_bDesignMode = true;
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF & ~0x2));

    m_messages.clear();
    files()->SendMessage(WM_COMMAND, ID_ATTACH_EDIT, 0);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Доступ запрещен!")});
    EXPECT_FALSE(editingInTheScriptEditor(module));

    extGetAcl().EnableElement(etDatabase, 4, acl0002);
    m_messages.clear();
    files()->SendMessage(WM_COMMAND, ID_ATTACH_EDIT, 0);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(editingInTheScriptEditor(module));
    extGetScriptEditManager()->CloseAllOwned();
}

// Attachments cut in one folder's list move to another folder on paste, after the question;
// copied ones are copied and stay where they were.
TEST_F(DocList, CutOrCopiedAttachmentsPasteIntoAnotherElement)
{
    const QString path = TestFolder() + QStringLiteral("/contract.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const long cash = showFirstFolder();
    const long bank = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Вложения"), GUID_NULL);
    ASSERT_NE(bank, 0);
    const auto files = [&] { return dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList()); };
    ASSERT_TRUE(showFolder(cash));
    ASSERT_NE(files(), nullptr);
    const int before = files()->Model()->RowCount();
    files()->AddFiles({path}, true, false);
    ASSERT_EQ(files()->Model()->RowCount(), before + 1);
    const long id = long(files()->Model()->RowAt(before).key);
    const auto mark = [&](UINT command) {
        files()->DeselectAllItems();
        files()->SelectRow(files()->FindRow(quint32(id)));
        files()->SendMessage(WM_COMMAND, command, 0);
    };
    mark(ID_EDIT_CUT); // cut

    ASSERT_TRUE(showFolder(bank));
    m_answers = {IDCANCEL};
    files()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(files()->FindRow(quint32(id)), -1);
    m_answers = {IDOK};
    m_messages.clear();
    files()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_CONFIRM_MOVE_FILES).arg(1)});
    ASSERT_GE(files()->FindRow(quint32(id)), 0);
    EXPECT_TRUE(files()->CutMarks().empty());
    ASSERT_TRUE(showFolder(cash));
    EXPECT_EQ(files()->FindRow(quint32(id)), -1);

    ASSERT_TRUE(showFolder(bank));
    mark(ID_EDIT_COPY); // copy
    ASSERT_TRUE(showFolder(cash));
    m_answers = {IDOK};
    files()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(files()->Model()->RowCount(), before + 1); // the copy, a new attachment
    ASSERT_TRUE(showFolder(bank));
    EXPECT_GE(files()->FindRow(quint32(id)), 0);
}

// Attachments dragged from a folder's list onto another folder of the tree: moved, or copied with
// Ctrl as the desktop's drag copies; a move asks the shown folder's right to let them go (0x8000)
// and a clerk without it is refused in the program's words, nothing moved.
TEST_F(DocList, AttachmentsDraggedOntoAnotherFolderMoveOrCopyWithCtrl)
{
    const long cash = showFirstFolder();
    const long bank = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Куда тянут"), GUID_NULL);
    ASSERT_NE(bank, 0);
    ASSERT_TRUE(showFolder(cash));
    ASSERT_NE(files(), nullptr);
    const long id = attachNew(QStringLiteral("dragged.txt"));
    const auto attachedTo = [](long folder) {
        CGArray<SHORT_EXTERNAL_INFO> rows;
        EXPECT_TRUE(DB_External_Load(etFolder, folder, rows));
        std::vector<long> ids;
        for (const SHORT_EXTERNAL_INFO& r : rows)
            if (r.Name.toQString() == QStringLiteral("dragged.txt"))
                ids.push_back(r.ID);
        return ids;
    };
    // Drags the attachment's row from the list onto the bank folder's item of the tree.
    const auto drag = [&](Qt::KeyboardModifiers modifiers) {
        files()->DeselectAllItems();
        files()->SelectRow(files()->FindRow(quint32(id)));
        const int row = files()->FindRow(quint32(id));
        std::unique_ptr<QMimeData> data(files()->Model()->mimeData({files()->Model()->index(row, 0)}));
        CComTreeView* tree = page()->Tree();
        QTreeWidgetItem* target = nullptr;
        for (int k = 0; k < tree->Root()->childCount(); ++k)
            if (tree->ItemId(tree->Root()->child(k)) == bank)
                target = tree->Root()->child(k);
        ASSERT_NE(target, nullptr);
        const QPoint at = tree->visualItemRect(target).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &move);
        ASSERT_TRUE(move.isAccepted()) << "the bank folder takes the attachment";
        QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &drop);
        Pump();
    };

    ASSERT_NO_FATAL_FAILURE(drag(Qt::ControlModifier));
    EXPECT_EQ(attachedTo(cash), std::vector<long>{id}) << "a copy leaves the attachment where it was";
    ASSERT_EQ(attachedTo(bank).size(), 1u);
    EXPECT_NE(attachedTo(bank)[0], id);
    EXPECT_GE(files()->FindRow(quint32(id)), 0);

    // A clerk whose folders keep their documents and files.
    extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible | acl0002 | acl1000 | acl2000 | acl4000);
    extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF));
    m_messages.clear();
    ASSERT_NO_FATAL_FAILURE(drag({}));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Доступ запрещен!")});
    EXPECT_EQ(attachedTo(cash), std::vector<long>{id});
    EXPECT_GE(files()->FindRow(quint32(id)), 0);

    extGetAcl().EnableElement(etFolder, 0, acl8000);
    m_messages.clear();
    ASSERT_NO_FATAL_FAILURE(drag({}));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(attachedTo(cash).empty()) << "moved out";
    EXPECT_EQ(attachedTo(bank).size(), 2u);
    EXPECT_EQ(files()->FindRow(quint32(id)), -1);
}

// The element find dialog finds agents by name and by code, lists them and selects the first;
// ElementFinder.Browse opens it for the finder's kind.
TEST_F(DocList, ElementFindDialogFindsByNameAndCode)
{
    struct Case {
        int field;
        int comparison;
        const char* value;
        bool found;
    };
    const Case cases[] = {{0, 0, "Ростелеком", true}, {0, 2, "ООО «Альфа", true}, {0, 1, "нет такого имени", false}};
    for (const Case& c : cases) {
        CFindDialog dlg(etAgent);
        bool results = false;
        long selected = 0;
        whileModal([&] {
            dlg.SetCondition(0, c.field, c.comparison, QString::fromUtf8(c.value));
            dlg.OnFind();
            results = dlg.InResults();
            selected = dlg.SelectedId();
            dlg.EndDialog(IDCANCEL);
        });
        m_messages.clear();
        dlg.DoModal();
        EXPECT_EQ(results, c.found) << c.value;
        EXPECT_EQ(selected != 0, c.found) << c.value;
    }
    // No condition at all: 28501.
    {
        CFindDialog dlg(etAccount);
        whileModal([&] {
            dlg.OnFind();
            dlg.EndDialog(IDCANCEL);
        });
        m_messages.clear();
        dlg.DoModal();
        EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_NO_CONDITIONS)});
    }
    // By the account code: the field list of accounts has the code second.
    {
        CFindDialog dlg(etAccount);
        QStringList codes;
        whileModal([&] {
            dlg.SetCondition(0, 1, 1, QStringLiteral("62"));
            dlg.OnFind();
            for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
                codes << dlg.list()->topLevelItem(k)->text(1);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_TRUE(codes.contains(QStringLiteral("62"))) << qPrintable(codes.join(QLatin1Char('|')));
    }
    QString title;
    whileModal([&] {
        title = QApplication::activeModalWidget()->windowTitle();
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
    });
    EXPECT_EQ(run(QStringLiteral("Workarea.ElementFinder(3).Browse 0")), "");
    EXPECT_TRUE(title.contains(CResources::LoadString(23123))) << qPrintable(title);
}

// ElementFinder.Browse opens a dialog of its own on the finder's state: the script's condition in
// the first row and its results listed; what the user searches there is the finder's afterwards,
// whichever button closed the dialog. A finder of forms is not made in this version.
TEST_F(DocList, ElementFinderBrowseStartsFromTheFinderAndGivesItsStateBack)
{
    ASSERT_EQ(run(QStringLiteral("Set f = Workarea.ElementFinder(3)\n"
                                 "f.AddCriteria \"NAME\", \"*like*\", \"Ростелеком\"\nfound = f.Find")),
              "");
    ASSERT_EQ(eval(QStringLiteral("found & \" \" & f.Elems.Count")), "True 1");
    QString value, status;
    int rows = -1;
    onDialog<CFindDialog>([&](CFindDialog& dlg) {
        value = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(kFindValueIds[0]))->text();
        rows = dlg.list()->topLevelItemCount();
        status = dlg.Status();
        dlg.OnNewSearch();
        dlg.SetCondition(0, 0, 2, QStringLiteral("ООО"));
        dlg.OnFind();
        dlg.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(run(QStringLiteral("f.Browse 0")), "");
    EXPECT_EQ(value, QStringLiteral("Ростелеком"));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(status, QStringLiteral("Найдено: 1"));
    ASSERT_EQ(run(QStringLiteral("n = 0\nFor Each x In f.Elems\n If Left(x.Name, 3) = \"ООО\" Then n = n + 1\nNext")),
              "");
    EXPECT_EQ(eval(QStringLiteral("(n = f.Elems.Count) & \" \" & (n > 1)")), "True True");
    EXPECT_EQ(eval(QStringLiteral("E(\"Set x = Workarea.ElementFinder(15)\")")), "10000");
}

// Ctrl+F in the element tree opens the find dialog of the tree's kind; its bar switches the
// results between list and report view and opens the found element's properties; "Перейти"
// selects the found element in the tree, its group opened on the way.
TEST_F(DocList, CtrlFInTheTreeFindsAnElementAndGoesToIt)
{
    RegisterElementSheets();
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Искомые"), GUID_NULL);
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("ООО «Иголка»"), GUID_NULL);
    ASSERT_TRUE(group && agent);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_AGENTS, 0);
    Pump();
    CComTreeView* tree = page()->Tree();
    tree->setCurrentItem(tree->Root());
    tree->setFocus();
    QString title, status;
    bool report = false, list = false, propertiesEnabled = false;
    long shown = 0;
    onDialog<CFindDialog>([&](CFindDialog& dlg) {
        title = dlg.GetWindowText();
        dlg.SetCondition(0, 0, 1, QStringLiteral("ООО «Иголка»"));
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDC_FIND_RUN))->click();
        status = dlg.Status();
        CFlatToolBar& bar = dlg.Bar().ToolBar();
        ASSERT_NE(bar.FindButton(ID_LIKE_LIST_VIEW), nullptr);
        report = bar.FindButton(ID_LIKE_TABLE_VIEW)->isChecked();
        bar.FindButton(ID_LIKE_LIST_VIEW)->click();
        list = bar.FindButton(ID_LIKE_LIST_VIEW)->isChecked() && dlg.list()->isHeaderHidden();
        propertiesEnabled = bar.FindButton(ID_PROPERTIES)->isEnabled();
        QWidget* finder = QApplication::activeModalWidget();
        whileModal([&] {
            QWidget* sheet = QApplication::activeModalWidget();
            shown = sheet && sheet != finder ? 1 : 0;
            if (auto* d = qobject_cast<QDialog*>(sheet); d && sheet != finder)
                d->reject();
        });
        bar.FindButton(ID_PROPERTIES)->click();
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDC_FIND_GOTO))->click();
        dlg.EndDialog(IDCANCEL);
    });
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    EXPECT_TRUE(title.contains(CResources::LoadString(23123))) << qPrintable(title);
    EXPECT_EQ(status, QStringLiteral("Найдено: 1"));
    EXPECT_TRUE(report) << "the results come as a table";
    EXPECT_TRUE(list) << "the list button shows the names alone";
    EXPECT_TRUE(propertiesEnabled);
    EXPECT_EQ(shown, 1) << "the properties button opened no sheet";
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->ItemId(tree->currentItem()), agent);
    EXPECT_EQ(tree->ItemId(tree->currentItem()->parent()), group);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The element find dialog is as tall as what it shows: one, two or three condition rows, then the
// results, its buttons below them. The results come sorted rising by name; a click on the name's
// header turns them, and the next search (Ctrl+F again) keeps the user's order.
TEST_F(DocList, ElementFindFitsItsRowsAndKeepsTheUsersOrder)
{
    for (const char* name : {"ООО «Вега»", "ООО «Арго»", "ООО «Сатурн»"})
        ASSERT_NE(SHORT_AGENT_INFO::DB_CreateNew(0, 1, QString::fromUtf8(name), GUID_NULL), 0);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_AGENTS, 0);
    Pump();
    CComTreeView* tree = page()->Tree();
    tree->setCurrentItem(tree->Root());
    tree->setFocus();
    const auto dlu = [](CFindDialog& dlg, int units) {
        QRect r(0, 0, 0, units);
        dlg.MapDialogRect(r);
        return r.height();
    };
    const auto names = [](CFindDialog& dlg) {
        QStringList texts;
        for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
            texts << dlg.list()->topLevelItem(k)->text(0);
        return texts;
    };
    const auto click = [](CFindDialog& dlg, int id) {
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(id))->click();
    };
    struct Shape {
        int height, buttons, expected, expectedButtons;
    };
    std::vector<Shape> shapes;
    const auto shape = [&](CFindDialog& dlg, int units) {
        shapes.push_back(
            {dlg.m_hWnd->height(), dlg.GetDlgItemWidget(IDCANCEL)->y(), dlu(dlg, units), dlu(dlg, units - 19)});
    };
    QStringList first, clicked, again;
    onDialog<CFindDialog>([&](CFindDialog& dlg) {
        shape(dlg, 61);
        click(dlg, IDC_FIND_MORE);
        shape(dlg, 98);
        click(dlg, IDC_FIND_MORE);
        shape(dlg, 135);
        click(dlg, IDC_FIND_FEWER);
        shape(dlg, 61);
        dlg.SetCondition(0, 0, 2, QStringLiteral("ООО «"));
        click(dlg, IDC_FIND_RUN);
        shape(dlg, 150);
        first = names(dlg);
        QHeaderView* header = dlg.list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        clicked = names(dlg);
        click(dlg, IDC_FIND_NEW);
        shape(dlg, 61);
        dlg.EndDialog(IDCANCEL);
    });
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    onDialog<CFindDialog>([&](CFindDialog& dlg) {
        dlg.SetCondition(0, 0, 2, QStringLiteral("ООО «"));
        click(dlg, IDC_FIND_RUN);
        again = names(dlg);
        dlg.EndDialog(IDCANCEL);
    });
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    Pump();
    ASSERT_EQ(shapes.size(), 6u) << "Ctrl+F opened no find dialog";
    for (size_t k = 0; k < shapes.size(); ++k) {
        EXPECT_EQ(shapes[k].height, shapes[k].expected) << "shape " << k;
        EXPECT_EQ(shapes[k].buttons, shapes[k].expectedButtons) << "shape " << k;
    }
    ASSERT_GE(first.size(), 3);
    QStringList rising = first;
    std::sort(rising.begin(), rising.end());
    EXPECT_EQ(first, rising) << qPrintable(first.join(QLatin1Char('|')));
    QStringList falling = rising;
    std::reverse(falling.begin(), falling.end());
    EXPECT_EQ(clicked, falling) << qPrintable(clicked.join(QLatin1Char('|')));
    EXPECT_EQ(again, falling) << "the next search forgot the user's order";
}

// The document's sheet: the administrator's new name and tag reach the book and the cached
// operation; OK without a change writes nothing; without the folder's edit right the page only
// shows, its caption says so, and nothing is written. Operation.ShowProps opens the same sheet.
TEST_F(DocList, DocumentSheetWritesBackWithTheFolderRight)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long id = saveNew(QStringLiteral("Акт сверки"), QStringLiteral("7"), 100, folder);
    const auto stored = [id] {
        OPERATION_PROP_INFO info;
        info.ID = id;
        EXPECT_EQ(info.DB_Load(), LoadResultLoaded);
        return info.Name.toQString() + QLatin1Char('|') + info.Tag.toQString();
    };
    const auto edit = [](const QString& name, bool* enabled = nullptr, QString* caption = nullptr) {
        onDialog<CHCPropertySheet>([=](CHCPropertySheet& sheet) {
            auto* page = dynamic_cast<CDocumentPP1*>(sheet.GetPage(0));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(sheet.GetPageCount(), 3); // the document, its parameters, its facts
            if (enabled) {
                auto* field = qobject_cast<QLineEdit*>(page->GetDlgItemWidget(1045));
                ASSERT_NE(field, nullptr);
                *enabled = !field->isReadOnly();
            }
            if (caption)
                *caption = sheet.GetWindowText();
            if (!name.isEmpty()) {
                page->SetDlgItemText(1045, name);
                page->SetDlgItemText(1036, QStringLiteral("АС"));
            }
            sheet.PressButton(IDOK);
        });
    };
    edit(QStringLiteral("Акт сверки за март"));
    EXPECT_TRUE(ShowDocumentProperties(id));
    EXPECT_EQ(stored(), QStringLiteral("Акт сверки за март|АС"));
    EXPECT_EQ(COperationHash::GetOperation(id)->m_name, QStringLiteral("Акт сверки за март"));
    edit(QString());
    EXPECT_FALSE(ShowDocumentProperties(id)); // nothing changed, nothing written

    asUser();
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible); // may view, may not change
    bool enabled = true;
    QString caption;
    edit(QStringLiteral("Чужое имя"), &enabled, &caption);
    EXPECT_FALSE(ShowDocumentProperties(id));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(caption.endsWith(CResources::LoadString(IDS_READ_ONLY_SUFFIX))) << qPrintable(caption);
    EXPECT_EQ(stored(), QStringLiteral("Акт сверки за март|АС"));

    onDialog<CHCPropertySheet>([](CHCPropertySheet& sheet) { sheet.PressButton(IDCANCEL); });
    EXPECT_EQ(run(QStringLiteral("Workarea.Operation(%1).ShowProps").arg(id)), "");
}

// The selection dialog opens on the requested folder and hands back the chosen document; a
// cancelled choice still hands back the kind the user switched to; the link map links the
// document chosen through it to its centre.
TEST_F(DocList, DocumentSelectionChoosesAndTheLinkMapLinksThroughIt)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long invoice = saveNew(QStringLiteral("Счет на выбор"), QStringLiteral("11"), 10, folder);
    const long waybill = saveNew(QStringLiteral("Накладная на выбор"), QStringLiteral("12"), 20, folder);
    // As the user chooses: a click on the document's row, then OK (which the click enables).
    const auto choose = [](CDocSelectDlg& dlg, long id) {
        QTreeWidget* docs = dlg.list();
        for (int k = 0; k < docs->topLevelItemCount(); ++k)
            if (docs->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == id)
                QTest::mouseClick(docs->viewport(), Qt::LeftButton, {},
                                  docs->visualItemRect(docs->topLevelItem(k)).center());
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDOK))->click();
        if (dlg.widget()->isVisible())
            dlg.EndDialog(IDCANCEL); // OK stayed disabled
    };

    DOC_SELECT_PARAMS request;
    request.ElementID = folder;
    QStringList names;
    bool okBefore = true;
    onDialog<CDocSelectDlg>([&](CDocSelectDlg& dlg) {
        EXPECT_EQ(CElementTreeItems::ItemId(dlg.tree()->currentItem()), folder);
        for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
            names << dlg.list()->topLevelItem(k)->text(0);
        okBefore = dlg.GetDlgItem(IDOK)->IsWindowEnabled();
        picture(dlg.widget(), QStringLiteral("document_selection"));
        choose(dlg, waybill);
    });
    ASSERT_TRUE(SelectDocument(request));
    EXPECT_EQ(request.DocumentID, waybill);
    EXPECT_FALSE(okBefore); // nothing chosen yet
    EXPECT_TRUE(names.contains(QStringLiteral("Счет на выбор")) && names.contains(QStringLiteral("Накладная на выбор")))
        << qPrintable(names.join(QLatin1Char(',')));

    onDialog<CDocSelectDlg>([](CDocSelectDlg& dlg) {
        dlg.SetKind(etBinder);
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(SelectDocument(request));
    EXPECT_EQ(request.Kind, etBinder);
    EXPECT_EQ(request.ElementID, 0);
    EXPECT_EQ(request.DocumentID, waybill);

    ASSERT_TRUE(CLinkMapDialog::SelectDocumentHook());
    onDialog<CLinkMapDialog>([&](CLinkMapDialog& map) {
        EXPECT_TRUE(map.CanLink());
        onDialog<CDocSelectDlg>([&](CDocSelectDlg& dlg) {
            dlg.SetKind(etFolder);
            CTreePath path;
            ASSERT_TRUE(iDBCollectPath(folder, etFolder, path));
            dlg.SendMessage(WM_ZEM_SELECTPATH, kSelectPathMark, LPARAM(&path));
            choose(dlg, invoice);
        });
        map.LinkToSelected();
        map.EndDialog(IDOK);
    });
    CLinkMapDialog::ShowForOperation(waybill);
    EXPECT_EQ(COperationHash::GetOperation(invoice)->m_link, waybill);
}

// Find in the document selection dialog: the found rows show the document's kind and state,
// the results bar opens the found document's properties, and "Перейти" shows the document in the
// selection dialog's own tree and list (not the main window's). The dialog keeps its width.
TEST_F(DocList, DocumentFindGoesToTheSelectionDialogItWasOpenedFrom)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const QString number = QStringLiteral("Н%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const long found = saveNew(QStringLiteral("Найденный документ"), number, 10, folder);
    DOC_SELECT_PARAMS request;
    request.Kind = etBinder;
    int image = -1, state = -1, width = 0;
    QString status;
    bool report = false, properties = false, sheet = false;
    long inSource = 0, sourceFolder = 0;
    onDialog<CDocSelectDlg>([&](CDocSelectDlg& select) {
        onDialog<CFindDocDialog>([&](CFindDocDialog& find) {
            find.dialogWidget()->resize(find.dialogWidget()->width() + 120, find.dialogWidget()->height());
            width = find.dialogWidget()->width();
            find.SetDlgItemText(IDC_FIND_VALUE_1, number);
            qobject_cast<QAbstractButton*>(find.GetDlgItemWidget(IDC_FIND_RUN))->click();
            status = find.Status();
            QTreeWidgetItem* row = find.list()->topLevelItem(0);
            ASSERT_NE(row, nullptr);
            image = row->data(0, CFindDocDialog::kImageRole).toInt();
            state = row->data(0, CFindDocDialog::kStateRole).toInt();
            CFlatToolBar& bar = find.Bar().ToolBar();
            ASSERT_NE(bar.FindButton(ID_PROPERTIES), nullptr);
            report = bar.FindButton(ID_LIKE_TABLE_VIEW)->isChecked();
            properties = bar.FindButton(ID_PROPERTIES)->isEnabled();
            QWidget* finder = QApplication::activeModalWidget();
            whileModal([&] {
                QWidget* w = QApplication::activeModalWidget();
                sheet = w && w != finder;
                if (auto* d = qobject_cast<QDialog*>(w); d && w != finder)
                    d->reject();
            });
            bar.FindButton(ID_PROPERTIES)->click();
            qobject_cast<QAbstractButton*>(find.GetDlgItemWidget(IDC_FIND_GOTO))->click();
            find.EndDialog(IDCANCEL);
        });
        qobject_cast<QAbstractButton*>(select.GetDlgItemWidget(ID_FIND_DOCUMENTS))->click();
        sourceFolder = CElementTreeItems::ItemId(select.tree()->currentItem());
        inSource = select.SelectedDocument();
        select.EndDialog(IDCANCEL);
    });
    SelectDocument(request);
    EXPECT_EQ(status, QStringLiteral(" Найдено: 1"));
    EXPECT_EQ(image, 3) << "an operation without a form";
    EXPECT_EQ(state, eval(QStringLiteral("Workarea.Operation(%1).Done").arg(found)) == "True" ? 0 : 2)
        << "a done document shows no state";
    EXPECT_TRUE(report);
    EXPECT_TRUE(properties);
    EXPECT_TRUE(sheet) << "the properties button opened nothing";
    EXPECT_EQ(request.Kind, etFolder) << "the go-to shows the folders";
    EXPECT_EQ(sourceFolder, folder);
    EXPECT_EQ(inSource, found);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    // The next one opens as wide as this one was left.
    int widthAgain = 0;
    onDialog<CFindDocDialog>([&](CFindDocDialog& find) {
        widthAgain = find.dialogWidget()->width();
        find.EndDialog(IDCANCEL);
    });
    ShowFindDocuments();
    EXPECT_EQ(widthAgain, width);
}

// The reports tab of a folder: the standard rows first, then the definitions the book keeps for
// it, each of the kind its file's extension says. Opening a row runs its report by that kind: a
// module, a sheet, a user dialog, a form, any other file through the desktop, and a chess report
// through the report library. Offering a report for
// every folder gives it the second image; deleting it leaves the book without it.
TEST_F(DocList, ReportListShowsTheReportsAndRunsEachKind)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    auto* reports = dynamic_cast<CRepListCtrl*>(page()->Tabs()->ReportList());
    ASSERT_NE(reports, nullptr);

    const QString dir = TestFolder();
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // Module files are ANSI text.
    const QString module = write(QStringLiteral("модуль.zvb"),
                                 QStringEncoder("windows-1251")(QStringLiteral("MsgBox \"Отчет модуля\"\r\n")));
    const QString notes = write(QStringLiteral("notes.txt"), "text");
    const QString form = dir + QStringLiteral("/форма.zfm");
    writeForm(form, QStringLiteral("\"Отчет-форма\""));
    const QString sheet = dir + QStringLiteral("/таблица.zsh");
    {
        auto* book = dynamic_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(book->OnSaveDocument(sheet));
        extGetSheetManager()->CloseBook(book);
    }
    const QString dialog = dir + QStringLiteral("/диалог.zdg");
    {
        auto* doc = new CDialogDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n  Dialog.Caption = \"Отчет-диалог\"\r\nEnd Sub\r\n");
        ASSERT_TRUE(doc->OnSaveDocument(dialog));
        doc->ExternalRelease();
    }
    reports->AddFiles({module, notes, form, sheet, dialog}, true, false);
    SHORT_REPORT_INFO chess;
    chess.Name = QStringLiteral("Шахматка папки");
    chess.Type = 20;
    chess.RepX = SHORT_REPORT_INFO::ElementType2RepX(etFolder);
    chess.KindID = folder;
    ASSERT_TRUE(chess.DB_CreateNewExternal(QString()));
    reports->Reload();

    CListModel* rows = reports->Model();
    ASSERT_GE(rows->RowCount(), 8);
    EXPECT_EQ(rows->RowAt(0).key, 0u);
    EXPECT_EQ(rows->RowAt(0).texts[1], CResources::LoadString(IDS_STD_REPORT_DOCLIST));
    EXPECT_EQ(rows->RowAt(1).texts[1], CResources::LoadString(IDS_STD_REPORT_SUBLIST));
    std::map<QString, long> byName;
    for (int r = 2; r < rows->RowCount(); ++r)
        byName[rows->RowAt(r).texts[1]] = long(rows->RowAt(r).key);
    const std::pair<const char*, short> kinds[] = {{"модуль", 13},  {"notes", 15},  {"форма", 19},
                                                   {"таблица", 12}, {"диалог", 18}, {"Шахматка папки", 20}};
    for (const auto& [name, kind] : kinds) {
        const long id = byName[QString::fromUtf8(name)];
        ASSERT_NE(reports->Elem(id), nullptr) << name;
        EXPECT_EQ(reports->Elem(id)->kind, kind) << name;
    }
    extGetMainFrame()->widget()->grab().save(QStringLiteral("pictures/reports_tab.png"));

    const auto open = [&](const char* name) {
        reports->DeselectAllItems();
        reports->SelectRow(reports->FindRow(quint32(byName[QString::fromUtf8(name)])));
        reports->OnOpen();
        Pump();
    };
    m_messages.clear();
    open("модуль");
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Отчет модуля")});

    static QStringList shellOpened;
    shellOpened.clear();
    const auto keepShell = ReportShellOpenHook();
    ReportShellOpenHook() = [](const QString& full) {
        shellOpened << full;
        return true;
    };
    open("notes");
    ReportShellOpenHook() = keepShell;
    EXPECT_EQ(shellOpened, QStringList{notes});
    bool formRan = false;
    closeModalTitled(QStringLiteral("Отчет-форма"), &formRan);
    open("форма");
    EXPECT_TRUE(formRan);

    open("таблица");
    bool sheetOpen = false;
    for (CSheetDoc* book : extGetSheetManager()->OpenBooks())
        if (QFileInfo(book->GetPathName()) == QFileInfo(sheet)) {
            sheetOpen = true;
            extGetSheetManager()->CloseBook(book);
        }
    EXPECT_TRUE(sheetOpen);

    QString caption;
    whileModal([&] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        caption = shown->windowTitle();
        shown->close();
    });
    open("диалог");
    EXPECT_EQ(caption, QStringLiteral("Отчет-диалог"));

    const auto reportWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<ReportWindow*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    const int before = reportWindows();
    open("Шахматка папки");
    EXPECT_EQ(reportWindows(), before + 1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    extGetReportManager()->CloseAllOwned();

    const long moduleId = byName[QStringLiteral("модуль")];
    reports->DeselectAllItems();
    reports->SelectRow(reports->FindRow(quint32(moduleId)));
    reports->OnForAll();
    EXPECT_GE(reports->Elem(moduleId)->type, 100);
    EXPECT_EQ(rows->RowAt(reports->FindRow(quint32(moduleId))).image, ReportImage(13, 100));
    m_answers = {IDOK};
    reports->OnDelete();
    EXPECT_EQ(reports->FindRow(quint32(moduleId)), -1);
    reports->Reload();
    EXPECT_EQ(reports->FindRow(quint32(moduleId)), -1);
    EXPECT_TRUE(QFile::exists(module));

    // Clicks on the names' caption sort the reports by name in the user's collation, case
    // ignored, one way and back; the standard reports stay first.
    const auto placeOf = [&](const char* name) { return reports->FindRow(quint32(byName[QString::fromUtf8(name)])); };
    for (const bool descending : {false, true}) {
        reports->OnHeaderClick(1);
        EXPECT_EQ(reports->SortDescending(), descending);
        EXPECT_EQ(rows->RowAt(0).key, 0u);
        EXPECT_EQ(rows->RowAt(1).key, 0u);
        EXPECT_EQ(placeOf("диалог") < placeOf("таблица"), !descending);
        EXPECT_EQ(placeOf("таблица") < placeOf("форма"), !descending);
        EXPECT_EQ(placeOf("форма") < placeOf("Шахматка папки"), !descending);
    }
}

// Reports go to another folder as the user sends them: cut or copy from the context menu and
// paste in the other folder (after the question), or a drag onto its item in the tree (a copy
// with Ctrl); a report offered for every folder stays where it is. One report goes to the
// favorites from the menu. The add-ins hear of the list before it fills and may open a standard
// report by its name.
TEST_F(DocList, ReportsMoveCopyAndGoToTheFavoritesAsTheUserSendsThem)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long other = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Папка для отчётов"), GUID_NULL);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(showFolder(folder)); // the tree read anew, the new folder in it
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    auto* reports = dynamic_cast<CRepListCtrl*>(page()->Tabs()->ReportList());
    ASSERT_NE(reports, nullptr);
    CComTreeView* tree = page()->Tree();
    const auto itemOf = [&](long id) -> QTreeWidgetItem* {
        for (int k = 0; k < tree->Root()->childCount(); ++k)
            if (tree->ItemId(tree->Root()->child(k)) == id)
                return tree->Root()->child(k);
        return nullptr;
    };
    ASSERT_NE(itemOf(other), nullptr);
    // The folder chosen in the tree, as a click chooses it.
    const auto show = [&](long id) {
        tree->setCurrentItem(itemOf(id));
        tree->AnnounceNow();
        Pump();
    };
    QStringList files;
    for (const char* name : {"вырезанный.txt", "скопированный.txt", "перетащенный.txt"}) {
        QFile f(TestFolder() + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        files << f.fileName();
    }
    reports->AddFiles(files, true, false);
    const auto idOf = [&](const char* name) -> long {
        for (int r = 0; r < reports->Model()->RowCount(); ++r)
            if (reports->Model()->RowAt(r).texts[1] == QString::fromUtf8(name))
                return long(reports->Model()->RowAt(r).key);
        return 0;
    };
    const long cut = idOf("вырезанный"), copied = idOf("скопированный"), dragged = idOf("перетащенный");
    ASSERT_TRUE(cut && copied && dragged);
    // The names of the reports the book keeps for a folder.
    const auto namesOf = [](long element) {
        struct Rows : DBC_REPORT_QUERY {
            QStringList names;
            void OnRow(const SHORT_REPORT_INFO& row) override
            {
                if (row.RepX < 100)
                    names << row.Name.toQString();
            }
        } rows;
        EXPECT_TRUE(rows.Query(etFolder, element));
        rows.names.sort();
        return rows.names;
    };

    UINT choose = 0;
    QStringList offered;
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (const UINT id = AfxActionId(a)) {
                offered << QString::number(id) + (a->isEnabled() ? "" : "-");
                if (id == choose && a->isEnabled())
                    chosen = a;
            }
        return chosen;
    });
    const auto menuCommand = [&](UINT command, std::initializer_list<long> selected) {
        reports->DeselectAllItems();
        for (long id : selected)
            reports->ReportView()->selectionModel()->select(reports->Model()->index(reports->FindRow(quint32(id)), 1),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        choose = command;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), reports->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(reports, &event);
        Pump();
    };

    menuCommand(ID_EDIT_CUT, {cut});
    show(other);
    m_messages.clear();
    m_answers = {IDOK};
    menuCommand(ID_EDIT_PASTE, {});
    EXPECT_TRUE(offered.contains(QString::number(ID_EDIT_PASTE))) << qPrintable(offered.join(u' '));
    EXPECT_EQ(m_messages.value(0), QStringLiteral("Вы действительно хотите переместить 1 отчет(ов)?"));
    EXPECT_EQ(namesOf(other), QStringList{QStringLiteral("вырезанный")});
    EXPECT_GE(reports->FindRow(quint32(cut)), 0) << "the list is filled again";

    show(folder);
    menuCommand(ID_EDIT_COPY, {copied});
    show(other);
    m_answers = {IDOK};
    menuCommand(ID_EDIT_PASTE, {});
    EXPECT_EQ(namesOf(other), (QStringList{QStringLiteral("вырезанный"), QStringLiteral("скопированный")}));
    EXPECT_EQ(namesOf(folder).count(QStringLiteral("скопированный")), 1);
    EXPECT_EQ(namesOf(folder).count(QStringLiteral("вырезанный")), 0);

    // Drags the report's row onto the other folder's item of the tree.
    show(folder);
    const auto drag = [&](long id, Qt::KeyboardModifiers modifiers) {
        reports->DeselectAllItems();
        reports->SelectRow(reports->FindRow(quint32(id)));
        const int row = reports->FindRow(quint32(id));
        ASSERT_GE(row, 0);
        std::unique_ptr<QMimeData> data(reports->Model()->mimeData({reports->Model()->index(row, 0)}));
        ASSERT_NE(data, nullptr);
        const QPoint at = tree->visualItemRect(itemOf(other)).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &move);
        ASSERT_TRUE(move.isAccepted()) << "the other folder takes the report";
        QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &drop);
        Pump();
    };
    ASSERT_NO_FATAL_FAILURE(drag(dragged, Qt::ControlModifier));
    EXPECT_EQ(namesOf(other).count(QStringLiteral("перетащенный")), 1);
    EXPECT_GE(reports->FindRow(quint32(dragged)), 0) << "a copy stays";
    ASSERT_NO_FATAL_FAILURE(drag(dragged, {}));
    EXPECT_EQ(namesOf(other).count(QStringLiteral("перетащенный")), 2);
    EXPECT_EQ(reports->FindRow(quint32(dragged)), -1) << "a moved report leaves the list";
    EXPECT_EQ(namesOf(folder).count(QStringLiteral("перетащенный")), 0);
    // Offered for every folder: it is not dragged away.
    reports->DeselectAllItems();
    reports->SelectRow(reports->FindRow(quint32(copied)));
    reports->OnForAll();
    ASSERT_GE(reports->Elem(copied)->type, 100);
    ASSERT_NO_FATAL_FAILURE(drag(copied, {}));
    EXPECT_GE(reports->FindRow(quint32(copied)), 0);

    const long chosen = FAVORITES_INFO::DB_CreateNew(0, 1, QStringLiteral("Избранные отчёты"));
    ASSERT_NE(chosen, 0);
    onDialog<CAddToFavoritesDocDialog>([](CAddToFavoritesDocDialog& dlg) {
        const QList<QTreeWidgetItem*> found =
            dlg.tree()->findItems(QStringLiteral("Избранные отчёты"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        dlg.tree()->setCurrentItem(found[0]);
        dlg.OnOK();
    });
    menuCommand(ID_DOC_TO_FAVORITES, {copied});
    struct Favorites : DBC_REPORT_QUERY {
        std::vector<long> ids;
        void OnRow(const SHORT_REPORT_INFO& row) override { ids.push_back(row.ID); }
    } favorites;
    ASSERT_TRUE(favorites.Query(ElementType(etFavorites), chosen));
    EXPECT_EQ(std::count(favorites.ids.begin(), favorites.ids.end(), copied), 1);
    AfxSetPopupMenuHook(old);

    // An add-in hears of the folder's list, and of the standard report opened by its name.
    CAddInsManager& addIns = CAddInsManager::GetManager();
    ASSERT_EQ(addIns.RegisterAddIn(QStringLiteral(ZEM_TEST_ADDIN_A)), ADDIN_REGISTERED);
    struct Unregister {
        CAddInsManager& addIns;
        ~Unregister()
        {
            while (addIns.GetCount() > 0)
                addIns.Remove(0);
            addIns.Clear();
        }
    } unregister{addIns};
    reports->Reload();
    // Its own row among the standard ones, which opens through it by its name.
    int own = -1, standard = -1;
    for (int r = 0; r < reports->Model()->RowCount(); ++r)
        if (reports->Model()->RowAt(r).texts[1] == QStringLiteral("Отчёт A"))
            own = r;
        else if (standard < 0)
            standard = r;
    ASSERT_GE(own, 0);
    ASSERT_GE(standard, 0);
    EXPECT_EQ(reports->Model()->RowAt(own).key, 0u);
    EXPECT_EQ(reports->Model()->RowAt(own).texts[2], QStringLiteral("от надстройки"));
    reports->DeselectAllItems();
    reports->SelectRow(own);
    reports->OnOpen();
    reports->DeselectAllItems();
    reports->SelectRow(standard);
    ASSERT_EQ(reports->Model()->RowAt(standard).key, 0u);
    reports->OnOpen();
    Pump();
    extGetReportManager()->CloseAllOwned();
    COleDispatchDriver addIn(addIns.GetAddIn(0));
    QString calls;
    addIn.GetProperty(100, VT_BSTR, &calls); // the test add-in's record of its calls
    EXPECT_TRUE(calls.contains(QStringLiteral("5(%1,0,0,").arg(folder))) << qPrintable(calls);
    EXPECT_FALSE(calls.contains(QStringLiteral("5(%1,0,0,0);").arg(folder))) << "a handle of the list";
    EXPECT_TRUE(calls.contains(QStringLiteral("6(Отчёт A);"))) << qPrintable(calls);
    EXPECT_TRUE(calls.contains(QStringLiteral("6(%1);").arg(reports->Model()->RowAt(standard).texts[1])))
        << qPrintable(calls);
}

// The standard reports of the chart, its accounts and a template: the chart (and the accounts'
// root, which stands for the default chart) offers the trial balance and the chess sheet, an
// account its card, analyses and ledgers with the cash book on a cash account, a template its
// register.
// The trial balance opens in a report window.
// Documents chosen in the list go to the favorites folder picked in the dialog; a folder gone
// meanwhile (another user deleted it) is reported once, not once per document.
TEST_F(DocList, SelectedDocumentsGoToTheFavoritesAndAFolderGoneIsReportedOnce)
{
    const std::vector<long> ids = {saveNew(QStringLiteral("Избранный 1"), QStringLiteral("F-1"), 1),
                                   saveNew(QStringLiteral("Избранный 2"), QStringLiteral("F-2"), 2),
                                   saveNew(QStringLiteral("Избранный 3"), QStringLiteral("F-3"), 3)};
    showVirtual(ID_VIEW_ALL_DOCUMENTS);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    const auto old = AfxSetPopupMenuHook([](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == ID_DOC_TO_FAVORITES && a->isEnabled())
                return a;
        return nullptr;
    });
    const auto toFavorites = [&](const QString& folderName, bool goneMeanwhile) {
        select(docs, ids);
        ASSERT_EQ(docs->SelectedIds().size(), ids.size());
        onDialog<CAddToFavoritesDocDialog>([=](CAddToFavoritesDocDialog& dlg) {
            const QList<QTreeWidgetItem*> found =
                dlg.tree()->findItems(folderName, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            dlg.tree()->setCurrentItem(found[0]);
            if (goneMeanwhile) {
                ASSERT_TRUE(FAVORITES_INFO::DB_Delete(long(found[0]->data(0, Qt::UserRole).toLongLong())));
            }
            dlg.OnOK();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), docs->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(docs, &event);
        Pump();
    };

    // The root holds no documents of its own: with no folder yet nothing can be chosen; the first
    // folder comes chosen.
    const auto offered = [&] {
        QString first;
        bool rootRefused = false;
        select(docs, ids);
        onDialog<CAddToFavoritesDocDialog>([&](CAddToFavoritesDocDialog& dlg) {
            QWidget* ok = dlg.GetDlgItemWidget(IDOK);
            if (QTreeWidgetItem* current = dlg.tree()->currentItem(); current && ok->isEnabled())
                first = current->text(0);
            dlg.tree()->setCurrentItem(dlg.tree()->topLevelItem(0));
            rootRefused = !ok->isEnabled();
            dlg.EndDialog(IDCANCEL);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), docs->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(docs, &event);
        Pump();
        return std::pair{first, rootRefused};
    };
    EXPECT_EQ(offered(), std::pair(QString(), true));
    const long kept = FAVORITES_INFO::DB_CreateNew(0, 0, QStringLiteral("Избранное"));
    ASSERT_NE(kept, 0);
    EXPECT_EQ(offered(), std::pair(QStringLiteral("Избранное"), true));
    m_messages.clear();
    toFavorites(QStringLiteral("Избранное"), false);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    struct Favorites : DBC_OPERATIONS {
        std::vector<long> ids;
        void OnRow(SHORT_OPERATION_INFO row) override { ids.push_back(row.ID); }
    } favorites;
    OPERATION_QUERY_INFO query;
    query.Kind = etFavorites;
    query.ID = kept;
    query.DateFrom = COleDateTime(1900, 1, 1, 0, 0, 0);
    query.DateTo = COleDateTime(2100, 1, 1, 0, 0, 0);
    query.AllDocs = true;
    ASSERT_TRUE(favorites.Query(query));
    std::sort(favorites.ids.begin(), favorites.ids.end());
    EXPECT_EQ(favorites.ids, ids);

    ASSERT_NE(FAVORITES_INFO::DB_CreateNew(0, 0, QStringLiteral("Удалённое")), 0);
    m_messages.clear();
    toFavorites(QStringLiteral("Удалённое"), true);
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    AfxSetPopupMenuHook(old);
}

TEST_F(DocList, ReportListOffersTheStandardReportsOfChartsAccountsAndTemplates)
{
    showFirstFolder();
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    auto* reports = dynamic_cast<CRepListCtrl*>(page()->Tabs()->ReportList());
    ASSERT_NE(reports, nullptr);
    const auto shown = [&](long view, long id) {
        CUpdateHint hint;
        hint.command = view;
        hint.value = id;
        reports->OnViewNotify(HINT_SELECTION, &hint);
        QStringList names;
        for (int r = 0; r < reports->Model()->RowCount(); ++r)
            if (!reports->Model()->RowAt(r).key)
                names << reports->Model()->RowAt(r).texts[1];
        return names;
    };
    const auto text = [](UINT id) { return CResources::LoadString(id); };
    CDBSysParams* sys = extGetSysParams();
    ASSERT_NE(sys->DefaultPlan, 0);
    const QStringList chartRows{text(IDS_STD_REPORT_BALANCE), text(IDS_STD_REPORT_CHESS)};
    EXPECT_EQ(shown(ID_VIEW_ACCOUNTS, 0), chartRows);
    EXPECT_EQ(reports->Model()->RowAt(1).image, 2); // the chart's reports have pictures of their own
    EXPECT_EQ(shown(ID_VIEW_ACCOUNTS, sys->DefaultPlan), chartRows);

    // An account that the book names neither cash nor bank (51 is its bank account).
    const long account = AccountIdByCode(QStringLiteral("57"), 0);
    ASSERT_NE(account, 0);
    ASSERT_FALSE(sys->IsAccountBank(account));
    const bool wasCash = sys->IsAccountCash(account);
    sys->CashAccounts.SetAt(account);
    const QStringList accountRows{text(IDS_STD_REPORT_CARD),     text(IDS_STD_REPORT_ANALYSIS),
                                  text(IDS_STD_REPORT_TURNOVER), text(IDS_STD_REPORT_SUBLIST),
                                  text(IDS_STD_REPORT_CROSS),    text(IDS_STD_REPORT_LEDGER),
                                  text(IDS_STD_REPORT_CASH)};
    EXPECT_EQ(shown(ID_VIEW_ACCOUNTS, account), accountRows);
    EXPECT_EQ(StdReportKindOf(etAccount, account, text(IDS_STD_REPORT_CASH)), 9);
    EXPECT_EQ(StdReportKindOf(etAccount, account, text(IDS_STD_REPORT_CARD)), 108);
    EXPECT_EQ(StdReportKindOf(etAccount, account, text(IDS_STD_REPORT_CROSS)), 105);
    EXPECT_EQ(StdReportKindOf(etAccount, account, text(IDS_STD_REPORT_BALANCE)), -1);
    if (!wasCash) {
        CSet<long> kept;
        for (long id : sys->CashAccounts)
            if (id != account)
                kept.SetAt(id);
        sys->CashAccounts = kept;
    }

    const long tmpl = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон отчетов"), GUID_NULL);
    ASSERT_NE(tmpl, 0);
    EXPECT_EQ(shown(ID_VIEW_TEMPLATES, tmpl), QStringList{text(IDS_STD_REPORT_DOCLIST)});
    EXPECT_EQ(shown(ID_VIEW_TEMPLATES, 0), QStringList{});
    EXPECT_TRUE(DB_Template_Delete(tmpl));

    const auto reportWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<ReportWindow*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    shown(ID_VIEW_ACCOUNTS, 0);
    const int before = reportWindows();
    reports->DeselectAllItems();
    reports->SelectRow(0);
    reports->OnOpen();
    Pump();
    EXPECT_EQ(reportWindows(), before + 1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    extGetReportManager()->CloseAllOwned();
}

// The report library's reports are defined from the list: a new chess report by its wizard
// becomes a selected row, editing it again renames the row, and a user who defines a report
// holds every right on it; without the folder's right to define reports the commands are off.
TEST_F(DocList, ReportListDefinesLibraryReportsWithTheirRights)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    auto* reports = dynamic_cast<CRepListCtrl*>(page()->Tabs()->ReportList());
    ASSERT_NE(reports, nullptr);
    const auto enabled = [&](UINT id) {
        struct Probe : CCmdUI {
            bool on = false;
            void Enable(BOOL b) override { on = b; }
        } probe;
        probe.m_nID = id;
        probe.DoUpdate(reports, FALSE);
        return probe.on;
    };
    // Drives the wizard on the screen: its first page as it stands, then the name.
    const auto wizard = [&](const QString& name, std::function<void(CPropertySheet&)> options = {}) {
        whileModal([=] {
            auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(sheet, nullptr);
            if (options)
                options(*sheet);
            sheet->PressButton(ID_WIZNEXT);
            sheet->GetActivePage()->SetDlgItemText(1045, name);
            sheet->PressButton(ID_WIZFINISH);
        });
    };
    const auto selectedId = [&] {
        const std::vector<long> ids = reports->SelectedIds();
        return ids.size() == 1 ? ids[0] : 0L;
    };

    for (UINT id : {30984u, 30985u, 30986u, 30999u})
        EXPECT_TRUE(enabled(id)) << id;
    wizard(QStringLiteral("Шахматка договоров"));
    reports->SendMessage(WM_COMMAND, ID_REP_NEW_CHESS, 0);
    const long chess = selectedId();
    ASSERT_NE(chess, 0);
    ASSERT_NE(reports->Elem(chess), nullptr);
    EXPECT_EQ(reports->Elem(chess)->kind, 20);
    EXPECT_EQ(reports->Model()->RowAt(reports->FindRow(quint32(chess))).texts[1], QStringLiteral("Шахматка договоров"));
    // The pop-up menu follows the selection: a report its wizard edits, a standard report, none
    // in a folder (files and the library's reports only).
    EXPECT_EQ(reports->GetContextMenuState(), 3);
    reports->DeselectAllItems();
    EXPECT_EQ(reports->GetContextMenuState(), 5);
    reports->SelectRow(0);
    EXPECT_EQ(reports->GetContextMenuState(), 4);
    reports->DeselectAllItems();
    reports->SelectRow(reports->FindRow(quint32(chess)));

    EXPECT_TRUE(enabled(ID_REP_EDIT));
    bool merged = false;
    wizard(QStringLiteral("Шахматка с субсчетами"), [&](CPropertySheet& sheet) {
        auto* merge = qobject_cast<QAbstractButton*>(sheet.GetActivePage()->GetDlgItemWidget(1007));
        ASSERT_NE(merge, nullptr);
        merge->setChecked(true);
        merged = true;
    });
    reports->SendMessage(WM_COMMAND, 31023, 0);
    EXPECT_TRUE(merged);
    EXPECT_EQ(reports->Model()->RowAt(reports->FindRow(quint32(chess))).texts[1],
              QStringLiteral("Шахматка с субсчетами"));
    FULL_REPORT_INFO stored;
    stored.ID = chess;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Name.toQString(), QStringLiteral("Шахматка с субсчетами"));
    EXPECT_EQ(stored.String1.toQString(), QStringLiteral("merge=1"));

    // A user with the folder's right: the new report is theirs in full.
    asUser();
    wizard(QStringLiteral("Журнал-ордер договоров"));
    reports->SendMessage(WM_COMMAND, 30986, 0);
    const long journal = selectedId();
    ASSERT_NE(journal, 0);
    ASSERT_NE(journal, chess);
    EXPECT_EQ(reports->Elem(journal)->kind, 17);
    CAclCheckRights rights;
    rights.Type = etReport;
    rights.ID = journal;
    EXPECT_TRUE(rights.IsEnabled(ACL_COMMON_FLAGS(15), false));

    // Without it: nothing defines a report here, and no wizard opens.
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible | acl0080);
    reports->Reload();
    for (UINT id : {30984u, 30985u, 30986u, 30999u})
        EXPECT_FALSE(enabled(id)) << id;
    const int rowsBefore = reports->Model()->RowCount();
    reports->SendMessage(WM_COMMAND, 30985, 0);
    Pump();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(reports->Model()->RowCount(), rowsBefore);
}

// A project item's sheet: a dialog has its links page, where linking the same item twice leaves
// one row; a new name reaches the registry and the cached item; a sheet has no links page and
// hides what it has not. The chooser opened on a sheet's id selects nothing; a sheet compiles.
TEST_F(DocList, ProjectItemSheetAndChooser)
{
    const QString dialogFile = TestFolder() + QStringLiteral("/свойства.zdg");
    {
        auto* doc = new CDialogDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_TRUE(doc->OnSaveDocument(dialogFile));
        doc->ExternalRelease();
    }
    const QString sheetFile = TestFolder() + QStringLiteral("/свойства.zsh");
    {
        auto* book = dynamic_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(book->OnSaveDocument(sheetFile));
        extGetSheetManager()->CloseBook(book);
    }
    const long dialog = CreateFormItem(dialogFile, FORM_ITEM_INFO::kDialog, QStringLiteral("Диалог свойств"));
    const long sheet = CreateFormItem(sheetFile, FORM_ITEM_INFO::kSheet, QStringLiteral("Таблица свойств"));
    ASSERT_TRUE(dialog && sheet);

    int pages = 0;
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& props) {
        pages = props.GetPageCount();
        auto* links = dynamic_cast<CFormLinksPP2*>(props.GetPage(1));
        ASSERT_NE(links, nullptr);
        // Each list's name column takes two thirds of its width and the short name the third left.
        props.SetActivePage(1);
        for (const bool incoming : {true, false}) {
            QTreeWidget* list = links->list(incoming);
            const int width = list->viewport()->width();
            EXPECT_EQ(list->header()->sectionSize(0), width - width / 3);
            EXPECT_EQ(list->header()->sectionSize(1), width / 3);
        }
        props.SetActivePage(0);
        props.GetPage(0)->SetDlgItemText(IDC_FORM_ITEM_NAME, QStringLiteral("Диалог с новым именем"));
        props.PressButton(IDOK);
    });
    EXPECT_EQ(run(QStringLiteral("Workarea.ProjectItem(%1).ShowProps").arg(dialog)), "");
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(GetFormItem(dialog)->m_name, QStringLiteral("Диалог с новым именем"));
    ReleaseFormItems();
    EXPECT_EQ(GetFormItemName(dialog), QStringLiteral("Диалог с новым именем")); // the registry has it

    // The file's browse button shows its picture, not dots.
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& props) {
        auto* browse = qobject_cast<QPushButton*>(props.GetPage(0)->GetDlgItemWidget(IDC_FORM_ITEM_BROWSE));
        ASSERT_NE(browse, nullptr);
        EXPECT_FALSE(browse->icon().isNull());
        EXPECT_TRUE(browse->text().isEmpty());
        props.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(ShowFormItemProps(dialog));

    bool shortNameShown = true;
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& props) {
        pages = props.GetPageCount();
        shortNameShown = props.GetPage(0)->GetDlgItemWidget(IDC_FORM_ITEM_SHORT_NAME)->isVisible();
        props.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(ShowFormItemProps(sheet));
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(shortNameShown);

    bool okEnabled = true;
    QTreeWidgetItem* current = reinterpret_cast<QTreeWidgetItem*>(1);
    onDialog<CFormSelectDialog>([&](CFormSelectDialog& chooser) {
        okEnabled = chooser.GetDlgItem(IDOK)->IsWindowEnabled();
        current = chooser.tree()->currentItem();
        chooser.EndDialog(IDCANCEL);
    });
    long id = sheet;
    EXPECT_FALSE(SelectFormItem(QString(), id, false));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(current, nullptr);
    onDialog<CFormSelectDialog>([&](CFormSelectDialog& chooser) {
        EXPECT_TRUE(chooser.GetDlgItem(IDOK)->IsWindowEnabled());
        chooser.OnOK();
    });
    id = dialog;
    EXPECT_TRUE(SelectFormItem(QString(), id, false));
    EXPECT_EQ(id, dialog);

    const QString compiled = TestFolder() + QStringLiteral("/свойства.zsc");
    EXPECT_EQ(eval(QStringLiteral("Workarea.ProjectItem(%1).Compile(\"%2\")").arg(sheet).arg(compiled)), "True");
    EXPECT_TRUE(QFile::exists(compiled));
    RemoveFormItem(dialog);
    RemoveFormItem(sheet);
}

// The folder of a project item: a fragment of a folder's name typed into the general page's
// folder field and left by Tab chooses the folder, which OK stores; a text naming no folder is
// said once and stays in the field, selected.
TEST_F(DocList, AFolderTypedIntoAProjectItemsPageIsTaken)
{
    const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка элементов проекта"), GUID_NULL);
    ASSERT_NE(folder, 0);
    const QString file = TestFolder() + QStringLiteral("/папка.zdg");
    {
        auto* doc = new CDialogDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_TRUE(doc->OnSaveDocument(file));
        doc->ExternalRelease();
    }
    const long item = CreateFormItem(file, FORM_ITEM_INFO::kDialog, QStringLiteral("Диалог в папке"));
    ASSERT_NE(item, 0);
    bool keptWrongText = false;
    QString shown;
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& props) {
        auto* general = dynamic_cast<CFormItemPP1*>(props.GetPage(0));
        ASSERT_NE(general, nullptr);
        QLineEdit* field = general->m_folder.edit();
        ASSERT_NE(field, nullptr);
        TypeAndLeave(field, QStringLiteral("Нет такой папки"));
        keptWrongText = field->text() == QStringLiteral("Нет такой папки") && field->selectedText() == field->text();
        TypeAndLeave(field, QStringLiteral("элементов пр"));
        shown = field->text();
        props.PressButton(IDOK);
    });
    EXPECT_EQ(run(QStringLiteral("Workarea.ProjectItem(%1).ShowProps").arg(item)), "");
    EXPECT_TRUE(keptWrongText);
    EXPECT_EQ(shown, QStringLiteral("Папка элементов проекта"));
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(GetFormItem(item)->m_folderId, folder);
    RemoveFormItem(item);
}

// The links page: Remove is offered only while a row of its list is selected; a link added
// through the chooser (the same item twice stays one row) or removed is written at once, and the
// sheet's Cancel becomes Close.
TEST_F(DocList, TheLinksPageWritesAtOnceAndThenOnlyCloses)
{
    std::vector<long> items;
    for (const QString& name : {QStringLiteral("Диалог со связями"), QStringLiteral("Диалог для связи")}) {
        const QString file = TestFolder() + QLatin1Char('/') + name + QStringLiteral(".zdg");
        auto* doc = new CDialogDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_TRUE(doc->OnSaveDocument(file));
        doc->ExternalRelease();
        items.push_back(CreateFormItem(file, FORM_ITEM_INFO::kDialog, name));
        ASSERT_NE(items.back(), 0);
    }
    const auto closeShown = [](CHCPropertySheet& props) {
        for (QPushButton* b : props.GetSafeHwnd()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == CResources::LoadString(IDS_CLOSE))
                return true;
        return false;
    };
    // The chooser of Add picks the second dialog.
    const auto pickOther = [&] {
        onDialog<CFormSelectDialog>([&](CFormSelectDialog& chooser) {
            const QList<QTreeWidgetItem*> found =
                chooser.tree()->findItems(QStringLiteral("Диалог для связи"), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            chooser.tree()->setCurrentItem(found[0]);
            chooser.OnOK();
        });
    };
    struct Seen {
        bool removeAtStart = true, closeAtStart = true, removeWithRow = false, removeWithout = true,
             closeAfterAdd = false;
        int rowsAfterAdds = 0, rowsAfterRemove = -1;
    } seen;
    onDialog<CHCPropertySheet>([&](CHCPropertySheet& props) {
        props.SetActivePage(1);
        auto* page = dynamic_cast<CFormLinksPP2*>(props.GetPage(1));
        ASSERT_NE(page, nullptr);
        QWidget* remove = page->GetDlgItemWidget(IDC_FORM_LINKS_REMOVE_OUTGOING);
        QWidget* add = page->GetDlgItemWidget(IDC_FORM_LINKS_ADD_OUTGOING);
        seen.removeAtStart = remove->isEnabled();
        seen.closeAtStart = closeShown(props);
        for (int k = 0; k < 2; ++k) {
            pickOther();
            QTest::mouseClick(add, Qt::LeftButton);
        }
        QTreeWidget* links = page->list(false);
        seen.rowsAfterAdds = links->topLevelItemCount();
        seen.closeAfterAdd = closeShown(props);
        seen.removeWithRow = remove->isEnabled();
        links->clearSelection();
        seen.removeWithout = remove->isEnabled();
        links->setCurrentItem(links->topLevelItem(0));
        m_answers = {IDOK};
        QTest::mouseClick(remove, Qt::LeftButton);
        seen.rowsAfterRemove = links->topLevelItemCount();
        props.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(ShowFormItemProps(items[0]));
    EXPECT_FALSE(seen.removeAtStart);
    EXPECT_FALSE(seen.closeAtStart);
    EXPECT_EQ(seen.rowsAfterAdds, 1);
    EXPECT_TRUE(seen.closeAfterAdd);
    EXPECT_TRUE(seen.removeWithRow);
    EXPECT_FALSE(seen.removeWithout);
    EXPECT_EQ(seen.rowsAfterRemove, 0);
    ASSERT_TRUE(GetFormItem(items[0])->LoadLinks());
    EXPECT_TRUE(GetFormItem(items[0])->m_outgoing.empty());
    for (long id : items)
        RemoveFormItem(id);
}

// The find bar of the lists: command 57636 opens it over the shown list; a text finds the next
// document by name, a sum by its sum (a zero sum is refused and the bar stays); the history
// keeps at most eleven texts without repeats; a list without sums gets only text searches.
TEST_F(DocList, FindBarSearchesTheListByTextAndSum)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    const long first = saveNew(QStringLiteral("Поиск строкой"), QStringLiteral("21"), 300, folder);
    const long second = saveNew(QStringLiteral("Другой документ"), QStringLiteral("22"), 451, folder);
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    ASSERT_GE(rowOf(first), 0);
    ASSERT_GE(rowOf(second), 0);
    // Find goes to the list while the list, not the tree, has the focus.
    list()->ReportView()->setFocus();
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_EDIT_FIND, 0);
    CFindFlatDialog* bar = list()->FindBar();
    ASSERT_NE(bar, nullptr);
    const auto find = [&](const QString& text, bool bySum) {
        qobject_cast<QAbstractButton*>(bar->GetDlgItemWidget(bySum ? IDC_FIND_BY_SUM : IDC_FIND_BY_TEXT))->click();
        bar->combo()->setEditText(text);
        bar->OnFind();
        const std::vector<long> ids = list()->SelectedIds();
        return ids.size() == 1 ? ids[0] : 0;
    };
    EXPECT_EQ(find(QStringLiteral("строкой"), false), first);
    EXPECT_EQ(find(QStringLiteral("451,00"), true), second);
    m_messages.clear();
    find(QStringLiteral("0"), true);
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_ENTER_SUM)});
    EXPECT_EQ(list()->FindBar(), bar);

    for (int k = 0; k < 12; ++k)
        find(QStringLiteral("текст %1").arg(k % 12), false);
    find(QStringLiteral("текст 11"), false);
    const QStringList& history = CFindFlatDialog::History(false);
    EXPECT_LE(history.size(), 11);
    EXPECT_EQ(history.count(QStringLiteral("текст 11")), 1);
    EXPECT_FALSE(history.contains(QStringLiteral("строкой"))); // the oldest went first
    picture(bar->widget(), QStringLiteral("find_bar"));
    list()->ClosePopup();
    Pump();
    EXPECT_EQ(list()->FindBar(), nullptr);

    // The report list has no sums: its bar searches texts, whatever was chosen before.
    page()->Tabs()->SelectTab(CTabView74::TabReports);
    CComListCtrl* reports = page()->Tabs()->ReportList();
    reports->ReportView()->setFocus();
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_EDIT_FIND, 0);
    ASSERT_NE(reports->FindBar(), nullptr);
    EXPECT_FALSE(reports->FindBar()->BySum());
    EXPECT_FALSE(reports->FindBar()->GetDlgItemWidget(IDC_FIND_BY_SUM)->isVisible());
    reports->ClosePopup();
    Pump();
}

} // namespace doclist_test
