// Painting of the grid: the window's own picture (only what the clip box shows, so the work does
// not grow with the row count) and the windowless picture of the grid's shape.
#include "base/grids/gridcontrol.h"

#include "base/grids/griddraw.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"

#include <QPainter>

#include <algorithm>

namespace {
// The side of a check box or radio button in pixels; DrawCell uses it both to place the box and to
// start the text after it.
constexpr int kBoxSize = 13;
// The windowless picture gives every column this width and does not read the real column widths.
constexpr int kWindowlessColumnWidth = 50;
// Blue marks the right edge of the fixed columns, black closes a record and borders the table.
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);

COLORREF HeaderFill()
{
    // The colour is worked out on each call, so a change of the system colours shows at the next
    // paint.
    return LightenColor(GetSysColor(COLOR_BTNFACE), 0.5);
}
} // namespace

void CGridControl::DrawControl(QPainter* dc, const QRect& clip)
{
    const bool hasRows = m_sizeGrid.cy > 0;
    // This fill has to cover the whole clip box, because the view tells Qt not to erase its
    // background.
    FillSolid(dc, clip, hasRows ? m_clrBack : extGetCaptionColor());
    dc->save();
    dc->setFont(GetGridFont());
    dc->setPen(GridColor(m_clrLines));
    if (!hasRows) {
        // Without rows there are no headers or lines either, only the centred text on the caption
        // colour.
        dc->setPen(GridColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        DrawGridText(dc, GetClientRect(), m_strEmptyText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->restore();
        return;
    }
    // The order matters: the headers step also paints the area outside the table, the cells go
    // inside the lines, and the selection and the bar invert what is already there, so they have
    // to come last.
    DrawHeadersAndLines(dc, clip);
    DrawCells(dc, clip);
    DrawRowSelection(dc);
    DrawTrackingBar(dc);
    dc->restore();
}

void CGridControl::DrawTopHeaderCell(QPainter* dc, const QRect& rect, int column)
{
    // The caller goes on to draw the grid lines with its own pen, so the pen is put back after the
    // text.
    const QPen pen = dc->pen();
    dc->setPen(GridColor(IsEnabled() ? m_clrText : GetSysColor(COLOR_GRAYTEXT)));
    DrawGridText(dc, rect.adjusted(3, 0, -3, 0), GetTopHeaderText(column), GetTopHeaderFormat(column));
    dc->setPen(pen);
}

void CGridControl::DrawRecordNumber(QPainter* dc, const QRect& cell, int record, bool grayIfDisabled)
{
    const QPen pen = dc->pen();
    dc->setPen(GridColor(grayIfDisabled && !IsEnabled() ? GetSysColor(COLOR_GRAYTEXT) : m_clrText));
    // Records count from 0 inside and from 1 on the screen.
    DrawGridText(dc, cell, QString::number(record + 1),
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->setPen(pen);
}

void CGridControl::DrawHeadersAndLines(QPainter* dc, const QRect& clip)
{
    const int h = GetHeaderHeight(), lw = m_nLeftHeaderWidth, rh = std::max(1, m_nRowHeight);
    const QRect client = GetClientRect();
    const int clipRight = RectRight(clip), clipBottom = RectBottom(clip);
    const COLORREF fill = HeaderFill();
    // The visible columns, fixed first, up to the first one passing the clip box's right side.
    std::vector<int> columns;
    {
        int x = lw;
        auto add = [&](int c) {
            // The column is added before the test, so the one that crosses the clip box's right
            // side is still drawn.
            columns.push_back(c);
            x += m_arrColumnWidths[size_t(c)];
            return x <= clipRight;
        };
        bool go = true;
        for (int c = 0; c < m_nFixedColumns && go; ++c)
            go = add(c);
        for (int c = m_nFirstColumn; c < m_sizeGrid.cx && go; ++c)
            go = add(c);
    }
    if (h > 0 && lw > 0)
        DrawHeaderCell(dc, RectLTRB(0, 0, lw + 1, h), fill);
    int lastX = lw;
    if (h > 0) {
        for (int c : columns) {
            const int x = GetColumnLeft(c), w = m_arrColumnWidths[size_t(c)];
            // A column of width 0 is hidden and gets no header cell.
            if (w <= 0)
                continue;
            // The cell is shifted by one pixel so that it ends on the column's line: a column at x
            // = 30 and 50 wide has its header from 31 to 80, and its line stands at 80.
            DrawHeaderCell(dc, RectLTRB(x + 1, 0, x + w + 1, h), fill);
            DrawTopHeaderCell(dc, RectLTRB(x, 0, x + w, h), c);
        }
    }
    if (lw > 0) {
        // When the top row lies inside a record, the left header begins above the first visible
        // row and runs into the corner, so the corner is drawn once more over it.
        DrawLeftHeader(dc, clip, QPoint(lw, h));
        if (h > 0)
            DrawHeaderCell(dc, RectLTRB(0, 0, lw + 1, h), fill);
    }
    for (int c : columns) {
        lastX = GetColumnLeft(c) + m_arrColumnWidths[size_t(c)];
        if (!(m_nGridStyle & GS_NOGRIDLINES))
            DrawLine(dc, lastX, h, lastX, RectBottom(client));
        // The blue line goes over the grid line of the last fixed column and is drawn even when
        // grid lines are switched off.
        if (c == m_nFixedColumns - 1) {
            const QPen pen = dc->pen();
            dc->setPen(GridColor(kBlue));
            DrawLine(dc, lastX, h, lastX, RectBottom(client));
            dc->setPen(pen);
        }
    }
    // Rows: a line under each, a black line closing each record of several rows.
    int y = h - 1;
    for (int row = m_nTopRow; row < m_sizeGrid.cy; ++row) {
        // y is the last pixel of each row: a header of 20 and rows of 18 put the first lines at 37
        // and 55, and the rows' contents stay above them.
        y += rh;
        if (!(m_nGridStyle & GS_NOGRIDLINES))
            DrawLine(dc, lw + 1, y, RectRight(client), y);
        // With three rows per record the black line falls under rows 2, 5 and 8. It does not
        // depend on the grid line style.
        if (m_nRowsPerRecord > 1 && (row + 1) % m_nRowsPerRecord == 0) {
            const QPen pen = dc->pen();
            dc->setPen(GridColor(kBlack));
            DrawLine(dc, lw + 1, y, RectRight(client), y);
            dc->setPen(pen);
        }
        // Stopping past the clip box keeps the work to the visible rows; the fill below then
        // starts outside the clip and changes nothing.
        if (y > clipBottom)
            break;
    }
    // The table stands on the caption-coloured area with a black right and bottom border.
    const QPen pen = dc->pen();
    dc->setPen(GridColor(kBlack));
    // The lines above were drawn to the client's edges, so these fills come after them and cut
    // them off at the table's end. The rectangles run far beyond the window and rely on the
    // painter's clip.
    FillSolid(dc, RectLTRB(0, y, 0x7FFF, 0x7FFF), m_clrCaption);
    DrawLine(dc, 0, y, lastX, y);
    FillSolid(dc, RectLTRB(lastX, 0, 0x7FFF, 0x7FFF), m_clrCaption);
    DrawLine(dc, lastX, 0, lastX, y + 1);
    dc->setPen(pen);
}

void CGridControl::DrawLeftHeader(QPainter* dc, const QRect& clip, QPoint origin)
{
    const int rh = std::max(1, m_nRowHeight), per = std::max(1, m_nRowsPerRecord);
    int row = m_nTopRow;
    int y = origin.y();
    // A record is drawn whole even if its first rows are scrolled away: with three rows per record
    // and top row 7, drawing starts at row 6, one row height higher.
    if (row % per != 0) {
        row -= row % per;
        y -= (m_nTopRow - row) * rh;
    }
    const COLORREF fill = HeaderFill();
    for (; row < m_sizeGrid.cy; row += per) {
        const int record = row / per;
        const QRect cell = RectLTRB(0, y, origin.x() + 1, y + rh * per);
        DrawHeaderCell(dc, cell.translated(0, 1), fill);
        // The background comes first, then whatever DrawLeftHeaderCell adds, and the number lies
        // on top.
        DrawLeftHeaderCell(dc, cell, record);
        if (!(m_nGridStyle & GS_NOROWNUMBERS))
            DrawRecordNumber(dc, cell, record, true);
        y += rh * per;
        if (RectBottom(cell) > RectBottom(clip))
            break;
    }
}

void CGridControl::DrawCells(QPainter* dc, const QRect& clip)
{
    const int rh = std::max(1, m_nRowHeight);
    const int clipRight = RectRight(clip), clipBottom = RectBottom(clip);
    auto drawColumn = [&](int c) {
        if (m_arrColumnWidths[size_t(c)] <= 0)
            return;
        for (int row = m_nTopRow; row < m_sizeGrid.cy; ++row) {
            const QRect cell = GetCellRect(QPoint(c, row));
            // Rows go downwards, so the first one below the clip box ends the column, while those
            // above it are only skipped.
            if (cell.top() > clipBottom)
                break;
            if (RectBottom(cell) < clip.top())
                continue;
            // The last pixel on the right and at the bottom belongs to the grid lines, so a cell's
            // own background must not reach them.
            DrawCell(dc, row, c, QRect(cell.x(), cell.y(), cell.width() - 1, rh - 1));
        }
    };
    int x = m_nLeftHeaderWidth;
    // x adds up the widths actually shown, across the fixed and then the scrolled columns, and
    // ends the work at the clip box's right side.
    for (int c = 0; c < m_nFixedColumns && x <= clipRight; ++c) {
        drawColumn(c);
        x += m_arrColumnWidths[size_t(c)];
    }
    for (int c = m_nFirstColumn; c < m_sizeGrid.cx && x <= clipRight; ++c) {
        drawColumn(c);
        x += m_arrColumnWidths[size_t(c)];
    }
}

void CGridControl::DrawCell(QPainter* dc, int row, int column, const QRect& interior)
{
    const QPoint pt(column, row);
    const COLORREF back = GetCellBkColor(pt);
    // COLORREF(-1) means that the cell has no colour of its own. The grid's background is already
    // there from the first fill, so neither case needs painting.
    if (back != COLORREF(-1) && back != m_clrBack)
        FillSolid(dc, interior, back);
    UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    const GridAlignType align = GetCellAlign(pt);
    if (align == gaRight)
        format |= DT_RIGHT;
    else if (align == gaCenter)
        format |= DT_CENTER;
    COLORREF fore = GetCellForeColor(pt);
    if (fore == COLORREF(-1))
        fore = m_clrText;
    // This comes after the cell's own colour on purpose: a disabled grid shows every text in grey.
    if (!IsEnabled())
        fore = GetSysColor(COLOR_GRAYTEXT);
    const QPen pen = dc->pen();
    const GridCellType type = GetCellType(pt);
    QRect text = interior;
    if (type == gctCheck || type == gctRadio) {
        const QRect inner = interior.adjusted(2, 0, -2, 0);
        // The box stands 2 pixels in on the left unless the alignment moves it to the right or the
        // middle.
        int left = inner.x();
        if (align == gaRight)
            left = RectRight(inner) - kBoxSize;
        else if (align == gaCenter)
            left = inner.x() + (inner.width() - kBoxSize) / 2;
        // The box is centred vertically: an interior 17 high leaves (17 - 13) / 2 = 2 pixels above
        // it.
        const QRect box(left, interior.y() + (interior.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
        DrawCheckBox(dc, box, type == gctRadio, IsCellChecked(pt), IsEnabled());
        // A left-aligned box covers pixels 2 to 14 of the interior, and the text starts at 17.
        text = interior.adjusted(1 + kBoxSize + 3, 1, -1, -1);
    } else {
        text = interior.adjusted(2, 1, -1, -1);
        const int fixed = GetCellFixedSize(pt);
        // The fixed text is drawn in its own font in front of the cell's text. The grid font has
        // to be back before the main text, whose left edge then moves in by the same width that
        // WidestCellText counts.
        if (fixed > 0) {
            dc->setFont(GetFixedFont());
            dc->setPen(GridColor(fore));
            DrawGridText(dc, QRect(text.x(), text.y(), fixed, text.height()), GetCellFixedText(pt),
                         DT_SINGLELINE | DT_NOPREFIX);
            dc->setFont(GetGridFont());
            text.setLeft(text.left() + fixed);
        }
    }
    dc->setPen(GridColor(fore));
    DrawGridText(dc, text, GetCellText(pt), format);
    dc->setPen(pen);
}

void CGridControl::DrawRowSelection(QPainter* dc)
{
    if (!HasRowSelection())
        return;
    const int per = std::max(1, m_nRowsPerRecord), rh = std::max(1, m_nRowHeight);
    // Both ends are put in order first, so the rectangle comes out the same whichever end is
    // larger.
    const int first = std::min(m_rcRowSelection.top, m_rcRowSelection.bottom);
    const int last = std::max(m_rcRowSelection.top, m_rcRowSelection.bottom);
    const QRect client = GetClientRect();
    // The upper edge is held at the header, so a selection that begins above the view does not
    // invert the header row.
    const int top = std::max(GetHeaderHeight(), GetRowTop(first * per));
    int lastTop = GetRowTop(last * per);
    // INT_MIN marks a row without a position and must be caught before a height is added to it.
    // For the first record the max above already turns it into the header's edge.
    if (lastTop == INT_MIN)
        return;
    const int bottom = std::min(RectBottom(client), lastTop + rh * per);
    if (bottom <= top)
        return;
    dc->save();
    // XOR with white inverts each pixel, so the selection stays visible on cells of any colour,
    // and the text under it stays readable.
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->fillRect(RectLTRB(0, top, RectRight(client), bottom), Qt::white);
    dc->restore();
}

void CGridControl::DrawTrackingBar(QPainter* dc)
{
    // The bar is 3 pixels wide around the pointer, from 99 to 101 for x = 100. Each move repaints
    // the view, which removes the old bar.
    if (m_tracking != Tracking::Column)
        return;
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->fillRect(QRect(m_nTrackX - 1, 0, 3, GetClientRect().height()), Qt::white);
    dc->restore();
}

// --- windowless picture -----------------------------------------------------------------------

void CGridControl::DrawWindowlessControl(QPainter* dc, const QRect& rect)
{
    // The picture is built from the windowless size and style fields alone and starts at row 0 and
    // column 0, as there is no scroll position to follow.
    const bool hasRows = m_sizeWindowless.cy > 0;
    FillSolid(dc, rect, hasRows ? m_clrBack : extGetCaptionColor());
    dc->save();
    dc->setFont(GetGridFont());
    dc->setPen(GridColor(m_clrLines));
    if (!hasRows) {
        dc->setPen(GridColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        DrawGridText(dc, rect, m_strEmptyText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->restore();
        return;
    }
    const int h = (m_nWlGridStyle & GS_NOTOPHEADER) ? 0 : m_nTopHeaderHeight;
    const int lw = m_nWlLeftHeaderWidth, rh = std::max(1, m_nRowHeight);
    const int columns = m_sizeWindowless.cx, rows = m_sizeWindowless.cy;
    const int per = std::max(1, m_nWlRowsPerRecord);
    const COLORREF fill = extGetBackColor();
    const int right = RectRight(rect), bottom = RectBottom(rect);
    if (h > 0 || lw > 0) {
        if (h > 0 && lw > 0)
            DrawHeaderCell(dc, RectLTRB(0, 0, lw + 1, h), fill);
        if (h > 0) {
            for (int k = 0; k < columns; ++k) {
                const int x = lw + kWindowlessColumnWidth * k;
                DrawHeaderCell(dc, RectLTRB(x + 1, 0, x + kWindowlessColumnWidth + 1, h), fill);
                // The test follows the drawing, so a column cut by the right edge still gets its
                // header.
                if (x + kWindowlessColumnWidth > right)
                    break;
            }
        }
        if (lw > 0) {
            int y = h - 1;
            // An incomplete last record also gets a header: 10 rows with three per record give
            // four.
            for (int record = 0; record * per < rows; ++record) {
                const QRect cell = RectLTRB(0, y, lw + 1, y + rh * per);
                DrawHeaderCell(dc, cell.translated(0, 1), fill);
                if (!(m_nWlGridStyle & GS_NOROWNUMBERS))
                    DrawRecordNumber(dc, cell, record, false);
                // The record just drawn is finished, and the next one starts a full record height
                // lower.
                y += rh * per;
                if (RectBottom(cell) > bottom)
                    break;
            }
            if (h > 0)
                DrawHeaderCell(dc, RectLTRB(0, 0, lw + 1, h), fill);
        }
    }
    int lastX = lw;
    for (int k = 0; k < columns; ++k) {
        // lastX ends up as the table's right edge: with a left header of 30, the column lines
        // stand at 80, 130 and so on. The border and the fill below depend on it.
        lastX = lw + kWindowlessColumnWidth * (k + 1);
        if (!(m_nWlGridStyle & GS_NOGRIDLINES))
            DrawLine(dc, lastX, h, lastX, bottom);
        if (lastX > right)
            break;
    }
    {
        const QPen pen = dc->pen();
        dc->setPen(GridColor(kBlue));
        // With no fixed columns the blue line falls on the edge of the left header.
        const int fixedRight = lw + kWindowlessColumnWidth * m_nWlFixedColumns;
        DrawLine(dc, fixedRight, h, fixedRight, bottom);
        dc->setPen(pen);
    }
    int y = h - 1;
    for (int row = 0; row < rows; ++row) {
        y += rh;
        if (!(m_nWlGridStyle & GS_NOGRIDLINES))
            DrawLine(dc, lw + 1, y, right, y);
        if (per > 1 && (row + 1) % per == 0) {
            const QPen pen = dc->pen();
            dc->setPen(GridColor(kBlack));
            DrawLine(dc, lw + 1, y, right, y);
            dc->setPen(pen);
        }
        if (y > bottom)
            break;
    }
    dc->setPen(GridColor(kBlack));
    // No clip is set in this method, so the oversized fills are cut to the given rectangle by
    // hand; otherwise they could paint over the surroundings.
    FillSolid(dc, RectLTRB(0, y, 0x7FFF, 0x7FFF).intersected(rect), m_clrCaption);
    DrawLine(dc, 0, y, lastX, y);
    FillSolid(dc, RectLTRB(lastX, 0, 0x7FFF, 0x7FFF).intersected(rect), m_clrCaption);
    DrawLine(dc, lastX, 0, lastX, y + 1);
    dc->restore();
}

void CGridControl::DrawWindowlessScrollBars(QPainter* dc, const QRect& rectIn)
{
    QRect rect = rectIn;
    // DrawWindowlessControl draws a grid with rows from the origin, whatever the rectangle's
    // position, so the bars have to be placed from the origin too.
    if (m_sizeWindowless.cy > 0)
        rect.moveTo(0, 0);
    const int h = (m_nWlGridStyle & GS_NOTOPHEADER) ? 0 : m_nTopHeaderHeight;
    const int totalWidth = m_nWlLeftHeaderWidth + kWindowlessColumnWidth * m_sizeWindowless.cx;
    const int totalHeight = h + std::max(1, m_nRowHeight) * m_sizeWindowless.cy;
    // A bar appears only when the table is larger than the rectangle: a left header of 30 and four
    // columns make 230, so a width of 200 needs the horizontal one.
    const bool horz = rect.width() < totalWidth;
    const bool vert = rect.height() < totalHeight;
    const int bar = GridScrollBarExtent();
    const int l = rect.x(), t = rect.y(), r = RectRight(rect), b = RectBottom(rect);
    dc->save();
    dc->setPen(GridColor(GetSysColor(COLOR_BTNFACE)));
    if (horz && vert)
        FillSolid(dc, RectLTRB(r - bar, b - bar, r, b), GetSysColor(COLOR_BTNFACE));
    if (horz) {
        // With both bars, each ends where the corner square begins. For a right edge of 200 and a
        // bar of 17, the horizontal one stops at 183.
        const int end = vert ? r - bar : r;
        DrawScrollButton(dc, RectLTRB(l, b - bar, l + bar, b), ArrowDirection::Left, false);
        // The thumb fills the whole track between the arrows, since the picture has no scroll
        // position to show.
        DrawPushButton(dc, RectLTRB(l + bar, b - bar, end - bar, b), false);
        DrawScrollButton(dc, RectLTRB(end - bar, b - bar, end, b), ArrowDirection::Right, false);
        DrawLine(dc, l, b - bar - 1, r, b - bar - 1);
    }
    if (vert) {
        const int end = horz ? b - bar : b;
        DrawScrollButton(dc, RectLTRB(r - bar, t, r, t + bar), ArrowDirection::Up, false);
        DrawPushButton(dc, RectLTRB(r - bar, t + bar, r, end - bar), false);
        DrawScrollButton(dc, RectLTRB(r - bar, end - bar, r, end), ArrowDirection::Down, false);
        DrawLine(dc, r - bar - 1, t, r - bar - 1, end);
    }
    dc->restore();
}
