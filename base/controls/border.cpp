/*
 * Models cell borders, paints them with cached pens, and runs the two controls for choosing them.
 * The line list holds the selected style and colour; the preview reads both through m_pStyles at
 * the moment a side is toggled or set, so a later choice in the list leaves existing sides alone.
 * Edits to the preview's m_borders end in MarkChanged, which asks for a repaint, and painting goes
 * through CBorder::Draw to the pens of CPenHash.
 */
#include "base/controls/border.h"

#include "base/controls/fontmaps.h"
#include "base/ui/lookfeel.h"
#include "platform/core/context.h"
#include "platform/ui/propsheet.h"

#include <QPainter>
#include <QPalette>

void CBorder::Toggle(int newStyle, COLORREF newColour)
{
    // Zero or less counts as off. Replacing a line that is on by another style therefore takes two
    // toggles, one to clear it and one to set it.
    if (style <= 0) {
        style = newStyle;
        colour = newColour;
    } else {
        style = kBorderNone;
    }
}

void CBorder::Draw(QPainter& dc, int x1, int y1, int x2, int y2) const
{
    if (style <= 0)
        return;
    const QPen old = dc.pen();
    dc.setPen(CPenHash::Instance().GetPen(style, colour));
    const bool vertical = x1 == x2;
    const bool horizontal = y1 == y2;
    // Pens are one pixel wide, so weight comes from parallel lines. A horizontal line at y = 20 is
    // drawn at 20 and 19 when medium, at 19, 20 and 21 when thick, and at 19 and 21 when double,
    // whose middle stays open. A slanted line gets no extra lines.
    auto line = [&](int dx, int dy) { dc.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy); };
    if (style != kBorderDouble)
        line(0, 0);
    if (style == kBorderMedium) {
        if (vertical)
            line(-1, 0);
        else if (horizontal)
            line(0, -1);
    } else if (style == kBorderThick || style == kBorderDouble) {
        if (vertical) {
            line(-1, 0);
            line(1, 0);
        } else if (horizontal) {
            line(0, -1);
            line(0, 1);
        }
    }
    dc.setPen(old);
}

CPenHash& CPenHash::Instance()
{
    return zemState<CPenHash>();
}

const QPen& CPenHash::GetPen(int style, COLORREF colour)
{
    // The cache is emptied even if the wanted pen is in it, and that ends every reference handed
    // out before. Callers must use or copy the pen before the next request, as Draw does by
    // passing it straight to setPen.
    if (m_pens.size() == 50)
        m_pens.clear();
    // Style in the top byte, colour in the lower three: style 23 with colour 0x0000FF gives
    // 0x170000FF. A style must fit in eight bits to keep its key distinct.
    const DWORD key = (DWORD(style) << 24) | (colour & 0xFFFFFF);
    auto it = m_pens.find(key);
    if (it == m_pens.end()) {
        QPen pen(AfxColor(colour), 1);
        // Qt's default square cap would lengthen every dash and dot and narrow the gaps between
        // them.
        pen.setCapStyle(Qt::FlatCap);
        switch (style) {
        case kBorderDash: pen.setStyle(Qt::DashLine); break;
        case kBorderDot: pen.setStyle(Qt::DotLine); break;
        case kBorderDashDot: pen.setStyle(Qt::DashDotLine); break;
        case kBorderDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
        }
        it = m_pens.emplace(key, pen).first;
    }
    return it->second;
}

// --- line list --------------------------------------------------------------------------------

int CPenStyleCtrl::RowHeight() const
{
    QRect rc;
    GetClientRect(rc);
    // The 40 is ten gaps of 4 pixels, above, between and below the nine rows; a height of 150
    // gives rows of 12. The minimum of 1 also protects the division in OnLButtonDown, where a row
    // height of -4 would make the divisor zero.
    return std::max(1, (rc.height() - 40) / 9);
}

void CPenStyleCtrl::SetColor(COLORREF colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    Invalidate();
}

void CPenStyleCtrl::Select(int index)
{
    // Keeps m_nSelected a valid index into kPenStyles, which GetStyle reads without a check.
    index = std::clamp(index, 0, 8);
    if (index != m_nSelected) {
        m_nSelected = index;
        Invalidate();
    }
}

void CPenStyleCtrl::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    dc.fillRect(rc, widget()->palette().color(QPalette::Base));
    const int h = RowHeight();
    for (int i = 0; i < 9; ++i) {
        const QRect row(4, 4 + i * (h + 4), rc.width() - 8, h);
        // The entry with code 0 has no line and shows as a blank row.
        if (kPenStyles[i])
            CBorder{m_colour, kPenStyles[i]}.Draw(dc, 4, row.center().y(), rc.width() - 5, row.center().y());
        if (i == m_nSelected) {
            QPen focus(widget()->palette().color(QPalette::Highlight), 1, Qt::DotLine);
            dc.setPen(focus);
            dc.drawRect(row.adjusted(0, -1, 0, 1));
        }
    }
}

void CPenStyleCtrl::OnLButtonDown(QPoint point)
{
    SetFocus();
    // Each row takes the gap above it. With rows of 12 the pitch is 16, so y = 40 selects index 2;
    // a click below the last row selects that row.
    Select(std::min(8, point.y() / (RowHeight() + 4)));
}

bool CPenStyleCtrl::OnKeyDown(int key, Qt::KeyboardModifiers)
{
    // The keys wrap round at both ends, so the wrapping is done here, before Select would clamp
    // the index.
    if (key == Qt::Key_Up)
        Select(m_nSelected == 0 ? 8 : m_nSelected - 1);
    else if (key == Qt::Key_Down)
        Select(m_nSelected == 8 ? 0 : m_nSelected + 1);
    else
        return false;
    return true;
}

// --- preview ----------------------------------------------------------------------------------

QRect CBorderCtrl::Square() const
{
    QRect rc;
    GetClientRect(rc);
    return rc.adjusted(13, 13, -13, -13);
}

void CBorderCtrl::MarkChanged()
{
    m_bChanged = true;
    // Sides can be set before the window exists; the flag is kept and the parent page and repaint
    // are skipped.
    if (!m_hWnd)
        return;
    if (auto* page = dynamic_cast<CPropertyPage*>(GetParent()))
        page->SetModified(TRUE);
    Invalidate();
}

void CBorderCtrl::ToggleSide(Side side)
{
    const int style = m_pStyles ? m_pStyles->GetStyle() : kBorderThin;
    const COLORREF colour = m_pStyles ? m_pStyles->m_colour : 0;
    m_borders[side].Toggle(style, colour);
    MarkChanged();
}

void CBorderCtrl::OnClickCentre()
{
    // Toggles the horizontal line and copies the result to the vertical one, so the pair ends up
    // alike even if just one was on: with the horizontal on and the vertical off, both go off.
    ToggleSide(kInnerH);
    m_borders[kInnerV] = m_borders[kInnerH];
}

void CBorderCtrl::SetSides(std::initializer_list<Side> sides)
{
    const int style = m_pStyles ? m_pStyles->GetStyle() : kBorderThin;
    const COLORREF colour = m_pStyles ? m_pStyles->m_colour : 0;
    // Assigns instead of toggling, so repeating a preset changes nothing. Sides not listed keep
    // their borders, and with the "none" entry selected in the list the named sides are cleared.
    for (Side s : sides)
        m_borders[s] = CBorder{colour, style};
    MarkChanged();
}

void CBorderCtrl::Preset(UINT button)
{
    switch (button) {
    case kBorderButtonNone: {
        const COLORREF colour = m_pStyles ? m_pStyles->m_colour : 0;
        for (CBorder& b : m_borders)
            b = CBorder{colour, kBorderNone};
        MarkChanged();
        break;
    }
    case kBorderButtonOuter: SetSides({kLeft, kTop, kRight, kBottom}); break;
    case kBorderButtonInner:
        if (m_bLockInside)
            SetSides({kTop, kBottom});
        else
            SetSides({kInnerH, kInnerV});
        break;
    case kBorderButtonAll:
        if (m_bLockInside)
            SetSides({kLeft, kRight});
        else
            SetSides({kInnerH, kInnerV, kLeft, kTop, kRight, kBottom});
        break;
    default: break;
    }
}

// Compares one coordinate at a time, so a strip 7 pixels to each side of a line counts, even past
// the line's ends. Left and right are tested first and so win at the corners. In a client area of
// 150 by 120 the square runs from 13 to 136 and from 13 to 106 with its middle at (75, 60): (10,
// 60) hits the left side and (75, 60) the centre.
int CBorderCtrl::HitSide(QPoint p) const
{
    const QRect sq = Square();
    const int midX = (sq.left() + sq.right() + 1) / 2;
    const int midY = (sq.top() + sq.bottom() + 1) / 2;
    auto near = [](int a, int b) { return std::abs(a - b) < 8; };
    if (near(p.x(), sq.left()))
        return kLeft;
    if (near(p.x(), sq.right()))
        return kRight;
    if (near(p.y(), sq.top()))
        return kTop;
    if (near(p.y(), sq.bottom()))
        return kBottom;
    if (m_bLockInside)
        return -1;
    // Must come before the two single tests, which would otherwise claim the centre. The result,
    // 14, is no Side and no index into m_borders, so callers have to single it out before casting.
    if (near(p.x(), midX) && near(p.y(), midY))
        return kInnerH + 10; // the centre
    if (near(p.x(), midX))
        return kInnerV;
    if (near(p.y(), midY))
        return kInnerH;
    return -1;
}

void CBorderCtrl::OnLButtonDown(QPoint point)
{
    SetFocus();
    const int side = HitSide(point);
    if (side == kInnerH + 10)
        OnClickCentre();
    else if (side >= 0)
        ToggleSide(Side(side));
}

bool CBorderCtrl::OnKeyDown(int key, Qt::KeyboardModifiers)
{
    switch (key) {
    case Qt::Key_Left: ToggleSide(kLeft); return true;
    case Qt::Key_Up: ToggleSide(kTop); return true;
    case Qt::Key_Right: ToggleSide(kRight); return true;
    case Qt::Key_Down: ToggleSide(kBottom); return true;
    default: return false;
    }
}

void CBorderCtrl::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    const QPalette& pal = widget()->palette();
    dc.fillRect(rc, pal.color(QPalette::Base));
    const QRect sq = Square();
    // The same middle as in HitSide; the two must agree or clicks would miss the drawn lines.
    const int midX = (sq.left() + sq.right() + 1) / 2;
    const int midY = (sq.top() + sq.bottom() + 1) / 2;
    dc.setPen(pal.color(QPalette::Mid));
    // Corner marks outside the square, and marks at the middles when the inner lines exist.
    for (QPoint c : {sq.topLeft(), sq.topRight(), sq.bottomLeft(), sq.bottomRight()}) {
        // The marks run from 8 to 2 pixels outside the corner, since dx / 4 is 2 with the sign of
        // dx.
        const int dx = c.x() == sq.left() ? -8 : 8;
        const int dy = c.y() == sq.top() ? -8 : 8;
        dc.drawLine(c.x() + dx, c.y(), c.x() + dx / 4, c.y());
        dc.drawLine(c.x(), c.y() + dy, c.x(), c.y() + dy / 4);
    }
    if (!m_bLockInside) {
        dc.drawLine(midX, sq.top() - 16, midX, sq.top() - 4);
        dc.drawLine(midX, sq.bottom() + 4, midX, sq.bottom() + 16);
        dc.drawLine(sq.left() - 16, midY, sq.left() - 4, midY);
        dc.drawLine(sq.right() + 4, midY, sq.right() + 16, midY);
        dc.drawLine(midX - 4, midY, midX + 4, midY);
        dc.drawLine(midX, midY - 4, midX, midY + 4);
    }
    m_borders[kLeft].Draw(dc, sq.left(), sq.top(), sq.left(), sq.bottom());
    m_borders[kRight].Draw(dc, sq.right(), sq.top(), sq.right(), sq.bottom());
    m_borders[kTop].Draw(dc, sq.left(), sq.top(), sq.right(), sq.top());
    m_borders[kBottom].Draw(dc, sq.left(), sq.bottom(), sq.right(), sq.bottom());
    // Locked inner lines are not drawn, but their entries in m_borders keep their values.
    if (!m_bLockInside) {
        m_borders[kInnerV].Draw(dc, midX, sq.top(), midX, sq.bottom());
        m_borders[kInnerH].Draw(dc, sq.left(), midY, sq.right(), midY);
    }
}
