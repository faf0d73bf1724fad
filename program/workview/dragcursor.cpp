/*
 * Paints a 64-pixel transparent pixmap from back to front: an arrow, one or two overlapping sheets
 * of paper and, for a copy, a boxed plus. The shapes are placed relative to the arrow's tip, so
 * moving the tip moves the whole picture. No state is kept between calls.
 */
#include "program/workview/dragcursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int kSize = 64;

// A sheet of paper with a folded corner and three lines of text.
void drawDocument(QPainter& p, const QPointF& at)
{
    const qreal w = 11, h = 14, fold = 4;
    QPainterPath sheet;
    sheet.moveTo(at);
    sheet.lineTo(at + QPointF(w - fold, 0));
    sheet.lineTo(at + QPointF(w, fold));
    sheet.lineTo(at + QPointF(w, h));
    sheet.lineTo(at + QPointF(0, h));
    sheet.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(at + QPointF(w - fold, 0), at + QPointF(w - fold, fold));
    p.drawLine(at + QPointF(w - fold, fold), at + QPointF(w, fold));
    for (int k = 0; k < 3; ++k)
        p.drawLine(at + QPointF(2, 6 + 2.5 * k), at + QPointF(w - 2, 6 + 2.5 * k));
}

} // namespace

QPixmap RowsDragCursor(bool several, bool copy)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QPointF tip(kSize / 2, kSize / 2);
    // The arrow, black edged with white so that it shows on any background.
    const QPolygonF arrow({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}});
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow.translated(tip));
    const QPointF paper = tip + QPointF(10, 14);
    // The rear sheet is drawn first, up and to the right, so that the front one covers most of it.
    if (several)
        drawDocument(p, paper + QPointF(3, -3));
    drawDocument(p, paper);
    if (copy) {
        // The box runs from (50, 54) to (59, 63) and just fits the 64 pixels; a larger offset or
        // size would be cut off.
        const QRectF box(tip + QPointF(18, 22), QSizeF(9, 9));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.drawLine(QPointF(box.center().x(), box.top() + 2), QPointF(box.center().x(), box.bottom() - 2));
        p.drawLine(QPointF(box.left() + 2, box.center().y()), QPointF(box.right() - 2, box.center().y()));
    }
    return pixmap;
}
