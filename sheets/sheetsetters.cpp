// The book's setters for program code: a derived book fills the cells of its current page
// one by one (texts, money, dates, alignment, fonts, colours, borders, merging).
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

namespace {

// Currency is a 64-bit integer counting ten-thousandths, so the test is exact: 0.0001 is held as 1
// and does not count as zero.
bool isZero(const COleCurrency& amount)
{
    return static_cast<CY>(amount).int64 == 0;
}

} // namespace

// The format code packs three fields: bits 0 to 2 the precision, bits 3 and 4 the delimiter, bit 5
// the grouping; higher bits are ignored. For example 0x2A gives precision 2, delimiter 1 and
// grouping on.
CPattern SheetPatternFromFormat(DWORD code)
{
    // The precision, the decimal delimiter and the grouping of the format; the rest as a new
    // number pattern has it.
    DWORD word = CPattern::NewNumberPattern;
    // Each field is cleared before its new value goes in; otherwise bits of the default pattern
    // would mix with it.
    word = (word & ~DWORD(CPattern::PrecisionMask)) | ((code & 0x7) << CPattern::PrecisionShift);
    word = (word & ~DWORD(CPattern::DelimiterMask)) | (((code >> 3) & 0x3) << CPattern::DelimiterShift);
    word = (code & 0x20) ? (word | CPattern::Grouping) : (word & ~DWORD(CPattern::Grouping));
    return CPattern(word);
}

// Row comes before column here, while QPoint takes the column as x, so the two swap places in the
// call. Without a current page nothing happens. The function itself neither marks the book
// modified nor asks for a redraw.
void CSheetDoc::SetCellText(int row, int column, const QString& text)
{
    if (CSheetPage* page = GetCurrentPage())
        page->GetCellGrow(QPoint(column, row))->SetString(text);
}

void CSheetDoc::SetCellTextAndTip(int row, int column, const QString& text, const QString& tip)
{
    if (CSheetPage* page = GetCurrentPage()) {
        CCell6* cell = page->GetCellGrow(QPoint(column, row));
        cell->SetString(text);
        cell->m_strTip = tip;
    }
}

// The zero test comes before the cell is fetched, so a skipped amount leaves the cell's earlier
// content and pattern as they were.
void CSheetDoc::SetCellMoney(int row, int column, const COleCurrency& amount, const CPattern& pattern, bool skipZero)
{
    CSheetPage* page = GetCurrentPage();
    if (!page || (skipZero && isZero(amount)))
        return;
    CCell6* cell = page->GetCellGrow(QPoint(column, row));
    cell->SetCurrency(amount);
    cell->m_pattern = pattern;
}

// False means the amount was zero and the cell was not touched, so the caller can treat the place
// as unfilled.
bool CSheetDoc::SetCellCurrencyNoZero(int row, int column, const COleCurrency& amount)
{
    if (isZero(amount))
        return false;
    SetCellCurrency(row, column, amount);
    return true;
}

void CSheetDoc::SetCellDate(int row, int column, const COleDateTime& date)
{
    if (CSheetPage* page = GetCurrentPage())
        page->GetCellGrow(QPoint(column, row))->SetDate(date);
}

// This toggles: a second call on the same cell takes the wrapping away again.
void CSheetDoc::SetCellWrap(int row, int column)
{
    if (CSheetPage* page = GetCurrentPage()) {
        CCell6* cell = page->GetCellGrow(QPoint(column, row));
        cell->SetMultiline(!cell->IsMultiline());
    }
}

void CSheetDoc::SetParaFormat(const QRect& cells, UINT code)
{
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    page->SetAlign(cells, int(code));
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetDoc::SetAlign(const QRect& cells, int horizontal, int vertical, bool wrap)
{
    if (CSheetPage* page = GetCurrentPage())
        page->SetFormat(cells, horizontal, vertical, wrap);
}

// Only the low three bits count, and they serve as both value and mask. Effects can therefore be
// switched on here but not off: 5 sets bits 0 and 2 and leaves bit 1 alone, and 0 returns before a
// cell is fetched.
void CSheetDoc::SetCellFontEffects(int row, int column, UINT effects)
{
    CSheetPage* page = GetCurrentPage();
    const DWORD chosen = effects & 7;
    if (!page || !chosen)
        return;
    // The chosen effects are set; the others stay as they are.
    page->GetCellGrow(QPoint(column, row))->SetTextEffects(chosen, chosen, this);
    // The rectangle spans the whole row, not just the changed cell.
    page->AutoFit(QRect(0, row, page->m_nColumns, 1), 1);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetDoc::ApplyFontToRect(const QRect& cells, const CCharFormat& request)
{
    CSheetPage* page = GetCurrentPage();
    if (!page || cells.isEmpty())
        return;
    // A request of effects alone changes only those bits, so a cell whose effects go back to
    // the default font's has no font of its own again.
    const bool effectsOnly = !(request.dwMask & ~DWORD(0xF));
    // QRect's right and bottom are inclusive, hence the <=: a rectangle at column 2 with width 3
    // covers columns 2, 3 and 4.
    for (int c = cells.left(); c <= cells.right(); ++c)
        for (int r = cells.top(); r <= cells.bottom(); ++r) {
            CCell6* cell = page->GetCellGrow(QPoint(c, r));
            if (effectsOnly)
                cell->SetTextEffects(request.dwEffects, request.dwMask, this);
            else
                cell->SetFont(request, this);
        }
    // Fitting runs once, after the loop, over all columns of the rows touched.
    page->AutoFit(QRect(0, cells.top(), page->m_nColumns, cells.height()), 1);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintRedraw);
}

// The font is changed on a copy of the cell's format, which is then registered and its index
// stored in the cell, so other cells using the old index keep their font. The given effects are
// added to those the font already has.
void CSheetDoc::SetCellTextEffects(int row, int column, int size, UINT effects)
{
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    CCell6* cell = page->GetCellGrow(QPoint(column, row));
    CCharFormat format = GetFontFormat(cell->m_wFont);
    // Heights are in twips, 20 to the point: size 12 becomes 240.
    format.yHeight = size * 20;
    format.dwEffects |= effects & 7;
    cell->m_wFont = AddFontFormat(format);
    page->AutoFit(QRect(0, row, page->m_nColumns, 1), 1);
}

void CSheetDoc::SetBkColor(const QRect& cells, COLORREF colour, bool undo)
{
    if (CSheetPage* page = GetCurrentPage())
        page->SetBkColor(cells, colour, undo);
}

void CSheetDoc::SetTxtColor(const QRect& cells, COLORREF colour, bool undo)
{
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    // The cells must be recorded before the loop recolours them, or undo would restore the new
    // colour.
    if (undo)
        page->RecordForUndo(cells);
    for (int c = cells.left(); c <= cells.right(); ++c)
        for (int r = cells.top(); r <= cells.bottom(); ++r)
            page->GetCellGrow(QPoint(c, r))->SetTextColor(colour, this);
}

// The caller chooses the borders through the flags alone; colour (light grey) and style are the
// same for each of them.
void CSheetDoc::SetBorder(const QRect& cells, DWORD flags)
{
    CSheetPage* page = GetCurrentPage();
    if (!page)
        return;
    CELL_SET_BORDER request;
    request.flags = flags;
    request.colours.fill(0xC0C0C0);
    request.styles.fill(1);
    page->SetBorder(cells, request, false);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetDoc::JoinCells(QPoint topLeft, QSize size)
{
    if (CSheetPage* page = GetCurrentPage()) {
        page->MergeCells(topLeft.x(), topLeft.y(), size.width(), size.height());
        UpdateAllViews(nullptr, kHintRedraw);
    }
}

// Column comes first here, unlike in the cell setters above. Only the master cell of a merged area
// is accepted; a missing cell or another cell leaves everything unchanged.
void CSheetDoc::SplitCells(int column, int row)
{
    CSheetPage* page = GetCurrentPage();
    const CCell6* cell = page ? page->GetCell(column, row) : nullptr;
    if (!cell || !cell->IsMaster())
        return;
    page->UnmergeCells(column, row);
    UpdateAllViews(nullptr, kHintRedraw);
}
