/*
 * Shows the documents of one binder in a floating window, and files or unfiles them there. The
 * window holds the number of the shown binder and copies it into its list, which loads its rows by
 * that number. A drop on the list's viewport is caught by the list's event filter and handed to
 * the window, which passes the binder to the source list and reloads on success. Removal by
 * toolbar, context menu or delete command ends in one window method that asks, checks the right,
 * writes, and only then touches the rows.
 */
#include "program/documents/binderwindow.h"

#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/access/acl.h"
#include "data/documents/binders.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/documents/doclistload.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace binderwindow {

// The right a binder must grant before OnRemove takes documents out of it.
constexpr DWORD kRightUnfile = 0x200;

// The document list a drag started from.
CDocListCtrl* sourceList(QObject* source)
{
    // A drag may name a child widget of the list as its source, so the walk climbs the parents
    // until it meets a document list. A drag from another program has no source object and gives
    // null at once.
    for (QObject* o = source; o; o = o->parent())
        if (auto* list = dynamic_cast<CDocListCtrl*>(o))
            return list;
    return nullptr;
}

} // namespace binderwindow

// ---- the list ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBinderListCtrl, CDocListCtrl)
ON_COMMAND(ID_EDIT_CLEAR, OnRemoveFromBinder)
ON_UPDATE_COMMAND_UI(ID_BINDER_WINDOW_REMOVE, OnUpdateRemove)
END_MESSAGE_MAP()

CBinderListCtrl::CBinderListCtrl(QWidget* parent) : CDocListCtrl(parent)
{
    // Documents are filed into a binder window, never dragged out of one.
    ReportView()->setDragEnabled(false);
    ReportView()->setDragDropMode(QAbstractItemView::DropOnly);
    ReportView()->setAcceptDrops(true);
    // In an item view the drag events arrive at the viewport, so that is the widget that must
    // accept drops and be watched by the filter.
    ReportView()->viewport()->setAcceptDrops(true);
    AfxInstallEventFilter(ReportView()->viewport(), this);
    // The window is not the tabbed view: it listens for document changes while shown anywhere.
    m_view = ID_VIEW_BINDERS;
}

// Clears before testing the binder, so that binder 0 leaves an empty list instead of the rows of
// the one shown before.
void CBinderListCtrl::Reload()
{
    Clear();
    if (m_binder)
        LoadDocList(this, etBinder, m_binder, true);
    SortItems();
}

// Takes over drag and drop on the viewport. Returning true for these events keeps them from the
// tree view's own handling; everything else goes to the base class.
bool CBinderListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        CDocListCtrl* source = binderwindow::sourceList(drag->source());
        // Accepted only from another document list and only while a binder is shown. A drag begun
        // in this same list, or outside the program, is ignored.
        if (source && source != this && CBinderWindow::Instance() && CBinderWindow::Instance()->ShownBinder()) {
            drag->acceptProposedAction();
            return true;
        }
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        CBinderWindow* window = CBinderWindow::Instance();
        if (CDocListCtrl* source = binderwindow::sourceList(drop->source()); source && window) {
            window->DropDocuments(source);
            drop->acceptProposedAction();
        }
        return true;
    }
    default: return CDocListCtrl::eventFilter(watched, event);
    }
}

void CBinderListCtrl::OnRemoveFromBinder()
{
    if (CBinderWindow* window = CBinderWindow::Instance())
        window->OnRemove();
}

void CBinderListCtrl::OnUpdateRemove(CCmdUI* ui)
{
    ui->Enable(!SelectedIds().empty());
}

void CBinderListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const size_t selected = SelectedIds().size();
    // An empty list takes sub-menu 0, exactly one selected document takes 1, and all else takes 2.
    // Five rows with none selected therefore also give 2.
    const int sub = Model()->RowCount() == 0 ? 0 : selected == 1 ? 1 : 2;
    const UINT chosen = extTrackPopupMenuUpdated(813, sub, this, event->globalPos(), 0, [](QMenu*) {});
    // This class maps no command handler to the remove id, only an update handler, so the choice
    // is run directly. Other choices go through command routing, and 0 means that nothing was
    // chosen.
    if (chosen == ID_BINDER_WINDOW_REMOVE)
        OnRemoveFromBinder();
    else if (chosen)
        OnCmdMsg(chosen, CN_COMMAND, nullptr);
}

// ---- the window --------------------------------------------------------------------------------

CBinderWindow* CBinderWindow::Instance()
{
    return ContextWindow<CBinderWindow>::Get();
}

CBinderWindow* CBinderWindow::CreateWindowFrame()
{
    if (CBinderWindow* open = Instance())
        return open;
    CMainFrame* frame = extGetMainFrame();
    auto* window = new CBinderWindow(frame ? frame->widget() : nullptr);
    // Registers the window under its type, so that Instance() finds it and a second call takes the
    // early return above.
    window->m_named.Set(window);
    return window;
}

CBinderWindow::CBinderWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("binderWindow"));
    setWindowTitle(CResources::LoadString(IDS_BINDER_WINDOW));
    Attach(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    // The part after the last line break becomes the caption: "a\nb" gives "b", and a string
    // without a break is used whole.
    m_pin = bar->addAction(CResources::LoadString(ID_BINDER_WINDOW_PIN).section(QLatin1Char('\n'), -1));
    m_pin->setCheckable(true);
    QObject::connect(m_pin, &QAction::triggered, this, [this] { OnPin(); });
    m_remove = bar->addAction(CResources::CommandImage(ID_EDIT_CLEAR),
                              CResources::LoadString(ID_BINDER_WINDOW_REMOVE).section(QLatin1Char('\n'), -1));
    m_remove->setData(ID_BINDER_WINDOW_REMOVE);
    QObject::connect(m_remove, &QAction::triggered, this, [this] { OnRemove(); });
    m_list = new CBinderListCtrl(this);
    const auto followSelection = [this] { m_remove->setEnabled(!m_list->SelectedIds().empty()); };
    QObject::connect(m_list->ReportView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     followSelection);
    // A model reset clears the selection without emitting selectionChanged. Without this second
    // connection the remove button could stay enabled after a reload.
    QObject::connect(m_list->ReportView()->model(), &QAbstractItemModel::modelReset, this, followSelection);
    followSelection();
    addStyleButton(bar);
    QAction* help = bar->addAction(CResources::CommandImage(ID_HELP),
                                   CResources::LoadString(IDS_BINDER_WINDOW_HELP).section(QLatin1Char('\n'), -1));
    help->setData(ID_HELP);
    QObject::connect(help, &QAction::triggered, this, [] {
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(0, HELP_CONTEXT);
    });
    m_list->setObjectName(QStringLiteral("BinderDocList"));
    layout->addWidget(bar);
    layout->addWidget(m_list, 1);
    // A third of the desktop, in its lower right corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A work area of 1920 by 1040 at the origin gives a window of 640 by 346 at 1279, 693,
        // because right() and bottom() name the last pixel inside the area. The resize must come
        // first, since the move reads the new width and height.
        const QRect area = screen->availableGeometry();
        resize(area.width() / 3, area.height() / 3);
        move(area.right() - width(), area.bottom() - height());
    }
    // Showing the window does not make it the active one, so the user keeps working where they
    // were.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CBinderWindow::addStyleButton(QToolBar* bar)
{
    // The list's view style: a click goes to the next style, the arrow offers them all.
    QAction* style = bar->addAction(CResources::CommandImage(ID_LIST_VIEW_STYLE),
                                    CResources::LoadString(ID_LIST_VIEW_STYLE).section(QLatin1Char('\n'), -1));
    style->setData(ID_LIST_VIEW_STYLE);
    QObject::connect(style, &QAction::triggered, this,
                     [this] { m_list->OnCmdMsg(ID_LIST_VIEW_STYLE, CN_COMMAND, nullptr); });
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(style));
    const auto tree = CResources::LoadMenu(IDR_LIST_STYLE_MENU);
    // Without a tool button or a menu resource the action still steps through the styles; it just
    // gets no arrow.
    if (!button || !tree || tree->children.empty())
        return;
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("dropDown"));
    AfxBuildMenu(menu, tree->children[0]);
    for (QAction* a : menu->actions())
        if (const UINT id = AfxActionId(a); id && !a->menu())
            QObject::connect(a, &QAction::triggered, this, [this, id] { m_list->OnCmdMsg(id, CN_COMMAND, nullptr); });
    // The style shown carries the radio mark.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions()) {
            // The state is asked of the list at each opening, so the mark is right even when the
            // style was changed by some other route.
            CCmdUI ui;
            ui.m_nID = AfxActionId(a);
            ui.m_pAction = a;
            if (ui.m_nID)
                ui.DoUpdate(m_list, TRUE);
        }
    });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
}

// Undoes the constructor's Attach and the registration made in CreateWindowFrame, so that
// Instance() does not hand out a destroyed window.
CBinderWindow::~CBinderWindow()
{
    Detach();
    m_named.Forget();
}

// Showing the same binder again does nothing, so this is no way to refresh; List()->Reload() is.
// The list's own number must be set before the reload, which reads it.
void CBinderWindow::ShowBinder(long binder)
{
    if (binder == m_binder)
        return;
    m_binder = binder;
    m_list->m_binder = binder;
    m_list->m_element = binder;
    CNode* node = CElementRegistry::GetBinderNode(binder);
    // Binder 12 named Contracts gives "Contracts [12]"; a binder without a node shows only the
    // number in brackets.
    setWindowTitle(QStringLiteral("%1 [%2]").arg(node ? node->m_name : QString()).arg(binder));
    m_list->Reload();
}

// Returns false, with the list left as it is, when no binder is shown or the source list reports
// failure.
bool CBinderWindow::DropDocuments(CDocListCtrl* source)
{
    if (!m_binder || !source->OnDropOnBinderWindow(m_binder))
        return false;
    m_list->Reload();
    return true;
}

void CBinderWindow::OnRemove()
{
    const std::vector<long> ids = m_list->SelectedIds();
    if (ids.empty() || AfxMessageBox(IDS_CONFIRM_UNFILE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    CNode* node = CElementRegistry::GetBinderNode(m_binder);
    // A binder without a node counts as refusing the right.
    if (!node || !node->m_rights.IsEnabled(ACL_COMMON_FLAGS(binderwindow::kRightUnfile), true))
        return;
    // The write comes before any change on screen, so a failure leaves rows and flags as they
    // were.
    if (!DB_Operation_FromBinder(ids, m_binder))
        return;
    for (long id : ids) {
        m_list->DeleteItemByData(quint32(id));
        // A document in no binder any more loses its binder image in every list.
        if (SHORT_BINDER_INFO::DB_DocInBinder(id))
            continue;
        if (COperation* op = COperationHash::Find(id)) {
            // The flag must be cleared before the broadcast, so that lists reacting to the message
            // already see the new state. Only a document found in the operation cache has a flag
            // to clear.
            op->m_state &= ~kOpInBinder;
            extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_DOCUMENT, id);
        }
    }
}

void CBinderWindow::OnPin()
{
    m_onTop = !m_onTop;
    // Changing a window flag makes Qt hide the window, so its visibility is read beforehand and
    // restored below. A hidden window stays hidden. Setting the check mark does not emit
    // triggered, so OnPin is not called again.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop);
    m_pin->setChecked(m_onTop);
    if (shown)
        show();
}

// Answers drag-and-drop queries about this window, with wParam choosing the question. Code 6 gives
// the shown binder, 0 when there is none; code 7 reloads the list; an unknown code gives 0.
LRESULT CBinderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_ZEM_DRAGDROP)
        return CWnd::WindowProc(message, wParam, lParam);
    switch (wParam) {
    case 1: return 1; // documents may be dropped here
    case 5: return 2; // the target is a binder window
    case 6: return m_binder;
    case 7: m_list->Reload(); return 0;
    default: return 0;
    }
}

void CBinderWindow::closeEvent(QCloseEvent* event)
{
    // The close is refused and the window only hidden, so the object keeps its binder, its rows
    // and its pin state for the next time it is shown.
    event->ignore();
    hide();
}
