// The commands of the sheet view's current page: page breaks and print titles, the grid, rows
// and columns inserted and deleted by the selection, merging, the page set-up, printing and the
// print preview.
#include "base/preview/previewview.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetprint.h"
#include "sheets/sheetview.h"

#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

enum : UINT {
    ID_INSERT_ROWS = 34007,
    ID_INSERT_COLUMNS = 34008,
    ID_DELETE_ROWS = 34011,
    ID_DELETE_COLUMNS = 34012,
    ID_PAGE_BREAK = 34014,
    ID_ROW_HEIGHT = 34017,
    ID_COLUMN_WIDTH = 34018,
    ID_GRID = 34019,
    ID_MERGE = 34035,
    ID_HIDE_COLUMNS = 34040,
    ID_HIDE_ROWS = 34041,
    ID_SHEET_SHOW_COLUMNS = 34042,
    ID_SHOW_ROWS = 34043,
    ID_SET_PRINT_TITLES = 34060,
    ID_CLEAR_PRINT_TITLES = 34061,
    IDS_MERGED_INSIDE = 45800,
    IDS_UNMERGE_ITEM = 47400,
    IDS_MERGE_ITEM = 47401,
};

bool isPageCommand(UINT id)
{
    switch (id) {
    case ID_INSERT_ROWS:
    case ID_INSERT_COLUMNS:
    case ID_DELETE_ROWS:
    case ID_DELETE_COLUMNS:
    case ID_PAGE_BREAK:
    case ID_ROW_HEIGHT:
    case ID_COLUMN_WIDTH:
    case ID_GRID:
    case ID_MERGE:
    case ID_PAGE_SETUP:
    case ID_SET_PRINT_TITLES:
    case ID_CLEAR_PRINT_TITLES:
    case ID_HIDE_COLUMNS:
    case ID_HIDE_ROWS:
    case ID_SHEET_SHOW_COLUMNS:
    case ID_SHOW_ROWS:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW: return true;
    default: return false;
    }
}

void setTitles(CSheetPage& page, int first, int end, bool rows)
{
    QRect t = page.m_rcPrintTitles;
    if (rows)
        t = QRect(t.x(), first, t.width(), end - first);
    else
        t = QRect(first, t.y(), end - first, t.height());
    if (t != page.m_rcPrintTitles) {
        page.m_rcPrintTitles = t;
        page.m_pDoc->SetModifiedFlag(TRUE);
    }
}

// The width of the selection's columns or the height of its rows, asked of the user (no
// negative size: a column or row of zero is hidden); one undo step keeps the sizes they had.
void askSize(CSheetView& view, CSheetPage& page, bool columns)
{
    const QRect block = page.GetSelRect();
    if (block.isEmpty())
        return;
    const int first = columns ? block.left() : block.top(), end = columns ? block.right() + 1 : block.bottom() + 1;
    bool ok = false;
    int size;
    {
        CModalBracket modal;
        size = QInputDialog::getInt(view.Widget(),
                                    AfxLoadString(columns ? ID_COLUMN_WIDTH : ID_ROW_HEIGHT).section(u'\n', 1, 1),
                                    QString(), columns ? page.ColWidth(first) : page.RowHeight(first), 0,
                                    CSheetPage::kMaxSize, 1, &ok);
    }
    if (!ok)
        return;
    page.m_pDoc->m_undo.RecordSizes(&page, columns ? CSheetUndo::kWidths : CSheetUndo::kHeights, first, end);
    bool changed = false;
    for (int i = first; i < end; ++i) {
        changed = changed || (columns ? page.ColWidth(i) : page.RowHeight(i)) != size;
        if (columns)
            page.SetColWidth(i, size, false);
        else
            page.SetRowHeight(i, size, false);
    }
    // New sizes are part of the book: closing it must offer to save them, as after a drag.
    if (changed)
        page.m_pDoc->SetModifiedFlag(TRUE);
    page.RecalcTotals();
    page.m_pDoc->UpdateAllViews(nullptr, kHintSizes);
}

} // namespace

BOOL CSheetView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    CSheetPage* page = GetPage();
    if (OnCellCommand(nID, nCode, pExtra) || OnViewCommand(nID, nCode, pExtra)
        || OnPropertyPaneCommand(nID, nCode, pExtra))
        return TRUE;
    if (!page || !isPageCommand(nID))
        return CView::OnCmdMsg(nID, nCode, pExtra);
    CSheetDoc* doc = GetDocument();
    const QRect sel = page->m_rcSel;
    const int kind = page->m_nSelType;
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        ui->Enable(TRUE);
        if (nID == ID_PAGE_BREAK)
            ui->SetCheck(page->m_rowBreaks.count(page->m_nCurRow) ? 1 : 0);
        else if (nID == ID_GRID)
            ui->SetCheck((page->m_nFlags & CSheetPage::kFlagGrid) ? 1 : 0);
        else if (nID == ID_MERGE) {
            // The item names what it will do: split the block under the current cell, or merge.
            const CCell6* current = page->GetCell(page->m_nCurColumn, page->m_nCurRow);
            const bool master = current && current->IsMaster();
            ui->Enable(!IsEditing() && (kind != CSheetPage::selCell || master));
            if (!IsEditing()) {
                ui->SetCheck(master ? 1 : 0);
                ui->SetText(AfxLoadString(master ? IDS_UNMERGE_ITEM : IDS_MERGE_ITEM));
            }
        }
        return TRUE;
    }
    if (nCode == CN_COMMAND && pExtra)
        return TRUE; // only asked whether the command has a handler
    if (nCode != CN_COMMAND)
        return CView::OnCmdMsg(nID, nCode, pExtra);
    const QRect block = page->GetSelRect();
    switch (nID) {
    case ID_PAGE_BREAK:
        if (!page->m_rowBreaks.erase(page->m_nCurRow))
            page->m_rowBreaks.insert(page->m_nCurRow);
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    case ID_GRID:
        page->m_nFlags ^= CSheetPage::kFlagGrid;
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    case ID_SET_PRINT_TITLES:
        if (kind == CSheetPage::selRows)
            setTitles(*page, sel.y(), sel.y() + sel.height(), true);
        else if (kind == CSheetPage::selColumns)
            setTitles(*page, sel.x(), sel.x() + sel.width(), false);
        return TRUE;
    case ID_CLEAR_PRINT_TITLES:
        if (kind == CSheetPage::selRows)
            setTitles(*page, 0, 0, true);
        else if (kind == CSheetPage::selColumns)
            setTitles(*page, 0, 0, false);
        else if (!page->m_rcPrintTitles.isEmpty() || page->m_rcPrintTitles.topLeft() != QPoint(0, 0)) {
            page->m_rcPrintTitles = QRect();
            doc->SetModifiedFlag(TRUE);
        }
        return TRUE;
    case ID_INSERT_ROWS:
        for (int i = 0; i < block.height(); ++i) {
            if (page->IsFull())
                break;
            page->UnmergeRow(block.top());
            page->InsertRow(block.top());
            doc->UpdateAllViews(nullptr, kHintRowsColumns);
        }
        return TRUE;
    case ID_INSERT_COLUMNS:
        for (int i = 0; i < block.width(); ++i) {
            page->UnmergeColumn(block.left());
            page->InsertColumn(block.left());
            doc->UpdateAllViews(nullptr, kHintRowsColumns);
        }
        return TRUE;
    case ID_DELETE_ROWS:
        // The selection shrinks with its rows so that it vanishes with them.
        for (int i = 0; i < block.height(); ++i) {
            if (page->m_nSelType != CSheetPage::selCell)
                page->m_rcSel.setTop(page->m_rcSel.top() + 1);
            page->DeleteRow(block.top());
            doc->UpdateAllViews(nullptr, kHintRowsColumns);
        }
        return TRUE;
    case ID_DELETE_COLUMNS:
        for (int i = 0; i < block.width(); ++i) {
            if (page->m_nSelType != CSheetPage::selCell)
                page->m_rcSel.setLeft(page->m_rcSel.left() + 1);
            page->DeleteColumn(block.left());
            doc->UpdateAllViews(nullptr, kHintRowsColumns);
        }
        return TRUE;
    case ID_MERGE: {
        const CCell6* current = page->GetCell(page->m_nCurColumn, page->m_nCurRow);
        // Each is one undo step: merging empties the covered cells, and both change the
        // cells' merge marks.
        if (current && current->IsMaster()) {
            page->RecordForUndo(QRect(page->m_nCurColumn, page->m_nCurRow, current->MergeColumns(), current->MergeRows()));
            page->UnmergeCells(page->m_nCurColumn, page->m_nCurRow);
        } else if (kind != CSheetPage::selCell) {
            for (int r = block.top(); r <= block.bottom(); ++r)
                for (int c = block.left(); c <= block.right(); ++c)
                    if (const CCell6* cell = page->GetCell(c, r); cell && (cell->IsMaster() || cell->IsCovered())) {
                        AfxMessageBox(IDS_MERGED_INSIDE, MB_OK | MB_ICONWARNING);
                        return TRUE;
                    }
            page->RecordForUndo(block);
            page->MergeCells(block.left(), block.top(), block.width(), block.height());
        } else {
            return TRUE;
        }
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    }
    case ID_HIDE_COLUMNS:
    case ID_SHEET_SHOW_COLUMNS:
    case ID_HIDE_ROWS:
    case ID_SHOW_ROWS: {
        // Only over whole columns (rows); the book is not marked modified.
        const bool columns = nID == ID_HIDE_COLUMNS || nID == ID_SHEET_SHOW_COLUMNS;
        if (kind != (columns ? CSheetPage::selColumns : CSheetPage::selRows))
            return TRUE;
        const bool hide = nID == ID_HIDE_COLUMNS || nID == ID_HIDE_ROWS;
        for (int i = columns ? block.left() : block.top(); i <= (columns ? block.right() : block.bottom()); ++i) {
            if (columns)
                hide ? page->HideColumn(i) : page->ShowColumn(i);
            else
                hide ? page->HideRow(i) : page->ShowRow(i, 0);
        }
        page->RecalcTotals();
        doc->UpdateAllViews(nullptr, kHintSizes);
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    }
    case ID_PAGE_SETUP:
        // The set-up is edited in place and stored with the page; the print titles are not
        // changed by it.
        if (SheetPageSetup(*page).Browse(Widget(), PrintTitlesText(*page)))
            doc->SetModifiedFlag(TRUE);
        return TRUE;
    case ID_COLUMN_WIDTH:
    case ID_ROW_HEIGHT: askSize(*this, *page, nID == ID_COLUMN_WIDTH); return TRUE;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: {
        QPrinter printer(QPrinter::HighResolution);
        // Printing directly goes to the default printer; where there is none the user chooses in
        // the print dialog (another printer, or a file) instead of a job that cannot print.
        if (nID == ID_FILE_PRINT || QPrinterInfo::defaultPrinter().isNull()) {
            QPrintDialog dialog(&printer, Widget());
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
            if (AfxExecModal(dialog) != QDialog::Accepted)
                return TRUE;
        }
        PrintSheet(*this, printer);
        return TRUE;
    }
    case ID_FILE_PRINT_PREVIEW:
        // The preview tells its pages in this book's frame and prints through it.
        if (CPreviewViewEx2* preview =
                CPreviewViewEx2::StartPreview(this, [this](QPrinter* p) { PrintSheet(*this, *p, true); }))
            preview->widget()->show();
        return TRUE;
    default: return CView::OnCmdMsg(nID, nCode, pExtra);
    }
}
