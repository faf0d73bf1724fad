/*
 * Painting helpers that reproduce the platform's drawing conventions, such as exclusive line ends
 * and packed colours, on top of a QPainter. System colours are read from the application palette,
 * handled as COLORREF and turned into QColor just before a fill. Lines and text use the painter's
 * current pen and font, so the caller sets these first. Check boxes, buttons and arrows are left
 * to the application's style. Nothing is cached here, so a changed palette or style shows at the
 * next paint.
 */
#include "base/grids/griddraw.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

// The palette is read on each call. An index without a case leaves the colour invalid, and its
// zero components give black.
COLORREF GetSysColor(GridSysColor index)
{
    const QPalette pal = QApplication::palette();
    QColor c;
    switch (index) {
    case COLOR_WINDOW: c = pal.color(QPalette::Active, QPalette::Base); break;
    case COLOR_WINDOWTEXT: c = pal.color(QPalette::Active, QPalette::Text); break;
    case COLOR_BTNFACE: c = pal.color(QPalette::Active, QPalette::Button); break;
    case COLOR_BTNHIGHLIGHT: c = pal.color(QPalette::Active, QPalette::Light); break;
    case COLOR_BTNSHADOW: c = pal.color(QPalette::Active, QPalette::Dark); break;
    case COLOR_GRAYTEXT: c = pal.color(QPalette::Disabled, QPalette::Text); break;
    }
    return RGB(c.red(), c.green(), c.blue());
}

QColor GridColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void FillSolid(QPainter* dc, const QRect& rect, COLORREF color)
{
    if (rect.width() > 0 && rect.height() > 0)
        dc->fillRect(rect, GridColor(color));
}

// Qt paints both end points, while callers pass an exclusive end, so horizontal and vertical lines
// are cut by one pixel at the far end, whichever way they run: (0,5) to (10,5) paints x 0 to 9.
// Equal end points paint nothing.
void DrawLine(QPainter* dc, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 != y2)
        dc->drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    else if (y1 == y2 && x1 != x2)
        dc->drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
    else if (x1 != x2)
        dc->drawLine(x1, y1, x2, y2);
}

void DrawGridText(QPainter* dc, const QRect& rect, const QString& text, UINT format)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    int flags = Qt::TextSingleLine;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    QString shown = text;
    // The platform's text is one line: line breaks show as nothing.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    if (!(format & DT_NOPREFIX))
        shown.remove(QLatin1Char('&'));
    const QFontMetrics fm = dc->fontMetrics();
    int width = fm.horizontalAdvance(shown);
    bool fits = width <= rect.width();
    // After eliding, the text counts as exactly as wide as the rectangle, so it starts at the left
    // edge under every alignment and skips the clipped path unless the font is too tall.
    if ((format & DT_END_ELLIPSIS) && !fits) {
        shown = fm.elidedText(shown, Qt::ElideRight, rect.width());
        width = rect.width();
        fits = true;
    }
    // One line placed by hand: much cheaper than the painter's layout of a text in a rectangle.
    int x = rect.x();
    // The min() keeps overlong text from starting left of the rectangle; it loses its right end
    // instead. With x 10, width 100 and a text of 40, centring gives 40 and right alignment 70.
    if (flags & Qt::AlignHCenter)
        x += (rect.width() - std::min(width, rect.width())) / 2;
    else if (flags & Qt::AlignRight)
        x = rect.x() + rect.width() - std::min(width, rect.width());
    // drawText takes the baseline, hence the added ascent. Height 20 with a font of height 16 and
    // ascent 12 centres at 2 + 12 = 14 below the top.
    int y = rect.y() + fm.ascent();
    if (flags & Qt::AlignVCenter)
        y = rect.y() + (rect.height() - fm.height()) / 2 + fm.ascent();
    if (fits && fm.height() <= rect.height()) {
        dc->drawText(QPoint(x, y), shown);
        return;
    }
    // Clipping is set up only for text that overflows. IntersectClip keeps the caller's own clip
    // in force, and restore() brings it back unchanged.
    dc->save();
    dc->setClipRect(rect, Qt::IntersectClip);
    dc->drawText(QPoint(x, y), shown);
    dc->restore();
}

// Measures the text as given, so an '&' counts here even when DrawGridText would drop it.
int GridTextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

void Draw3dRect(QPainter* dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight)
{
    const int l = rect.x(), t = rect.y(), r = RectRight(rect), b = RectBottom(rect);
    if (r <= l || b <= t)
        return;
    // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
    // corners to the bottomRight colour.
    dc->fillRect(RectLTRB(l, t, r - 1, t + 1), GridColor(topLeft));
    dc->fillRect(RectLTRB(l, t, l + 1, b - 1), GridColor(topLeft));
    dc->fillRect(RectLTRB(r - 1, t, r, b), GridColor(bottomRight));
    dc->fillRect(RectLTRB(l, b - 1, r, b), GridColor(bottomRight));
}

void DrawHeaderCell(QPainter* dc, const QRect& rect, COLORREF fill)
{
    // The fill comes first because it covers the whole rectangle, edges included.
    FillSolid(dc, rect, fill);
    Draw3dRect(dc, rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void DrawCheckBox(QPainter* dc, const QRect& box, bool radio, bool checked, bool enabled)
{
    QStyleOptionButton opt;
    opt.rect = box;
    opt.palette = QApplication::palette();
    opt.state = (checked ? QStyle::State_On : QStyle::State_Off);
    if (enabled)
        opt.state |= QStyle::State_Enabled;
    QApplication::style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &opt,
                                         dc);
}

void DrawPushButton(QPainter* dc, const QRect& rect, bool pressed)
{
    QStyleOptionButton opt;
    opt.rect = rect;
    opt.palette = QApplication::palette();
    opt.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, dc);
}

void DrawScrollButton(QPainter* dc, const QRect& rect, ArrowDirection direction, bool pressed)
{
    DrawPushButton(dc, rect, pressed);
    QStyleOption opt;
    // The arrow is inset by 3 pixels and moves one pixel right and down while pressed: a 16 by 16
    // button at (0,0) gets a 10 by 10 arrow at (3,3), or at (4,4) when pressed.
    opt.rect = rect.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    opt.palette = QApplication::palette();
    opt.state = QStyle::State_Enabled;
    QStyle::PrimitiveElement e = QStyle::PE_IndicatorArrowDown;
    switch (direction) {
    case ArrowDirection::Left: e = QStyle::PE_IndicatorArrowLeft; break;
    case ArrowDirection::Up: e = QStyle::PE_IndicatorArrowUp; break;
    case ArrowDirection::Right: e = QStyle::PE_IndicatorArrowRight; break;
    case ArrowDirection::Down: e = QStyle::PE_IndicatorArrowDown; break;
    }
    QApplication::style()->drawPrimitive(e, &opt, dc);
}

void DrawDotsGlyph(QPainter* dc, QPoint topLeft)
{
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    // Squares of 2 pixels at a step of 3 leave gaps of one pixel, so the glyph is 8 pixels wide:
    // from x 10 they start at 10, 13 and 16.
    for (int i = 0; i < 3; ++i)
        dc->fillRect(QRect(topLeft.x() + i * 3, topLeft.y() + 5, 2, 2), ink);
}

// The sound type is ignored; each call gives the same application beep.
void MessageBeep(UINT)
{
    QApplication::beep();
}

int GridScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
