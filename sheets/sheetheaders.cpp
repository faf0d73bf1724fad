// What the sheet view paints around and over the cells: the selection and current-cell frames,
// the column and row headers with their corner, and the grouping band with its level buttons and
// group marks; and the row groups that the band opens and closes.
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetview.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace sheetheaders {

// PaintSelection compares the results of CellRect, ColumnX and RowY with this value and draws
// nothing on a match. As it is negative, it would also pass a test for a position below zero, so
// it has to be tested for first.
constexpr int kAway = -32767;
constexpr int kLevelWidth = 16;

enum Side { sideLeft = 1, sideTop = 2, sideRight = 4, sideBottom = 8 };

// A row's mark at a level: 0 none, 1 head of a closed group, 2 head of an open group, 3 inside a
// group, 4 last row of a group.
int groupMark(const CSheetPage& page, int row, int level)
{
    // m_groups packs sixteen levels at four bits each, level 0 lowest. The two low bits of an
    // entry give the row's part (1 head, 2 inside, 3 last), 0x4 marks an open head and 0x8 a row
    // hidden by that level. With m_groups 0x52, level 0 reads 2, a row inside, and level 1 reads
    // 5, an open head. The caller must have checked that the row exists.
    const CRow* r = page.m_rows[row];
    const unsigned entry = unsigned(r->m_groups >> (4 * level)) & 0xF;
    switch (entry & 0x3) {
    case 1: return (entry & 0x4) ? 2 : 1;
    case 2: {
        // An inner row whose following rows of the group are all hidden ends what shows.
        const int rest = r->m_groupRest[size_t(level)];
        // The count includes this row, so a rest of 3 looks at the two rows after it. A row that
        // is missing or past the end of m_rows counts as visible and ends the search, which leaves
        // the plain line of mark 3.
        if (rest > 1) {
            bool hidden = true;
            for (int i = row + 1; i < row + rest && hidden; ++i)
                hidden = i < static_cast<int>(page.m_rows.size()) && page.m_rows[i] && page.m_rows[i]->IsHidden();
            if (hidden)
                return 4;
        }
        return 3;
    }
    case 3: return 4;
    default: return 0;
    }
}

QColor paletteColour(QPalette::ColorRole role)
{
    return QApplication::palette().color(role);
}

// Fixed indexes first, then the scrolled ones from the first shown, while before `limit`.
template <class F>
void eachShown(int fixed, int first, int count, int start, int limit, F f)
{
    // f draws an item and returns the position after it, so an item of size zero takes no room.
    // The fixed items are walked without regard to the limit.
    int pos = start;
    for (int i = 0; i < fixed && i < count; ++i)
        pos = f(i, pos);
    // Starting from the larger of the two keeps a fixed index from being drawn twice when first
    // still lies among the fixed ones. The limit is inclusive because the callers pass
    // clip.right() or clip.bottom(), which in Qt is the last pixel inside.
    for (int i = std::max(first, fixed); i < count && pos <= limit; ++i)
        pos = f(i, pos);
}

} // namespace sheetheaders

QString CSheetDoc::TopHeaderText(int column) const
{
    QString name;
    // There is no zero digit: the letters run from 1 to 26, hence the n - 1 in both steps. Column
    // 25 gives Z; column 26 starts with n = 27, puts down A, goes on with n = 1 and puts another A
    // before it, giving AA.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString CSheetDoc::LeftHeaderText(int row) const
{
    return QString::number(row + 1);
}

// ---- selection ----

void CSheetView::DrawSelectionFrame(QPainter& dc, const QRect& rect, int sides)
{
    // r and b lie one past the last pixel, unlike QRect's own right() and bottom(). Both raster
    // operations below work on what is already painted, so the cells must be drawn first, and
    // drawing the same frame a second time would take it away again.
    const int l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The inside is tinted by mixing its colours with a fixed one, so the cells still read.
    dc.fillRect(QRect(l + 4, t + 4, rect.width() - 9, rect.height() - 9), QColor(0x49, 0x35, 0x15));
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The bars are three pixels thick and must not overlap, since inverting a pixel twice restores
    // it. The upright bars therefore start at t + 3, below the top bar, and stop at b - 4, where
    // the bottom one begins. One pixel is left free between the bars and the tinted inside.
    if (sides & sheetheaders::sideTop)
        dc.fillRect(QRect(l, t, r - 1 - l, 3), Qt::black);
    if (sides & sheetheaders::sideBottom)
        dc.fillRect(QRect(l, b - 4, r - 1 - l, 3), Qt::black);
    if (sides & sheetheaders::sideLeft)
        dc.fillRect(QRect(l, t + 3, 3, b - 4 - (t + 3)), Qt::black);
    if (sides & sheetheaders::sideRight)
        dc.fillRect(QRect(r - 4, t + 3, 3, b - 4 - (t + 3)), Qt::black);
    dc.restore();
}

void CSheetView::PaintSelection(QPainter& dc)
{
    CSheetPage* page = GetPage();
    if (!page || m_bPrinting)
        return;
    const int x0 = page->LeftAreaWidth(), y0 = page->TopAreaHeight();
    if (page->m_nSelType == CSheetPage::selCell) {
        if (IsTracking())
            return;
        // The current cell may be covered by a merged block, so the frame goes around the block's
        // master cell instead.
        QPoint cell(page->m_nCurColumn, page->m_nCurRow);
        page->GetMasterCell(cell);
        QRect r = page->CellRect(cell);
        // This has to come before the tests for negative positions, which would otherwise move an
        // away cell to the edge of the cell area and frame it there. setLeft and setTop keep the
        // opposite edge, so the rectangle shrinks and does not shift.
        if (r.x() == sheetheaders::kAway || r.y() == sheetheaders::kAway)
            return;
        // A merged block scrolled partly away starts at the cell area.
        if (r.x() < 0)
            r.setLeft(x0);
        if (r.y() < 0)
            r.setTop(y0);
        DrawSelectionFrame(dc, r.adjusted(-2, -2, 2, 2),
                           sheetheaders::sideLeft | sheetheaders::sideTop | sheetheaders::sideRight
                               | sheetheaders::sideBottom);
        return;
    }
    const QRect sel =
        page->m_nSelType == CSheetPage::selAll ? QRect(0, 0, page->m_nColumns, page->m_nRows) : page->m_rcSel;
    // Columns and rows are half-open here: right and bottom are the first ones after the
    // selection.
    int left = sel.x(), top = sel.y();
    const int right = sel.x() + sel.width(), bottom = sel.y() + sel.height();
    int sides = sheetheaders::sideLeft | sheetheaders::sideTop | sheetheaders::sideRight | sheetheaders::sideBottom;
    // A left column different from the fixed count means the page is scrolled sideways. With 1
    // fixed column and column 5 first shown, a selection of columns 3 to 7 is drawn from 5 on and
    // loses its left bar, because its real edge is out of sight. Rows are treated alike below.
    if (page->m_nFixedColumns != page->m_nLeftColumn && left < page->m_nLeftColumn) {
        left = page->m_nLeftColumn;
        sides &= ~sheetheaders::sideLeft;
    }
    if (page->m_nFixedRows != page->m_nTopRow && top < page->m_nTopRow) {
        top = page->m_nTopRow;
        sides &= ~sheetheaders::sideTop;
    }
    if (left >= right || top >= bottom)
        return;
    // The far edge is taken from the last selected column and row plus their size, as right and
    // bottom may already be past the end of the page.
    const int x1 = page->ColumnX(left), y1 = page->RowY(top);
    const int x2 = page->ColumnX(right - 1), y2 = page->RowY(bottom - 1);
    if (x1 == sheetheaders::kAway || y1 == sheetheaders::kAway || x2 == sheetheaders::kAway || y2 == sheetheaders::kAway)
        return;
    // A QRect made from two points includes both, hence the - 1. If what remains has no width or
    // height, as with a single hidden column, the area is empty and no frame is drawn.
    const QRect area(QPoint(x1, y1), QPoint(x2 + page->ColWidth(right - 1) - 1, y2 + page->RowHeight(bottom - 1) - 1));
    if (area.isEmpty())
        return;
    DrawSelectionFrame(dc, area.adjusted(-2, -2, 2, 2), sides);
}

// ---- headers ----

void CSheetView::DrawHeaderButton(QPainter& dc, const QRect& rect)
{
    // In print a header is a plain outline in the caller's pen. drawRect with a thin pen reaches
    // one pixel beyond the rectangle's width and height, so it is shrunk to stay inside.
    if (m_bPrinting) {
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    dc.fillRect(rect, sheetheaders::paletteColour(QPalette::Button));
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    dc.save();
    // Light lines at the top and left and dark ones at the bottom and right make the button look
    // raised. The caller's pen is restored afterwards, because the header text is drawn with it.
    dc.setPen(sheetheaders::paletteColour(QPalette::Light));
    dc.drawLine(l, t, r - 1, t);
    dc.drawLine(l, t, l, b - 1);
    dc.setPen(sheetheaders::paletteColour(QPalette::Dark));
    dc.drawLine(l, b, r, b);
    dc.drawLine(r, t, r, b);
    dc.restore();
}

void CSheetView::TopHeaderCellDraw(QPainter& dc, QRect rect, int column)
{
    DrawHeaderButton(dc, rect);
    dc.drawText(rect.adjusted(-2, -2, 3, 3), Qt::AlignCenter | Qt::TextSingleLine, GetDocument()->TopHeaderText(column));
}

void CSheetView::LeftHeaderCellDraw(QPainter& dc, QRect rect, int row)
{
    DrawHeaderButton(dc, rect);
    dc.drawText(rect.adjusted(-2, -2, 3, 3), Qt::AlignCenter | Qt::TextSingleLine, GetDocument()->LeftHeaderText(row));
}

// Columns show no group marks, though PaintGroupingBands still walks them and calls this for those
// inside the clip.
void CSheetView::TopGroupingCellDraw(QPainter&, QRect, int) {}

void CSheetView::PaintHeaders(QPainter& dc, const QRect& clip)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    const bool band = page->m_nFlags & CSheetPage::kFlagBand;
    // With the band on, the headers move right and down by its size; without it they start at the
    // origin.
    const int gx = band ? page->m_nLeftBandWidth : 0, gy = band ? page->m_nTopBandHeight : 0;
    dc.save();
    QFont font = dc.font();
    font.setPointSize(8);
    dc.setFont(font);
    dc.setPen(m_bPrinting ? QColor(Qt::black) : sheetheaders::paletteColour(QPalette::ButtonText));
    // Inverts what is already painted, so it must follow the drawing of the header it marks.
    // Printed pages show no selection.
    const auto invert = [&](const QRect& r) {
        if (m_bPrinting)
            return;
        dc.save();
        dc.setCompositionMode(QPainter::RasterOp_NotDestination);
        dc.fillRect(r, Qt::black);
        dc.restore();
    };
    const QRect corner(gx, gy, CSheetPage::kRowHeaderWidth, CSheetPage::kColumnHeaderHeight);
    if (corner.intersects(clip)) {
        DrawHeaderButton(dc, corner);
        if (page->m_nSelType == CSheetPage::selAll)
            invert(corner);
    }
    const QRect& sel = page->m_rcSel;
    // A hidden column has width 0: it is not drawn and does not move x. Headers are inverted for a
    // selection of whole columns; when everything is selected the corner alone is.
    sheetheaders::eachShown(page->m_nFixedColumns, page->m_nLeftColumn, page->m_nColumns, corner.right() + 1,
                            clip.right(), [&](int c, int x) {
                                const int w = page->ColWidth(c);
                                const QRect r(x, gy, w, CSheetPage::kColumnHeaderHeight);
                                if (w > 0 && r.intersects(clip)) {
                                    TopHeaderCellDraw(dc, r, c);
                                    if (page->m_nSelType == CSheetPage::selColumns && sel.x() <= c
                                        && c < sel.x() + sel.width())
                                        invert(r);
                                }
                                return x + w;
                            });
    sheetheaders::eachShown(page->m_nFixedRows, page->m_nTopRow, page->m_nRows, corner.bottom() + 1, clip.bottom(),
                            [&](int row, int y) {
                                const int h = page->RowHeight(row);
                                const QRect r(gx, y, CSheetPage::kRowHeaderWidth, h);
                                if (h > 0 && r.intersects(clip)) {
                                    LeftHeaderCellDraw(dc, r, row);
                                    if (page->m_nSelType == CSheetPage::selRows && sel.y() <= row
                                        && row < sel.y() + sel.height())
                                        invert(r);
                                }
                                return y + h;
                            });
    dc.restore();
}

// ---- grouping band ----

void CSheetView::PaintGroupingBands(QPainter& dc, const QRect& clip)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    const QRect corner(0, 0, page->m_nLeftBandWidth, page->m_nTopBandHeight);
    if (!corner.isEmpty() && corner.intersects(clip))
        DrawHeaderButton(dc, corner);
    // The level buttons fill the whole height of the top area beside the headers, and the rows of
    // the band begin right under it, level with the cells.
    const int bottom = page->TopAreaHeight();
    dc.save();
    QFont font = dc.font();
    font.setPointSize(8);
    dc.setFont(font);
    if (bottom > 0)
        PaintGroupLevelButtons(dc, QRect(0, 0, page->m_nLeftBandWidth, bottom));
    sheetheaders::eachShown(page->m_nFixedColumns, page->m_nLeftColumn, page->m_nColumns, page->LeftAreaWidth(),
                            clip.right(), [&](int c, int x) {
                                const int w = page->ColWidth(c);
                                const QRect r(x, 0, w, bottom);
                                if (w > 0 && r.intersects(clip))
                                    TopGroupingCellDraw(dc, r, c);
                                return x + w;
                            });
    sheetheaders::eachShown(page->m_nFixedRows, page->m_nTopRow, page->m_nRows, bottom, clip.bottom(),
                            [&](int row, int y) {
                                const int h = page->RowHeight(row);
                                const QRect r(0, y, page->m_nLeftBandWidth, h);
                                if (h > 0 && r.intersects(clip))
                                    LeftGroupingCellDraw(dc, r, row);
                                return y + h;
                            });
    dc.restore();
}

void CSheetView::PaintGroupLevelButtons(QPainter& dc, const QRect& rect)
{
    const CSheetPage* page = GetPage();
    DrawHeaderButton(dc, rect);
    const int l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
    dc.save();
    dc.setPen(QPen(sheetheaders::paletteColour(QPalette::Dark), 1));
    dc.drawLine(l, b - 1, r - 1, b - 1);
    // One slot more than the highest level: the last shows everything.
    for (int n = 1; n <= page->m_nGroupLevels + 1; ++n) {
        // Slots are 16 pixels wide and end in a divider at their sixteenth pixel. With
        // m_nGroupLevels at 2, buttons 1, 2 and 3 start at offsets 0, 16 and 32.
        // LeftGroupingCellDraw uses the same width, which keeps the marks of level 0 under button
        // 1.
        const int slot = l + sheetheaders::kLevelWidth * (n - 1);
        dc.setPen(m_bPrinting ? QColor(Qt::black) : sheetheaders::paletteColour(QPalette::ButtonText));
        dc.drawText(QRect(slot, t, sheetheaders::kLevelWidth, b - t), Qt::AlignCenter | Qt::TextSingleLine,
                    QString::number(n));
        dc.setPen(QPen(sheetheaders::paletteColour(QPalette::Dark), 1));
        dc.drawLine(slot + 15, t, slot + 15, b - 2);
    }
    dc.restore();
}

void CSheetView::DrawGroupMark(QPainter& dc, const QRect& rect, int image, bool line)
{
    // In a slot 16 wide the box starts at offset 3, as (16 - 9) / 2 is 3, and its middle falls at
    // offset 7. LeftGroupingCellDraw draws its group lines at that same offset, so they meet the
    // line leaving the box.
    const QRect box(rect.x() + (rect.width() - 9) / 2, rect.y() + (rect.height() - 9) / 2, 9, 9);
    if (line)
        dc.drawLine(box.x() + 4, box.y() + 9, box.x() + 4, rect.y() + rect.height() - 1);
    // A box with a plus for a closed group and a minus for an open one.
    dc.save();
    dc.setPen(QPen(sheetheaders::paletteColour(QPalette::Dark), 1));
    dc.setBrush(m_bPrinting ? QColor(Qt::white) : sheetheaders::paletteColour(QPalette::Base));
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    dc.setPen(QPen(m_bPrinting ? QColor(Qt::black) : sheetheaders::paletteColour(QPalette::Text), 1));
    dc.drawLine(box.x() + 2, box.y() + 4, box.x() + 6, box.y() + 4);
    if (image == 0)
        dc.drawLine(box.x() + 4, box.y() + 2, box.x() + 4, box.y() + 6);
    dc.restore();
}

void CSheetView::LeftGroupingCellDraw(QPainter& dc, QRect rect, int row)
{
    const CSheetPage* page = GetPage();
    if (!page || row < 0 || row >= static_cast<int>(page->m_rows.size()) || !page->m_rows[row])
        return;
    dc.save();
    dc.setPen(QPen(sheetheaders::paletteColour(QPalette::Dark), 1));
    const int top = rect.y(), bottom = rect.y() + rect.height();
    // Levels are expected to nest without gaps: the first one without a mark ends the loop, and
    // deeper marks would not be drawn.
    for (int level = 0; level < 16; ++level) {
        const int x = rect.x() + sheetheaders::kLevelWidth * level;
        const QRect levelRect(x, top, sheetheaders::kLevelWidth, rect.height());
        const int mark = sheetheaders::groupMark(*page, row, level);
        if (mark == 0)
            break;
        switch (mark) {
        case 1: DrawGroupMark(dc, levelRect, 0, false); break;
        case 2: DrawGroupMark(dc, levelRect, 1, true); break;
        case 3: dc.drawLine(x + 7, top, x + 7, bottom - 1); break;
        default:
            dc.drawLine(x + 7, top, x + 7, bottom - 2);
            dc.drawLine(x + 7, bottom - 1, x + 15, bottom - 1);
            break;
        }
    }
    dc.restore();
}

// ---- row groups ----

namespace sheetheaders {

// These are 64-bit because they are shifted by up to 60 for level 15, which would overflow an int.
constexpr quint64 kExpanded = 0x4;
constexpr quint64 kHiddenBy = 0x8;

void setGroupOpen(CSheetPage& page, int row, int level, bool open)
{
    // The row must be a group head and the level within 0 to 15; both callers make sure of it
    // through isGroupHead. The open bit lives on the head, while the rows after it carry a hidden
    // bit for the level that hides them.
    CRow* head = page.m_rows[row];
    const int shift = 4 * level;
    if (open)
        head->m_groups |= kExpanded << shift;
    else
        head->m_groups &= ~(kExpanded << shift);
    const int rest = head->m_groupRest[size_t(level)];
    for (int i = row + 1; i < row + rest && i < static_cast<int>(page.m_rows.size()); ++i) {
        CRow* r = page.m_rows[i];
        if (!r)
            continue;
        if (open) {
            r->m_groups &= ~(kHiddenBy << shift);
            // Shown again only when no other closed group still hides it.
            bool hiddenElsewhere = false;
            // Take a row inside closed groups at levels 0 and 1. Opening level 1 clears its 0x80,
            // but the 0x8 of level 0 remains, so bit 0 of m_dwFlags stays set and the row stays
            // hidden until level 0 opens too.
            for (int l = 0; l < 16; ++l)
                hiddenElsewhere |= ((r->m_groups >> (4 * l)) & kHiddenBy) != 0;
            if (!hiddenElsewhere)
                r->m_dwFlags &= ~DWORD(1);
        } else {
            r->m_groups |= kHiddenBy << shift;
            r->m_dwFlags |= 1;
        }
    }
}

bool isGroupHead(const CSheetPage& page, int row, int level)
{
    // The range tests come first, as they guard the indexing and the shift. Open and closed heads
    // both pass, since the open bit is masked off.
    return row >= 0 && row < static_cast<int>(page.m_rows.size()) && page.m_rows[row] && level >= 0 && level < 16
           && ((page.m_rows[row]->m_groups >> (4 * level)) & 0x3) == 1;
}

} // namespace sheetheaders

void ToggleRowGroup(CSheetPage& page, int row, int level)
{
    if (!sheetheaders::isGroupHead(page, row, level))
        return;
    // The new state is the opposite of the head's open bit.
    sheetheaders::setGroupOpen(page, row, level,
                               !((page.m_rows[row]->m_groups >> (4 * level)) & sheetheaders::kExpanded));
    page.Changed(kHintSizes);
    page.Changed(kHintRedraw);
}

void ShowRowGroupLevel(CSheetPage& page, int level)
{
    // Level 0 closes every group, 1 opens the outermost and closes the deeper ones, 16 opens all.
    // Rows keep a hidden bit per level, so the order in which heads are visited does not change
    // which rows end up shown.
    for (int row = 0; row < static_cast<int>(page.m_rows.size()); ++row)
        for (int l = 0; l < 16; ++l)
            if (sheetheaders::isGroupHead(page, row, l))
                sheetheaders::setGroupOpen(page, row, l, l < level);
    page.Changed(kHintSizes);
}
