/*
 * Runs a modal sheet with two grid pages, analytics and taxes, over one template row.
 * OpenTemplateRowSheet reads the analytic types and points both grids at the caller's row; each
 * page then sizes and creates its grid when it is initialised. Cell edits go into the row's maps
 * at once, so closing the sheet stores nothing and undoes nothing. Focus is set through a posted
 * command, after the page's own start-up or activation code has returned.
 */
#include "program/templates/templaterowsheet.h"

#include "base/ui/hcsheet.h"
#include "data/journal/taxes.h"
#include "data/reference/misc.h"
#include "platform/ui/modal.h"
#include "program/operations/bindingsupport.h"
#include "program/shell/objecthooks.h"
#include "program/templates/templaterows.h"
#include "program/shell/ids.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QResizeEvent>

namespace {

enum : UINT { IDS_TYPE_COLUMN = 23214 };
constexpr int kGridOptions = GS_NOLEFTHEADER | GS_NOROWSELECT | GS_NOROWNUMBERS | GS_SHOWEDITORALWAYS;

void prepare(CGridControl& grid)
{
    // Column 0 holds labels in both grids, so editing starts in column 1 of the first line.
    grid.m_nGridStyle = kGridOptions;
    grid.m_ptEdit = {1, 0};
}

} // namespace

// ---- analytics grid -----------------------------------------------------------------------------

GridCellType CTemplateMiscGrid::GetCellType(QPoint pt) const
{
    return pt.x() == 1 ? gctSelector : gctLabel;
}

QString CTemplateMiscGrid::GetTopHeaderText(int column)
{
    return AfxLoadString(column == 0 ? UINT(IDS_TYPE_COLUMN) : UINT(IDS_VALUE_COLUMN));
}

QString CTemplateMiscGrid::GetCellText(QPoint pt)
{
    if (!m_types || !m_row || pt.y() < 0 || pt.y() >= int(m_types->size()))
        return {};
    // The line number only picks the type; the row's maps are keyed by the type's analytic number.
    const TemplateMiscType& type = (*m_types)[size_t(pt.y())];
    return pt.x() == 0 ? type.name : m_row->GetMiscText(type.number);
}

void CTemplateMiscGrid::SetCellText(QPoint pt, const QString& text)
{
    if (!m_types || !m_row || pt.x() != 1 || pt.y() < 0 || pt.y() >= int(m_types->size()))
        return;
    const long number = (*m_types)[size_t(pt.y())].number;
    if (text.isEmpty()) {
        // Both maps are cleared, because GetMiscText would otherwise fall back to the name of the
        // fixed value once the copy reference is gone.
        m_row->Miscs.erase(number);
        m_row->MiscCopies.erase(number);
    } else if (m_bFormulas && text.startsWith(QLatin1Char('='))) {
        // The fixed value stays in Miscs, hidden behind the copy reference until that is removed.
        m_row->SetMiscCopy(number, text);
    } else {
        // A name fragment: the value found (the user picks among several); a copy reference
        // of the slot stays and keeps being shown.
        long id = m_row->GetMisc(number);
        // id goes in as the present value and comes back as the one found. A failed search or a 0
        // leaves the row unchanged.
        if (!FindMiscLike(QString(), 0, text, id, number, 0) || !id)
            return;
        m_row->SetMisc(number, id);
    }
    InvalidateRow(pt.y());
}

void CTemplateMiscGrid::OnCellClick(QPoint pt)
{
    if (!m_types || !m_row || pt.x() != 1 || pt.y() < 0 || pt.y() >= int(m_types->size()))
        return;
    const TemplateMiscType& type = (*m_types)[size_t(pt.y())];
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    // Without an installed selector a click does nothing.
    if (!select)
        return;
    SELECTOR_PARAMS request;
    request.Flags = 3;
    // The present value goes in as the selection, and the type's element is the root of the
    // choice.
    request.SelectedID = m_row->GetMisc(type.number);
    request.RootID = type.id;
    // The row is written only for an accepted and different choice; an accepted 0 removes the
    // slot's value through SetMisc.
    if (select(request, etMisc) && request.SelectedID != m_row->GetMisc(type.number)) {
        m_row->SetMisc(type.number, request.SelectedID);
        InvalidateRow(pt.y());
    }
}

// ---- tax grid -----------------------------------------------------------------------------------

GridCellType CTemplateTaxGrid::GetCellType(QPoint pt) const
{
    return pt.x() == 1 ? gctEditor : gctLabel;
}

QString CTemplateTaxGrid::GetCellText(QPoint pt)
{
    if (!m_row || pt.y() < 0 || pt.y() >= int(m_items.size()))
        return {};
    const CTemplateTaxGridItem& item = m_items[size_t(pt.y())];
    return pt.x() == 0 ? item.name : m_row->GetTax(item.id);
}

void CTemplateTaxGrid::SetCellText(QPoint pt, const QString& text)
{
    if (!m_row || pt.x() != 1 || pt.y() < 0 || pt.y() >= int(m_items.size()))
        return;
    // An empty text removes the tax entry from the row, since SetTax erases it.
    m_row->SetTax(m_items[size_t(pt.y())].id, text);
    InvalidateRow(pt.y());
}

int CTemplateTaxPP::LineCount()
{
    struct Rows : DBC_TAX_REP_QUERY {
        std::vector<CTemplateTaxGrid::CTemplateTaxGridItem>* items = nullptr;
        void OnRow(const TAX_REP_INFO& row) override { items->push_back({row.ID, row.Name}); }
    } rows;
    // This count also loads the lines, so the list is emptied first; a second call would otherwise
    // double them.
    m_grid.m_items.clear();
    rows.items = &m_grid.m_items;
    rows.QueryAll(); // a failure was shown; the page lists what was read
    return int(m_grid.m_items.size());
}

// ---- pages --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTemplateRowPage, CHCPropertyPage)
ON_COMMAND(ID_TMLROW_FOCUS, OnFocusGrid)
END_MESSAGE_MAP()

BOOL CTemplateRowPage::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    prepare(m_gridRef);
    // For the tax page LineCount runs the query that fills the grid's items, so they are there
    // before the grid is created.
    m_gridRef.m_sizeGrid = {2, LineCount()};
    QWidget* place = GetDlgItemWidget(IDC_TMLROW_PLACE);
    // The placeholder control only lends its position and size, and is then hidden.
    m_gridRef.Create(dialogWidget(), IDC_TMLROW_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    AddSnap(IDC_TMLROW_GRID, 15);
    // The page is not shown yet, so the grid has not laid out its inside: it takes its size now,
    // so that the columns share the width the user will see.
    if (QWidget* grid = m_gridRef.m_hWnd) {
        QResizeEvent laidOut(grid->size(), QSize());
        QApplication::sendEvent(grid, &laidOut);
    }
    const int w = m_gridRef.GetClientRect().width();
    // With w = 300 the columns get 149 and 150, which leaves one pixel free.
    m_gridRef.SetColumnWidth(0, w / 2 - 1);
    m_gridRef.SetColumnWidth(1, w - (w / 2 - 1) - 1);
    PostMessage(WM_COMMAND, ID_TMLROW_FOCUS, 0);
    return TRUE;
}

BOOL CTemplateRowPage::OnSetActive()
{
    if (m_hWnd)
        PostMessage(WM_COMMAND, ID_TMLROW_FOCUS, 0);
    return CHCPropertyPage::OnSetActive();
}

void CTemplateRowPage::OnFocusGrid()
{
    // The tax page refuses focus without the right acl0004, and then its editor is not opened here
    // either.
    if (!MayFocus() || !m_gridRef.m_hWnd)
        return;
    if (m_gridRef.Viewport())
        m_gridRef.Viewport()->update();
    // The grid takes the focus first and its line editor last, so that typing goes into the cell.
    m_gridRef.m_hWnd->setFocus();
    CGridControlEdit& editor = m_gridRef.Editor();
    if (editor.m_hWnd) {
        editor.m_hWnd->show();
        editor.SelectAll();
        if (QLineEdit* e = editor.edit())
            e->setFocus();
    }
}

// ---- the sheet ----------------------------------------------------------------------------------

bool OpenTemplateRowSheet(const CAclCheckRights& rights, CTTransaction& row)
{
    struct Types : DBC_MISC_QUERY {
        std::vector<TemplateMiscType> types;
        void OnTypeRow(SHORT_MISC_INFO& type, bool hidden) override
        {
            // Hidden types get no line; values the row already has for them stay untouched.
            if (!hidden)
                types.push_back({type.ID, type.Name, type.MscNo});
        }
    } query;
    if (!query.QueryTypes())
        return false;

    CTemplateMiscPP misc;
    // The grid points into the local query, which lives until the modal sheet has returned.
    misc.m_grid.m_types = &query.types;
    misc.m_grid.m_row = &row;
    // Without this flag a text such as "=M2" would be searched for as a name.
    misc.m_grid.m_bFormulas = true;
    misc.m_grid.m_rights = rights;
    CTemplateTaxPP tax;
    tax.m_grid.m_row = &row;
    tax.m_grid.m_rights = rights;
    CHCPropertySheet sheet(AfxLoadString(IDS_ROW_SHEET));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    sheet.AddPage(&misc);
    sheet.AddPage(&tax);
    // The result is not looked at: true tells the caller that the sheet ran, not that something
    // changed.
    sheet.DoModal(); // the grids wrote into the row already
    return true;
}
