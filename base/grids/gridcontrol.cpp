/*
 * Keeps a scrollable grid of cells with a single editor that moves from cell to cell, and leaves
 * cell texts, types and colours to overridable methods. Size changes and scrolling lead to
 * SetupVerticalScroll and SetupHorizontalScroll, which derive the bars from m_nTopRow and
 * m_nFirstColumn and place the editor through PositionEditor. MoveEditTo commits the edited text
 * to the old cell before it loads the new one. PositionEditor leaves the editor alone while a row
 * is selected. The column count and the width list must change together, because the geometry
 * loops index one by the other.
 */
#include "base/grids/gridcontrol.h"

#include "base/grids/griddraw.h"
#include "base/grids/gridview.h"
#include "base/ui/appdata.h"
#include "platform/core/oleexception.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

enum : UINT { IDS_GRID_EMPTY = 49057 }; // the text an empty grid shows
constexpr int kMaxColumns = 256;
// SetNewSize and SetNewSize2 cut the row count to this, the largest value of the short that
// AppendRow returns.
constexpr int kMaxRows = 32767;
constexpr int kDefaultColumnWidth = 50;
// Up to this many rows the vertical bar counts pixels, above it rows.
constexpr int kPixelScrollRows = 200;
} // namespace

BEGIN_MESSAGE_MAP(CGridControl, CWnd)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_GRID_ENSUREVISIBLE, OnEnsureVisible)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_SETFOCUS, OnGridSetFocus)
ON_MESSAGE(WM_SIZE, OnGridSize)
ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_DESTROY, OnGridDestroy)
ON_CONTROL(GN_CELLCLICK, IDC_GRID_EDIT, OnEditClick)
ON_CONTROL(EN_SETFOCUS, IDC_GRID_EDIT, OnEditSetFocus)
ON_CONTROL(EN_KILLFOCUS, IDC_GRID_EDIT, OnEnKillFocus)
END_MESSAGE_MAP()

CGridControl::CGridControl()
    : m_clrBack(GetSysColor(COLOR_WINDOW)), m_clrLines(GetSysColor(COLOR_BTNFACE)),
      m_clrText(GetSysColor(COLOR_WINDOWTEXT)), m_clrCaption(extGetCaptionColor()),
      m_strEmptyText(AfxLoadString(IDS_GRID_EMPTY)), m_wndEdit(this), m_arrColumnWidths(10, kDefaultColumnWidth)
{
    // Brings the width list from its ten starting entries to the column count. A derived class's
    // override cannot run from here, since that part of the object does not exist yet.
    OnColumnsChanged();
}

CGridControl::~CGridControl()
{
    if (m_view) {
        // The member is cleared before the view is deleted, so whatever the deletion triggers
        // finds a grid without a view.
        CGridView* view = m_view;
        m_view = nullptr;
        Detach();
        delete view;
    }
}

BOOL CGridControl::Create(QWidget* parent, UINT nID, const QRect& rect)
{
    if (m_hWnd)
        return FALSE;
    PreCreate();
    m_view = new CGridView(this, parent);
    if (!rect.isNull())
        m_view->setGeometry(rect);
    Attach(m_view);
    SetDlgCtrlID(int(nID));
    // The view's Qt parent may delete it first. Clearing the pointer then keeps the destructor
    // from deleting it a second time.
    QObject::connect(m_view, &QObject::destroyed, [this] { m_view = nullptr; });
    if (!m_wndEdit.m_hWnd) {
        SetEditPos(QPoint(0, 0));
        QPoint first(0, 0);
        // FitPos gives (-1, -1) when it finds no cell that can be edited. The editor is created
        // all the same, with a small fixed rectangle, since later code expects its widget.
        FitPos(first, fdNearest);
        m_ptEdit = first;
        m_wndEdit.Create(m_view->viewport(), int(DefaultEditorAlign()));
        m_wndEdit.widget()->setFont(GetGridFont());
        if (first.x() >= 0)
            m_wndEdit.widget()->setGeometry(GetCellRect(first));
        else
            m_wndEdit.widget()->setGeometry(RectLTRB(1, 1, 100, 20));
    }
    if (m_nGridStyle & GS_NOHSCROLL)
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order matters: SetupSizes gives the row height, CalcHeaderWidth the left edge of the
    // columns, and the scroll setup builds on both. The focus comes last, when the current cell
    // has its final place.
    SetupSizes();
    CalcHeaderWidth();
    SetupVerticalScroll();
    SetupHorizontalScroll();
    SetupFocus();
    PostCreate();
    return TRUE;
}

QAbstractScrollArea* CGridControl::ScrollArea() const
{
    return m_view;
}
QWidget* CGridControl::Viewport() const
{
    return m_view ? m_view->viewport() : nullptr;
}

QRect CGridControl::GetClientRect() const
{
    return m_view ? QRect(QPoint(0, 0), m_view->viewport()->size()) : QRect();
}

void CGridControl::InvalidateGrid()
{
    if (m_view)
        m_view->viewport()->update();
}

void CGridControl::RepaintGrid()
{
    // An immediate repaint is possible only on a visible view with updates on; in the other case
    // the drawing is queued.
    if (m_view && m_view->updatesEnabled() && m_view->isVisible())
        m_view->viewport()->repaint();
    else
        InvalidateGrid();
}

// --- virtual operations: the defaults ---------------------------------------------------------

QFont CGridControl::GetGridFont()
{
    return extGetAppData()->GetUIFont();
}
// IsCellDisabled treats a label as disabled, so a grid that does not override this never gets a
// cell to edit.
GridCellType CGridControl::GetCellType(QPoint) const
{
    return gctLabel;
}
QString CGridControl::GetCellText(QPoint)
{
    return QString();
}
QString CGridControl::GetCellTextForEditor(QPoint pt)
{
    return GetCellText(pt);
}
QString CGridControl::GetCellFixedText(QPoint)
{
    return QString();
}
int CGridControl::GetCellFixedSize(QPoint)
{
    return 0;
}
GridAlignType CGridControl::GetCellAlign(QPoint)
{
    return gaLeft;
}
void CGridControl::SetCellText(QPoint, const QString&) {}
void CGridControl::SetCellData(QPoint, const COleVariant&) {}
void CGridControl::GetCellData(QPoint, COleVariant&) {}
// -1 means that the cell has no colour of its own; ApplyEditorColours then takes the grid's
// m_clrBack, and m_clrText for the text colour below.
COLORREF CGridControl::GetCellBkColor(QPoint)
{
    return COLORREF(-1);
}
COLORREF CGridControl::GetCellForeColor(QPoint)
{
    return COLORREF(-1);
}
void CGridControl::SetupComboBox(QPoint, CGridListBox&) {}
int CGridControl::GetComboBoxWidth(QPoint)
{
    return -1;
}
void CGridControl::DrawLeftHeaderCell(QPainter*, const QRect&, int) {}
const char16_t* CGridControl::GetEditorEnabledChars(QPoint)
{
    return nullptr;
}
QString CGridControl::GetTopHeaderText(int)
{
    return QString();
}
bool CGridControl::IsColumnResizable(int)
{
    return true;
}
void CGridControl::OnPosChanged() {}
void CGridControl::OnCellClick(QPoint) {}
void CGridControl::PreCreate() {}
void CGridControl::PostCreate() {}
void CGridControl::PreDestroy() {}
GridAlignType CGridControl::DefaultEditorAlign()
{
    return gaLeft;
}
UINT CGridControl::GetTopHeaderFormat(int)
{
    return DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
}
void CGridControl::OnRightClick() {}
void CGridControl::OnDoubleClick() {}
void CGridControl::OnKeyPress(UINT, UINT) {}
void CGridControl::OnScrollV(int) {}
void CGridControl::OnScrollH(int) {}
bool CGridControl::PreProcessKeyDown(UINT)
{
    return false;
}

void CGridControl::OnColumnsChanged()
{
    // The count is written back, so a grid set to zero columns has one from here on, and the code
    // that uses the last column always finds a width. Columns that remain keep their widths and
    // new ones get 50.
    m_sizeGrid.cx = std::clamp(m_sizeGrid.cx, 1, kMaxColumns);
    m_arrColumnWidths.resize(size_t(m_sizeGrid.cx), kDefaultColumnWidth);
    if (m_view) {
        SetupHorizontalScroll();
        InvalidateGrid();
    }
}

void CGridControl::OnDblClickHeaderDivider(int column)
{
    if (!(m_nGridStyle & GS_NOCOLUMNSIZING))
        FitColumnWidth(column);
}

void CGridControl::OnFontChanged()
{
    // GetFixedFont keeps its italic copy until it is dropped here; without this it would go on
    // returning the old font.
    m_fontFixed.reset();
    if (m_wndEdit.widget())
        m_wndEdit.widget()->setFont(GetGridFont());
}

bool CGridControl::IsEnabled() const
{
    return !m_view || m_view->isEnabled();
}

// A column with a width of 0 or less is hidden and cannot be edited. GetCellType is asked before
// the column is checked, so an override must cope with positions outside the grid such as (-1,
// -1).
bool CGridControl::IsCellDisabled(QPoint pt) const
{
    if (GetCellType(pt) == gctLabel)
        return true;
    if (pt.x() < 0 || pt.x() >= int(m_arrColumnWidths.size()))
        return true;
    return m_arrColumnWidths[size_t(pt.x())] <= 0;
}

bool CGridControl::IsCellChecked(QPoint pt)
{
    COleVariant value;
    GetCellData(pt, value);
    // The type of the value is not looked at: GetCellData has to leave the state of a check cell
    // in iVal, where anything but 0 means checked.
    return value.iVal != 0;
}

// --- sizes ------------------------------------------------------------------------------------

int CGridControl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= int(m_arrColumnWidths.size()))
        AfxThrowOleException(E_INVALIDARG);
    return m_arrColumnWidths[size_t(column)];
}

// A width of 0 hides the column: IsCellDisabled then keeps the editor out of it. An index outside
// the list throws, as in GetColumnWidth.
void CGridControl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= int(m_arrColumnWidths.size()))
        AfxThrowOleException(E_INVALIDARG);
    m_arrColumnWidths[size_t(column)] = width;
    SetupHorizontalScroll();
    InvalidateGrid();
}

void CGridControl::SetupSizes()
{
    const QFontMetrics fm(GetGridFont());
    const int text = fm.height() + std::max(0, fm.leading());
    m_nTopHeaderHeight = text + 2;
    // -1 stands for a height not yet set; any other value is kept. With a text height of 15 the
    // header gets 17 pixels and the row 19. SetRowHeight(-1) therefore returns to the height that
    // follows from the font.
    if (m_nRowHeight == -1)
        m_nRowHeight = text + 2 * 2;
}

int CGridControl::MeasureText(const QString& text)
{
    return GridTextWidth(GetGridFont(), text);
}

void CGridControl::CalcHeaderWidth()
{
    if (m_nGridStyle & GS_NOLEFTHEADER) {
        m_nLeftHeaderWidth = 0;
        return;
    }
    // The header numbers records, not rows: 120 rows at 2 rows per record are measured as " 60 ".
    // Without row numbers the width is that of "999", whatever the count.
    const int records = m_sizeGrid.cy / std::max(1, m_nRowsPerRecord);
    const QString text = (m_nGridStyle & GS_NOROWNUMBERS) ? QStringLiteral("999") : QStringLiteral(" %1 ").arg(records);
    m_nLeftHeaderWidth = MeasureText(text) + 2;
}

void CGridControl::ClampNewSize(CGridSize& size)
{
    if (size.cx < 0) {
        size.cx = 0;
        m_nFixedColumns = 0;
    }
    size.cy = std::clamp(size.cy, 0, kMaxRows);
    size.cx = std::min(size.cx, kMaxColumns);
    // The fixed columns are cut first, because they are the lower bound of the first scrolled
    // column. Going to 5 columns with 7 fixed gives 5 for both.
    m_nFixedColumns = std::min(m_nFixedColumns, size.cx);
    m_nFirstColumn = std::max(std::min(m_nFirstColumn, size.cx), m_nFixedColumns);
}

void CGridControl::SetNewSize(CGridSize size)
{
    ClampNewSize(size);
    if (size.cy < m_nTopRow)
        m_nTopRow = 0;
    m_sizeGrid = size;
    CalcHeaderWidth();
    // While this is set, the scroll setup leaves the editor where it is. It would otherwise be
    // placed several times, on a current cell that the new size may no longer have; MoveEditTo
    // places it once at the end.
    m_bKeepEditor = true;
    OnColumnsChanged();
    // The pending text is committed before the current cell is clamped, so it goes to the cell in
    // which it was typed.
    CommitEdit();
    ClampCurrentCell();
    SetupVerticalScroll();
    SetupHorizontalScroll();
    if (m_view) {
        RepaintGrid();
        MoveEditTo(m_ptEdit, true);
    }
    m_bKeepEditor = false;
}

// In contrast to SetNewSize, this neither commits nor reloads the editor. It scrolls the current
// cell into view, and the scroll setup moves the editor along with it.
void CGridControl::SetNewSize2(CGridSize size)
{
    ClampNewSize(size);
    m_sizeGrid = size;
    CalcHeaderWidth();
    OnColumnsChanged();
    ClampCurrentCell();
    ScrollCellIntoView(m_ptEdit);
    SetupVerticalScroll();
    SetupHorizontalScroll();
    RepaintGrid();
}

void CGridControl::ClampCurrentCell()
{
    m_ptEdit.setX(std::clamp(m_ptEdit.x(), 0, std::max(0, m_sizeGrid.cx - 1)));
    m_ptEdit.setY(std::clamp(m_ptEdit.y(), 0, std::max(0, m_sizeGrid.cy - 1)));
    QPoint pt = m_ptEdit;
    // The result is not checked: when no cell nearby can be edited, the current cell becomes (-1,
    // -1), which MoveEditTo and PositionEditor pass over.
    FitPos(pt, fdNearest);
    m_ptEdit = pt;
}

// A whole record is added, which may be several rows. The header is measured again because the
// record count may have gained a digit, and the horizontal bar follows since its range starts at
// the header's width.
short CGridControl::AppendRow()
{
    m_sizeGrid.cy += m_nRowsPerRecord;
    SendMessage(WM_VSCROLL, SB_BOTTOM);
    CalcHeaderWidth();
    InvalidateGrid();
    PositionEditor(m_ptEdit, true);
    SetupHorizontalScroll();
    return short(m_sizeGrid.cy);
}

short CGridControl::AppendColumn()
{
    m_sizeGrid.cx += 1;
    // The width is added before the message is sent, because OnHScroll reads the widths up to the
    // new column count.
    m_arrColumnWidths.push_back(kDefaultColumnWidth);
    SendMessage(WM_HSCROLL, SB_RIGHT);
    InvalidateGrid();
    PositionEditor(m_ptEdit, true);
    SetupVerticalScroll();
    return short(m_sizeGrid.cx);
}

void CGridControl::SetRowHeight(int height)
{
    if (height == m_nRowHeight)
        return;
    m_nRowHeight = height;
    SetupSizes();
    SetupVerticalScroll();
    InvalidateGrid();
}

QFont CGridControl::GetFixedFont()
{
    if (!m_fontFixed) {
        QFont f = GetGridFont();
        f.setItalic(true);
        m_fontFixed = f;
    }
    return *m_fontFixed;
}

// --- geometry ---------------------------------------------------------------------------------

int CGridControl::GetHeaderHeight() const
{
    return (m_nGridStyle & GS_NOTOPHEADER) ? 0 : m_nTopHeaderHeight;
}

int CGridControl::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_nFixedColumns && c < int(m_arrColumnWidths.size()); ++c)
        w += m_arrColumnWidths[size_t(c)];
    return w;
}

// INT_MIN marks a row that is scrolled off above. With a header of 17, a row height of 19 and top
// row 3, row 5 starts at 17 + 2 * 19 = 55.
int CGridControl::GetRowTop(int row) const
{
    if (row < m_nTopRow)
        return INT_MIN;
    return GetHeaderHeight() + (row - m_nTopRow) * m_nRowHeight;
}

int CGridControl::GetColumnLeft(int column) const
{
    int x = m_nLeftHeaderWidth;
    if (column < m_nFixedColumns) {
        for (int c = 0; c < column; ++c)
            x += m_arrColumnWidths[size_t(c)];
        return x;
    }
    // Columns between the fixed ones and m_nFirstColumn are scrolled off and have no position.
    // With a header of 30, one fixed column of 50 and m_nFirstColumn 3, column 3 starts at 80 and
    // column 4 at 80 plus the width of column 3.
    if (column < m_nFirstColumn)
        return INT_MIN;
    x += FixedWidth();
    for (int c = m_nFirstColumn; c < column; ++c)
        x += m_arrColumnWidths[size_t(c)];
    return x;
}

QRect CGridControl::GetCellRect(const QPoint& pt) const
{
    const int lw = m_nLeftHeaderWidth, h = GetHeaderHeight();
    if (pt.x() < 0 || pt.x() >= m_sizeGrid.cx || pt.y() < 0 || pt.y() >= m_sizeGrid.cy
        || pt.x() >= int(m_arrColumnWidths.size()))
        return RectLTRB(lw + 1, h + 1, 0, 0);
    const int left = GetColumnLeft(pt.x());
    if (left == INT_MIN)
        return RectLTRB(lw + 1, h + 1, 0, 0);
    // The row is not tested against m_nTopRow: a row scrolled off above gets a rectangle that
    // starts above the header's lower edge. PositionEditor therefore checks for itself whether the
    // cell is in view.
    const int top = h + m_nRowHeight * (pt.y() - m_nTopRow);
    return QRect(left + 1, top, m_arrColumnWidths[size_t(pt.x())], m_nRowHeight);
}

// --- scrolling --------------------------------------------------------------------------------

void CGridControl::SetupVerticalScroll()
{
    // PositionEditor and OnScrollV run below and may lead back here. The flag is shared with the
    // horizontal setup, so neither starts inside the other.
    if (m_bInScrollSetup || !m_view || (m_sizeGrid.cx < 1 && m_sizeGrid.cy < 1))
        return;
    m_bInScrollSetup = true;
    GridScrollInfo si;
    const int rows = m_sizeGrid.cy, rh = std::max(1, m_nRowHeight);
    const int clientHeight = GetClientRect().height();
    // A thumb position reaches OnVScroll in 16 bits, too few for the pixels of a long grid: 32767
    // rows of 19 pixels make 622573. Counted in pixels, 100 rows of 19 and a header of 17 give an
    // nMax of 1917; a client height of 400 leaves 1917 - 400 + 1 = 1518 as the bar's upper end.
    if (rows > kPixelScrollRows) {
        si.nMax = rows;
        si.nPage = clientHeight / rh;
        si.nPos = m_nTopRow;
    } else if (rows > 0) {
        si.nMax = rows * rh + GetHeaderHeight();
        si.nPage = clientHeight;
        si.nPos = rh * m_nTopRow;
    }
    m_siVert = si;
    QScrollBar* bar = m_view->verticalScrollBar();
    // setRange and setValue would emit signals as if the user had moved the bar.
    const QSignalBlocker block(bar);
    bar->setRange(si.nMin, std::max(si.nMin, si.nMax - si.nPage + 1));
    bar->setPageStep(std::max(1, si.nPage));
    bar->setSingleStep(rows > kPixelScrollRows ? 1 : rh);
    bar->setValue(si.nPos);
    bar->setEnabled(si.nPage <= si.nMax - si.nMin);
    if (!m_bKeepEditor)
        PositionEditor(m_ptEdit, true);
    OnScrollV(m_nTopRow);
    m_bInScrollSetup = false;
}

void CGridControl::SetupHorizontalScroll()
{
    if (m_bInScrollSetup || (m_nGridStyle & GS_NOHSCROLL) || !m_view || (m_sizeGrid.cx < 1 && m_sizeGrid.cy < 1))
        return;
    m_bInScrollSetup = true;
    GridScrollInfo si;
    if (m_sizeGrid.cx > 0) {
        // The range starts where the scrolled columns start on screen. With a header of 30, one
        // fixed column and four more, all 50 wide, nMin is 80 and nMax 280; m_nFirstColumn 2 gives
        // position 130.
        si.nMin = m_nLeftHeaderWidth + FixedWidth();
        si.nMax = si.nMin;
        for (int c = m_nFixedColumns; c < m_sizeGrid.cx; ++c)
            si.nMax += m_arrColumnWidths[size_t(c)];
        si.nPage = GetClientRect().width() - si.nMin;
        si.nPos = si.nMin;
        for (int c = m_nFixedColumns; c < m_nFirstColumn; ++c)
            si.nPos += m_arrColumnWidths[size_t(c)];
    }
    m_siHorz = si;
    QScrollBar* bar = m_view->horizontalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(si.nMin, std::max(si.nMin, si.nMax - si.nPage + 1));
    bar->setPageStep(std::max(1, si.nPage));
    bar->setSingleStep(kDefaultColumnWidth);
    bar->setValue(si.nPos);
    bar->setEnabled(si.nPage <= si.nMax - si.nMin);
    // nMin + nPage is the client width. When it holds every column, nothing may stay scrolled off,
    // so the first column goes back to the one after the fixed columns.
    if (si.nMin + si.nPage >= si.nMax && m_nFirstColumn != m_nFixedColumns) {
        m_nFirstColumn = m_nFixedColumns;
        InvalidateGrid();
    }
    if (!m_bKeepEditor)
        PositionEditor(m_ptEdit, true);
    OnScrollH(m_nFirstColumn);
    m_bInScrollSetup = false;
}

// The highest top row that still fills the view. With 100 rows of 19 pixels, a client height of
// 400 and a header of 17, 20 rows fit, so a proposed 99 becomes 80. When all rows fit the result
// is 0.
int CGridControl::LowerTopRow(int proposed) const
{
    const int rh = std::max(1, m_nRowHeight);
    const int fit = std::max(0, (GetClientRect().height() - GetHeaderHeight()) / rh);
    return std::max(0, std::min(proposed, m_sizeGrid.cy - fit));
}

int CGridControl::LowerFirstColumn(int proposed) const
{
    const int clientRight = GetClientRect().width();
    int first = proposed;
    auto lastRight = [&](int f) {
        int x = m_nLeftHeaderWidth + FixedWidth();
        for (int c = f; c < m_sizeGrid.cx; ++c)
            x += m_arrColumnWidths[size_t(c)];
        return x;
    };
    // Steps back while everything from the previous column to the last still fits, so that paging
    // right does not leave an empty strip. With ten columns of 50, a header of 30 and a client
    // width of 240, a proposed 9 becomes 6: 30 + 4 * 50 = 230 fits, 280 does not.
    while (first > m_nFixedColumns && lastRight(first - 1) <= clientRight)
        --first;
    return first;
}

int CGridControl::PageColumnCount() const
{
    const int clientRight = GetClientRect().width();
    int x = m_nLeftHeaderWidth, count = 0;
    for (int c = 0; c < m_nFixedColumns; ++c) {
        x += m_arrColumnWidths[size_t(c)];
        if (x <= clientRight)
            ++count;
    }
    for (int c = m_nFirstColumn; c < m_sizeGrid.cx; ++c) {
        x += m_arrColumnWidths[size_t(c)];
        if (x > clientRight)
            break;
        ++count;
    }
    // At least 1, so that paging still moves when the first scrolled column is wider than the
    // view.
    return std::max(1, count);
}

LRESULT CGridControl::OnVScroll(WPARAM wParam, LPARAM)
{
    ClearRowSelection(true);
    const int rows = m_sizeGrid.cy, rh = std::max(1, m_nRowHeight);
    const int clientHeight = GetClientRect().height();
    int top = m_nTopRow;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        if (top > 0)
            --top;
        break;
    case SB_LINEDOWN:
        // The last row is already in full view, so there is nothing to scroll to.
        if (rows == 0 || GetRowTop(rows - 1) + rh <= clientHeight)
            return 0;
        if (top < rows - 1)
            ++top;
        break;
    case SB_PAGEUP: top = std::max(0, top - clientHeight / rh); break;
    case SB_PAGEDOWN: top = LowerTopRow(std::min(top + clientHeight / rh, rows - 1)); break;
    case SB_THUMBPOSITION: {
        const int pos = HIWORD(wParam);
        // Pixels are rounded up to the next row: at a height of 19, position 20 gives (20 + 18) /
        // 19 = 2. Above 200 rows the position is the row itself.
        top = rows > kPixelScrollRows ? pos : std::min((pos + rh - 1) / rh, rows - 1);
        top = std::max(0, top);
        break;
    }
    case SB_BOTTOM: top = LowerTopRow(rows - 1); break;
    default: break;
    }
    if (top != m_nTopRow) {
        m_nTopRow = top;
        RepaintGrid();
    }
    // This runs even when the top row has not changed, because the thumb may stand between two
    // rows and has to go back to a row's boundary.
    SetupVerticalScroll();
    return 0;
}

LRESULT CGridControl::OnHScroll(WPARAM wParam, LPARAM)
{
    if (m_nGridStyle & GS_NOHSCROLL)
        return 0;
    ClearRowSelection(true);
    const int columns = m_sizeGrid.cx;
    int first = m_nFirstColumn;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        if (first > m_nFixedColumns)
            --first;
        break;
    case SB_LINERIGHT: {
        const int right = GetColumnLeft(columns - 1) + m_arrColumnWidths[size_t(columns - 1)];
        if (right < GetClientRect().width())
            return 0;
        if (first < columns - 1)
            ++first;
        break;
    }
    case SB_PAGELEFT: first = std::max(m_nFixedColumns, first - PageColumnCount()); break;
    case SB_PAGERIGHT: first = LowerFirstColumn(std::min(first + PageColumnCount(), columns - 1)); break;
    case SB_THUMBPOSITION: {
        const int pos = HIWORD(wParam);
        if (pos < m_siHorz.nMin) {
            first = m_nFixedColumns;
        } else {
            // The column that contains the position becomes the first. With nMin 80, one fixed
            // column and widths of 50, position 140 passes column 1 (130) but not column 2 (180),
            // so the result is 2.
            int sum = m_siHorz.nMin;
            first = m_nFixedColumns;
            while (first < columns - 1 && sum + m_arrColumnWidths[size_t(first)] <= pos)
                sum += m_arrColumnWidths[size_t(first++)];
        }
        break;
    }
    default: break;
    }
    if (first != m_nFirstColumn) {
        m_nFirstColumn = first;
        RepaintGrid();
    }
    SetupHorizontalScroll();
    return 0;
}

LRESULT CGridControl::OnGridSize(WPARAM, LPARAM)
{
    // The old value is restored instead of false, since a size change can arrive while SetNewSize
    // still needs the flag.
    const bool keep = m_bKeepEditor;
    m_bKeepEditor = true;
    SetupVerticalScroll();
    SetupHorizontalScroll();
    m_bKeepEditor = keep;
    return 0;
}

LRESULT CGridControl::OnSetRedraw(WPARAM redraw, LPARAM)
{
    if (m_view)
        m_view->setUpdatesEnabled(redraw != 0);
    return 0;
}

bool CGridControl::ScrollCellIntoView(QPoint pt)
{
    const int oldFirst = m_nFirstColumn, oldTop = m_nTopRow;
    // The search starts from the unscrolled grid, so a cell that fits there brings the grid back
    // to its start even if it was in view before. The result tells whether the cell needed
    // scrolling from that start, not whether the view moved.
    m_nFirstColumn = m_nFixedColumns;
    m_nTopRow = 0;
    const QRect client = GetClientRect();
    QRect cell = GetCellRect(pt);
    bool scrolled = false;
    if (!client.contains(cell)) {
        if (!(m_nGridStyle & GS_NOHSCROLL)) {
            while (m_nFirstColumn < m_sizeGrid.cx && RectRight(GetCellRect(pt)) > RectRight(client)
                   && GetColumnLeft(pt.x()) != INT_MIN && pt.x() >= m_nFixedColumns)
                ++m_nFirstColumn;
        }
        const int rh = std::max(1, m_nRowHeight);
        const int fit = (client.height() - GetHeaderHeight()) / rh;
        // Puts the cell's row last in the view: with 20 rows fitting, row 50 gives top row 31.
        m_nTopRow = std::clamp(pt.y() + 1 - fit, 0, m_sizeGrid.cy);
        scrolled = true;
    }
    if (m_nFirstColumn != oldFirst || m_nTopRow != oldTop) {
        InvalidateGrid();
        if (m_nTopRow != oldTop)
            SetupVerticalScroll();
        if (m_nFirstColumn != oldFirst)
            SetupHorizontalScroll();
    }
    return scrolled;
}

LRESULT CGridControl::OnEnsureVisible(WPARAM, LPARAM)
{
    if (!m_wndEdit.widget())
        return 0;
    const QRect editor = m_wndEdit.widget()->geometry();
    const QRect client = GetClientRect();
    // PositionEditor parks the editor at -1000 when its cell is scrolled off and has no fixed
    // part. The cell then lies to the left or above, so it becomes the first column or the top
    // row, and the scroll setup brings the editor back.
    if (editor.x() == -1000) {
        bool changed = false;
        if (m_ptEdit.x() >= m_nFixedColumns && m_ptEdit.x() < m_nFirstColumn) {
            m_nFirstColumn = m_ptEdit.x();
            changed = true;
            SetupHorizontalScroll();
        }
        if (m_ptEdit.y() >= 0 && m_ptEdit.y() < m_nTopRow) {
            m_nTopRow = m_ptEdit.y();
            changed = true;
            SetupVerticalScroll();
        }
        if (changed)
            InvalidateGrid();
        return 0;
    }
    if (client.contains(editor))
        return 0;
    const int oldFirst = m_nFirstColumn, oldTop = m_nTopRow;
    if (!(m_nGridStyle & GS_NOHSCROLL) && m_ptEdit.x() >= m_nFixedColumns) {
        // Stops at the cell's own column at the latest, so a column wider than the view ends at
        // the left edge instead of being scrolled off.
        while (m_nFirstColumn < m_ptEdit.x() && RectRight(GetCellRect(m_ptEdit)) > RectRight(client))
            ++m_nFirstColumn;
    }
    const int rh = std::max(1, m_nRowHeight);
    const int fit = (client.height() - GetHeaderHeight()) / rh;
    if (RectBottom(GetCellRect(m_ptEdit)) > RectBottom(client))
        m_nTopRow = std::clamp(m_ptEdit.y() + 1 - std::max(1, fit), 0, std::max(0, m_sizeGrid.cy - 1));
    if (m_nFirstColumn != oldFirst || m_nTopRow != oldTop) {
        InvalidateGrid();
        SetupVerticalScroll();
        SetupHorizontalScroll();
    }
    return 1;
}

// --- current cell and editor ------------------------------------------------------------------

bool CGridControl::FitPos(QPoint& pt, FitDireciton direction) const
{
    if (!IsCellDisabled(pt))
        return true;
    const int columns = m_sizeGrid.cx, rows = m_sizeGrid.cy;
    int x = pt.x(), y = pt.y();
    switch (direction) {
    case fdLeft:
        while (x > 0 && IsCellDisabled(QPoint(x, y)))
            --x;
        break;
    case fdUp:
        while (y > 0 && IsCellDisabled(QPoint(x, y)))
            --y;
        break;
    case fdRight:
        while (x < columns - 1 && IsCellDisabled(QPoint(x, y)))
            ++x;
        break;
    case fdDown:
        while (y < rows - 1 && IsCellDisabled(QPoint(x, y)))
            ++y;
        break;
    case fdNearest:
        // Looks only along the row and the column, up to 9 cells away, in the order right, down,
        // left, up. If (0, 0) is a label and both (1, 0) and (0, 1) can be edited, (1, 0) is
        // taken.
        for (int i = 1; i <= 9; ++i) {
            const QPoint candidates[] = {{x + i, y}, {x, y + i}, {x - i, y}, {x, y - i}};
            const bool allowed[] = {x + i <= columns - 1, y + i <= rows - 1, x - i >= 0, y - i >= 0};
            bool found = false;
            for (int k = 0; k < 4 && !found; ++k) {
                if (allowed[k] && !IsCellDisabled(candidates[k])) {
                    x = candidates[k].x();
                    y = candidates[k].y();
                    found = true;
                }
            }
            if (found)
                break;
        }
        break;
    }
    pt = QPoint(x, y);
    if (IsCellDisabled(pt)) {
        pt = QPoint(-1, -1);
        return false;
    }
    return true;
}

void CGridControl::SetEditPos(QPoint pt)
{
    if (pt == m_ptEdit)
        return;
    // The field is set before the hook runs, so OnPosChanged already sees the new cell. Create and
    // ClampCurrentCell also set the field directly, without the hook.
    m_ptEdit = pt;
    OnPosChanged();
}

void CGridControl::SetupFocus()
{
    MoveEditTo(m_ptEdit, true);
}

void CGridControl::MoveEditTo(QPoint pt, bool focus)
{
    if (pt.x() == -1 || pt.y() == -1)
        return;
    pt.setY(std::clamp(pt.y(), -1, m_sizeGrid.cy - 1));
    pt.setX(std::clamp(pt.x(), 0, std::max(0, m_sizeGrid.cx - 1)));
    // The commit writes to m_ptEdit and so must come before SetEditPos. A move to the same cell
    // reloads it and drops the typed text; a caller that needs the text commits first, as
    // SetNewSize does.
    if (pt != m_ptEdit)
        CommitEdit();
    // After the test at the top, -1 can come only from the clamp, in a grid without rows. The
    // editor is then just emptied.
    if (pt.y() == -1) {
        m_wndEdit.SetText(QString());
        return;
    }
    m_wndEdit.SetText(GetCellTextForEditor(pt));
    m_wndEdit.SetModify(false);
    m_wndEdit.m_nCellType = GetCellType(pt);
    m_wndEdit.RecalcButton();
    const COLORREF back = GetCellBkColor(pt);
    m_wndEdit.m_clrCellBack = back == COLORREF(-1) ? GetSysColor(COLOR_WINDOW) : back;
    ApplyEditorColours(pt);
    SetEditPos(pt);
    m_wndEdit.m_ptCell = pt;
    PositionEditor(pt, focus);
    QWidget* editor = m_wndEdit.widget();
    if (focus && editor && editor->isVisible()) {
        m_wndEdit.SelectAll();
        editor->setFocus(Qt::OtherFocusReason);
    }
}

void CGridControl::CommitEdit()
{
    if (!m_wndEdit.widget() || !m_wndEdit.GetModify())
        return;
    // Cleared before the text is stored: SetCellText or the message box for a bad date may lead to
    // another commit, which then finds nothing to do.
    m_wndEdit.SetModify(false);
    const QString text = m_wndEdit.GetText();
    switch (GetCellType(m_ptEdit)) {
    case gctEditor:
    case gctSelector: SetCellText(m_ptEdit, text); break;
    case gctDate: {
        // An empty text clears the date; a text that is not a date is refused and the cell
        // keeps its value.
        COleDateTime date;
        if (!text.trimmed().isEmpty() && !date.ParseDateTime(text)) {
            RefuseDateText(GetCellTextForEditor(m_ptEdit));
            break;
        }
        if (text.trimmed().isEmpty())
            date = COleDateTime(0.0);
        SetCellData(m_ptEdit, COleVariant(date));
        break;
    }
    default: break;
    }
}

void CGridControl::ApplyEditorColours(QPoint pt)
{
    QWidget* editor = m_wndEdit.widget();
    if (!editor)
        return;
    COLORREF fore = GetCellForeColor(pt);
    if (fore == COLORREF(-1))
        fore = m_clrText;
    // The grey of a disabled grid takes precedence over the cell's own text colour.
    if (!IsEnabled())
        fore = GetSysColor(COLOR_GRAYTEXT);
    COLORREF back = GetCellBkColor(pt);
    if (back == COLORREF(-1))
        back = m_clrBack;
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, GridColor(fore));
    palette.setColor(QPalette::Base, GridColor(back));
    editor->setPalette(palette);
    m_clrEditBack = back;
}

void CGridControl::RefuseDateText(const QString& kept)
{
    // The old text is back before the box opens. The box takes the focus from the editor, and a
    // commit at that moment must not meet the refused text again.
    m_wndEdit.SetText(kept);
    m_wndEdit.SetModify(false);
    AfxMessageBox(AFX_IDP_PARSE_DATETIME, MB_OK | MB_ICONWARNING);
}

void CGridControl::PositionEditor(QPoint pt, bool show)
{
    if (IsCellDisabled(pt) || HasRowSelection() || m_tracking == Tracking::Column)
        return;
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= m_sizeGrid.cx || pt.y() >= m_sizeGrid.cy)
        return;
    QRect target(-1000, -1000, 0, 0);
    const bool visible = pt.y() >= m_nTopRow && !(pt.x() >= m_nFixedColumns && pt.x() < m_nFirstColumn);
    if (visible)
        target = GetCellRect(pt).adjusted(1, 1, -1, -1);
    // Moving the left edge narrows the editor and leaves its right edge in place. A cell at 81
    // with a width of 50 gives an editor at 82 with 48; a fixed size of 10 makes that 92 and 38.
    target.setLeft(target.left() + GetCellFixedSize(pt));
    QWidget* editor = m_wndEdit.widget();
    if (!editor)
        return;
    bool makeVisible = editor->isVisible();
    // A hidden editor appears only if the style asks for it or the focus is in the grid or the
    // editor, so a resized or scrolled grid does not open an editor while the user works
    // elsewhere.
    if (show && !makeVisible) {
        if ((m_nGridStyle & GS_SHOWEDITORALWAYS) || (m_view && m_view->hasFocus()) || editor->hasFocus())
            makeVisible = true;
    }
    editor->setGeometry(target);
    if (auto* line = m_wndEdit.edit())
        line->setReadOnly(false);
    editor->setVisible(makeVisible);
    editor->update();
    if (m_view && visible)
        m_view->viewport()->update(GetCellRect(pt));
}

void CGridControl::SetRowSelection(int record)
{
    const int records = m_sizeGrid.cy / std::max(1, m_nRowsPerRecord);
    record = std::clamp(record, 0, std::max(0, records - 1));
    // The text is stored while the editor still belongs to the current cell, before it is hidden.
    CommitEdit();
    // The selection comes first: hiding a focused editor hands the focus to the grid, which
    // must not show the editor again.
    m_rcRowSelection.top = m_rcRowSelection.bottom = record;
    if (m_wndEdit.widget())
        m_wndEdit.widget()->hide();
    ScrollCellIntoView(QPoint(0, record * m_nRowsPerRecord));
    InvalidateGrid();
}

void CGridControl::ClearRowSelection(bool reposition)
{
    if (!HasRowSelection())
        return;
    // Must come before PositionEditor, which does nothing while a row is selected. Callers that
    // move the editor themselves pass false.
    m_rcRowSelection.top = m_rcRowSelection.bottom = -1;
    RepaintGrid();
    if (reposition)
        PositionEditor(m_ptEdit, true);
}

void CGridControl::InvalidateRow(int row)
{
    if (row < 0 || row >= m_sizeGrid.cy || !m_view)
        return;
    const QRect cell = GetCellRect(QPoint(0, row));
    // The band starts at 0, left of the first cell, so the row's header is redrawn with it.
    m_view->viewport()->update(RectLTRB(0, cell.top(), 0x3FFF, RectBottom(cell)));
}

// These are copies: later changes of the grid's size or style do not reach them until this is
// called again.
void CGridControl::CreateWindowlessInfo()
{
    m_sizeWindowless = m_sizeGrid;
    m_nWlRowsPerRecord = m_nRowsPerRecord;
    m_nWlFixedColumns = m_nFixedColumns;
    m_nWlLeftHeaderWidth = m_nLeftHeaderWidth;
    m_nWlGridStyle = m_nGridStyle;
}

// ---- searching -----------------------------------------------------------------------------

std::optional<QPoint> CGridControl::FindCell(QPoint from, bool upward, const std::function<bool(QPoint)>& matches) const
{
    const int columns = m_sizeGrid.cx, rows = m_sizeGrid.cy;
    if (columns <= 0 || rows <= 0)
        return std::nullopt;
    // The start has to lie inside the grid, because the loop ends only when it comes back to it.
    // It is tested last, so a repeated search goes on from the last hit and finds a single match
    // again. In a grid of 3 by 2, a search down from (2, 1) begins at (0, 0).
    const QPoint start(std::clamp(from.x(), 0, columns - 1), std::clamp(from.y(), 0, rows - 1));
    QPoint pt = start;
    do {
        if (upward) {
            if (pt.x() > 0)
                pt.rx()--;
            else
                pt = QPoint(columns - 1, pt.y() > 0 ? pt.y() - 1 : rows - 1);
        } else {
            if (pt.x() < columns - 1)
                pt.rx()++;
            else
                pt = QPoint(0, pt.y() < rows - 1 ? pt.y() + 1 : 0);
        }
        if (matches(pt))
            return pt;
    } while (pt != start);
    return std::nullopt;
}

bool CGridControl::FindAndShow(QPoint& findPos, bool bySum, bool upward, QWidget* bar,
                               const std::function<bool(QPoint)>& matches)
{
    if (m_sizeGrid.cx <= 0 || m_sizeGrid.cy <= 0)
        return false;
    if (bySum)
        ClearRowSelection(false);
    const std::optional<QPoint> found = FindCell(findPos, upward, matches);
    if (!found) {
        AfxMessageBox(bySum ? IDS_SUM_NOT_FOUND : IDS_TEXT_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
        // The next search starts from the first cell again.
        findPos = QPoint(0, 0);
        SetFocus();
        return false;
    }
    findPos = *found;
    MoveEditTo(*found, bySum);
    if (!bySum)
        SetRowSelection(found->y());
    MoveBarOffCell(bar, *found);
    return true;
}

void CGridControl::MoveBarOffCell(QWidget* bar, QPoint cell) const
{
    QWidget* view = Viewport();
    if (!bar || !view)
        return;
    const QRect frame = bar->frameGeometry();
    const int top = view->mapToGlobal(GetCellRect(cell).topLeft()).y();
    // Only the height is compared: the bar counts as covering the cell when the cell's top lies
    // within the bar's vertical extent, wherever the cell is horizontally.
    if (!frame.contains(QPoint(frame.left() + 10, top)))
        return;
    if (frame.height() < top) {
        // With the cell's top at 500 and a bar 100 high, the bar moves to 380 and ends 20 pixels
        // above the cell. Without room above it goes 40 pixels below the cell's top if the screen
        // has space there, and otherwise stays.
        bar->move(frame.left(), top - 20 - frame.height());
    } else if (QScreen* screen = bar->screen();
               screen && top + 40 + frame.height() <= screen->availableGeometry().bottom()) {
        bar->move(frame.left(), top + 40);
    }
}
