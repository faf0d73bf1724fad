/*
 * Builds the designer's window and answers its bar commands, status updates and close request.
 * LoadFrame places the bars and status panes, and the toggle and update handlers then work on the
 * stored bar pointers, which stay null for a bar that did not load. Whatever concerns the dialog
 * itself goes through GetDialogDocument, which reaches the document by way of the active view.
 * Closing asks that document for consent first and puts off the teardown to a later turn of the
 * event loop.
 */
#include "dialogs/designer/dialogframe.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/dialogdoc.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr DWORD kOptionMaximizeWindows = 0x8;
}

BEGIN_MESSAGE_MAP(CDialogFrame, CSingleFrameWnd)
ON_COMMAND(ID_DESIGN_PALETTE_BAR, OnTogglePalette)
ON_UPDATE_COMMAND_UI(ID_DESIGN_PALETTE_BAR, OnUpdatePalette)
ON_COMMAND(ID_DESIGN_LAYOUT_BAR, OnToggleLayoutBar)
ON_UPDATE_COMMAND_UI(ID_DESIGN_LAYOUT_BAR, OnUpdateLayoutBar)
END_MESSAGE_MAP()

BOOL CDialogFrame::LoadFrame(UINT nIDResource, CWnd* pParentWnd)
{
    if (!CSingleFrameWnd::LoadFrame(nIDResource, pParentWnd))
        return FALSE;
    QMainWindow* window = mainWindow();
    window->resize(720, 520);
    // The bars' own menu replaces the window's default one.
    window->setContextMenuPolicy(Qt::PreventContextMenu);
    // Gives null when the tool bar cannot be loaded; the frame still opens, without that bar.
    const auto place = [&](UINT id, Qt::ToolBarArea area, Qt::Orientation orientation) {
        QToolBar* bar = LoadToolBar(id);
        if (!bar)
            return bar;
        window->addToolBar(area, bar);
        bar->setOrientation(orientation);
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        // The bar is also the connection's context object, so the connection ends with the bar.
        QObject::connect(bar, &QWidget::customContextMenuRequested, bar,
                         [this, bar](QPoint at) { ShowBarsMenu(bar->mapToGlobal(at)); });
        return bar;
    };
    m_mainBar = place(IDR_DESIGNER_MAIN_BAR, Qt::TopToolBarArea, Qt::Horizontal);
    m_layoutBar = place(IDR_DESIGNER_LAYOUT_BAR, Qt::BottomToolBarArea, Qt::Horizontal);
    m_palette = place(IDR_DESIGNER_PALETTE, Qt::LeftToolBarArea, Qt::Vertical);
    // Qt ignores setChecked on an action that is not checkable, so this has to come before a
    // button can show as pressed.
    if (m_palette)
        for (QAction* action : m_palette->actions())
            action->setCheckable(true);
    m_status.Create(window);
    window->setStatusBar(m_status.statusBar());
    CreateStatusBar();
    QStatusBar* status = window->statusBar();
    const UINT panes[] = {ID_INDICATOR_DESIGN_POS, ID_INDICATOR_DESIGN_SIZE};
    // Must run before the loop below, which uses the panes it creates.
    m_status.SetIndicators(panes, 2);
    for (UINT id : panes)
        m_status.Pane(id)->setMinimumWidth(110);
    status->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(status, &QWidget::customContextMenuRequested, status,
                     [this, status](QPoint at) { ShowBarsMenu(status->mapToGlobal(at)); });
    return TRUE;
}

// Null without an active view or when the view's document is of another type, so callers test the
// result.
CDialogDoc* CDialogFrame::GetDialogDocument() const
{
    CView* view = GetActiveView();
    return view ? dynamic_cast<CDialogDoc*>(view->GetDocument()) : nullptr;
}

void CDialogFrame::ShowBarsMenu(QPoint global)
{
    extTrackPopupMenu(IDR_DESIGNER_BARS_CONTEXT, 0, this, global, 0, false);
}

void CDialogFrame::ActivateFrame()
{
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    CAppData* app = extGetAppData();
    // With the option set, only a hidden window is maximised; one already on screen keeps the size
    // the user gave it.
    if (app && (app->m_dwOptions & kOptionMaximizeWindows)) {
        if (!window->isVisible())
            window->showMaximized();
        else if (window->isMinimized())
            window->showNormal();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void CDialogFrame::UpdatePanes(const QString& position, const QString& size)
{
    if (QLabel* pane = PositionPane())
        pane->setText(position);
    if (QLabel* pane = SizePane())
        pane->setText(size);
}

void CDialogFrame::toggleBar(QToolBar* bar)
{
    // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
    // while the whole frame is not shown.
    if (bar)
        bar->setVisible(bar->isHidden());
}

void CDialogFrame::OnUpdatePalette(CCmdUI* ui)
{
    ui->Enable(m_palette != nullptr);
    ui->SetCheck(m_palette && !m_palette->isHidden() ? 1 : 0);
}

void CDialogFrame::OnUpdateLayoutBar(CCmdUI* ui)
{
    ui->Enable(m_layoutBar != nullptr);
    ui->SetCheck(m_layoutBar && !m_layoutBar->isHidden() ? 1 : 0);
}

LRESULT CDialogFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The new id arrives in lParam. The message counts as handled even when there is no document
    // to store it in.
    if (message == WM_DIALOG_SET_ITEM_ID) {
        if (CDialogDoc* doc = GetDialogDocument())
            doc->m_params.FormItemID = long(lParam);
        return 0;
    }
    return CSingleFrameWnd::WindowProc(message, wParam, lParam);
}

bool CDialogFrame::PreQtEvent(QEvent* event)
{
    if (event->type() != QEvent::Close)
        return CSingleFrameWnd::PreQtEvent(event);
    CDialogDoc* doc = GetDialogDocument();
    // A refusal ignores the event, which keeps the window open, and returns true to stop further
    // handling.
    if (doc && !doc->CanCloseFrame()) {
        event->ignore();
        return true;
    }
    event->accept();
    if (doc) {
        // The document and this frame go once the close event is over.
        QTimer::singleShot(0, mainWindow(), [doc] { doc->OnCloseDocument(); });
    }
    return false;
}
