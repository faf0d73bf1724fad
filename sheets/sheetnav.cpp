// The navigation half of the sheet view: what lies under the mouse, the cursor, the drags that
// select and resize, the current cell and the selection, the keys, the scroll bars and scrolling.
#include "sheets/sheetview.h"

#include "platform/ui/resources.h"
#include "base/ui/appdata.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetwidget.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QScrollBar>
#include <QTimer>

#include <optional>

namespace sheetnav {

// Stands for "no position on the screen". Test for it before using a position in a comparison: as
// a plain number it looks like a place far to the left or above.
constexpr int kAway = -32767;

// The cursors of the header borders and headers, loaded once.
std::optional<QCursor> hitCursor(int kind)
{
    static const std::array<std::optional<QCursor>, 4> cursors = {CResources::LoadCursor(702),
                                                                  CResources::LoadCursor(8302),
                                                                  CResources::LoadCursor(7302),
                                                                  CResources::LoadCursor(7304)};
    // The array is indexed by the hit kind, so its order must follow the numbers of the border and
    // header kinds. A kind outside 0 to 3 gives no cursor, and OnSetCursor then goes on to its
    // hyperlink test.
    return kind >= 0 && kind < 4 ? cursors[size_t(kind)] : std::nullopt;
}

// One direction of the page: columns across or rows down.
struct Axis {
    CSheetPage& page;
    bool across;

    int count() const { return across ? page.m_nColumns : page.m_nRows; }
    int fixed() const { return across ? page.m_nFixedColumns : page.m_nFixedRows; }
    // A reference into the page: assigning to it scrolls the page itself, for everything that asks
    // the page for positions afterwards.
    int& first() const { return across ? page.m_nLeftColumn : page.m_nTopRow; }
    int size(int i) const { return across ? page.ColWidth(i) : page.RowHeight(i); }
    int origin() const { return across ? page.LeftAreaWidth() : page.TopAreaHeight(); }
    // A stored value, not worked out here. The callers in this code run RecalcFixedEnds or
    // RecalcTotals on the page before they rely on it.
    int fixedEnd() const { return across ? page.m_xFixedEnd : page.m_yFixedEnd; }
    int total() const { return across ? page.m_nTotalWidth : page.m_nTotalHeight; }
    // The position of an index on the screen (kAway when scrolled away).
    int pos(int i) const { return across ? page.ColumnX(i) : page.RowY(i); }
    // Header test: kind 2 (3) inside, 0 (1) on the border at its right (bottom); -1 none.
    int headerHit(int at, int& index) const
    {
        // b is the start of the index under test. With a start of 40 and a size of 60, 42 to 98 is
        // inside and 99 to 103 is the border; 102 and 103 also lie in the next header, but the
        // earlier index is tested first and wins. For the same reason an index of size zero never
        // gets the border it shares with a visible one before it.
        int b = origin();
        auto test = [&](int i) {
            const int w = size(i);
            if (b + 2 <= at && at <= b + w - 2) {
                index = i;
                return across ? int(CSheetView::hitColumnHeader) : int(CSheetView::hitRowHeader);
            }
            b += w;
            if (std::abs(at - b) <= 3) {
                index = i;
                return across ? int(CSheetView::hitColumnBorder) : int(CSheetView::hitRowBorder);
            }
            return -1;
        };
        for (int i = 0; i < fixed() && i < count(); ++i)
            if (const int kind = test(i); kind >= 0)
                return kind;
        // The scan jumps from the fixed indexes to the first scrolled one while b runs on, because
        // on the screen the two stand next to each other.
        for (int j = std::max(first(), fixed()); j < count(); ++j)
            if (const int kind = test(j); kind >= 0)
                return kind;
        return -1;
    }
    // How many wholly fit in `extent` (logical), fixed ones included; past the end the defaults.
    int visibleCount(int extent, int beyond) const
    {
        int x = origin();
        for (int i = 0; i < fixed(); ++i) {
            x += size(i);
            if (x > extent)
                return i;
        }
        // An index that ends exactly at the extent still counts. With a start of 40, nothing
        // fixed, sizes of 60 and an extent of 200 the ends are 100, 160 and 220, so the answer is
        // 2. Near the end of the sheet the count runs on past the last index, so a caller that
        // adds it to a position must limit the sum.
        for (int j = first(); j <= count() + beyond; ++j) {
            x += size(j);
            if (x > extent)
                return fixed() + j - first();
        }
        return fixed() + (count() + beyond + 1) - first();
    }
    // The scroll offset of the first scrolled index: the scrolled-area start plus the sizes before it.
    int scrollOffset() const
    {
        // With the fixed part ending at 100, one fixed index, sizes of 60 and first at 3, the
        // offset is 100 + 60 + 60 = 220.
        int x = fixedEnd();
        for (int i = fixed(); i < first(); ++i)
            x += size(i);
        return x;
    }
};

} // namespace sheetnav

// ---- units ----

QPoint CSheetView::DeviceToLogical(QPoint pixel) const
{
    if (m_nZoom == 3)
        return pixel;
    // Both conversions cut off the fraction, so going there and back can lose a unit: at a scale
    // of 1.5, logical 5 becomes pixel 7, and pixel 7 becomes logical 4. Compare positions in one
    // unit only.
    return QPoint(int(pixel.x() / Scale()), int(pixel.y() / Scale()));
}

QPoint CSheetView::LogicalToDevice(QPoint logical) const
{
    if (m_nZoom == 3)
        return logical;
    return QPoint(int(logical.x() * Scale()), int(logical.y() * Scale()));
}

QRect CSheetView::LogicalToDeviceRect(const QRect& rect) const
{
    // The corner just past the rectangle is converted and then moved back by one, since QRect
    // takes an inclusive corner. At a scale of 2, x 10 with width 5 becomes 20 to 29, width 10;
    // converting the inclusive 14 would end at 28 and leave a gap before the neighbour.
    return QRect(LogicalToDevice(rect.topLeft()),
                 LogicalToDevice(rect.topLeft() + QPoint(rect.width(), rect.height())) - QPoint(1, 1));
}

QRect CSheetView::DeviceToLogicalRect(const QRect& rect) const
{
    return QRect(DeviceToLogical(rect.topLeft()),
                 DeviceToLogical(rect.topLeft() + QPoint(rect.width(), rect.height())) - QPoint(1, 1));
}

QRect CSheetView::ClientRect() const
{
    // Without a widget the rectangle is empty; code that scrolls or sets the bars tests for that
    // before dividing up the space.
    return m_widget ? QRect(QPoint(0, 0), m_widget->viewport()->size()) : QRect();
}

void CSheetView::InvalidateAll()
{
    if (m_widget)
        m_widget->viewport()->update();
}

void CSheetView::InvalidateCell(QPoint cell)
{
    CSheetPage* page = GetPage();
    if (!page || !m_widget)
        return;
    page->GetMasterCell(cell);
    const QRect r = page->CellRect(cell);
    // A cell that is scrolled away or has no size is left out. For the others the update is only
    // queued, with a margin of two logical units around the cell.
    if (r.x() != sheetnav::kAway && r.y() != sheetnav::kAway && r.width() > 0 && r.height() > 0)
        m_widget->viewport()->update(LogicalToDeviceRect(r.adjusted(-2, -2, 2, 2)));
}

// ---- hit test and cursor ----

int CSheetView::HitTest(QPoint pixel)
{
    // Tests the areas from the outside in: the band, then the headers, then the cells, so each
    // test may assume that the earlier ones failed. The kind is returned and also kept in
    // m_nHitKind. m_nHitIndex and m_nHitIndex2 are written only for the kinds that use them and
    // otherwise keep the values of an earlier test, so read them only after checking the kind.
    CSheetPage* page = GetPage();
    if (!page)
        return m_nHitKind = hitNothing;
    const QPoint p = DeviceToLogical(pixel);
    const bool band = page->m_nFlags & CSheetPage::kFlagBand;
    const int bandLeft = band ? page->m_nLeftBandWidth : 0, bandTop = band ? page->m_nTopBandHeight : 0;
    const int x0 = page->LeftAreaWidth(), y0 = page->TopAreaHeight();
    if (p.x() < bandLeft && p.y() < bandTop)
        return m_nHitKind = hitBandCorner;
    if (p.x() < bandLeft) {
        // Each level takes a strip 16 logical units wide: x 35 falls in level 2.
        const int level = p.x() / 16;
        if (p.y() < y0) {
            if (level >= 0 && level <= page->m_nGroupLevels) {
                m_nHitIndex = 0;
                m_nHitIndex2 = level;
                return m_nHitKind = hitLevelButton;
            }
            return m_nHitKind = hitBand;
        }
        const int row = page->RowAtY(p.y());
        // m_groups keeps four bits for each level, and a button is hit where the lower two of them
        // equal 1. For level 2 the value is shifted by 8, so 0x100 gives a button and 0x200 does
        // not. The limit on level keeps the shift at 60 or less, and rows without an entry have no
        // button.
        if (row >= 0 && row < static_cast<int>(page->m_rows.size()) && page->m_rows[row] && level < 16
            && ((page->m_rows[row]->m_groups >> (4 * level)) & 0x3) == 1) {
            m_nHitIndex = row;
            m_nHitIndex2 = level;
            return m_nHitKind = hitGroupButton;
        }
        return m_nHitKind = hitBand;
    }
    if (p.y() < bandTop)
        return m_nHitKind = hitBand;
    if (!(page->m_nFlags & CSheetPage::kFlagHeadings))
        return m_nHitKind = hitCells;
    if (p.x() < x0 && p.y() < y0)
        return m_nHitKind = hitCorner;
    int index = 0;
    if (p.y() < y0 || p.x() < x0) {
        // The corner has been dealt with above, so exactly one of the two conditions holds and y
        // alone tells which header it is.
        const sheetnav::Axis axis{*page, p.y() < y0};
        const int kind = axis.headerHit(axis.across ? p.x() : p.y(), index);
        if (kind < 0)
            return m_nHitKind = hitNothing;
        m_nHitIndex = index;
        return m_nHitKind = kind;
    }
    return m_nHitKind = hitCells;
}

void CSheetView::OnSetCursor(QPoint pixel)
{
    CSheetPage* page = GetPage();
    if (!m_widget || !page)
        return;
    QWidget* target = m_widget->viewport();
    const int kind = HitTest(pixel);
    if (const auto cursor = sheetnav::hitCursor(kind)) {
        target->setCursor(*cursor);
        return;
    }
    if (kind == hitCells && !GetDocument()->m_bEditMode) {
        const QPoint p = DeviceToLogical(pixel);
        const QPoint cell(page->ColumnAtX(p.x()), page->RowAtY(p.y()));
        const CCell6* c = page->GetCell(cell.x(), cell.y());
        if (c && c->IsHyperlink()) {
            if (const auto link = extGetAppData()->GetCommonCursor(CursorCell))
                target->setCursor(*link);
            // The hovered link is remembered so that a redraw happens only when the mouse passes
            // to another cell; then both the cell left and the cell entered are redrawn.
            if (cell != m_hoverCell) {
                if (m_hoverCell.x() >= 0)
                    InvalidateCell(m_hoverCell);
                m_hoverCell = cell;
                InvalidateCell(cell);
            }
            return;
        }
        if (m_hoverCell.x() >= 0) {
            InvalidateCell(m_hoverCell);
            m_hoverCell = QPoint(-1, -1);
        }
    }
    target->unsetCursor();
}

// ---- the mouse ----

void CSheetView::OnLButtonDown(QPoint pixel)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    // A click in the sheet ends the design of the user buttons, and the property pane goes
    // back to the page.
    SetButtonDesign(false);
    m_bBookInPane = false;
    if (m_widget)
        m_widget->setFocus();
    // An open edit ends before the hit test and before the selection changes, so everything below
    // works on the page as the edit leaves it.
    EndEdit();
    const int kind = HitTest(pixel);
    // Remembered for OnLButtonDblClk, which starts an edit or calls the book's own action only if
    // the press before it landed on the cells too.
    page->m_bLastHitCell = kind == hitCells;
    switch (kind) {
    case hitColumnBorder:
        if (m_nHitIndex >= 0 && m_nHitIndex < page->m_nColumns)
            StartTracking(TrackColumnSize, pixel);
        break;
    case hitRowBorder:
        if (m_nHitIndex >= 0 && m_nHitIndex < page->m_nRows)
            StartTracking(TrackRowSize, pixel);
        break;
    case hitColumnHeader:
        if (m_nHitIndex >= 0 && m_nHitIndex < page->m_nColumns) {
            SetSelection(m_nHitIndex, 0, m_nHitIndex, 0, true, 2);
            StartTracking(TrackColumns, pixel);
        }
        break;
    case hitRowHeader:
        if (m_nHitIndex >= 0 && m_nHitIndex < page->m_nRows) {
            SetSelection(0, m_nHitIndex, 0, m_nHitIndex, true, 3);
            StartTracking(TrackRows, pixel);
        }
        break;
    case hitCells: {
        // The order counts. ClearSelection also switches extending off, so MoveCurrentCell moves
        // the anchor along to the new cell; m_trackFirst must be set before StartTracking, which
        // copies it as the last cell reached. The cell is worked out before the move because the
        // move may scroll the page.
        ClearSelection();
        const QPoint p = DeviceToLogical(pixel);
        const QPoint cell(page->ColumnAtX(p.x()), page->RowAtY(p.y()));
        MoveCurrentCell(cell.x(), cell.y(), true);
        m_trackFirst = cell;
        StartTracking(TrackCells, pixel);
        break;
    }
    case hitCorner:
        page->m_rcSel = QRect(0, 0, page->m_nColumns, page->m_nRows);
        page->m_nSelType = CSheetPage::selAll;
        // Every view redraws and the status panes (the selection's sum) follow.
        GetDocument()->UpdateAllViews(nullptr, kHintRedraw);
        break;
    case hitGroupButton: ToggleRowGroup(*page, m_nHitIndex, m_nHitIndex2); break;
    case hitLevelButton: ShowRowGroupLevel(*page, m_nHitIndex2); break;
    default: break;
    }
}

void CSheetView::StartTracking(Track kind, QPoint pixel)
{
    CSheetPage* page = GetPage();
    m_track = kind;
    m_trackStart = m_trackPoint = m_lastMouse = pixel;
    // The index is copied because every later HitTest, such as one made for the cursor, may
    // overwrite m_nHitIndex while the drag goes on.
    m_trackIndex = m_nHitIndex;
    if (kind == TrackColumns)
        m_trackLast = QPoint(m_nHitIndex, 0);
    else if (kind == TrackRows)
        m_trackLast = QPoint(0, m_nHitIndex);
    else
        m_trackLast = m_trackFirst;
    // A resize drag only moves a split line; the sizes change in EndResize.
    if (kind == TrackColumnSize || kind == TrackRowSize) {
        m_widget->m_showSplit = true;
        m_widget->m_splitOrientation = kind == TrackColumnSize ? 0 : 1;
        m_widget->m_splitPoint = pixel;
        m_widget->viewport()->update();
    } else if (page) {
        // The timer is made once, belongs to the widget and is not started here. TrackTo starts it
        // when the mouse leaves the bounds, and each tick repeats TrackTo with the last mouse
        // position, so the page scrolls on under a resting mouse.
        if (!m_autoScroll) {
            m_autoScroll = new QTimer(m_widget);
            m_autoScroll->setInterval(100);
            QObject::connect(m_autoScroll, &QTimer::timeout, m_widget, [this] { TrackTo(m_lastMouse); });
        }
    }
}

QRect CSheetView::TrackBounds() const
{
    CSheetPage* page = GetPage();
    QRect bounds = ClientRect();
    if (!page)
        return bounds;
    page->RecalcFixedEnds();
    int left = page->m_xFixedEnd, top = page->m_yFixedEnd;
    // Outside these bounds a drag scrolls. While the page is scrolled, a cell drag over the fixed
    // columns counts as outside: with one fixed column and column 5 first, it scrolls back until
    // column 1 is first. Only then do the bounds begin at the header's edge, and the fixed cells
    // can join the selection. Drags along the headers keep the end of the fixed part as their
    // limit.
    if (m_track == TrackCells) {
        if (page->m_nLeftColumn <= page->m_nFixedColumns)
            left = page->LeftAreaWidth();
        if (page->m_nTopRow <= page->m_nFixedRows)
            top = page->TopAreaHeight();
    }
    bounds.setLeft(LogicalToDevice(QPoint(left, 0)).x());
    bounds.setTop(LogicalToDevice(QPoint(0, top)).y());
    return bounds;
}

void CSheetView::OnMouseMove(QPoint pixel)
{
    m_lastMouse = pixel;
    TrackTo(pixel);
}

void CSheetView::TrackTo(QPoint pixel)
{
    CSheetPage* page = GetPage();
    if (!page || m_track == TrackNone)
        return;
    if (m_track == TrackColumnSize || m_track == TrackRowSize) {
        const bool across = m_track == TrackColumnSize;
        if ((across ? pixel.x() : pixel.y()) == (across ? m_trackPoint.x() : m_trackPoint.y()))
            return;
        m_trackPoint = pixel;
        m_widget->m_splitPoint = pixel;
        m_widget->viewport()->update();
        return;
    }
    const QRect bounds = TrackBounds();
    // Outside the bounds the timer keeps scrolling while the mouse rests.
    const bool inside = bounds.contains(pixel);
    if (inside)
        m_autoScroll->stop();
    else if (!m_autoScroll->isActive())
        m_autoScroll->start();
    // A drag along the row headers never scrolls sideways, and one along the column headers never
    // scrolls up or down.
    if (m_track != TrackRows) {
        if (pixel.x() > bounds.right())
            OnHScroll(SB_LINERIGHT);
        else if (pixel.x() < bounds.left())
            OnHScroll(SB_LINELEFT);
    }
    if (m_track != TrackColumns) {
        if (pixel.y() > bounds.bottom())
            OnVScroll(SB_LINEDOWN);
        else if (pixel.y() < bounds.top())
            OnVScroll(SB_LINEUP);
    }
    // The scrolling may have shifted the limits, so they are taken again, and the mouse is brought
    // inside them to find the cell at the edge. std::clamp needs its lower limit not above its
    // upper one; the std::max keeps that true in a window smaller than the fixed part.
    const QRect now = TrackBounds();
    const QPoint clamped(std::clamp(pixel.x(), now.left(), std::max(now.left(), now.right())),
                         std::clamp(pixel.y(), now.top(), std::max(now.top(), now.bottom())));
    const QPoint p = DeviceToLogical(clamped);
    QPoint cell(page->ColumnAtX(p.x()), page->RowAtY(p.y()));
    if (m_track == TrackColumns)
        cell.setY(0);
    if (m_track == TrackRows)
        cell.setX(0);
    if (cell == m_trackLast)
        return;
    // Extending starts only when the drag reaches another cell, so a plain click leaves it off;
    // StopTracking ends it. The current cell stays where the button went down, and only the block
    // changes.
    m_bExtending = true;
    switch (m_track) {
    case TrackColumns: SetSelection(m_trackIndex, 0, cell.x(), 0, true, 2); break;
    case TrackRows: SetSelection(0, m_trackIndex, 0, cell.y(), true, 3); break;
    default: SetSelection(m_trackFirst.x(), m_trackFirst.y(), cell.x(), cell.y(), true, 4); break;
    }
    m_trackLast = cell;
}

void CSheetView::OnLButtonUp(QPoint pixel)
{
    if (m_track == TrackColumnSize || m_track == TrackRowSize)
        EndResize(pixel);
    else
        StopTracking();
}

void CSheetView::CancelTracking()
{
    // A resize drag goes on: only the button ends it.
    if (m_track != TrackColumnSize && m_track != TrackRowSize)
        StopTracking();
}

void CSheetView::StopTracking()
{
    const Track was = m_track;
    // The drag is marked as over before the events go out, so whatever the script sets going finds
    // no drag under way. A drag ended by CancelTracking comes through here as well and fires the
    // same events.
    m_track = TrackNone;
    if (m_autoScroll)
        m_autoScroll->stop();
    m_bExtending = false;
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    // A click on a cell tells the script, in run mode, once the drag is over.
    if (was == TrackCells && page && doc && !doc->m_bEditMode) {
        page->FireEvent(1);
        const CCell6* cell = page->GetCell(m_trackFirst.x(), m_trackFirst.y());
        if (cell && cell->IsHyperlink())
            page->FireEvent(5, {COleVariant(LONG(m_trackFirst.y() + 1)), COleVariant(LONG(m_trackFirst.x() + 1))});
    }
}

void CSheetView::EndResize(QPoint pixel)
{
    const bool across = m_track == TrackColumnSize;
    m_track = TrackNone;
    m_widget->m_showSplit = false;
    m_widget->viewport()->update();
    CSheetPage* page = GetPage();
    if (!page)
        return;
    const int start = across ? m_trackStart.x() : m_trackStart.y();
    const int end = across ? pixel.x() : pixel.y();
    if (start == end)
        return;
    // Each end is converted by itself and the results are subtracted: at a scale of 1.5 a drag
    // from pixel 100 to 130 is 86 - 66 = 20 logical units.
    const int delta = across ? DeviceToLogical(pixel).x() - DeviceToLogical(m_trackStart).x()
                             : DeviceToLogical(pixel).y() - DeviceToLogical(m_trackStart).y();
    const sheetnav::Axis axis{*page, across};
    // The new size is the dragged one's old size plus the drag, unbounded below: the page decides
    // what a size of zero or less shows.
    const int size = axis.size(m_trackIndex) + delta;
    int first = m_trackIndex, last = m_trackIndex + 1;
    // While whole columns (or rows, for a row border) are selected, all of them get the size of
    // the dragged one, not the same increase: a width of 60 dragged by 20 gives each selected
    // column 80. `last` is one past the end.
    if (page->m_nSelType == (across ? CSheetPage::selColumns : CSheetPage::selRows)) {
        first = across ? page->m_rcSel.left() : page->m_rcSel.top();
        last = across ? page->m_rcSel.left() + page->m_rcSel.width() : page->m_rcSel.top() + page->m_rcSel.height();
    }
    // The undo record is made first, while the page still has the old sizes.
    GetDocument()->m_undo.RecordSizes(page, across ? CSheetUndo::kWidths : CSheetUndo::kHeights, first, last);
    for (int i = first; i < last; ++i) {
        if (across) {
            page->SetColWidth(i, size, true);
            page->m_setHandSized.insert(i);
        } else {
            page->SetRowHeight(i, size, true);
        }
    }
}

void CSheetView::OnLButtonDblClk(QPoint pixel)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    SetButtonDesign(false);
    const int kind = HitTest(pixel);
    if (kind == hitColumnBorder && m_nHitIndex >= 0 && m_nHitIndex < page->m_nColumns) {
        QRect block(m_nHitIndex, 0, 1, page->m_nRows);
        if (page->m_nSelType == CSheetPage::selColumns)
            block = QRect(page->m_rcSel.left(), 0, page->m_rcSel.width(), page->m_nRows);
        // QRect::right is inclusive, so one is added to give the end past the last column, as in
        // EndResize. Here too the record comes before the change.
        GetDocument()->m_undo.RecordSizes(page, CSheetUndo::kWidths, block.left(), block.right() + 1);
        page->AutoFit(block, 3);
    } else if (kind == hitRowBorder && m_nHitIndex >= 0 && m_nHitIndex < page->m_nRows) {
        QRect block(0, m_nHitIndex, page->m_nColumns, 1);
        if (page->m_nSelType == CSheetPage::selRows)
            block = QRect(0, page->m_rcSel.top(), page->m_nColumns, page->m_rcSel.height());
        GetDocument()->m_undo.RecordSizes(page, CSheetUndo::kHeights, block.top(), block.bottom() + 1);
        page->AutoFit(block, 1);
    } else if (kind == hitCells && page->m_bLastHitCell) {
        // A cell that cannot be edited is the book's to answer (a derived book's own action).
        if (IsEditingAllowed())
            BeginEdit(QChar());
        else
            GetDocument()->OnDoubleClick(page, QPoint(page->m_nCurColumn, page->m_nCurRow));
    }
}

// ---- the current cell and the selection ----

void CSheetView::MoveCurrentCell(int column, int row, bool byMouse)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    // Callers may ask for a place outside the sheet, as paging does at either end; it is brought
    // back to the nearest cell here.
    column = std::clamp(column, 0, std::max(0, page->m_nColumns - 1));
    row = std::clamp(row, 0, std::max(0, page->m_nRows - 1));
    if (CCell6* cell = page->GetCell(column, row); cell && cell->IsCovered()) {
        // In a covered cell the merge numbers are the distance back to the master: column 5, row 3
        // with 2 and 1 leads to column 3, row 2. In a master the same numbers are the size of the
        // block.
        const QPoint master(column - cell->MergeColumns(), row - cell->MergeRows());
        const CCell6* m = page->GetCell(master.x(), master.y());
        if (m && m->IsMaster()) {
            column = master.x();
            row = master.y();
        } else {
            // A covered cell whose master is gone is mended.
            cell->m_wMerge = 0;
        }
    }
    const QPoint target(column, row);
    const bool same = target == QPoint(page->m_nCurColumn, page->m_nCurRow);
    const QRect client = ClientRect();
    // The current cell needs no work only if it also shows whole; otherwise the move goes on so
    // that it is scrolled into view.
    if (same && !client.isEmpty() && client.contains(LogicalToDeviceRect(page->CellRect(target))))
        return;
    // Called before anything scrolls or the current cell changes, because it marks the place where
    // the old cell shows now.
    InvalidateCurrentCell();
    const int oldLeft = page->m_nLeftColumn, oldTop = page->m_nTopRow;

    if (!client.isEmpty()) {
        page->RecalcFixedEnds();
        for (const bool across : {true, false}) {
            const sheetnav::Axis axis{*page, across};
            const int t = across ? column : row, cur = across ? page->m_nCurColumn : page->m_nCurRow;
            int& first = axis.first();
            // Only a move by key jumps here. Crossing between the fixed and the scrolled part puts
            // the scrolled part back to its beginning, and a target before the first shown one
            // becomes the first.
            if (!byMouse) {
                if ((t < axis.fixed()) != (cur < axis.fixed()))
                    first = axis.fixed();
                else if (axis.fixed() <= t && t < first)
                    first = t;
            }
            const int originPx =
                across ? LogicalToDevice(QPoint(axis.origin(), 0)).x() : LogicalToDevice(QPoint(0, axis.origin())).y();
            const int clientEnd = across ? client.width() : client.height();
            auto inView = [&] {
                const QRect logical = page->CellRect(target);
                if ((across ? logical.x() : logical.y()) == sheetnav::kAway)
                    return false;
                const QRect r = LogicalToDeviceRect(logical);
                const int a = across ? r.x() : r.y();
                int b = a + (across ? r.width() : r.height());
                // A cell larger than the space for it could never fit, so it counts as shown when
                // it begins exactly at the origin. With an origin of 40 and a client end of 300
                // the space is 260: a cell of 400 at 40 is taken to end at 299, which is in view,
                // while at 41 it would end at 300, which is not.
                const int room = clientEnd - originPx;
                if (b - a > room)
                    b = a + room - 1;
                return a >= originPx && b < clientEnd;
            };
            // Scrolled past the target: it becomes the first one shown.
            if (t >= axis.fixed() && t < first)
                first = t;
            while (!inView() && first > axis.fixed() && t < first)
                --first;
            if (!inView() && t >= first) {
                // From the target back, as many as fit after the fixed ones: a start near the answer.
                const int room = int((clientEnd - originPx) / Scale()) - (axis.fixedEnd() - axis.origin());
                // With space for 200, sizes of 60 and target 10, the sizes add up to 60, 120 and
                // 180, and a fourth would pass 200, so the start is 8. `first` only grows here, so
                // the page never moves back.
                int start = t, used = axis.size(t);
                while (start - 1 >= std::max(first, axis.fixed()) && used + axis.size(start - 1) <= room)
                    used += axis.size(--start);
                first = std::max(first, std::min(start, axis.count() - 1));
            }
            // Settles what the estimate leaves, such as a unit lost in the conversions or a merged
            // target wider than its first column. The limit on `first` ends the loop when the
            // target cannot be brought into view.
            while (!inView() && first < axis.count() - 1)
                ++first;
        }
    }
    if (same && page->m_nLeftColumn == oldLeft && page->m_nTopRow == oldTop)
        return;
    page->m_nCurColumn = column;
    page->m_nCurRow = row;
    // Not forced, so it changes the block only while extending. The anchor is passed before it is
    // moved below; it follows the current cell when nothing is being extended and otherwise stays
    // as the fixed end of the block.
    SetSelection(m_nAnchorColumn, m_nAnchorRow, column, row, false, 4);
    if (!m_bExtending) {
        m_nAnchorColumn = column;
        m_nAnchorRow = row;
    }
    if (page->m_nLeftColumn != oldLeft || page->m_nTopRow != oldTop) {
        InvalidateAll();
        UpdateScrollBars();
    }
    InvalidateCurrentCell();
    if (CSheetFrame* frame = dynamic_cast<CSheetFrame*>(GetParentFrame()))
        frame->UpdateStatus();
}

void CSheetView::SetSelection(int anchorColumn, int anchorRow, int column, int row, bool force, int kind)
{
    CSheetPage* page = GetPage();
    // Without `force` the call counts only while a selection is being extended, which lets
    // MoveCurrentCell call it on each move.
    if (!page || (!force && !m_bExtending))
        return;
    // right and bottom lie one past the end: anchor column 5 and column 2 give left 2 and right 6.
    int left = std::min(anchorColumn, column), right = std::max(anchorColumn, column) + 1;
    int top = std::min(anchorRow, row), bottom = std::max(anchorRow, row) + 1;
    if (kind == 2) {
        top = 0;
        bottom = page->m_nRows;
    } else if (kind == 3) {
        left = 0;
        right = page->m_nColumns;
    }
    // Merged blocks are taken whole; a block that reaches back restarts the scan there.
    for (int c = left; c < right; ++c) {
        for (int r = top; r < bottom; ++r) {
            const CCell6* cell = page->GetCell(c, r);
            if (!cell)
                continue;
            QRect area;
            if (cell->IsMaster()) {
                area = QRect(c, r, std::max(1, cell->MergeColumns()), std::max(1, cell->MergeRows()));
            } else if (cell->IsCovered()) {
                const QPoint m(c - cell->MergeColumns(), r - cell->MergeRows());
                const CCell6* master = page->GetCell(m.x(), m.y());
                // A covered cell whose master is gone adds nothing to the block; it is mended only
                // when the current cell moves onto it.
                if (!master || !master->IsMaster())
                    continue;
                area = QRect(m.x(), m.y(), std::max(1, master->MergeColumns()), std::max(1, master->MergeRows()));
            } else {
                continue;
            }
            // The loops read right and bottom afresh on each turn, so a wider block lengthens the
            // scan: with right at 3, a block that starts in column 2 and is three wide moves it to
            // 5.
            right = std::max(right, area.x() + area.width());
            bottom = std::max(bottom, area.y() + area.height());
            if (area.y() < top) {
                top = area.y();
                // One less than the new start, because the loop's own step adds it again; the same
                // holds for c below. The edges only move outward, so the restarts come to an end.
                r = top - 1;
            }
            if (area.x() < left) {
                left = area.x();
                c = left - 1;
                break;
            }
        }
    }
    const QRect oldRect = page->m_rcSel;
    page->m_rcSel = QRect(left, top, right - left, bottom - top);
    const int old = page->m_nSelType;
    // A block of a single cell is still selBlock; only an empty rectangle, such as a column
    // selection on a page without rows, falls back to selCell.
    page->m_nSelType = page->m_rcSel.isEmpty() ? CSheetPage::selCell
                       : kind == 2             ? CSheetPage::selColumns
                       : kind == 3             ? CSheetPage::selRows
                                               : CSheetPage::selBlock;
    if (page->m_nSelType != old)
        InvalidateCurrentCell();
    if (m_widget) {
        // A forced selection, as in a drag, is painted at once; the others wait for the next paint
        // event, where Qt joins several updates into one.
        if (force)
            m_widget->viewport()->repaint();
        else
            m_widget->viewport()->update();
    }
    // The status panes (the selection's sum among them) follow every change of the selection,
    // a drag of the mouse too, not only a move of the current cell.
    if (page->m_nSelType != old || page->m_rcSel != oldRect)
        if (CSheetFrame* frame = dynamic_cast<CSheetFrame*>(GetParentFrame()))
            frame->UpdateStatus();
}

QRect CSheetView::GetSelectionRect() const
{
    const CSheetPage* page = GetPage();
    return page ? page->GetSelRect() : QRect();
}

void CSheetView::ClearSelection()
{
    // Extending ends even when there is no block to clear; the click and key handlers rely on
    // that.
    m_bExtending = false;
    CSheetPage* page = GetPage();
    if (!page || page->m_nSelType == CSheetPage::selCell)
        return;
    page->m_rcSel = QRect();
    page->m_nSelType = CSheetPage::selCell;
    GetDocument()->UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetView::InvalidateCurrentCell()
{
    CSheetPage* page = GetPage();
    if (!page || !m_widget)
        return;
    // With a block selected or growing, more than one cell can look different, so the whole view
    // is redrawn.
    if (m_bExtending || page->m_nSelType != CSheetPage::selCell)
        InvalidateAll();
    else
        InvalidateCell(QPoint(page->m_nCurColumn, page->m_nCurRow));
}

// ---- keys ----

bool CSheetView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    CSheetPage* page = GetPage();
    if (!page)
        return false;
    // Control by itself counts as handled and leaves the selection alone, so a block survives
    // until the key that goes with it arrives.
    if (key == Qt::Key_Control)
        return true;
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    if (page->m_nSelType != CSheetPage::selCell && !shift && key != Qt::Key_Shift)
        ClearSelection();
    // A key with Shift held extends from the current cell even when the Shift key itself was
    // not seen (a key sent with its modifiers only).
    if (shift && !m_bExtending && key != Qt::Key_Shift) {
        m_nAnchorColumn = page->m_nCurColumn;
        m_nAnchorRow = page->m_nCurRow;
        m_bExtending = true;
    }
    int column = page->m_nCurColumn, row = page->m_nCurRow;
    const CCell6* current = page->GetCell(column, row);
    // The step of a merged block is its size: Right from a master in column 2 that is three wide
    // goes to column 5, past the columns it covers.
    const int spanColumns = current && current->IsMaster() ? std::max(1, current->MergeColumns()) : 1;
    const int spanRows = current && current->IsMaster() ? std::max(1, current->MergeRows()) : 1;
    switch (key) {
    case Qt::Key_Shift:
        // The selection grows from here while the switch stays on.
        m_nAnchorColumn = column;
        m_nAnchorRow = row;
        m_bExtending = true;
        return true;
    case Qt::Key_PageUp: row -= VisibleRowCount(); break;
    case Qt::Key_PageDown: row += VisibleRowCount(); break;
    case Qt::Key_End: column = page->m_nColumns - 1; break;
    case Qt::Key_Home:
        column = 0;
        if (ctrl)
            row = 0;
        break;
    case Qt::Key_Left:
        column -= ctrl ? VisibleColumnCount() : spanColumns;
        // Columns of width zero are passed over, but the search stops at the sheet's edge even if
        // that column is hidden. A step that has already left the sheet skips the loop, and
        // MoveCurrentCell brings it back. The other arrow keys work the same way.
        while (column > 0 && page->ColWidth(column) == 0)
            --column;
        break;
    case Qt::Key_Up:
        row -= spanRows;
        while (row > 0 && page->RowHeight(row) == 0)
            --row;
        break;
    case Qt::Key_Right:
        column += ctrl ? VisibleColumnCount() : spanColumns;
        while (column < page->m_nColumns - 1 && page->ColWidth(column) == 0)
            ++column;
        break;
    case Qt::Key_Down:
        row += spanRows;
        while (row < page->m_nRows - 1 && page->RowHeight(row) == 0)
            ++row;
        break;
    // Tells the caller that the key was not used; a selected block may have been cleared above all
    // the same.
    default: return false;
    }
    MoveCurrentCell(column, row, false);
    return true;
}

// ---- scroll bars and scrolling ----

int CSheetView::VisibleColumnCount() const
{
    CSheetPage* page = GetPage();
    if (!page)
        return 0;
    // The client size is converted first because the sizes added up are logical. The result can
    // exceed what the sheet still has to show, since the count runs on past its end.
    return sheetnav::Axis{*page, true}.visibleCount(DeviceToLogical(QPoint(ClientRect().width(), 0)).x(), 1);
}

int CSheetView::VisibleRowCount() const
{
    CSheetPage* page = GetPage();
    if (!page)
        return 0;
    return sheetnav::Axis{*page, false}.visibleCount(DeviceToLogical(QPoint(0, ClientRect().height())).y(), 9);
}

namespace sheetnav {

// The smallest first index at which the last one still shows whole; the request unchanged when
// the last one shows at it already or when everything fits anyway.
void limitFirst(Axis axis, int extent, int& index)
{
    int& first = axis.first();
    const int saved = first;
    // The page's own scroll position is moved for a moment so that the page gives positions for
    // the candidate. It must be put back on every way out, so do not return before the last line.
    first = index;
    auto lastEnd = [&] { return axis.pos(axis.count() - 1) + axis.size(axis.count() - 1); };
    // With ten columns of 60, an origin of 0, an extent of 310 and a request of 9, the walk back
    // stops at 4, where the last column ends at 360; the answer is 5, where it ends at 300. If the
    // walk reaches the fixed part without filling the extent, the request stays as it was.
    if (lastEnd() < extent) {
        while (lastEnd() < extent && first > axis.fixed())
            --first;
        if (lastEnd() >= extent)
            index = first + 1;
    }
    first = saved;
}

} // namespace sheetnav

void CSheetView::LimitLeftColumn(int& column)
{
    if (CSheetPage* page = GetPage())
        sheetnav::limitFirst(sheetnav::Axis{*page, true}, DeviceToLogical(QPoint(ClientRect().width(), 0)).x(), column);
}

void CSheetView::LimitTopRow(int& row)
{
    if (CSheetPage* page = GetPage())
        sheetnav::limitFirst(sheetnav::Axis{*page, false}, DeviceToLogical(QPoint(0, ClientRect().height())).y(), row);
}

int CSheetView::ScrollOffsetX(const CSheetPage& page) const
{
    // The cast is needed because Axis also hands out a writable scroll position; scrollOffset
    // itself assigns nothing to the page.
    return sheetnav::Axis{const_cast<CSheetPage&>(page), true}.scrollOffset();
}

int CSheetView::ScrollOffsetY(const CSheetPage& page) const
{
    return sheetnav::Axis{const_cast<CSheetPage&>(page), false}.scrollOffset();
}

void CSheetView::UpdateScrollBars()
{
    CSheetPage* page = GetPage();
    if (!m_widget || !page || m_updatingBars)
        return;
    const QRect client = ClientRect();
    if (client.isEmpty())
        return;
    page->RecalcTotals();
    if (page->m_nTotalWidth <= page->m_xFixedEnd || page->m_nTotalHeight <= page->m_yFixedEnd)
        return;
    // Setting a bar sends signals. While this is set, a call that comes back here or to the
    // position updates below returns at once.
    m_updatingBars = true;
    for (const bool across : {true, false}) {
        const sheetnav::Axis axis{*page, across};
        QScrollBar* bar = across ? m_widget->horizontalScrollBar() : m_widget->verticalScrollBar();
        const auto px = [&](int v) {
            return across ? LogicalToDevice(QPoint(v, 0)).x() : LogicalToDevice(QPoint(0, v)).y();
        };
        int min, max, pageSize, position;
        // A direction up to the limit is scrolled in pixels, a longer one by index. At a scale of
        // 1, with the fixed part ending at 40, a total of 1000 and a client of 340, the bar runs
        // from 40 to 1000 - 300 + 1 = 701. By index, 100000 rows with none fixed and 30 visible
        // run from 0 to 99970.
        if (axis.total() <= kPixelModeLimit) {
            min = px(axis.fixedEnd());
            max = px(axis.total());
            pageSize = (across ? client.width() : client.height()) - min;
            position = px(axis.scrollOffset());
        } else {
            min = axis.fixed();
            max = axis.count() - 1;
            pageSize = across ? VisibleColumnCount() : VisibleRowCount();
            position = axis.first();
        }
        // Past the last position the page of the bar still shows: the largest value leaves it at the end.
        bar->setRange(min, std::max(min, max - std::max(0, pageSize) + 1));
        bar->setPageStep(std::max(1, pageSize));
        bar->setSingleStep(1);
        // Set after the range, since Qt cuts a value to the range in force at that moment.
        bar->setValue(position);
        bar->setEnabled(bar->maximum() > bar->minimum());
    }
    m_updatingBars = false;
}

void CSheetView::UpdateHScrollPos()
{
    CSheetPage* page = GetPage();
    if (!m_widget || !page || m_updatingBars)
        return;
    m_updatingBars = true;
    page->RecalcTotals();
    // Must choose between pixels and index by the same test as UpdateScrollBars, which set the
    // range; a different unit would throw the bar to a wrong place. UpdateVScrollPos does the same
    // for the rows.
    m_widget->horizontalScrollBar()->setValue(page->m_nTotalWidth <= kPixelModeLimit
                                                  ? LogicalToDevice(QPoint(ScrollOffsetX(*page), 0)).x()
                                                  : page->m_nLeftColumn);
    m_updatingBars = false;
}

void CSheetView::UpdateVScrollPos()
{
    CSheetPage* page = GetPage();
    if (!m_widget || !page || m_updatingBars)
        return;
    m_updatingBars = true;
    page->RecalcTotals();
    m_widget->verticalScrollBar()->setValue(page->m_nTotalHeight <= kPixelModeLimit
                                                ? LogicalToDevice(QPoint(0, ScrollOffsetY(*page))).y()
                                                : page->m_nTopRow);
    m_updatingBars = false;
}

namespace sheetnav {

// The scroll step common to both bars; returns false when the handler ends without touching
// the bar's position.
bool scrollAxis(CSheetView& view, Axis axis, int code, int position, int clientEnd, std::function<void(int&)> limit)
{
    int& first = axis.first();
    switch (code) {
    case CSheetView::SB_LINELEFT:
        if (first > axis.fixed()) {
            // Called on both sides of the step, because it works with the scroll position of the
            // moment: first the old place of the current cell is marked, then the new one.
            view.InvalidateCurrentCell();
            --first;
            view.InvalidateCurrentCell();
        }
        return true;
    case CSheetView::SB_LINERIGHT: {
        const int last = axis.count() - 1;
        // The same value is put in both coordinates so that one conversion serves either
        // direction.
        const QPoint endPoint =
            view.LogicalToDevice(QPoint(axis.pos(last) + axis.size(last), axis.pos(last) + axis.size(last)));
        const int end = axis.across ? endPoint.x() : endPoint.y();
        // The whole sheet shows already: nothing moves, not even the bar.
        if (axis.pos(last) != kAway && end < clientEnd)
            return false;
        if (first < last) {
            view.InvalidateCurrentCell();
            ++first;
            view.InvalidateCurrentCell();
        }
        return true;
    }
    default: break;
    }
    int wanted = first;
    switch (code) {
    case CSheetView::SB_PAGELEFT:
        wanted = std::max(axis.fixed(), first - (axis.across ? view.VisibleColumnCount() : view.VisibleRowCount()));
        break;
    case CSheetView::SB_PAGERIGHT:
        wanted = std::min(axis.count() - 1, first + (axis.across ? view.VisibleColumnCount() : view.VisibleRowCount()));
        // Brings the request back so that the last page stays filled instead of showing the last
        // column or row alone.
        limit(wanted);
        break;
    case CSheetView::SB_THUMBPOSITION:
    case CSheetView::SB_THUMBTRACK:
        if (axis.total() <= CSheetView::kPixelModeLimit) {
            const QPoint logical = view.DeviceToLogical(axis.across ? QPoint(position, 0) : QPoint(0, position));
            const int at = std::min(axis.across ? logical.x() : logical.y(), axis.total());
            if (at < axis.fixedEnd()) {
                wanted = axis.fixed();
            } else {
                int x = axis.fixedEnd();
                wanted = axis.fixed();
                // Rounds up to the next whole index: with the fixed part ending at 40, nothing
                // fixed, sizes of 60 and a position of 150, x runs 40, 100, 160 and the answer is
                // 2. Rounding up also makes up for the cut-off fraction: an offset of 101 at a
                // scale of 1.5 is pixel 151, comes back as 100 and still finds the index that
                // starts at 101.
                while (wanted < axis.count() && x < at)
                    x += axis.size(wanted++);
                wanted = std::clamp(wanted, axis.fixed(), std::max(axis.fixed(), axis.count() - 1));
            }
        } else {
            wanted = std::clamp(position, axis.fixed(), std::max(axis.fixed(), axis.count() - 1));
        }
        break;
    default: return true;
    }
    first = wanted;
    return true;
}

} // namespace sheetnav

void CSheetView::OnHScroll(int code, int position)
{
    CSheetPage* page = GetPage();
    if (!page || !m_widget)
        return;
    // An open edit ends first, because the cell it belongs to is about to move on the screen.
    EndEdit();
    page->RecalcTotals();
    const int before = page->m_nLeftColumn;
    if (!sheetnav::scrollAxis(*this, sheetnav::Axis{*page, true}, code, position, ClientRect().width(),
                              [this](int& c) { LimitLeftColumn(c); }))
        return;
    if (page->m_nLeftColumn != before)
        InvalidateAll();
    // Done even when the column is the same: a thumb let go between two columns then settles at
    // the start of one.
    UpdateHScrollPos();
}

void CSheetView::OnVScroll(int code, int position)
{
    CSheetPage* page = GetPage();
    if (!page || !m_widget)
        return;
    EndEdit();
    page->RecalcTotals();
    const int before = page->m_nTopRow;
    if (!sheetnav::scrollAxis(*this, sheetnav::Axis{*page, false}, code, position, ClientRect().height(),
                              [this](int& r) { LimitTopRow(r); }))
        return;
    if (page->m_nTopRow != before)
        InvalidateAll();
    UpdateVScrollPos();
}

void CSheetView::OnMouseWheel(int delta)
{
    // One row per wheel message, whatever its amount.
    if (delta > 0)
        OnVScroll(SB_LINEUP);
    else if (delta < 0)
        OnVScroll(SB_LINEDOWN);
}
