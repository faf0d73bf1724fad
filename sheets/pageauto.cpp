// The page as the script sees it: ISheet, its events and the ranges it hands out.
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "base/foundation/optionalargs.h"
#include "sheets/page.h"
#include "sheets/range.h"
#include "sheets/sheetheader.h"
#include "sheets/sheethtml.h"
#include "sheets/sheetprint.h"
#include "sheets/sheetdoc.h"
#include "base/foundation/commandids.h"

namespace {

// {7EA8C2E5-FA19-11D2-9FB6-0080480180F7} and its neighbours
constexpr GUID IID_ISheet{0x7ea8c2e5, 0xfa19, 0x11d2, {0x9f, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_ISheetEvents{0x7ea8c2e6, 0xfa19, 0x11d2, {0x9f, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID CLSID_ShtSheet{0x7ea8c2e7, 0xfa19, 0x11d2, {0x9f, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// ThrowSheetError always throws, so control never comes back from here and the callers need no
// return after a failed range check.
void badArgument()
{
    ThrowSheetError(IDS_INVALID_ARGUMENT);
}

} // namespace

// The text comes from the string resource with the error's own number. An id without a string
// gives the number itself as text, so the script still has something to show.
void ThrowSheetError(UINT id, const QString& insert)
{
    QString text = AfxLoadString(id);
    if (text.isEmpty())
        text = QString::number(id);
    // A null insert means that the caller gave none, and the %1 then stays in the text. Testing
    // for %1 first keeps arg() away from strings that have no place for an insert.
    if (!insert.isNull() && text.contains(u"%1"))
        text = text.arg(insert);
    throw COleDispatchException(static_cast<WORD>(id), text);
}

IDispatch* CSheetPage::GetPageSetup()
{
    return SheetPageSetupDispatch(*this);
}

void CSheetPage::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    // Any kind other than dispatch or class gets the events interface.
    guid = kind == CScriptDocument::guidDispatch ? IID_ISheet
           : kind == CScriptDocument::guidClass  ? CLSID_ShtSheet
                                                 : IID_ISheetEvents;
}

HRESULT CSheetPage::GetTypeLib(LCID, ITypeLib** pp)
{
    return SheetTypeLibRef(pp);
}

// The map is built once, on the first call, and shared by all pages. The numbers are the ids that
// FireEvent takes: Activate fires 2, which is OnActivate here, so a number changed here must
// change there too.
DispatchMap& CSheetPage::eventMap()
{
    static DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ISheetEvents"), IID_ISheetEvents);
        const DispParam row{QStringLiteral("Row"), VT_I4, {}}, column{QStringLiteral("Column"), VT_I4, {}};
        m.addEvent(QStringLiteral("OnClick"), 1);
        m.addEvent(QStringLiteral("OnActivate"), 2);
        m.addEvent(QStringLiteral("OnContextMenu"), 3,
                   {DispParam{QStringLiteral("x"), VT_I4, {}}, DispParam{QStringLiteral("y"), VT_I4, {}}});
        m.addEvent(QStringLiteral("OnCellChanged"), 4, {row, column});
        m.addEvent(QStringLiteral("OnCellNavigate"), 5, {row, column});
        return m;
    }();
    return map;
}

// Built once and shared by all pages, this table ties each script name and its id to a member.
// Parameters that may be left out arrive as COleVariant, so the method itself can tell a missing
// one and choose the default. InsertRow and InsertRow2 (likewise the column pair) run the same
// code and differ only in the base added to the result.
const DispatchMap& CSheetPage::dispatchMap()
{
    static const DispatchMap map = [] {
        using P = CSheetPage;
        DispatchMap m(QStringLiteral("ISheet"), IID_ISheet);
        DispatchMapBuilder<P>(m)
            .property(u"DisplayGrid", 1, &P::GetDisplayGrid, &P::SetDisplayGrid)
            .property(u"DisplayHeadings", 2, &P::GetDisplayHeadings, &P::SetDisplayHeadings)
            .property(u"Columns", 3, &P::GetColumns, &P::SetColumns)
            .property(u"Rows", 4, &P::GetRows, &P::SetRows)
            .readOnly(u"Application", 5, &P::GetApplication)
            .readOnly(u"Parent", 6, &P::GetParent)
            .property(u"Caption", 7, &P::GetCaption, &P::SetCaption)
            .property(u"Index", 8, &P::GetIndex, &P::SetIndex)
            .readOnly(u"PageSetup", 9, &P::GetPageSetup)
            .readOnly(u"Selection", 10, &P::GetSelection)
            .property(u"FixRows", 11, &P::GetFixRows, &P::SetFixRows)
            .property(u"FixColumns", 12, &P::GetFixColumns, &P::SetFixColumns)
            .property(u"Visible", 13, &P::GetVisible, &P::SetVisible)
            .property(u"HScroll", 14, &P::GetHScroll, &P::SetHScroll)
            .property(u"VScroll", 15, &P::GetVScroll, &P::SetVScroll)
            .property(u"Name", static_cast<DISPID>(0x80010000), &P::GetName, &P::SetName)
            .property(u"StdContextMenu", 37, &P::GetStdContextMenu, &P::SetStdContextMenu)
            .method(u"Activate", 16, &P::Activate)
            .method(u"InsertRow", 17, &P::InsertRow0, {u"Row"})
            .optional(1)
            .method(u"InsertColumn", 18, &P::InsertColumn0, {u"Column"})
            .optional(1)
            .method(u"InsertRow2", 36, &P::InsertRow1, {u"Row"})
            .optional(1)
            .method(u"InsertColumn2", 31, &P::InsertColumn1, {u"Column"})
            .optional(1)
            .method(u"DeleteRow", 19, &P::DeleteRowAuto, {u"Row"})
            .method(u"DeleteColumn", 20, &P::DeleteColumnAuto, {u"Column"})
            .method(u"AutoFit", 21, &P::AutoFitAuto, {u"Flags"})
            .optional(1)
            .method(u"PageBreak", 23, &P::PageBreak, {u"Row"})
            .method(u"CellAt", 24, &P::CellAt, {u"x", u"y"})
            .method(u"HideColumn", 25, &P::HideColumnAuto, {u"Column"})
            .method(u"ShowColumn", 26, &P::ShowColumnAuto, {u"Column"})
            .readOnly(u"Cell", 27, &P::Cell, {u"Row", u"Col"})
            .readOnly(u"Range", 28, &P::Range, {u"Left", u"Top", u"right", u"bottom"})
            .readOnly(u"EntireRow", 29, &P::EntireRow, {u"Row"})
            .readOnly(u"EntireColumn", 30, &P::EntireColumn, {u"Column"})
            .method(u"SetPrintTitleRows", 32, &P::SetPrintTitleRows, {u"Top", u"bottom"})
            .method(u"SetPrintTitleColumns", 33, &P::SetPrintTitleColumns, {u"Left", u"right"})
            .method(u"SetRealSize", 34, &P::SetRealSize)
            .method(u"GroupRows", 39, &P::GroupRowsAuto, {u"Row", u"Count", u"Level"})
            .method(u"MakeHeader", 22, &P::MakeHeader, {u"Row", u"Column", u"Text", u"Flags"})
            .optional(1)
            .method(u"SaveAsHTML", 35, &P::SaveAsHTML, {u"FileName", u"Flags"})
            .optional(1)
            .method(u"InsertPicture", 38, &P::InsertPictureAuto, {u"FileName", u"Width", u"Height", u"Flags"})
            .optional(3);
        return m;
    }();
    return map;
}

bool CSheetPage::GetDisplayGrid()
{
    return m_nFlags & kFlagGrid;
}

void CSheetPage::SetDisplayGrid(bool on)
{
    m_nFlags = on ? (m_nFlags | kFlagGrid) : (m_nFlags & ~kFlagGrid);
}

bool CSheetPage::GetDisplayHeadings()
{
    return m_nFlags & kFlagHeadings;
}

void CSheetPage::SetDisplayHeadings(bool on)
{
    if (on == GetDisplayHeadings())
        return;
    m_nFlags = on ? (m_nFlags | kFlagHeadings) : (m_nFlags & ~kFlagHeadings);
    // The totals are recomputed before the hint goes out, so that views laying themselves out
    // again find the new values.
    RecalcTotals();
    Changed(kHintLayout);
}

// The same count returns early, without hints and without marking the book modified. A bad count
// raises the error before any row is touched.
void CSheetPage::SetColumns(LONG count)
{
    if (count == m_nColumns)
        return;
    if (count < 1 || count > kMaxColumns)
        badArgument();
    for (CRow* row : m_rows)
        if (row)
            row->Truncate(count);
    // The new count must be in place before the selection is clamped and the views are told, since
    // both go by the page's size.
    m_nColumns = count;
    UpdateUsedColumns();
    ClampSelection();
    Changed(kHintSizes, true);
    Changed(kHintColumnCount);
}

void CSheetPage::SetRows(LONG count)
{
    // Stored rows can outnumber m_nRows, so the count is first raised to cover them. Otherwise a
    // request equal to the old count would return early and leave the extra rows in place.
    m_nRows = std::max(m_nRows, static_cast<int>(m_rows.size()));
    if (count == m_nRows)
        return;
    if (count < 1 || count > kMaxRows)
        badArgument();
    // The page owns its rows through plain pointers, so each one must be deleted before its slot
    // is dropped.
    while (static_cast<LONG>(m_rows.size()) > count) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    // Empty slots at the end are dropped as well, so m_rows may end up shorter than m_nRows. For
    // example, with only row 2 stored after a cut to 50 rows, m_rows holds two entries while the
    // page has 50 rows.
    while (!m_rows.empty() && !m_rows.back())
        m_rows.pop_back();
    if (static_cast<LONG>(m_rowHeights.size()) > count)
        m_rowHeights.resize(count);
    m_nRows = count;
    ClampSelection();
    // Only the first hint carries the modified mark; one is enough for both.
    Changed(kHintSizes, true);
    Changed(kHintRowCount);
}

IDispatch* CSheetPage::GetApplication()
{
    return m_pDoc ? m_pDoc->GetApplication() : nullptr;
}

IDispatch* CSheetPage::GetParent()
{
    // Passing true asks for an added reference, which then belongs to the caller.
    return m_pDoc ? m_pDoc->GetIDispatch(true) : nullptr;
}

void CSheetPage::SetCaption(const QString& caption)
{
    if (caption == m_strCaption)
        return;
    m_strCaption = caption;
    if (m_pDoc) {
        m_pDoc->RefreshTabs();
        m_pDoc->SetModifiedFlag(TRUE);
    }
}

// Script positions count from 1, those of the book from 0. A page without a book reports 0.
LONG CSheetPage::GetIndex()
{
    return m_pDoc ? m_pDoc->GetPageIndex(this) + 1 : 0;
}

void CSheetPage::SetIndex(LONG index)
{
    // Both positions go back to counting from 0 here: moving the third page to the front calls
    // MovePage(2, 0).
    if (m_pDoc && index != GetIndex())
        m_pDoc->MovePage(GetIndex() - 1, index - 1);
}

IDispatch* CSheetPage::GetSelection()
{
    const QRect sel = GetSelRect();
    return MakeRange(QRect(sel.left(), sel.top(), sel.width(), sel.height()));
}

// Changing the fixed rows scrolls the page back to its start in both directions. With 2 fixed rows
// the top row becomes 2 (counted from 0), the first row below the fixed ones. The fixed ends are
// recomputed before the views lay themselves out.
void CSheetPage::SetFixRows(LONG rows)
{
    if (rows == m_nFixedRows)
        return;
    m_nFixedRows = rows;
    m_nTopRow = std::max(0, rows);
    m_nLeftColumn = std::max(0, m_nFixedColumns);
    RecalcFixedEnds();
    Changed(kHintLayout);
}

void CSheetPage::SetFixColumns(LONG columns)
{
    if (columns == m_nFixedColumns)
        return;
    m_nFixedColumns = columns;
    m_nLeftColumn = std::max(0, columns);
    m_nTopRow = std::max(0, m_nFixedRows);
    RecalcFixedEnds();
    Changed(kHintLayout);
}

void CSheetPage::SetVisible(bool on)
{
    if (on == GetVisible())
        return;
    m_nFlags = on ? (m_nFlags | kFlagVisible) : (m_nFlags & ~kFlagVisible);
    if (m_pDoc) {
        m_pDoc->RefreshTabs();
        m_pDoc->SetModifiedFlag(TRUE);
    }
}

void CSheetPage::SetHScroll(LONG value)
{
    // The script's value counts from 1, and scrolling can't reach into the fixed columns or past
    // the last one. With 2 fixed columns of 100, a value of 1 gives column 2, which GetHScroll
    // reports as 3; a value of 500 gives column 99.
    const int column = std::clamp<LONG>(value - 1, m_nFixedColumns, m_nColumns - 1);
    if (column == m_nLeftColumn)
        return;
    m_nLeftColumn = column;
    Changed(kHintScroll);
}

void CSheetPage::SetVScroll(LONG value)
{
    const int row = std::clamp<LONG>(value - 1, m_nFixedRows, m_nRows - 1);
    if (row == m_nTopRow)
        return;
    m_nTopRow = row;
    Changed(kHintScroll);
}

// A page in a book can be renamed only in edit mode, and trying it otherwise raises a script
// error. An empty or used name shows a warning instead and leaves the old name, so the script gets
// no error and must read the name back to notice.
void CSheetPage::SetName(const QString& name)
{
    if (m_pDoc && !m_pDoc->m_bEditMode)
        ThrowSheetError(IDS_SHEET_EDITONLY, QStringLiteral("Name"));
    if (name == m_strName)
        return;
    // A change of letter case alone, such as sheet1 to Sheet1, skips both checks, because the page
    // already holds that name.
    if (name.compare(m_strName, Qt::CaseInsensitive) != 0) {
        if (name.isEmpty()) {
            AfxMessageBox(AfxLoadString(IDS_SHEET_EMPTYNAME), MB_OK | MB_ICONWARNING);
            return;
        }
        if (m_pDoc && m_pDoc->FindPage(name)) {
            AfxMessageBox(AfxLoadString(IDS_SHEET_NAMEUSED).arg(name), MB_OK | MB_ICONWARNING);
            return;
        }
    }
    m_strName = name;
    if (m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CSheetPage::SetStdContextMenu(bool on)
{
    // The flag is stored the other way round: the bit set means no standard menu. The default
    // flags, 11, leave bit 0x20 clear, so a new page has the menu.
    m_nFlags = on ? (m_nFlags & ~kFlagNoStdMenu) : (m_nFlags | kFlagNoStdMenu);
}

void CSheetPage::Activate()
{
    if (!m_pDoc || m_pDoc->GetCurrentPage() == this)
        return;
    m_pDoc->SetCurrentPage(m_pDoc->GetPageIndex(this));
    // The event fires after the switch, so its handler runs with this page already current.
    // Activating the current page fires nothing.
    FireEvent(2);
}

// Row given: before that row (1-based, raised to the first); missing or past the end: appended.
LONG CSheetPage::AutoInsertRow(const COleVariant& arg, int base)
{
    LONG row = 0;
    // Checked first, because on a full page the insert and append below would give -1, which must
    // not reach the script as a row number.
    if (IsFull())
        badArgument();
    // With 100 rows, row 100 is still inserted before, while 101 gives 100 >= 100 and is appended.
    if (!extCheckOptionalLong(arg, row) || row - 1 >= m_nRows)
        return AppendRow() + base;
    const int at = std::max<LONG>(row - 1, 0);
    // Merges are undone before the insert, while the index still names the row the script meant;
    // afterwards that row has moved down.
    UnmergeRow(at);
    // The base turns the index into what the script method promises: InsertRow adds 0 and
    // InsertRow2 adds 1, which makes it a row number that Cell accepts.
    return InsertRow(at) + base;
}

// Works as AutoInsertRow does: a missing column or one past the end appends, zero and below mean
// the first column, and merges are undone before the insert.
LONG CSheetPage::AutoInsertColumn(const COleVariant& arg, int base)
{
    LONG column = 0;
    if (!extCheckOptionalLong(arg, column) || column - 1 >= m_nColumns)
        return AppendColumn() + base;
    const int at = std::max<LONG>(column - 1, 0);
    UnmergeColumn(at);
    return InsertColumn(at) + base;
}

void CSheetPage::DeleteRowAuto(LONG row)
{
    if (row < 1 || row > m_nRows)
        badArgument();
    DeleteRow(row - 1);
}

void CSheetPage::DeleteColumnAuto(LONG column)
{
    if (column < 1 || column > m_nColumns)
        badArgument();
    DeleteColumn(column - 1);
}

void CSheetPage::AutoFitAuto(const COleVariant& flags)
{
    // Missing flags count as 3, both bits, and the mask drops higher bits, so 5 acts as 1. The
    // whole page is fitted, not just the selection.
    AutoFit(QRect(0, 0, m_nColumns, m_nRows), iCheckOptionalLong(flags, 3) & 3);
}

void CSheetPage::PageBreak(LONG row)
{
    if (row < 1 || row > m_nRows)
        badArgument();
    // Breaks are kept by row index from 0. The set takes a second break at the same row without
    // effect.
    m_rowBreaks.insert(row - 1);
    Changed(kHintRedraw, true);
}

// Whether there is a cell is decided by the view's last hit test, not by x and y; these only pick
// the column and row afterwards. The script gets a null object when that test hit no cell.
IDispatch* CSheetPage::CellAt(LONG x, LONG y)
{
    if (!m_bLastHitCell)
        return nullptr;
    return MakeRange(QRect(ColumnAtX(x), RowAtY(y), 1, 1));
}

void CSheetPage::HideColumnAuto(LONG column)
{
    HideColumn(column - 1);
    Changed(kHintSizes);
    Changed(kHintRedraw);
}

void CSheetPage::ShowColumnAuto(LONG column)
{
    ShowColumn(column - 1);
    Changed(kHintSizes);
    Changed(kHintRedraw);
}

// The script names the row first, while the block is built column first. There is no upper limit
// here, unlike in EntireRow and EntireColumn.
IDispatch* CSheetPage::Cell(LONG row, LONG column)
{
    if (row < 1 || column < 1)
        badArgument();
    return MakeRange(QRect(column - 1, row - 1, 1, 1));
}

IDispatch* CSheetPage::Range(LONG left, LONG top, LONG right, LONG bottom)
{
    if (left < 1 || top < 1 || right < 1 || bottom < 1)
        badArgument();
    // Corners (left - 1, top - 1) and the exclusive (right, bottom), put in order.
    const LONG l = std::min(left - 1, right), r = std::max(left - 1, right);
    // Range(2, 3, 4, 5) gives l = 1, r = 4, t = 2 and b = 5, hence a block 3 wide and 3 high:
    // columns 2 to 4 and rows 3 to 5 as the script counts them. Taking the smaller and larger
    // values keeps width and height from going negative.
    const LONG t = std::min(top - 1, bottom), b = std::max(top - 1, bottom);
    return MakeRange(QRect(l, t, r - l, b - t));
}

IDispatch* CSheetPage::EntireRow(LONG row)
{
    if (row < 1 || row > m_nRows)
        badArgument();
    return MakeRange(QRect(0, row - 1, m_nColumns, 1));
}

IDispatch* CSheetPage::EntireColumn(LONG column)
{
    if (column < 1 || column > m_nColumns)
        badArgument();
    return MakeRange(QRect(column - 1, 0, 1, m_nRows));
}

// Changes only the top and bottom of the title area; the columns set by SetPrintTitleColumns stay.
// QRect's bottom is its last row, so rows 1 to 3 are stored as top 0 and bottom 2, with a height
// of 3. The book is marked modified only when the area really changed.
void CSheetPage::SetPrintTitleRows(LONG top, LONG bottom)
{
    const QRect before = m_rcPrintTitles;
    m_rcPrintTitles.setTop(std::max<LONG>(top - 1, 0));
    m_rcPrintTitles.setBottom(bottom - 1);
    if (m_rcPrintTitles != before && m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CSheetPage::SetPrintTitleColumns(LONG left, LONG right)
{
    const QRect before = m_rcPrintTitles;
    m_rcPrintTitles.setLeft(std::max<LONG>(left - 1, 0));
    m_rcPrintTitles.setRight(right - 1);
    if (m_rcPrintTitles != before && m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CSheetPage::GroupRowsAuto(LONG row, LONG count, LONG level)
{
    // The sum is made in 64 bits so that a large row and count can't overflow past the check. Row
    // 65535 with a count of 1 just fits; a count of 2 gives 65536 and is refused. A count of zero
    // or less goes on to GroupRows without this check.
    if (count > 0 && qint64(row) - 1 + count > kMaxRows)
        badArgument();
    GroupRows(row - 1, count, level);
}

IDispatch* CSheetPage::MakeRange(QRect block)
{
    auto* range = new CRange(this, block);
    // The new range starts with one reference. Passing false adds none, so that one becomes the
    // caller's, and the range goes away when the script releases it.
    return range->GetIDispatch(false);
}

void CSheetPage::MakeHeader(LONG row, LONG column, const QString& text, const COleVariant& flags)
{
    if (text.isEmpty())
        return;
    // Turns a position counted from 1 into an offset from 0, held between 0 and 32767: 5 gives 4,
    // while 1, 0 and negative numbers give 0.
    const auto offset = [](LONG n) { return int(std::min<LONG>(n >= 2 ? n - 1 : 0, 32767)); };
    const VARIANT& f = SheetDeref(flags);
    LONG bits = 0;
    // Automation passes an omitted argument as VT_ERROR. That and an empty value leave the bits at
    // 0; anything else must convert to a number or the call fails. The conversion works on a copy,
    // so the script's own variable keeps its type.
    if (f.vt != VT_ERROR && f.vt != VT_EMPTY) {
        COleVariant n(f);
        if (FAILED(VariantChangeType(&n, &n, 0, VT_I4)))
            badArgument();
        bits = n.lVal;
    }
    // The maker takes the column before the row, the reverse of this method's parameters.
    CHeaderMakerSheet maker(this, int(bits), offset(column), offset(row));
    maker.Build(text);
    bool grown = false;
    // Building the header can store cells beyond the page's size, so the counts are raised
    // afterwards to cover them. They are never lowered here, and the views hear of it only when
    // one of them grew.
    if (static_cast<int>(m_rows.size()) > m_nRows) {
        m_nRows = static_cast<int>(m_rows.size());
        grown = true;
    }
    if (m_nUsedColumns > m_nColumns) {
        m_nColumns = m_nUsedColumns;
        grown = true;
    }
    if (grown) {
        Changed(kHintSizes);
        Changed(kHintColumnCount);
        Changed(kHintRowCount);
    }
}

bool CSheetPage::SaveAsHTML(const QString& fileName, const COleVariant&)
{
    // An empty file name asks the user for a path. If that yields none, nothing is written and the
    // script gets false.
    const QString path = fileName.isEmpty() ? SheetHtml::AskPath() : fileName;
    return !path.isEmpty() && SheetHtml::WriteFile(*this, path);
}

bool CSheetPage::InsertPictureAuto(const QString& fileName, const COleVariant& width, const COleVariant& height,
                                   const COleVariant& flags)
{
    // A failed insert returns false to the script without a hint and without marking the book
    // modified. Missing sizes become -1 and missing flags 0.
    if (!InsertPicture(fileName, iCheckOptionalLong(width, -1), iCheckOptionalLong(height, -1),
                       iCheckOptionalLong(flags, 0)))
        return false;
    Changed(kHintRedraw, true);
    return true;
}
