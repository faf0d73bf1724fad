/*
 * Implements the scriptable grid item of a dialog and the range objects scripts use to reach its
 * cells. Both publish dispatch maps; the item keeps size, styles and binding state, while the
 * embedded CDlgGridControl holds the cells. Script calls arrive with 1-based positions, are mostly
 * checked here, and go on 0-based to the control. Data flows from source to cell through Recalc,
 * and from cell to source through BindBackCell or BindVoidCell, which then raise OnBound and may
 * recalculate the whole dialog. Ranges share the item's m_self pointer, so they notice when the
 * item is gone.
 */
#include "dialogs/items/griditem.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/items/itemargs.h"
#include "dialogs/items/olecolor.h"
#include "platform/com/errorinfo.h"
#include "platform/core/archive.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

// MFC writes the schema number with the class and compares it on loading, so the number belongs to
// the record layout in Serialize and has to change together with it.
IMPLEMENT_SERIAL(CDlgGrid, CDialogItem, 6)

namespace {

// {C92A1093-799F-11D2-965D-0080480180F7}, events ...94, DlgGrid ...95
constexpr IID IID_IDlgGrid{0xc92a1093, 0x799f, 0x11d2, {0x96, 0x5d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgGridEvents{0xc92a1094, 0x799f, 0x11d2, {0x96, 0x5d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgGrid{0xc92a1095, 0x799f, 0x11d2, {0x96, 0x5d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {8B647F9B-31F1-11D3-A03F-0080480180F7}, DlgGridRange ...9D
constexpr IID IID_IDlgGridRange{0x8b647f9b, 0x31f1, 0x11d3, {0xa0, 0x3f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The sum of 0x02000000 (clip children), 0x00200000 (vertical scroll bar) and 0x00100000
// (horizontal scroll bar).
constexpr DWORD WS_CLIPCHILDREN_HSCROLL_VSCROLL = 0x02300000;
// Style bits the running window adds: no record selection, Enter moves on, editor kept shown.
constexpr int kRunStyle = GS_NOROWSELECT | GS_ENTERMOVESRIGHT | GS_SHOWEDITORALWAYS;

// The map is built on the first call and kept for the life of the process, so callers may hold the
// pointer. Cell events pass Row before Column, the reverse of the (col, row) order that FindCell
// and GetCell take.
const DispatchMap* gridEvents()
{
    static const DispatchMap* m = [] {
        const auto p = [](const char16_t* name, VARTYPE vt) { return DispParam{QString::fromUtf16(name), vt, {}}; };
        // A by-reference variant is how a handler answers: whatever the script assigns to Lock or
        // RetValue lands in the variable of the code that fired the event.
        const VARTYPE ref = VT_VARIANT | VT_BYREF;
        auto* e = new DispatchMap(QStringLiteral("IDlgGridEvents"), IID_IDlgGridEvents);
        e->addEvent(QStringLiteral("OnCellClick"), gridOnCellClick, {p(u"Row", VT_I4), p(u"Column", VT_I4)});
        e->addEvent(QStringLiteral("OnCellChanged"), gridOnCellChanged, {p(u"Row", VT_I4), p(u"Column", VT_I4)});
        e->addEvent(QStringLiteral("OnPosChanged"), gridOnPosChanged);
        e->addEvent(QStringLiteral("OnRClick"), gridOnRClick);
        e->addEvent(QStringLiteral("OnBound"), gridOnBound, {p(u"Lock", ref)});
        e->addEvent(QStringLiteral("OnDblClick"), gridOnDblClick);
        e->addEvent(QStringLiteral("OnScroll"), gridOnScroll, {p(u"Dir", VT_I2), p(u"Pos", VT_I4)});
        e->addEvent(QStringLiteral("OnCustomBind"), gridOnCustomBind,
                    {p(u"Command", VT_BSTR), p(u"Param", VT_VARIANT), p(u"RetValue", ref)});
        return e;
    }();
    return m;
}

} // namespace

// Ranges hold their own share of m_self and can outlive the item. Nulling the pointer inside it
// makes their next access raise DLG_E_GRID_GONE in CDlgGridRange::grid() instead of reaching a
// destroyed grid.
CDlgGrid::~CDlgGrid()
{
    *m_self = nullptr;
}

CDlgGrid::CDlgGrid()
{
    m_dwStyle |= WS_CLIPCHILDREN_HSCROLL_VSCROLL;
    // The control's way back to its item, set before the first call into the control.
    m_grid.m_pItem = this;
    m_grid.OnColumnsChanged();
    AddConnectionPoint(IID_IDlgGridEvents);
}

const DialogKindInfo& CDlgGrid::kindInfo()
{
    static const DialogKindInfo info{u"DlgGrid", CLSID_DlgGrid, &CDlgGrid::dispatchMap, &gridEvents};
    return info;
}

const DispatchMap& CDlgGrid::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgGrid"), IID_IDlgGrid, &DialogControlMap());
        using I = CDlgGrid;
        // The numbers are the DISPIDs that clients may have bound to, so a new member takes a new
        // number and existing ones stay put. Each optional(1) applies to the method just before
        // it, which lets InsertRow and InsertColumn be called without a position.
        DispatchMapBuilder<I>(m)
            .property(u"Rows", 1, &I::GetRows, &I::SetRows)
            .property(u"Columns", 2, &I::GetColumns, &I::SetColumns)
            .property(u"Subrows", 3, &I::GetSubrows, &I::SetSubrows)
            .property(u"EmptyString", 4, &I::GetEmptyString, &I::SetEmptyString)
            .property(u"FixColumns", 5, &I::GetFixColumns, &I::SetFixColumns)
            .readOnly(u"Row", 6, &I::GetRow)
            .readOnly(u"Col", 7, &I::GetCol)
            .readOnly(u"EntireGrid", 8, &I::GetEntireGrid)
            .property(u"Inherit", 9, &I::GetInherit, &I::SetInherit)
            .readOnly(u"BindRow", 10, &I::GetBindRow)
            .readOnly(u"BindCol", 11, &I::GetBindCol)
            .readOnly(u"InternalBoundValue", 12, &I::GetInternalBoundValue)
            .property(u"DisplayRowNo", 13, &I::GetDisplayRowNo, &I::SetDisplayRowNo)
            .property(u"DisplayGrid", 14, &I::GetDisplayGrid, &I::SetDisplayGrid)
            .property(u"DisplayLeftHeader", 15, &I::GetDisplayLeftHeader, &I::SetDisplayLeftHeader)
            .property(u"DisplayTopHeader", 16, &I::GetDisplayTopHeader, &I::SetDisplayTopHeader)
            .property(u"RowHeight", 17, &I::GetRowHeight, &I::SetRowHeight)
            .method(u"InsertRow", 18, &I::InsertRow, {u"Row"})
            .optional(1)
            .method(u"InsertColumn", 19, &I::InsertColumn, {u"Column"})
            .optional(1)
            .method(u"DeleteRow", 20, &I::DeleteRow, {u"Row"})
            .method(u"DeleteColumn", 21, &I::DeleteColumn, {u"Column"})
            .method(u"SetPos", 22, &I::SetPos, {u"Row", u"Column"})
            .method(u"Recalc", 23, &I::RecalcGrid)
            .method(u"FlushEdit", 24, &I::FlushEdit)
            .property(u"ColumnCaption", 25, &I::GetColumnCaption, &I::SetColumnCaption, {u"Column"})
            .readOnly(u"Cell", 26, &I::GetCellRange, {u"Row", u"Column"})
            .readOnly(u"Range", 27, &I::GetRange, {u"Left", u"Top", u"Right", u"Bottom"})
            .readOnly(u"EntireRow", 28, &I::GetEntireRow, {u"Row"})
            .readOnly(u"EntireColumn", 29, &I::GetEntireColumn, {u"Column"})
            .property(u"ColumnWidth", 30, &I::GetColumnWidth, &I::SetColumnWidth, {u"Column"})
            .method(u"DeferSetPos", 31, &I::DeferSetPos, {u"Row", u"Column"});
        return m;
    }();
    return map;
}

void CDlgGrid::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgGrid, CLSID_DlgGrid, IID_IDlgGridEvents);
}

// ---- record ----

void CDlgGrid::Serialize(CArchive& ar)
{
    // The base part comes first in both directions. After it, the order of fields when storing and
    // loading must match exactly, since nothing in the record names them. Cells and captions are
    // not part of the record.
    CDialogItem::Serialize(ar);
    CDlgGridControl& g = m_grid;
    if (ar.IsStoring()) {
        // The casts fix each number at 32 bits in the record, whatever type the member has in
        // memory.
        ar << LONG(g.m_sizeGrid.cx) << LONG(g.m_sizeGrid.cy) << LONG(g.m_nFixedColumns) << LONG(g.m_nRowsPerRecord);
        ar << g.m_strEmptyText << LONG(g.m_dwGridFlags) << LONG(g.m_nGridStyle);
        SerializeReserved(ar, 3);
        return;
    }
    // Takes the first two stored LONGs, columns then rows, in a single read.
    LONG sizes[2] = {0, 0};
    ar.EnsureRead(sizes, sizeof sizes);
    LONG fixed = 0, subrows = 0, flags = 0, style = 0;
    QString empty;
    ar >> fixed >> subrows >> empty >> flags >> style;
    SerializeReserved(ar, 3);
    // The stored sizes come from a file: they are brought within the grid's limits before any
    // array is sized by them.
    g.m_sizeGrid = CGridSize{int(sizes[0]), std::clamp(int(sizes[1]), 0, kGridMaxRows)};
    g.m_nRowsPerRecord = std::clamp(int(subrows), 1, 5);
    g.m_strEmptyText = empty;
    g.m_dwGridFlags = DWORD(flags);
    g.m_nGridStyle = int(style);
    g.OnColumnsChanged();
    // Limited only after OnColumnsChanged, so that the column count used is the one that call
    // leaves behind. At least one column stays outside the fixed part: with 4 columns, a stored 9
    // becomes 3.
    g.m_nFixedColumns = std::clamp(int(fixed), 0, g.m_sizeGrid.cx - 1);
    g.m_nFirstColumn = g.m_nFixedColumns;
}

void CDlgGrid::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    auto* s = dynamic_cast<const CDlgGrid*>(&source);
    if (!s)
        return;
    // Set ahead of SetNewSize so that the resize already works with the new number of rows per
    // record, the same order as in SetSubrows.
    m_grid.m_nRowsPerRecord = s->m_grid.m_nRowsPerRecord;
    m_grid.SetNewSize(s->m_grid.m_sizeGrid);
    m_grid.m_strEmptyText = s->m_grid.m_strEmptyText;
    m_grid.m_nFixedColumns = m_grid.m_nFirstColumn = s->m_grid.m_nFixedColumns;
    m_grid.m_nGridStyle = s->m_grid.m_nGridStyle;
}

CDialogItem* CDlgGrid::Clone() const
{
    return CloneItem(*this);
}

void CDlgGrid::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    (void)font; // the grid draws with its own font
    // Nothing has been saved on the painter yet, so leaving here needs no restore.
    if (pixels.isEmpty())
        return;
    const QPalette palette = QApplication::palette();
    painter.save();
    painter.fillRect(pixels, palette.color(QPalette::Base));
    // A sunken edge, two pixels wide, around the grid.
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(pixels.topLeft(), pixels.topRight());
    painter.drawLine(pixels.topLeft(), pixels.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(pixels.bottomLeft(), pixels.bottomRight());
    painter.drawLine(pixels.topRight(), pixels.bottomRight());
    // Keeps the grid's own drawing off the edge: a picture of 100 by 60 pixels leaves 96 by 56 for
    // the grid.
    const QRect inner = pixels.adjusted(2, 2, -2, -2);
    // The picture measures the grid's headers: a cache of the sizes the grid shows with.
    const_cast<CDlgGridControl&>(m_grid).DrawDesignPicture(&painter, inner);
    painter.restore();
}

QWidget* CDlgGrid::CreateControl(QWidget* parent)
{
    // Prepares the control before its window exists: scrolled back to the first column after the
    // fixed ones, with the run-time style bits on and no cell under edit, for which (-1, -1)
    // stands. Returns null when the window can't be created.
    m_grid.m_nFirstColumn = m_grid.m_nFixedColumns;
    m_grid.m_nGridStyle |= kRunStyle;
    m_grid.m_ptEdit = QPoint(-1, -1);
    if (!m_grid.Create(parent, UINT(m_nCtrlId)))
        return nullptr;
    return PlaceControl(m_grid.widget());
}

void CDlgGrid::OnDetachWindow()
{
    // Takes off what CreateControl added. Serialize writes m_nGridStyle as it stands, so bits left
    // on would end up in the saved dialog.
    m_grid.m_nGridStyle &= ~kRunStyle;
    if (m_grid.widget())
        m_grid.Detach();
}

// A test run works on the design's own grid, and its script may resize it or change its settings.
// The values kept here are put back by OnAfterTestRun, so the two calls belong in pairs.
void CDlgGrid::OnBeforeTestRun()
{
    m_nSavedCols = m_grid.m_sizeGrid.cx;
    m_nSavedRows = m_grid.m_sizeGrid.cy;
    m_nSavedFixed = m_grid.m_nFixedColumns;
    m_nSavedSubrows = m_grid.m_nRowsPerRecord;
    m_strSavedEmpty = m_grid.m_strEmptyText;
    m_nSavedHeaderWidth = m_grid.m_nLeftHeaderWidth;
}

void CDlgGrid::OnAfterTestRun()
{
    // The cells are dropped outright rather than restored. The size comes back before the fixed
    // columns, and the first scrolling column is set equal to their number.
    m_grid.ClearCells();
    m_grid.SetNewSize(CGridSize{m_nSavedCols, m_nSavedRows});
    m_grid.m_nFixedColumns = m_grid.m_nFirstColumn = m_nSavedFixed;
    m_grid.m_nRowsPerRecord = m_nSavedSubrows;
    m_grid.m_strEmptyText = m_strSavedEmpty;
    m_grid.m_nLeftHeaderWidth = m_nSavedHeaderWidth;
}

// ---- binding ----

QString CDlgGrid::cellContext(const QString& context, int col, int row) const
{
    // Positions are shown as scripts count them: col 2, row 0 gives "(row=1, col=3)" after the
    // context.
    return QStringLiteral("%1 (row=%2, col=%3)").arg(context).arg(row + 1).arg(col + 1);
}

// Loads one cell from its data source. False means there is no cell, no source, no document or a
// failed formula, and the cell then keeps its value. SetValue can also throw when the cell refuses
// the result; Recalc catches that, while BindBackCell lets it pass to its caller.
bool CDlgGrid::RecalcCell(int col, int row)
{
    CDlgGridCell* cell = m_grid.FindCell(col, row);
    if (!cell || cell->m_strDataSource.isEmpty() || !m_pDoc)
        return false;
    COleVariant value;
    if (FAILED(m_pDoc->CalcFormula(cell->m_strDataSource, value, cellContext(GetItemContext(), col, row))))
        return false;
    cell->SetValue(value);
    return true;
}

// Recalculates every cell that has a data source and stops at the first failure, returning false
// without the final repaint. Cells calculated before the failure keep their new values.
bool CDlgGrid::Recalc()
{
    // Cells in row order, then column order, as a reader of the table expects.
    std::vector<DWORD> keys;
    for (const auto& [key, cell] : m_grid.m_mapCells)
        if (!cell->m_strDataSource.isEmpty())
            keys.push_back(key);
    // The map itself has no order. The row sits in the upper 16 bits of a key, so plain numeric
    // order is row order: column 3 of row 0 has key 3, column 0 of row 1 has key 65536. Working
    // from copied keys also means no map iterator is held while formulas run.
    std::sort(keys.begin(), keys.end());
    for (DWORD key : keys) {
        const int row = int(key >> 16), col = int(key & 0xFFFF);
        // Marks the cell being calculated for as long as its formula runs; -1 in both fields means
        // that no cell is being bound.
        m_nBindCol = col;
        m_nBindRow = row;
        bool done = false;
        try {
            done = RecalcCell(col, row);
        } catch (const COleDispatchException& e) {
            // A value the cell refuses stops the recalculation as a failing source does; it is
            // shown here, since no script set it (the dialog's start or a write-back asked).
            AfxMessageBox(e.m_strDescription, MB_ICONWARNING);
        }
        // The cell is looked up again because it may have been removed while its formula ran. A
        // cell that no longer exists is passed over and doesn't count as a failure.
        if (!done && m_grid.FindCell(col, row)) {
            m_nBindCol = m_nBindRow = -1;
            return false;
        }
    }
    m_grid.Repaint();
    m_nBindCol = m_nBindRow = -1;
    return true;
}

void CDlgGrid::FireBound()
{
    // Lock starts as false, so a handler that ignores it, or a dialog without one, gets the full
    // recalculation. A handler that sets it to True, or to a number such as 1, suppresses it. A
    // value that can't be converted to a Boolean counts as false.
    COleVariant lock(false);
    FireEvent(gridOnBound, {DispRef(&lock)});
    if (FAILED(VariantChangeType(&lock, &lock, 0, VT_BOOL)) || lock.boolVal == VARIANT_FALSE) {
        if (m_pDoc)
            m_pDoc->DoRecalc();
    }
}

// Writes a cell's value to its data source by running an assignment in the document. Cells without
// a source are left alone. OnBound follows only when the write succeeded and, if the cell has a
// check formula, when that formula's result changed.
void CDlgGrid::BindBackCell(int col, int row)
{
    CDlgGridCell* cell = m_grid.FindCell(col, row);
    if (!cell || cell->m_strDataSource.isEmpty() || !m_pDoc)
        return;
    // The assignment refers to the grid by name, so an unnamed grid has no way to hand over its
    // value.
    if (m_strName.isEmpty())
        ThrowDialogError(DLG_E_BIND_NEEDS_NAME);
    m_nBindCol = col;
    m_nBindRow = row;
    // The value waits here while the statement runs and is emptied right afterwards. It has to be
    // in place first, because the statement fetches it through the grid's InternalBoundValue
    // property.
    m_varBound = cell->m_varValue;
    const QString source = cell->m_strDataSource, check = cell->m_strDataSourceCheck;
    // For a source "Amount" and a grid named "Grid1" this gives "Amount=Grid1.InternalBoundValue".
    const QString statement = QStringLiteral("%1=%2.InternalBoundValue").arg(source, m_strName);
    const QString context = cellContext(GetItemContext(), col, row);
    if (check.isEmpty()) {
        const HRESULT hr = m_pDoc->CalcExpression(statement, context);
        m_varBound = COleVariant();
        if (SUCCEEDED(hr))
            FireBound();
    } else {
        const QString checkContext = cellContext(GetCheckContext(), col, row);
        COleVariant before, after;
        // The check formula is calculated before and after the write. If it can't be calculated
        // beforehand, the write is not attempted.
        if (SUCCEEDED(m_pDoc->CalcFormula(check, before, checkContext))) {
            const HRESULT hr = m_pDoc->CalcExpression(statement, context);
            m_varBound = COleVariant();
            if (SUCCEEDED(hr) && SUCCEEDED(m_pDoc->CalcFormula(check, after, checkContext))) {
                // An unchanged check result means the write had no effect that counts, so the cell
                // is loaded again from its source and drops what the user entered. For example, 5
                // before and 5 after reloads the cell; 5 before and 7 after raises OnBound.
                if (before == after)
                    RecalcCell(col, row);
                else
                    FireBound();
            }
        }
    }
    m_nBindCol = m_nBindRow = -1;
    m_grid.Repaint();
}

// The counterpart of BindBackCell for an empty choice. The source is assigned VoidValue, as in
// "Amount=VoidValue", so m_varBound plays no part. With a check formula, OnBound is raised only if
// the result changed; an unchanged result doesn't reload the cell here.
void CDlgGrid::BindVoidCell(int col, int row)
{
    CDlgGridCell* cell = m_grid.FindCell(col, row);
    if (!cell || cell->m_strDataSource.isEmpty() || !m_pDoc)
        return;
    if (m_strName.isEmpty())
        ThrowDialogError(DLG_E_BIND_NEEDS_NAME);
    m_nBindCol = col;
    m_nBindRow = row;
    const QString check = cell->m_strDataSourceCheck;
    const QString statement = QStringLiteral("%1=VoidValue").arg(cell->m_strDataSource);
    const QString context = cellContext(GetItemContext(), col, row);
    if (check.isEmpty()) {
        if (SUCCEEDED(m_pDoc->CalcExpression(statement, context)))
            FireBound();
    } else {
        const QString checkContext = cellContext(GetCheckContext(), col, row);
        COleVariant before, after;
        if (SUCCEEDED(m_pDoc->CalcFormula(check, before, checkContext))
            && SUCCEEDED(m_pDoc->CalcExpression(statement, context))
            && SUCCEEDED(m_pDoc->CalcFormula(check, after, checkContext)) && !(before == after))
            FireBound();
    }
    m_nBindCol = m_nBindRow = -1;
    m_grid.Repaint();
}

// ---- members ----

void CDlgGrid::CheckIndex(LONG value, int limit)
{
    // Both ends are allowed: with a limit of 5, the values 1 to 5 pass. A limit of 0, as in a grid
    // without rows, refuses everything.
    if (value < 1 || value > limit)
        ThrowDialogError(DLG_E_INVALID_VALUE);
}

void CDlgGrid::documentModified()
{
    if (m_pDoc)
        m_pDoc->SetModified(true);
}

void CDlgGrid::SetRows(LONG rows)
{
    // Out-of-range counts are brought to the nearest limit rather than refused. The upper limit
    // also keeps a row number within the 16 bits that CellKey gives it.
    const int n = std::clamp(int(rows), 0, kGridMaxRows);
    const int old = m_grid.m_sizeGrid.cy;
    if (n == old)
        return;
    m_grid.SetNewSize(CGridSize{m_grid.m_sizeGrid.cx, n});
    // Going from 5 rows to 3 resets the values of rows 3 and 4. Going from 3 to 5 instead lets
    // rows 3 and 4 inherit, in rising order, so that row 4 takes what row 3 has just received from
    // row 2. A grid that had no rows has nothing to inherit from.
    for (int row = n; row < old; ++row)
        m_grid.ResetRowValues(row);
    if (n > old && old > 0 && m_grid.GetInherit())
        for (int row = old; row < n; ++row)
            m_grid.InheritRow(row);
    m_grid.Repaint();
    MarkModified();
}

void CDlgGrid::SetColumns(LONG columns)
{
    // One column is the minimum, which keeps the cx - 1 limit of the fixed columns from going
    // negative.
    const int n = std::clamp(int(columns), 1, kGridMaxColumns);
    if (n == m_grid.m_sizeGrid.cx)
        return;
    m_grid.SetNewSize(CGridSize{n, m_grid.m_sizeGrid.cy});
    MarkModified();
}

void CDlgGrid::SetSubrows(LONG subrows)
{
    const int n = std::clamp(int(subrows), 1, 5);
    if (n == m_grid.m_nRowsPerRecord)
        return;
    m_grid.m_nRowsPerRecord = n;
    m_grid.SetNewSize(m_grid.m_sizeGrid);
    MarkModified();
}

void CDlgGrid::SetEmptyString(const QString& text)
{
    if (text == m_grid.m_strEmptyText)
        return;
    m_grid.m_strEmptyText = text;
    m_grid.Repaint();
    documentModified();
}

void CDlgGrid::SetFixColumns(LONG fixed)
{
    // The last column can't be fixed: in a grid of 4 columns, 10 becomes 3. A negative number
    // becomes 0.
    const int n = std::max(0, std::min(int(fixed), m_grid.m_sizeGrid.cx - 1));
    if (n == m_grid.m_nFixedColumns)
        return;
    // Changing the number of fixed columns also scrolls the grid back to the first column after
    // them.
    m_grid.m_nFixedColumns = m_grid.m_nFirstColumn = n;
    m_grid.Repaint();
    documentModified();
}

void CDlgGrid::SetInherit(bool on)
{
    if (on == m_grid.GetInherit())
        return;
    m_grid.m_dwGridFlags = on ? (m_grid.m_dwGridFlags | 1) : (m_grid.m_dwGridFlags & ~DWORD(1));
    documentModified();
}

void CDlgGrid::setDisplay(int bit, bool on)
{
    // The style bits hide things, so a set bit means "not displayed". Turning a display on clears
    // its bit and turning it off sets it; asking for the state already in force changes nothing.
    if (on == !(m_grid.m_nGridStyle & bit))
        return;
    m_grid.m_nGridStyle = on ? (m_grid.m_nGridStyle & ~bit) : (m_grid.m_nGridStyle | bit);
    if (m_grid.widget())
        m_grid.SetNewSize(m_grid.m_sizeGrid);
    documentModified();
}

void CDlgGrid::SetRowHeight(LONG height)
{
    // Ignored unless the dialog is running.
    if (IsRunning())
        m_grid.SetRowHeight(int(height));
}

LONG CDlgGrid::InsertRow(const COleVariant& row)
{
    // -1 tells the control that no position was given. A script's row 3 becomes 2, and the
    // control's 0-based answer is turned back into the script's count. The position is not checked
    // here, unlike in DeleteRow.
    const LONG at = IsOmitted(row) ? -1 : ArgToLong(row) - 1;
    return LONG(m_grid.InsertRow(int(at)) + 1);
}

LONG CDlgGrid::InsertColumn(const COleVariant& column)
{
    const LONG at = IsOmitted(column) ? -1 : ArgToLong(column) - 1;
    return LONG(m_grid.InsertColumn(int(at)) + 1);
}

void CDlgGrid::DeleteRow(LONG row)
{
    CheckIndex(row, m_grid.m_sizeGrid.cy);
    m_grid.DeleteRow(int(row - 1));
}

void CDlgGrid::DeleteColumn(LONG column)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    m_grid.DeleteColumn(int(column - 1));
}

void CDlgGrid::SetPos(LONG row, LONG column)
{
    CheckIndex(row, m_grid.m_sizeGrid.cy);
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    // MoveToCell takes the row first, whereas most cell functions of the control take the column
    // first.
    m_grid.MoveToCell(int(row - 1), int(column - 1));
}

QString CDlgGrid::GetColumnCaption(LONG column)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    return m_grid.GetTopHeaderText(int(column - 1));
}

void CDlgGrid::SetColumnCaption(LONG column, const QString& caption)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    // Compared with the header text as shown, so assigning the text a column already displays adds
    // no entry to m_mapCaptions and leaves the document unmodified.
    if (caption == m_grid.GetTopHeaderText(int(column - 1)))
        return;
    m_grid.m_mapCaptions[int(column - 1)] = caption;
    m_grid.Repaint();
    documentModified();
}

LONG CDlgGrid::GetColumnWidth(LONG column)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    return LONG(m_grid.GetColumnWidth(int(column - 1)));
}

void CDlgGrid::SetColumnWidth(LONG column, LONG width)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    const int col = int(column - 1);
    // Two negative widths are requests: -1 fits the column through FitColumnWidth, -2 fits it to
    // its header. Other negative numbers become 0, so -5 gives a column of no width.
    if (width == -1)
        m_grid.FitColumnWidth(col);
    else if (width == -2)
        m_grid.FitColumnWidthByHeader(col);
    else
        m_grid.SetColumnWidth(col, std::max(0, int(width)));
}

void CDlgGrid::DeferSetPos(LONG row, LONG column)
{
    m_grid.DeferSetPos(int(row - 1), int(column - 1));
}

IDispatch* CDlgGrid::makeRange(int left, int top, int right, int bottom)
{
    // The bounds are 0-based, with right and bottom one past the last cell. Passing false adds no
    // reference, so the one the new object starts with goes to the caller, whose release frees the
    // range.
    return (new CDlgGridRange(m_self, left, top, right, bottom))->GetIDispatch(false);
}

IDispatch* CDlgGrid::GetEntireGrid()
{
    // The size is read once, when the range is made; rows or columns added later are not covered
    // by it.
    return makeRange(0, 0, m_grid.m_sizeGrid.cx, m_grid.m_sizeGrid.cy);
}

IDispatch* CDlgGrid::GetCellRange(LONG row, LONG column)
{
    CheckIndex(row, m_grid.m_sizeGrid.cy);
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    // Row 2, column 3 becomes left 2, top 1, right 3, bottom 2: a single cell.
    return makeRange(int(column - 1), int(row - 1), int(column), int(row));
}

IDispatch* CDlgGrid::GetRange(LONG left, LONG top, LONG right, LONG bottom)
{
    CheckIndex(left, m_grid.m_sizeGrid.cx);
    CheckIndex(right, m_grid.m_sizeGrid.cx);
    CheckIndex(top, m_grid.m_sizeGrid.cy);
    CheckIndex(bottom, m_grid.m_sizeGrid.cy);
    // Only the first corner is reduced by 1, since the inclusive end of a script is already the
    // exclusive end here: 1, 1, 3, 2 covers columns 0 to 2 and rows 0 to 1. A left beyond the
    // right passes the checks and makes a range whose setters touch no cell.
    return makeRange(int(left - 1), int(top - 1), int(right), int(bottom));
}

IDispatch* CDlgGrid::GetEntireRow(LONG row)
{
    CheckIndex(row, m_grid.m_sizeGrid.cy);
    return makeRange(0, int(row - 1), m_grid.m_sizeGrid.cx, int(row));
}

IDispatch* CDlgGrid::GetEntireColumn(LONG column)
{
    CheckIndex(column, m_grid.m_sizeGrid.cx);
    return makeRange(int(column - 1), 0, int(column), m_grid.m_sizeGrid.cy);
}

// ---- range ----

CDlgGridRange::CDlgGridRange(std::shared_ptr<CDlgGrid*> grid, int left, int top, int right, int bottom)
    : m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom), m_grid(std::move(grid))
{
    // Has to come before GetIDispatch, which makeRange calls as soon as the range is constructed.
    EnableAutomation();
}

const DispatchMap& CDlgGridRange::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgGridRange"), IID_IDlgGridRange);
        using R = CDlgGridRange;
        DispatchMapBuilder<R>(m)
            .property(u"BackColor", 1, &R::GetBackColor, &R::SetBackColor)
            .userType(u"OLE_COLOR")
            .property(u"ForeColor", 2, &R::GetForeColor, &R::SetForeColor)
            .userType(u"OLE_COLOR")
            .property(u"Alignment", 3, &R::GetAlignment, &R::SetAlignment)
            .property(u"CellType", 4, &R::GetCellType, &R::SetCellType)
            .readOnly(u"Parent", 5, &R::GetParent)
            .property(u"Value", 6, &R::GetValue, &R::SetValue)
            .property(u"CellDataType", 7, &R::GetCellDataType, &R::SetCellDataType)
            .property(u"ComboContents", 8, &R::GetComboContents, &R::SetComboContents)
            .property(u"Format", 9, &R::GetFormat, &R::SetFormat)
            .readOnly(u"TypeName", 10, &R::GetTypeName)
            .property(u"DataSource", 11, &R::GetDataSource, &R::SetDataSource)
            .property(u"CellParam", 12, &R::GetCellParam, &R::SetCellParam)
            .method(u"SetAttr", 13, &R::SetAttr, {u"Type", u"DataType", u"Alignment", u"BackColor", u"ForeColor"})
            .optional(5)
            .property(u"CustomBind", 14, &R::GetCustomBind, &R::SetCustomBind)
            .property(u"DataSourceCheck", 15, &R::GetDataSourceCheck, &R::SetDataSourceCheck);
        return m;
    }();
    return map;
}

HRESULT CDlgGridRange::GetTypeLib(LCID, ITypeLib** lib)
{
    return GetDialogTypeLib(lib);
}

// All access to the grid goes through here, so each use of a range tests anew whether the item
// still exists.
CDlgGrid& CDlgGridRange::grid() const
{
    if (!*m_grid)
        ThrowDialogError(DLG_E_GRID_GONE);
    return **m_grid;
}

// Properties of a range are read from its top left cell alone, even when the others differ. The
// result is null if nothing is stored there, and each getter then answers with a default without
// creating a cell.
const CDlgGridCell* CDlgGridRange::first() const
{
    return grid().m_grid.FindCell(m_nLeft, m_nTop);
}

template <class F>
void CDlgGridRange::forEach(F set, bool repaint)
{
    CDlgGridControl& control = grid().m_grid;
    // Goes row by row through GetCell, whose result is used without a null test, so it must supply
    // a cell for every position. If `set` throws, the cells already visited keep their change, the
    // rest are untouched and the repaint is skipped.
    for (int row = m_nTop; row < m_nBottom; ++row)
        for (int col = m_nLeft; col < m_nRight; ++col)
            set(*control.GetCell(col, row));
    if (repaint)
        control.Repaint();
}

namespace {
// The setters call this before forEach, so a bad colour is refused while all cells are still
// unchanged.
COLORREF TranslateOrThrow(LONG color)
{
    COLORREF rgb = 0;
    if (!TranslateOleColor(color, rgb))
        ThrowDialogError(DLG_E_INVALID_VALUE);
    return rgb;
}
} // namespace

LONG CDlgGridRange::GetBackColor()
{
    const CDlgGridCell* cell = first();
    const COLORREF c = cell ? cell->m_clrBack : COLORREF(-1);
    // COLORREF(-1) marks a cell without a colour of its own, and the script is given the system's
    // window colour instead.
    return LONG(c == COLORREF(-1) ? SystemColor(COLOR_WINDOW_) : c);
}

void CDlgGridRange::SetBackColor(LONG color)
{
    const COLORREF rgb = TranslateOrThrow(color);
    forEach([rgb](CDlgGridCell& c) { c.m_clrBack = rgb; });
}

LONG CDlgGridRange::GetForeColor()
{
    const CDlgGridCell* cell = first();
    const COLORREF c = cell ? cell->m_clrFore : COLORREF(-1);
    return LONG(c == COLORREF(-1) ? SystemColor(COLOR_WINDOWTEXT_) : c);
}

void CDlgGridRange::SetForeColor(LONG color)
{
    const COLORREF rgb = TranslateOrThrow(color);
    forEach([rgb](CDlgGridCell& c) { c.m_clrFore = rgb; });
}

SHORT CDlgGridRange::GetAlignment()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_nAlign : SHORT(0);
}

void CDlgGridRange::SetAlignment(SHORT align)
{
    if (align < 0 || align > 2)
        ThrowDialogError(DLG_E_INVALID_VALUE);
    forEach([align](CDlgGridCell& c) { c.m_nAlign = align; });
}

SHORT CDlgGridRange::GetCellType()
{
    const CDlgGridCell* cell = first();
    // Types are stored from 0 and shown to scripts from 1, so a position without a cell reports
    // type 1. SetCellType takes 1 to 8 and stores 0 to 7.
    return SHORT((cell ? cell->m_nType : 0) + 1);
}

void CDlgGridRange::SetCellType(SHORT type)
{
    if (type < 1 || type > 8)
        ThrowDialogError(DLG_E_INVALID_VALUE);
    forEach([type](CDlgGridCell& c) { c.SetType(type - 1); });
}

IDispatch* CDlgGridRange::GetParent()
{
    // Passes true, unlike makeRange: the grid already exists and belongs to others, so the script
    // needs a reference of its own.
    return grid().GetIDispatch(true);
}

COleVariant CDlgGridRange::GetValue()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_varValue : COleVariant();
}

void CDlgGridRange::SetValue(const COleVariant& value)
{
    const VARIANT* v = &value;
    // Script engines may pass a variable as a reference to another variant. One level is unwrapped
    // so that the cells get the content; the pointer leads into the caller's variant, which lives
    // until the call ends.
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal)
        v = v->pvarVal;
    forEach([v](CDlgGridCell& c) { c.SetValue(*v); });
}

SHORT CDlgGridRange::GetCellDataType()
{
    const CDlgGridCell* cell = first();
    // A position without a cell reports a string, the type a new cell starts with, although
    // GetValue returns an empty variant for it.
    return SHORT(cell ? cell->m_varValue.vt : VARTYPE(VT_BSTR));
}

void CDlgGridRange::SetCellDataType(SHORT vt)
{
    // The list is what a range accepts at all; each cell's own type may still refuse one of these
    // in SetDataType.
    switch (vt) {
    case VT_I4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL: break;
    default: ThrowDialogError(DLG_E_INVALID_VALUE);
    }
    forEach([vt](CDlgGridCell& c) { c.SetDataType(VARTYPE(vt)); });
}

QString CDlgGridRange::GetComboContents()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_strComboContents : QString();
}

void CDlgGridRange::SetComboContents(const QString& text)
{
    forEach([&text](CDlgGridCell& c) { c.SetComboContents(text); });
}

QString CDlgGridRange::GetFormat()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_strFormat : QString();
}

void CDlgGridRange::SetFormat(const QString& text)
{
    forEach([&text](CDlgGridCell& c) { c.m_strFormat = text; });
}

QString CDlgGridRange::GetDataSource()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_strDataSource : QString();
}

void CDlgGridRange::SetDataSource(const QString& text)
{
    // Neither repaints nor calculates: the cells show their old values until the next
    // recalculation.
    forEach([&text](CDlgGridCell& c) { c.m_strDataSource = text; }, false);
}

LONG CDlgGridRange::GetCellParam()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_nParam : 0;
}

void CDlgGridRange::SetCellParam(LONG value)
{
    forEach([value](CDlgGridCell& c) { c.m_nParam = value; }, false);
}

bool CDlgGridRange::GetCustomBind()
{
    const CDlgGridCell* cell = first();
    return cell && cell->m_bCustomBind;
}

void CDlgGridRange::SetCustomBind(bool on)
{
    forEach([on](CDlgGridCell& c) { c.m_bCustomBind = on; }, false);
}

QString CDlgGridRange::GetDataSourceCheck()
{
    const CDlgGridCell* cell = first();
    return cell ? cell->m_strDataSourceCheck : QString();
}

void CDlgGridRange::SetDataSourceCheck(const QString& text)
{
    forEach([&text](CDlgGridCell& c) { c.m_strDataSourceCheck = text; }, false);
}

void CDlgGridRange::SetAttr(const COleVariant& type, const COleVariant& dataType, const COleVariant& align,
                            const COleVariant& back, const COleVariant& fore)
{
    // The type goes first because a new type resets the value to its default; set after the data
    // type, it would undo that choice. Omitted arguments leave their attribute alone. When a later
    // argument is refused, the earlier ones remain applied.
    if (!IsOmitted(type))
        SetCellType(SHORT(ArgToLong(type)));
    if (!IsOmitted(dataType))
        SetCellDataType(SHORT(ArgToLong(dataType)));
    if (!IsOmitted(align))
        SetAlignment(SHORT(ArgToLong(align)));
    if (!IsOmitted(back))
        SetBackColor(ArgToLong(back));
    if (!IsOmitted(fore))
        SetForeColor(ArgToLong(fore));
    grid().m_grid.Repaint();
}
