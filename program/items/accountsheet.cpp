/*
 * Shows and saves the property sheets of an account or a chart of accounts, and creates new charts
 * through a dialog. A record loaded by id goes to the chart page when its type is negative and to
 * the account page otherwise. Its fields are copied into the page, and on OK a save callback
 * compares them with the record, checks the right to change, writes a copy and replaces the
 * caller's record once the write succeeds. Writes from both sheets pass through SaveAccountInfo,
 * which also brings cached codes and labels up to date.
 */
#include "program/items/accountsheet.h"

#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/valuelist.h"
#include "program/shell/accounthash.h"
#include "program/shell/elementnodes.h"
#include "program/shell/node.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The one account type whose balance kind the user chooses; for the other types the stored kind is
// 0.
constexpr int kBothSides = 2;
constexpr UINT kRootIcon = 767;

QComboBox* combo(CWnd* page, int id)
{
    // Null when the control is absent or is not a combo box, so callers test the result.
    return qobject_cast<QComboBox*>(page->GetDlgItemWidget(id));
}

// Refuses an empty chart code or name on the control that holds it.
bool planTextsGiven(CWnd* dlg, const QString& code, const QString& name)
{
    // Returns false in every case, so a check can show the message, move the focus and fail in one
    // return. The code is tested first: with both texts empty, only the code is reported.
    const auto refuse = [dlg](UINT message, int id) {
        AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        if (QWidget* w = dlg->GetDlgItemWidget(id))
            w->setFocus();
        return false;
    };
    if (code.isEmpty())
        return refuse(IDS_PLAN_CODE_EMPTY, IDC_ACCOUNT_CODE);
    if (name.isEmpty())
        return refuse(IDS_PLAN_NAME_EMPTY, IDC_ACCOUNT_NAME);
    return true;
}

// Shared by both pages; Page needs only the members m_strName, m_strMemo, m_strTag and m_strCode.
template <class Page>
void exchangeTexts(CDataExchange* pDX, Page& page)
{
    DDX_ElementTexts(pDX, page.m_strName, page.m_strMemo, page.m_strTag);
    DDX_Text(pDX, IDC_ACCOUNT_CODE, page.m_strCode);
    DDV_MaxChars(pDX, page.m_strCode, 50);
}

// Runs the sheet; the first page writes on OK through `save`, which answers whether the sheet
// may close.
bool runSheet(CElementSheet& sheet, CElementPage& page, const QString& name, const std::function<bool()>& save)
{
    // The page takes its rights from the sheet before it is shown. Page and callback may refer to
    // the caller's locals, because DoModal returns before those go out of scope.
    page.m_rights = sheet.m_rights;
    page.m_strTitle = name;
    page.m_save = save;
    sheet.AddPage(&page);
    sheet.AddValuePages(false);
    return sheet.DoModal() == IDOK;
}

} // namespace

// ---- account page -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAccountPP1, CElementPage)
ON_COMMAND_RANGE(IDC_ACCOUNT_DEBIT, IDC_ACCOUNT_OFF_BALANCE, OnTypeClicked)
END_MESSAGE_MAP()

CAccountPP1::CAccountPP1() : CElementPage(IDD_ACCOUNT_PAGE) {}

void CAccountPP1::DoDataExchange(CDataExchange* pDX)
{
    exchangeTexts(pDX, *this);
    DDX_Radio(pDX, IDC_ACCOUNT_DEBIT, m_nType);
    DDX_Check(pDX, IDC_ACCOUNT_MARK, m_bFlag);
    if (pDX->m_bSaveAndValidate) {
        // Reads the list only after DDX_Radio has set m_nType, since the type decides whether the
        // index counts. An empty selection (-1) becomes 0.
        QComboBox* box = combo(this, IDC_ACCOUNT_SALDO);
        m_nSaldo = m_nType == kBothSides && box ? short(std::max(0, box->currentIndex())) : 0;
    }
}

BOOL CAccountPP1::OnInitDialog()
{
    CElementPage::OnInitDialog();
    // The data exchange never fills the list, so it is built here, once m_nType and m_nSaldo hold
    // the record's values.
    FillSaldoCombo();
    if (IsReadOnly())
        if (CWnd* box = GetDlgItem(IDC_ACCOUNT_SALDO))
            box->EnableWindow(FALSE);
    return TRUE;
}

void CAccountPP1::FillSaldoCombo()
{
    QComboBox* box = combo(this, IDC_ACCOUNT_SALDO);
    if (!box)
        return;
    box->clear();
    if (m_nType == kBothSides) {
        // List positions 0 to 2 are the stored balance kinds, while their texts start two past
        // IDS_SALDO_DEBIT: kind 1 shows text IDS_SALDO_DEBIT + 3.
        for (UINT k = 2; k < 5; ++k)
            box->addItem(AfxLoadString(IDS_SALDO_DEBIT + k));
        // A stored kind outside 0 to 2 selects the first entry.
        box->setCurrentIndex(m_nSaldo >= 0 && m_nSaldo < 3 ? m_nSaldo : 0);
        return;
    }
    // Debit, credit and off-balance accounts have one balance kind each.
    const UINT text = m_nType == 0 ? IDS_SALDO_DEBIT : m_nType == 1 ? IDS_SALDO_DEBIT + 1 : IDS_SALDO_DEBIT + 2;
    box->addItem(AfxLoadString(text));
    box->setCurrentIndex(0);
}

void CAccountPP1::OnTypeClicked(UINT)
{
    // Brings the newly clicked type into m_nType, which FillSaldoCombo depends on.
    UpdateData(TRUE);
    // A new type starts from its first balance kind.
    m_nSaldo = 0;
    FillSaldoCombo();
}

// ---- chart page ---------------------------------------------------------------------------------

CAccountPPPlan::CAccountPPPlan() : CElementPage(IDD_ACCOUNT_PLAN_PAGE) {}

void CAccountPPPlan::DoDataExchange(CDataExchange* pDX)
{
    exchangeTexts(pDX, *this);
    // Blanks alone count as empty here. The members keep the text as typed; the save callback
    // trims it again.
    if (pDX->m_bSaveAndValidate && !planTextsGiven(this, m_strCode.trimmed(), m_strName.trimmed()))
        pDX->Fail();
}

BOOL CAccountPPPlan::OnInitDialog()
{
    CElementPage::OnInitDialog();
    ShowControl(this, IDC_ACCOUNT_PLAN_ICON, m_nType == -2);
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItemWidget(IDC_ACCOUNT_PLAN_ICON)); icon && m_nType == -2)
        icon->setPixmap(CResources::LoadIcon(kRootIcon).pixmap(32, 32));
    return TRUE;
}

// ---- sheets -------------------------------------------------------------------------------------

bool ShowAccountPropertiesByID(long id)
{
    FULL_ACCOUNT_INFO record;
    record.ID = id;
    // A missing row gets a message here; other load failures just return false.
    switch (record.DB_Load()) {
    case LoadResultLoaded: break;
    case LoadResultNoRow: AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING); return false;
    default: return false;
    }
    return record.Type < 0 ? ShowAccountPlanProperties(record) : ShowAccountProperties(record);
}

bool ShowAccountProperties(FULL_ACCOUNT_INFO& record)
{
    const QString name = record.Name;
    CElementSheet sheet(FormatIdMessage(record.ID, IDS_ACCOUNT_CAPTION), etAccount, record.ID, 0, name);
    CAccountPP1 page;
    page.m_strName = name;
    page.m_strMemo = record.Memo;
    page.m_strCode = record.Code;
    page.m_strTag = record.Tag;
    page.m_nType = record.Type;
    page.m_nSaldo = record.SaldoType;
    page.m_bFlag = record.Flag != 0;
    return runSheet(sheet, page, name, [&] {
        const QString newName = page.m_strName.trimmed(), code = page.m_strCode.trimmed();
        // A kind other than 0 stored with a one-sided type counts as a change: type 0 with kind 1
        // is written back as kind 0, even if the user edited nothing.
        const short saldo = page.m_nType == kBothSides ? page.m_nSaldo : 0;
        if (newName == record.Name.toQString() && page.m_strMemo == record.Memo.toQString()
            && code == record.Code.toQString() && page.m_nType == record.Type && page.m_strTag == record.Tag.toQString()
            && page.m_bFlag == (record.Flag != 0) && saldo == record.SaldoType)
            return true;
        // Asked only when there is something to write, so a sheet without changes closes without
        // this check.
        if (!CanChangeElement(etAccount, record.ID))
            return false;
        // Works on a copy: if the save fails, record still holds the old values and the next OK
        // compares against them again.
        FULL_ACCOUNT_INFO changed = record;
        const bool codeChanged = code != record.Code.toQString();
        changed.Name = newName;
        changed.Memo = page.m_strMemo;
        changed.Code = code;
        changed.Tag = page.m_strTag;
        changed.Type = short(page.m_nType);
        changed.SaldoType = saldo;
        changed.Flag = page.m_bFlag ? 1 : 0;
        if (!SaveAccountInfo(codeChanged, changed, true))
            return false;
        record = changed;
        return true;
    });
}

bool ShowAccountPlanProperties(FULL_ACCOUNT_INFO& record)
{
    const QString name = record.Name;
    const UINT caption = record.Type == -2 ? IDS_ACCOUNT_ROOT_CAPTION : IDS_ACCOUNT_PLAN_CAPTION;
    CElementSheet sheet(FormatIdMessage(record.ID, caption), etAccount, record.ID, record.Type, name);
    CAccountPPPlan page;
    page.m_strName = name;
    page.m_strMemo = record.Memo;
    page.m_strCode = record.Code;
    page.m_strTag = record.Tag;
    page.m_nType = record.Type;
    return runSheet(sheet, page, name, [&] {
        const QString newName = page.m_strName.trimmed(), code = page.m_strCode.trimmed();
        if (newName == record.Name.toQString() && page.m_strMemo == record.Memo.toQString()
            && page.m_strTag == record.Tag.toQString() && code == record.Code.toQString())
            return true;
        if (!CanChangeElement(etAccount, record.ID))
            return false;
        FULL_ACCOUNT_INFO changed = record;
        // The second kind of root has no code of its own in the code table.
        const bool codeChanged = record.Type != -2 && code != record.Code.toQString();
        changed.Name = newName;
        changed.Tag = page.m_strTag;
        changed.Memo = page.m_strMemo;
        changed.Code = code;
        // Charts carry no balance kind or flag. Both are cleared with any other change, but are
        // not compared above, so they cause no write by themselves.
        changed.SaldoType = 0;
        changed.Flag = 0;
        if (!SaveAccountInfo(codeChanged, changed, true))
            return false;
        record = changed;
        return true;
    });
}

bool SaveAccountInfo(bool codeChanged, FULL_ACCOUNT_INFO& record, bool fireEvent)
{
    // The database comes first; caches and labels stay untouched when the write fails.
    if (!record.DB_Save(codeChanged))
        return false;
    // A new code leaves the code cache behind; the element's own cached object reads its card
    // again.
    if (codeChanged) {
        CAccountHash::Invalidate();
        // The accounts of a chart carry its code in their labels.
        const QString planCode =
            record.Code.toQString().isEmpty() ? record.Name.toQString().left(50) : record.Code.toQString();
        // Walks the cached accounts only. With an empty chart code, labels take the first 50
        // characters of its name, so a 60-character name loses its last 10.
        CElementRegistry::Cache(etAccount).ForEach([&](CNode* node) {
            auto* account = dynamic_cast<CAccount*>(node);
            if (!account)
                return;
            // A card read alone does not name its chart: the book is asked once.
            if (account->m_planId == 0)
                account->m_planId = SHORT_ACCOUNT_INFO::DB_GetPlanID(account->m_id);
            if (account->m_planId == record.ID) {
                account->m_planCode = planCode;
                account->UpdateLabel();
            }
        });
    }
    if (fireEvent)
        AnnounceElementChanged(etAccount, record.ID);
    else if (CNode* node = CElementRegistry::FindNode(etAccount, record.ID)) {
        // Without an announcement, just the cached node is refreshed, if there is one. Loaded is
        // cleared first so that Load does not take the old card as current.
        node->m_flags &= ~DWORD(CNode::Loaded);
        node->Load();
    }
    return true;
}

// ---- new chart ----------------------------------------------------------------------------------

CAccountDlgNewPlan::CAccountDlgNewPlan() : CHCDialog(IDD_NEW_ACCOUNT_PLAN) {}

void CAccountDlgNewPlan::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ACCOUNT_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 255);
    DDX_Text(pDX, IDC_ACCOUNT_CODE, m_strCode);
    DDV_MaxChars(pDX, m_strCode, 50);
}

BOOL CAccountDlgNewPlan::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    for (int id : {IDC_ACCOUNT_CODE, IDC_ACCOUNT_NAME})
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(id)))
            QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { enableOk(); });
    // Sets the button's first state, since textChanged fires only on later edits.
    enableOk();
    return TRUE;
}

void CAccountDlgNewPlan::enableOk()
{
    // Tests the raw text: a single blank as code enables OK, and OnOK then refuses it after
    // trimming.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!GetDlgItemText(IDC_ACCOUNT_CODE).isEmpty() && !GetDlgItemText(IDC_ACCOUNT_NAME).isEmpty());
}

void CAccountDlgNewPlan::OnOK()
{
    // A code or a name of blanks alone is no code or name: they are stored trimmed.
    if (!UpdateData(TRUE) || !planTextsGiven(this, m_strCode.trimmed(), m_strName.trimmed()))
        return;
    CHCDialog::OnOK();
}

bool NewAccountPlanDialog(SHORT_ACCOUNT_INFO& record)
{
    CAccountDlgNewPlan dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    const QString name = dlg.m_strName.trimmed(), code = dlg.m_strCode.trimmed();
    // An id of 0 means that no chart was created; record is then left as it was, as on cancel.
    const long id = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(code, name, GUID_NULL);
    if (id == 0)
        return false;
    CAccountHash::Invalidate();
    // A chart is its own chart, so both ids are the same.
    record.ID = record.PlanID = id;
    record.Name = name;
    record.Code = code;
    return true;
}
