// How the grid reacts to the user: focus hand-over to the editor, keys, clicks on cells and
// headers, column resizing, record selection and fitting column widths to their texts.
#include "base/grids/gridcontrol.h"

#include "base/grids/griddraw.h"
#include "base/grids/gridview.h"
#include "base/ui/appdata.h"
#include "platform/ui/focuschain.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

// --- the window -------------------------------------------------------------------------------

CGridView::CGridView(CGridControl* grid, QWidget* parent) : QAbstractScrollArea(parent), m_grid(grid)
{
    // The constructor passes every scroll-bar action on to the grid as a WM_VSCROLL or WM_HSCROLL
    // message, so the grid decides how far a step goes and the bars only follow it.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Bars that stay visible keep the client size independent of the scroll ranges; a bar that
    // came and went would resize the viewport while the grid is setting its ranges.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moves must arrive with no button down: OnSetCursor uses them to find the divider under the
    // pointer, and the next press or double click relies on what it found.
    viewport()->setMouseTracking(true);
    // DrawControl fills the whole clip box before it draws anything else, so Qt need not erase the
    // background, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Qt emits actionTriggered when the slider position has been adjusted but the value has not
    // yet followed, so OnScrollAction can still replace that position.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(true, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(false, action); });
    // Dragging is reported once, on release, with the thumb's position as 16 bits in the high word
    // of the parameter.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        m_grid->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(verticalScrollBar()->sliderPosition())));
    });
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        m_grid->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(horizontalScrollBar()->sliderPosition())));
    });
}

// The vertical codes serve both directions, since the Windows codes for left and right have the
// same values as those for up and down (SB_LINELEFT equals SB_LINEUP).
void CGridView::OnScrollAction(bool vertical, int action)
{
    WORD code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    default: return; // dragging the thumb moves nothing until it is released
    }
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // SendMessage returns after the grid has handled the scroll, so the position read next is
    // already the new one.
    m_grid->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, code);
    // The bar shows where the grid went, not where the bar's own step would have taken it.
    bar->setSliderPosition(m_grid->GetScrollInfo(vertical).nPos);
}

bool CGridView::event(QEvent* e)
{
    // Tab and Shift+Tab reach the grid as keys, as every other key does.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt reports Shift+Tab as Key_Backtab. QWidget's own event handling would use both keys to
        // move the focus before keyPressEvent saw them.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CGridView::paintEvent(QPaintEvent* e)
{
    // In a scroll area the painter has to be opened on the viewport; the outer widget holds only
    // the frame and the bars.
    QPainter painter(viewport());
    painter.setClipRect(e->rect());
    m_grid->DrawControl(&painter, e->rect());
}

void CGridView::keyPressEvent(QKeyEvent* e)
{
    // While a divider or records are tracked, keys are dropped, all but Esc.
    if (m_grid->m_tracking != CGridControl::Tracking::None && e->key() != Qt::Key_Escape)
        return;
    // A key without a virtual code gives 0 and is dropped. The Qt modifiers travel in LPARAM, and
    // OnKeyDown casts them back to test Shift and Ctrl.
    const UINT key = GridVirtualKey(e);
    if (key)
        m_grid->SendMessage(WM_KEYDOWN, key, LPARAM(e->modifiers()));
}

void CGridView::mousePressEvent(QMouseEvent* e)
{
    // Both coordinates are packed as 16-bit words and unpacked as signed values by the handlers,
    // so a negative position keeps its sign.
    const LPARAM point = MAKELPARAM(int(e->position().x()), int(e->position().y()));
    // A right press ends the tracking as a left release would; it opens no menu.
    if (m_grid->m_tracking != CGridControl::Tracking::None) {
        // While tracking runs, a press of any button ends here, so no cell can be clicked in the
        // middle of a drag.
        if (e->button() == Qt::RightButton)
            m_grid->OnTrackEnd(true);
        return;
    }
    if (e->button() == Qt::LeftButton)
        m_grid->SendMessage(WM_LBUTTONDOWN, 0, point);
    else if (e->button() == Qt::RightButton)
        m_grid->SendMessage(WM_RBUTTONDOWN, 0, point);
}

void CGridView::mouseMoveEvent(QMouseEvent* e)
{
    // A move either feeds the running drag or, outside one, goes out as WM_SETCURSOR, which renews
    // m_nDividerColumn for the next press.
    const QPoint point = e->position().toPoint();
    if (m_grid->m_tracking != CGridControl::Tracking::None)
        m_grid->OnTrackMove(point);
    else
        m_grid->SendMessage(WM_SETCURSOR, 0, MAKELPARAM(point.x(), point.y()));
}

void CGridView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_grid->m_tracking != CGridControl::Tracking::None)
        m_grid->OnTrackEnd(true);
}

void CGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers this event in place of the second press, so the first click has already run
    // through WM_LBUTTONDOWN. On a divider that click started and ended a drag of zero pixels,
    // which leaves the width alone.
    if (e->button() == Qt::LeftButton)
        m_grid->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(int(e->position().x()), int(e->position().y())));
}

void CGridView::wheelEvent(QWheelEvent* e)
{
    // A usual wheel notch is 120 units, so 120 / 40 scrolls three lines up and -120 three lines
    // down. A delta smaller than 40 gives no step.
    const int steps = e->angleDelta().y() / 40;
    for (int i = 0; i < std::abs(steps); ++i)
        m_grid->SendMessage(WM_VSCROLL, steps > 0 ? SB_LINEUP : SB_LINEDOWN);
    e->accept();
}

void CGridView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The client area has its new size only now.
    m_grid->OnGridSize(0, 0);
}

void CGridView::FocusNextControl(bool previous)
{
    // Past the grid's own editor, to the next control that takes the focus by Tab.
    AfxFocusNextTabStop(this, previous);
}

// --- focus ------------------------------------------------------------------------------------

LRESULT CGridControl::OnGridSetFocus(WPARAM, LPARAM)
{
    // A negative coordinate means that no cell is current yet. The search starts at the top left
    // cell, and FitPos may change the position it is given.
    if (m_ptEdit.x() < 0 || m_ptEdit.y() < 0) {
        QPoint first(0, 0);
        FitPos(first, fdNearest);
        m_ptEdit = first;
    }
    SetupFocus();
    return 0;
}

void CGridControl::OnEditSetFocus()
{
    if (m_ptEdit.x() < 0 || m_ptEdit.y() < 0)
        m_ptEdit = QPoint(0, 0);
    // An editor that is already showing is left as it is; a hidden one has to go through
    // SetupFocus first.
    if (m_wndEdit.widget() && !m_wndEdit.widget()->isVisible())
        SetupFocus();
}

void CGridControl::OnEnKillFocus()
{
    // The drop-down list or calendar can take the focus from the text box. Committing and hiding
    // here would end the edit while the user is still choosing.
    if (m_wndEdit.m_bPopupActive)
        return;
    CommitEdit();
    if (m_wndEdit.widget())
        m_wndEdit.widget()->hide();
}

void CGridControl::OnEditClick()
{
    OnCellClick(m_ptEdit);
    if (m_view) {
        // A widget that already has the focus gets no new focus event from setFocus, so in that
        // case SetupFocus has to be called directly.
        if (m_view->hasFocus())
            SetupFocus();
        else
            m_view->setFocus(Qt::OtherFocusReason);
    }
}

// --- keys -------------------------------------------------------------------------------------

void CGridControl::FocusNextControl(bool previous)
{
    if (m_view)
        m_view->FocusNextControl(previous);
}

LRESULT CGridControl::OnKeyDown(WPARAM wParam, LPARAM flags)
{
    const UINT key = UINT(wParam);
    // PreProcessKeyDown has the first say; when it answers true the key is used up and none of the
    // cases below runs.
    if (PreProcessKeyDown(key))
        return 0;
    const int columns = m_sizeGrid.cx, rows = m_sizeGrid.cy;
    switch (key) {
    case VK_TAB:
        // Tab leaves the grid only inside a dialog. Shift is looked for both in the message and in
        // the current keyboard state, so a message sent without flags still finds the direction.
        if (m_view && qobject_cast<QDialog*>(m_view->window()))
            FocusNextControl(
                ((Qt::KeyboardModifiers(int(flags)) | QApplication::keyboardModifiers()) & Qt::ShiftModifier) != 0);
        break;
    case VK_RETURN:
        // With this style Enter is the right arrow, including its commit and scrolling, and does
        // nothing in the last column.
        if (m_nGridStyle & GS_ENTERMOVESRIGHT) {
            MoveByKey(VK_RIGHT);
            break;
        }
        // The commit comes first, then the text is read back from the grid, so the box shows what
        // the cell now holds. It is marked as unmodified and selected, so the next typed character
        // replaces it.
        CommitEdit();
        m_wndEdit.SetText(GetCellTextForEditor(m_ptEdit));
        m_wndEdit.SetModify(false);
        m_wndEdit.SelectAll();
        break;
    case VK_NEXT:
        if (m_ptEdit.y() < rows - 1)
            PageByKey(VK_DOWN);
        break;
    case VK_PRIOR:
        if (m_ptEdit.y() > 0)
            PageByKey(VK_UP);
        break;
    case VK_END:
        if (m_ptEdit.x() < columns - 1) {
            CommitEdit();
            QPoint target(columns - 1, m_ptEdit.y());
            // The direction handed to FitPos points inwards from the edge: left from the last
            // column here, right from column 0 for Home.
            if (FitPos(target, fdLeft)) {
                MoveEditTo(target, true);
                SendMessage(WM_GRID_ENSUREVISIBLE);
            }
            SetupHorizontalScroll();
            InvalidateGrid();
        }
        break;
    case VK_HOME:
        if (m_ptEdit.x() > 0) {
            CommitEdit();
            // Home scrolls back before the editor is placed: with two fixed columns the first
            // scrolled column becomes 2 again. Column 0 is then in view, so no
            // WM_GRID_ENSUREVISIBLE follows as it does for End.
            m_nFirstColumn = m_nFixedColumns;
            QPoint target(0, m_ptEdit.y());
            if (FitPos(target, fdRight))
                MoveEditTo(target, true);
            SetupHorizontalScroll();
            InvalidateGrid();
        }
        break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: MoveByKey(key); break;
    case VK_ADD:
        // Ctrl with the keypad's plus fits the columns; without Ctrl the key is passed to
        // OnKeyPress like any other.
        if (((Qt::KeyboardModifiers(int(flags)) | QApplication::keyboardModifiers()) & Qt::ControlModifier) != 0)
            FitAllColumnsWidth();
        else
            OnKeyPress(key, UINT(flags));
        break;
    default: OnKeyPress(key, UINT(flags)); break;
    }
    return 0;
}

// Each direction follows one pattern: return at the grid's edge without committing, else commit,
// step, scroll one line if the target is out of view, let FitPos settle the cell and move the
// editor there. The commit has to precede the move, as it belongs to the cell being left.
void CGridControl::MoveByKey(UINT key)
{
    const int columns = m_sizeGrid.cx, rows = m_sizeGrid.cy;
    const QRect client = GetClientRect();
    QPoint target = m_ptEdit;
    // The flag is put back to its former value and not simply cleared, because PageByKey sets it
    // around a whole series of these steps and needs it to stay set between them.
    auto scrollKeepingEditor = [this](UINT message, WORD code) {
        const bool keep = m_bKeepEditor;
        m_bKeepEditor = true;
        SendMessage(message, code);
        m_bKeepEditor = keep;
    };
    switch (key) {
    case VK_LEFT:
        if (m_ptEdit.x() <= 0)
            return;
        CommitEdit();
        target.rx() -= 1;
        // Fixed columns need no scrolling. With one fixed column and column 4 first in view, a
        // step to column 3 scrolls, while a step to column 0 does not.
        if (target.x() >= m_nFixedColumns && target.x() < m_nFirstColumn)
            scrollKeepingEditor(WM_HSCROLL, SB_LINELEFT);
        // When no other column is found, the editor is still placed again on its old cell, since
        // the scroll above may have shifted that cell on the screen.
        if (!FitPos(target, fdLeft)) {
            MoveEditTo(m_ptEdit, true);
        } else if (target.x() == m_ptEdit.x()) {
            MoveEditTo(target, true);
        } else {
            MoveEditTo(target, true);
            SendMessage(WM_GRID_ENSUREVISIBLE);
        }
        break;
    case VK_UP:
        if (m_ptEdit.y() <= 0)
            return;
        CommitEdit();
        target.ry() -= 1;
        if (target.y() < m_nTopRow)
            scrollKeepingEditor(WM_VSCROLL, SB_LINEUP);
        if (FitPos(target, fdUp)) {
            MoveEditTo(target, true);
            SendMessage(WM_GRID_ENSUREVISIBLE);
        }
        break;
    case VK_RIGHT:
        if (m_ptEdit.x() >= columns - 1)
            return;
        CommitEdit();
        target.rx() += 1;
        // One line of scrolling may not be enough for a wide column; WM_GRID_ENSUREVISIBLE, sent
        // after the move, deals with the rest.
        if (RectRight(GetCellRect(target)) > RectRight(client))
            scrollKeepingEditor(WM_HSCROLL, SB_LINERIGHT);
        if (!FitPos(target, fdRight)) {
            MoveEditTo(m_ptEdit, true);
        } else if (target.x() != m_ptEdit.x()) {
            MoveEditTo(target, true);
            SendMessage(WM_GRID_ENSUREVISIBLE);
        }
        break;
    case VK_DOWN:
        if (m_ptEdit.y() >= rows - 1)
            return;
        CommitEdit();
        target.ry() += 1;
        // The test uses the bottom edge, so a row that is only partly visible also scrolls.
        if (RectBottom(GetCellRect(target)) > RectBottom(client))
            scrollKeepingEditor(WM_VSCROLL, SB_LINEDOWN);
        if (FitPos(target, fdDown)) {
            MoveEditTo(target, true);
            SendMessage(WM_GRID_ENSUREVISIBLE);
        }
        break;
    default: break;
    }
}

// A page is a run of single arrow keys, so each step commits, skips cells and stops at the edge
// just as a typed arrow does. Redrawing is off meanwhile, and the scroll bar, editor and picture
// are brought up to date once at the end.
void CGridControl::PageByKey(UINT key)
{
    CommitEdit();
    const int rh = std::max(1, m_nRowHeight);
    // This counts the whole rows below the header. The loop takes one step fewer, so a row of the
    // old page stays in view: 200 pixels with a 20 pixel header and rows of 18 give n = 10 and 9
    // steps. With n below 2 nothing moves.
    const int n = (GetClientRect().height() - GetHeaderHeight()) / rh;
    const bool keep = m_bKeepEditor;
    m_bKeepEditor = true;
    SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < n - 1; ++i)
        SendMessage(WM_KEYDOWN, key);
    m_bKeepEditor = keep;
    SendMessage(WM_SETREDRAW, TRUE);
    SetupVerticalScroll();
    MoveEditTo(m_ptEdit, true);
    InvalidateGrid();
}

// --- mouse ------------------------------------------------------------------------------------

QPoint CGridControl::CellFromPoint(QPoint point) const
{
    const int lw = m_nLeftHeaderWidth, h = GetHeaderHeight(), rh = std::max(1, m_nRowHeight);
    // QPoint(-1, -1) is the answer for no cell; callers test the x coordinate for a negative
    // value.
    if (m_sizeGrid.cx < 1)
        return QPoint(-1, -1);
    int column = -1;
    int x = lw;
    // A column owns its left edge but not its right one: with a left header of 30 and widths 50
    // and 60, x = 79 is the first column and x = 80 the second. A column of width 0 cannot be hit.
    // The answer says whether to go on looking.
    auto scan = [&](int c) {
        const int w = m_arrColumnWidths[size_t(c)];
        if (point.x() >= x && point.x() < x + w)
            column = c;
        x += w;
        return column < 0;
    };
    bool go = true;
    // The order is that of the screen: fixed columns first, then those from m_nFirstColumn on.
    // Columns scrolled out between them add no width.
    for (int c = 0; c < m_nFixedColumns && go; ++c)
        go = scan(c);
    for (int c = m_nFirstColumn; c < m_sizeGrid.cx && go; ++c)
        go = scan(c);
    if (column < 0) {
        // The empty area to the right of the table counts as the last column, while a point over
        // the left header is no cell.
        if (point.x() >= x)
            column = m_sizeGrid.cx - 1;
        else
            return QPoint(-1, -1);
    }
    // With a header of 20, rows of 18 and top row 5, y = 60 gives 40 / 18 = 2, so row 7.
    const int row = (point.y() - h) / rh + m_nTopRow;
    if (row >= m_sizeGrid.cy || row < 0)
        return QPoint(-1, -1);
    return QPoint(column, row);
}

int CGridControl::RecordFromPoint(QPoint point) const
{
    const int rh = std::max(1, m_nRowHeight);
    // The result is not checked against the row count. OnLButtonDown tests the row before it
    // calls, and OnTrackMove clamps the answer. Row 7 with three rows per record is record 2.
    return ((point.y() - GetHeaderHeight()) / rh + m_nTopRow) / std::max(1, m_nRowsPerRecord);
}

LRESULT CGridControl::OnSetCursor(WPARAM, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The divider is forgotten on every move, so a press after the pointer has left it does not
    // start a resize.
    m_nDividerColumn = -1;
    if (!m_view)
        return FALSE;
    const QRect client = GetClientRect();
    if (!client.contains(point) || point.y() > GetHeaderHeight()) {
        m_view->viewport()->unsetCursor();
        return FALSE;
    }
    int x = m_nLeftHeaderWidth;
    // x runs along the right edges of the columns, and a pointer up to 2 pixels away counts: an
    // edge at 130 is caught from 128 to 132. The first match ends the search, so when a zero-width
    // column shares an edge with its left neighbour, a resizable neighbour wins.
    auto check = [&](int c) {
        x += m_arrColumnWidths[size_t(c)];
        if (std::abs(point.x() - x) < 3 && IsColumnResizable(c) && !(m_nGridStyle & GS_NOCOLUMNSIZING)) {
            m_nDividerColumn = c;
            m_nDividerX = x;
            return true;
        }
        return false;
    };
    bool found = false;
    for (int c = 0; c < m_nFixedColumns && !found; ++c)
        found = check(c);
    for (int c = m_nFirstColumn; c < m_sizeGrid.cx && !found; ++c)
        found = check(c);
    if (found) {
        // The application's own split cursor is preferred; Qt's stands in when there is none.
        const auto cursor = extGetAppData()->GetCommonCursor(CursorSplitV);
        m_view->viewport()->setCursor(cursor ? *cursor : QCursor(Qt::SplitHCursor));
        return TRUE;
    }
    m_view->viewport()->setCursor(Qt::ArrowCursor);
    return FALSE;
}

// The tests run from the most special to the general: a divider in the header, the left header, a
// click that only drops a record selection, and last a cell.
LRESULT CGridControl::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const int h = GetHeaderHeight(), lw = m_nLeftHeaderWidth, rh = std::max(1, m_nRowHeight);
    // The divider and its x position come from the last WM_SETCURSOR, not from this point.
    if (m_nDividerColumn >= 0 && point.y() < h) {
        TrackColumnResize(m_nDividerX);
        return 0;
    }
    if (point.x() < lw && point.y() >= h && (point.y() - h) / rh + m_nTopRow < m_sizeGrid.cy) {
        TrackRowSelection(RecordFromPoint(point));
        return 0;
    }
    // The click first clears the selection and moves the focus to the parent. Posting the same
    // message again lets it be handled as a plain cell click once those changes are done.
    if (HasRowSelection()) {
        ClearRowSelection(false);
        if (QWidget* parent = m_view ? m_view->parentWidget() : nullptr)
            parent->setFocus(Qt::MouseFocusReason);
        PostMessage(WM_LBUTTONDOWN, wParam, lParam);
        return 0;
    }
    const QPoint hit = CellFromPoint(point);
    if (hit.x() < 0)
        return 0;
    // The open text has to be committed before SetEditPos changes the current cell.
    QWidget* editor = m_wndEdit.widget();
    if (editor && editor->isVisible())
        CommitEdit();
    // FitPos may choose a neighbour of the clicked cell, so the original hit is kept for the
    // comparison at the end.
    QPoint target = hit;
    FitPos(target, fdNearest);
    if (target.x() >= 0)
        SetEditPos(target);
    if (editor && editor->hasFocus()) {
        SetupFocus();
    } else if (m_view) {
        if (m_view->hasFocus())
            SetupFocus();
        else
            m_view->setFocus(Qt::MouseFocusReason);
    }
    // One click both selects a check box or radio button and activates it, as if the editor itself
    // had been clicked. It must be the very cell that was hit, with the editor standing on it;
    // otherwise a neighbour chosen by FitPos would be switched.
    if (target == hit && (m_wndEdit.m_nCellType == gctCheck || m_wndEdit.m_nCellType == gctRadio)
        && m_wndEdit.m_ptCell == hit)
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GRID_EDIT, GN_CELLCLICK), LPARAM(editor));
    return 0;
}

LRESULT CGridControl::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // m_nDividerColumn still holds what the last mouse move found, so a double click on a divider
    // is told apart from one on a cell.
    if (m_nDividerColumn >= 0 && point.y() <= GetHeaderHeight())
        OnDblClickHeaderDivider(m_nDividerColumn);
    else
        OnDoubleClick();
    return 0;
}

LRESULT CGridControl::OnRButtonDown(WPARAM, LPARAM)
{
    OnRightClick();
    return 0;
}

void CGridControl::TrackColumnResize(int x0)
{
    if ((m_nGridStyle & GS_NOCOLUMNSIZING) || m_tracking != Tracking::None || !m_view)
        return;
    // The editor is a child window above the client area and would cover part of the tracking bar.
    if (m_wndEdit.widget())
        m_wndEdit.widget()->hide();
    m_tracking = Tracking::Column;
    m_nTrackColumn = m_nDividerColumn;
    // Start and current position are equal at first, so a click without a move changes no width.
    m_nTrackX0 = m_nTrackX = x0;
    m_view->viewport()->update();
}

void CGridControl::TrackRowSelection(int record)
{
    if ((m_nGridStyle & GS_NOROWSELECT) || m_tracking != Tracking::None || !m_view)
        return;
    m_tracking = Tracking::Rows;
    // The pressed record is the anchor: OnTrackMove spans the selection from it in either
    // direction.
    m_nTrackRecord = record;
    m_rcRowSelection.top = m_rcRowSelection.bottom = record;
    if (m_wndEdit.widget())
        m_wndEdit.widget()->hide();
    RepaintGrid();
}

void CGridControl::OnTrackMove(QPoint point)
{
    if (m_tracking == Tracking::Column) {
        if (point.x() != m_nTrackX) {
            m_nTrackX = point.x();
            m_view->viewport()->update();
        }
    } else if (m_tracking == Tracking::Rows && point.x() < m_nLeftHeaderWidth) {
        // Only moves over the left header change the range; over the cells it stays as it was. The
        // clamp lets a pointer beyond either end select the first or last record, and the inner
        // max keeps its upper bound from falling below 0 when there are no records.
        const int records = m_sizeGrid.cy / std::max(1, m_nRowsPerRecord);
        const int record = std::clamp(RecordFromPoint(point), 0, std::max(0, records - 1));
        // With the anchor at record 5 and the pointer at record 2, the selection runs from 2 to 5.
        const int first = std::min(m_nTrackRecord, record), last = std::max(m_nTrackRecord, record);
        if (first != m_rcRowSelection.top || last != m_rcRowSelection.bottom) {
            m_rcRowSelection.top = first;
            m_rcRowSelection.bottom = last;
            RepaintGrid();
        }
    }
}

void CGridControl::OnTrackEnd(bool)
{
    // The state is cleared before anything else, so the calls below already find the grid idle and
    // the next paint draws no bar.
    const Tracking tracking = m_tracking;
    m_tracking = Tracking::None;
    if (tracking == Tracking::Column) {
        const int column = m_nTrackColumn;
        if (m_nTrackX != m_nTrackX0 && column >= 0 && column < int(m_arrColumnWidths.size())) {
            // The column changes by the distance dragged: 80 wide and moved from x = 200 to 170
            // becomes 50. A drag beyond the column's left edge only beeps and keeps the old width;
            // exactly 0 is accepted.
            const int width = m_arrColumnWidths[size_t(column)] + (m_nTrackX - m_nTrackX0);
            if (width < 0) {
                MessageBeep(MB_OK);
            } else {
                SetColumnWidth(column, width);
                PositionEditor(m_ptEdit, true);
            }
        }
        InvalidateGrid();
    } else if (tracking == Tracking::Rows) {
        if (m_view)
            m_view->setFocus(Qt::MouseFocusReason);
        InvalidateGrid();
    }
}

// --- fitting columns --------------------------------------------------------------------------

int CGridControl::WidestCellText(int column)
{
    // -1 stands for a column without any text, which callers tell apart from a real width. Every
    // row is read, visible or not, so the cost grows with the row count.
    int widest = -1;
    for (int row = 0; row < m_sizeGrid.cy; ++row) {
        const QPoint pt(column, row);
        const QString text = GetCellText(pt);
        // The 4 pixels are what DrawCell takes off a cell: 1 for the grid line, 2 on the left of
        // the text and 1 on the right. The fixed text in front is counted too.
        if (!text.isEmpty())
            widest = std::max(widest, MeasureText(text) + GetCellFixedSize(pt) + 4);
    }
    return widest;
}

void CGridControl::FitColumnWidth(int column)
{
    const int widest = WidestCellText(column);
    // A column with no text keeps its width instead of shrinking to nothing.
    if (widest < 0)
        return;
    // A text of 60 pixels without a fixed part measures 64 and gives a width of 68. Writing the
    // array directly means that the scroll range, the editor's place and the picture have to be
    // renewed here.
    m_arrColumnWidths[size_t(column)] = widest + 4;
    SetupHorizontalScroll();
    PositionEditor(m_ptEdit, true);
    InvalidateGrid();
}

void CGridControl::FitColumnWidthByHeader(int column)
{
    const QString caption = GetTopHeaderText(column);
    if (caption.isEmpty())
        return;
    // DrawTopHeaderCell keeps 3 pixels free on each side of the caption, so 8 leaves 2 to spare.
    const int width = MeasureText(caption) + 8;
    if (width == m_arrColumnWidths[size_t(column)])
        return;
    m_arrColumnWidths[size_t(column)] = width;
    SetupHorizontalScroll();
    PositionEditor(m_ptEdit, true);
    InvalidateGrid();
}

void CGridControl::FitColumnWidthByHeaderOrContents(int column)
{
    int widest = WidestCellText(column);
    const QString caption = GetTopHeaderText(column);
    // The wider of the two decides: a cell text of 60 counts as 64 and a caption of 70 as 78, so
    // the column becomes 82. With neither text nor caption it keeps its width.
    if (!caption.isEmpty())
        widest = std::max(widest, MeasureText(caption) + 8);
    if (widest < 0)
        return;
    m_arrColumnWidths[size_t(column)] = widest + 4;
    SetupHorizontalScroll();
    PositionEditor(m_ptEdit, true);
    InvalidateGrid();
}

void CGridControl::FitAllColumnsWidthByHeaderOrContents()
{
    for (int c = 0; c < m_sizeGrid.cx; ++c)
        FitColumnWidthByHeaderOrContents(c);
}

void CGridControl::FitAllColumnsWidth()
{
    // Each column is measured over all its rows, so the work is rows times columns.
    for (int c = 0; c < m_sizeGrid.cx; ++c)
        FitColumnWidth(c);
}
