/*
 * Ties each top-level frame to the shared CAppData: its handle goes in on WM_CREATE and comes out
 * on destruction, and between the two the active window, the modal owner and the help paths are
 * read from or written to that same object. The window list dialog works in two stages. While it
 * is open its handlers only note the picked handles and an action code, then end the dialog;
 * Complete acts on them once DoModal has returned, so no frame is raised or closed while the
 * dialog still runs.
 */
#include "base/ui/singleframe.h"

#include "base/foundation/utilities.h"
#include "base/ui/appdata.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>

// --- frame ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSingleFrameWnd, CFrameWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
ON_COMMAND(ID_DEFAULT_HELP, OnHelpFinder)
ON_COMMAND(ID_SCRIPT_HELP, OnScriptHelp)
END_MESSAGE_MAP()

LRESULT CSingleFrameWnd::OnCreateMsg(WPARAM, LPARAM)
{
    CAppData* app = extGetAppData();
    app->EnableMap().Add(m_hWnd);
    app->AddToWindowList(m_hWnd);
    return 0;
}

// Undoes OnCreateMsg while m_hWnd still names the window; the base handler comes last because both
// removals need that handle.
void CSingleFrameWnd::OnDestroy()
{
    CAppData* app = extGetAppData();
    app->EnableMap().Remove(m_hWnd);
    app->RemoveFromWindowList(m_hWnd);
    // Another frame may already have become the active one, so the pointer is cleared only when it
    // still names this frame.
    if (app->m_pActiveWnd == this)
        app->m_pActiveWnd = nullptr;
    CFrameWnd::OnDestroy();
}

void CSingleFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    // Losing activation leaves the pointer alone: the frame last used stays known while a dialog
    // or another program is in front.
    if (nState != WA_INACTIVE)
        extGetAppData()->m_pActiveWnd = this;
    CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
}

bool CSingleFrameWnd::PreQtEvent(QEvent* event)
{
    // While a modal dialog runs, a disabled frame other than the modal owner neither takes the
    // focus nor comes to the front: the owner is activated and its dialog gets the focus.
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::FocusIn
        && event->type() != QEvent::ZOrderChange)
        return false;
    CAppData* app = extGetAppData();
    CWnd* owner = app->m_pModalOwner;
    // An enabled frame, or the modal owner itself, handles these events in the usual way.
    if (!m_hWnd || m_hWnd->isEnabled() || owner == this)
        return false;
    // The order has already changed when this event arrives, so there is nothing to refuse: the
    // modal window is lifted back on top and the event goes on.
    if (event->type() == QEvent::ZOrderChange) {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->raise();
        return false;
    }
    if (owner && owner->m_hWnd && owner->m_hWnd->isVisible()) {
        owner->m_hWnd->activateWindow();
        // The dialog is activated after its owner, since activating the owner last would leave the
        // focus there. When the owner is itself the active modal widget, the first activation is
        // enough.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != owner->m_hWnd) {
            modal->raise();
            modal->activateWindow();
            modal->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    // Reached for activation and focus alike, even when there is no visible owner to hand them to.
    return true;
}

// Gives the document's table if it has one, otherwise the frame's own, or null when keys must stay
// untranslated. Without a document or a first view the focus is not looked at and the frame's
// table serves.
const std::vector<ACCEL>* CSingleFrameWnd::GetDefaultAccelerator()
{
    const std::vector<ACCEL>* own = m_hasAccelTable ? &m_accelTable : nullptr;
    CDocument* doc = GetActiveDocument();
    CView* first = doc ? doc->GetFirstView() : nullptr;
    if (!first)
        return own;
    // Keys typed into a window outside the document's view (a docked bar's edit box) reach that
    // window untranslated; inside the view they are the view's keys however deep the focused
    // widget sits (a designer's drawing area in its scroll area, a list in a tab pane).
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != first->m_hWnd && !first->m_hWnd->isAncestorOf(focus))
        return nullptr;
    if (const std::vector<ACCEL>* docTable = doc->GetDefaultAccelerator())
        return docTable;
    return own;
}

void CSingleFrameWnd::SavePlacement(const QString& entry)
{
    QMainWindow* window = mainWindow();
    // A maximised or minimised window reports the geometry of that state, so the rectangle it
    // would return to is taken instead.
    const QRect r = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    WindowPlacementFields p;
    p.showCmd = 1;
    p.flags = window->isMaximized() ? 2 : 0; // restore maximised
    // QRect's right and bottom are the last pixels inside, while the stored edges lie one past
    // them: left 100 and width 800 give right() 899, stored as 900.
    p.left = r.left(), p.top = r.top(), p.right = r.right() + 1, p.bottom = r.bottom() + 1;
    extWriteWindowPlacement(p, entry);
}

void CSingleFrameWnd::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0, HELP_CONTEXT);
}

void CSingleFrameWnd::OnHelpFinder()
{
    const QString path = extGetAppData()->m_strMainHelpPath;
    CWinApp* app = AfxGetApp();
    if (path.isEmpty() || !app)
        return;
    // Our help is HTML either way; a compiled help name opens its contents page.
    app->HtmlHelpOrWinHelp(path, HELP_FINDER, path.endsWith(QLatin1String("chm"), Qt::CaseInsensitive) ? 1 : 0);
}

void CSingleFrameWnd::OnScriptHelp()
{
    const QString path = extGetAppData()->m_strScriptHelpPath;
    if (CWinApp* app = AfxGetApp(); app && !path.isEmpty())
        app->HtmlHelpOrWinHelp(path, HELP_FINDER, 0);
}

// --- window list ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWindowListDialog, CHCDialog)
ON_COMMAND(IDC_ACTIVATE_WINDOW, OnActivateWindow)
ON_COMMAND(IDCLOSE, OnCloseWindows)
ON_NOTIFY(NM_DBLCLK, IDC_WINDOW_LIST, OnActivateWindow)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_WINDOW_LIST, OnSelectionChanged)
END_MESSAGE_MAP()

BOOL CWindowListDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_list = qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_WINDOW_LIST));
    if (!m_list)
        return TRUE;
    CAppData* app = extGetAppData();
    m_list->setFont(app->GetUIFont());
    LockWhatThis(CWnd::FromHandle(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMouseTracking(!(app->m_dwOptions & 1));
    m_list->setHeaderHidden(true);
    m_list->setColumnCount(1);
    m_list->setIconSize(QSize(16, 16));
    // Filling follows the column setup, and the column is fitted only afterwards because its width
    // comes from the items' texts.
    FillList();
    m_list->resizeColumnToContents(0);
    UpdateButtons();
    return TRUE;
}

void CWindowListDialog::FillList()
{
    m_list->clear();
    CImageList& images = extGetAppData()->GetSys16ImageList();
    for (HWND h : extGetAppData()->m_windowList) {
        // The list may hold hidden frames or handles whose window is gone; neither gets a row.
        if (!h || !IsWindow(h) || !h->isVisible())
            continue;
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, extWindowListTitle(h->windowTitle()));
        item->setIcon(0, images.ExtractIcon(37));
        // The row carries its window's handle as an integer, which handleOf turns back; titles
        // need not be unique.
        item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(h)));
    }
}

namespace {
HWND handleOf(QTreeWidgetItem* item)
{
    return reinterpret_cast<HWND>(item->data(0, Qt::UserRole).value<quintptr>());
}
} // namespace

void CWindowListDialog::UpdateButtons()
{
    const int selected = m_list ? int(m_list->selectedItems().size()) : 0;
    if (CWnd* activate = GetDlgItem(IDC_ACTIVATE_WINDOW))
        activate->EnableWindow(selected == 1);
    if (CWnd* close = GetDlgItem(IDCLOSE))
        close->EnableWindow(selected >= 1);
}

void CWindowListDialog::OnActivateWindow()
{
    if (!m_list)
        return;
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected in list order.
    QTreeWidgetItem* first = nullptr;
    // The loop ends at the first hit. selectedItems is not used for this, as its order need not be
    // that of the rows.
    for (int k = 0; k < m_list->topLevelItemCount() && !first; ++k)
        if (m_list->topLevelItem(k)->isSelected())
            first = m_list->topLevelItem(k);
    HWND h = handleOf(first);
    // The window may have been destroyed since the list was filled; then the dialog stays open.
    if (!h || !IsWindow(h))
        return;
    m_chosen = {h};
    m_action = 1;
    // Both actions end with IDCANCEL, so the caller learns what to do from m_action and not from
    // DoModal's result.
    EndDialog(IDCANCEL);
}

void CWindowListDialog::OnCloseWindows()
{
    if (!m_list)
        return;
    for (int k = 0; k < m_list->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = m_list->topLevelItem(k);
        if (item->isSelected()) {
            m_chosen.push_back(handleOf(item));
            // Set only beside a stored handle: with nothing selected the action stays 0 and
            // Complete does nothing.
            m_action = 2;
        }
    }
    EndDialog(IDCANCEL);
}

void CWindowListDialog::Complete()
{
    if (m_action == 1 && !m_chosen.empty()) {
        HWND h = m_chosen.front();
        if (h && IsWindow(h)) {
            // Restoring comes before raising and focusing, which would have little effect on a
            // minimised window.
            if (h->isMinimized())
                ::SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
            h->raise();
            h->activateWindow();
            h->setFocus(Qt::OtherFocusReason);
        }
    } else if (m_action == 2) {
        // Closing is posted, not sent, so the loop finishes before any frame handles its close and
        // perhaps destroys itself or asks a question.
        for (HWND h : m_chosen)
            if (h && IsWindow(h))
                ::PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void CAppData::DoWindowList()
{
    CWindowListDialog dlg;
    dlg.DoModal();
    dlg.Complete();
}
