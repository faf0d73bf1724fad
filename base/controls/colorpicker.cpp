/*
 * Runs a popup grid of values as a modal pick and draws the combo that opens it. Pick lays out the
 * entries, places the popup beside its anchor and waits in a local event loop. Mouse and key
 * handlers move the hot index meanwhile, and ChooseHot or End records a state and quits the loop,
 * which Pick then turns into its result. Layout, hit testing, navigation and drawing share one
 * index: 0 for the default entry, then the cells from 1, then the custom button. The colour picker
 * supplies values, tips and swatches, and the combo builds a fresh picker on the stack for each
 * opening.
 */
#include "base/controls/colorpicker.h"

#include "base/controls/fontmaps.h"
#include "base/ui/lookfeel.h"
#include "base/ui/hcdialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/userwait.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>
#include <QWidget>

namespace {
constexpr int kCell = 18;
constexpr int kFrame = 2; // the popup's frame on each side
} // namespace

// Cells and rows are raised to at least 1 because Columns() divides by the row count. Until
// SetDefault or SetTexts is called, the captions serve as their own tool tips.
CPickerCtrl::CPickerCtrl(int cells, int rows, DWORD defaultValue, const QString& defaultText, const QString& customText)
    : m_nCells(std::max(1, cells)), m_nRows(std::max(1, rows)), m_dwDefault(defaultValue), m_strDefault(defaultText),
      m_strDefaultTip(defaultText), m_strCustom(customText), m_strCustomTip(customText)
{}

CPickerCtrl::~CPickerCtrl()
{
    // Create gives the popup no parent widget, so no Qt parent would delete it; the picker has to
    // do so itself.
    delete m_hWnd;
}

void CPickerCtrl::SetDefault(const QString& text, const QString& toolTip, DWORD value)
{
    m_strDefault = text;
    m_strDefaultTip = toolTip.isEmpty() ? text : toolTip;
    m_dwDefault = value;
}

void CPickerCtrl::SetTexts(const QString& text, const QString& toolTip)
{
    m_strCustom = text;
    m_strCustomTip = toolTip.isEmpty() ? text : toolTip;
}

// The owner does not become the Qt parent. It is kept as the fallback anchor for Pick and as the
// parent of a dialog opened by the custom button.
BOOL CPickerCtrl::Create(CWnd* owner, DWORD style)
{
    m_pOwner = owner;
    m_dwStyle = style;
    CCustomCtrl::Create(nullptr, QRect(), 0);
    QWidget* w = widget();
    // The base Create has just shown the widget, so it is hidden again before it is turned into a
    // frameless popup; Pick shows it once it has a size and place.
    w->hide();
    w->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setBackgroundRole(QPalette::Button);
    w->setAutoFillBackground(true);
    return TRUE;
}

// Computes the popup's size and fills the rectangles that EntryRect and HitIndex read, so it must
// run before either of them. With 40 cells in 5 rows there are 8 columns: the width is 8 * 18 + 4
// + 8 = 156, and the height without default entry and custom button is 5 * 18 + 4 + 4 = 98.
QSize CPickerCtrl::Layout()
{
    const int c = Columns();
    const QFontMetrics fm(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    int w = c * kCell + 2 * kFrame + 8;
    int h = m_nRows * kCell + 2 * kFrame + 4;
    int y0 = 2;
    if (HasDefault()) {
        const int dh = fm.height() + 8;
        m_rcDefault = QRect(4, 2, c * kCell, dh);
        h += dh + 2;
        y0 += dh + 2;
    } else {
        m_rcDefault = QRect();
    }
    if (HasCustom()) {
        const int ch = fm.height() + 4;
        // Placed from the height before the button is added to it. In the 40-cell example without
        // a default entry the cells end at 2 + 90 = 92 and the button starts at 98 - 4 = 94, a gap
        // of two pixels.
        m_rcCustom = QRect(4, h - 2 * kFrame, c * kCell, ch);
        h += ch + 2;
    } else {
        m_rcCustom = QRect();
    }
    // Cells run row by row. With 8 columns, k = 9 is column 1 of row 1, so its rectangle starts at
    // x = 4 + 18 = 22 and y = y0 + 18.
    m_cellRects.resize(size_t(m_nCells));
    for (int k = 0; k < m_nCells; ++k)
        m_cellRects[size_t(k)] = QRect(4 + kCell * (k % c), y0 + kCell * (k / c), kCell, kCell);
    return {w, h};
}

// An index that has no entry, -1 included, gives a null rectangle, as does an entry that the style
// switches off.
QRect CPickerCtrl::EntryRect(int index) const
{
    if (index == 0)
        return m_rcDefault;
    if (index == m_nCells + 1)
        return m_rcCustom;
    if (index >= 1 && index <= int(m_cellRects.size()))
        return m_cellRects[size_t(index - 1)];
    return {};
}

// The frame and the gaps between the entries belong to no entry and give -1, which ChooseHot
// treats as a cancel.
int CPickerCtrl::HitIndex(QPoint p) const
{
    if (HasDefault() && m_rcDefault.contains(p))
        return 0;
    if (HasCustom() && m_rcCustom.contains(p))
        return m_nCells + 1;
    for (size_t k = 0; k < m_cellRects.size(); ++k)
        if (m_cellRects[k].contains(p))
            return int(k) + 1;
    return -1;
}

int CPickerCtrl::IndexOfValue(DWORD value) const
{
    // The default entry wins over a cell holding the same value, and among equal cells the first
    // one wins.
    if (HasDefault() && value == m_dwDefault)
        return 0;
    for (size_t k = 0; k < m_values.size() && int(k) < m_nCells; ++k)
        if (m_values[k] == value)
            return int(k) + 1;
    // A value found nowhere in the grid counts as a custom one, so the custom button is shown as
    // selected; without that button nothing is.
    return HasCustom() ? m_nCells + 1 : -1;
}

// Computes the target index without changing any state; SetHot applies it. With no hot entry,
// Right and Down start at the first entry, Left and Up at the last.
int CPickerCtrl::Navigate(int h, int key, bool shift) const
{
    const int F = First(), L = Last(), N = m_nCells, C = Columns();
    const bool cell = h >= 1 && h <= N;
    switch (key) {
    case Qt::Key_Right: return (h == -1 || h == L) ? F : h + 1;
    case Qt::Key_Left: return (h == -1 || h == F) ? L : h - 1;
    case Qt::Key_Down:
        if (h == -1 || h == L || (h + C >= L && !HasCustom()))
            return F;
        if (h == 0)
            return 1;
        // A step past the last cell lands on the custom button when there is one. With 40 cells in
        // 8 columns, Down from 32 gives 40, while 33 to 40 lead to 41, the button.
        return h + C < L ? h + C : L;
    case Qt::Key_Up:
        if (h == -1 || h == F || (h <= C + F && !HasDefault()))
            return L;
        if (h == N + 1)
            return N;
        return h > C + F ? h - C : F;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab moves between groups, from the default entry to the first cell and from a cell to
        // the custom button, not from cell to cell. Either Shift or Key_Backtab selects the
        // backward direction, since Qt usually reports Shift+Tab as Key_Backtab.
        if (!shift && key == Qt::Key_Tab) {
            if (h == -1 || h == L || (cell && !HasCustom()))
                return F;
            if (h == 0)
                return 1;
            return L;
        }
        if (h == -1 || h == F || (cell && !HasDefault()))
            return HasCustom() ? N + 1 : 1;
        if (h == N + 1)
            return 1;
        return F;
    default: return h;
    }
}

void CPickerCtrl::SetHot(int index)
{
    // Mouse moves arrive for each pixel; leaving early while the entry is the same avoids
    // repainting and showing the tip again.
    if (index == m_nHot)
        return;
    m_nHot = index;
    if (widget()) {
        widget()->update();
        QString tip;
        if (!(m_dwStyle & kNoToolTips)) {
            if (index == 0)
                tip = m_strDefaultTip;
            else if (index == m_nCells + 1)
                tip = m_strCustomTip;
            else if (index >= 1)
                tip = GetToolTipText(index - 1);
        }
        // The tip hangs below the entry rather than at the cursor, so it also fits keyboard
        // navigation. The rectangle passed last makes Qt hide it when the cursor leaves the entry.
        if (!tip.isEmpty() && widget()->isVisible())
            QToolTip::showText(widget()->mapToGlobal(EntryRect(index).bottomLeft()), tip, widget(), EntryRect(index));
    }
}

void CPickerCtrl::End(State state)
{
    // The first outcome stands. Hiding the popup after a choice calls OnHide, whose kCancelled
    // arrives here when the state is already kPicked or kCustom and is dropped.
    if (m_nState != kRunning)
        return;
    m_nState = state;
    // There may be no loop: Create hides the widget outside a pick, and that too ends up here
    // through OnHide.
    if (m_loop)
        m_loop->quit();
}

void CPickerCtrl::ChooseHot()
{
    if (m_nHot == -1) {
        End(kCancelled);
        return;
    }
    // The custom button changes no value here. Its dialog is opened by Pick, after the loop has
    // ended and the popup is hidden.
    if (m_nHot == m_nCells + 1) {
        End(kCustom);
        return;
    }
    // Cell indices start at 1 and m_values at 0. Pick has sized m_values to the number of cells,
    // so the subscript is in range.
    m_dwValue = m_nHot == 0 ? m_dwDefault : m_values[size_t(m_nHot - 1)];
    m_nSelected = m_nHot;
    End(kPicked);
}

// FALSE means a cancel, but also that the popup did not fit on the screen or could not be run;
// m_dwValue then keeps what the caller put in.
BOOL CPickerCtrl::Pick(const QRect* anchorIn, Align align, QSize offset)
{
    if (!widget())
        Create(m_pOwner, m_dwStyle);
    // Missing values become 0 and surplus ones are cut off, so there is one value per cell.
    m_values.resize(size_t(m_nCells), 0);
    const QSize size = Layout();
    const int W = size.width(), H = size.height();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Besides refusing a popup larger than the work area, this keeps the bounds of the two
    // std::clamp calls below in order; clamp is undefined when the upper bound is less than the
    // lower.
    if (W > work.width() || H > work.height())
        return FALSE;
    QRect anchor;
    if (anchorIn)
        anchor = *anchorIn;
    else if (m_pOwner)
        m_pOwner->GetWindowRect(anchor);
    const int dx = offset.width(), dy = offset.height();
    // These are the edges one past the anchor. QRect::right() and bottom() give the last pixel
    // inside, so x = 100 with width 80 has right() = 179 but needs 180 here; the + 1 on the work
    // area's edges is for the same reason.
    const int right = anchor.x() + anchor.width(), bottom = anchor.y() + anchor.height();
    int x = anchor.left(), y = anchor.top();
    // The wanted side is tried first, then the opposite one, and the pick fails if neither has
    // room. For kBelow with no offset, an anchor at y = 700 of height 22, a popup 118 high and a
    // work area ending at 768, 722 + 118 = 840 is too low, so the popup goes to 700 - 118 = 582.
    switch (align) {
    case kLeft:
        x = anchor.left() - W - dx, y = anchor.top() + dy;
        if (x < work.left()) {
            x = right + dx;
            if (x + W > work.right() + 1)
                return FALSE;
        }
        break;
    case kRight:
        x = right + dx, y = anchor.top() + dy;
        if (x + W > work.right() + 1) {
            x = anchor.left() - W - dx;
            if (x < work.left())
                return FALSE;
        }
        break;
    case kAbove:
        x = anchor.left() + dx, y = anchor.top() - H - dy;
        if (y < work.top()) {
            y = bottom + dy;
            if (y + H > work.bottom() + 1)
                return FALSE;
        }
        break;
    case kBelow:
        x = anchor.left() + dx, y = bottom + dy;
        if (y + H > work.bottom() + 1) {
            y = anchor.top() - H - dy;
            if (y < work.top())
                return FALSE;
        }
        break;
    }
    // The checks above settle one axis; this slides the popup along the other, for instance
    // leftwards when a popup below its anchor would run off the right edge.
    x = std::clamp(x, work.left(), work.right() + 1 - W);
    y = std::clamp(y, work.top(), work.bottom() + 1 - H);

    m_nHot = -1;
    m_nSelected = IndexOfValue(m_dwValue);
    // Must be back at kRunning before the popup is shown, because End ignores calls in any other
    // state and the loop would then not be ended.
    m_nState = kRunning;
    m_bPressed = false;
    QWidget* w = widget();
    w->setGeometry(x, y, W, H);
    // The popup waits in a loop of its own for a choice: where nobody can make one it is not shown.
    if (!AfxMayRunModal(*w))
        return FALSE;
    QEventLoop loop;
    m_loop = &loop;
    w->show();
    w->setFocus();
    loop.exec();
    // The loop lives on this stack frame, so the pointer is dropped before hide() can lead to End
    // again.
    m_loop = nullptr;
    w->hide();
    if (m_nState == kPicked)
        return TRUE;
    if (m_nState == kCustom)
        return OnCustomButton();
    return FALSE;
}

void CPickerCtrl::OnMouseMove(QPoint point, Qt::MouseButtons)
{
    SetHot(HitIndex(point));
}

void CPickerCtrl::OnLButtonDown(QPoint point)
{
    m_bPressed = true;
    SetHot(HitIndex(point));
    // SetHot does nothing when the pressed entry was already hot, yet its look changes from raised
    // to sunken, so the repaint is asked for here.
    widget()->update();
}

void CPickerCtrl::OnLButtonUp(QPoint point)
{
    // A release without a press on this popup is ignored. CPickerCombo opens the picker on the
    // press, and the release of that click must not choose a cell.
    if (!m_bPressed)
        return;
    m_bPressed = false;
    // The entry under the release counts, not the one pressed: dragging to another cell picks that
    // one, and releasing over no entry cancels.
    SetHot(HitIndex(point));
    ChooseHot();
}

bool CPickerCtrl::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: ChooseHot(); return true;
    case Qt::Key_Escape: End(kCancelled); return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: SetHot(Navigate(m_nHot, key, modifiers & Qt::ShiftModifier)); return true;
    default: return false;
    }
}

void CPickerCtrl::OnHide()
{
    // A click outside closes the popup: the pick is cancelled.
    End(kCancelled);
}

void CPickerCtrl::DrawFrameRect(QPainter& dc, QRect r, int index)
{
    const QPalette& pal = widget()->palette();
    // Selected, or hot with the button held, looks sunken; hot alone looks raised; other entries
    // get no frame. A selected entry that is not hot also gets a lighter fill.
    const bool sunken = index == m_nSelected || (index == m_nHot && m_bPressed);
    const bool raised = !sunken && index == m_nHot;
    if (sunken || raised) {
        const QColor tl = pal.color(sunken ? QPalette::Dark : QPalette::Light);
        const QColor br = pal.color(sunken ? QPalette::Light : QPalette::Dark);
        dc.setPen(tl);
        dc.drawLine(r.topLeft(), r.topRight());
        dc.drawLine(r.topLeft(), r.bottomLeft());
        dc.setPen(br);
        dc.drawLine(r.bottomLeft(), r.bottomRight());
        dc.drawLine(r.topRight(), r.bottomRight());
    }
    if (index == m_nSelected && index != m_nHot)
        dc.fillRect(r.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight));
}

void CPickerCtrl::DrawCell(QPainter& dc, int index)
{
    DrawFrameRect(dc, EntryRect(index), index);
}

void CPickerCtrl::DrawDefaultButton(QPainter& dc)
{
    DrawFrameRect(dc, m_rcDefault, 0);
    dc.setPen(widget()->palette().color(QPalette::ButtonText));
    dc.drawText(m_rcDefault, Qt::AlignCenter, m_strDefault);
}

void CPickerCtrl::DrawCustomButton(QPainter& dc)
{
    DrawFrameRect(dc, m_rcCustom, m_nCells + 1);
    dc.setPen(widget()->palette().color(QPalette::ButtonText));
    dc.drawText(m_rcCustom, Qt::AlignCenter,
                dc.fontMetrics().elidedText(m_strCustom, Qt::ElideRight, m_rcCustom.width() - 4));
}

void CPickerCtrl::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    const QPalette& pal = widget()->palette();
    dc.setPen(pal.color(QPalette::Dark));
    dc.drawRect(rc.adjusted(0, 0, -1, -1));
    for (int i = 1; i <= m_nCells; ++i)
        DrawCell(dc, i);
    if (HasDefault())
        DrawDefaultButton(dc);
    if (HasCustom())
        DrawCustomButton(dc);
}

// --- colours ----------------------------------------------------------------------------------

// In the order of the cells, whose names are the strings IDS_COLOUR_FIRST + cell.
const CColorPicker::NamedColour CColorPicker::kColours[40] = {
    {0xE1E4FF}, {0x8CB4D2}, {0xE0FFFF}, {0x98FB98}, {0xEEEEAF}, {0xFFFFC0}, {0xFAE6E6}, {0xFFFFFF},
    {0xCBC0FF}, {0x00D7FF}, {0x00FFFF}, {0x00FF00}, {0xD0E040}, {0xB8B89F}, {0x800080}, {0xC0C0C0},
    {0x0000FF}, {0x5BADFF}, {0x32CD32}, {0x71B33C}, {0xD4FF7F}, {0xC09E7D}, {0x5000C0}, {0x808080},
    {0x000080}, {0x2068FF}, {0x008B8B}, {0x009300}, {0x8E8E38}, {0xFF0000}, {0x480048}, {0x666666},
    {0x000000}, {0x2A2AA5}, {0x404000}, {0x005500}, {0x5E0000}, {0x800000}, {0x82004B}, {0x282828},
};

CColorPicker::CColorPicker(int cells, int rows, DWORD defaultColour)
    : CPickerCtrl(cells, rows, defaultColour, QString(), QString())
{
    // The base constructor was given empty captions, so the texts of the custom button are loaded
    // from the string resources here.
    SetTexts(AfxLoadString(kIdsOtherColour), AfxLoadString(kIdsOtherColourTip));
}

BOOL CColorPicker::Pick(const QRect* anchor, Align align, QSize offset)
{
    // Fills the grid with the built-in colours unless the caller has put in values of its own. It
    // has to come before the base Pick, which pads m_values with zeros and so would leave it no
    // longer empty. Cells beyond the fortieth get 0.
    if (m_values.empty())
        for (int k = 0; k < m_nCells; ++k)
            m_values.push_back(k < 40 ? kColours[k].colour : 0);
    return CPickerCtrl::Pick(anchor, align, offset);
}

QString CColorPicker::GetToolTipText(int cell) const
{
    if (cell < 0 || cell >= 40)
        return {};
    // The strings follow the order of the cells: cell 0 uses 49140 and cell 39 uses 49179.
    return AfxLoadString(IDS_COLOUR_FIRST + UINT(cell));
}

BOOL CColorPicker::OnCustomButton()
{
    // The dialog starts from the current value. Cancelling it leaves that value alone and makes
    // the whole pick return FALSE.
    CColorDialogEx dlg(COLORREF(m_dwValue), m_pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    m_dwValue = dlg.GetColor();
    m_nSelected = m_nCells + 1;
    return TRUE;
}

// For an 18 by 18 cell, two pixels on each side go to the entry's frame and its margin, leaving 14
// by 14; the outline takes one more, so the returned area is 12 by 12.
QRect CColorPicker::DrawShadowFrame(QPainter& dc, QRect r, int index)
{
    DrawFrameRect(dc, r, index);
    r.adjust(2, 2, -2, -2);
    dc.setPen(widget()->palette().color(QPalette::Dark));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(r.adjusted(0, 0, -1, -1));
    return r.adjusted(1, 1, -1, -1);
}

void CColorPicker::DrawCell(QPainter& dc, int index)
{
    const QRect r = DrawShadowFrame(dc, EntryRect(index), index);
    dc.fillRect(r, AfxColor(COLORREF(m_values[size_t(index - 1)])));
}

void CColorPicker::DrawDefaultButton(QPainter& dc)
{
    QRect r = DrawShadowFrame(dc, m_rcDefault, 0);
    // DWORD(-1) stands for no colour and cannot clash with a real one, since a COLORREF has its
    // high byte zero. The caption then gets the full width; otherwise a square swatch takes the
    // left end.
    if (m_dwDefault != DWORD(-1)) {
        QRect swatch(r.left(), r.top(), r.height(), r.height());
        dc.fillRect(swatch.adjusted(2, 2, -2, -2), AfxColor(COLORREF(m_dwDefault)));
        r.setLeft(swatch.right() + 1);
    }
    dc.setPen(widget()->palette().color(QPalette::ButtonText));
    dc.drawText(r, Qt::AlignCenter, dc.fontMetrics().elidedText(m_strDefault, Qt::ElideRight, r.width()));
}

// --- combo ------------------------------------------------------------------------------------

void CPickerCombo::SetColor(COLORREF colour)
{
    // Setting the colour from code does not notify the parent; a choice made through Open does.
    m_colour = colour;
    Invalidate();
}

bool CPickerCombo::Open()
{
    // Pick runs an event loop, so further clicks or keys can reach the combo while the picker is
    // up; m_bOpen stops a second one from opening.
    if (m_bOpen || !IsWindowEnabled())
        return false;
    m_bOpen = true;
    CColorPicker picker(40, 5, DWORD(-1));
    picker.Create(this, CPickerCtrl::kNoDefault);
    // Marks the current colour in the grid, or the custom button if the colour is not among the
    // cells.
    picker.m_dwValue = m_colour;
    QRect anchor;
    GetWindowRect(anchor);
    const bool chosen = picker.Pick(&anchor, CPickerCtrl::kBelow, QSize());
    m_bOpen = false;
    if (chosen) {
        // Stored before the notification, which is sent synchronously, so the parent's handler
        // already reads the new colour.
        m_colour = COLORREF(picker.m_dwValue);
        AfxSendNotify(this, 1);
        Invalidate();
    }
    return chosen;
}

void CPickerCombo::OnPaint(QPainter& dc)
{
    QRect rc;
    GetClientRect(rc);
    QStyleOptionComboBox opt;
    opt.initFrom(widget());
    widget()->style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &dc, widget());
    const QRect field =
        widget()->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, widget());
    const QRect swatch = field.adjusted(3, 3, -3, -3);
    dc.fillRect(swatch, AfxColor(m_colour));
    dc.setPen(widget()->palette().color(QPalette::WindowText));
    dc.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (widget()->hasFocus()) {
        QPen focus(widget()->palette().color(QPalette::Highlight), 1, Qt::DotLine);
        dc.setPen(focus);
        dc.drawRect(swatch.adjusted(-2, -2, 1, 1));
    }
}

void CPickerCombo::OnLButtonDown(QPoint)
{
    SetFocus();
    Open();
}

bool CPickerCombo::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F4 || key == Qt::Key_Down) {
        Open();
        return true;
    }
    return false;
}
