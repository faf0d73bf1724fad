// The page's data, geometry and grid operations.
#include "sheets/page.h"
#include "sheets/sheetprint.h"

#include "platform/core/archive.h"
#include "sheets/sheetdoc.h"

#include <QFontMetrics>

#include <algorithm>

IMPLEMENT_SERIAL(CRow, CObject, 6)
IMPLEMENT_SERIAL(CSheetPage, CObject, 6)

namespace {
// Returned by ColumnX and RowY for a column or row scrolled out of view; CellRect tests for it
// before using the value as a coordinate.
constexpr int kAway = -32767;
// Marks in the stored page: the first says that the break sets follow, the second that the print
// titles follow. Loading compares them, so changed values would make stored pages unreadable.
constexpr DWORD kPageMarker1 = 19990326;
constexpr DWORD kPageMarker2 = 26031999;
constexpr DWORD kPictureMarker = 0x26031999;
} // namespace

// ---- rows ----

CRow::~CRow()
{
    for (CCell6* cell : m_cells)
        delete cell;
}

CCell6* CRow::Find(int column) const
{
    return column >= 0 && column < static_cast<int>(m_cells.size()) ? m_cells[column] : nullptr;
}

// Makes sure the slot has a cell: Grow(5) on a row of two entries lengthens it to six, of which
// only entry 5 gets a cell and 2 to 4 stay null. The column must not be negative. The row keeps
// ownership.
CCell6* CRow::Grow(int column)
{
    if (column >= static_cast<int>(m_cells.size()))
        m_cells.resize(column + 1, nullptr);
    if (!m_cells[column])
        m_cells[column] = new CCell6;
    return m_cells[column];
}

// Moves the cells from this column on one place right. In a row that ends before the column no
// cell has to move, and it just gets one null at its end.
void CRow::InsertSlot(int column)
{
    if (column >= static_cast<int>(m_cells.size()))
        m_cells.push_back(nullptr);
    else
        m_cells.insert(m_cells.begin() + column, nullptr);
}

void CRow::RemoveSlot(int column)
{
    if (column < static_cast<int>(m_cells.size())) {
        delete m_cells[column];
        m_cells.erase(m_cells.begin() + column);
    }
}

void CRow::DeleteCell(int column)
{
    if (column >= static_cast<int>(m_cells.size()))
        return;
    delete m_cells[column];
    m_cells[column] = nullptr;
    // Nulls at the end are cut off, while cells to the right of a gap keep their column: with
    // cells in columns 0 and 3, deleting column 3 leaves one entry.
    while (!m_cells.empty() && !m_cells.back())
        m_cells.pop_back();
}

void CRow::Truncate(int columns)
{
    while (static_cast<int>(m_cells.size()) > columns) {
        delete m_cells.back();
        m_cells.pop_back();
    }
}

bool CRow::HasNoCell() const
{
    return std::all_of(m_cells.begin(), m_cells.end(), [](CCell6* c) { return !c; });
}

// Null slots are written too, since a cell's column is just its position in the sequence.
void CRow::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_cells.size()));
        for (CCell6* cell : m_cells)
            ar.WriteObject(cell);
    } else {
        const DWORD count = ar.ReadCount(2);
        if (count > static_cast<DWORD>(CSheetPage::kMaxColumns))
            throw CArchiveException(CArchiveException::badIndex, QStringLiteral("row of %1 cells").arg(count));
        // All entries are null before the first cell is read, so if reading throws midway the
        // destructor finds only cells and nulls.
        m_cells.assign(count, nullptr);
        for (DWORD i = 0; i < count; ++i)
            m_cells[i] = static_cast<CCell6*>(ar.ReadNewObject(RUNTIME_CLASS(CCell6)));
    }
}

// ---- page ----

CSheetPage::CSheetPage()
{
    EnableAutomation();
    EnableConnections();
    GUID events;
    GetGUID(CScriptDocument::guidEvents, events);
    AddConnectionPoint(events);
    GUID cls;
    GetGUID(CScriptDocument::guidClass, cls);
    EnableClassInfo(cls, events);
}

CSheetPage::~CSheetPage()
{
    Clear();
}

// Clear comes before the base call, which may end the object's life. It leaves the containers
// empty, so the destructor's own Clear frees nothing twice.
void CSheetPage::OnFinalRelease()
{
    Clear();
    CScriptItem::OnFinalRelease();
}

// The modified flag is set whichever page is current, but the views hear of a page that is not
// current only through kHintRedraw. Without a document nothing happens.
void CSheetPage::Changed(LPARAM hint, bool modified)
{
    if (!m_pDoc)
        return;
    if (modified)
        m_pDoc->SetModifiedFlag(TRUE);
    if (m_pDoc->GetCurrentPage() == this || hint == kHintRedraw)
        m_pDoc->UpdateAllViews(nullptr, hint);
}

// Creates nothing: outside the stored rows, and where a row or cell is empty, the answer is null.
// A covered cell is returned itself, not its master.
CCell6* CSheetPage::GetCell(int column, int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[row])
        return nullptr;
    return m_rows[row]->Find(column);
}

// Lengthens the storage, not the page: m_nRows stays as it is, and m_rows may be shorter, since
// rows without cells need no entry. The row must not be negative.
CRow* CSheetPage::GetRowGrow(int row)
{
    if (row >= static_cast<int>(m_rows.size()))
        m_rows.resize(row + 1, nullptr);
    if (!m_rows[row])
        m_rows[row] = new CRow;
    return m_rows[row];
}

// The way to get a cell for writing. It keeps m_nUsedColumns at least as large as the longest row,
// which the loops over all cells use as their limit.
CCell6* CSheetPage::GetCellGrow(QPoint cell)
{
    CCell6* c = GetRowGrow(cell.y())->Grow(cell.x());
    m_nUsedColumns = std::max(m_nUsedColumns, cell.x() + 1);
    return c;
}

// A covered cell stores its distance from the master, so subtracting it leads there: in a block
// that starts at column 2, row 3, the cell at column 4, row 4 holds 2 and 1. The caller's point
// moves along; for other cells it stays.
CCell6* CSheetPage::GetMasterCell(QPoint& cell) const
{
    CCell6* c = GetCell(cell.x(), cell.y());
    if (c && c->IsCovered()) {
        cell -= QPoint(c->MergeColumns(), c->MergeRows());
        c = GetCell(cell.x(), cell.y());
    }
    return c;
}

int CSheetPage::GetRowCellCount(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[row]
               ? static_cast<int>(m_rows[row]->m_cells.size())
               : 0;
}

COleVariant CSheetPage::GetCellValue(int row, int column) const
{
    const CCell6* c = GetCell(column, row);
    return c ? c->m_value : COleVariant();
}

// A master is unmerged first, or its covered cells would keep distances to a cell that is gone. An
// emptied row becomes null, and only nulls at the end of m_rows are removed, so the rows below
// keep their index. m_nUsedColumns is not lowered and is then just an upper bound.
void CSheetPage::DeleteCell(int column, int row)
{
    CCell6* c = GetCell(column, row);
    if (!c)
        return;
    if (c->IsMaster())
        UnmergeCells(column, row);
    m_rows[row]->DeleteCell(column);
    if (m_rows[row]->HasNoCell()) {
        delete m_rows[row];
        m_rows[row] = nullptr;
        while (!m_rows.empty() && !m_rows.back())
            m_rows.pop_back();
    }
}

// Puts a copy of the given cell in place, or removes the present one for null. The result is a
// copy of what was there, owned by the caller, or null. Unlike DeleteCell it leaves the other
// cells of a merged block alone.
std::unique_ptr<CCell6> CSheetPage::ReplaceCell(int column, int row, const CCell6* cell)
{
    CCell6* present = GetCell(column, row);
    std::unique_ptr<CCell6> before(present ? new CCell6(*present) : nullptr);
    if (cell) {
        GetCellGrow(QPoint(column, row))->Copy(*cell);
    } else if (present) {
        m_rows[row]->DeleteCell(column);
        if (m_rows[row]->HasNoCell()) {
            delete m_rows[row];
            m_rows[row] = nullptr;
            while (!m_rows.empty() && !m_rows.back())
                m_rows.pop_back();
        }
    }
    return before;
}

void CSheetPage::Clear()
{
    for (CRow* row : m_rows)
        delete row;
    m_rows.clear();
    m_nUsedColumns = 0;
    m_pictures.clear();
}

void CSheetPage::UpdateUsedColumns()
{
    m_nUsedColumns = 0;
    for (CRow* row : m_rows)
        if (row)
            m_nUsedColumns = std::max(m_nUsedColumns, static_cast<int>(row->m_cells.size()));
}

// Fits the page to what is stored in it. Both counts end at 1 or more, which ClampSelection needs,
// and the selection is put in order before the views are told.
void CSheetPage::SetActualSize()
{
    m_nColumns = m_nUsedColumns;
    m_nRows = static_cast<int>(m_rows.size());
    if (m_nColumns == 0 && m_nRows == 0)
        m_nColumns = m_nRows = 1;
    m_nColumns = std::max(m_nColumns, 1);
    m_nRows = std::max(m_nRows, 1);
    ClampSelection();
    Changed(kHintSizes);
    Changed(kHintColumnCount);
}

// ---- sizes ----

int CSheetPage::ColWidth(int column) const
{
    if (column < 0)
        return 0;
    return column < static_cast<int>(m_columnWidths.size()) ? m_columnWidths[column] : kDefColumnWidth;
}

// A hidden row counts as 0 but keeps its entry in m_rowHeights. Rows past the array have the
// default height.
int CSheetPage::RowHeight(int row) const
{
    if (row < 0)
        return 0;
    if (row < static_cast<int>(m_rows.size()) && m_rows[row] && m_rows[row]->IsHidden())
        return 0;
    return row < static_cast<int>(m_rowHeights.size()) ? m_rowHeights[row] : kDefRowHeight;
}

namespace {
// An explicit size: the last entry set back to the default goes; otherwise the array grows.
bool setSize(std::vector<int>& sizes, int index, int size, int defaultSize)
{
    const int current = index < static_cast<int>(sizes.size()) ? sizes[index] : defaultSize;
    if (current == size)
        return false;
    if (index == static_cast<int>(sizes.size()) - 1 && size == defaultSize) {
        sizes.pop_back();
        return true;
    }
    if (index >= static_cast<int>(sizes.size()))
        sizes.resize(index + 1, defaultSize);
    sizes[index] = size;
    return true;
}
} // namespace

// The range test must come first in the condition, since setSize writes as soon as it is called.
// With redraw false neither the views nor the modified flag hear of the change; Equalize uses this
// to report once at its end.
void CSheetPage::SetColWidth(int column, int width, bool redraw)
{
    if (column < 0 || column >= m_nColumns || !setSize(m_columnWidths, column, width, kDefColumnWidth))
        return;
    if (redraw)
        Changed(kHintSizes, true);
}

void CSheetPage::SetRowHeight(int row, int height, bool redraw)
{
    if (row < 0 || row >= m_nRows || !setSize(m_rowHeights, row, height, kDefRowHeight))
        return;
    if (redraw)
        Changed(kHintSizes, true);
}

int CSheetPage::CellWidth(QPoint cell) const
{
    int width = ColWidth(cell.x());
    if (const CCell6* c = GetCell(cell.x(), cell.y()); c && c->IsMaster())
        for (int i = 1; i < c->MergeColumns(); ++i)
            width += ColWidth(cell.x() + i);
    return width;
}

int CSheetPage::CellHeight(QPoint cell) const
{
    int height = RowHeight(cell.y());
    if (const CCell6* c = GetCell(cell.x(), cell.y()); c && c->IsMaster())
        for (int i = 1; i < c->MergeRows(); ++i)
            height += RowHeight(cell.y() + i);
    return height;
}

int CSheetPage::LeftAreaWidth() const
{
    return ((m_nFlags & kFlagHeadings) ? kRowHeaderWidth : 0) + ((m_nFlags & kFlagBand) ? m_nLeftBandWidth : 0);
}

int CSheetPage::TopAreaHeight() const
{
    return ((m_nFlags & kFlagHeadings) ? kColumnHeaderHeight : 0) + ((m_nFlags & kFlagBand) ? m_nTopBandHeight : 0);
}

void CSheetPage::RecalcFixedEnds()
{
    m_xFixedEnd = LeftAreaWidth();
    for (int c = 0; c < m_nFixedColumns && c < m_nColumns; ++c)
        m_xFixedEnd += ColWidth(c);
    m_yFixedEnd = TopAreaHeight();
    for (int r = 0; r < m_nFixedRows && r < m_nRows; ++r)
        m_yFixedEnd += RowHeight(r);
}

void CSheetPage::RecalcTotals()
{
    m_nTotalWidth = LeftAreaWidth();
    for (int c = 0; c < m_nColumns; ++c)
        m_nTotalWidth += ColWidth(c);
    m_nTotalHeight = TopAreaHeight();
    for (int r = 0; r < m_nRows; ++r)
        m_nTotalHeight += RowHeight(r);
    RecalcFixedEnds();
}

// Fixed columns stay beside the left area, and the scrolled ones follow from m_nLeftColumn on.
// With one fixed column, m_nLeftColumn 4 and all widths 50, column 5 lies 100 right of the left
// area, while column 2 gives kAway.
int CSheetPage::ColumnX(int column) const
{
    int x = LeftAreaWidth();
    if (column < m_nFixedColumns) {
        for (int c = 0; c < column; ++c)
            x += ColWidth(c);
        return x;
    }
    for (int c = 0; c < m_nFixedColumns; ++c)
        x += ColWidth(c);
    if (column < m_nLeftColumn) {
        // A merged block that starts left of the scroll position still shows its visible part.
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
            if (const CCell6* c = GetCell(column, r); c && c->IsMaster() && m_nLeftColumn < column + c->MergeColumns()) {
                // The hidden columns are subtracted: in the same example a block over columns 2 to
                // 5 starts at 50 - 100 = -50 from the left area, which puts its column 4 at 50,
                // where it belongs.
                for (int i = column; i < m_nLeftColumn; ++i)
                    x -= ColWidth(i);
                return x;
            }
        return kAway;
    }
    for (int c = m_nLeftColumn; c < column; ++c)
        x += ColWidth(c);
    return x;
}

// The counterpart of ColumnX for rows; here the search for a merged block goes along the row.
int CSheetPage::RowY(int row) const
{
    int y = TopAreaHeight();
    if (row < m_nFixedRows) {
        for (int r = 0; r < row; ++r)
            y += RowHeight(r);
        return y;
    }
    for (int r = 0; r < m_nFixedRows; ++r)
        y += RowHeight(r);
    if (row < m_nTopRow) {
        // A merged block that starts above the scroll position still shows its visible part.
        for (int c = 0; c < m_nUsedColumns; ++c)
            if (const CCell6* cell = GetCell(c, row); cell && cell->IsMaster() && m_nTopRow < row + cell->MergeRows()) {
                for (int i = row; i < m_nTopRow; ++i)
                    y -= RowHeight(i);
                return y;
            }
        return kAway;
    }
    for (int r = m_nTopRow; r < row; ++r)
        y += RowHeight(r);
    return y;
}

QRect CSheetPage::CellRect(QPoint cell) const
{
    const int x = ColumnX(cell.x());
    const int y = RowY(cell.y());
    if (x == kAway || y == kAway)
        return QRect(x, y, 0, 0);
    int width = ColWidth(cell.x());
    int height = RowHeight(cell.y());
    if (const CCell6* c = GetCell(cell.x(), cell.y()); c && c->IsMaster()) {
        // A block whose master is scrolled out of view starts left of or above the scrolled part
        // (ColumnX and RowY put it there) and keeps its whole size; one that starts in the fixed
        // part leaves out what is scrolled away.
        const bool columnAway = cell.x() >= m_nFixedColumns && cell.x() < m_nLeftColumn;
        const bool rowAway = cell.y() >= m_nFixedRows && cell.y() < m_nTopRow;
        width = 0;
        // With two fixed columns, m_nLeftColumn 4 and a master in column 1 that spans four
        // columns, columns 1 and 4 count while 2 and 3 are left out. With the master in column 2
        // all four would count.
        for (int i = 0; i < c->MergeColumns(); ++i) {
            const int col = cell.x() + i;
            if (columnAway || col < m_nFixedColumns || col >= m_nLeftColumn)
                width += ColWidth(col);
        }
        height = 0;
        for (int i = 0; i < c->MergeRows(); ++i) {
            const int row = cell.y() + i;
            if (rowAway || row < m_nFixedRows || row >= m_nTopRow)
                height += RowHeight(row);
        }
    }
    return QRect(x, y, width, height);
}

// Walks down the rows as they are shown, the fixed ones first, then from the scroll position. A y
// above the first row gives the first row shown, and one below the last gives the page's last row.
// ColumnAtX does the same for x.
int CSheetPage::RowAtY(int y) const
{
    int top = TopAreaHeight();
    for (int r = 0; r < m_nFixedRows && r < m_nRows; ++r) {
        top += RowHeight(r);
        if (y < top)
            return r;
    }
    for (int r = std::max(m_nTopRow, m_nFixedRows); r < m_nRows; ++r) {
        top += RowHeight(r);
        if (y < top)
            return r;
    }
    return m_nRows - 1;
}

int CSheetPage::ColumnAtX(int x) const
{
    int left = LeftAreaWidth();
    for (int c = 0; c < m_nFixedColumns && c < m_nColumns; ++c) {
        left += ColWidth(c);
        if (x < left)
            return c;
    }
    for (int c = std::max(m_nLeftColumn, m_nFixedColumns); c < m_nColumns; ++c) {
        left += ColWidth(c);
        if (x < left)
            return c;
    }
    return m_nColumns - 1;
}

// ---- rows and columns ----

bool CSheetPage::IsFull() const
{
    return std::max(m_nRows, static_cast<int>(m_rows.size())) >= kMaxRows;
}

// Returns -1 when the page is full. Where the index lies past m_rows or m_rowHeights nothing is
// inserted there: a missing entry already means an empty row of default height.
int CSheetPage::InsertRow(int row)
{
    if (IsFull())
        return -1;
    if (row < static_cast<int>(m_rows.size()))
        m_rows.insert(m_rows.begin() + row, nullptr);
    if (row < static_cast<int>(m_rowHeights.size()))
        m_rowHeights.insert(m_rowHeights.begin() + row, kDefRowHeight);
    ++m_nRows;
    Changed(kHintSizes, true);
    return row;
}

int CSheetPage::AppendRow()
{
    if (IsFull())
        return -1;
    ++m_nRows;
    Changed(kHintSizes, true);
    return m_nRows - 1;
}

int CSheetPage::InsertColumn(int column)
{
    if (column < static_cast<int>(m_columnWidths.size()))
        m_columnWidths.insert(m_columnWidths.begin() + column, kDefColumnWidth);
    m_setHandSized.clear();
    // Right of the columns in use no cell moves; the new column is still the one asked for.
    if (column < m_nUsedColumns)
        for (CRow* row : m_rows)
            if (row)
                row->InsertSlot(column);
    ++m_nColumns;
    UpdateUsedColumns();
    Changed(kHintSizes, true);
    return column;
}

int CSheetPage::AppendColumn()
{
    ++m_nColumns;
    Changed(kHintSizes, true);
    return m_nColumns - 1;
}

void CSheetPage::DeleteRow(int row)
{
    if (row < 0 || row >= m_nRows || m_nRows == 1)
        return;
    // Merged blocks that touch the row are dissolved while the distances in their cells still
    // match the positions; after the erase GetMasterCell could land on the wrong cell.
    UnmergeRow(row);
    if (row < static_cast<int>(m_rowHeights.size()))
        m_rowHeights.erase(m_rowHeights.begin() + row);
    if (row < static_cast<int>(m_rows.size())) {
        delete m_rows[row];
        m_rows.erase(m_rows.begin() + row);
        while (!m_rows.empty() && !m_rows.back())
            m_rows.pop_back();
    }
    --m_nRows;
    m_rowBreaks.erase(row);
    ClampSelection();
    Changed(kHintSizes, true);
    Changed(kHintRowCount);
}

// Keeps to the order of DeleteRow: unmerge, remove, count, clamp the selection, and only then tell
// the views.
void CSheetPage::DeleteColumn(int column)
{
    if (column < 0 || column >= m_nColumns || m_nColumns == 1)
        return;
    UnmergeColumn(column);
    if (column < static_cast<int>(m_columnWidths.size()))
        m_columnWidths.erase(m_columnWidths.begin() + column);
    m_setHandSized.clear();
    for (CRow* row : m_rows)
        if (row)
            row->RemoveSlot(column);
    --m_nColumns;
    UpdateUsedColumns();
    ClampSelection();
    Changed(kHintSizes, true);
    Changed(kHintColumnCount);
}

// Dissolves each merged block that has a cell in the row, also when its master lies in another
// row. Unmerging clears the block's other cells as well, so the loop does not meet the same block
// twice.
void CSheetPage::UnmergeRow(int row)
{
    for (int c = 0; c < m_nUsedColumns; ++c) {
        QPoint p(c, row);
        if (CCell6* cell = GetCell(c, row); cell && (cell->IsMaster() || cell->IsCovered())) {
            GetMasterCell(p);
            UnmergeCells(p.x(), p.y());
        }
    }
}

void CSheetPage::UnmergeColumn(int column)
{
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        QPoint p(column, r);
        if (CCell6* cell = GetCell(column, r); cell && (cell->IsMaster() || cell->IsCovered())) {
            GetMasterCell(p);
            UnmergeCells(p.x(), p.y());
        }
    }
}

// The first cell becomes the master and holds the span, each other cell its distance from the
// master: for 3 columns by 2 rows the master holds 3 and 2, the last cell 2 and 1. Present merge
// data is overwritten, so CanMerge has to be asked before.
void CSheetPage::MergeCells(int column, int row, int columns, int rows)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            GetCellGrow(QPoint(column + c, row + r))
                ->SetMerge(r == 0 && c == 0, r == 0 && c == 0 ? columns : c, r == 0 && c == 0 ? rows : r);
}

void CSheetPage::UnmergeCells(int column, int row)
{
    CCell6* master = GetCell(column, row);
    if (!master || !master->IsMaster())
        return;
    // The span is copied first, because the first step of the loop clears the master's own
    // m_wMerge.
    const int columns = master->MergeColumns(), rows = master->MergeRows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (CCell6* cell = GetCell(column + c, row + r))
                cell->m_wMerge = 0;
}

// ---- blocks ----

namespace {
template <class F>
void eachCell(CSheetPage& page, const QRect& block, F f)
{
    for (int r = block.top(); r <= block.bottom(); ++r)
        for (int c = block.left(); c <= block.right(); ++c)
            f(c, r);
}
} // namespace

// Has to run before the change, since it records the cells as they are. GetCell is used so that
// recording creates no cell: a missing one is handed over as null.
void CSheetPage::RecordForUndo(const QRect& block)
{
    if (!m_pDoc)
        return;
    CSheetUndo& undo = m_pDoc->m_undo;
    undo.BeginCellStep(this);
    for (int c = block.left(); c <= block.right(); ++c)
        for (int r = block.top(); r <= block.bottom(); ++r)
            undo.RecordCell(GetCell(c, r), c, r);
}

void CSheetPage::SetBkColor(const QRect& block, COLORREF colour, bool undo)
{
    if (undo)
        RecordForUndo(block);
    eachCell(*this, block, [&](int c, int r) { GetCellGrow(QPoint(c, r))->SetBkColor(colour, m_pDoc); });
}

// 0xFFFFFFFF asks for the standard colour. The stripe follows the row's index on the page, not its
// place in the block: odd indexes get first, even ones second, so adjoining blocks stay in step.
void CSheetPage::Stripe(const QRect& block, COLORREF first, COLORREF second)
{
    if (first == 0xFFFFFFFF)
        first = SheetStdColor(3);
    if (second == 0xFFFFFFFF)
        second = SheetStdColor(2);
    eachCell(*this, block, [&](int c, int r) { GetCellGrow(QPoint(c, r))->SetBkColor(r % 2 ? first : second, m_pDoc); });
}

void CSheetPage::SetBorder(const QRect& block, const CELL_SET_BORDER& request, bool undo)
{
    if (undo)
        RecordForUndo(block);
    eachCell(*this, block, [&](int c, int r) {
        CELL_SET_BORDER each = request;
        // The edges are worked out for each cell, whatever the caller set under 0xF00: in a block
        // of 3 by 3 the top left cell gets LeftEdge and TopEdge, the middle one none; a block of
        // one cell gets all four.
        each.flags &= ~DWORD(0xF00);
        if (c == block.left())
            each.flags |= CELL_SET_BORDER::LeftEdge;
        if (r == block.top())
            each.flags |= CELL_SET_BORDER::TopEdge;
        if (c == block.right())
            each.flags |= CELL_SET_BORDER::RightEdge;
        if (r == block.bottom())
            each.flags |= CELL_SET_BORDER::BottomEdge;
        CCell6* cell = GetCellGrow(QPoint(c, r));
        // A merged block is drawn by its master: its far edges are the block's when its span
        // reaches them.
        if (cell->IsMaster()) {
            if (r + cell->MergeRows() - 1 >= block.bottom())
                each.flags |= CELL_SET_BORDER::BottomEdge;
            if (c + cell->MergeColumns() - 1 >= block.right())
                each.flags |= CELL_SET_BORDER::RightEdge;
        }
        cell->SetBorder(each, m_pDoc);
    });
}

void CSheetPage::SetMultiline(const QRect& block, bool on)
{
    eachCell(*this, block, [&](int c, int r) {
        CCell6* cell = on ? GetCellGrow(QPoint(c, r)) : GetCell(c, r);
        if (cell)
            cell->SetMultiline(on);
    });
}

void CSheetPage::SetAlign(const QRect& block, int kind)
{
    eachCell(*this, block, [&](int c, int r) {
        // Kind 1 is what GetAlign reports for a missing cell, so setting it creates none.
        CCell6* cell = kind != 1 ? GetCellGrow(QPoint(c, r)) : GetCell(c, r);
        if (cell)
            cell->SetAlign(kind);
    });
}

// Replaces the whole format word, so flags not asked for are lost: horizontal 1 and vertical 1
// without wrap give kFmtCenter, kFmtVCenter and kFmtSingleLine. The document counts as modified
// only if some cell's word differed.
void CSheetPage::SetFormat(const QRect& block, int horizontal, int vertical, bool wrap)
{
    WORD format = horizontal == 1 ? kFmtCenter : horizontal == 2 ? kFmtRight : 0;
    if (vertical == 1)
        format |= kFmtVCenter | kFmtSingleLine;
    else if (vertical == 2)
        format |= kFmtBottom;
    if (wrap)
        format |= kFmtWrap;
    bool changed = false;
    eachCell(*this, block, [&](int c, int r) {
        CCell6* cell = GetCellGrow(QPoint(c, r));
        if (cell->m_wFormat != format) {
            cell->m_wFormat = format;
            changed = true;
        }
    });
    if (changed && m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

int CSheetPage::GetAlign(int column, int row) const
{
    const CCell6* cell = GetCell(column, row);
    if (!cell)
        return 1;
    return cell->CheckAlign(2) ? 2 : cell->CheckAlign(3) ? 3 : 1;
}

void CSheetPage::ClearCells(const QRect& block)
{
    // DeleteCell looks each cell up again, which matters because rows can be freed and m_rows
    // shortened while the loop runs. A master in the block takes the merge off cells outside it
    // too.
    eachCell(*this, block, [&](int c, int r) { DeleteCell(c, r); });
}

bool CSheetPage::FindInCell(int column, int row, const QString& text, bool matchCase) const
{
    const CCell6* cell = GetCell(column, row);
    return cell && cell->Find(text, matchCase) >= 0;
}

bool CSheetPage::ReplaceInCell(int column, int row, const QString& text, const QString& replacement, bool matchCase)
{
    CCell6* cell = GetCell(column, row);
    return cell && cell->Replace(text, replacement, matchCase);
}

void CSheetPage::ReplaceAll(const QString& text, const QString& replacement, bool matchCase)
{
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        for (int c = 0; c < m_nUsedColumns; ++c)
            ReplaceInCell(c, r, text, replacement, matchCase);
}

// The value 2 in type fits the columns, 1 the rows. Columns come first because CalcHeight is given
// the width the cell then has.
void CSheetPage::AutoFit(const QRect& block, int type)
{
    // Each cell is measured with its own font (CCell6::CalcWidth, CalcHeight).
    bool widths = false;
    if (type & 2) {
        for (int c = block.left(); c <= block.right(); ++c) {
            int width = 0;
            // Merged cells are left out here, or a long text over several columns would widen the
            // first one alone.
            for (int r = block.top(); r <= block.bottom() && r < static_cast<int>(m_rows.size()); ++r)
                if (const CCell6* cell = GetCell(c, r); cell && !cell->IsCovered() && !cell->IsMaster())
                    width = std::max(width, cell->CalcWidth(*this, m_pDoc, c));
            if (width > 0 && width != ColWidth(c)) {
                SetColWidth(c, width, true);
                widths = true;
            }
        }
        // A merged block widens all its columns step by step until its text fits.
        for (int r = block.top(); r <= block.bottom() && r < static_cast<int>(m_rows.size()); ++r)
            for (int c = block.left(); c <= block.right(); ++c) {
                const CCell6* cell = GetCell(c, r);
                if (!cell || !cell->IsMaster())
                    continue;
                const int needed = cell->CalcWidth(*this, m_pDoc, c);
                const int last = std::min(m_nColumns - 1, c + std::max(1, cell->MergeColumns()) - 1);
                // Each round adds 5 to every column of the block: three columns with 100 in all
                // and 130 needed take two rounds, 115 and then 130. The guard ends the loop when
                // there is no column to widen, as for a block that starts past the page's last
                // column.
                for (int guard = 0; CellWidth(QPoint(c, r)) < needed && guard < 10000; ++guard) {
                    for (int k = c; k <= last; ++k)
                        SetColWidth(k, ColWidth(k) + 5, true);
                    widths = true;
                }
            }
    }
    if (type & 1)
        for (int r = block.top(); r <= block.bottom() && r < static_cast<int>(m_rows.size()); ++r) {
            // The height all the row's cells need, each in its own (merged) width.
            const CRow* row = m_rows[r];
            int height = 0;
            for (int c = 0; row && c < static_cast<int>(row->m_cells.size()); ++c)
                if (const CCell6* cell = row->m_cells[c])
                    height = std::max(height, cell->CalcHeight(m_pDoc, CellWidth(QPoint(c, r))));
            if (height > 0 && height != RowHeight(r)) {
                SetRowHeight(r, height, true);
                if (m_pDoc)
                    m_pDoc->SetModifiedFlag(TRUE);
            }
        }
    if (widths)
        Changed(kHintSizes);
}

void CSheetPage::Equalize(const QRect& block, int type)
{
    // Every column (row) of the block takes the largest size among them, a hidden one too.
    bool changed = false;
    // Sizes go in without a notice each, and one Changed follows at the end. Widths of 40, 0 and
    // 90 all become 90; if the largest is 0, nothing is visible to go by and all stay.
    const auto equalize = [&](int first, int last, auto size, auto setSize) {
        int largest = -32767;
        for (int i = first; i <= last; ++i)
            largest = std::max(largest, size(i));
        if (largest <= 0)
            return;
        for (int i = first; i <= last; ++i)
            if (size(i) != largest) {
                setSize(i, largest);
                changed = true;
            }
    };
    if (type & 2)
        equalize(
            block.left(), block.right(), [this](int c) { return ColWidth(c); },
            [this](int c, int w) { SetColWidth(c, w, false); });
    if (type & 1)
        equalize(
            block.top(), block.bottom(), [this](int r) { return RowHeight(r); },
            [this](int r, int h) { SetRowHeight(r, h, false); });
    if (changed)
        Changed(kHintSizes, true);
}

// The width 0 takes the place of the former one, so ShowColumn can only bring back the default.
// The views are not told here.
void CSheetPage::HideColumn(int column)
{
    if (column >= 0 && column < m_nColumns) {
        if (column >= static_cast<int>(m_columnWidths.size()))
            m_columnWidths.resize(column + 1, kDefColumnWidth);
        m_columnWidths[column] = 0;
    }
}

void CSheetPage::ShowColumn(int column)
{
    if (column >= 0 && column < static_cast<int>(m_columnWidths.size()) && m_columnWidths[column] < kMinVisible)
        m_columnWidths[column] = kDefColumnWidth;
}

void CSheetPage::HideRow(int row)
{
    if (row >= 0 && row < m_nRows) {
        if (row >= static_cast<int>(m_rowHeights.size()))
            m_rowHeights.resize(row + 1, kDefRowHeight);
        m_rowHeights[row] = 0;
    }
}

// Changes the stored height only; a row hidden through its own mark (CRow::IsHidden) still has
// height 0 in RowHeight.
void CSheetPage::ShowRow(int row, int height)
{
    if (row >= 0 && row < static_cast<int>(m_rowHeights.size()) && m_rowHeights[row] < kMinVisible)
        m_rowHeights[row] = height > 0 ? height : kDefRowHeight;
}

// A group needs a first and a last row, hence at least two. Levels start at 1 here, and sixteen of
// them with two bits each fill 32 bits.
void CSheetPage::LeftGroup(int first, int count, int level)
{
    // Two bits a level in each row's word: 1 the group's first row, 2 an inner one, 3 its last.
    if (count < 2 || first < 0 || level < 1 || level > 16 || qint64(first) + count > kMaxRows)
        return;
    if (static_cast<int>(m_leftGroups.size()) < first + count)
        m_leftGroups.resize(first + count, 0);
    const int shift = level * 2 - 2;
    for (int i = 0; i < count; ++i) {
        const unsigned place = i == 0 ? 1 : i == count - 1 ? 3 : 2;
        // The level's old bits are cleared before the new ones go in, so a row can be grouped
        // anew: at level 2 the shift is 2, and three rows get 4, 8 and 12 while other levels stay.
        m_leftGroups[first + i] = (m_leftGroups[first + i] & ~(3u << shift)) | (place << shift);
    }
    if (level > m_nGroupLevels) {
        m_nGroupLevels = level;
        m_nLeftBandWidth = level * 16;
    }
}

// The cell takes ownership of the data and frees what it held before, so the caller must not
// delete it. The cell is created even for null.
void CSheetPage::SetCellUserData(QPoint cell, CObject* data)
{
    GetCellGrow(cell)->m_pUserData.reset(data);
}

// With kFlagUserDataRow the data is looked up in column 0 of the current row, whichever column is
// current.
CObject* CSheetPage::GetCurrentCellUserData() const
{
    const CCell6* cell = GetCell((m_nFlags & kFlagUserDataRow) ? 0 : m_nCurColumn, m_nCurRow);
    return cell ? cell->m_pUserData.get() : nullptr;
}

bool CSheetPage::CanMerge(int column, int row, int columns, int rows) const
{
    for (int r = row; r < row + rows; ++r)
        for (int c = column; c < column + columns; ++c)
            if (const CCell6* cell = GetCell(c, r); cell && (cell->IsMaster() || cell->IsCovered()))
                return false;
    return true;
}

void CSheetPage::SetDataType(const QRect& block, VARTYPE type, DWORD pattern)
{
    eachCell(*this, block, [&](int c, int r) { GetCellGrow(QPoint(c, r))->ChangeTypeAndPattern(type, pattern); });
    if (m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CSheetPage::Select(const QRect& block)
{
    // The widest kind is tested first: on a page of 5 columns and 10 rows, columns 0 to 4 with
    // rows 2 and 3 make selRows. On a page of one cell that cell gives selAll, not selCell.
    const bool allColumns = block.left() == 0 && block.left() + block.width() == m_nColumns;
    const bool allRows = block.top() == 0 && block.top() + block.height() == m_nRows;
    m_rcSel = block;
    if (allColumns && allRows)
        m_nSelType = selAll;
    else if (allColumns)
        m_nSelType = selRows;
    else if (allRows)
        m_nSelType = selColumns;
    else if (block.width() == 1 && block.height() == 1)
        m_nSelType = selCell;
    else
        m_nSelType = selBlock;
    // The current cell goes to the block's first cell, as a view moves it to a single cell.
    m_nCurColumn = block.left();
    m_nCurRow = block.top();
    Changed(kHintRedraw);
}

void CSheetPage::GroupRows(int first, int count, int level)
{
    // Sixteen levels fit the row's entries; others would write past them.
    if (count <= 0 || first < 0 || level < 0 || level > 15 || qint64(first) + count > kMaxRows)
        return;
    m_nFlags |= kFlagBand;
    for (int i = 0; i < count; ++i) {
        CRow* row = GetRowGrow(first + i);
        const quint64 place = i == 0 ? 1 : i == count - 1 ? 3 : 2;
        // Four bits a level, the third of them set for each row of a group: three rows at level 1
        // add 0x50, 0x60 and 0x70, and m_groupRest holds 3, 2 and 1. Level 15 shifts by 60, so
        // place has to be 64 bits wide.
        row->m_groups |= (place | 0x4) << (4 * level);
        row->m_groupRest[level] = count - i;
    }
    m_nGroupLevels = std::max(m_nGroupLevels, level + 1);
    m_nLeftBandWidth = std::max(m_nLeftBandWidth, (level + 2) * 16);
}

// Whole rows and columns take their extent from the page's present counts, not from m_rcSel, so
// they still reach the edge after an insertion. A single cell is the current cell, whatever
// m_rcSel holds.
QRect CSheetPage::GetSelRect() const
{
    switch (m_nSelType) {
    case selRows: return QRect(QPoint(0, m_rcSel.top()), QPoint(m_nColumns - 1, m_rcSel.bottom()));
    case selColumns: return QRect(QPoint(m_rcSel.left(), 0), QPoint(m_rcSel.right(), m_nRows - 1));
    case selAll: return QRect(0, 0, m_nColumns, m_nRows);
    case selBlock: return m_rcSel;
    default: return QRect(m_nCurColumn, m_nCurRow, 1, 1);
    }
}

// Both counts must be at least 1, as std::clamp is undefined when the upper bound is below the
// lower. A selection wholly outside the page falls back to the current cell.
void CSheetPage::ClampSelection()
{
    m_nCurColumn = std::clamp(m_nCurColumn, 0, m_nColumns - 1);
    m_nCurRow = std::clamp(m_nCurRow, 0, m_nRows - 1);
    if (m_nSelType != selCell) {
        m_rcSel = m_rcSel.intersected(QRect(0, 0, m_nColumns, m_nRows));
        if (m_rcSel.isEmpty())
            m_nSelType = selCell;
    }
    m_nLeftColumn = std::clamp(m_nLeftColumn, 0, m_nColumns - 1);
    m_nTopRow = std::clamp(m_nTopRow, 0, m_nRows - 1);
}

void CSheetPage::Recalc()
{
    // Without an engine every formula would turn into an error value: the results stay.
    if (!m_pDoc || m_pDoc->m_bEditMode || !m_pDoc->HasEngine())
        return;
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        if (!m_rows[r])
            continue;
        for (int c = 0; c < m_nUsedColumns; ++c)
            if (CCell6* cell = GetCell(c, r))
                cell->Calculate(m_pDoc);
    }
    // kHintRedraw reaches the views even when this page is not the current one, and the modified
    // flag stays as it was.
    Changed(kHintRedraw);
}

// ---- stored form ----

namespace {

// Each key goes out with a second number, here 0, which readSet reads and drops; both must keep to
// pairs or what follows is misread.
void writeSet(CArchive& ar, const std::set<long>& set)
{
    ar.WriteCount(static_cast<DWORD>(set.size()));
    for (long key : set)
        ar << static_cast<DWORD>(key) << DWORD(0);
}

void readSet(CArchive& ar, std::set<long>& set)
{
    const DWORD count = ar.ReadCount(8);
    for (DWORD i = 0; i < count; ++i) {
        DWORD key, value;
        ar >> key >> value;
        set.insert(static_cast<LONG>(key));
    }
}

void writeInts(CArchive& ar, const std::vector<int>& ints)
{
    ar.WriteCount(static_cast<DWORD>(ints.size()));
    for (int v : ints)
        ar << static_cast<LONG>(v);
}

// The limit is tested before memory is taken for the count. A negative size becomes 0, as for a
// hidden column or row.
void readInts(CArchive& ar, std::vector<int>& ints, DWORD limit)
{
    const DWORD count = ar.ReadCount(4);
    if (count > limit)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("%1 sizes").arg(count));
    ints.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        LONG v;
        ar >> v;
        ints[i] = std::max<LONG>(v, 0);
    }
}

} // namespace

// Writing and loading must go through the same fields in the same order. If loading throws, the
// page is left partly filled.
void CSheetPage::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strName << m_strCaption << static_cast<LONG>(m_nColumns) << static_cast<LONG>(m_nRows)
           << static_cast<LONG>(m_nFlags) << kPageMarker1;
        writeSet(ar, m_rowBreaks);
        writeSet(ar, m_columnBreaks);
        ar << kPageMarker2;
        // Right and bottom are stored one past the end, while QRect's own are the last inside:
        // titles over columns 0 to 2 store 0 and 3, and loading takes 1 off again.
        ar << LONG(m_rcPrintTitles.left()) << LONG(m_rcPrintTitles.top())
           << LONG(m_rcPrintTitles.left() + m_rcPrintTitles.width())
           << LONG(m_rcPrintTitles.top() + m_rcPrintTitles.height()) << DWORD(0);
        ar << DWORD(m_pictures.size());
        for (const auto& [key, picture] : m_pictures) {
            // The width is negated for a picture behind the cells.
            ar << DWORD(key & 0xFFFF) << DWORD(key >> 16) << LONG(picture.behind ? -picture.width : picture.width)
               << LONG(picture.height) << kPictureMarker;
            picture.Write(ar);
        }
        ar << DWORD(0) << DWORD(0) << DWORD(0);
        writeInts(ar, m_columnWidths);
        writeInts(ar, m_rowHeights);
        ar.WriteCount(static_cast<DWORD>(m_rows.size()));
        for (CRow* row : m_rows)
            ar.WriteObject(row);
        WritePageSetup(ar, m_pPageSetup.get());
        return;
    }
    // Frees the present rows before m_rows is assigned below, which would otherwise lose the
    // pointers.
    Clear();
    LONG columns, rows, flags;
    DWORD marker;
    ar >> m_strName >> m_strCaption >> columns >> rows >> flags >> marker;
    if (columns < 1 || columns > kMaxColumns || rows < 1 || rows > kMaxRows)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("page of %1 x %2").arg(columns).arg(rows));
    m_nColumns = columns;
    m_nRows = rows;
    m_nFlags = flags;
    DWORD pictures = 0;
    // The value after the flags decides on the layout: without the first mark there are no break
    // sets or titles, and the picture count follows directly.
    if (marker == kPageMarker1) {
        readSet(ar, m_rowBreaks);
        readSet(ar, m_columnBreaks);
        ar >> marker;
        if (marker == kPageMarker2) {
            LONG l, t, r, b;
            DWORD reserved;
            ar >> l >> t >> r >> b >> reserved;
            m_rcPrintTitles = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        }
        ar >> pictures;
    } else {
        ar >> pictures;
    }
    m_pictures.clear();
    for (DWORD i = 0; i < pictures; ++i) {
        DWORD column, row, tag;
        LONG width, height;
        ar >> column >> row >> width >> height >> tag;
        // A record without its picture is dropped, as is one whose bytes are no image.
        CPagePicture picture;
        // The order of the tests matters: Read is tried only behind the right mark, and the
        // position is checked after it, so that the bytes of a picture with a bad position are
        // consumed and the next record starts in the right place.
        if (tag != kPictureMarker || !picture.Read(ar) || column >= DWORD(kMaxColumns) || row >= DWORD(kMaxRows))
            continue;
        picture.behind = width < 0;
        picture.width = width < 0 ? -width : width;
        picture.height = height;
        m_pictures[CSheetUndo::Key(int(column), int(row))] = std::move(picture);
    }
    DWORD reserved;
    ar >> reserved >> reserved >> reserved;
    readInts(ar, m_columnWidths, kMaxColumns);
    readInts(ar, m_rowHeights, kMaxRows);
    const DWORD count = ar.ReadCount(2);
    if (count > static_cast<DWORD>(kMaxRows))
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("%1 rows").arg(count));
    // As in CRow::Serialize, nulls come first, so Clear can free what was read if a later row
    // throws.
    m_rows.assign(count, nullptr);
    for (DWORD i = 0; i < count; ++i)
        m_rows[i] = static_cast<CRow*>(ar.ReadNewObject(RUNTIME_CLASS(CRow)));
    m_pPageSetup = ReadPageSetup(ar);
    // Neither the used columns nor the totals are stored; both follow from the rows and sizes and
    // so come last.
    UpdateUsedColumns();
    RecalcTotals();
}
