/*
 * Shows the bank accounts of one agent, lets the user choose one and edits them in place. The list
 * dialog passes its buttons to CBankAccountList, which changes the agent's collection first and
 * the shown row only when that succeeded. Rows and collection are matched by account id, because
 * inactive accounts may be left out of the list. Adding and editing open CExtraAccountDlg, which
 * turns typed codes and names into ids and leaves the result in its members for the list to store.
 */
#include "program/accounts/bankaccountdialogs.h"

#include "base/controls/editdots.h"
#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "data/reference/banks.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currency.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/ids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace bankaccountdialogs {

enum : UINT {
    IDS_BANK_ACCOUNT_COLUMNS = 22228,
    IDS_BANK_NOT_FOUND = 28519,
    IDS_DELETE_BANK_ACCOUNT = 28222,
};
// By the account's state: in the national currency, in another one, not in use.
constexpr int kAccountImages[] = {53, 54, 55};

} // namespace bankaccountdialogs

// ---- one account ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CExtraAccountDlg, CHCDialog)
ON_CONTROL(EN_DOTS_BUTTON, IDC_EXTRA_ACCOUNT_BANK, OnBankDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_EXTRA_ACCOUNT_BANK, OnBankName)
ON_CONTROL(EN_DOTS_BUTTON, IDC_EXTRA_ACCOUNT_LEDGER, OnLedgerDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_EXTRA_ACCOUNT_LEDGER, OnLedgerTyped)
END_MESSAGE_MAP()

CExtraAccountDlg::CExtraAccountDlg()
    : CHCDialog(IDD_EXTRA_ACCOUNT), m_bank(std::make_unique<CEditWithDots>()),
      m_ledger(std::make_unique<CEditWithDots>())
{}
// Defined here, where editdots.h is included, because unique_ptr needs the complete CEditWithDots
// to delete it.
CExtraAccountDlg::~CExtraAccountDlg() = default;

// Only the plain fields pass through here; bank and ledger account are kept as ids by their
// handlers, and OnOK reads the currency. The limits 50, 255 and 50 equal those in
// CBankAccount::ToInfo, so no text entered here is cut when stored.
void CExtraAccountDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_EXTRA_ACCOUNT_NUMBER, m_strAccountNo);
    DDV_MaxChars(pDX, m_strAccountNo, 50);
    DDX_Text(pDX, IDC_EXTRA_ACCOUNT_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
    DDX_Text(pDX, IDC_EXTRA_ACCOUNT_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
    DDX_Check(pDX, IDC_EXTRA_ACCOUNT_INACTIVE, m_bInactive);
}

BOOL CExtraAccountDlg::OnInitDialog()
{
    // An account in the national currency carries 0, which the currency box could not find; OnOK
    // turns the value back into 0.
    if (m_nCurrencyID == 0)
        m_nCurrencyID = kBaseCurrency;
    CHCDialog::OnInitDialog();
    m_bank->SubclassDlgItem(IDC_EXTRA_ACCOUNT_BANK, this);
    showBank();
    m_ledger->SubclassDlgItem(IDC_EXTRA_ACCOUNT_LEDGER, this);
    showLedger();
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_EXTRA_ACCOUNT_CURRENCY))) {
        std::vector<LONG> ids;
        CCurrencyHash::CollectIDs(ids);
        for (LONG id : ids)
            if (CCurrencyImpl* record = CCurrencyHash::GetCurrency(id))
                box->addItem(CCurrencyHash::FormatShortAndCode(record), qlonglong(id));
        // For a currency not in the box findData gives -1 and nothing is selected; OnOK then takes
        // the base currency.
        box->setCurrentIndex(box->findData(qlonglong(m_nCurrencyID)));
    }
    if (auto* code = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_EXTRA_ACCOUNT_BANK_CODE)))
        QObject::connect(code, &QLineEdit::editingFinished, code, [this, code] {
            // editingFinished also comes when the field merely loses focus, so the search runs
            // only for text the user has typed.
            if (code->isModified())
                FindBank(true);
        });
    if (auto* number = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_EXTRA_ACCOUNT_NUMBER)))
        QObject::connect(number, &QLineEdit::textChanged, number, [this] { enableOk(); });
    enableOk();
    return TRUE;
}

// Rewrites both bank fields from m_nBankID, dropping whatever was typed there. With no bank both
// become empty. Clearing the modified marks keeps a later loss of focus from starting another
// search.
void CExtraAccountDlg::showBank()
{
    const CBank* bank = m_nBankID ? CBankHash::GetBank(m_nBankID, true) : nullptr;
    m_bank->edit()->setText(bank ? bank->GetNameCity() : QString());
    m_bank->edit()->setModified(false);
    m_bank->edit()->selectAll();
    SetDlgItemText(IDC_EXTRA_ACCOUNT_BANK_CODE, bank ? bank->m_code : QString());
    if (auto* code = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_EXTRA_ACCOUNT_BANK_CODE)))
        code->setModified(false);
    // The bank is half of the condition for OK, so the button is set anew whenever the bank may
    // have changed.
    enableOk();
}

void CExtraAccountDlg::showLedger()
{
    CNode* account = m_nAccID ? CElementRegistry::GetAccountNode(m_nAccID) : nullptr;
    QLineEdit* edit = m_ledger->edit();
    edit->setText(account && !account->IsMissing() ? account->GetLabel() : QString());
    edit->setModified(false);
    edit->selectAll();
    // Scrolls a label longer than the field back to its start, where the code stands.
    edit->setCursorPosition(0);
}

void CExtraAccountDlg::OnLedgerDots()
{
    // The selector is a hook that may not be set; the button then does nothing.
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select)
        return;
    SELECTOR_PARAMS request;
    request.Flags = 2; // groups of accounts may be chosen too
    request.SelectedID = m_nAccID;
    // With a default plan the request carries that plan as its root and Flags 6 (2 and 4); without
    // one Flags stays 2.
    if (const long plan = extGetDefaultAccountPlan()) {
        request.Flags |= 4;
        request.RootID = plan;
    }
    if (!select(request, etAccount))
        return;
    // Reached only after a choice, so cancelling keeps the former account.
    m_nAccID = request.SelectedID;
    showLedger();
}

void CExtraAccountDlg::FindLedgerAccount(const QString& typed)
{
    // The field shows "code name": the code is the first word.
    const QString code = typed.trimmed().section(QLatin1Char(' '), 0, 0);
    // The text "60.01 Suppliers" gives the code "60.01", so a label left as shown finds its own
    // account again. Emptying the field removes the ledger account.
    if (code.isEmpty()) {
        m_nAccID = 0;
    } else {
        const long plan = extGetDefaultAccountPlan();
        long found = AccountIdByCode(code, plan);
        // The default plan is searched first, so its account wins; the search with plan 0 follows
        // only when that finds nothing.
        if (!found && plan)
            found = AccountIdByCode(code, 0);
        // An unknown code leaves m_nAccID as it was and keeps the typed text, selected, for
        // correction; showLedger is skipped because it would overwrite that text.
        if (!found) {
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
            m_ledger->edit()->setFocus();
            m_ledger->edit()->selectAll();
            return;
        }
        m_nAccID = found;
    }
    showLedger();
}

void CExtraAccountDlg::OnLedgerTyped()
{
    if (m_ledger->edit()->isModified())
        FindLedgerAccount(m_ledger->edit()->text());
}

// OK needs a bank and a number that is not just spaces. Called on opening, on each change of the
// number and from showBank.
void CExtraAccountDlg::enableOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_nBankID != 0 && !GetDlgItemText(IDC_EXTRA_ACCOUNT_NUMBER).trimmed().isEmpty());
}

void CExtraAccountDlg::OnBankDots()
{
    long id = m_nBankID;
    if (CBankDialog::SelectBank(id)) {
        m_nBankID = id;
        showBank();
    }
}

// Empty text takes the bank away. When nothing is found m_nBankID stays, and showBank at the end
// puts the former bank's name and code back over the typed text.
void CExtraAccountDlg::FindBank(bool byCode)
{
    const QString text = GetDlgItemText(byCode ? IDC_EXTRA_ACCOUNT_BANK_CODE : IDC_EXTRA_ACCOUNT_BANK).trimmed();
    if (text.isEmpty()) {
        m_nBankID = 0;
    } else {
        BANK_INFO info;
        if (byCode)
            info.Code = text.left(32);
        else
            info.Name = text;
        if (byCode ? info.FindMFO() : info.FindName())
            m_nBankID = info.ID;
        else
            AfxMessageBox(bankaccountdialogs::IDS_BANK_NOT_FOUND, MB_OK | MB_ICONWARNING);
    }
    showBank();
}

void CExtraAccountDlg::OnOK()
{
    // UpdateData returns false when a text is over its limit, and the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_EXTRA_ACCOUNT_CURRENCY)))
        m_nCurrencyID = box->currentIndex() >= 0 ? long(box->currentData().toLongLong()) : kBaseCurrency;
    if (m_nCurrencyID == kBaseCurrency)
        m_nCurrencyID = 0;
    // The same condition as in enableOk, tested again so that the dialog cannot end without a bank
    // and a number however OK was reached.
    if (m_nBankID == 0 || m_strAccountNo.trimmed().isEmpty())
        return;
    CHCDialog::OnOK();
}

// ---- the agent's accounts -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSelectBankAccDialog, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_BN_CLICKED(ID_LIST_UP, OnUp)
ON_BN_CLICKED(ID_LIST_DOWN, OnDown)
END_MESSAGE_MAP()

// ---- an agent's accounts in a list ----------------------------------------------------------------

void CBankAccountList::setRow(QTreeWidgetItem* item, long accountId)
{
    // Looked up by id, since the row number and the place in the collection may differ. An account
    // or bank that is not found leaves its cells empty.
    const CBankAccount* account = m_accounts->FindByID(accountId);
    const CBank* bank = account && account->m_bankId ? CBankHash::GetBank(account->m_bankId, true) : nullptr;
    item->setText(0, account ? account->m_accountNo : QString());
    item->setText(1, bank ? bank->m_name : QString());
    item->setText(2, bank ? bank->m_code : QString());
    item->setText(3, account ? account->m_memo : QString());
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    const long state = m_accounts->GetItemImage(m_accounts->FindIndexByID(accountId));
    // A state outside 0 to 2 falls back to the first image: 2 gives 55, while -1 gives 53.
    reflist::SetImage(item, bankaccountdialogs::kAccountImages[state >= 0 && state <= 2 ? state : 0]);
}

// Rows follow the order of the collection and carry the account's id, by which every later action
// finds its account.
void CBankAccountList::Fill(const CWnd* dialog)
{
    m_list = reflist::Setup(dialog, IDC_REF_LIST, bankaccountdialogs::IDS_BANK_ACCOUNT_COLUMNS);
    CWaitCursor wait;
    for (long k = 0; k < m_accounts->GetCount(); ++k) {
        const CBankAccount* account = m_accounts->At(k);
        if (!m_activeOnly || account->IsActive())
            setRow(reflist::Append(m_list, {}, account->m_id), account->m_id);
    }
    reflist::FitColumns(m_list);
}

bool CBankAccountList::New()
{
    // Asked before the dialog opens, so a user without the right does not fill it in for nothing.
    if (!CanChangeAgent(m_agentId))
        return false;
    CExtraAccountDlg dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    if (!m_accounts->AddItem(dlg.m_strAccountNo, dlg.m_strMemo, dlg.m_nBankID, dlg.m_strTag, dlg.m_nAccID,
                             dlg.m_nCurrencyID, !dlg.m_bInactive))
        return false;
    // The new account is the last in the collection: with four accounts after adding, it is at
    // index 3.
    const long id = m_accounts->At(m_accounts->GetCount() - 1)->m_id;
    setRow(reflist::Append(m_list, {}, id), id);
    reflist::SelectId(m_list, id);
    return true;
}

bool CBankAccountList::Edit()
{
    const long id = reflist::SelectedId(m_list);
    const long index = m_accounts->FindIndexByID(id);
    const CBankAccount* account = m_accounts->At(index);
    // With no row selected the id is 0 and the method ends here, before the dialog opens.
    if (id == 0 || !account || !CanChangeAgent(m_agentId))
        return false;
    CExtraAccountDlg dlg;
    dlg.m_strAccountNo = account->m_accountNo;
    dlg.m_nBankID = account->m_bankId;
    dlg.m_strMemo = account->m_memo;
    dlg.m_strTag = account->m_tag;
    dlg.m_nAccID = account->m_accId;
    dlg.m_nCurrencyID = account->m_curId;
    dlg.m_bInactive = account->IsActive() ? 0 : 1;
    if (dlg.DoModal() != IDOK)
        return false;
    // The arguments are not in AddItem's order: here the memo follows the currency and the tag
    // comes last. Both are texts, so the compiler would not notice them exchanged.
    if (!m_accounts->UpdateItem(index, dlg.m_strAccountNo, dlg.m_nBankID, dlg.m_nAccID, dlg.m_nCurrencyID,
                                dlg.m_strMemo, !dlg.m_bInactive, dlg.m_strTag))
        return false;
    setRow(m_list->topLevelItem(reflist::SelectedRow(m_list)), id);
    return true;
}

bool CBankAccountList::Delete()
{
    // Row and id are both taken before the question: the id finds the account in the collection,
    // the row is what leaves the list.
    const int row = reflist::SelectedRow(m_list);
    const long id = reflist::SelectedId(m_list);
    if (id == 0 || !CanChangeAgent(m_agentId))
        return false;
    if (AfxMessageBox(bankaccountdialogs::IDS_DELETE_BANK_ACCOUNT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (!m_accounts->DeleteItem(m_accounts->FindIndexByID(id)))
        return false;
    reflist::RemoveRow(m_list, row);
    return true;
}

// Exchanges the account with its neighbour among the rows shown, not in the collection. With A,
// hidden B and C, moving C up exchanges C and A and leaves B between them.
bool CBankAccountList::Move(bool up)
{
    const int row = reflist::SelectedRow(m_list);
    const int other = up ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= m_list->topLevelItemCount())
        return false;
    const long a = reflist::Id(m_list->topLevelItem(row)), b = reflist::Id(m_list->topLevelItem(other));
    // The book is changed first; if that fails, the collection and the rows keep their old order
    // and still agree with it.
    if (a == 0 || b == 0 || !CanChangeAgent(m_agentId) || !BANK_ACCOUNTS::DB_Swap(a, b))
        return false;
    m_accounts->SwapItems(m_accounts->FindIndexByID(a), m_accounts->FindIndexByID(b));
    reflist::SwapRows(m_list, row, other);
    return true;
}

// ---- choosing one -------------------------------------------------------------------------------

BOOL CSelectBankAccDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    CNode* agent = m_nAgentID ? CElementRegistry::GetAgentNode(m_nAgentID) : nullptr;
    SetDlgItemText(IDC_BOLD_CAPTION, agent ? agent->m_name : QString());
    // Only the accounts in use are offered; rows find their account by its id.
    m_rows = CBankAccountList(m_accounts, m_nAgentID, true);
    m_rows.Fill(this);
    reflist::PostListKeys(list(), this);
    // m_nIndex is a place in the collection, not a row, so the row is found through the account's
    // id. With no account at that place nothing is selected here.
    if (const CBankAccount* chosen = m_accounts->At(m_nIndex))
        reflist::SelectId(list(), chosen->m_id);
    UpdateControls();
    return TRUE;
}

// The selected row is -1 when there is none, which disables all five buttons. Of three rows, row 0
// cannot go up and row 2 cannot go down.
void CSelectBankAccDialog::UpdateControls()
{
    const int row = reflist::SelectedRow(list());
    const int count = list()->topLevelItemCount();
    EnableControls({IDOK, ID_LIST_CHANGE, ID_LIST_DELETE}, row >= 0);
    EnableControls({ID_LIST_UP}, row > 0);
    EnableControls({ID_LIST_DOWN}, row >= 0 && row + 1 < count);
}

void CSelectBankAccDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    if (id == 0)
        return;
    // Turns the row back into a place in the collection: if the first account is hidden, the first
    // row gives index 1.
    m_nIndex = m_accounts->FindIndexByID(id);
    CRefListDialog::OnOK();
}

// Every list action ends here. False means it was cancelled, refused or failed; the buttons are
// still set anew, as the selection or the number of rows may have changed.
void CSelectBankAccDialog::after(bool changed)
{
    if (changed)
        ChangedToClose();
    UpdateControls();
}

void CSelectBankAccDialog::OnNew()
{
    after(m_rows.New());
}

void CSelectBankAccDialog::OnEdit()
{
    after(m_rows.Edit());
}

void CSelectBankAccDialog::OnDelete()
{
    after(m_rows.Delete());
}

void CSelectBankAccDialog::OnMove(bool up)
{
    after(m_rows.Move(up));
}
