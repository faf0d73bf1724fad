/*
 * Runs a separate frame window that shows the project items in a tree and turns menu, tool bar and
 * keyboard commands into work on them. Commands arrive through the message map; those about an
 * item start from the tree's selection, and a change goes to the database first, then to the item
 * cache and the tree. A search sends its lines through writeResult to the result bar, and the data
 * kept with a line leads OnGoto back to the hit in m_search. The pointer to the open window lives
 * in the context's state: Open fills it, and the close event empties it before a queued call
 * destroys the object. RegisterProjectWindow ties the window to the main window's command and to
 * the life of the book.
 */
#include "program/templates/projectwindow.h"

#include "base/addins/addinsmanager.h"
#include "base/foundation/utilities.h"
#include "base/scripteditor/findinfilesdialog.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/filefolder.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "data/templates/forms.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formdoc.h"
#include "outside/forms/formmanager.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/elementsheet.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"
#include "program/templates/projectfile.h"
#include "program/templates/projectrecent.h"
#include "sheets/sheetmanager.h"
#include "base/foundation/commandids.h"
#include "base/scripteditor/vbeditids.h"
#include "program/templates/projecttree.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// OnCreateFrame reads the placement under this name and PreQtEvent saves it there, so both must
// use the same entry.
const QString kPlacementEntry = QStringLiteral("ProjectPos");
enum : UINT {
    IDS_PROJECT_FILTER = 49421, // the open dialog's filter of project files
    IDS_SEARCH_RESULTS = 49422,
};
constexpr UINT ID_RECENT_FIRST = CProjectRecentFiles::ID_FIRST;
constexpr UINT ID_RECENT_LAST = CProjectRecentFiles::ID_LAST;
// The same number as ID_PROJECT_RESULTS, the command that shows and hides this bar.
constexpr int kResultBarId = 31077;

// The filters chosen last in the two open dialogs, for the context's run.
struct ProjectFilters {
    // Passed by reference to chooseFiles, which updates them when a dialog is accepted; a
    // cancelled dialog leaves them as they were.
    QString add, open;
};

// Loads a message and puts the name in place of "%1"; a text without that mark comes back
// unchanged.
QString message(UINT id, const QString& name)
{
    return CResources::LoadString(id).replace(QLatin1String("%1"), name);
}

// An open dialog of project files with the check box that keeps full paths.
QStringList chooseFiles(QWidget* parent, const QStringList& filters, bool several, QString& remembered, bool* fullPath)
{
    QFileDialog dialog(parent, QString(), extFileDialogFolder());
    // The check box below is put into the dialog's own grid layout, which a native dialog does not
    // offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!remembered.isEmpty())
        dialog.selectNameFilter(remembered);
    // Stays null when no check box is wanted or the layout is not a grid; the answer for full
    // paths is then false.
    QCheckBox* full = nullptr;
    if (fullPath)
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            full = new QCheckBox(CResources::LoadString(IDS_KEEP_FULL_PATH), &dialog);
            // rowCount() is one past the last row, so a grid of 4 rows gets the box in row 4, the
            // fifth; the span of -1 stretches it from column 1 to the right edge.
            grid->addWidget(full, grid->rowCount(), 0, 1, -1);
        }
    if (AfxExecModal(dialog) != QDialog::Accepted)
        return {};
    // Read after acceptance, so the next dialog of the same kind starts with the filter the user
    // really used.
    remembered = dialog.selectedNameFilter();
    if (!dialog.selectedFiles().isEmpty())
        extRememberFileDialogFolder(dialog.selectedFiles().front());
    if (fullPath)
        *fullPath = full && full->isChecked();
    return dialog.selectedFiles();
}

// Splits a filter string at the bars and drops empty parts: "A (*.a)|B (*.b)|" gives two filters,
// not three.
QStringList filterList(UINT id)
{
    return CResources::LoadString(id).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

} // namespace

// Two entries go by range on purpose. The rights update covers 31082 to 31085, while the add-in
// command ranges leave out 31084: that command is enabled here but carried out through the shell
// route in OnCmdMsg.
BEGIN_MESSAGE_MAP(CProjectWindow, CSingleFrameWnd)
ON_COMMAND(ID_PROJECT_NEW, OnNew)
ON_COMMAND_RANGE(ID_PROJECT_NEW_FORM, ID_PROJECT_NEW_MODULE, OnNewKind)
ON_COMMAND(ID_PROJECT_OPEN_FILE, OnOpenFile)
ON_COMMAND(ID_PROJECT_ADD_FILES, OnAddFiles)
ON_COMMAND(ID_PROJECT_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_PROJECT_DELETE, OnUpdateItemCommand)
ON_COMMAND(ID_RENAME, OnRename)
ON_UPDATE_COMMAND_UI(ID_RENAME, OnUpdateItemCommand)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateItemCommand)
ON_COMMAND(ID_PROJECT_WORKAREA_MODULE, OnWorkareaModule)
ON_UPDATE_COMMAND_UI(ID_PROJECT_WORKAREA_MODULE, OnUpdateWorkareaModule)
ON_COMMAND(ID_OPEN_ITEM, OnOpenItem)
ON_COMMAND(ID_PROJECT_WRITE_FILE, OnWriteProject)
ON_COMMAND(ID_REFRESH, OnRefresh)
ON_COMMAND(ID_PROJECT_FIND, OnFind)
ON_COMMAND(ID_PROJECT_GOTO, OnGoto)
ON_UPDATE_COMMAND_UI(ID_PROJECT_GOTO, OnUpdateGoto)
ON_COMMAND(ID_PROJECT_CLEAR_RESULTS, OnClearResults)
ON_UPDATE_COMMAND_UI(ID_PROJECT_CLEAR_RESULTS, OnUpdateClearResults)
ON_COMMAND(ID_PROJECT_HIDE_RESULTS, OnHideResults)
ON_COMMAND(ID_PROJECT_RESULTS, OnToggleResults)
ON_UPDATE_COMMAND_UI(ID_PROJECT_RESULTS, OnUpdateResults)
ON_COMMAND_RANGE(ID_PROJECT_ADDIN_SECURITY, ID_PROJECT_ADDIN_SECURITY, OnAddinCommand)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADDIN_SECURITY, OnUpdateRightsCommand)
ON_COMMAND_RANGE(ID_USERS_DIALOG, ID_PROJECT_ADDIN_ROLES, OnAddinCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_USERS_DIALOG, ID_PROJECT_ADDIN_SECURITY_LOG, OnUpdateRightsCommand)
ON_COMMAND_RANGE(ID_PROJECT_ADDIN_SECURITY_LOG, ID_PROJECT_ADDIN_SECURITY_LOG, OnAddinCommand)
ON_COMMAND(ID_PROJECT_NO_ACTION, OnNoAction)
ON_COMMAND_RANGE(ID_PROPERTY_PANE, ID_VBEDIT_BROWSER, OnMainWindowCommand)
ON_UPDATE_COMMAND_UI(ID_PROPERTY_PANE, OnUpdatePropertyBar)
ON_COMMAND(ID_FILE_CLOSE, OnCloseWindow)
ON_COMMAND_RANGE(ID_RECENT_FIRST, ID_RECENT_LAST, OnRecentFile)
ON_UPDATE_COMMAND_UI(ID_RECENT_FIRST, OnUpdateRecentFile)
END_MESSAGE_MAP()

CProjectWindow::CProjectWindow()
    : m_search(
        {[this](const QString& line, DWORD data) { writeResult(line, data); },
         [this](const QString& text) { SetMessageText(text.isEmpty() ? AfxLoadString(AFX_IDS_IDLEMESSAGE) : text); }})
{}

// Keeps the window single by means of the caller's slot: a filled slot means that window is
// restored if minimized, raised and returned. The slot is filled after the frame has loaded, so a
// failed load leaves it null and the next call tries again.
CProjectWindow* CProjectWindow::Open(CProjectWindow*& slot)
{
    if (slot) {
        QMainWindow* window = slot->mainWindow();
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        return slot;
    }
    auto* frame = new CProjectWindow;
    frame->m_slot = &slot;
    // Must be set before LoadFrame: the value picks the frame resource here and the tool bar in
    // OnCreateFrame. It stays fixed for the life of the window, even if the rights change later.
    frame->m_rights = IsAclPageEnabled();
    if (!frame->LoadFrame(frame->m_rights ? IDR_PROJECT_FRAME_ACL : IDR_PROJECT_FRAME)) {
        // The widget does not own the object yet, so it is deleted by hand; after DeleteWithWidget
        // that would be wrong.
        delete frame;
        return nullptr;
    }
    frame->DeleteWithWidget(); // from here on the window owns the object
    slot = frame;
    frame->mainWindow()->show();
    return frame;
}

void CProjectWindow::OnCreateFrame()
{
    QMainWindow* window = mainWindow();
    // The close event destroys the window through a queued DestroyWindow, so Qt must not delete it
    // on closing as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    CWorkArea* area = extGetWorkArea();
    // The frame's string holds several parts divided by line breaks and the title takes the first:
    // "Project\nA\nB" gives "Project". Without a work area the part before the dash is empty.
    window->setWindowTitle((area ? area->GetTitle() : QString()) + QStringLiteral(" - ")
                           + AfxLoadString(IDR_PROJECT_FRAME).section(QLatin1Char('\n'), 0, 0));

    // The tool bar, with its two drop-down buttons; the kinds of new items follow the bar's
    // own images.
    m_toolBar.Create(window);
    m_toolBar.m_pOwner = this;
    m_toolBar.LoadToolBar2(m_rights ? IDR_PROJECT_BAR_ACL : IDR_PROJECT_BAR);
    QToolBar* bar = m_toolBar.bar();
    bar->setMovable(false);
    window->addToolBar(bar);
    RegisterToolBar(bar);
    m_firstNewImage = m_toolBar.GetButtonCountNoSep();
    // The menus of these two buttons are filled when they are about to show, not here, so their
    // entries reflect the state at that moment.
    for (UINT command : {UINT(ID_PROJECT_NEW), UINT(ID_PROJECT_OPEN_FILE)})
        if (extToolbarSetDropDownByID(m_toolBar, command, true)) {
            QMenu* menu = m_toolBar.FindButton(command)->menu();
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, command, menu] { fillDropDown(command, menu); });
        }
    m_menuImages.Install(this);
    const UINT imageBars[] = {IDR_PROJECT_BAR_ACL};
    m_menuImages.LoadToolbars(imageBars, 1);
    // The menus of the bar lose the placeholder of no action as the pop-ups do.
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { prepareMenu(menu); });

    CreateStatusBar();

    // The result bar: at the bottom (or the top), hidden until a search fills it.
    m_results.m_bMovable = true;
    // The bar must be created before the lines below, which use its dock and its list.
    m_results.Create(window, QSize(200, 140), kResultBarId, CResources::LoadString(IDS_SEARCH_RESULTS));
    m_results.DockTo(Qt::BottomDockWidgetArea);
    m_results.dock()->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    // The command the bar uses for going to a line; OnGoto then takes the line's data from the
    // bar.
    m_results.m_nGotoCmd = ID_PROJECT_GOTO;
    m_results.dock()->hide();
    m_results.list()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_results.list(), &QWidget::customContextMenuRequested, window,
                     [this](QPoint at) { showResultMenu(m_results.list()->mapToGlobal(at)); });

    // The tree as the window's only pane.
    auto* body = new QWidget(window);
    // Create comes before the layout and the signal connection, since both need the tree widget it
    // makes.
    m_tree.Create(body, this);
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(2, 1, 2, 2);
    layout->addWidget(m_tree.tree(), 0, 0);
    window->setCentralWidget(body);
    QObject::connect(m_tree.tree(), &QWidget::customContextMenuRequested, window,
                     [this](QPoint at) { showContextMenu(at); });
    m_tree.Build();

    // As wide as the tool bar wants, half the desktop high, at its top left; or where it was.
    const QRect desk =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 800, 600);
    // Worked example: a tool bar that wants 300 with a frame of 1 gives 300 + 32 + 2 = 334; if the
    // menu bar wants 360, the window becomes 360 wide. A desktop 1040 high gives a height of 520.
    const int frameWidth = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The menu bar must fit too: its titles are longer than the bar in some languages.
    const int width = std::max(bar->sizeHint().width() + 32 + 2 * frameWidth, window->menuBar()->sizeHint().width());
    // Set first as the default, so the window has a sensible place when no placement was saved or
    // the saved one is refused.
    window->setGeometry(desk.left(), desk.top(), width, desk.height() / 2);
    WindowPlacementFields p;
    // An empty or inverted rectangle is refused: left 100 with right 100 would give a width of 0.
    if (extReadWindowPlacement(p, kPlacementEntry) && p.right > p.left && p.bottom > p.top) {
        window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
        // The normal geometry is already set at this point, so leaving the maximized state returns
        // the window to the saved rectangle.
        if (p.flags & 2)
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
}

void CProjectWindow::OnUIFontChanged()
{
    // The font can change before the tree has been made; Build will then draw the items without
    // help from here.
    if (!m_tree.tree())
        return;
    m_tree.tree()->setFont(extGetAppData()->GetUIFont());
    // The entries carry fonts of their own, such as the bold of the work-area module, so setting
    // the widget's font is not enough.
    m_tree.RefreshAll();
}

bool CProjectWindow::PreQtEvent(QEvent* event)
{
    if (event->type() != QEvent::Close)
        return CSingleFrameWnd::PreQtEvent(event);
    // Saved while the window still exists with its final geometry.
    SavePlacement(kPlacementEntry);
    // The slot is emptied at once, not on destruction, so an Open between the two makes a new
    // window instead of raising the dying one. The null test covers a second close event that
    // comes before the queued call has run.
    if (m_slot)
        *m_slot = nullptr;
    m_slot = nullptr;
    // The window goes once its own close event is over, and the object with it.
    QMetaObject::invokeMethod(
        widget(), [this] { DestroyWindow(); }, Qt::QueuedConnection);
    return false;
}

// ---- menus ----------------------------------------------------------------------------------

void CProjectWindow::prepareMenu(QMenu* menu)
{
    // The states are updated before the images are prepared and the placeholder is removed.
    // Drop-downs, context menus and the menus of the menu bar all come through here.
    UpdateMenu(menu);
    m_menuImages.PrepareMenu(menu);
    // The placeholder of no action takes the separator before it away.
    const QList<QAction*> actions = menu->actions();
    // The loop walks a copy of the action list, so removals from the menu do not shift the
    // indexes. A menu of Open, separator, placeholder ends up as Open alone, without a dangling
    // line at the end.
    for (int k = 0; k < actions.size(); ++k)
        if (AfxActionId(actions[k]) == ID_PROJECT_NO_ACTION) {
            menu->removeAction(actions[k]);
            if (k > 0 && actions[k - 1]->isSeparator())
                menu->removeAction(actions[k - 1]);
        }
}

// Runs at each showing of the drop-down and builds the menu anew. Clearing it first deletes the
// old actions together with their connections; otherwise entries would pile up with each opening.
void CProjectWindow::fillDropDown(UINT command, QMenu* menu)
{
    const bool isNew = command == ID_PROJECT_NEW;
    const auto resource = CResources::LoadMenu(isNew ? IDR_PROJECT_NEW_MENU : IDR_PROJECT_TREE_MENU);
    const size_t sub = isNew ? 3 : 6;
    menu->clear();
    // Sub-menu 6 needs at least 7 children in the resource; with fewer the drop-down stays empty.
    if (!resource || resource->children.size() <= sub)
        return;
    AfxBuildMenu(menu, resource->children[sub]);
    for (QAction* a : menu->actions()) {
        const UINT cmd = AfxActionId(a);
        // Separators have no command and entries with a sub-menu only open it, so neither is
        // connected. The command id is captured by value because it changes with each turn of the
        // loop.
        if (cmd && !a->menu())
            QObject::connect(a, &QAction::triggered, menu, [this, cmd] { SendMessage(WM_COMMAND, cmd, 0); });
    }
    prepareMenu(menu);
}

// Chooses the sub-menu by what lies under the pointer: 5 for an item, 7 for a module, the group's
// own for a group, and 0 for the root or empty space.
void CProjectWindow::showContextMenu(QPoint at)
{
    QTreeWidget* t = m_tree.tree();
    QTreeWidgetItem* entry = t->itemAt(at);
    // The clicked entry becomes the current one before the menu opens, because the commands work
    // on the selected item and not on the point of the click.
    if (entry)
        t->setCurrentItem(entry);
    int sub = 0;
    bool firstDefault = false;
    if (const CFormItem* item = GetFormItem(CProjectTree::ItemId(entry))) {
        const bool module = item->m_type == FORM_ITEM_INFO::kModule || item->m_type == FORM_ITEM_INFO::kWorkareaModule;
        sub = module ? 7 : 5;
        firstDefault = true;
    } else if (const int group = m_tree.GroupIndex(entry); group >= 0) {
        sub = CProjectTree::GroupAt(group).subMenu;
    }
    const UINT id = extTrackPopupMenuUpdated(IDR_PROJECT_TREE_MENU, sub, mainWindow(), t->viewport()->mapToGlobal(at),
                                             0, [this, firstDefault](QMenu* menu) {
                                                 prepareMenu(menu);
                                                 // Chosen after prepareMenu, which may remove
                                                 // actions; the default is thus the first entry that
                                                 // is really shown.
                                                 if (firstDefault && !menu->actions().isEmpty())
                                                     menu->setDefaultAction(menu->actions().first());
                                             });
    // Zero means no command was chosen.
    if (id)
        SendMessage(WM_COMMAND, id, 0);
}

void CProjectWindow::showResultMenu(QPoint at)
{
    const UINT id = extTrackPopupMenuUpdated(IDR_PROJECT_RESULT_MENU, 0, mainWindow(), at, 0,
                                             [this](QMenu* menu) { prepareMenu(menu); });
    if (id)
        SendMessage(WM_COMMAND, id, 0);
}

// ---- new, open, add -------------------------------------------------------------------------

void CProjectWindow::OnNew()
{
    // Repeats the kind made last, at first a form. The message is posted, so OnNewKind opens the
    // document after this command has returned.
    PostMessage(WM_COMMAND, m_lastNew, 0);
}

void CProjectWindow::OnNewKind(UINT id)
{
    // Remembered for OnNew, so that the button's command matches the image set below.
    m_lastNew = id;
    // The drop-down button takes the kind's image and command.
    if (QAction* button = m_toolBar.FindAction(ID_PROJECT_NEW))
        button->setIcon(QIcon(CResources::CommandImage(id)));
    CDocument* editor = nullptr;
    switch (id) {
    case ID_PROJECT_NEW_FORM: extGetFormManager()->OpenForm(QString(), true, true); break;
    case ID_PROJECT_NEW_DIALOG: extGetDialogManager()->OpenDialog(QString(), 1); break;
    case ID_PROJECT_NEW_SHEET: extGetSheetManager()->OpenSheet(QString(), 1, 1); break;
    // Within the mapped range this case is the module kind, which opens in the script editor.
    default: extGetScriptEditManager()->OpenEditor(QString(), editor, nullptr, nullptr, 1, nullptr); break;
    }
}

// Picks the editor by the last three characters in lower case, so "Bill.ZFM" goes to the form
// manager. An ending not listed goes to the script editor. Callers use the null result to tell
// that nothing was opened.
CDocument* CProjectWindow::OpenProjectFile(const QString& path)
{
    const QString end = path.right(3).toLower();
    if (end == QLatin1String("zfm") || end == QLatin1String("zfc"))
        return extGetFormManager()->OpenForm2(path, true, true);
    if (end == QLatin1String("wfm"))
        return extGetFormManager()->OpenForm(path, true, true);
    if (end == QLatin1String("zsh") || end == QLatin1String("zsc"))
        return extGetSheetManager()->OpenSheetExists(path, 1);
    if (end == QLatin1String("mss"))
        return extGetSheetManager()->OpenSheet(path, 1, 1);
    if (end == QLatin1String("zdg") || end == QLatin1String("zdc"))
        return extGetDialogManager()->OpenDialog2(path, 1);
    CDocument* editor = nullptr;
    return extGetScriptEditManager()->OpenEditorExists(path, editor, nullptr, nullptr, 1, nullptr);
}

void CProjectWindow::OnOpenFile()
{
    // The report filters come first and the general ones follow; a filter in both lists appears
    // once, at its first place.
    QStringList filters = filterList(IDS_REPORT_FILES_FILTER);
    for (const QString& f : filterList(IDS_FILES_FILTER))
        if (!filters.contains(f))
            filters << f;
    const QStringList paths = chooseFiles(mainWindow(), filters, false, zemState<ProjectFilters>().open, nullptr);
    if (paths.isEmpty())
        return;
    // A file enters the recent list after it has opened, so a failed attempt leaves no entry.
    if (OpenProjectFile(paths.front()))
        CProjectRecentFiles::Add(paths.front());
}

void CProjectWindow::OnRecentFile(UINT id)
{
    // The distance from the first id is the position in the list: ID_RECENT_FIRST + 2 is the third
    // file. A position past the end yields an empty path and nothing happens.
    const QString path = CProjectRecentFiles::Load().value(int(id - ID_RECENT_FIRST));
    if (path.isEmpty())
        return;
    // A file that no longer opens is dropped from the list.
    if (!OpenProjectFile(path))
        CProjectRecentFiles::Remove(path);
}

void CProjectWindow::OnUpdateRecentFile(CCmdUI* ui)
{
    // With a menu action at hand the recent files are put into the menu, and a choice there comes
    // back as a command to OnRecentFile; otherwise the command is just enabled when the list has
    // entries.
    if (ui->m_pAction)
        CProjectRecentFiles::UpdateMenu(ui->m_pAction, [this](unsigned id) { SendMessage(WM_COMMAND, id, 0); });
    else
        ui->Enable(!CProjectRecentFiles::Load().isEmpty());
}

void CProjectWindow::OnAddFiles()
{
    // Stays false when the dialog could not show its check box, so names without folders are
    // stored.
    bool fullPaths = false;
    const QStringList paths =
        chooseFiles(mainWindow(), filterList(IDS_REPORT_FILES_FILTER), true, zemState<ProjectFilters>().add, &fullPaths);
    if (!paths.isEmpty())
        AddFiles(paths, fullPaths);
}

// Handles the files one by one, so an unknown extension or a failed registration skips that file
// and not the rest. The item is created first and then added to the tree by its id.
int CProjectWindow::AddFiles(const QStringList& paths, bool fullPaths)
{
    int added = 0;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        const int group = CProjectTree::GroupOfExtension(file.suffix());
        if (group < 0)
            continue;
        // For "D:/work/Bill.v2.zfm" the suffix "zfm" decides the group, the item's name is
        // "Bill.v2", and the stored file is "Bill.v2.zfm" or the full path.
        const long id = CreateFormItem(fullPaths ? file.absoluteFilePath() : file.fileName(),
                                       CProjectTree::GroupAt(group).type, file.completeBaseName());
        // Counts a file once it has both an id and a tree entry; an id of 0 means no item was
        // created.
        if (id && m_tree.AddItem(id))
            ++added;
    }
    return added;
}

// ---- the selected item ----------------------------------------------------------------------

void CProjectWindow::OnUpdateItemCommand(CCmdUI* ui)
{
    ui->Enable(m_tree.SelectedItem() != nullptr);
}

void CProjectWindow::OnUpdateWorkareaModule(CCmdUI* ui)
{
    const CFormItem* item = m_tree.SelectedItem();
    const bool module =
        item && (item->m_type == FORM_ITEM_INFO::kModule || item->m_type == FORM_ITEM_INFO::kWorkareaModule);
    // Enabled for both module types, because the same command binds a plain module and unbinds the
    // work-area one; the check mark tells which of the two applies.
    ui->Enable(module);
    ui->SetCheck(item && item->m_type == FORM_ITEM_INFO::kWorkareaModule);
}

// The order matters: permission, then confirmation, then the database, then the tree and last the
// cache. A refusal or failure at an earlier step leaves the later ones untouched.
void CProjectWindow::DeleteSelected()
{
    CFormItem* item = m_tree.SelectedItem();
    if (!item || !DB_Form_CanDelete(item->m_id))
        return;
    if (AfxMessageBox(message(IDS_PROJECT_CONFIRM_DELETE, item->m_name), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The work-area module needs a second confirmation of its own after the general one.
    if (item->m_type == FORM_ITEM_INFO::kWorkareaModule
        && AfxMessageBox(message(IDS_PROJECT_CONFIRM_DELETE_WA, item->m_name), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Copied first, since the item itself is removed from the cache at the end.
    const long id = item->m_id;
    if (!DB_Form_Delete(id))
        return;
    m_tree.RemoveItem(id);
    RemoveFormItem(id);
}

void CProjectWindow::OnRename()
{
    m_tree.EditSelectedLabel();
}

void CProjectWindow::OnProperties()
{
    CFormItem* item = m_tree.SelectedItem();
    if (!item)
        return;
    // The entry is looked up by id after the dialog, not kept across it; if it is gone by then,
    // nothing is refreshed.
    const long id = item->m_id;
    item->ShowProps();
    // The file may have changed: its mark is looked for again.
    if (QTreeWidgetItem* entry = m_tree.FindItem(id))
        m_tree.RefreshItem(entry, true);
}

void CProjectWindow::ToggleWorkareaModule()
{
    const CFormItem* item = m_tree.SelectedItem();
    if (!item)
        return;
    // Zero stands for no bound module. Selecting plain module 42 makes this 42 and binds it;
    // selecting the work-area module leaves it 0 and unbinds.
    long bound = 0;
    if (item->m_type == FORM_ITEM_INFO::kModule) {
        if (AfxMessageBox(IDS_PROJECT_CONFIRM_BIND, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        bound = item->m_id;
    } else if (item->m_type == FORM_ITEM_INFO::kWorkareaModule) {
        if (AfxMessageBox(IDS_PROJECT_CONFIRM_UNBIND, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
    } else {
        return;
    }
    // The database goes first: if it refuses, the cached types and the tree keep showing the old
    // binding.
    if (!FORM_ITEM_INFO::SetWorkareaModule(bound))
        return;
    SetWorkareaModuleType(bound);
    // Redraws the entries from their new types without looking for their files again, as no file
    // has changed.
    m_tree.RefreshAll();
}

void CProjectWindow::OnOpenItem()
{
    // An open command that arrives during a rename is dropped, so finishing a name does not open
    // the item.
    if (m_tree.IsEditingLabel())
        return;
    if (CFormItem* item = m_tree.SelectedItem())
        item->Open();
}

// ---- the project file -----------------------------------------------------------------------

void CProjectWindow::OnWriteProject()
{
    // Without a work area the proposed file name is made from an empty title.
    CWorkArea* area = extGetWorkArea();
    CFileDialogEx dlg(FALSE, QStringLiteral("zcp"), ProposedProjectFileName(area ? area->GetTitle() : QString()), 0,
                      CResources::LoadString(IDS_PROJECT_FILTER), this);
    if (dlg.DoModal() == IDOK)
        WriteProject(dlg.GetPathName());
}

// Writes the items of the whole cache, whatever is selected in the tree. The root's caption
// changes only on success, so it does not name a file that was not written.
bool CProjectWindow::WriteProject(const QString& path)
{
    std::vector<long> ids;
    GetAllFormItemIDs(ids);
    const bool written = SUCCEEDED(WriteProjectFile(path, ids));
    // The root names the project file now.
    if (written)
        if (QTreeWidgetItem* root = m_tree.Root())
            root->setText(0, CProjectTree::RootText());
    mainWindow()->update();
    return written;
}

// ---- find in files --------------------------------------------------------------------------

void CProjectWindow::writeResult(const QString& line, DWORD data)
{
    // The data stays with the line; OnGoto reads it back with GetData and asks m_search for the
    // hit.
    m_results.WriteLog(line, long(data));
}

void CProjectWindow::OnFind()
{
    CFindInFilesDialog dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    RunSearch(dlg.GetDescription(), dlg.m_strText, dlg.IsCase(), dlg.IsWholeWord(),
              {dlg.m_bForms, dlg.m_bDialogs, dlg.m_bSheets, dlg.m_bModules});
}

// The bar and the search are emptied together, because the lines refer to hits held by the search.
// The pattern and its options must be set after Reset and before Run.
void CProjectWindow::RunSearch(const QString& description, const QString& pattern, bool matchCase, bool wholeWord,
                               const FIND_IN_FILES_PROJECT::Kinds& kinds)
{
    CWaitCursor wait;
    m_results.Clear();
    m_search.Reset();
    m_search.pattern = pattern;
    m_search.matchCase = matchCase;
    m_search.wholeWord = wholeWord;
    m_results.dock()->show();
    // Lets the emptied bar appear on the screen before the search occupies the thread.
    QApplication::processEvents();
    m_search.Run(description, kinds);
}

void CProjectWindow::OnGoto()
{
    // A line that belongs to no hit yields null and the command does nothing.
    if (const FIND_IN_FILES_RESULT* hit = m_search.Hit(m_results.GetData()))
        GotoProjectHit(*hit);
}

void CProjectWindow::OnUpdateGoto(CCmdUI* ui)
{
    // The same test as in OnGoto, so the command is enabled just when it has somewhere to go.
    ui->Enable(m_search.Hit(m_results.GetData()) != nullptr);
}

void CProjectWindow::OnClearResults()
{
    m_results.Clear();
}

void CProjectWindow::OnUpdateClearResults(CCmdUI* ui)
{
    ui->Enable(m_results.list() && m_results.list()->count() > 0);
}

void CProjectWindow::OnHideResults()
{
    m_results.dock()->hide();
}

void CProjectWindow::OnToggleResults()
{
    m_results.dock()->setVisible(!m_results.dock()->isVisible());
}

void CProjectWindow::OnUpdateResults(CCmdUI* ui)
{
    ui->SetCheck(m_results.dock() && m_results.dock()->isVisible());
}

// ---- administration and the main window -----------------------------------------------------

void CProjectWindow::OnUpdateRightsCommand(CCmdUI* ui)
{
    // Asks for the rights as they are now, unlike m_rights, which keeps what held when the window
    // was made.
    ui->Enable(IsAclPageEnabled());
}

// Tests the rights again, since a command can be sent without passing through the menu's enabled
// state.
void CProjectWindow::OnAddinCommand(UINT id)
{
    if (!IsAclPageEnabled())
        return;
    switch (id) {
    case ID_PROJECT_ADDIN_SECURITY:
        // The security add-in is called only while security is switched on in the data source.
        if (CIDataSource::CheckSecurityOn())
            CAddInsManager::DoCommand(ADDIN_CMD_SECURITY);
        break;
    case ID_USERS_DIALOG:
        // An administration add-in may keep the users; without one the program's own dialog does.
        if (!CAddInsManager::DoCommand(ADDIN_CMD_USERS))
            OnMainWindowCommand(ID_USERS_DIALOG);
        break;
    case ID_PROJECT_ADDIN_ROLES: CAddInsManager::DoCommand(ADDIN_CMD_ROLES); break;
    case ID_PROJECT_ADDIN_SECURITY_LOG: CAddInsManager::DoCommand(ADDIN_CMD_SECURITY_LOG); break;
    default: break;
    }
}

// Hands the command to the main window and waits until it is done; without a main window it does
// nothing.
void CProjectWindow::OnMainWindowCommand(UINT id)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, id, 0);
}

void CProjectWindow::OnUpdatePropertyBar(CCmdUI* ui)
{
    CWnd* main = AfxGetMainWnd();
    // The main window owns the property pane, so its state is asked for by message; without a main
    // window the mark is off.
    ui->SetCheck(main && main->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0) != 0);
}

void CProjectWindow::OnCloseWindow()
{
    // Goes through the close event, so the placement is saved and the slot emptied as with the
    // frame's own close button.
    mainWindow()->close();
}

const std::vector<ACCEL>* CProjectWindow::GetDefaultAccelerator()
{
    return m_tree.IsEditingLabel() ? nullptr : CSingleFrameWnd::GetDefaultAccelerator();
}

BOOL CProjectWindow::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The window's own handlers have precedence; a command they do not take, such as 31084, is
    // then offered to the shell's registry.
    return CSingleFrameWnd::OnCmdMsg(nID, nCode, pExtra) || extRouteShellCommand(this, nID, nCode, pExtra);
}

// ---- registration ---------------------------------------------------------------------------

namespace {

// The project window of the context. It closes when the context ends, so that it never points
// into a context that is gone.
struct ProjectWindowSlot {
    CProjectWindow* window = nullptr;
    ~ProjectWindowSlot()
    {
        // Closing writes null into the member above through m_slot, which is still valid while
        // this destructor runs. Widgets cannot be used once the application object is gone, hence
        // the second test.
        if (window && QCoreApplication::instance())
            window->mainWindow()->close();
    }
};

// Returns a reference, not a copy, because Open stores its address and the window later writes
// null through it.
CProjectWindow*& projectWindow()
{
    return zemState<ProjectWindowSlot>().window;
}

} // namespace

void RegisterProjectWindow()
{
    // A repeated call stops here, so the event handlers below are not added twice.
    if (!FirstRegistration(&RegisterProjectWindow))
        return;
    // Both handlers keep their own copy, as this local is gone when they run. They test the same
    // conditions, so the command does nothing in the states where it is shown disabled.
    const auto mayDesign = [] { return extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(0x2)); };
    extRegisterShellCommand(ID_PROJECT_WINDOW, {[mayDesign] {
                                                    CWorkArea* area = extGetWorkArea();
                                                    if (area && area->IsDatabaseOpen() && mayDesign())
                                                        CProjectWindow::Open(projectWindow());
                                                },
                                                [mayDesign](CCmdUI* ui) {
                                                    CWorkArea* area = extGetWorkArea();
                                                    ui->Enable(area && area->IsDatabaseOpen() && mayDesign());
                                                }});
    // The window shows the book's items: it goes with the book.
    extAreaEvents().releaseCaches.push_back([] {
        // With no window open in this context the pointer is null and the event passes without
        // effect.
        if (CProjectWindow* window = projectWindow())
            window->mainWindow()->close();
    });
    extAreaEvents().uiFontChanged.push_back([] {
        if (CProjectWindow* window = projectWindow())
            window->OnUIFontChanged();
    });
}
