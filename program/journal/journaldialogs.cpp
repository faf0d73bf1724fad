/*
 * Runs two modal dialogs over one operation: its transaction lists, shown in full or as items with
 * a total, and the currency parts of one transaction. EditTransactionLists copies the operation,
 * points the template runner at the copy, lets the list dialog change it, and copies the data back
 * only on OK. Inside that dialog both grids share the operation and the list index, so a command
 * that changes rows or the list resizes both and then refreshes the title and total. The currency
 * dialog's commands act directly on the parts its grid holds.
 */
#include "program/journal/journaldialogs.h"

#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "platform/com/dispatchdriver.h"
#include "platform/ui/resources.h"
#include "program/journal/journalcells.h"
#include "program/operations/operation.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/templates/templaterunner.h"

#include <QDialog>

namespace {

constexpr UINT IDC_GRID_PLACE = 1082, IDC_TOTAL_LABEL = 11064, IDC_TOTAL = 11066, IDC_PARTS_PLACE = 11049;
enum : DISPID { kListInsertRow = 29 };

// Rows are inserted and deleted only where the document's state allows it (told) and the folder
// right to edit documents is held (silent).
bool rowsAllowed(COperation* op)
{
    // The state is asked first, so a user who fails both tests is told about the state and hears
    // nothing of the folder right.
    if (!extIsStateFlagSet(op->m_stateId, sfRows)) {
        ShowStateRefusal(sfRows, op->m_stateId);
        return false;
    }
    return op->IsFolderRightEnabled(kRightEditDocs, false);
}

} // namespace

// ---- the transaction lists ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CJrnListDialog, CHCDialog)
ON_COMMAND(ID_JRN_NEXT_LIST, OnNextList)
ON_COMMAND(ID_JRN_PREV_LIST, OnPrevList)
ON_COMMAND(ID_JRN_VIEW_FULL, OnViewFull)
ON_COMMAND(ID_JRN_VIEW_ITEMS, OnViewItems)
ON_COMMAND(ID_JRN_INSERT_ROW, OnInsertRow)
ON_COMMAND(ID_JRN_DELETE_ROWS, OnDeleteRows)
ON_COMMAND(ID_EDIT_FIND, OnFind)
ON_UPDATE_COMMAND_UI(ID_JRN_NEXT_LIST, OnUpdateNext)
ON_UPDATE_COMMAND_UI(ID_JRN_PREV_LIST, OnUpdatePrev)
ON_UPDATE_COMMAND_UI(ID_JRN_VIEW_FULL, OnUpdateFull)
ON_UPDATE_COMMAND_UI(ID_JRN_VIEW_ITEMS, OnUpdateItems)
ON_UPDATE_COMMAND_UI(ID_JRN_INSERT_ROW, OnUpdateInsert)
ON_UPDATE_COMMAND_UI(ID_JRN_DELETE_ROWS, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateFind)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CJrnListDialog::CJrnListDialog(COperation* workingCopy, bool fullView)
    : CHCDialog(IDD_JRN_LIST), m_op(workingCopy), m_itemsView(!fullView), m_listGrid(workingCopy), m_entGrid(workingCopy)
{
    EnableSnap(QStringLiteral("JrnListSize"), QSize(230, 120));
}

void CJrnListDialog::SetList(int index)
{
    // Keeps the index within the lists that exist: with 3 lists, 5 becomes 2 and -1 becomes 0.
    // With no lists the upper bound is held at 0, because std::clamp is undefined when its high
    // bound lies below its low one. Both grids get the index, whichever is visible; resizing them
    // is left to the caller.
    m_list = std::clamp(index, 0, std::max(0, int(m_op->ListCount()) - 1));
    m_listGrid.m_list = m_list;
    m_entGrid.m_list = m_list;
}

void CJrnListDialog::SetReadOnly(bool readOnly)
{
    // Both grids take the flag, and the command updates read the list grid's copy as the answer
    // for the whole dialog.
    m_listGrid.m_readOnly = readOnly;
    m_entGrid.m_readOnly = readOnly;
}

void CJrnListDialog::OnAddSnapControls()
{
    // The template's placeholder only marks where the grids go. Both are created on its rectangle,
    // one over the other, and showView later leaves one of them visible.
    QWidget* place = GetDlgItemWidget(IDC_GRID_PLACE);
    const QRect rect = place ? place->geometry() : QRect(7, 24, 400, 200);
    if (place)
        place->hide();
    m_listGrid.Create(dialogWidget(), IDC_JRN_LIST_GRID, rect);
    m_entGrid.Create(dialogWidget(), IDC_JRN_ENT_GRID, rect);
    AddSnap(IDC_JRN_LIST_GRID, 15);
    AddSnap(IDC_JRN_ENT_GRID, 15);
    AddSnap(IDOK, 12);
    AddSnap(IDCANCEL, 12);
    AddSnap(IDC_JRN_LIST_BUTTONS, 7);
    AddSnap(IDC_TOTAL_LABEL, 9);
    AddSnap(IDC_TOTAL, 9);
}

BOOL CJrnListDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_buttons.SubclassDlgItem(IDC_JRN_LIST_BUTTONS, this);
    // The pattern with %1, %2 and %3 is saved before refresh() puts the finished title on the bar.
    m_titleFormat = m_buttons.Caption();
    // Applies again the index chosen before the dialog opened, so that both grids are sized to
    // that list's rows.
    SetList(m_list);
    m_listGrid.Resize();
    m_entGrid.Resize();
    m_listGrid.SetEditPos(QPoint(1, 0));
    m_entGrid.SetEditPos(QPoint(0, 0));
    showView();
    refresh();
    return TRUE;
}

// The bar's buttons follow the application's idle pass, which each command, control change,
// click, key and focus change asks for.
LRESULT CJrnListDialog::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    m_buttons.OnUpdateCommandUI(this);
    return 0;
}

BOOL CJrnListDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The items grid reports a changed amount: the total follows.
    if (LOWORD(wParam) == IDC_JRN_ENT_GRID && HIWORD(wParam) == 6) {
        refresh();
        return TRUE;
    }
    return CHCDialog::OnCommand(wParam, lParam);
}

CJournalGridBase& CJrnListDialog::shown()
{
    // The cast gives the conditional a common base type; two different grid classes could not be
    // its branches otherwise.
    return m_itemsView ? static_cast<CJournalGridBase&>(m_entGrid) : m_listGrid;
}

QString CJrnListDialog::Title() const
{
    // The index may point at no list when the operation has none; the title then reads its numbers
    // as 1, 0 and 0. For the second of 3 lists with 4 used rows they are 2, 3 and 4.
    CTransactionList* list = m_list < m_op->ListCount() ? m_op->GetTransList(m_list) : nullptr;
    return QString(m_titleFormat)
        .replace(QLatin1String("%1"), QString::number(m_list + 1))
        .replace(QLatin1String("%2"), QString::number(m_op->ListCount()))
        .replace(QLatin1String("%3"), QString::number(list ? list->UsedRowsAtLeastOne() : 0));
}

QString CJrnListDialog::Total() const
{
    CTransactionList* list = m_list < m_op->ListCount() ? m_op->GetTransList(m_list) : nullptr;
    return QStringLiteral("%1 %2").arg(extFormatSum(list ? list->SumTotal() : COleCurrency(), false),
                                       JournalBaseCurrencyName());
}

void CJrnListDialog::refresh()
{
    // Title and total are computed afresh from the operation, so this has to run after each change
    // of list or rows.
    m_buttons.SetWindowText2(Title());
    SetDlgItemText(IDC_TOTAL, Total());
    m_buttons.OnUpdateCommandUI(this);
}

void CJrnListDialog::showView()
{
    // Switching views only changes visibility: both grids stay alive and keep their own selection.
    // The total and its label belong to the items view.
    if (QWidget* w = m_listGrid.widget())
        w->setVisible(!m_itemsView);
    if (QWidget* w = m_entGrid.widget())
        w->setVisible(m_itemsView);
    for (UINT id : {IDC_TOTAL_LABEL, IDC_TOTAL})
        if (QWidget* w = GetDlgItemWidget(id))
            w->setVisible(m_itemsView);
    m_buttons.OnUpdateCommandUI(this);
}

void CJrnListDialog::OnNextList()
{
    if (m_list + 1 >= m_op->ListCount())
        return;
    SetList(m_list + 1);
    m_listGrid.Resize();
    m_entGrid.Resize();
    refresh();
}

void CJrnListDialog::OnPrevList()
{
    if (m_list <= 0)
        return;
    SetList(m_list - 1);
    m_listGrid.Resize();
    m_entGrid.Resize();
    refresh();
}

void CJrnListDialog::OnViewFull()
{
    m_itemsView = false;
    showView();
}

void CJrnListDialog::OnViewItems()
{
    m_itemsView = true;
    showView();
    // Amounts may have changed in the full view, which OnCommand does not watch, so the total is
    // computed again as it comes into sight.
    refresh();
}

void CJrnListDialog::OnInsertRow()
{
    if (!rowsAllowed(m_op))
        return;
    CTransactionList* list = m_op->GetTransList(m_list);
    CJournalGridBase& grid = shown();
    // With no row selected the new row goes to the end: rows count from 0, so with 3 used rows
    // index 3 is the one after the last.
    if (grid.m_rcRowSelection.top < 0) {
        // A row after the first takes the list's inheritance as it is first used.
        list->GetRow(list->UsedRowsAtLeastOne())->MarkUsed();
    } else {
        // The list's own insertion (1-based) keeps its bookkeeping of used rows.
        const long at = grid.m_rcRowSelection.top;
        // No reference changes hands: GetIDispatch(false) adds none, and the driver's false keeps
        // it from releasing one when it goes out of scope.
        COleDispatchDriver driver(list->GetIDispatch(false), false);
        static const BYTE params[] = VTS_VARIANT;
        // A selection starting at row 2 is sent as position 3.
        const COleVariant position(LONG(at + 1), VT_I4);
        LONG result = 0;
        driver.InvokeHelper(kListInsertRow, DISPATCH_METHOD, VT_I4, &result, params,
                            static_cast<const VARIANT*>(&position));
        m_op->UpdateState();
    }
    m_op->SetModified(true);
    m_listGrid.Resize();
    m_entGrid.Resize();
    refresh();
}

void CJrnListDialog::OnDeleteRows()
{
    if (!rowsAllowed(m_op))
        return;
    CJournalGridBase& grid = shown();
    // The bounds are copied before the selection is cleared, since after the deletions its row
    // numbers would mean other rows.
    const int first = grid.m_rcRowSelection.top, last = grid.m_rcRowSelection.bottom;
    if (first < 0)
        return;
    grid.ClearRowSelection(false);
    CTransactionList* list = m_op->GetTransList(m_list);
    // k only counts; the deletion stays at `first` because the following rows move up. Selecting
    // rows 1 to 3 of 5 deletes three times at 1, and selecting all 3 rows of a list deletes two
    // and stops.
    for (int k = first; k <= last; ++k) {
        if (list->UsedRowsAtLeastOne() <= 1)
            break; // the list's only row stays
        list->DeleteRowAt(first);
        m_op->UpdateState();
    }
    m_op->SetModified(true);
    m_listGrid.Resize();
    m_entGrid.Resize();
    refresh();
}

void CJrnListDialog::OnUpdateNext(CCmdUI* ui)
{
    ui->Enable(m_list + 1 < m_op->ListCount());
}

void CJrnListDialog::OnUpdatePrev(CCmdUI* ui)
{
    ui->Enable(m_list > 0 && m_op->ListCount() > 1);
}

void CJrnListDialog::OnUpdateFull(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(!m_itemsView);
}

void CJrnListDialog::OnUpdateItems(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_itemsView);
}

void CJrnListDialog::OnUpdateInsert(CCmdUI* ui)
{
    // Only read-only mode greys the button. The document's state and the folder right are tested
    // when the command runs, where a refusal can be shown.
    ui->Enable(!m_listGrid.m_readOnly);
}

void CJrnListDialog::OnUpdateDelete(CCmdUI* ui)
{
    CTransactionList* list = m_list < m_op->ListCount() ? m_op->GetTransList(m_list) : nullptr;
    // Matches what OnDeleteRows can do: it needs a selection and more than one used row.
    ui->Enable(!m_listGrid.m_readOnly && shown().m_rcRowSelection.top >= 0 && list && list->UsedRowsAtLeastOne() > 1);
}

void CJrnListDialog::OnUpdateFind(CCmdUI* ui)
{
    ui->Enable(m_itemsView);
}

// ---- the currency parts ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CJrnCurrencyDlg, CHCDialog)
ON_COMMAND(ID_JRN_ADD_PART, OnAddPart)
ON_COMMAND(ID_JRN_CLEAR_PARTS, OnClearParts)
ON_UPDATE_COMMAND_UI(ID_JRN_ADD_PART, OnUpdateAdd)
ON_UPDATE_COMMAND_UI(ID_JRN_CLEAR_PARTS, OnUpdateClear)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CJrnCurrencyDlg::CJrnCurrencyDlg(CTransCurrencies* parts, bool readOnly)
    : CHCDialog(IDD_JRN_CURRENCY), m_grid(parts, readOnly)
{}

BOOL CJrnCurrencyDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_buttons.SubclassDlgItem(IDC_JRN_CURRENCY_BUTTONS, this);
    QWidget* place = GetDlgItemWidget(IDC_PARTS_PLACE);
    const QRect rect = place ? place->geometry() : QRect(7, 24, 300, 120);
    if (place)
        place->hide();
    // The grid reuses the list dialog's control id; the two have different parent windows, so the
    // ids do not clash.
    m_grid.Create(dialogWidget(), IDC_JRN_LIST_GRID, rect);
    m_grid.Resize();
    m_buttons.OnUpdateCommandUI(this);
    return TRUE;
}

LRESULT CJrnCurrencyDlg::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    m_buttons.OnUpdateCommandUI(this);
    return 0;
}

void CJrnCurrencyDlg::OnAddPart()
{
    if (m_grid.m_readOnly)
        return;
    m_grid.ClearRowSelection(false);
    CTransCurrencies* parts = m_grid.m_parts;
    // Asking for the index equal to the size is what adds a part, so the result is ignored. With 2
    // parts this asks for index 2, and the edit position then goes to the last row by the new
    // size.
    parts->GetItem(long(parts->m_parts.size()));
    m_grid.Resize();
    m_grid.SetEditPos(QPoint(0, int(parts->m_parts.size()) - 1));
    m_grid.SetFocus();
}

void CJrnCurrencyDlg::OnClearParts()
{
    const int first = m_grid.m_rcRowSelection.top, last = m_grid.m_rcRowSelection.bottom;
    if (m_grid.m_readOnly || first < 0)
        return;
    CTransCurrencies* parts = m_grid.m_parts;
    // Parts are blanked, not removed, so the indexes hold throughout the loop. The second bound
    // covers a selection reaching past the parts: rows 1 to 4 with 3 parts clear only 1 and 2.
    // Null and already blank parts are skipped.
    for (int k = first; k <= last && k < int(parts->m_parts.size()); ++k)
        if (CTransCurrency* part = parts->m_parts[size_t(k)]; part && !part->IsBlank())
            part->Clear();
    m_grid.Invalidate();
}

void CJrnCurrencyDlg::OnUpdateAdd(CCmdUI* ui)
{
    ui->Enable(!m_grid.m_readOnly);
}

void CJrnCurrencyDlg::OnUpdateClear(CCmdUI* ui)
{
    ui->Enable(!m_grid.m_readOnly && m_grid.m_rcRowSelection.top >= 0 && !m_grid.m_parts->m_parts.empty());
}

bool EditTransactionLists(COperation& work, int list, bool readOnly)
{
    // The copy lives on the heap because it is reference counted; the Release at the end gives up
    // the reference it was created with.
    auto* copy = new COperation;
    work.CopyTo(*copy);
    auto* runner = dynamic_cast<CTemplateRunner*>(work.m_runner);
    copy->m_runner = work.m_runner;
    // The link runs both ways: the copy knows the runner, and the runner must know the copy, or
    // template events would change `work` while the dialog shows the copy.
    if (runner)
        runner->m_pOperation = copy;
    CJrnListDialog dlg(copy, true);
    dlg.SetReadOnly(readOnly);
    dlg.SetList(list);
    // In read-only mode even OK counts as not taken, so nothing is copied back.
    const bool taken = dlg.DoModal() == IDOK && !readOnly;
    if (taken) {
        copy->CopyTo(work);
        work.SetModified(true);
    }
    // Done on OK and on Cancel alike, before the copy is released; otherwise the runner would keep
    // a pointer to a dead operation.
    if (runner)
        runner->m_pOperation = &work;
    // The runner was only lent to the copy, so the link is cut before the copy goes.
    copy->m_runner = nullptr;
    copy->GetIDispatch(false)->Release();
    return taken;
}

bool BrowseTransactionCurrencies(CTransaction* row, bool readOnly)
{
    // A null row, or one without a currency collection, answers false without opening a dialog.
    CTransCurrencies* parts = row ? row->GetCurrencies() : nullptr;
    if (!parts)
        return false;
    CJrnCurrencyDlg dlg(parts, readOnly);
    const bool ok = dlg.DoModal() == IDOK;
    // Runs whatever button closed the dialog, because the parts were edited in place and the row's
    // flag has to agree with them.
    row->UpdateCurrencyFlag();
    return ok;
}
