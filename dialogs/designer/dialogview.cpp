/*
 * Shows a dialog under design and lets the user select, move, resize and caption its items. The
 * canvas widget passes paint, mouse and key events to CDialogView, which handles frame resizing,
 * arrow keys and Tab itself and gives other left presses to the current CDialogTool. Geometry is
 * stored in dialog units and converted to pixels with m_units and m_clientOrigin, so
 * UpdateFontMetrics and LayoutDialogFrame must have run before anything is drawn or hit-tested.
 * Changes are recorded in the document's undo history before they are made. The document answers
 * through OnUpdate, whose hints refresh the metrics, the layout, the selection or the cached
 * pictures.
 */
#include "dialogs/designer/dialogview.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "dialogs/designer/captionedit.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/dialogframe.h"
#include "dialogs/dialogdoc.h"
#include "platform/core/archive.h"
#include "platform/core/context.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

// The window metrics of the drawn dialog frame.
constexpr int kBorder = 1; // SM_CXBORDER
constexpr int kEdge = 2; // SM_CXEDGE
constexpr int kFrameOffset = 6; // the dialog's window starts this far into the view
// In dialog units, not pixels; FrameTracker converts it for dragging and ResizeDialogTo applies it
// directly.
constexpr int kMinDialogSize = 20;

// LayoutDialogFrame reserves this height and drawFrame paints it, so both must take it from here
// or the caption bar and the items drift apart.
int captionHeight()
{
    return QFontMetrics(QApplication::font()).height() + 6;
}

QFont captionFont()
{
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

// The view whose items are being copied or pasted, while they are.
struct SerializingDialogView {
    CDialogView* view = nullptr;
};

} // namespace

// The surface the designer draws on and hears the mouse and keys through.
class CDesignCanvas : public QWidget {
public:
    explicit CDesignCanvas(CDialogView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Moves must arrive with no button held too, because mouseMoveEvent sets the cursor for
        // the handle under the mouse.
        setMouseTracking(true);
        // Paint fills the clip with the Base colour itself, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_view->Paint(painter, event->rect());
    }
    static unsigned keyFlags(Qt::KeyboardModifiers m)
    {
        return ((m & Qt::ShiftModifier) ? MK_SHIFT_ : 0u) | ((m & Qt::ControlModifier) ? MK_CONTROL_ : 0u);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus(Qt::MouseFocusReason);
        if (e->button() == Qt::LeftButton)
            m_view->OnLButtonDown(keyFlags(e->modifiers()), e->position().toPoint());
        else if (e->button() == Qt::RightButton)
            m_view->OnRButtonDown();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        m_view->OnMouseMove(e->position().toPoint());
        // During a drag the cursor stays as it was, even when the mouse leaves the handle it
        // started on.
        if (!m_view->IsTracking()) {
            const int shape = m_view->CursorAt(e->position().toPoint());
            if (shape < 0)
                unsetCursor();
            else
                setCursor(Qt::CursorShape(shape));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_view->OnLButtonUp(e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Qt sends a press and a release before the double click, so OnLButtonDown has already run
        // once for the first click.
        if (e->button() == Qt::LeftButton)
            m_view->OnLButtonDblClk(keyFlags(e->modifiers()), e->position().toPoint());
    }
    void contextMenuEvent(QContextMenuEvent* e) override { m_view->OnContextMenu(e->pos(), e->globalPos()); }
    // QWidget::event tries to move the focus on Tab before keyPressEvent sees the key, so Tab has
    // to be caught here. It is consumed whatever OnChar returns.
    bool event(QEvent* e) override
    {
        // Tab walks the items instead of the focus chain.
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                m_view->OnChar(key->key(), key->modifiers());
                return true;
            }
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Escape first drops a running drag and goes no further; only without one does it reach
        // OnChar, where it ends tab order mode.
        if (e->key() == Qt::Key_Escape && m_view->IsTracking()) {
            m_view->CancelTrack();
            return;
        }
        // OnKeyDown takes the arrows, OnChar takes Escape; a key that neither uses goes to
        // QWidget, which leaves it to the parent.
        if (!m_view->OnKeyDown(e->key(), e->modifiers()) && !m_view->OnChar(e->key(), e->modifiers()))
            QWidget::keyPressEvent(e);
    }

private:
    CDialogView* m_view;
};

CDialogView::CDialogView() = default;

CDialogView::~CDialogView()
{
    // The editor's callbacks capture this view, so it is destroyed here, while the view's other
    // members still exist.
    m_captionEdit.reset();
}

CDialogDoc* CDialogView::GetDocument() const
{
    return static_cast<CDialogDoc*>(CView::GetDocument());
}

QWidget* CDialogView::Canvas() const
{
    return m_canvas;
}

std::vector<CDialogItem*>& CDialogView::items() const
{
    // Painting and the pruning of pictures go through this pointer, while selection, Tab and the
    // tab numbers read m_items directly.
    return *GetDocument()->m_pItems;
}

CDialogView* CDialogView::SerializingView()
{
    return zemState<SerializingDialogView>().view;
}

void CDialogView::SetSerializingView(CDialogView* view)
{
    zemState<SerializingDialogView>().view = view;
}

QWidget* CDialogView::CreateViewWidget(QWidget* parent)
{
    m_scroll = new QScrollArea(parent);
    // The canvas keeps the size that UpdateScrollSizes gives it instead of following the viewport,
    // which is what makes scrolling possible.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_canvas = new CDesignCanvas(this, nullptr);
    // The scroll area takes ownership of the canvas, which is why it was created without a parent.
    m_scroll->setWidget(m_canvas.data());
    m_scroll->setFocusProxy(m_canvas.data());
    m_captionEdit = std::make_unique<CCaptionEdit>(m_canvas.data());
    // Commit and loss of focus both store the text; only onCancel throws it away.
    m_captionEdit->onCommit = [this] { EndCaptionEdit(); };
    m_captionEdit->onCancel = [this] { CancelCaptionEdit(); };
    m_captionEdit->onFocusLost = [this] { EndCaptionEdit(); };
    // A provisional size, until OnInitialUpdate has measured the font and can fit the canvas to
    // the dialog.
    SetDefaultScrollSizes();
    return m_scroll;
}

bool CDialogView::IsLocked() const
{
    return (GetDocument()->m_nFlags & DOC_LOCKED) != 0;
}

// ---- coordinates ----

QPoint CDialogView::ClientToDialog(QPoint p) const
{
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. Integer division cuts towards zero, so negative values are rounded on their
    // absolute value: with a base width of 8, 3 pixels give (12 + 4) / 8 = 2 units and -3 pixels
    // give -2.
    const QPoint d = p - m_clientOrigin;
    // Pixels to units, rounded to the nearest unit as the mapping's inverse does.
    const auto unit = [](int v, int num, int den) {
        const long long n = static_cast<long long>(v) * num;
        return int(n >= 0 ? (n + den / 2) / den : -((-n + den / 2) / den));
    };
    return {unit(d.x(), 4, m_units.x), unit(d.y(), 8, m_units.y)};
}

QRect CDialogView::DialogToClient(const DlgRect& r) const
{
    // Each edge is converted by itself and the size is taken from the difference, so two items
    // that share an edge in units also share it in pixels.
    const int l = m_units.toPixelsX(r.left), t = m_units.toPixelsY(r.top);
    const int rr = m_units.toPixelsX(r.right), b = m_units.toPixelsY(r.bottom);
    return QRect(QPoint(l, t) + m_clientOrigin, QSize(rr - l, b - t));
}

DlgRect CDialogView::ClientToDialogRect(const QRect& r) const
{
    const QPoint tl = ClientToDialog(r.topLeft());
    // QRect::bottomRight lies one pixel inside the edge, while DlgRect wants the edge itself: left
    // 10 and width 20 must give 30, not 29.
    const QPoint br = ClientToDialog(r.topLeft() + QPoint(r.width(), r.height()));
    return {tl.x(), tl.y(), br.x(), br.y()};
}

QSize CDialogView::DialogSizeToPixels(QSize size) const
{
    return {m_units.toPixelsX(size.width()), m_units.toPixelsY(size.height())};
}

void CDialogView::UpdateFontMetrics()
{
    // Has to run before UpdateScrollSizes and LayoutDialogFrame, as both convert with m_units.
    m_units = AfxDialogBaseUnits(GetDocument()->GetFont());
    // The key of a cached picture does not contain the dialog font, so a font change would go
    // unnoticed without this.
    m_pictures.clear();
}

void CDialogView::UpdateScrollSizes()
{
    const QSize size = GetDocument()->m_size;
    // Leaves 50 units beyond the dialog to the right and below: a dialog of 200 x 100 units gets a
    // canvas of 250 x 150.
    if (m_canvas)
        m_canvas->resize(m_units.toPixelsX(size.width() + 50), m_units.toPixelsY(size.height() + 50));
}

void CDialogView::SetDefaultScrollSizes()
{
    if (m_canvas)
        m_canvas->resize(m_units.toPixelsX(150), m_units.toPixelsY(150));
}

// Must run again whenever the dialog's size or m_units changes, since drawing, hit-testing and the
// coordinate conversions use its results.
void CDialogView::LayoutDialogFrame()
{
    const QSize body = DialogSizeToPixels(GetDocument()->m_size);
    const int caption = captionHeight();
    // The extras are 8 pixels in width and the caption height plus 9 in height. With a caption of
    // 22 the frame is 31 pixels taller than the body and the origin is (10, 33), which leaves 4
    // pixels of frame to the right of the body and 4 below it.
    m_frameExtraWidth = (kBorder + kEdge) * 2 + 2;
    m_frameExtraHeight = caption + (kBorder + kEdge) * 2 + 3;
    m_frameRect = QRect(kFrameOffset, kFrameOffset, body.width() + m_frameExtraWidth, body.height() + m_frameExtraHeight);
    m_clientOrigin = QPoint(m_frameRect.left() + kEdge + 2, m_frameRect.top() + kEdge + 2 + caption + 1);
}

CRectTrackerEx CDialogView::FrameTracker() const
{
    CRectTrackerEx tracker(m_frameRect, true);
    tracker.m_nAllowedHits = 0x64;
    const QSize least = DialogSizeToPixels({kMinDialogSize, kMinDialogSize});
    // The tracker works on the whole frame, so the frame's extra pixels are added to the smallest
    // body.
    tracker.m_sizeMin = {least.width() + m_frameExtraWidth, least.height() + m_frameExtraHeight};
    return tracker;
}

CRectTrackerEx CDialogView::ItemTracker(const CDialogItem* item) const
{
    CRectTrackerEx tracker(DialogToClient(item->m_rect), false);
    tracker.m_nAllowedHits = int(item->GetResizeHandles());
    const QSize least = item->GetMinSize();
    tracker.m_sizeMin = DialogSizeToPixels(least);
    return tracker;
}

// ---- selection ----

void CDialogView::SelectItem(CDialogItem* item, bool add)
{
    // EndCaptionEdit writes the text to the first selected item, so it must run before the
    // selection changes, or the text would land on another item.
    EndCaptionEdit();
    if (!m_bTabOrder) {
        // A null item without add therefore just clears the selection; with add it leaves the
        // selection alone.
        if (!add && !m_selection.empty())
            m_selection.clear();
        if (item) {
            if (std::find(m_selection.begin(), m_selection.end(), item) != m_selection.end())
                return;
            m_selection.push_back(item);
        }
    } else if (item) {
        CDialogDoc* doc = GetDocument();
        // In tab order mode each selected item receives the next position. With three items the
        // positions run 0, 1, 2 and then stay at 2.
        doc->SetTabPosition(item, m_nNextTab);
        if (m_nNextTab < int(doc->m_items.size()) - 1)
            ++m_nNextTab;
        m_selection.assign(1, item);
    } else {
        // Selecting nothing ends tab order mode.
        m_bTabOrder = false;
        m_selection.clear();
    }
    Redraw();
}

void CDialogView::DeselectItem(CDialogItem* item)
{
    // The selection holds raw pointers, so this must happen before the item is released; an item
    // that is not selected is ignored.
    auto it = std::find(m_selection.begin(), m_selection.end(), item);
    if (it == m_selection.end())
        return;
    m_selection.erase(it);
    Redraw();
}

void CDialogView::ClearSelection()
{
    m_selection.clear();
    Redraw();
}

void CDialogView::SelectItemsInRect(const DlgRect& r, bool add)
{
    if (!add)
        m_selection.clear();
    // Left and top count as inside, right and bottom do not. For a rectangle from 0 to 50 an item
    // ending at 49 is taken and one ending at 50 is not. An inverted rectangle selects nothing, so
    // callers must pass it normalised.
    const auto inside = [&](int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    for (CDialogItem* item : GetDocument()->m_items) {
        if (item->m_dwItemFlags & IF_PAGE_HIDDEN)
            continue;
        const DlgRect& ir = item->m_rect;
        if (inside(ir.left, ir.top) && inside(ir.right, ir.bottom)
            && std::find(m_selection.begin(), m_selection.end(), item) == m_selection.end())
            m_selection.push_back(item);
    }
    Redraw();
}

DlgRect CDialogView::GetSelectionBounds(const std::vector<CDialogItem*>& list)
{
    if (list.empty())
        return {};
    // Starts from the first item rather than an empty rectangle, which would pull the origin into
    // the bounds.
    DlgRect b = list.front()->m_rect;
    for (const CDialogItem* item : list) {
        b.left = std::min(b.left, item->m_rect.left);
        b.top = std::min(b.top, item->m_rect.top);
        b.right = std::max(b.right, item->m_rect.right);
        b.bottom = std::max(b.bottom, item->m_rect.bottom);
    }
    return b;
}

void CDialogView::MoveSelection(int dx, int dy, int hit)
{
    if (m_selection.empty())
        return;
    // RecordItems clones the items as they are, so it has to come before the first rectangle is
    // changed.
    GetDocument()->m_undo.RecordItems(CDialogUndo::Change, m_selection);
    for (CDialogItem* item : m_selection) {
        DlgRect r = item->m_rect;
        r.offset(dx, dy);
        item->SetRectFromDesigner(r, hit);
    }
    Redraw();
}

void CDialogView::ResizeDialogTo(QSize size)
{
    CDialogDoc* doc = GetDocument();
    // Clamping comes before the comparison, so a request that ends at the present size leaves
    // neither an undo step nor a modified mark. Asking for 10 x 50 gives 20 x 50.
    size = size.expandedTo({kMinDialogSize, kMinDialogSize});
    if (size == doc->m_size)
        return;
    doc->SetModified(true);
    // The step must hold the old size, so it is recorded before m_size is assigned.
    doc->m_undo.RecordDialog(CDialogUndo::Size, doc);
    doc->m_size = size;
    LayoutDialogFrame();
    UpdateScrollSizes();
    Redraw();
}

// ---- tracking ----

void CDialogView::BeginTrack(const CRectTrackerEx& tracker, int hit, QPoint point, bool allowInvert, TrackDone done)
{
    // The caller's tracker is usually a local, so a copy is kept for the length of the drag.
    m_tracker = std::make_unique<CRectTrackerEx>(tracker);
    m_tracker->BeginTrack(hit, point, allowInvert);
    m_trackDone = std::move(done);
    if (m_canvas)
        m_canvas->grabMouse();
}

void CDialogView::CancelTrack()
{
    if (m_canvas && m_tracker)
        m_canvas->releaseMouse();
    // The completion is dropped without being called, so a cancelled drag changes nothing in the
    // document.
    m_tracker.reset();
    m_trackDone = nullptr;
    Redraw();
}

void CDialogView::OnMouseMove(QPoint point)
{
    if (!m_tracker)
        return;
    m_tracker->TrackTo(point);
    // Only the canvas is repainted here; the document stays untouched until the button is
    // released.
    if (m_canvas)
        m_canvas->update();
}

void CDialogView::OnLButtonUp(QPoint point)
{
    if (!m_tracker)
        return;
    m_tracker->TrackTo(point);
    // The result and the completion are taken out before the tracker is reset, so done runs with
    // the drag fully over and may change the layout or begin another one.
    const QRect result = m_tracker->TrackedRect();
    TrackDone done = std::move(m_trackDone);
    if (m_canvas)
        m_canvas->releaseMouse();
    m_tracker.reset();
    m_trackDone = nullptr;
    if (done)
        done(result);
    Redraw();
}

void CDialogView::OnRButtonDown()
{
    if (m_tracker)
        CancelTrack();
}

// ---- mouse ----

void CDialogView::OnLButtonDown(unsigned flags, QPoint point)
{
    if (m_tracker)
        return;
    // The frame's handles are drawn only while nothing is selected, so only then may they be hit.
    if (m_selection.empty() && !m_bCaptionEditing && !IsLocked()) {
        CRectTrackerEx frame = FrameTracker();
        const int hit = frame.HitTest(point);
        // The frame's top left corner is fixed by kFrameOffset, so only the right and bottom sides
        // can be dragged.
        if (hit == CRectTrackerEx::hitBottomRight || hit == CRectTrackerEx::hitRight || hit == CRectTrackerEx::hitBottom) {
            BeginTrack(frame, hit, point, false, [this](const QRect& tracked) {
                if (tracked.isEmpty())
                    return;
                // The frame's extras come off first, and the body is placed at m_clientOrigin so
                // that it starts at unit 0. With an extra width of 8 and a base width of 8, a
                // tracked width of 308 gives a body of 300 pixels and 150 units.
                const QSize body(tracked.width() - m_frameExtraWidth, tracked.height() - m_frameExtraHeight);
                const DlgRect units = ClientToDialogRect(QRect(m_clientOrigin, body));
                ResizeDialogTo({units.width(), units.height()});
            });
            return;
        }
    }
    if (CDialogTool* tool = CDialogTool::Current())
        tool->OnLButtonDown(this, flags, point);
}

int CDialogView::CursorAt(QPoint point) const
{
    // Returns -1 for the default cursor: when editing is impossible, several items are selected,
    // or the point is on no usable handle.
    if (m_bCaptionEditing || IsLocked())
        return -1;
    CRectTrackerEx tracker(false);
    if (m_selection.empty())
        tracker = FrameTracker();
    else if (m_selection.size() == 1)
        tracker = ItemTracker(m_selection.front());
    else
        return -1;
    const int hit = tracker.HitTest(point);
    if (hit == CRectTrackerEx::hitMiddle || !tracker.IsAllowed(hit))
        return -1;
    return CRectTrackerEx::CursorShape(hit);
}

void CDialogView::OnLButtonDblClk(unsigned flags, QPoint point)
{
    const bool shift = (flags & MK_SHIFT_) != 0;
    const bool programFirst = extGetAppData() && (extGetAppData()->m_dwOptions & 0x200);
    // Shift swaps the two meanings of a double click. With the option off, a plain one edits the
    // caption and Shift posts the command; with it on, it is the other way round.
    if (shift != programFirst) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->PostMessage(WM_COMMAND, ID_DESIGN_SHOW_PROGRAM);
        return;
    }
    StartCaptionEdit(point);
}

void CDialogView::OnContextMenu(QPoint point, QPoint global)
{
    if (m_tracker)
        return;
    // The menu index is 0 with nothing selected and 2 with several items; a single item chooses
    // its own by the place that was clicked.
    int index = 0;
    if (m_selection.size() > 1)
        index = 2;
    else if (m_selection.size() == 1)
        index = m_selection.front()->GetContextMenuIndex(ClientToDialog(point));
    extTrackPopupMenu(IDR_DESIGNER_CONTEXT, index, GetParentFrame(), global, 0, false);
}

// ---- keys ----

bool CDialogView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    CDialogDoc* doc = GetDocument();
    // Returning false lets the key go on to OnChar, so Tab still walks the items of a locked
    // dialog.
    if (IsLocked())
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    QPoint step;
    switch (key) {
    // One unit, or one grid step with Ctrl: with a grid width of 5, Ctrl+Left gives -5.
    case Qt::Key_Left: step = {ctrl ? -doc->m_sizeGrid.width() : -1, 0}; break;
    case Qt::Key_Right: step = {ctrl ? doc->m_sizeGrid.width() : 1, 0}; break;
    case Qt::Key_Up: step = {0, ctrl ? -doc->m_sizeGrid.height() : -1}; break;
    case Qt::Key_Down: step = {0, ctrl ? doc->m_sizeGrid.height() : 1}; break;
    default: return false;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    if (!m_selection.empty()) {
        // Every arrow press records its own step, so ten of them fill the undo history.
        doc->m_undo.RecordItems(CDialogUndo::Change, m_selection);
        for (CDialogItem* item : m_selection) {
            DlgRect r = item->m_rect;
            if (shift) {
                // Shift moves only the right and bottom edges, so the item changes size with its
                // top left corner in place.
                r.right += step.x();
                r.bottom += step.y();
                item->EnforceMinSize(r);
            } else {
                r.offset(step.x(), step.y());
            }
            item->SetRectFromDesigner(r, -1);
        }
    } else if (shift && !step.isNull()) {
        // With nothing selected, Shift and an arrow resize the dialog; an arrow without Shift does
        // nothing but still counts as handled.
        ResizeDialogTo(doc->m_size + QSize(step.x(), step.y()));
    }
    Redraw();
    // The arrows are consumed so that they do not reach the scroll area, which would scroll on
    // them.
    return true;
}

bool CDialogView::OnChar(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape) {
        if (!m_bTabOrder)
            return false;
        m_bTabOrder = false;
        Redraw();
        return true;
    }
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return false;
    // Qt usually reports Shift+Tab as Key_Backtab, but Tab with the Shift modifier is accepted as
    // well.
    const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    const std::vector<CDialogItem*>& list = GetDocument()->m_items;
    // Tab has no single starting point among several items, so it starts over from the first or,
    // going back, the last.
    if (m_selection.size() != 1)
        m_selection.clear();
    if (list.empty()) {
        Redraw();
        return true;
    }
    CDialogItem* next = nullptr;
    if (m_selection.size() == 1) {
        auto it = std::find(list.begin(), list.end(), m_selection.front());
        if (it == list.end())
            return true;
        const auto at = size_t(it - list.begin());
        // The walk wraps at both ends. The size is added before 1 is subtracted because the index
        // is unsigned: from 0 of 5, going back gives (0 + 5 - 1) % 5 = 4.
        next = back ? list[(at + list.size() - 1) % list.size()] : list[(at + 1) % list.size()];
    } else {
        next = back ? list.back() : list.front();
    }
    SelectItem(next, false);
    return true;
}

// ---- in-place caption editing ----

void CDialogView::StartCaptionEdit(QPoint point)
{
    if (m_selection.size() != 1 || !m_captionEdit)
        return;
    CDialogItem* item = m_selection.front();
    const DWORD flags = item->GetDesignFlags();
    // The item must both offer in-place editing and accept it at this point; otherwise the double
    // click has no effect.
    if (!(flags & DF_INPLACE_CAPTION) || !item->CanEditInPlaceAt(ClientToDialog(point)))
        return;
    const QRect rect = item->GetInPlaceRect(DialogToClient(item->m_rect), m_units.toPixelsY(10));
    if (rect.isEmpty())
        return;
    m_captionEdit->SetMultiLine((flags & DF_MULTILINE_CAPTION) != 0);
    m_captionEdit->Show(rect, item->GetInPlaceText(), GetDocument()->GetFont(), item->GetBackColor());
    // While set, frame resizing, the handle cursors and the active selection handles are off.
    m_bCaptionEditing = true;
    Redraw();
}

void CDialogView::EndCaptionEdit()
{
    // SelectItem calls this each time, and a focus loss may follow a commit, so a call with no
    // visible editor must do nothing.
    if (!m_captionEdit || !m_captionEdit->IsVisible())
        return;
    m_captionEdit->Hide();
    m_bCaptionEditing = false;
    if (m_captionEdit->IsModified() && !m_selection.empty()) {
        // Cleared before the text is handed over, so the same edit is not stored twice.
        m_captionEdit->SetModified(false);
        m_selection.front()->SetInPlaceText(m_captionEdit->Text());
    }
    if (m_canvas)
        m_canvas->setFocus();
    Redraw();
}

void CDialogView::CancelCaptionEdit()
{
    if (m_captionEdit)
        m_captionEdit->SetModified(false);
    EndCaptionEdit();
}

// ---- drawing ----

void CDialogView::Redraw()
{
    if (m_canvas)
        m_canvas->update();
    // The position and size panes and the toolbars depend on the selection and the rectangles, so
    // changes to those go through here rather than through a bare canvas update.
    if (auto* frame = dynamic_cast<CDialogFrame*>(GetParentFrame())) {
        frame->UpdatePanes(PositionText(), SizeText());
        frame->UpdateToolBars();
    }
}

void CDialogView::drawFrame(QPainter& painter)
{
    const QPalette palette = QApplication::palette();
    // The window's raised edge and the body in the pane colour.
    QRect r = m_frameRect.adjusted(1, 1, -1, -1);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    // The caption bar starts 3 pixels into the frame, while m_clientOrigin lies the caption height
    // plus 5 below its top, so the bar ends 2 pixels above the items.
    r.adjust(kEdge, kEdge, -kEdge, -kEdge);
    painter.fillRect(r, palette.color(QPalette::Window));
    // The caption bar with the dialog's caption and a close button.
    const int caption = captionHeight();
    const QRect bar(r.left(), r.top(), r.width(), caption);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, QColor(0, 84, 166));
    gradient.setColorAt(1, QColor(90, 150, 215));
    painter.fillRect(bar, gradient);
    const int closeWidth = caption - 2;
    painter.setFont(captionFont());
    painter.setPen(Qt::white);
    // Room for the close button is kept free on the right, and a longer caption is cut with an
    // ellipsis.
    const QRect text = bar.adjusted(4, 0, -(closeWidth + 4), 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(GetDocument()->m_strCaption, Qt::ElideRight, text.width()));
    const QRect close(bar.right() - closeWidth - 1, bar.top() + 2, closeWidth, caption - 4);
    painter.fillRect(close, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawRect(close.adjusted(0, 0, -1, -1));
    const QRect cross =
        close.adjusted(close.width() / 4 + 1, close.height() / 4 + 1, -close.width() / 4 - 1, -close.height() / 4 - 1);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void CDialogView::drawItem(QPainter& painter, CDialogItem* item, const QRect& pixels)
{
    if (pixels.isEmpty())
        return;
    // Pictures are made once per look of the item: its record and its size in pixels.
    QByteArray key;
    {
        QBuffer buffer(&key);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        try {
            item->Serialize(ar);
        } catch (const CArchiveException&) {
            // An item that cannot be written still gets a picture, keyed by its size and picture
            // state alone.
            key.clear();
        }
    }
    key += QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height());
    key += item->GetDesignPictureState();
    // A new item gets an empty entry here, and its null pixmap forces the first drawing.
    Picture& picture = m_pictures[item];
    if (picture.key != key || picture.pixmap.isNull()) {
        const qreal ratio = m_canvas ? m_canvas->devicePixelRatioF() : 1.0;
        // On a screen with ratio 2, an item of 100 x 20 gets a pixmap of 200 x 40, while
        // DrawDesign still works in 100 x 20.
        QPixmap pixmap(pixels.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and whatever the item leaves unpainted must let the
        // dialog show through.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        item->DrawDesign(p, QRect(QPoint(0, 0), pixels.size()), GetDocument()->GetFont());
        p.end();
        picture.key = key;
        picture.pixmap = pixmap;
    }
    painter.drawPixmap(pixels.topLeft(), picture.pixmap);
}

void CDialogView::Paint(QPainter& painter, const QRect& clip)
{
    CDialogDoc* doc = GetDocument();
    if (!doc)
        return;
    const QPalette palette = QApplication::palette();
    painter.fillRect(clip, palette.color(QPalette::Base));
    if (m_selection.empty())
        FrameTracker().Draw(painter, !IsLocked());
    drawFrame(painter);

    const QRect body(m_clientOrigin, DialogSizeToPixels(doc->m_size));
    // The clip to the body holds for the grid and the items only; it is restored before the
    // trackers, whose handles may reach outside the dialog.
    painter.save();
    painter.setClipRect(body.intersected(clip));
    if (doc->m_nFlags & DOC_SHOW_GRID) {
        painter.setPen(QColor(0, 0, 128));
        // A grid step of 0 would keep the loops below from ever advancing.
        const int gx = std::max(1, doc->m_sizeGrid.width()), gy = std::max(1, doc->m_sizeGrid.height());
        for (int y = 0; y < doc->m_size.height(); y += gy) {
            const int py = m_clientOrigin.y() + m_units.toPixelsY(y);
            if (py < clip.top() || py > clip.bottom())
                continue;
            for (int x = 0; x < doc->m_size.width(); x += gx) {
                const int px = m_clientOrigin.x() + m_units.toPixelsX(x);
                if (px >= clip.left() && px <= clip.right())
                    painter.drawPoint(px, py);
            }
        }
    }
    for (CDialogItem* item : items())
        if (!(item->m_dwItemFlags & IF_PAGE_HIDDEN))
            drawItem(painter, item, DialogToClient(item->m_rect));
    painter.restore();

    // The selection trackers, the primary one with usable handles.
    for (size_t i = 0; i < m_selection.size(); ++i) {
        CRectTrackerEx tracker = ItemTracker(m_selection[i]);
        // Puts the tracker one pixel outside the item so that it surrounds the picture.
        tracker.m_rect.adjust(-1, -1, 1, 1);
        tracker.Draw(painter, i == 0 && !m_bTabOrder && !m_bCaptionEditing && !IsLocked());
    }
    if (m_bTabOrder) {
        QFont font = doc->GetFont();
        painter.setFont(font);
        for (CDialogItem* item : doc->m_items) {
            // A box of 10 x 10 units, starting 2 units above and to the left of the item's corner.
            const DlgRect box{item->m_rect.left - 2, item->m_rect.top - 2, item->m_rect.left + 8, item->m_rect.top + 8};
            const QRect r = DialogToClient(box);
            painter.fillRect(r, QColor(0, 84, 166));
            painter.setPen(Qt::white);
            // Tab indexes count from 0, the numbers shown from 1.
            painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::number(item->m_nTabIndex + 1));
        }
    }
    // The rectangle being tracked.
    if (m_tracker && m_tracker->HasMoved()) {
        painter.setPen(QPen(palette.color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one pixel pen reaches one pixel past the given width and height.
        painter.drawRect(m_tracker->TrackedRect().adjusted(0, 0, -1, -1));
    }
}

QString CDialogView::PositionText() const
{
    if (m_selection.size() != 1)
        return QString();
    const DlgRect& r = m_selection.front()->m_rect;
    return QStringLiteral("%1 , %2").arg(r.left).arg(r.top);
}

QString CDialogView::SizeText() const
{
    // With nothing selected the pane shows the dialog's own size; with several items it stays
    // blank.
    if (m_selection.empty()) {
        const QSize s = GetDocument()->m_size;
        return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
    }
    if (m_selection.size() == 1) {
        const DlgRect& r = m_selection.front()->m_rect;
        return QStringLiteral("%1 x %2").arg(r.width()).arg(r.height());
    }
    return QString();
}

// ---- life ----

void CDialogView::OnInitialUpdate()
{
    if (m_captionEdit && m_captionEdit->widget())
        m_captionEdit->widget()->setFont(GetDocument()->GetFont());
    // The units come first, because the canvas size and the frame are both calculated from them.
    UpdateFontMetrics();
    UpdateScrollSizes();
    LayoutDialogFrame();
    Redraw();
}

void CDialogView::OnUpdate(CView*, LPARAM hint)
{
    CDialogDoc* doc = GetDocument();
    switch (hint) {
    // The cached keys are only compared as pointers and never followed, since an item may already
    // have been released.
    case CDialogDoc::HintRedraw:
    case CDialogDoc::HintRedrawAll:
        // Items the document let go have no picture to keep.
        for (auto it = m_pictures.begin(); it != m_pictures.end();)
            it = std::find(items().begin(), items().end(), it.key()) == items().end() ? m_pictures.erase(it) : ++it;
        Redraw();
        break;
    case CDialogDoc::HintFont:
        // A new font changes the units and with them every pixel position, so the whole chain runs
        // again.
        UpdateFontMetrics();
        UpdateScrollSizes();
        LayoutDialogFrame();
        if (m_captionEdit && m_captionEdit->widget())
            m_captionEdit->widget()->setFont(doc->GetFont());
        Redraw();
        break;
    // A null item clears the selection and ends tab order mode, so items added afterwards through
    // HintAddSelect are selected and not renumbered.
    case CDialogDoc::HintSelect: SelectItem(doc->m_pHintItem, false); break;
    case CDialogDoc::HintSize:
        // The units depend on the font alone, so a new size needs only the frame and the canvas
        // worked out again.
        LayoutDialogFrame();
        UpdateScrollSizes();
        Redraw();
        break;
    case CDialogDoc::HintLeaveTabOrder:
        m_bTabOrder = false;
        Redraw();
        break;
    case CDialogDoc::HintAddSelect: SelectItem(doc->m_pHintItem, true); break;
    case CDialogDoc::HintDeselect: DeselectItem(doc->m_pHintItem); break;
    default: break;
    }
}
