// The journal's own painting: rows from the top row down while they meet the area to paint,
// then the grid, the header strip and the margin of glyphs.

#include "program/journal/journalwnd.h"

#include "base/ui/appdata.h"
#include "platform/ui/resources.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/shell/ids.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Cell fills by row kind (light) and label fills while editing (dark).
const QColor kLight[5] = {{210, 255, 255}, {210, 255, 210}, {255, 255, 240}, {255, 192, 192}, {227, 227, 227}};
// Both tables are indexed by the value JournalRowKind returns, with no check, so a new kind needs
// an entry in each. Kinds 3 and 4 have the same colour in both.
const QColor kDark[5] = {{0, 220, 240}, {0, 232, 150}, {221, 221, 0}, {255, 192, 192}, {227, 227, 227}};

// Indexed by column number, so the order must stay that of the columns.
const UINT kTitles[CJournalColumns::kCount] = {IDS_JRN_TITLE_MARK, IDS_COL_PROPS, IDS_COL_DATE,
                                               IDS_JRN_TITLE_DOC,  IDS_GRID_SUM,  IDS_JRN_TITLE_NAME,
                                               IDS_JRN_TITLE_MEMO};

// A COLORREF keeps red in its lowest byte and blue in the third: 0x00C08040 gives red 64, green
// 128, blue 192.
QColor captionColour()
{
    const COLORREF c = extGetCaptionColor();
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The face is halfway between the button colour and white, so 200 becomes 227. The dark lines come
// last and take the corners they share with the light ones. The lines stay inside r, because a
// QRect's right and bottom are its last pixels.
void raisedCell(QPainter& p, const QRect& r, const QPalette& pal)
{
    const QColor face = pal.color(QPalette::Button);
    p.fillRect(r, QColor((face.red() + 255) / 2, (face.green() + 255) / 2, (face.blue() + 255) / 2));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Here y is the first pixel below the line of text. The edge takes the two pixels above it, the
// strip that cellText keeps free of text.
void sunkenBottom(QPainter& p, int left, int right, int y, const QPalette& pal)
{
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(left, y - 2, right, y - 2);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(left, y - 1, right, y - 1);
}

// The 11 x 11 glyphs of the state and the margin.
enum Glyph {
    GlyphIncompleteRow,
    GlyphDone,
    GlyphComplete,
    GlyphIncomplete,
    GlyphTrash,
    GlyphMore,
    GlyphCurrent,
    GlyphEditing,
    GlyphBinder,
    GlyphTemplate
};

// Glyphs are drawn between rows of plain text and fills, so the save and restore keep their pen,
// brush and antialiasing from reaching the caller's next drawing.
void drawGlyph(QPainter& p, int x, int y, Glyph g)
{
    const QRect r(x, y, 11, 11);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (g) {
    case GlyphIncompleteRow:
    case GlyphIncomplete:
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        p.drawLine(QPointF(x + 5.5, y + 3), QPointF(x + 5.5, y + 6.5));
        p.drawPoint(QPointF(x + 5.5, y + 8.5));
        break;
    case GlyphDone:
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawPolyline(QPolygonF({QPointF(x + 1.5, y + 5.5), QPointF(x + 4.5, y + 8.5), QPointF(x + 9.5, y + 2.5)}));
        break;
    case GlyphComplete:
        p.setPen(QPen(QColor(0, 96, 192), 1.2));
        // drawRect strokes one pixel past a QRect's size, hence 2 off the right and bottom: an 8 x
        // 8 square at +1 gets its lines at +1 and +9, one pixel inside the 11 x 11 box.
        p.drawRect(r.adjusted(1, 1, -2, -2));
        break;
    case GlyphTrash:
        p.setPen(QPen(QColor(96, 96, 96), 1.5));
        p.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
        p.drawLine(QPoint(x + 8, y + 2), QPoint(x + 2, y + 8));
        break;
    case GlyphMore:
        p.setBrush(QColor(64, 64, 64));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(x + 1, y + 3), QPointF(x + 10, y + 3), QPointF(x + 5.5, y + 9)}));
        break;
    case GlyphCurrent:
    case GlyphEditing:
        p.setBrush(g == GlyphEditing ? QColor(192, 96, 0) : QColor(0, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(x + 2, y + 1), QPointF(x + 9, y + 5.5), QPointF(x + 2, y + 10)}));
        break;
    case GlyphBinder:
        p.setPen(QPen(QColor(96, 64, 0), 1.2));
        p.drawRect(QRectF(x + 2, y + 1.5, 7, 8));
        p.drawLine(QPointF(x + 4, y + 1.5), QPointF(x + 4, y + 9.5));
        break;
    case GlyphTemplate:
        p.setPen(QPen(QColor(96, 0, 128), 1.2));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    p.restore();
}

// Values of 0 and below are incomplete, 1 is complete, 2 to 99 done, 100 and above trash. The test
// for 100 has to come first, or trash would get the tick of done.
Glyph stateGlyph(int done)
{
    if (done >= 100)
        return GlyphTrash;
    return done == 1 ? GlyphComplete : done >= 2 ? GlyphDone : GlyphIncomplete;
}

// An invalid colour, such as the default QColor, means the cell has none of its own and takes the
// normal one. The 4 pixels off the width are the two insets of 2 used for drawing.
void cellText(QPainter& p, const QRect& r, const QString& text, const QColor& colour, bool right, const QColor& normal)
{
    p.setPen(colour.isValid() ? colour : normal);
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, r.width() - 4);
    p.drawText(r.adjusted(2, 0, -2, -kJournalEdge),
               Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, shown);
}

} // namespace

// The window is marked opaque, so Qt erases nothing beforehand and the clip has to be filled here
// first. Inversions by XOR come after the text they invert, and the composition mode is put back
// at once, or the fills that follow would be XORed too.
void CJournalWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect clip = event->rect();
    const QPalette& pal = palette();
    const int cw = clientWidth();
    if (m_rows.empty()) {
        p.fillRect(clip, captionColour());
    } else {
        p.fillRect(clip, pal.color(QPalette::Base));
    }
    p.setFont(m_font);
    const QColor text = pal.color(QPalette::Text);
    int y = m_headerHeight;
    int lastBottom = m_headerHeight;
    // QRect::bottom() is the last pixel inside the rectangle, so one is added to make it an
    // exclusive limit.
    for (int i = m_top; i < RowCount() && y < clip.bottom() + 1 && y < height(); ++i) {
        const int h = RowHeight(i);
        // Set before the row is skipped or painted, so rows above the clip still count towards the
        // length of the column edges.
        lastBottom = y + h;
        if (y + h < clip.top()) {
            y += h;
            continue;
        }
        // This may load operations and correct their transaction counts, while h was taken before
        // it. The row keeps its old height in this pass, and the update queued by OperationOf
        // repaints it with the new one.
        COperation* op = OperationOf(i);
        if (!op) {
            y += h;
            continue;
        }
        const bool edited = m_editing && i == m_editRow;
        const bool current = i == m_current;
        // The header line.
        const QRect header(m_marginWidth, y, cw - m_marginWidth, m_lineHeight);
        // Without focus the current row is shown by this fill under its text; with focus its
        // header line is inverted after the text instead.
        if (current && !edited && !hasFocus())
            p.fillRect(header, pal.color(QPalette::Button));
        // The top byte of m_state holds lock bits: 4 greys the state cell, 2 the date and 1 the
        // sum. With 0x06000000 the byte is 6, so state and date are grey and the sum is not.
        if (edited && ((op->m_state >> 24) & 4))
            p.fillRect(QRect(ColumnLeft(0), y, m_widths[0], m_lineHeight), kLight[4]);
        drawGlyph(p, ColumnLeft(0) + (m_widths[0] - 11) / 2, y + (m_lineHeight - 11) / 2, stateGlyph(op->DoneState()));
        for (int c = kJrnColDate; c < CJournalColumns::kCount; ++c) {
            const QRect cell(ColumnLeft(c), y, m_widths[size_t(c)], m_lineHeight);
            if (edited
                && ((c == kJrnColDate && ((op->m_state >> 24) & 2)) || (c == kJrnColSum && ((op->m_state >> 24) & 1))))
                p.fillRect(cell, kLight[4]);
            const JournalCell jc = JournalHeaderCell(*op, c);
            cellText(p, cell, jc.text, jc.color, c == kJrnColSum, text);
        }
        if (current && !edited && hasFocus()) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(m_marginWidth, y, cw - m_marginWidth, m_lineHeight), Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // The transaction pairs.
        const int first = edited ? m_firstTrans : 0;
        // At least one pair and at most seven: 0 gives 1, 3 gives 3, 12 gives 7. While editing,
        // m_firstTrans says which transaction the first pair shows.
        const int shown = std::min(std::max(m_rows[size_t(i)].transCount, 1), 7);
        for (int k = 0; k < shown; ++k) {
            const long row = first + k;
            const int top = y + m_lineHeight * (1 + 2 * k);
            const int kind = JournalRowKind(*op, row);
            const QRect pair(ColumnLeft(1), top, cw - ColumnLeft(1), 2 * m_lineHeight);
            if (!edited)
                p.fillRect(pair, kLight[kind]);
            for (int line = 0; line < 2; ++line) {
                const bool second = line == 1;
                const int ly = top + line * m_lineHeight;
                if (edited) {
                    for (int c = 1; c < CJournalColumns::kCount; ++c)
                        if (isLockedLook(1 + 2 * k + line, c))
                            p.fillRect(QRect(ColumnLeft(c), ly, m_widths[size_t(c)], m_lineHeight), kLight[4]);
                    if (second)
                        cellText(p, QRect(ColumnLeft(0), ly, m_widths[0], m_lineHeight), QString::number(row + 1), {},
                                 true, text);
                }
                if (!second && JournalRowIncomplete(*op, row))
                    drawGlyph(p, ColumnLeft(0) + (m_widths[0] - 11) / 2, ly + (m_lineHeight - 11) / 2,
                              GlyphIncompleteRow);
                for (int c = kJrnColDate; c < CJournalColumns::kCount; ++c) {
                    QRect cell(ColumnLeft(c), ly, m_widths[size_t(c)], m_lineHeight);
                    const QString label = JournalLabel(c, second);
                    if (!label.isEmpty()) {
                        // The label's width is its number of characters times the average width of
                        // the italic font, 6 x 7 = 42 pixels for instance. The cell's left edge
                        // moves by the same amount below, so the value starts after the label.
                        const int lw = JournalLabelChars(c, second) * m_avgChar;
                        const QRect lr(cell.left(), ly, lw, m_lineHeight);
                        // The marked pair keeps a plain background under its labels, because the
                        // pair is inverted as a whole further down.
                        if (edited && row != m_marked)
                            p.fillRect(lr, kDark[kind]);
                        p.setFont(m_italic);
                        p.setPen(edited ? text : pal.color(QPalette::Dark));
                        p.drawText(lr.adjusted(1, 0, 0, -kJournalEdge), Qt::AlignVCenter | Qt::AlignLeft, label);
                        p.setFont(m_font);
                        cell.setLeft(cell.left() + lw);
                    }
                    // The second line of the date column has room for a label but no value.
                    if (c == kJrnColDate && second)
                        continue;
                    const JournalCell jc = JournalTransCell(*op, row, c, second);
                    cellText(p, cell, jc.text, jc.color, c == kJrnColSum, text);
                }
                // While editing, an edge under both lines sets the fields apart; otherwise one
                // edge closes the pair.
                if (edited || second)
                    sunkenBottom(p, ColumnLeft(1), cw, ly + m_lineHeight, pal);
            }
            if (edited && row == m_marked) {
                p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p.fillRect(QRect(m_marginWidth, top, cw - m_marginWidth, 2 * m_lineHeight), Qt::white);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        }
        // The pairs' edges start at column 1; this one starts at the margin and so closes the
        // state column as well.
        sunkenBottom(p, m_marginWidth, cw, y + h, pal);
        // The margin cell and its glyphs.
        const QRect margin(0, y, m_marginWidth, h);
        raisedCell(p, margin.adjusted(0, 0, -1, -1), pal);
        const int gx = (m_marginWidth - 11) / 2;
        // The glyphs have fixed places 15 pixels apart, at 2, 17 and 32, so one that is absent
        // leaves its place empty. The last glyph hangs from the bottom: 11 high at h - 13, it ends
        // 2 pixels above the row's end.
        if (current)
            drawGlyph(p, gx, y + 2, edited ? GlyphEditing : GlyphCurrent);
        if (op->m_state & kOpInBinder)
            drawGlyph(p, gx, y + 17, GlyphBinder);
        if (op->m_templateId)
            drawGlyph(p, gx, y + 32, GlyphTemplate);
        if (m_rows[size_t(i)].transCount > 7)
            drawGlyph(p, gx, y + h - 13, GlyphMore);
        y += h;
    }
    // Column edges down to the last row.
    if (!m_rows.empty()) {
        // The edges take the last two pixels of a column and are drawn after the rows, whose fills
        // would otherwise cover them.
        for (int c = 0; c < CJournalColumns::kCount; ++c) {
            const int x = ColumnLeft(c + 1) - 1;
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(x - 1, m_headerHeight, x - 1, lastBottom - 1);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(x, m_headerHeight, x, lastBottom - 1);
        }
        if (lastBottom < height()) {
            p.fillRect(QRect(0, lastBottom, cw, height() - lastBottom), captionColour());
            p.setPen(pal.color(QPalette::WindowText));
            p.drawLine(0, lastBottom, cw, lastBottom);
        }
    }
    // The header strip.
    raisedCell(p, QRect(0, 0, m_marginWidth - 1, m_headerHeight - 1), pal);
    p.setFont(m_font);
    for (int c = 0; c < CJournalColumns::kCount; ++c) {
        const QRect r(ColumnLeft(c), 0, m_widths[size_t(c)], m_headerHeight);
        // Columns run left to right, so once one starts beyond the client area the rest do too.
        if (r.left() >= cw)
            break;
        raisedCell(p, r.adjusted(0, 0, -1, -1), pal);
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(CResources::LoadString(kTitles[c]), Qt::ElideRight, r.width() - 4));
    }
    // The line needs no erasing when it moves, since mouseMoveEvent asks for a repaint of the
    // whole window. It is the last thing painted, so the mode is not put back.
    if (m_dragColumn >= 0 && m_dragX >= 0) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(m_dragX, 0, 1, height()), Qt::white);
    }
}
