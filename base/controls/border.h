#pragma once
// Cell borders: the line model with its drawing and the shared pen cache, the list of line types
// and the preview square in which the user switches borders on and off.

#include "base/controls/customctrl.h"

#include <QPen>

#include <map>

class QPainter;

// Line style codes kept with the cells.
enum BorderStyle : int {
    kBorderNone = 0,
    kBorderThin = 1,
    kBorderMedium = 2,
    kBorderThick = 3,
    kBorderDash = 23,
    kBorderDot = 24,
    kBorderDashDot = 25,
    kBorderDashDotDot = 26,
    kBorderDouble = 27,
};

struct CBorder {
    COLORREF colour = 0;
    int style = kBorderNone;

    // A border that is on goes off (whatever the style given); one that is off takes the style
    // and colour.
    void Toggle(int newStyle, COLORREF newColour);
    // Draws the line from (x1, y1) to (x2, y2) with the extra lines of its style.
    void Draw(QPainter& dc, int x1, int y1, int x2, int y2) const;
};

// The pens of border drawing, by style and colour, one cache for the process (in its context).
// It holds at most 50: a request that finds it full empties it first.
class CPenHash {
public:
    static CPenHash& Instance();
    const QPen& GetPen(int style, COLORREF colour);
    size_t size() const { return m_pens.size(); }
    void Clear() { m_pens.clear(); }

private:
    std::map<DWORD, QPen> m_pens;
};

// The list of line types: nine entries, the codes of kPenStyles.
class CPenStyleCtrl : public CCustomCtrl {
public:
    static constexpr int kPenStyles[9] = {0, 1, 2, 3, 23, 24, 25, 26, 27};

    int m_nSelected = 0;
    COLORREF m_colour = 0;

    int GetStyle() const { return kPenStyles[m_nSelected]; }
    void SetColor(COLORREF colour);
    void Select(int index);

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    QSize SizeHint() const override { return {90, 150}; }

private:
    int RowHeight() const;
};

// The four preset buttons of the border page.
constexpr UINT kBorderButtonNone = 11031;
constexpr UINT kBorderButtonOuter = 11032;
constexpr UINT kBorderButtonInner = 11033;
constexpr UINT kBorderButtonAll = 11034;

// The preview square: six borders that clicks and the arrow keys switch with the line list's
// style and colour.
class CBorderCtrl : public CCustomCtrl {
public:
    enum Side { kLeft, kTop, kRight, kBottom, kInnerH, kInnerV };

    explicit CBorderCtrl(CPenStyleCtrl* styles) : m_pStyles(styles) {}

    CBorder m_borders[6];
    CPenStyleCtrl* m_pStyles;
    bool m_bLockInside = false;
    bool m_bChanged = false;

    // Toggles a side with the current style and colour (the inner-lines pair in the centre).
    void ToggleSide(Side side);
    // Sets the sides to the current style and colour.
    void SetSides(std::initializer_list<Side> sides);
    // The side a click at the point switches, or -1; the centre square gives kInnerH.
    int HitSide(QPoint point) const;
    void OnClickCentre();
    // The preset buttons: none clears all six (with the current colour), outer sets the four
    // sides, inner the two inner lines, all six. With the inner lines locked, inner sets top and
    // bottom and all sets left and right.
    void Preset(UINT button);

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    QSize SizeHint() const override { return {150, 120}; }

private:
    QRect Square() const;
    void MarkChanged();
};
