/*
 * Lets scripts read and change a rectangular block of a sheet page's cells through one automation
 * object. Calls arrive through the dispatch map; most getters answer for the whole block from its
 * top-left cell, while most setters check the block against the page limits and then visit each
 * cell or hand the block to the page. The page is looked up in its document again on such calls,
 * because a script can hold a range longer than the book holds the page. Many setters end by
 * sending the page a change notice. A font object handed out stays tied to the range and restyles
 * it when edited.
 */
#include "sheets/range.h"

#include "base/foundation/optionalargs.h"
#include "base/ui/uiutilities.h"
#include "platform/com/olefont.h"
#include "platform/core/safearray.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QPalette>

namespace {

// {A6F2C1E1-33BA-11D2-95BC-0080480180F7}
constexpr GUID IID_IRange{0xa6f2c1e1, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Packs the colour with red in the low byte, as a COLORREF needs: red 255, green 128, blue 0 gives
// 0x000080FF.
COLORREF systemColour(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Turns a script's colour into plain RGB or throws. The setters call it before they touch a cell,
// so a bad colour leaves the block as it was.
COLORREF translated(LONG colour)
{
    COLORREF rgb = 0;
    if (!SheetTranslateColor(colour, rgb))
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return rgb;
}

} // namespace

// Stores the block half-open: m_right and m_bottom lie one past the last column and row. Adding
// the width is deliberate, since QRect::right() is left + width - 1. A QRect(2, 3, 4, 1) gives
// columns 2 to 5 with m_right 6, and row 3 with m_bottom 4.
CRange::CRange(CSheetPage* page, QRect block) : m_page(page)
{
    EnableAutomation();
    block = block.normalized();
    m_left = block.left();
    m_top = block.top();
    m_right = block.left() + block.width();
    m_bottom = block.top() + block.height();
    // The reference keeps the object's memory, not the page in its book (see Page()).
    m_page->ExternalAddRef();
}

CRange::~CRange() = default;

// The font's handler captures this, and a script may still hold the font after the range is gone,
// so the handler is removed before the font is released. The base call comes last because it
// deletes the object.
void CRange::OnFinalRelease()
{
    if (m_font) {
        m_font->setChangeHandler(nullptr);
        m_font->ExternalRelease();
        m_font = nullptr;
    }
    m_page->ExternalRelease();
    CCmdTarget::OnFinalRelease();
}

HRESULT CRange::GetTypeLib(LCID, ITypeLib** pp)
{
    return SheetTypeLibRef(pp);
}

// Gives the page only while it still belongs to its document, and throws otherwise. Callers may
// use m_page->m_pDoc without a null check once this has run.
CSheetPage* CRange::Page()
{
    if (!m_page->m_pDoc || m_page->m_pDoc->GetPageIndex(m_page) < 0)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return m_page;
}

// The ends are exclusive, so a block that ends in the last column has m_right equal to kMaxColumns
// and passes; hence > and not >=.
CSheetPage* CRange::Writable()
{
    // A page holds no cell, width or height past its last row and column: neither its stored
    // form nor its undo keys have room for them. The range itself may reach there (it reads
    // as empty); a change is refused before anything changes.
    if (m_right > CSheetPage::kMaxColumns || m_bottom > CSheetPage::kMaxRows)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return Page();
}

// Gives the top-left cell, or null where the page stores none. Getters must handle the null with a
// default.
CCell6* CRange::First()
{
    return Page()->GetCell(m_left, m_top);
}

// Visits the block row by row. Unlike GetCell, GetCellGrow is relied on to yield a cell at each
// position, as the callbacks use the pointer unchecked. Limits and page are checked once, before
// the first callback.
template <class F>
void CRange::EachCell(F f)
{
    CSheetPage* page = Writable();
    for (int r = m_top; r < m_bottom; ++r)
        for (int c = m_left; c < m_right; ++c)
            f(page->GetCellGrow(QPoint(c, r)));
}

// Uses m_page directly, so call it after Page() or Writable() has passed in the same operation.
void CRange::Updated(bool modified)
{
    m_page->Changed(kHintRedraw, modified);
}

// userType() and optional() apply to the entry just before them, so keep them attached to it when
// adding members. optional(2) on SetBorder lets a script leave out Style and Color.
const DispatchMap& CRange::dispatchMap()
{
    static const DispatchMap map = [] {
        using R = CRange;
        DispatchMap m(QStringLiteral("IRange"), IID_IRange);
        DispatchMapBuilder<R>(m)
            .property(u"BackColor", 1, &R::GetBackColor, &R::SetBackColor)
            .userType(u"OLE_COLOR")
            .property(u"Value", 2, &R::GetValue, &R::SetValue)
            .property(u"MergeCells", 3, &R::GetMergeCells, &R::SetMergeCells)
            .property(u"Font", 4, &R::GetFont, &R::SetFont)
            .userType(u"IFontDisp")
            .property(u"ForeColor", 5, &R::GetForeColor, &R::SetForeColor)
            .userType(u"OLE_COLOR")
            .property(u"Alignment", 6, &R::GetAlignment, &R::SetAlignment)
            .property(u"ToolTip", 7, &R::GetToolTip, &R::SetToolTip)
            .property(u"Multiline", 8, &R::GetMultiline, &R::SetMultiline)
            .readOnly(u"Application", 9, &R::GetApplication)
            .readOnly(u"Parent", 10, &R::GetParent)
            .property(u"ColumnWidth", 11, &R::GetColumnWidth, &R::SetColumnWidth)
            .property(u"RowHeight", 12, &R::GetRowHeight, &R::SetRowHeight)
            .property(u"VAlignment", 13, &R::GetVAlignment, &R::SetVAlignment)
            .property(u"DataType", 14, &R::GetDataType, &R::SetDataType)
            .readOnly(u"Left", 15, &R::GetLeft)
            .readOnly(u"Top", 16, &R::GetTop)
            .readOnly(u"Width", 17, &R::GetWidth)
            .readOnly(u"Height", 18, &R::GetHeight)
            .readOnly(u"IsFormula", 19, &R::GetIsFormula)
            .property(u"CellParam", 20, &R::GetCellParam, &R::SetCellParam)
            .property(u"Formula", 21, &R::GetFormula, &R::SetFormula)
            .method(u"SetBorder", 22, &R::SetBorder, {u"Borders", u"Style", u"Color"})
            .optional(2)
            .method(u"Stripe", 23, &R::Stripe, {u"EvenColor", u"OddColor"})
            .optional(2)
            .method(u"Equalize", 24, &R::Equalize, {u"Flags"})
            .optional(1)
            .method(u"Select", 25, &R::Select)
            .method(u"AutoFit", 26, &R::AutoFit, {u"Flags"})
            .optional(1)
            .method(u"SetNumFormat", 27, &R::SetNumFormat, {u"Precision", u"Grouping", u"Delimiter"})
            .optional(2)
            .method(u"SetDateFormat", 28, &R::SetDateFormat, {u"Number", u"Lang"})
            .optional(1)
            .method(u"SetPrecision", 29, &R::SetPrecision, {u"Precision"})
            .method(u"Clear", 30, &R::Clear)
            .property(u"HLink", 31, &R::GetHLink, &R::SetHLink);
        return m;
    }();
    return map;
}

// First() has to run before m_pDoc is used, as it throws for a page no longer in its document.
// With no stored cell the palette's base colour is reported.
LONG CRange::GetBackColor()
{
    const CCell6* cell = First();
    return cell ? static_cast<LONG>(cell->GetBkColor(m_page->m_pDoc)) : static_cast<LONG>(systemColour(QPalette::Base));
}

void CRange::SetBackColor(LONG colour)
{
    const COLORREF rgb = translated(colour);
    EachCell([&](CCell6* cell) { cell->SetBkColor(rgb, m_page->m_pDoc); });
    Updated();
}

COleVariant CRange::GetValue()
{
    const CCell6* cell = First();
    return cell ? cell->m_value : COleVariant();
}

// A single value fills the block. An array is laid out from the top-left cell by its own size, so
// it can write fewer or more cells than the block holds.
void CRange::SetValue(const COleVariant& value)
{
    CSheetPage* page = Writable();
    const VARIANT* v = &SheetDeref(value);
    SAFEARRAY* array = nullptr;
    // Only arrays of VARIANT are spread over cells, because put() below fetches each element into
    // a VARIANT. Other types take the single-value branch.
    if (v->vt == (VT_ARRAY | VT_VARIANT))
        array = v->parray;
    else if (v->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT) && v->pparray)
        array = *v->pparray;
    if (array) {
        const UINT dims = SafeArrayGetDim(array);
        // The bounds start as 0 to -1, an empty span, so a dimension whose bounds can't be read
        // yields no cells.
        LONG lo1 = 0, hi1 = -1, lo2 = 0, hi2 = -1;
        SafeArrayGetLBound(array, 1, &lo1);
        SafeArrayGetUBound(array, 1, &hi1);
        if (dims == 2) {
            SafeArrayGetLBound(array, 2, &lo2);
            SafeArrayGetUBound(array, 2, &hi2);
        }
        // An array reaching past the page's last row or column is refused before any cell changes.
        const qint64 columns = dims == 2 || dims == 1 ? qint64(hi1) - lo1 + 1 : 0;
        // The counts are 64-bit because hi - lo + 1 can exceed a LONG. One dimension counts as a
        // single row; more than two give zero columns, and neither loop below runs.
        const qint64 rows = dims == 2 ? qint64(hi2) - lo2 + 1 : 1;
        if (m_left + columns > CSheetPage::kMaxColumns || m_top + rows > CSheetPage::kMaxRows)
            ThrowSheetError(IDS_INVALID_ARGUMENT);
        // SafeArrayGetElement hands out a copy, which is cleared once the cell has taken its own.
        // If the fetch fails, the cell is not touched.
        auto put = [&](const LONG* index, int column, int row) {
            VARIANT element;
            VariantInit(&element);
            if (SUCCEEDED(SafeArrayGetElement(array, index, &element))) {
                page->GetCellGrow(QPoint(column, row))->m_value = element;
                VariantClear(&element);
            }
        };
        if (dims == 1) {
            // Subtracting lo1 allows for arrays that don't start at 0: bounds 1 to 3 with m_left 5
            // fill columns 5, 6 and 7.
            for (LONG i = lo1; i <= hi1; ++i)
                put(&i, m_left + (i - lo1), m_top);
        } else if (dims == 2) {
            // The first index runs along columns and the second along rows. With both lower bounds
            // 0 and the block at column 4, row 1, element {2, 1} lands in column 6, row 2.
            for (LONG j = lo2; j <= hi2; ++j)
                for (LONG i = lo1; i <= hi1; ++i) {
                    const LONG index[2] = {i, j};
                    put(index, m_left + (i - lo1), m_top + (j - lo2));
                }
        }
    } else {
        EachCell([&](CCell6* cell) { cell->m_value = *v; });
    }
    Updated();
}

bool CRange::GetMergeCells()
{
    const CCell6* cell = First();
    return cell && (cell->IsMaster() || cell->IsCovered());
}

// Switching off undoes the merge at the top-left cell; switching on merges the whole block into
// one.
void CRange::SetMergeCells(bool on)
{
    CSheetPage* page = Writable();
    // The largest block that can be merged is 127 by 127; 128 in either direction is refused
    // before any merge is undone.
    if (m_right - m_left >= 128 || m_bottom - m_top >= 128)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    if (!on) {
        page->UnmergeCells(m_left, m_top);
        return;
    }
    // Merges already inside the block are undone first, so that MergeCells starts from single
    // cells and no old merge overlaps the new one.
    for (int r = m_top; r < m_bottom; ++r)
        for (int c = m_left; c < m_right; ++c)
            page->UnmergeCells(c, r);
    page->MergeCells(m_left, m_top, m_right - m_left, m_bottom - m_top);
}

// The font object is made on the first call, from the top-left cell or the document's default, and
// then kept. Later calls return the same object with a reference added for the caller; the range's
// own lasts until OnFinalRelease.
IDispatch* CRange::GetFont()
{
    if (!m_font) {
        const CCell6* cell = First();
        const CCharFormat& format = cell ? m_page->m_pDoc->GetFontFormat(cell->m_wFont) : m_page->m_pDoc->m_defaultFont;
        FONTDESC desc{};
        format.ConvertToFONTDESC(desc);
        m_font = new CStdFont(desc);
        // A change of the font object restyles the range at once.
        m_font->setChangeHandler([this](DISPID) {
            // Passing false adds no reference: ApplyFont only borrows the pointer for the length
            // of the call.
            if (m_font)
                ApplyFont(m_font->GetIDispatch(false));
        });
    }
    return m_font->GetIDispatch(true);
}

// A null font, or one equal to the document's default, resets cells to kNoStyle. That path creates
// no cells and so needs just Page(); the other goes through EachCell, which checks the limits
// itself.
void CRange::ApplyFont(IDispatch* font)
{
    CSheetPage* page = Page();
    CSheetDoc* doc = page->m_pDoc;
    // Starting from the default gives a value to whatever the font object does not set.
    CCharFormat format = doc->m_defaultFont;
    if (font)
        extFontDisp2CharFormat(font, format);
    if (!font || format == doc->m_defaultFont) {
        for (int r = m_top; r < m_bottom; ++r)
            for (int c = m_left; c < m_right; ++c)
                if (CCell6* cell = page->GetCell(c, r))
                    cell->m_wFont = kNoStyle;
    } else {
        // A script's font carries no colour: the cells keep theirs.
        format.dwMask = CCharFormat::kDefaultMask & ~CCharFormat::CFM_COLOR;
        EachCell([&](CCell6* cell) { cell->SetFont(format, doc); });
    }
    Updated();
}

void CRange::SetFont(IDispatch* font)
{
    ApplyFont(font);
}

LONG CRange::GetForeColor()
{
    const CCell6* cell = First();
    return cell ? static_cast<LONG>(cell->GetTextColor(m_page->m_pDoc)) : static_cast<LONG>(systemColour(QPalette::Text));
}

void CRange::SetForeColor(LONG colour)
{
    const COLORREF rgb = translated(colour);
    EachCell([&](CCell6* cell) { cell->SetTextColor(rgb, m_page->m_pDoc); });
    Updated();
}

// The page counts alignments from 1 and scripts from 0, so 1 is taken off here and added back in
// SetAlignment: a script's 2 is the page's 3.
SHORT CRange::GetAlignment()
{
    return static_cast<SHORT>(Page()->GetAlign(m_left, m_top) - 1);
}

void CRange::SetAlignment(SHORT align)
{
    if (align < 0 || align > 2)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    Writable()->SetAlign(Block(), align + 1);
    Updated();
}

QString CRange::GetToolTip()
{
    const CCell6* cell = First();
    return cell ? cell->m_strTip : QString();
}

// Marks the document modified without a redraw notice. m_pDoc can be used here because EachCell
// has already checked the page.
void CRange::SetToolTip(const QString& tip)
{
    EachCell([&](CCell6* cell) { cell->m_strTip = tip; });
    m_page->m_pDoc->SetModifiedFlag(TRUE);
}

bool CRange::GetMultiline()
{
    const CCell6* cell = First();
    return cell && cell->IsMultiline();
}

void CRange::SetMultiline(bool on)
{
    Writable()->SetMultiline(Block(), on);
    Updated();
}

IDispatch* CRange::GetApplication()
{
    return Page()->GetApplication();
}

IDispatch* CRange::GetParent()
{
    return Page()->GetIDispatch(true);
}

LONG CRange::GetColumnWidth()
{
    return Page()->ColWidth(m_left);
}

// Each width is clamped to 0 to kMaxSize, so a negative width becomes 0 and does not throw. One
// size notice follows the loop for all columns together.
void CRange::SetColumnWidth(LONG width)
{
    CSheetPage* page = Writable();
    for (int c = m_left; c < m_right; ++c)
        page->SetColWidth(c, std::clamp<LONG>(width, 0, CSheetPage::kMaxSize), false);
    page->Changed(kHintSizes, true);
}

LONG CRange::GetRowHeight()
{
    return Page()->RowHeight(m_top);
}

// Works as SetColumnWidth does, on rows: clamp each height, then send one notice.
void CRange::SetRowHeight(LONG height)
{
    CSheetPage* page = Writable();
    for (int r = m_top; r < m_bottom; ++r)
        page->SetRowHeight(r, std::clamp<LONG>(height, 0, CSheetPage::kMaxSize), false);
    page->Changed(kHintSizes, true);
}

// The bottom flag is tested first, so it wins if both flags are set; with neither the answer is
// top.
SHORT CRange::GetVAlignment()
{
    const CCell6* cell = First();
    if (!cell)
        return 0;
    // The script's order: 0 top, 1 bottom, 2 middle.
    return (cell->m_wFormat & kFmtBottom) ? 1 : (cell->m_wFormat & kFmtVCenter) ? 2 : 0;
}

void CRange::SetVAlignment(SHORT align)
{
    if (align < 0 || align > 2)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    EachCell([&](CCell6* cell) { cell->SetVAlign(align); });
    Updated(false);
}

SHORT CRange::GetDataType()
{
    const CCell6* cell = First();
    return cell ? static_cast<SHORT>(cell->m_value.vt) : static_cast<SHORT>(VT_BSTR);
}

// Accepts five types and refuses others before any cell changes. Cells already of the wanted type
// are skipped, so their values aren't converted again.
void CRange::SetDataType(SHORT type)
{
    if (type != VT_I4 && type != VT_R8 && type != VT_CY && type != VT_DATE && type != VT_BSTR)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    EachCell([&](CCell6* cell) {
        if (cell->m_value.vt != type)
            cell->ChangeType(static_cast<VARTYPE>(type));
    });
    Updated(false);
}

bool CRange::GetIsFormula()
{
    const CCell6* cell = First();
    return cell && !cell->m_strFormula.isEmpty();
}

LONG CRange::GetCellParam()
{
    const CCell6* cell = First();
    return cell ? cell->m_lParam : 0;
}

void CRange::SetCellParam(LONG value)
{
    EachCell([&](CCell6* cell) { cell->m_lParam = value; });
}

QString CRange::GetFormula()
{
    const CCell6* cell = First();
    return cell ? cell->m_strFormula : QString();
}

// Puts the same text in each cell, with no adjustment for position, and leaves m_value alone.
void CRange::SetFormula(const QString& formula)
{
    EachCell([&](CCell6* cell) { cell->m_strFormula = formula; });
}

void CRange::SetBorder(SHORT borders, const COleVariant& style, const COleVariant& colour)
{
    CSheetPage* page = Writable();
    CELL_SET_BORDER request;
    // The SHORT is sign-extended before masking, so a negative value also sets bit 28: -1 gives
    // 0x1000003F and -32768 gives 0x10000000, while 0x0F stays 0x0F.
    request.flags = static_cast<DWORD>(static_cast<LONG>(borders)) & 0x1000003F;
    const LONG lineStyle = iCheckOptionalLong(style, 1);
    // The default takes the same route as a script's colour, so translated() resolves it to RGB
    // too.
    const COLORREF rgb = translated(iCheckOptionalLong(colour, static_cast<LONG>(0x80000008)));
    request.colours.fill(rgb);
    request.styles.fill(lineStyle);
    page->SetBorder(Block(), request);
}

// An omitted colour reaches the page as 0xFFFFFFFF, which can't be mistaken for an RGB value
// because those have a zero top byte.
void CRange::Stripe(const COleVariant& even, const COleVariant& odd)
{
    Writable()->Stripe(Block(), static_cast<COLORREF>(iCheckOptionalLong(even, -1)),
                       static_cast<COLORREF>(iCheckOptionalLong(odd, -1)));
    Updated();
}

// Only the two low flag bits count, and both are set when the argument is left out: 7 becomes 3,
// and 4 becomes 0.
void CRange::Equalize(const COleVariant& flags)
{
    Writable()->Equalize(Block(), iCheckOptionalLong(flags, 3) & 3);
}

// Needs just Page(), so a block reaching past the limits is not refused here.
void CRange::Select()
{
    Page()->SelectBlock(Block());
}

void CRange::AutoFit(const COleVariant& flags)
{
    Writable()->AutoFit(Block(), iCheckOptionalLong(flags, 3) & 3);
}

// Out-of-range digits are clamped, so 9 becomes 8, whereas SetPrecision throws for the same
// number.
void CRange::SetNumFormat(SHORT precision, const COleVariant& grouping, const COleVariant& delimiter)
{
    const int digits = std::clamp<int>(precision, 0, 8);
    const bool group = iCheckOptionalBool(grouping, true);
    const QString text = iCheckOptionalString(delimiter, QStringLiteral("."));
    const QChar first = text.isEmpty() ? u'.' : text.at(0);
    // Only the first character of the delimiter counts; a point or anything unlisted gives 0.
    const DWORD separator = first == u',' ? 1 : first == u'-' ? 2 : first == u'=' ? 3 : 0;
    EachCell([&](CCell6* cell) {
        const VARTYPE vt = cell->m_value.vt;
        // Cells holding other types keep their pattern, so text or dates in a mixed block are
        // unaffected.
        if (vt != VT_R8 && vt != VT_R4 && vt != VT_CY)
            return;
        DWORD code = cell->m_pattern.GetCode();
        code &= ~(CPattern::PrecisionMask | CPattern::Grouping | CPattern::DelimiterMask);
        // The old fields must be cleared before this. Otherwise the bits would mix: 2 digits or-ed
        // with 1 would read as 3.
        code |= (DWORD(digits) << CPattern::PrecisionShift) | (group ? DWORD(CPattern::Grouping) : DWORD(0))
                | (separator << CPattern::DelimiterShift) | CPattern::NumberFlag;
        cell->m_pattern.SetCode(code);
    });
    Updated(false);
}

void CRange::SetDateFormat(SHORT number, const COleVariant& lang)
{
    // Scripts count formats from 1 and the pattern from 0: 1 becomes 0, 10 becomes 9, and 12 is
    // clamped to 9.
    const int format = std::clamp(number - 1, 0, 9);
    // Languages 1 to 3 become 0 to 2. An omitted one starts as 0, drops to -1 and is clamped to 0,
    // the same as passing 1.
    const int language = std::clamp<int>(iCheckOptionalLong(lang, 0) - 1, 0, 2);
    EachCell([&](CCell6* cell) {
        if (cell->m_value.vt != VT_DATE)
            return;
        // The code is set first because it replaces the whole pattern; format and language are
        // then filled into it.
        cell->m_pattern.SetCode(CPattern::NewDatePattern);
        cell->m_pattern.SetDateFormat(format);
        cell->m_pattern.SetDateLanguage(language);
    });
    Updated(false);
}

void CRange::SetPrecision(SHORT precision)
{
    if (precision < 0 || precision > 8)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    EachCell([&](CCell6* cell) { cell->SetPrecision(precision); });
    Updated(false);
}

// Goes through Page() and not Writable(), so a block that reaches past the last row or column can
// still be cleared.
void CRange::Clear()
{
    Page()->ClearCells(Block());
    Updated();
}

bool CRange::GetHLink()
{
    const CCell6* cell = First();
    return cell && cell->IsHyperlink();
}

void CRange::SetHLink(bool on)
{
    EachCell([&](CCell6* cell) { cell->SetHyperlink(on); });
}
