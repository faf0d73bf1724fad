// The sheet view's commands over the whole page and the current cell (select all, edit the
// cell, freeze panes, decimals), its context menus, and the sum of the selected money cells
// that its tool tip and the frame's status pane show.
#include "base/foundation/patterns.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/cmdtarget.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// Carries out the view's page-wide commands, opens the menu that fits the selection, and adds up
// money cells for the tool tip. One handler answers both the state of a command and its execution,
// and decides by the notification code which is wanted. A command changes the page first and then
// has the document redraw its views. The context menu and the tool tip branch on the page's
// selection kind, so that kind and the selected rectangle have to change together.
enum : UINT {
    IDR_SHEET_MENUS = 8100, // the tab row's menu, then the view's five context menus
    ID_FREEZE = 34036,
    ID_MORE_DECIMALS = 34037,
    ID_FEWER_DECIMALS = 34038,
    ID_EDIT_CELL = 34056,
};

// Sent to the page's script with the click's x and y in the view widget's own pixels.
enum : DISPID { kPageEvOnContextMenu = 3 };

// Gates OnViewCommand, whose default branch takes whatever id is left for a decimals command. An
// id added here without a case of its own there would lower the decimals of the selection.
bool isViewCommand(UINT id)
{
    return id == ID_EDIT_SELECT_ALL || id == ID_EDIT_CELL || id == ID_FREEZE || id == ID_MORE_DECIMALS
           || id == ID_FEWER_DECIMALS;
}

} // namespace

// Returns TRUE when the command is dealt with here, even if it then has nothing to do. FALSE means
// that there is no page or document, or that the id or the notification is not one for this view.
BOOL CSheetView::OnViewCommand(UINT nID, int nCode, void* pExtra)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    if (!page || !doc || !isViewCommand(nID))
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (nID == ID_FREEZE) {
            ui->Enable(!IsEditing());
            // One fixed row or column is enough for the check mark, the same test by which the
            // command chooses to unfreeze.
            ui->SetCheck(page->m_nFixedRows || page->m_nFixedColumns ? 1 : 0);
        } else {
            ui->Enable(TRUE);
        }
        return TRUE;
    }
    if (nCode == CN_COMMAND && pExtra)
        return TRUE; // only asked whether the command has a handler
    if (nCode != CN_COMMAND)
        return FALSE;
    switch (nID) {
    case ID_EDIT_SELECT_ALL:
        // In the cell's editor the keys select its text.
        if (IsEditing() && Editor()) {
            // The page's selection stays as it was, so nothing needs a redraw here.
            Editor()->selectAll();
            return TRUE;
        }
        page->m_nSelType = CSheetPage::selAll;
        // Counted in cells from column 0, row 0; the last two arguments are a width and a height.
        page->m_rcSel = QRect(0, 0, page->m_nColumns, page->m_nRows);
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    case ID_EDIT_CELL:
        // A null character opens the editor without a typed key, as F2 does. Where editing is not
        // allowed the command still counts as handled.
        if (IsEditingAllowed())
            BeginEdit(QChar());
        return TRUE;
    case ID_FREEZE:
        // Works as a switch: anything fixed is released in both directions and the page scrolls
        // back to its first cell.
        if (page->m_nFixedRows || page->m_nFixedColumns) {
            page->m_nFixedRows = page->m_nFixedColumns = 0;
            page->m_nLeftColumn = page->m_nTopRow = 0;
        } else if (page->m_nCurColumn == 0 && page->m_nCurRow == 0) {
            // The first cell has no rows above it and no columns to its left, so there is nothing
            // to fix.
            QApplication::beep();
            return TRUE;
        } else {
            // The cells before the current one become fixed and scrolling starts at the current
            // one. At column 2, row 3 this fixes columns 0 and 1 and rows 0 to 2; at column 0 it
            // fixes rows alone.
            page->m_nFixedColumns = page->m_nLeftColumn = page->m_nCurColumn;
            page->m_nFixedRows = page->m_nTopRow = page->m_nCurRow;
        }
        // Comes after the new counts are set and before the redraw and the scroll bars are
        // updated.
        page->RecalcFixedEnds();
        doc->UpdateAllViews(nullptr, kHintRedraw);
        UpdateScrollBars();
        return TRUE;
    default: {
        // Decimals: every cell of the selection, made where missing; not undoable.
        const QRect rect = GetSelectionRect();
        if (rect.isEmpty())
            return TRUE;
        for (int r = rect.top(); r <= rect.bottom(); ++r)
            for (int c = rect.left(); c <= rect.right(); ++c) {
                CCell6* cell = page->GetCellGrow(QPoint(c, r));
                if (nID == ID_MORE_DECIMALS)
                    cell->m_pattern.IncPrecision();
                else
                    cell->m_pattern.DecPrecision();
            }
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr, kHintRedraw);
        return TRUE;
    }
    }
}

void CSheetView::OnContextMenu(QPoint screen)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    if (!page || !doc)
        return;
    // Outside edit mode there is one menu, number 5, whatever is selected. Edit mode uses 1 to 4,
    // and 0 belongs to the tab row.
    if (!doc->m_bEditMode) {
        // A page without the standard menu leaves the right click to its script.
        if (!page->GetStdContextMenu()) {
            const QPoint client = Widget() ? Widget()->mapFromGlobal(screen) : screen;
            page->FireEvent(kPageEvOnContextMenu, {COleVariant(LONG(client.x())), COleVariant(LONG(client.y()))});
            return;
        }
        extTrackPopupMenu(IDR_SHEET_MENUS, 5, GetParentFrame(), screen, 0, false);
        return;
    }
    // A selection that is not whole rows, whole columns or the whole page gets the plain cell
    // menu.
    int menu = 1;
    switch (page->m_nSelType) {
    case CSheetPage::selRows: menu = 2; break;
    case CSheetPage::selColumns: menu = 3; break;
    case CSheetPage::selAll: menu = 4; break;
    default: break;
    }
    extTrackPopupMenu(IDR_SHEET_MENUS, menu, GetParentFrame(), screen, 0, false);
}

QString CSheetView::SelectionSumText() const
{
    // Currency values are integers of ten-thousandths, so adding them loses no fraction: 1.50 and
    // 2.25 are 15000 and 22500, and the sum 37500 reads back as 3.75. Missing cells and values of
    // other types are passed over.
    LONGLONG total = 0;
    // The sum shows at least two decimals, or as many as the most precise money cell in the
    // selection.
    int precision = 2;
    const CSheetPage* page = GetPage();
    const QRect rect = GetSelectionRect();
    if (page)
        for (int r = rect.top(); r <= rect.bottom(); ++r)
            for (int c = rect.left(); c <= rect.right(); ++c)
                if (const CCell6* cell = page->GetCell(c, r); cell && cell->m_value.vt == VT_CY) {
                    total += cell->m_value.cyVal.int64;
                    precision = std::max(precision, cell->m_pattern.GetPrecision());
                }
    CPattern pattern(CPattern::NewNumberPattern);
    pattern.SetPrecision(precision);
    return AfxLoadString(IDS_SHEET_SUM).arg(pattern.Format(COleCurrency::FromInt64(total)));
}

// Gives the text for a position in the widget and sets area to the rectangle it holds for. An
// empty text means no tip; area is left untouched if there is no page or the single cell has no
// tip.
QString CSheetView::ToolTipAt(QPoint pixel, QRect& area) const
{
    const CSheetPage* page = GetPage();
    if (!page)
        return QString();
    QRect cells;
    QString text;
    // Any selection other than a single cell shows its sum, and the tips of the cells in it are
    // not used.
    if (page->m_nSelType != CSheetPage::selCell) {
        cells = GetSelectionRect();
        text = SelectionSumText();
    } else {
        const CCell6* cell = page->GetCell(page->m_nCurColumn, page->m_nCurRow);
        if (!cell || cell->m_strTip.isEmpty())
            return QString();
        cells = QRect(page->m_nCurColumn, page->m_nCurRow, 1, 1);
        text = cell->m_strTip;
    }
    // Uniting the first and last cells' rectangles covers all cells between them. The result is
    // turned into device pixels because pixel is given in those.
    area = LogicalToDeviceRect(page->CellRect(cells.topLeft()).united(page->CellRect(cells.bottomRight())));
    return area.contains(pixel) ? text : QString();
}
