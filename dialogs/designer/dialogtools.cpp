/*
 * Turns mouse presses in the designer into selections, moves, resizes and new items. The current
 * kind, kept in one shared state, decides which tool from the registry gets a press. The tool
 * picks a hit and hands the view a tracker with a callback; the tracker computes the dragged
 * rectangle, and the callback applies it to the document once tracking is over. An empty rectangle
 * means that there was no real drag, and the select tool then treats the press as a click.
 */
#include "dialogs/designer/dialogtools.h"

#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "platform/core/context.h"

#include <QPainter>

#include <memory>

// ---- the tracker ----

CRectTrackerEx::CRectTrackerEx(const QRect& rect, bool dialogFrame) : m_rect(rect), m_bDialogFrame(dialogFrame) {}

CRectTrackerEx::CRectTrackerEx(bool dialogFrame) : m_bDialogFrame(dialogFrame) {}

// For a rectangle at (10, 10) of 100 by 50 pixels, the top-left handle is at (4, 4) and the
// bottom-right one at (110, 60), while the top handle starts at x = 10 + 50 - 3 = 57. Each touches
// the rectangle without covering it. A hit without a handle, such as the middle, gives an empty
// rectangle.
QRect CRectTrackerEx::HandleRect(int hit) const
{
    // The handles lie outside the rectangle, centred on the middle of each side.
    const QRect r = m_rect.normalized();
    const int s = kHandleSize;
    // QRect's right and bottom are the last pixels inside, hence the + 1 to get just outside.
    const int l = r.left() - s, t = r.top() - s, rr = r.right() + 1, b = r.bottom() + 1;
    const int cx = r.left() + r.width() / 2 - s / 2, cy = r.top() + r.height() / 2 - s / 2;
    switch (hit) {
    case hitTopLeft: return {l, t, s, s};
    case hitTopRight: return {rr, t, s, s};
    case hitBottomRight: return {rr, b, s, s};
    case hitBottomLeft: return {l, b, s, s};
    case hitTop: return {cx, t, s, s};
    case hitRight: return {rr, cy, s, s};
    case hitBottom: return {cx, b, s, s};
    case hitLeft: return {l, cy, s, s};
    default: return {};
    }
}

QRect CRectTrackerEx::TrueRect() const
{
    return m_rect.normalized().adjusted(-kHandleSize, -kHandleSize, kHandleSize, kHandleSize);
}

int CRectTrackerEx::HitTest(QPoint point) const
{
    // Tests the handles that are drawn, not the allowed ones: a handle barred by m_nAllowedHits is
    // still reported, and the caller has to ask IsAllowed.
    const int mask = GetHandleMask();
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit)
        if ((mask >> hit & 1) && HandleRect(hit).contains(point))
            return hit;
    if (m_rect.normalized().contains(point))
        return hitMiddle;
    return hitNothing;
}

int CRectTrackerEx::CursorShape(int hit)
{
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight: return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft: return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom: return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight: return Qt::SizeHorCursor;
    default: return -1;
    }
}

void CRectTrackerEx::Draw(QPainter& painter, bool filled) const
{
    painter.save();
    const QRect r = m_rect.normalized();
    const QRect outer = TrueRect();
    const QColor active = QColor(0, 84, 166);
    // The hatched band between the handles' outline and the object.
    QBrush hatch(active, Qt::BDiagPattern);
    painter.setPen(Qt::NoPen);
    const int inner = kHandleSize - 1;
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), inner + 1), hatch);
    painter.fillRect(QRect(outer.left(), r.bottom(), outer.width(), outer.bottom() - r.bottom() + 1), hatch);
    painter.fillRect(QRect(outer.left(), r.top(), inner + 1, r.height()), hatch);
    painter.fillRect(QRect(r.right(), r.top(), outer.right() - r.right() + 1, r.height()), hatch);
    // The handles: filled where they can be used, outlined otherwise.
    const int mask = m_bDialogFrame ? GetHandleMask() : m_nAllowedHits;
    painter.setPen(QPen(active, 1));
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so the
        // outline is shrunk by one; the filled case adds it back to cover the same pixels.
        const QRect h = HandleRect(hit).adjusted(0, 0, -1, -1);
        if (filled && (mask >> hit & 1))
            painter.fillRect(h.adjusted(0, 0, 1, 1), active);
        else {
            painter.setBrush(Qt::white);
            painter.drawRect(h);
        }
    }
    painter.restore();
}

void CRectTrackerEx::BeginTrack(int hit, QPoint start, bool allowInvert)
{
    m_trackHit = hit;
    m_start = start;
    m_allowInvert = allowInvert;
    m_moved = false;
    // Later moves are computed from this copy, and m_rect itself is left unchanged by the
    // tracking.
    m_startRect = hit == hitNothing ? QRect(start, QSize(0, 0)) : m_rect.normalized();
    m_tracked = m_startRect;
}

void CRectTrackerEx::TrackTo(QPoint point)
{
    // Measured from the press and not from the previous move, so clamping at one position leaves
    // no error behind for the next.
    const QPoint d = point - m_start;
    // Never cleared during a session: a drag that returns to its start still counts as moved.
    if (!d.isNull())
        m_moved = true;
    if (m_trackHit == hitNothing) {
        // The band's far corner is outside it, as the near edges of a rectangle are inside.
        m_tracked = QRect(QPoint(std::min(m_start.x(), point.x()), std::min(m_start.y(), point.y())),
                          QSize(std::abs(d.x()), std::abs(d.y())));
        return;
    }
    // Edges as coordinates with exclusive right and bottom.
    int l = m_startRect.left(), t = m_startRect.top();
    int r = l + m_startRect.width(), b = t + m_startRect.height();
    switch (m_trackHit) {
    case hitMiddle:
        l += d.x();
        r += d.x();
        t += d.y();
        b += d.y();
        break;
    case hitTopLeft:
        l += d.x();
        t += d.y();
        break;
    case hitTopRight:
        r += d.x();
        t += d.y();
        break;
    case hitBottomRight:
        r += d.x();
        b += d.y();
        break;
    case hitBottomLeft:
        l += d.x();
        b += d.y();
        break;
    case hitTop: t += d.y(); break;
    case hitRight: r += d.x(); break;
    case hitBottom: b += d.y(); break;
    case hitLeft: l += d.x(); break;
    default: break;
    }
    // With edges at 10 and 110 and a minimum width of 20, pulling the left handle 120 to the right
    // gives l = 130, which is set back to 110 - 20 = 90. The right edge stays put.
    if (!m_allowInvert) {
        // The moving edge stops at the minimum size from the fixed one.
        const bool movesLeft = m_trackHit == hitTopLeft || m_trackHit == hitBottomLeft || m_trackHit == hitLeft;
        const bool movesTop = m_trackHit == hitTopLeft || m_trackHit == hitTopRight || m_trackHit == hitTop;
        // At least one pixel even when no minimum is set, so a moved rectangle never comes out
        // empty and cannot be mistaken for a click.
        const int minW = std::max(m_sizeMin.width(), 1), minH = std::max(m_sizeMin.height(), 1);
        if (r - l < minW) {
            if (movesLeft)
                l = r - minW;
            else
                r = l + minW;
        }
        if (b - t < minH) {
            if (movesTop)
                t = b - minH;
            else
                b = t + minH;
        }
    }
    // Puts crossed edges in order and returns to inclusive ones: l = 50 and r = 30 become the
    // pixels 30 to 49.
    m_tracked = QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
}

QRect CRectTrackerEx::TrackedRect() const
{
    // The default QRect is empty, which is how the tools' callbacks recognise a press without
    // movement.
    return m_moved ? m_tracked : QRect();
}

// ---- the tools ----

namespace {

class CDialogCreateTool : public CDialogTool {
public:
    using CDialogTool::CDialogTool;
    void OnLButtonDown(CDialogView* view, unsigned flags, QPoint point) override
    {
        // Copied because the callback runs after this method has returned; it holds the kind
        // itself and not the tool.
        const int kind = m_nKind;
        view->BeginTrack(CRectTrackerEx(false), CRectTrackerEx::hitNothing, point, true,
                         [view, kind, flags](const QRect& band) {
                             // A mere click inserts nothing and leaves the creation tool current.
                             if (band.isEmpty())
                                 return;
                             const DlgRect rect = view->ClientToDialogRect(band);
                             view->GetDocument()->InsertItem(kind, rect);
                             // The flags are those of the press: Shift held at that moment keeps
                             // the tool current for another item of the same kind.
                             if (!(flags & MK_SHIFT_))
                                 ResetTool();
                         });
    }
};

// The context's tools, in the order the library has always listed them, and the kind of the
// current one (0: the select tool).
struct DesignerTools {
    DesignerTools()
    {
        owned.push_back(std::make_unique<CDialogSelectTool>());
        // Kinds 16 and 17 appear twice, so the order and the duplicates matter to whoever walks
        // the list, while Current stops at the first of each.
        for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 10, 17, 11, 12, 16, 13, 14, 15, 9, 17, 16, 18})
            owned.push_back(std::make_unique<CDialogCreateTool>(kind));
        for (const auto& tool : owned)
            list.push_back(tool.get());
    }
    // Owns the tools; the raw pointers in list, which Registry hands out, are valid only as long
    // as these are.
    std::vector<std::unique_ptr<CDialogTool>> owned;
    std::vector<CDialogTool*> list;
    int currentKind = 0;
};

int& currentKind()
{
    return zemState<DesignerTools>().currentKind;
}

} // namespace

CDialogTool::CDialogTool(int kind) : m_nKind(kind) {}

CDialogTool::~CDialogTool() = default;

void CDialogTool::OnLButtonDown(CDialogView*, unsigned, QPoint) {}

void CDialogTool::ResetTool()
{
    currentKind() = 0;
}

int CDialogTool::CurrentKind()
{
    return currentKind();
}

// The kind is stored unchecked; one that no tool has makes Current return null.
void CDialogTool::SetCurrentKind(int kind)
{
    currentKind() = kind;
}

const std::vector<CDialogTool*>& CDialogTool::Registry()
{
    return zemState<DesignerTools>().list;
}

CDialogTool* CDialogTool::Current()
{
    const int kind = CurrentKind();
    for (CDialogTool* tool : Registry())
        if (tool->m_nKind == kind)
            return tool;
    return nullptr;
}

// Tries the cases in order: rubber band with nothing selected, moving a group, moving or resizing
// a single item, and otherwise a pick at once. A rubber band therefore starts only from an empty
// selection.
void CDialogSelectTool::OnLButtonDown(CDialogView* view, unsigned flags, QPoint point)
{
    CDialogDoc* doc = view->GetDocument();
    const int n = view->GetSelectionCount();
    // While a caption is being edited or the view is locked, nothing can be moved or resized, but
    // picking and the rubber band still work.
    const bool frozen = view->IsCaptionEditing() || view->IsLocked();

    // A plain press picks the item under the point.
    const auto pick = [view, doc, flags](QPoint at) {
        const QPoint dlu = view->ClientToDialog(at);
        if (CDialogItem* item = doc->ItemAt(dlu)) {
            view->SelectItem(item, (flags & MK_SHIFT_) != 0);
            item->OnDesignClick(dlu);
        } else {
            view->SelectItem(nullptr, false);
        }
    };

    if (n == 0) {
        // Even a press on top of an item starts the band here; the item is picked only if the band
        // turns out empty.
        view->BeginTrack(CRectTrackerEx(false), CRectTrackerEx::hitNothing, point, true,
                         [view, pick, point](const QRect& band) {
                             if (band.isEmpty())
                                 pick(point);
                             else
                                 view->SelectItemsInRect(view->ClientToDialogRect(band), false);
                         });
        return;
    }
    if (n >= 2 && !frozen) {
        CRectTrackerEx tracker(view->DialogToClient(view->GetSelectionUnion()), false);
        // Only the inside of the group's union starts a move. A group cannot be resized, so a
        // press on its handles falls through to the pick at the end.
        if (tracker.HitTest(point) == CRectTrackerEx::hitMiddle) {
            // Taken at the press, in dialog units, so the move is a plain difference: a left edge
            // going from 20 to 27 shifts the selection by 7.
            const DlgRect before = view->GetSelectionUnion();
            view->BeginTrack(tracker, CRectTrackerEx::hitMiddle, point, false,
                             [view, pick, point, before](const QRect& moved) {
                                 if (moved.isEmpty()) {
                                     // The pick waits until the drag is ruled out; picking at the
                                     // press would replace the group before it could be moved.
                                     pick(point);
                                     return;
                                 }
                                 const DlgRect now = view->ClientToDialogRect(moved);
                                 view->MoveSelection(now.left - before.left, now.top - before.top, -1);
                             });
            return;
        }
    }
    if (n == 1 && !frozen) {
        CDialogItem* item = view->GetFirstSelected();
        CRectTrackerEx tracker = view->ItemTracker(item);
        const int hit = tracker.HitTest(point);
        if (hit != CRectTrackerEx::hitNothing) {
            // A handle the item does not offer swallows the press.
            if (!tracker.IsAllowed(hit))
                return;
            // The callback keeps plain pointers to the item and the document, so both must live
            // until the tracking ends.
            view->BeginTrack(tracker, hit, point, false, [view, doc, item, pick, point, hit](const QRect& tracked) {
                if (tracked.isEmpty()) {
                    pick(point);
                    return;
                }
                DlgRect rect = view->ClientToDialogRect(tracked);
                rect.normalize();
                // A drag that ends where it began leaves no undo step.
                if (rect == item->m_rect)
                    return;
                doc->NotifyViews(CDialogDoc::HintRedrawAll);
                item->EnforceMinSize(rect);
                // Recorded before the rectangle is set, so that undo has the old state to go back
                // to.
                doc->m_undo.RecordItem(CDialogUndo::Change, item);
                item->SetRectFromDesigner(rect, hit);
                doc->NotifyViews(CDialogDoc::HintRedrawAll);
            });
            return;
        }
    }
    pick(point);
}
