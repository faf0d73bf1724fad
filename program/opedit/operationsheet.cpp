/*
 * Shows an operation on two pages that write each edit straight into the same COperation and mark
 * it modified, which is also what enables OK. A changed sum goes through TransCells and then fires
 * the script's recalculation, so fields are redrawn from the operation and not from what was
 * typed. Controls and toolbar buttons are brought up to date on idle, as state, locks and
 * selection can change from elsewhere. On OK each page's OnApply ends in CommitFrom, which runs
 * the save callback for one page only, the last that has a window.
 */
#include "program/opedit/operationsheet.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/controls/flatbars.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/opedit/focusform.h"
#include "program/opedit/opeditids.h"
#include "program/opedit/transcells.h"
#include "program/opedit/transgrid.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"
#include "program/operations/states.h"
#include "program/operations/templatescript.h"
#include "program/operations/transaction.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"
#include "program/shell/ids.h"
#include "program/templates/templatepages.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// The operation's UI locks (LockUI): sum, date, done mark, transaction rows.
enum : unsigned long { kUiLockSum = 1, kUiLockDate = 2, kUiLockStatus = 4, kUiLockRows = 8 };

// The lock bits lie in m_state from bit 24 upwards and are shifted down to match the enum. The
// rows lock, 8, is thus 0x08000000 in m_state.
bool uiLocked(const COperation& op, unsigned long bit)
{
    return ((op.m_state & kOpUiLocks) >> 24) & bit;
}

} // namespace

// ---- the general page ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COperationPPGeneric, CHCPropertyPage)
ON_EN_CHANGE(IDC_OPERATION_NAME, OnNameChanged)
ON_EN_CHANGE(IDC_OPERATION_MEMO, OnMemoChanged)
ON_EN_CHANGE(IDC_OPERATION_TAG, OnTagChanged)
ON_EN_CHANGE(IDC_OPERATION_DOC_NO, OnDocNoChanged)
ON_CBN_SELCHANGE(IDC_OPERATION_DATE, OnDateChosen)
ON_CONTROL(EN_DOTS_BUTTON, IDC_OPERATION_FORM, OnFormDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_OPERATION_FORM, OnFormTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_OPERATION_TEMPLATE, OnTemplateDots)
ON_BN_CLICKED(IDC_OPERATION_DONE, OnDoneClicked)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

COperationPPGeneric::FormItemChooser& COperationPPGeneric::SelectFormItemHook()
{
    return zemHook<COperationPPGeneric, FormItemChooser>();
}

COperationPPGeneric::COperationPPGeneric(COperation* op, bool readOnly)
    : CHCPropertyPage(IDD_OPERATION_GENERAL), m_op(op), m_bReadOnly(readOnly), m_date(std::make_unique<CDateCombo>()),
      m_form(std::make_unique<CEditWithDotsImage>()), m_template(std::make_unique<CEditWithDots>())
{}

COperationPPGeneric::~COperationPPGeneric() = default;

const DWORD* COperationPPGeneric::GetHelpIDs()
{
    return nullptr;
}

BOOL COperationPPGeneric::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    // Filling the controls can raise the same change notifications as typing. While this is set,
    // OnTextChanged and OnDateChosen ignore them, so opening the page does not mark the operation
    // modified.
    m_bFilling = true;
    auto* sheet = static_cast<CHCPropertySheetSnap*>(m_pSheet);
    sheet->EnableSnap2(QStringLiteral("TransSize"));
    m_date->SubclassDlgItem(IDC_OPERATION_DATE, this);
    m_form->SubclassDlgItem(IDC_OPERATION_FORM, this);
    m_template->SubclassDlgItem(IDC_OPERATION_TEMPLATE, this);
    // The template is chosen with the button and not typed: the text is read-only, and the flag is
    // there to keep the button on such a field.
    m_template->m_nFlags |= CEditWithDots::kDotsWhenReadOnly;
    m_template->edit()->setReadOnly(true);
    // The same lengths are applied again in OnTextChanged. The memo has no entry here and is cut
    // only there.
    const std::pair<int, int> limits[] = {{IDC_OPERATION_NAME, 255}, {IDC_OPERATION_TAG, 50}, {IDC_OPERATION_DOC_NO, 50}};
    for (auto [id, limit] : limits)
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(id)))
            e->setMaxLength(limit);
    SetDlgItemText(IDC_OPERATION_NAME, m_op->m_name);
    SetDlgItemText(IDC_OPERATION_MEMO, m_op->m_memo);
    SetDlgItemText(IDC_OPERATION_TAG, m_op->m_tag);
    SetDlgItemText(IDC_OPERATION_DOC_NO, m_op->m_docNo);
    m_date->SetDate(m_op->m_date);
    showSum();
    showForm();
    showTemplate();
    m_date->EnableWindow(!uiLocked(*m_op, kUiLockDate));
    // When the sum gets the focus, its display text is replaced by the editing format, taken from
    // the operation. The modified flag is cleared with it, so that TakeSum can tell typing from a
    // mere visit to the field.
    if (CWnd* sum = GetDlgItem(IDC_OPERATION_SUM)) {
        sum->EnableWindow(!uiLocked(*m_op, kUiLockSum));
        auto* focus = new CFocusInFilter(
            [this](QObject* watched) {
                auto* e = qobject_cast<QLineEdit*>(watched);
                e->setText(extFormatSum(m_op->m_sum, true));
                e->setModified(false);
                e->selectAll();
            },
            m_hWnd);
        AfxInstallEventFilter(GetDlgItemWidget(IDC_OPERATION_SUM), focus);
        QObject::connect(qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_OPERATION_SUM)), &QLineEdit::editingFinished,
                         m_hWnd, [this] { TakeSum(); });
    }
    m_bSnap = true;
    // The number and the sum keep their width: the date and the tag beside them take the growth.
    for (int id : {IDC_OPERATION_NAME, IDC_OPERATION_DATE, IDC_OPERATION_TAG, IDC_OPERATION_FORM, IDC_OPERATION_TEMPLATE})
        AddSnap(id, SNAP_LEFT | SNAP_RIGHT);
    AddSnap(IDC_OPERATION_MEMO, 15);
    AddSnap(IDC_OPERATION_DONE, 8);
    AddSnap(IDC_OPERATION_INCOMPLETE, 8);
    sheet->RestoreSize();
    // Comes after the lock handling above, so a read-only page ends with the date disabled even
    // where no lock bit is set.
    if (m_bReadOnly) {
        DisableControls();
        m_date->EnableWindow(FALSE);
    }
    // Runs after DisableControls and sets the done box again from the state, the lock and
    // m_bReadOnly.
    UpdateControls();
    m_bFilling = false;
    return TRUE;
}

// Copies the typed text into the operation at every change, so there is nothing left to collect on
// OK. Longer text is cut: of a 300-character memo the first 255 characters are kept. The ids come
// from the small handlers in the class and must match the cases below.
void COperationPPGeneric::OnTextChanged(UINT id)
{
    if (m_bFilling || m_bReadOnly)
        return;
    const QString text = GetDlgItemText(int(id));
    switch (id) {
    case IDC_OPERATION_NAME: m_op->m_name = text.left(255); break;
    case IDC_OPERATION_MEMO: m_op->m_memo = text.left(255); break;
    case IDC_OPERATION_TAG: m_op->m_tag = text.left(50); break;
    case IDC_OPERATION_DOC_NO: m_op->m_docNo = text.left(50); break;
    }
    m_op->SetModified(true);
}

void COperationPPGeneric::OnDateChosen()
{
    if (m_bFilling || m_bReadOnly)
        return;
    m_op->m_date = m_date->GetDate();
    m_op->UpdateDateText();
    m_op->SetModified(true);
}

// Calls the handler directly, so taking the date does not depend on the combo sending a
// notification for a date set by code.
void COperationPPGeneric::TakeDate(const COleDateTime& date)
{
    m_date->SetDate(date);
    OnDateChosen();
}

void COperationPPGeneric::showSum()
{
    SetDlgItemText(IDC_OPERATION_SUM, extFormatSum(m_op->m_sum, false));
}

// The runner exists only on a copy opened for editing, so without one the event is skipped.
void COperationPPGeneric::recalc()
{
    if (m_op->m_runner)
        m_op->m_runner->FireEvent(teOnRecalc, m_op->GetIDispatch(false));
}

// Reached from editingFinished and again from OnKillActive. The modified flag is cleared before
// the sum is set, so a second call finds nothing to take and only redraws. The sum is shown again
// at the end because the recalculation may have changed it.
void COperationPPGeneric::TakeSum()
{
    auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_OPERATION_SUM));
    if (!e || m_bReadOnly)
        return;
    if (e->isModified()) {
        e->setModified(false);
        TransCells::SetOperationSum(*m_op, e->text());
        recalc();
    }
    showSum();
}

void COperationPPGeneric::showForm()
{
    CFormItemInfo info;
    CFormItem* item = m_op->m_formId ? GetFormItem(m_op->m_formId) : nullptr;
    m_form->edit()->setText(item ? item->GetName() : QString());
    // No form gives -1, a form item of type 1 gives image 16, and the others give image 15.
    m_form->SetImage(!item ? -1 : item->m_type == 1 ? 16 : 15);
    // OnKillActive takes a modified text for a typed form name, so a name put here by code must
    // not look like one.
    m_form->edit()->setModified(false);
}

// A template that cannot be found, or is marked missing, leaves the field empty while the
// operation keeps its id.
void COperationPPGeneric::showTemplate()
{
    CNode* node = m_op->m_templateId ? CElementRegistry::GetNode(m_op->m_templateId, etTemplate) : nullptr;
    m_template->edit()->setText(node && !node->IsMissing() ? node->m_name : QString());
}

// The operation is touched only when the id differs, but the field is redrawn in either case. A
// name typed in another spelling is thereby replaced by the form's own name.
void COperationPPGeneric::SetForm(long formId)
{
    if (formId != m_op->m_formId) {
        m_op->m_formId = formId;
        m_op->LoadFormInfo();
        m_op->SetModified(true);
    }
    showForm();
}

void COperationPPGeneric::OnFormDots()
{
    if (m_bReadOnly)
        return;
    // The project's form selector comes with the project windows; without it the user is told.
    const FormItemChooser& select = SelectFormItemHook();
    if (!select) {
        AfxMessageBox(CResources::LoadString(AUTO_E_UNAVAILABLE).arg(QStringLiteral("SelectFormItem")),
                      MB_OK | MB_ICONWARNING);
        return;
    }
    // The current form goes in as the starting choice, and the chooser changes this local id. A
    // cancelled choice therefore leaves the operation as it was.
    long id = m_op->m_formId;
    if (select(id))
        SetForm(id);
}

// An empty text is a valid entry and removes the form, as the id stays 0. An unknown name changes
// nothing in the operation and leaves the text selected for correction.
void COperationPPGeneric::TakeFormText()
{
    if (m_bReadOnly)
        return;
    const QString text = m_form->edit()->text().trimmed();
    long id = 0;
    if (!text.isEmpty() && !FindFormOrDialogByName(text, id)) {
        AfxMessageBox(IDS_FORM_NOT_FOUND, MB_OK | MB_ICONWARNING);
        m_form->edit()->selectAll();
        m_form->edit()->setFocus();
        return;
    }
    SetForm(id);
}

void COperationPPGeneric::OnTemplateDots()
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (m_bReadOnly || !select)
        return;
    SELECTOR_PARAMS request;
    request.SelectedID = m_op->m_templateId;
    // A cancelled choice or the same template again returns before the operation is marked
    // modified.
    if (!select(request, etTemplate) || request.SelectedID == m_op->m_templateId)
        return;
    m_op->m_templateId = request.SelectedID;
    showTemplate();
    m_op->SetModified(true);
}

// Switches between states 1 and 2: 2 becomes 1, and 1 becomes 2. State 0 cannot be switched by
// hand. The refusing branch also updates the controls, because the click may already have flipped
// the box and it has to show the real state again.
void COperationPPGeneric::ToggleDone()
{
    const int state = m_op->DoneState();
    if (m_bReadOnly || state == 0 || uiLocked(*m_op, kUiLockStatus)) {
        UpdateControls();
        return;
    }
    m_op->SetDoneState(state == 2 ? 1 : 2);
    m_op->SetModified(true);
    UpdateControls();
}

// State 0 shows the incomplete mark and disables the box, state 1 leaves it unchecked, and state 2
// checks it. It depends only on the operation and the read-only flag, so it can be called at any
// time.
void COperationPPGeneric::UpdateControls()
{
    const int state = m_op->DoneState();
    if (QWidget* incomplete = GetDlgItemWidget(IDC_OPERATION_INCOMPLETE))
        incomplete->setVisible(state == 0);
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_OPERATION_DONE))) {
        box->setChecked(state == 2);
        box->setEnabled(!m_bReadOnly && state != 0 && !uiLocked(*m_op, kUiLockStatus));
    }
}

// The state can change without a click on this page, for instance by editing rows, so the box is
// refreshed whenever the sheet is idle.
LRESULT COperationPPGeneric::OnKickIdle(WPARAM, LPARAM)
{
    UpdateControls();
    return 0;
}

// The sum may have changed on the transactions page, so it is read again each time this page comes
// back.
BOOL COperationPPGeneric::OnSetActive()
{
    if (m_hWnd)
        showSum();
    return CHCPropertyPage::OnSetActive();
}

BOOL COperationPPGeneric::OnKillActive()
{
    // The focused field is taken before the page goes.
    if (!m_bReadOnly) {
        TakeSum();
        if (m_form->edit()->isModified())
            TakeFormText();
        // The comparison keeps a date that was merely visited from marking the operation modified.
        if (m_date->KillFocusDate() && m_date->GetDate() != m_op->m_date)
            OnDateChosen();
    }
    return CHCPropertyPage::OnKillActive();
}

BOOL COperationPPGeneric::OnApply()
{
    CWorkArea* area = extGetWorkArea();
    // The period includes its start but not its end. With an end of 1 May, 30 April passes without
    // a question and 1 May asks. A date that is not valid is not tested, and anything but OK
    // returns FALSE before the save is reached.
    if (!m_bReadOnly && area && m_op->m_date.GetStatus() == COleDateTime::valid
        && (m_op->m_date < area->m_period.GetStartOf() || m_op->m_date >= area->m_period.GetEndOf())) {
        if (AfxMessageBox(IDS_OUTSIDE_WORK_PERIOD, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return FALSE;
    }
    return static_cast<COperationPS*>(m_pSheet)->CommitFrom(this);
}

// ---- the transactions page -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COperationPPTrans, CHCPropertyPage)
ON_COMMAND(ID_TML_ROW_INSERT, OnInsert)
ON_COMMAND(ID_TML_ROW_DELETE, OnDelete)
ON_COMMAND(ID_TRANS_EDIT_CELL, OnEditCell)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_INSERT, OnUpdateInsert)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_DELETE, OnUpdateDelete)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

COperationPPTrans::COperationPPTrans(COperation* op, bool readOnly)
    : CHCPropertyPage(IDD_OPERATION_TRANS), m_op(op), m_bReadOnly(readOnly),
      m_bar(std::make_unique<CButtonsCtrl>(IDR_TRANS_BAR)), m_grid(std::make_unique<CTransactionGrid>(op))
{}

COperationPPTrans::~COperationPPTrans() = default;

const DWORD* COperationPPTrans::GetHelpIDs()
{
    return nullptr;
}

BOOL COperationPPTrans::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    auto* sheet = static_cast<CHCPropertySheetSnap*>(m_pSheet);
    sheet->EnableSnap2(QStringLiteral("TransSize"));
    m_bar->SubclassDlgItem(IDC_OPERATION_TRANS_BUTTONS, this);
    // The placeholder control only marks where the grid goes: its rectangle is taken over and it
    // is then hidden.
    QWidget* place = GetDlgItemWidget(IDC_OPERATION_TRANS_GRID_PLACE);
    // Set before Create, so the grid knows from the start whether it may be edited.
    m_grid->m_bReadOnly = m_bReadOnly;
    m_grid->Create(m_hWnd, IDC_TRANS_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    m_bSnap = true;
    AddSnap(IDC_TRANS_GRID, 15);
    AddSnap(IDC_OPERATION_TRANS_BUTTONS, 5);
    sheet->RestoreSize();
    if (m_bReadOnly)
        DisableControls();
    // DisableControls has also reached the grid. It is enabled again so that a read-only document
    // can still be looked through, while the grid's own flag marks it as not editable.
    if (CWnd* grid = GetDlgItem(IDC_TRANS_GRID))
        grid->EnableWindow(TRUE);
    // Posted and not called, so the grid gets its focus and edit position only after the page has
    // finished initialising.
    PostMessage(WM_COMMAND, ID_TRANS_EDIT_CELL, 0);
    return TRUE;
}

BOOL COperationPPTrans::OnApply()
{
    return static_cast<COperationPS*>(m_pSheet)->CommitFrom(this);
}

void COperationPPTrans::OnEditCell()
{
    m_grid->SetFocus();
    m_grid->SetEditPos(QPoint(1, 0));
}

bool COperationPPTrans::rowsAllowed() const
{
    return !m_bReadOnly && !uiLocked(*m_op, kUiLockRows);
}

bool COperationPPTrans::CanInsert() const
{
    return rowsAllowed();
}

// Needs a selected row and at least two transactions, because an operation always keeps one.
bool COperationPPTrans::CanDelete() const
{
    return rowsAllowed() && m_grid->m_rcRowSelection.top >= 0 && m_op->ListCount() >= 2;
}

// Inserts at the selected row, or appends when nothing valid is selected. With three transactions
// and row 1 selected the new one gets index 1; without a selection it gets index 3, the count
// before adding. The gate for rows is asked only when the insertion is otherwise allowed.
void COperationPPTrans::InsertTrans()
{
    if (!CanInsert() || !m_op->PassesGates(sfRows))
        return;
    const int selected = m_grid->m_rcRowSelection.top;
    long index = m_op->ListCount();
    if (selected < 0 || selected >= m_op->ListCount()) {
        TransCells::AddTransaction(*m_op);
    } else {
        index = selected;
        m_op->InsertList(index);
        m_op->GetTransList(index)->GetRow(0)->m_date = m_op->m_date;
        m_op->UpdateState();
        m_op->SetModified(true);
    }
    // The grid must learn the new number of rows before the new row can be selected.
    m_grid->SyncSize();
    m_grid->SetRowSelection(int(index));
}

// Removes the selected rows from the last to the first, so the indices still to be removed stay
// right. With rows 0 to 2 of three selected, 2 and 1 go and the loop stops at one remaining
// transaction, which is then selected.
void COperationPPTrans::DeleteTrans()
{
    if (!CanDelete() || !m_op->PassesGates(sfRows))
        return;
    const int first = m_grid->m_rcRowSelection.top;
    // The selection may reach beyond the last transaction, so its lower end is cut to the list.
    const int last = std::min<int>(m_grid->m_rcRowSelection.bottom, int(m_op->ListCount()) - 1);
    for (int n = last; n >= first && m_op->ListCount() > 1; --n)
        m_op->RemoveList(n);
    m_op->UpdateState();
    m_op->SetModified(true);
    // The old selection can name rows that are gone, so it is dropped before the grid takes its
    // new size.
    m_grid->ClearRowSelection(false);
    m_grid->SyncSize();
    m_grid->SetRowSelection(std::min(first, int(m_op->ListCount()) - 1));
}

void COperationPPTrans::OnUpdateInsert(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanInsert());
}

void COperationPPTrans::OnUpdateDelete(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanDelete());
}

LRESULT COperationPPTrans::OnKickIdle(WPARAM, LPARAM)
{
    m_bar->OnUpdateCommandUI(this);
    return 0;
}

// ---- the sheet -------------------------------------------------------------------------------------

namespace {

QString sheetCaption(const COperation& op, bool readOnly)
{
    QString caption = FormatIdMessage(op.m_id, IDS_OPERATION_CAPTION);
    if (readOnly)
        caption += CResources::LoadString(IDS_READ_ONLY_SUFFIX);
    return caption;
}

} // namespace

COperationPS::COperationPS(COperation* op, bool readOnly, bool transFirst)
    : CHCPropertySheetSnap(sheetCaption(*op, readOnly), nullptr, transFirst ? 1 : 0), m_op(op), m_general(op, readOnly),
      m_trans(op, readOnly)
{
    // There is no Apply button: the copy is saved or handed back only when the sheet is confirmed.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
    AddPage(&m_general);
    AddPage(&m_trans);
}

COperationPS::~COperationPS() = default;

// Searches from the last page for one that has a window, as a page never visited has none. If both
// pages were opened, the general page gets TRUE and the transactions page runs m_save; if only the
// general page was opened, it runs the save itself. This way one OK saves once. Without a callback
// the answer is TRUE.
BOOL COperationPS::CommitFrom(CPropertyPage* page)
{
    for (int i = GetPageCount() - 1; i >= 0; --i)
        if (GetPage(i)->m_hWnd)
            return GetPage(i) != page || !m_save || m_save();
    return TRUE;
}

// An untouched operation can only be cancelled; the first edit on either page enables OK.
bool COperationPS::IsOKEnabled()
{
    return m_op->IsModified();
}

BOOL COperationPS::OnInitDialog()
{
    const BOOL result = CHCPropertySheetSnap::OnInitDialog();
    if (m_hWnd)
        m_hWnd->setWindowIcon(CResources::LoadIcon(756));
    return result;
}
