/*
 * Runs the list of banks, opened either to pick one or just to maintain them, and the form that
 * edits a single bank. List rows carry the bank's id, and their texts are read from CBankHash
 * whenever a row is drawn. The form therefore saves to the database, then updates the cache, and
 * the list redraws the row from there. Before the form opens from the list, scripts are asked
 * through the work area and may do the job themselves. Sorting rebuilds the rows, so the selection
 * is carried across by id and not by row number.
 */
#include "program/accounts/bankdialogs.h"

#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "data/reference/banks.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/accounts/bank.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/changerights.h"
#include "program/shell/workarea.h"
#include "program/shell/ids.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace bankdialogs {

enum : UINT {
    IDS_DELETE_BANK = 28039,
};
constexpr long kBankKind = 24; // the element kind of a bank in the script events
constexpr int kBankImage = 10;
// Captions, widths and the cases of bankText share one column index, 0 to 6. A new column needs an
// entry in all three, and the count in setRowTexts raised.
constexpr UINT kColumnCaptions[] = {23199, 23154, 23197, 23198, 23157, 23196, 23200};
constexpr int kColumnWidths[] = {100, 150, 100, 100, 150, 100, 110};

QString bankText(const CBank* bank, int column)
{
    if (!bank)
        return {};
    switch (column) {
    case 0: return bank->m_code;
    case 1: return bank->m_name;
    case 2: return bank->m_city;
    case 3: return bank->m_country;
    case 4: return bank->m_memo;
    case 5: return bank->m_corrAccount;
    default: break;
    }
    // Column 6 arrives here: the code of the correspondent bank, or an empty text if there is none
    // or it cannot be read.
    const CBank* corr = bank->m_corrBankId ? CBankHash::GetBank(bank->m_corrBankId, true) : nullptr;
    return corr ? corr->m_code : QString();
}

// The banks in the order of the column: banks that cannot be read first; by the correspondent
// bank's code, banks without one first whichever the direction.
bool bankBefore(long a, long b, int column, bool descending)
{
    const CBank* x = CBankHash::GetBank(a, true);
    const CBank* y = CBankHash::GetBank(b, true);
    // Two unreadable banks count as equal, since the sort needs an ordering in which neither comes
    // before the other.
    if (!x || !y)
        return !x && y;
    // Decided before the direction is looked at, which is what keeps banks without a correspondent
    // on top in a descending sort too.
    if (column == 6) {
        const bool xHas = x->m_corrBankId != 0, yHas = y->m_corrBankId != 0;
        if (xHas != yHas)
            return !xHas;
    }
    // Codes compare as text, so "10" comes before "9". Equal texts give false in both directions,
    // as the sort requires; negating the ascending result would break that.
    const int order = bankText(x, column).compare(bankText(y, column), Qt::CaseSensitive);
    return descending ? order > 0 : order < 0;
}

// The list's keys: Insert, F2 and Delete post the commands, digits search by code.
class BankListKeys : public QObject {
public:
    explicit BankListKeys(CBankDialog* dlg) : m_dlg(dlg) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        // The commands are posted, not called, so their dialogs open after this key event has been
        // dealt with. Returning true keeps the key from the list itself.
        case Qt::Key_Insert: m_dlg->PostMessage(WM_COMMAND, ID_LIST_ADD); return true;
        case Qt::Key_F2: m_dlg->PostMessage(WM_COMMAND, ID_LIST_CHANGE); return true;
        case Qt::Key_Delete: m_dlg->PostMessage(WM_COMMAND, ID_LIST_DELETE); return true;
        default: break;
        }
        // The point on the keypad acts as Backspace, so a code can be typed and cleared with one
        // hand on the number block.
        const bool keypadPoint = key->key() == Qt::Key_Period && (key->modifiers() & Qt::KeypadModifier);
        if (key->key() == Qt::Key_Backspace || keypadPoint || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)) {
            m_dlg->OnFindKey(keypadPoint ? Qt::Key_Backspace : key->key());
            return true;
        }
        return false;
    }

private:
    CBankDialog* m_dlg;
};

} // namespace bankdialogs

CBankDialog::SortOrder& CBankDialog::Sort()
{
    // Handed out by reference: SortBy writes through it, and the comparison in sortRows reads it
    // without needing a dialog object.
    return zemState<SortOrder>();
}

// ---- one bank --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBankItemDialog, CHCDialog)
ON_BN_CLICKED(IDC_BANK_CORR_BANK_PICK, OnCorrBank)
END_MESSAGE_MAP()

void CBankItemDialog::DoDataExchange(CDataExchange* pDX)
{
    // Each length check must directly follow the exchange of its own field, because a failed check
    // puts the focus back on the control exchanged last.
    DDX_Text(pDX, IDC_BANK_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_BANK_CODE, m_strCode);
    DDV_MaxChars(pDX, m_strCode, 32);
    DDX_Text(pDX, IDC_BANK_CITY, m_strCity);
    DDV_MaxChars(pDX, m_strCity, 128);
    DDX_Text(pDX, IDC_BANK_COUNTRY, m_strCountry);
    DDV_MaxChars(pDX, m_strCountry, 50);
    DDX_Text(pDX, IDC_BANK_CORR_ACCOUNT, m_strCorrAccount);
    DDV_MaxChars(pDX, m_strCorrAccount, 50);
    DDX_Text(pDX, IDC_BANK_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
}

BOOL CBankItemDialog::OnInitDialog()
{
    // The members are filled before the base class runs, as its initialisation moves them into the
    // controls. An id of 0 means a new bank, and nothing is read.
    if (m_nID)
        if (const CBank* bank = CBankHash::GetBank(m_nID, true)) {
            m_strName = bank->m_name;
            m_strCode = bank->m_code;
            m_strCity = bank->m_city;
            m_strCountry = bank->m_country;
            m_strCorrAccount = bank->m_corrAccount;
            m_strMemo = bank->m_memo;
            m_nCorrBankID = bank->m_corrBankId;
        }
    CHCDialog::OnInitDialog();
    ShowCorrBank();
    return TRUE;
}

void CBankItemDialog::ShowCorrBank()
{
    // The correspondent bank is not part of the data exchange: the id lives in m_nCorrBankID and
    // the control merely shows its title, so this must follow each change of the id.
    const CBank* corr = m_nCorrBankID ? CBankHash::GetBank(m_nCorrBankID, true) : nullptr;
    SetDlgItemText(IDC_BANK_CORR_BANK, corr ? corr->GetTitle() : QString());
}

void CBankItemDialog::OnCorrBank()
{
    // A copy goes to the list, so cancelling or picking the same bank again leaves the form
    // untouched.
    long id = m_nCorrBankID;
    if (CBankDialog::SelectBank(id) && id != m_nCorrBankID) {
        m_nCorrBankID = id;
        ShowCorrBank();
    }
}

void CBankItemDialog::OnOK()
{
    // Fails when a text is too long; the user has then been told and the form stays open.
    if (!UpdateData(TRUE))
        return;
    if (m_strCode.trimmed().isEmpty()) {
        AfxMessageBox(IDS_BANK_CODE_EMPTY, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_strName.trimmed().isEmpty()) {
        AfxMessageBox(IDS_BANK_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!CanChangeReference(kRightBanks))
        return;
    BANK_INFO info;
    info.ID = m_nID;
    info.Name = m_strName;
    info.Code = m_strCode;
    info.City = m_strCity;
    info.Country = m_strCountry;
    info.CorrAccount = m_strCorrAccount;
    info.Memo = m_strMemo;
    info.CorrBankID = m_nCorrBankID;
    CBank* cached = m_nID ? CBankHash::Find(m_nID) : nullptr;
    if (cached)
        info.GUID = cached->m_guid; // a change keeps the bank's identity
    if (m_nID) {
        if (!info.DB_Save())
            return; // the data library said why
        // Updates the cached object in place, so whoever reads the bank through the cache sees the
        // new values without another read.
        if (cached)
            cached->FromInfo(info);
    } else {
        if (!info.DB_Create())
            return;
        // Passes the new id out: CBankDialog::OnNew reads it after the form closes to add the row.
        m_nID = info.ID;
        CBank* bank = CBankHash::GetBank(m_nID, false);
        bank->FromInfo(info);
        bank->m_flags |= CBank::Loaded;
    }
    CHCDialog::OnOK();
}

// ---- the list --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBankDialog, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

CBankDialog::CBankDialog() : CRefListDialog(IDD_BANKS)
{
    EnableSnap(QStringLiteral("BanksDialog"), QSize(115, 115));
}

void CBankDialog::OnAddSnapControls()
{
    AddSnap(IDC_REF_LIST, 15);
    AddSnap(IDCANCEL, 12);
    AddSnap(IDOK, 12);
    for (UINT id : {ID_LIST_ADD, ID_LIST_CHANGE, ID_LIST_DELETE})
        AddSnap(id, 3);
}

bool CBankDialog::SelectBank(long& bankId)
{
    // bankId goes in as the bank to select and is overwritten on OK alone; after a cancel the
    // caller still has its old value.
    CBankDialog dlg;
    dlg.m_nBankID = bankId;
    if (dlg.DoModal() != IDOK)
        return false;
    bankId = dlg.m_nBankID;
    return true;
}

void CBankDialog::ShowDialog()
{
    CBankDialog dlg;
    dlg.m_bSelect = false;
    dlg.DoModal();
}

BOOL CBankDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = list();
    QStringList captions;
    for (UINT id : bankdialogs::kColumnCaptions)
        captions << AfxLoadString(id);
    l->setColumnCount(int(captions.size()));
    l->setHeaderLabels(captions);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setFont(extGetAppData()->GetUIFont());
    for (int c = 0; c < int(std::size(bankdialogs::kColumnWidths)); ++c)
        l->setColumnWidth(c, bankdialogs::kColumnWidths[c]);
    l->header()->setSectionsClickable(true);
    // The list is the context of the connection, so the link to this dialog ends when the list is
    // destroyed.
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [this](int column) { SortBy(column); });
    auto* keys = new bankdialogs::BankListKeys(this);
    // Makes the list the owner of the key filter, which is deleted along with it.
    keys->setParent(l);
    AfxInstallEventFilter(l, keys);
    fill();
    UpdateControls();
    return TRUE;
}

void CBankDialog::fill()
{
    QTreeWidget* l = list();
    l->clear();
    {
        CWaitCursor wait;
        // Created on the heap because it is reference counted; the release below gives back the
        // creator's reference. The rows get no texts here, since sortRows builds them anew with
        // texts.
        auto* banks = new CBanks; // reads every bank into the cache
        for (LONG id : banks->Ids())
            reflist::Append(l, {}, id, bankdialogs::kBankImage);
        banks->ExternalRelease();
    }
    sortRows();
    // Comes after the sort, which clears the list and with it any selection made earlier.
    if (m_nBankID)
        reflist::SelectId(l, m_nBankID);
}

void CBankDialog::setRowTexts(int row)
{
    QTreeWidgetItem* item = list()->topLevelItem(row);
    // A bank that cannot be read gives null here, and bankText turns that into empty cells.
    const CBank* bank = CBankHash::GetBank(reflist::Id(item), true);
    for (int c = 0; c < 7; ++c)
        item->setText(c, bankdialogs::bankText(bank, c));
}

void CBankDialog::sortRows()
{
    QTreeWidget* l = list();
    // Remembered by id, because clearing the list drops the selection and sorting changes the row
    // numbers.
    const long selected = reflist::SelectedId(l);
    std::vector<long> ids;
    for (int k = 0; k < l->topLevelItemCount(); ++k)
        ids.push_back(reflist::Id(l->topLevelItem(k)));
    // Stable, so equal banks keep their former order: sorting by name and then by country leaves
    // the names in order within each country.
    std::stable_sort(ids.begin(), ids.end(),
                     [](long a, long b) { return bankdialogs::bankBefore(a, b, Sort().column, Sort().descending); });
    l->clear();
    for (long id : ids) {
        reflist::Append(l, {}, id, bankdialogs::kBankImage);
        setRowTexts(l->topLevelItemCount() - 1);
    }
    l->header()->setSortIndicatorShown(true);
    l->header()->setSortIndicator(Sort().column, Sort().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (selected)
        reflist::SelectId(l, selected);
}

void CBankDialog::SortBy(int column)
{
    SortOrder& sort = Sort();
    // Must be worked out before the column is overwritten. A click on the current column flips the
    // direction, so descending goes back to ascending; a click on another column starts ascending.
    sort.descending = column == sort.column && !sort.descending;
    sort.column = column;
    sortRows();
}

void CBankDialog::OnFindKey(int key)
{
    if (key == Qt::Key_Backspace) {
        // Clears the whole search text, not just its last digit.
        m_strFind.clear();
        return;
    }
    // Digits add up: 4 and then 0 look for codes starting with "40". The first match in the shown
    // order is selected; without one the selection stays, while the text keeps the digit.
    m_strFind += QChar(u'0' + (key - Qt::Key_0));
    QTreeWidget* l = list();
    for (int k = 0; k < l->topLevelItemCount(); ++k)
        if (l->topLevelItem(k)->text(0).startsWith(m_strFind)) {
            reflist::Select(l, k);
            break;
        }
}

void CBankDialog::UpdateControls()
{
    const bool selected = reflist::SelectedRow(list()) >= 0;
    EnableControls({ID_LIST_CHANGE, ID_LIST_DELETE}, selected);
    // When the list is opened for maintenance, OK does not depend on a selection and is left
    // alone.
    if (m_bSelect)
        EnableControls({IDOK}, selected);
}

void CBankDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    // Without a selected row the dialog stays open, so a result of OK comes with a bank's id in
    // m_nBankID.
    if (id == 0)
        return;
    m_nBankID = id;
    CRefListDialog::OnOK();
}

void CBankDialog::OnNew()
{
    // A false answer means a script has dealt with the request. Without a work area there is
    // nobody to ask, and the form opens.
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnProperties(bankdialogs::kBankKind, 0)) {
        fill(); // the script made its bank its own way: read them all again
        return;
    }
    CBankItemDialog dlg;
    if (dlg.DoModal() != IDOK)
        return;
    // The new bank goes to the end whatever the sort order, and takes its sorted place at the next
    // sort.
    reflist::Append(list(), {}, dlg.m_nID, bankdialogs::kBankImage);
    setRowTexts(list()->topLevelItemCount() - 1);
    reflist::SelectId(list(), dlg.m_nID);
    UpdateControls();
}

void CBankDialog::OnEdit()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    if (id == 0)
        return;
    if (CWorkArea* area = extGetWorkArea(); !area || area->FireOnProperties(bankdialogs::kBankKind, id)) {
        CBankItemDialog dlg;
        dlg.m_nID = id;
        if (dlg.DoModal() != IDOK)
            return;
    }
    // Reached after OK in the form and also when a script did the edit, so the row shows the
    // cached values either way. The row keeps its place even if the sorted column changed.
    setRowTexts(row);
}

void CBankDialog::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    if (id == 0 || !CanChangeReference(kRightBanks))
        return;
    // Cancel is the default button, so pressing Enter by habit does not delete the bank.
    if (AfxMessageBox(bankdialogs::IDS_DELETE_BANK, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    BANK_INFO info;
    info.ID = id;
    if (!info.DB_Remove())
        return;
    // The pointer is fetched before the key goes, as it could not be found afterwards. The cache's
    // reference is released once the entry is really out; other holders keep the object through
    // their own.
    if (CBank* cached = CBankHash::Find(id); cached && CBankHash::RemoveKey(id))
        cached->ExternalRelease();
    // Uses the row number taken at the start, which still holds because nothing in between changes
    // the list.
    reflist::RemoveRow(list(), row);
    UpdateControls();
}
