/*
 * Holds the cells of a dialog's grid and answers the base grid's questions about them, such as
 * type, text, colours and allowed characters. Cells live in a sparse map keyed by column and row,
 * and a place without a cell is answered as an empty label. An edit is stored in the cell first;
 * then a cell without a data source fires an event on the item, while one with a data source is
 * written back through bindCell. Inserting and deleting rows or columns moves the cell objects
 * between map keys, so their order of moves matters. The drop-down list gets its size, columns and
 * rows by firing a custom bind event whose handler fills in the answer. Much of the code also runs
 * without a window or an item and then skips the parts that need one.
 */
#include "dialogs/items/gridcells.h"

#include "base/foundation/datetext.h"
#include "base/foundation/numbers.h"
#include "base/foundation/patterns.h"
#include "base/grids/typedgrid.h"
#include "dialogs/dialogids.h"
#include "dialogs/items/griditem.h"
#include "platform/com/errorinfo.h"
#include "platform/core/context.h"
#include "platform/core/lcid.h"
#include "platform/core/safearray.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Cells of these types can hold various data types, so SetDataType picks their default by data
// type, and GetCellData leaves their value to be taken as text.
bool IsTextType(int type)
{
    return type == gctLabel || type == gctEditor || type == gctSelector;
}

bool IsNegative(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I4: return v.lVal < 0;
    case VT_R8: return v.dblVal < 0.0;
    case VT_CY: return v.cyVal.int64 < 0;
    default: return false;
    }
}

// The last scroll positions reported, shared by every grid of the context so that one row is
// announced once.
struct GridScrollReported {
    // No row or column has the index -1, so the first report of position 0 still counts as a
    // change.
    int topRow = -1;
    int firstColumn = -1;
};

} // namespace

// ---- the cell ----

void CDlgGridCell::SetType(int type)
{
    // Setting the same type again keeps the value; a new type replaces it with that type's
    // default.
    if (type == m_nType)
        return;
    m_nType = type;
    m_varValue = GridCellTypeDefault(type);
}

void CDlgGridCell::SetDataType(VARTYPE vt)
{
    // The old value goes before the check, so a refused data type leaves the cell Empty.
    m_varValue = COleVariant();
    bool fits = false;
    switch (m_nType) {
    case gctDate: fits = vt == VT_DATE; break;
    case gctButton: fits = vt == VT_EMPTY; break;
    case gctCheck:
    case gctRadio: fits = vt == VT_BOOL; break;
    case gctCombo: fits = vt == VT_I4; break;
    default: fits = vt != VT_BOOL; break;
    }
    if (!fits)
        ThrowDialogError(DLG_E_CELL_DATA_TYPE);
    m_varValue = IsTextType(m_nType) ? GridDataTypeDefault(vt) : GridCellTypeDefault(m_nType);
}

void CDlgGridCell::SetValue(const VARIANT& value)
{
    VARTYPE target = VT_EMPTY;
    switch (m_nType) {
    case gctDate: target = VT_DATE; break;
    case gctButton: ThrowDialogError(DLG_E_CELL_DATA_TYPE);
    case gctCheck:
    case gctRadio: target = VT_BOOL; break;
    case gctCombo: target = VT_I4; break;
    // Other cells keep the data type they have: the text "12" put into a VT_I4 cell is stored as
    // the number 12.
    default: target = m_varValue.vt; break;
    }
    // Converted into a separate variant, so a value that is refused leaves the cell as it was.
    COleVariant converted;
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, target)))
        ThrowDialogError(DLG_E_CELL_DATA_TYPE);
    // A combo value counts its entries from 1, and 0 means that nothing is chosen, so both 0 and
    // the count itself are valid.
    if (m_nType == gctCombo && (converted.lVal < 0 || converted.lVal > ComboItemCount()))
        ThrowDialogError(DLG_E_INVALID_VALUE);
    m_varValue = converted;
}

void CDlgGridCell::SetComboContents(const QString& text)
{
    if (m_nType != gctCombo)
        ThrowDialogError(DLG_E_CELL_NOT_COMBO);
    m_strComboContents = text;
    // The old number would point at a different entry of the new list, so the choice is dropped.
    m_varValue = COleVariant(LONG(0));
}

QString CDlgGridCell::GetText() const
{
    const VARIANT& v = m_varValue;
    switch (v.vt) {
    case VT_I4:
        if (m_nType == gctCombo) {
            const QStringList items = m_strComboContents.split(u'|');
            // With "red|green|blue" the value 2 gives "green", while 0 or 4 gives an empty text.
            return v.lVal > 0 && v.lVal <= items.size() ? items.at(v.lVal - 1) : QString();
        }
        return QString::number(v.lVal);
    case VT_R8: return CNumPattern(m_strFormat).Format(v.dblVal);
    case VT_CY: return CNumPattern(m_strFormat).Format(COleCurrency(v.cyVal));
    // Date 0 stands for no date and is shown blank; SetEditedText stores the same 0 for text it
    // cannot read.
    case VT_DATE: return v.date == 0 ? QString() : extFormatDateTimeFormat(m_strFormat, COleDateTime(v.date));
    case VT_BSTR: return BstrToQString(v.bstrVal);
    default: return QString();
    }
}

COLORREF CDlgGridCell::GetShownForeColor() const
{
    // Red needs both a negative value and a format that asks for it; otherwise the cell's own
    // colour applies.
    if (IsNegative(m_varValue) && CNumPattern(m_strFormat).IsNegativeRed())
        return RGB(255, 0, 0);
    return m_clrFore;
}

void CDlgGridCell::CopyAttributes(const CDlgGridCell& source)
{
    // The type must come first, because SetDataType checks the data type against it. Just the kind
    // of the value is taken over: a source cell holding the number 5 gives a cell of the same type
    // with its default value.
    SetType(source.m_nType);
    SetDataType(source.m_varValue.vt);
    m_strFormat = source.m_strFormat;
    m_strDataSource = source.m_strDataSource;
    m_strDataSourceCheck = source.m_strDataSourceCheck;
    if (m_nType == gctCombo)
        m_strComboContents = source.m_strComboContents;
    m_clrBack = source.m_clrBack;
    m_clrFore = source.m_clrFore;
    m_nAlign = source.m_nAlign;
}

// ---- the control ----

BEGIN_MESSAGE_MAP(CDlgGridControl, CGridControl)
ON_CONTROL(GN_TEXTCHANGED, IDC_GRID_EDIT, OnEditTextChanged)
END_MESSAGE_MAP()

CDlgGridControl::CDlgGridControl()
{
    m_ptEdit = QPoint(-1, -1);
}

CDlgGridControl::~CDlgGridControl()
{
    // The list's signal handlers capture this control, so the list window is destroyed here and
    // not left to its parent.
    delete m_pDropHolder.data();
    m_mapCells.clear();
}

void CDlgGridControl::DrawDesignPicture(QPainter* dc, const QRect& rect)
{
    CalcHeaderWidth();
    SetupSizes();
    // The translation and the clip set below are undone by restore, so the caller's painter comes
    // back unchanged.
    dc->save();
    // With rows the grid draws from its own corner, clipped to the rectangle.
    if (m_sizeGrid.cy > 0) {
        dc->translate(rect.topLeft());
        dc->setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip);
    }
    if (!GetSafeHwnd())
        CreateWindowlessInfo();
    DrawWindowlessControl(dc, m_sizeGrid.cy > 0 ? QRect(QPoint(0, 0), rect.size()) : rect);
    DrawWindowlessScrollBars(dc, rect);
    dc->restore();
}

// Looks without creating: the answers to the base grid use it, so painting does not fill the map
// with empty cells.
CDlgGridCell* CDlgGridControl::FindCell(int col, int row) const
{
    const auto it = m_mapCells.find(CellKey(col, row));
    return it == m_mapCells.end() ? nullptr : it->second.get();
}

CDlgGridCell* CDlgGridControl::GetCell(int col, int row)
{
    // The subscript adds an empty entry for a new key, which is then given a fresh cell. Callers
    // get a pointer that stays valid until the entry is erased or moved, and the map keeps the
    // ownership.
    auto& cell = m_mapCells[CellKey(col, row)];
    if (!cell)
        cell = std::make_unique<CDlgGridCell>();
    return cell.get();
}

// Takes ownership of the cell. The old entry is erased even when the new cell is null, which is
// how a place is emptied. With keepOld the old cell is released and not destroyed, for the case
// that another entry already owns it.
void CDlgGridControl::PutCell(int col, int row, CDlgGridCell* cell, bool keepOld)
{
    const DWORD key = CellKey(col, row);
    if (auto it = m_mapCells.find(key); it != m_mapCells.end()) {
        if (keepOld)
            (void)it->second.release();
        m_mapCells.erase(it);
    }
    if (cell)
        m_mapCells[key].reset(cell);
}

void CDlgGridControl::moveCell(int fromCol, int fromRow, int toCol, int toRow)
{
    CDlgGridCell* cell = FindCell(fromCol, fromRow);
    // The target takes the cell first, destroying what it held, so for a moment two entries own
    // the same object; the next call releases the source without deleting it. The two places must
    // therefore differ. An empty source empties the target.
    PutCell(toCol, toRow, cell, false);
    if (cell)
        PutCell(fromCol, fromRow, nullptr, true);
}

void CDlgGridControl::ClearCells()
{
    m_mapCells.clear();
    m_mapCaptions.clear();
    m_arrColumnWidths.clear();
    // Reported last, when the widths are already gone. The grid's row and column counts are not
    // changed here.
    OnColumnsChanged();
}

void CDlgGridControl::Repaint()
{
    if (widget())
        InvalidateGrid();
}

// ---- answers to the base grid ----

GridCellType CDlgGridControl::GetCellType(QPoint pt) const
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    return cell ? GridCellType(cell->m_nType) : gctLabel;
}

QString CDlgGridControl::GetCellText(QPoint pt)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    return cell ? cell->GetText() : QString();
}

GridAlignType CDlgGridControl::GetCellAlign(QPoint pt)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    return cell ? GridAlignType(cell->m_nAlign) : gaLeft;
}

void CDlgGridControl::SetCellText(QPoint pt, const QString& text)
{
    CloseDropList();
    // The value has to be in the cell before bindCell runs, since the item is given nothing but
    // the coordinates.
    SetEditedText(*GetCell(pt.x(), pt.y()), text, pt.x(), pt.y());
    bindCell(pt.x(), pt.y());
}

void CDlgGridControl::SetCellData(QPoint pt, const COleVariant& value)
{
    SetEditedValue(*GetCell(pt.x(), pt.y()), value, pt.x(), pt.y());
    bindCell(pt.x(), pt.y());
}

void CDlgGridControl::bindCell(int col, int row, bool voidValue)
{
    if (!m_pItem)
        return;
    try {
        if (voidValue)
            m_pItem->BindVoidCell(col, row);
        else
            m_pItem->BindBackCell(col, row);
    } catch (const COleDispatchException& e) {
        // While FlushEdit runs, the error goes on to its caller. Otherwise it is shown to the user
        // and ends here.
        if (m_bScriptCommit)
            throw;
        AfxMessageBox(e.m_strDescription, MB_ICONWARNING);
    }
}

void CDlgGridControl::GetCellData(QPoint pt, COleVariant& value)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    if (!cell) {
        value = COleVariant();
        return;
    }
    // For text types the caller's variant is left as it was passed in.
    if (!IsTextType(cell->m_nType))
        value = cell->m_varValue;
}

COLORREF CDlgGridControl::GetCellBkColor(QPoint pt)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    return cell ? cell->m_clrBack : COLORREF(-1);
}

COLORREF CDlgGridControl::GetCellForeColor(QPoint pt)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    return cell ? cell->GetShownForeColor() : COLORREF(-1);
}

void CDlgGridControl::SetupComboBox(QPoint pt, CGridListBox& list)
{
    list.ResetContent();
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    if (!cell)
        return;
    const QStringList items = cell->m_strComboContents.split(u'|');
    for (const QString& item : items)
        list.AddString(item);
    // The cell counts from 1 and the list from 0, so the value 2 selects entry 1; with 0 nothing
    // is selected.
    const LONG chosen = cell->m_varValue.vt == VT_I4 ? cell->m_varValue.lVal : 0;
    if (chosen > 0 && chosen <= items.size())
        list.SetCurSel(int(chosen - 1));
}

const char16_t* CDlgGridControl::GetEditorEnabledChars(QPoint pt)
{
    const CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    switch (cell ? cell->m_varValue.vt : VARTYPE(VT_EMPTY)) {
    case VT_I4: return u"-0123456789";
    case VT_R8:
    // Both decimal marks may be typed for money, because SetEditedText turns a comma into a point
    // before it parses.
    case VT_CY: return u" -0123456789,.";
    case VT_DATE: return u" /0123456789:";
    default: return nullptr;
    }
}

QString CDlgGridControl::GetTopHeaderText(int column)
{
    const auto it = m_mapCaptions.find(column);
    return it == m_mapCaptions.end() ? QString() : it->second;
}

void CDlgGridControl::OnPosChanged()
{
    // The list belongs to the cell being left, so it closes before a handler of the event can run.
    CloseDropList();
    if (m_pItem)
        m_pItem->FireEvent(gridOnPosChanged);
}

void CDlgGridControl::OnCellClick(QPoint pt)
{
    CDlgGridCell* cell = FindCell(pt.x(), pt.y());
    if (!cell || !m_pItem)
        return;
    // Positions are counted from 0 in the grid and from 1 in events, with the row first: a click
    // at x 2, y 4 is reported as row 5, column 3.
    const COleVariant row(LONG(pt.y() + 1)), col(LONG(pt.x() + 1));
    switch (cell->m_nType) {
    case gctSelector:
        if (cell->m_strDataSource.isEmpty())
            m_pItem->FireEvent(gridOnCellClick, {row, col});
        else
            bindCell(pt.x(), pt.y(), true);
        break;
    case gctButton: m_pItem->FireEvent(gridOnCellClick, {row, col}); break;
    case gctCheck:
    case gctRadio: {
        // A value that is not a boolean counts as off, so the first click turns it on.
        const bool on = cell->m_varValue.vt == VT_BOOL && cell->m_varValue.boolVal != VARIANT_FALSE;
        // Flipped before the event or the binding, so both find the new state in the cell.
        cell->m_varValue = COleVariant(!on);
        Repaint();
        if (cell->m_strDataSource.isEmpty())
            m_pItem->FireEvent(gridOnCellClick, {row, col});
        else
            bindCell(pt.x(), pt.y());
        break;
    }
    default: break;
    }
}

bool CDlgGridControl::IsEnabled() const
{
    if (widget())
        return CGridControl::IsEnabled();
    // Without a window the item's style decides, and a grid without an item counts as enabled.
    return !m_pItem || !(m_pItem->m_dwStyle & WS_DISABLED_);
}

void CDlgGridControl::OnRightClick()
{
    if (m_pItem)
        m_pItem->FireEvent(gridOnRClick);
}

void CDlgGridControl::OnDoubleClick()
{
    if (m_pItem)
        m_pItem->FireEvent(gridOnDblClick);
}

void CDlgGridControl::OnScrollV(int topRow)
{
    int& last = zemState<GridScrollReported>().topRow;
    // The first argument gives the direction, 1 here and 0 in OnScrollH; the second is the
    // position counted from 1. If another grid has just reported the same row, this one fires
    // nothing.
    if (topRow != last && m_pItem)
        m_pItem->FireEvent(gridOnScroll, {COleVariant(SHORT(1), VT_I2), COleVariant(LONG(topRow + 1))});
    last = topRow;
}

void CDlgGridControl::OnScrollH(int firstColumn)
{
    int& last = zemState<GridScrollReported>().firstColumn;
    if (firstColumn != last && m_pItem)
        m_pItem->FireEvent(gridOnScroll, {COleVariant(SHORT(0), VT_I2), COleVariant(LONG(firstColumn + 1))});
    last = firstColumn;
}

// ---- values from the editor ----

void CDlgGridControl::SetEditedValue(CDlgGridCell& cell, const COleVariant& value, int col, int row)
{
    cell.m_varValue = value;
    // Checks and radios are left out, as OnCellClick fires their event itself. The value is stored
    // without conversion, so the caller must pass the right type.
    if (cell.m_nType == gctEditor || cell.m_nType == gctSelector || cell.m_nType == gctDate || cell.m_nType == gctCombo)
        NotifyChanged(cell, col, row);
}

void CDlgGridControl::SetEditedText(CDlgGridCell& cell, const QString& text, int col, int row)
{
    COleVariant value;
    // The type of the current value picks the parser. Money or a date that cannot be read becomes
    // 0 and is still reported as a change.
    switch (cell.m_varValue.vt) {
    case VT_I4: value = COleVariant(extStringToLong(text)); break;
    case VT_R8: value = COleVariant(extStringToDouble(text)); break;
    case VT_CY: {
        COleCurrency amount;
        // Works on a copy of the text, as replace changes the string in place: "12,5" is parsed as
        // "12.5".
        if (!amount.ParseCurrency(QString(text).replace(u',', u'.'), 0, LCID_ENGLISH_US))
            amount = COleCurrency();
        value = COleVariant(amount);
        break;
    }
    case VT_DATE: {
        COleDateTime date(0.0);
        if (!date.ParseDateTime(text, VAR_DATEVALUEONLY))
            date = COleDateTime(0.0);
        value = COleVariant(date);
        break;
    }
    case VT_BSTR: value = COleVariant(text); break;
    // A cell holding another type, such as Empty or a boolean, ignores the text and reports
    // nothing.
    default: return;
    }
    cell.m_varValue = value;
    NotifyChanged(cell, col, row);
}

void CDlgGridControl::NotifyChanged(const CDlgGridCell& cell, int col, int row)
{
    // A cell with a data source fires no change event; its callers go on to bindCell.
    if (cell.m_strDataSource.isEmpty() && m_pItem)
        m_pItem->FireEvent(gridOnCellChanged, {COleVariant(LONG(row + 1)), COleVariant(LONG(col + 1))});
}

// ---- operations of the item ----

void CDlgGridControl::FlushEdit()
{
    if (!m_wndEdit.widget() || !m_wndEdit.widget()->isVisible())
        return;
    // Makes bindCell rethrow for the length of this commit. The old flag comes back when the scope
    // ends, also when CommitEdit throws.
    const QScopedValueRollback script(m_bScriptCommit, true);
    CommitEdit();
}

void CDlgGridControl::FixFocus()
{
    if (IsCellDisabled(m_ptEdit)) {
        QPoint pt(0, 0);
        if (FitPos(pt, fdNearest))
            SetEditPos(pt);
    }
    // Asked again because the move above may have found an enabled cell; if there was none, the
    // focus is not set up.
    if (!IsCellDisabled(m_ptEdit))
        SetupFocus();
    if (m_wndEdit.widget())
        m_wndEdit.widget()->update();
}

void CDlgGridControl::InheritRow(int row)
{
    if (!GetInherit() || row == 0)
        return;
    for (int col = 0; col < m_sizeGrid.cx; ++col)
        if (const CDlgGridCell* above = FindCell(col, row - 1))
            GetCell(col, row)->CopyAttributes(*above);
}

int CDlgGridControl::InsertRow(int row)
{
    // A row outside the grid, such as -1, means append; the index of the new row is returned in
    // both cases.
    if (row < 0 || row >= m_sizeGrid.cy) {
        const int perRecord = m_nRowsPerRecord;
        const QPoint pos = m_ptEdit;
        // The append runs with one row per record and no edit position; both are put back right
        // after it, so the user's position survives.
        m_nRowsPerRecord = 1;
        m_ptEdit = QPoint(-1, -1);
        if (widget())
            AppendRow();
        else
            ++m_sizeGrid.cy;
        m_nRowsPerRecord = perRecord;
        m_ptEdit = pos;
        if (GetInherit() && m_sizeGrid.cy > 1)
            InheritRow(m_sizeGrid.cy - 1);
        Repaint();
        return m_sizeGrid.cy - 1;
    }
    const int last = m_sizeGrid.cy - 1;
    ++m_sizeGrid.cy;
    // Goes from the bottom up, since each move overwrites its target. Inserting at row 1 of 4
    // moves 3 to 4, 2 to 3 and 1 to 2, which leaves row 1 empty; going down would carry row 1 over
    // all the rest.
    for (int r = last; r >= row; --r)
        for (int col = 0; col < m_sizeGrid.cx; ++col)
            moveCell(col, r, col, r + 1);
    if (GetInherit() && row != 0 && m_sizeGrid.cy > 1)
        InheritRow(row);
    // The edit position follows the cell it was on.
    if (m_ptEdit.y() >= row && m_ptEdit.y() >= 0)
        SetEditPos(QPoint(m_ptEdit.x(), m_ptEdit.y() + 1));
    SetNewSize2(m_sizeGrid);
    return row;
}

int CDlgGridControl::InsertColumn(int col)
{
    if (col < 0 || col >= m_sizeGrid.cx) {
        if (widget()) {
            AppendColumn();
        } else {
            ++m_sizeGrid.cx;
            m_arrColumnWidths.push_back(50);
        }
        Repaint();
        return m_sizeGrid.cx - 1;
    }
    const int last = m_sizeGrid.cx - 1;
    ++m_sizeGrid.cx;
    // There may be fewer widths than columns, so the place is capped at the end of the list:
    // column 3 with two widths stored appends the new one.
    m_arrColumnWidths.insert(m_arrColumnWidths.begin() + std::min<size_t>(size_t(col), m_arrColumnWidths.size()), 50);
    // From right to left, for the same reason as the rows in InsertRow.
    for (int c = last; c >= col; --c)
        for (int row = 0; row < m_sizeGrid.cy; ++row)
            moveCell(c, row, c + 1, row);
    if (m_ptEdit.x() >= col && m_ptEdit.x() >= 0)
        SetEditPos(QPoint(m_ptEdit.x() + 1, m_ptEdit.y()));
    SetNewSize2(m_sizeGrid);
    return col;
}

void CDlgGridControl::DeleteRow(int row)
{
    const int rows = m_sizeGrid.cy;
    if (rows <= 0)
        return;
    // Goes from the top down. Deleting row 1 of 4 moves 2 onto 1, which destroys the old cells,
    // and then 3 onto 2. The row must lie inside the grid, as just the empty grid is tested above.
    for (int r = row; r < rows - 1; ++r)
        for (int col = 0; col < m_sizeGrid.cx; ++col)
            moveCell(col, r + 1, col, r);
    // Does the real work when the deleted row is the last one, as the loop above then moves
    // nothing.
    for (int col = 0; col < m_sizeGrid.cx; ++col)
        PutCell(col, rows - 1, nullptr, false);
    const QPoint before = m_ptEdit;
    SetNewSize2(CGridSize{m_sizeGrid.cx, rows - 1});
    // The new size may have shifted the edit position; the editor window then has to follow it.
    if (m_ptEdit != before && widget()) {
        MoveEditTo(m_ptEdit, true);
        SetFocus();
    }
    Repaint();
}

void CDlgGridControl::DeleteColumn(int col)
{
    const int columns = m_sizeGrid.cx;
    // The last column cannot be deleted, whereas rows can go down to none.
    if (columns <= 1)
        return;
    for (int c = col; c < columns - 1; ++c)
        for (int row = 0; row < m_sizeGrid.cy; ++row)
            moveCell(c + 1, row, c, row);
    for (int row = 0; row < m_sizeGrid.cy; ++row)
        PutCell(columns - 1, row, nullptr, false);
    // A column may have no stored width, and then there is nothing to erase.
    if (size_t(col) < m_arrColumnWidths.size())
        m_arrColumnWidths.erase(m_arrColumnWidths.begin() + col);
    const QPoint before = m_ptEdit;
    SetNewSize2(CGridSize{columns - 1, m_sizeGrid.cy});
    if (m_ptEdit != before && widget()) {
        MoveEditTo(m_ptEdit, true);
        SetFocus();
    }
    Repaint();
}

void CDlgGridControl::MoveToCell(int row, int col)
{
    QPoint pt(col, row);
    if (pt == m_ptEdit)
        return;
    FitPos(pt, fdNearest);
    // Without a window the position is just remembered; there is no editor to move.
    if (!widget()) {
        m_ptEdit = pt;
        return;
    }
    MoveEditTo(pt, true);
    SetFocus();
    SendMessage(WM_GRID_ENSUREVISIBLE);
}

void CDlgGridControl::ResetRowValues(int row)
{
    // Runs to the column maximum and not to the current width, so cells beyond the shown columns
    // are reset too. Setting a cell's own data type again replaces its value with the default.
    for (int col = 0; col < kGridMaxColumns; ++col)
        if (CDlgGridCell* cell = FindCell(col, row))
            cell->SetDataType(cell->m_varValue.vt);
}

void CDlgGridControl::DeferSetPos(int row, int col)
{
    // The target is kept in fields and not in the queued call, so a later request made before the
    // call runs replaces this one.
    m_nDeferCol = col;
    m_nDeferRow = row;
    QWidget* window = widget();
    if (!window)
        return;
    // The window is the call's context, so the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        window,
        [this] {
            // What was queued before the request goes first, so the move lands after it.
            if (m_nDeferCol != -1 && m_nDeferRow != -1)
                QCoreApplication::processEvents();
            MoveToCell(m_nDeferRow, m_nDeferCol);
            m_nDeferCol = m_nDeferRow = -1;
        },
        Qt::QueuedConnection);
}

bool CDlgGridControl::PreProcessKeyDown(UINT key)
{
    if (key != VK_UP && key != VK_DOWN)
        return false;
    const CDlgGridCell* cell = FindCell(m_ptEdit.x(), m_ptEdit.y());
    // True means the list used the key. With no list open, or at its first or last entry, the
    // result is false.
    return cell && cell->m_bCustomBind && MoveDropSelection(key);
}

// ---- the drop-down list ----

COleVariant CDlgGridControl::requestCustomBind(const QString& command, const COleVariant& param)
{
    COleVariant answer;
    // The handler writes into a local variant, so the event has to finish before this returns.
    // With no item or no handler the answer stays Empty, and ShowDropList falls back to its
    // defaults.
    if (m_pItem)
        m_pItem->FireEvent(gridOnCustomBind, {COleVariant(command), param, DispRef(&answer)});
    return answer;
}

QTreeWidget* CDlgGridControl::DropList() const
{
    // A hidden list counts as none, so callers need a single null test.
    return m_pDropHolder && m_pDropHolder->isVisible() ? m_pDropList : nullptr;
}

void CDlgGridControl::ShowDropList()
{
    if (!widget() || !m_wndEdit.widget())
        return;
    const CDlgGridCell* cell = FindCell(m_ptEdit.x(), m_ptEdit.y());
    if (!cell || !cell->m_bCustomBind)
        return;
    const QString text = m_wndEdit.GetText();
    if (!m_pDropHolder) {
        // A window of its own that never takes the focus from the editor.
        m_pDropHolder = new QWidget(widget(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_pDropHolder->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(m_pDropHolder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pDropList = new QTreeWidget(m_pDropHolder);
        m_pDropList->setRootIsDecorated(false);
        m_pDropList->setFocusPolicy(Qt::NoFocus);
        m_pDropList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pDropList->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pDropList->header()->setSectionsClickable(false);
        layout->addWidget(m_pDropList);
        QObject::connect(m_pDropList, &QTreeWidget::itemSelectionChanged, m_pDropList, [this] { OnDropSelChanged(); });
        QObject::connect(m_pDropList, &QTreeWidget::itemDoubleClicked, m_pDropList, [this] { CloseDropList(); });
    }
    // An open list keeps its size and columns and just gets new rows. Signals are held back so
    // that dropping the selection does not run OnDropSelChanged.
    if (m_pDropHolder->isVisible()) {
        const QSignalBlocker quiet(m_pDropList);
        m_pDropList->clearSelection();
        m_pDropList->setCurrentItem(nullptr);
    } else {
        // "width;height" (or "width,height"); a missing or zero part takes the default.
        const QStringList size =
            requestCustomBind(QStringLiteral("Size"), COleVariant()).ToString().replace(u',', u';').split(u';');
        // "300;200" gives 300 by 200 and "0;200" gives 1000 by 200, but "300" alone gives 1000 by
        // 500, since a single part is not used.
        int w = size.size() > 1 ? size[0].trimmed().toInt() : 0;
        int h = size.size() > 1 ? size[1].trimmed().toInt() : 0;
        w = w ? w : 1000;
        h = h ? h : 500;
        // "caption:width;..." up to the first piece without both parts.
        QStringList captions;
        std::vector<int> widths;
        for (const QString& piece : requestCustomBind(QStringLiteral("Columns"), COleVariant()).ToString().split(u';')) {
            const QStringList parts = piece.trimmed().split(u':');
            // "Name:120;Code:60;;Extra:10" gives two columns, as the empty third piece ends the
            // reading.
            if (piece.trimmed().isEmpty() || parts.size() < 2)
                break;
            captions << parts[0].trimmed();
            widths.push_back(parts[1].trimmed().toInt());
        }
        m_pDropList->clear();
        m_pDropList->setColumnCount(int(std::max<size_t>(1, widths.size())));
        m_pDropList->setHeaderLabels(captions);
        for (size_t i = 0; i < widths.size(); ++i)
            m_pDropList->setColumnWidth(int(i), widths[i]);
        m_wndEdit.m_bPopupActive = true;
        const QRect cellRect = GetCellRect(m_ptEdit);
        m_pDropHolder->setGeometry(QRect(Viewport()->mapToGlobal(cellRect.bottomLeft() + QPoint(0, 1)), QSize(w, h)));
        m_pDropHolder->show();
        // The editor keeps the focus so that the user can go on typing while the list is open.
        m_wndEdit.widget()->setFocus();
    }
    FillDropList(text);
}

void CDlgGridControl::FillDropList(const QString& text)
{
    QTreeWidget* list = DropList();
    if (!list)
        return;
    // Without this, refilling could report a selection change and OnDropSelChanged could overwrite
    // what the user is typing.
    const QSignalBlocker quiet(list);
    list->clear();
    COleVariant data = requestCustomBind(QStringLiteral("Data"), COleVariant(text));
    const VARIANT* v = &data;
    // The answer may be a reference to a variant of the handler, or below to its array, so one
    // level is followed in each case.
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal)
        v = v->pvarVal;
    if (!(v->vt & VT_ARRAY))
        return;
    SAFEARRAY* array = (v->vt & VT_BYREF) ? *v->pparray : v->parray;
    if (!array || SafeArrayGetDim(array) != 2)
        return;
    // The ranges start out empty, so a bound that cannot be read leads to no rows instead of a
    // random range.
    LONG lowColumn = 0, highColumn = -1, lowRow = 0, highRow = -1;
    SafeArrayGetLBound(array, 1, &lowColumn);
    SafeArrayGetUBound(array, 1, &highColumn);
    SafeArrayGetLBound(array, 2, &lowRow);
    SafeArrayGetUBound(array, 2, &highRow);
    const VARTYPE element = VARTYPE(v->vt & VT_TYPEMASK);
    // The first index is the column and the second the row: Data(column, row).
    for (LONG row = lowRow; row <= highRow; ++row) {
        QTreeWidgetItem* line = nullptr;
        for (LONG column = lowColumn; column <= highColumn; ++column) {
            const LONG index[2] = {column, row};
            COleVariant cellValue;
            // Elements are read from an array of variants; with another element type the texts
            // stay blank.
            if (element == VT_VARIANT)
                SafeArrayGetElement(array, index, &cellValue);
            QString shown;
            COleVariant asText;
            if (SUCCEEDED(VariantChangeType(&asText, &cellValue, 0, VT_BSTR)))
                shown = BstrToQString(asText.bstrVal);
            // Index 0 of the first dimension creates the line and the higher ones fill it, so the
            // array has to contain it.
            if (column == 0) {
                line = new QTreeWidgetItem(QStringList{shown});
                // The position is kept within the lines present: rows numbered 1 to 3 land at 0, 1
                // and 2. The list owns the line from here on.
                list->insertTopLevelItem(std::clamp(int(row), 0, list->topLevelItemCount()), line);
            } else if (line && column < list->columnCount()) {
                line->setText(int(column), shown);
            }
        }
    }
}

void CDlgGridControl::OnDropSelChanged()
{
    QTreeWidget* list = DropList();
    QLineEdit* editor = m_wndEdit.edit();
    if (!list || !editor || !editor->isVisible())
        return;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString text = selected.front()->text(0);
    if (text == editor->text())
        return;
    editor->setText(text);
    editor->setCursorPosition(int(text.size()));
    // Setting the text clears the editor's modified mark; it is set again so that the choice
    // counts as an edit.
    editor->setModified(true);
}

bool CDlgGridControl::MoveDropSelection(UINT key)
{
    QTreeWidget* list = DropList();
    if (!list || !widget() || !widget()->isVisible())
        return false;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // With nothing selected the position is -1, so Down goes to the first entry and Up finds
    // nothing to move to.
    const int current = selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
    int next = -1;
    if (key == VK_UP && current > 0)
        next = current - 1;
    else if (key == VK_DOWN && current + 1 < list->topLevelItemCount())
        next = current + 1;
    if (next < 0)
        return false;
    QTreeWidgetItem* item = list->topLevelItem(next);
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
    return true;
}

void CDlgGridControl::CloseDropList()
{
    if (!m_pDropHolder || !m_pDropHolder->isVisible())
        return;
    m_pDropHolder->hide();
    // This also runs from the list's own double-click signal, so the window must not be deleted on
    // the spot. The pointers are cleared at once, and the next ShowDropList builds a new window.
    m_pDropHolder->deleteLater();
    m_pDropHolder = nullptr;
    m_pDropList = nullptr;
    m_wndEdit.m_bPopupActive = false;
}
