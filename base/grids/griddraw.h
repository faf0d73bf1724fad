#pragma once
// Drawing helpers shared by the grid, its editor and the grid picture: the desktop's colours by
// the platform's names, text with DrawText's alignment and ellipsis flags, raised header cells,
// buttons, check and radio boxes, and the beep of a refused action.

#include "platform/ui/wintypes.h"

#include <QColor>
#include <QRect>
#include <QString>

class QFont;
class QPainter;
class QWidget;

// DrawText flags used by the grid's painting and measuring.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

enum GridSysColor {
    COLOR_WINDOW,
    COLOR_WINDOWTEXT,
    COLOR_BTNFACE,
    COLOR_BTNHIGHLIGHT,
    COLOR_BTNSHADOW,
    COLOR_GRAYTEXT
};
COLORREF GetSysColor(GridSysColor index);
QColor GridColor(COLORREF c);

// Win32-style rectangle edges: right and bottom are exclusive.
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
inline int RectRight(const QRect& r)
{
    return r.x() + r.width();
}
inline int RectBottom(const QRect& r)
{
    return r.y() + r.height();
}

void FillSolid(QPainter* dc, const QRect& rect, COLORREF color);
// A line from (x1, y1) up to but not including (x2, y2), horizontal or vertical.
void DrawLine(QPainter* dc, int x1, int y1, int x2, int y2);
// The text in the rectangle with the DT_ alignment, ellipsis and single-line flags.
void DrawGridText(QPainter* dc, const QRect& rect, const QString& text, UINT format);
// Width of the text in the font (one line).
int GridTextWidth(const QFont& font, const QString& text);
// A header cell: filled and framed by a raised 3-D rectangle.
void DrawHeaderCell(QPainter* dc, const QRect& rect, COLORREF fill);
void Draw3dRect(QPainter* dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight);
// A 13 x 13 check box (or radio button) in the given state.
void DrawCheckBox(QPainter* dc, const QRect& box, bool radio, bool checked, bool enabled);
// A push button (pressed or not) and the small arrow of a drop-down or scroll button.
void DrawPushButton(QPainter* dc, const QRect& rect, bool pressed);
enum class ArrowDirection { Left, Up, Right, Down };
void DrawScrollButton(QPainter* dc, const QRect& rect, ArrowDirection direction, bool pressed);
// The button glyph: three dots in an 8 x 8 square.
void DrawDotsGlyph(QPainter* dc, QPoint topLeft);
// The platform's MessageBeep(MB_OK).
void MessageBeep(UINT type);
// Sizes of the platform's scroll bars and borders.
int GridScrollBarExtent();
