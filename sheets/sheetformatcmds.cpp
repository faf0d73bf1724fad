// The sheet view's format dialogs: the cell-format sheet (number, alignment, border and font
// pages) and the font sheet, and the pages' reports when they are applied.
#include "base/controls/fontpage.h"
#include "base/controls/formatpages.h"
#include "base/ui/hcsheet.h"
#include "sheets/cell.h"
#include "sheets/page.h"
#include "sheets/sheetdialog.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetview.h"

#include <QTimer>

namespace {

enum : UINT {
    IDS_FORMAT_CELLS_CAPTION = 42000,
    IDS_FONT_CAPTION = 42001,
};

enum : WPARAM { kFontPage = 1, kBorderPage = 2, kAlignPage = 3, kNumberPage = 4 };

// The cell's codes for the alignment page's choices: horizontal left, centre, right become
// 1, 3, 2; vertical top, centre, bottom become 0, 2, 1.
constexpr int kHorizontal[] = {1, 3, 2};
constexpr int kVertical[] = {0, 2, 1};

template <typename F>
void eachCell(const QRect& rect, F f)
{
    for (int r = rect.top(); r <= rect.bottom(); ++r)
        for (int c = rect.left(); c <= rect.right(); ++c)
            f(QPoint(c, r));
}

} // namespace

void CSheetView::SnapshotSelection()
{
    if (CSheetPage* page = GetPage())
        page->RecordForUndo(GetSelectionRect());
}

void CSheetView::OnFormatCells(bool fontOnly)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    const QRect rect = GetSelectionRect();
    if (!page || !doc || rect.isEmpty())
        return;
    const CCell6* cell = page->GetCell(rect.left(), rect.top());

    CHCPropertySheet sheet(fontOnly ? IDS_FONT_CAPTION : IDS_FORMAT_CELLS_CAPTION, GetParentFrame());
    CSheetFormatPP number;
    CAlignPage align;
    CBorderPage border;
    CFontPage font;
    number.m_pNotifyWnd = align.m_pNotifyWnd = border.m_pNotifyWnd = font.m_pNotifyWnd = this;
    font.SetCharFormat(doc->GetCellFont(rect.left(), rect.top()));
    if (cell) {
        align.m_nHorizontal = cell->GetAlign();
        align.m_nVertical = cell->GetVAlign();
        align.m_bWrap = cell->IsMultiline();
        align.m_bMerge = cell->IsMaster();
        number.m_nKind = CSheetFormatPP::KindOfType(cell->m_value.vt);
        number.m_pattern = cell->m_pattern;
        number.m_bHyperlink = cell->IsHyperlink();
    }
    if (!fontOnly) {
        sheet.AddPage(&number);
        sheet.AddPage(&align);
        sheet.AddPage(&border);
    }
    sheet.AddPage(&font);

    m_bFormatStep = false;
    const int result = sheet.DoModal();
    if (result != IDOK)
        return;
    // Pages that OK applied have put their changed marks down; one still up was not applied.
    ApplyFormatPage(kFontPage, &font);
    if (!fontOnly) {
        ApplyFormatPage(kBorderPage, &border);
        ApplyFormatPage(kAlignPage, &align);
        ApplyFormatPage(kNumberPage, &number);
    }
    m_bFormatStep = false;
}

LRESULT CSheetView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; OnPaneMessage(message, wParam, lParam, result))
        return result;
    if (message != WM_FORMAT_PAGE_APPLY)
        return CView::WindowProc(message, wParam, lParam);
    // The pages send themselves; every one of them derives first from CPropertyPage.
    ApplyFormatPage(wParam, reinterpret_cast<CPropertyPage*>(lParam));
    return 0;
}

bool CSheetView::ApplyFormatPage(WPARAM which, CPropertyPage* sent)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    const QRect rect = GetSelectionRect();
    if (!sent || !page || !doc || rect.isEmpty())
        return false;
    auto* font = which == kFontPage ? dynamic_cast<CFontPage*>(sent) : nullptr;
    auto* border = which == kBorderPage ? dynamic_cast<CBorderPage*>(sent) : nullptr;
    auto* align = which == kAlignPage ? dynamic_cast<CAlignPage*>(sent) : nullptr;
    auto* number = which == kNumberPage ? dynamic_cast<CSheetFormatPP*>(sent) : nullptr;
    const bool changed = (font && font->m_bChanged) || (border && border->Changed()) || (align && align->m_bChanged)
                         || (number && number->m_bChanged);
    if (!changed)
        return false;
    // Every page that one press of OK or Apply changes goes into one undo step: the press
    // applies the pages one after another at once, so the step closes when the loop turns.
    if (!m_bFormatStep) {
        SnapshotSelection();
        m_bFormatStep = true;
        QTimer::singleShot(0, Widget(), [this] { m_bFormatStep = false; });
    }
    if (font) {
        CCharFormat format;
        font->GetCharFormat(format);
        ApplyFontToSelection(format);
        return true;
    }
    if (border) {
        CELL_SET_BORDER request;
        request.flags = 63;
        for (int side = 0; side < 6; ++side) {
            request.colours[side] = border->Borders()[side].colour;
            request.styles[side] = border->Borders()[side].style;
        }
        page->SetBorder(rect, request);
    } else if (align) {
        const int horizontal = kHorizontal[qBound(0, align->m_nHorizontal, 2)];
        const int vertical = kVertical[qBound(0, align->m_nVertical, 2)];
        eachCell(rect, [&](QPoint at) {
            CCell6* cell = page->GetCellGrow(at);
            cell->SetAlign(horizontal);
            cell->SetVAlign(vertical);
            cell->SetMultiline(align->m_bWrap);
        });
    } else {
        const VARTYPE type = number->GetValueType();
        const DWORD pattern = number->m_pattern.GetCode();
        eachCell(rect, [&](QPoint at) {
            CCell6* cell = page->GetCellGrow(at);
            cell->ChangeTypeAndPattern(type, pattern);
            cell->SetHyperlink(number->m_bHyperlink);
        });
    }
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr, kHintRedraw);
    return true;
}
