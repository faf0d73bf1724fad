/*
 * Runs the modal windows that keep the price lists and the ordered kinds in each, and the small
 * window that picks one list. ShowPriceListsDialog drops the cached lists and opens CPriceListDlg,
 * whose rows come from the price list cache while the kinds of the selected list are read from the
 * database. A list's sheet writes through the m_save callback that OnNew or OnProperties puts on
 * the page, and cache and rows follow once the write has succeeded. m_shownList tells which list
 * the kinds belong to, and m_kindOfLink ties each kind row's link id to its kind. Changes gather
 * in m_bChanged, so the other windows are told once, after the window closes.
 */
#include "program/items/pricelistdialogs.h"

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/values/prices.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/items/changerights.h"
#include "program/items/elementsheet.h"
#include "program/items/itemsupport.h"
#include "program/items/pricecache.h"
#include "program/items/pricekinddialogs.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTreeWidget>

namespace pricelistdialogs {

enum : UINT {
    IDS_PRICE_LIST_CAPTION = 22039,
    IDS_LIST_KIND_COLUMNS = 23110,
    IDS_DELETE_PRICE_LIST = 28047,
    IDS_REMOVE_KIND = 28049,
    ID_ADD_KIND = 30113,
    ID_REMOVE_KIND = 30114,
};
constexpr long kPriceListScriptKind = 30; // AfterCreate's Kind of a price list
constexpr int kDefaultListImage = 39;
constexpr int kListImage = 26;
constexpr int kBaseKindImage = 24;
constexpr int kForeignKindImage = 25;

QString currencyShortName(long id)
{
    const CCurrencyImpl* record = id ? CCurrencyHash::GetCurrency(id) : nullptr;
    return record ? record->m_shortName : QStringLiteral("???");
}

// A right on the list as the dialog's buttons ask it: no message.
bool listAllows(long listId, ACL_COMMON_FLAGS flag)
{
    return listId && !extIsReadOnly() && extAclIsItemFlagRoot(AccessListKey(alPriceList), listId, flag);
}

// A stored list shows its number: id 12 puts "12" in place of %1. Id 0, a list not yet written,
// puts the text of IDS_NEW_ID there.
QString listCaption(long id)
{
    QString caption = AfxLoadString(IDS_PRICE_LIST_CAPTION);
    return caption.replace(QLatin1String("%1"), id ? QString::number(id) : AfxLoadString(IDS_NEW_ID));
}

} // namespace pricelistdialogs

void FillPriceListsCtrl(QTreeWidget* list)
{
    // Load comes before Objects is walked, so a cache just released by ReleaseAll is filled again.
    // Rows are appended and nothing is cleared here, so a second call on the same control would
    // add them twice.
    CPriceHash& cache = extPriceLists();
    cache.Load();
    for (const CPriceList* priceList : cache.Objects())
        reflist::Append(list, {priceList->GetDisplayName(), priceList->m_memo}, priceList->m_id,
                        priceList->m_flags & CPriceList::Default ? pricelistdialogs::kDefaultListImage
                                                                 : pricelistdialogs::kListImage);
}

// ---- one list -----------------------------------------------------------------------------------

void CPriceSinglePP::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PRICE_LIST_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_PRICE_LIST_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
    DDX_Check(pDX, IDC_PRICE_LIST_DEFAULT, m_bDefault);
}

BOOL CPriceSinglePP::OnInitDialog()
{
    // The base call comes first because the lines below work on the page's controls and on the
    // state exchanged into them.
    CHCPropertyPage::OnInitDialog();
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_PRICE_LIST_DEFAULT))) {
        // The default list opens with its check disabled, since unticking it would leave the book
        // without a default. On another list the check can be ticked once: the handler disables it
        // at once, and Cancel is then the way back.
        check->setEnabled(!m_bDefault);
        QObject::connect(check, &QCheckBox::toggled, check, [check](bool on) {
            if (on)
                check->setEnabled(false);
        });
    }
    return TRUE;
}

BOOL CPriceSinglePP::OnApply()
{
    // The fields are moved into the members, with the length limits of DoDataExchange applied,
    // before anything reads them. Both the name test and m_save depend on this order.
    if (!UpdateData(TRUE))
        return FALSE;
    if (m_strName.trimmed().isEmpty()) {
        GotoDlgCtrl(GetDlgItem(IDC_PRICE_LIST_NAME));
        return FALSE; // a list needs a name
    }
    // Read as (!m_save || m_save()) ? OnApply : FALSE. A page without a callback counts as
    // written, and a refused write returns FALSE, which keeps the sheet open with the user's
    // input.
    return !m_save || m_save() ? CHCPropertyPage::OnApply() : FALSE;
}

// ---- the lists ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPriceListDlg, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnProperties)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_BN_CLICKED(pricelistdialogs::ID_ADD_KIND, OnAddKind)
ON_BN_CLICKED(pricelistdialogs::ID_REMOVE_KIND, OnRemoveKind)
ON_COMMAND_RANGE(ID_LIST_UP, ID_LIST_DOWN, OnMove)
END_MESSAGE_MAP()

QTreeWidget* CPriceListDlg::kinds() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_PRICE_LISTS_KINDS));
}

BOOL CPriceListDlg::OnInitDialog()
{
    // The signals are connected before the first row is selected, so later selections refill the
    // kinds by themselves. The explicit fillKinds and UpdateControls at the end cover a book
    // without lists, where no row gets selected and no signal comes. With a row they cost little,
    // as fillKinds returns early for a list already shown.
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = reflist::Setup(this, IDC_PRICE_LISTS_LIST, IDS_RATE_KIND_COLUMNS);
    reflist::PostListKeys(l, this);
    FillPriceListsCtrl(l);
    l->setColumnWidth(0, l->width() / 2);
    QTreeWidget* k = reflist::Setup(this, IDC_PRICE_LISTS_KINDS, pricelistdialogs::IDS_LIST_KIND_COLUMNS);
    // The name column gets what a third leaves: a control 300 wide gives 300 - 100 = 200, and the
    // currency has the rest.
    k->setColumnWidth(0, k->width() - k->width() / 3);
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] {
        fillKinds();
        UpdateControls();
    });
    QObject::connect(k, &QTreeWidget::itemSelectionChanged, k, [this] { UpdateControls(); });
    reflist::Select(l, 0);
    fillKinds();
    UpdateControls();
    return TRUE;
}

void CPriceListDlg::fillKinds()
{
    // Reads the kinds of the selected list, unless they are already shown. m_shownList starts at
    // -1, which matches neither a list id nor the 0 of no selection, so the first call does its
    // work. Callers set it back to -1 to force a new read of the same list.
    const long listId = reflist::SelectedId(list());
    if (listId == m_shownList)
        return;
    m_shownList = listId;
    QTreeWidget* k = kinds();
    k->clear();
    // The map is emptied together with the rows, also when no list is selected. Links left from
    // the former list would otherwise be excluded from the choice in OnAddKind.
    m_kindOfLink.clear();
    if (listId == 0)
        return;
    // Receives the query's rows one by one. A row is keyed by LinkID, the kind's place in this
    // list, and not by the kind's own ID, because removing and moving work on links. The kind's ID
    // goes into m_kindOfLink.
    struct Rows : DBC_PRICENAME {
        CPriceListDlg* dlg;
        void OnRow(PRICE_ITEM_INFO& row) override
        {
            reflist::Append(dlg->kinds(), {row.Name.toQString(), pricelistdialogs::currencyShortName(row.CurrencyID)},
                            row.LinkID,
                            row.CurrencyID == kBaseCurrency ? pricelistdialogs::kBaseKindImage
                                                            : pricelistdialogs::kForeignKindImage);
            dlg->m_kindOfLink.insert(row.LinkID, row.ID);
        }
    } rows;
    // OnRow uses dlg for every row, so it must be set before the query starts.
    rows.dlg = this;
    rows.QueryPrice(listId);
}

void CPriceListDlg::UpdateControls()
{
    // Sets the buttons from the selected list, the selected kind and the rights. With three kinds,
    // row 0 allows down but not up, row 1 both, and row 2 only up, as 2 + 1 < 3 fails. With no
    // kind selected the row is negative, and remove and both moves are off.
    const long listId = reflist::SelectedId(list());
    const int kind = reflist::SelectedRow(kinds());
    const bool edit = pricelistdialogs::listAllows(listId, kPriceListEdit);
    EnableControls({ID_LIST_ADD}, !extIsReadOnly());
    EnableControls({ID_LIST_CHANGE, pricelistdialogs::ID_ADD_KIND}, edit);
    // Deleting a list is a right of its own, so this button can differ from the others that change
    // the list.
    EnableControls({ID_LIST_DELETE}, pricelistdialogs::listAllows(listId, acl0008));
    EnableControls({pricelistdialogs::ID_REMOVE_KIND}, edit && kind >= 0);
    EnableControls({ID_LIST_UP}, edit && kind > 0);
    EnableControls({ID_LIST_DOWN}, edit && kind >= 0 && kind + 1 < kinds()->topLevelItemCount());
}

void CPriceListDlg::refreshDefaultMarks()
{
    // Goes over all rows because making one list the default also changes the row of the list that
    // was the default before. A row whose list is not found keeps its text and picture.
    QTreeWidget* l = list();
    for (int row = 0; row < l->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = l->topLevelItem(row);
        const CPriceList* priceList = GetPriceList(reflist::Id(item));
        if (!priceList)
            continue;
        item->setText(0, priceList->GetDisplayName());
        reflist::SetImage(item, priceList->m_flags & CPriceList::Default ? pricelistdialogs::kDefaultListImage
                                                                         : pricelistdialogs::kListImage);
    }
}

bool CPriceListDlg::runSheet(long id, CPriceSinglePP& page)
{
    CHCPropertySheet sheet(pricelistdialogs::listCaption(id));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    sheet.AddPage(&page);
    // A stored list's access is edited beside its texts, as an element's is.
    std::unique_ptr<CPropertyPage> access;
    // The access page needs a stored id, so a new list has none until it is opened again. The hook
    // may also return no page. The sheet gets a bare pointer while access owns the page, which
    // therefore lives until DoModal has returned.
    if (id && IsAclPageEnabled()) {
        CAclCheckRights rights;
        rights.Type = AccessListKey(alPriceList);
        rights.ID = id;
        access = CElementSheet::AccessPageHook()(AccessListKey(alPriceList), id, page.m_strName, rights);
        if (access)
            sheet.AddPage(access.get());
    }
    return sheet.DoModal() == IDOK;
}

void CPriceListDlg::OnNew()
{
    if (!HasDatabaseRight(2, kPriceListsDialog))
        return;
    CPriceSinglePP page;
    PRICE_LIST_INFO record;
    // Runs inside runSheet, when the page is applied. record is captured by reference because its
    // ID, set by the write, is needed after the sheet has closed.
    page.m_save = [&] {
        // Set on each attempt, so that trying again after a refused write still asks for a new
        // record.
        record.ID = 0;
        record.Name = page.m_strName.left(50);
        record.Memo = page.m_strMemo.left(255);
        record.Flags = page.m_bDefault ? 1 : 0;
        return record.DB_Update();
    };
    if (!runSheet(0, page))
        return;
    // The cache gets the list after the write, from the record and not from the page, so it holds
    // the texts as cut to 50 and 255 characters.
    CPriceList* made = GetOrCreatePriceList(record.ID);
    made->m_name = record.Name.toQString();
    made->m_memo = record.Memo.toQString();
    // Comes before the row is made, so that the display name and the picture below already show
    // the default mark.
    if (record.Flags & 1)
        SetDefaultPriceList(record.ID);
    // The event gets 29, the script's Kind less one. It is fired after the cache entry is
    // complete, so a script that looks the list up finds its name and memo.
    if (CWorkArea* area = extGetWorkArea(); area && area->IsDatabaseOpen())
        area->FireAfterCreate(pricelistdialogs::kPriceListScriptKind - 1, record.ID);
    reflist::Append(list(), {made->GetDisplayName(), made->m_memo}, record.ID,
                    made->m_flags & CPriceList::Default ? pricelistdialogs::kDefaultListImage
                                                        : pricelistdialogs::kListImage);
    reflist::SelectId(list(), record.ID);
    // The new row is right already; this takes the mark off the row of the former default.
    if (record.Flags & 1)
        refreshDefaultMarks();
    changed();
    UpdateControls();
}

void CPriceListDlg::OnProperties()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    CPriceList* priceList = GetPriceList(id);
    if (!priceList || !pricelistdialogs::listAllows(id, kPriceListEdit))
        return;
    CPriceSinglePP page;
    page.m_strName = priceList->m_name;
    page.m_strMemo = priceList->m_memo;
    const int wasDefault = priceList->m_flags & CPriceList::Default ? 1 : 0;
    page.m_bDefault = wasDefault;
    // Tells an OK that wrote something from an OK without changes. Both close the sheet with IDOK,
    // but without a write the cache, the rows and m_bChanged stay as they are.
    bool written = false;
    page.m_save = [&] {
        // Unchanged texts and default state are accepted without asking for the right or touching
        // the database.
        if (page.m_strName == priceList->m_name && page.m_strMemo == priceList->m_memo && page.m_bDefault == wasDefault)
            return true;
        if (!HasPriceListRight(id, kPriceListEdit))
            return false;
        PRICE_LIST_INFO record;
        record.ID = id;
        record.Name = page.m_strName.left(50);
        record.Memo = page.m_strMemo.left(255);
        record.Flags = page.m_bDefault ? 1 : 0;
        written = record.DB_Update();
        return written;
    };
    if (!runSheet(id, page) || !written)
        return;
    // The cached list changes only here, after the write, so Cancel or a refused write leaves it
    // with the stored values.
    priceList->m_name = page.m_strName.left(50);
    priceList->m_memo = page.m_strMemo.left(255);
    if (page.m_bDefault && !wasDefault)
        SetDefaultPriceList(id);
    QTreeWidgetItem* item = list()->topLevelItem(row);
    // Column 0 is left to refreshDefaultMarks, which takes the display name with its default mark.
    item->setText(1, priceList->m_memo);
    refreshDefaultMarks();
    changed();
}

void CPriceListDlg::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    if (id == 0 || !HasPriceListRight(id, acl0008))
        return;
    // Cancel is the preset button, so pressing Enter by habit deletes nothing.
    if (AfxMessageBox(pricelistdialogs::IDS_DELETE_PRICE_LIST, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    if (!PRICE_LIST_INFO::DB_Delete(id))
        return;
    // The cache still holds the deleted list and is dropped as a whole; the lists are read again
    // at the next Load.
    extPriceLists().ReleaseAll();
    reflist::RemoveRow(list(), row);
    fillKinds();
    changed();
    UpdateControls();
}

void CPriceListDlg::OnAddKind()
{
    const long listId = reflist::SelectedId(list());
    if (!pricelistdialogs::listAllows(listId, kPriceListEdit))
        return;
    CPriceKindDialog dlg;
    dlg.m_bSelect = true;
    // Walking a QHash gives its values, here the kinds and not the links. A kind already in the
    // list can thus not be added twice.
    for (const long kind : m_kindOfLink)
        dlg.m_excluded.push_back(kind);
    if (dlg.DoModal() != IDOK) {
        // Kinds can be edited in the dialog before it is cancelled, so Cancel does not mean that
        // nothing changed.
        if (dlg.m_bChanged) {
            m_shownList = -1; // the kinds' names or currencies may have changed
            fillKinds();
            changed();
        }
        return;
    }
    if (!HasPriceListRight(listId, kPriceListEdit))
        return;
    PRICE_ITEM_INFO entry;
    entry.ID = dlg.m_nKindID;
    entry.CurrencyID = dlg.m_nCurrencyID;
    // The write also gives entry its LinkID, which the new row, the map and the selection below
    // all use.
    if (!entry.DB_InsertToPrice(listId))
        return;
    // After edits to the kinds all rows may be out of date, so they are read again, the new one
    // included. Otherwise one row and its map entry are added by hand.
    if (dlg.m_bChanged) {
        m_shownList = -1;
        fillKinds();
    } else {
        reflist::Append(kinds(), {dlg.m_strKindName, pricelistdialogs::currencyShortName(dlg.m_nCurrencyID)},
                        entry.LinkID,
                        dlg.m_nCurrencyID == kBaseCurrency ? pricelistdialogs::kBaseKindImage
                                                           : pricelistdialogs::kForeignKindImage);
        m_kindOfLink.insert(entry.LinkID, dlg.m_nKindID);
    }
    reflist::SelectId(kinds(), entry.LinkID);
    changed();
    UpdateControls();
}

void CPriceListDlg::OnRemoveKind()
{
    const long listId = reflist::SelectedId(list());
    const int row = reflist::SelectedRow(kinds());
    const long link = reflist::SelectedId(kinds());
    if (link == 0 || !HasPriceListRight(listId, kPriceListEdit))
        return;
    if (AfxMessageBox(pricelistdialogs::IDS_REMOVE_KIND, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    // Deletes the link, not the kind, which stays available to other lists. Taking it out of
    // m_kindOfLink lets the user add it to this list again.
    if (!PRICE_ITEM_INFO::DB_DeleteFromPrice(link))
        return;
    m_kindOfLink.remove(link);
    reflist::RemoveRow(kinds(), row);
    changed();
    UpdateControls();
}

void CPriceListDlg::OnMove(UINT id)
{
    const long listId = reflist::SelectedId(list());
    QTreeWidget* k = kinds();
    const int row = reflist::SelectedRow(k);
    // One handler serves both buttons. Row 2 moves up by trading places with row 1; row 0 moving
    // up gives -1, and the last row moving down gives the row count, and both are turned away
    // below.
    const int other = id == ID_LIST_UP ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= k->topLevelItemCount() || !HasPriceListRight(listId, kPriceListEdit))
        return;
    const long a = reflist::Id(k->topLevelItem(row)), b = reflist::Id(k->topLevelItem(other));
    // The stored order is swapped first and the rows follow on success, so the window does not
    // show an order that the database lacks.
    if (a == 0 || b == 0 || !PRICE_ITEM_INFO::DB_Swap(a, b))
        return;
    reflist::SwapRows(k, row, other);
    changed();
    UpdateControls();
}

// ---- choosing a list ----------------------------------------------------------------------------

BOOL CSelectPriceListDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = reflist::Setup(this, IDC_SELECT_PRICE_LIST_LIST, IDS_RATE_KIND_COLUMNS);
    FillPriceListsCtrl(l);
    l->setColumnWidth(0, l->width() / 2);
    // The caller's list is preselected, and UpdateControls then sets OK by whether a row is
    // selected.
    reflist::SelectId(l, m_nID);
    UpdateControls();
    return TRUE;
}

void CSelectPriceListDialog::UpdateControls()
{
    EnableControls({IDOK}, reflist::SelectedRow(list()) >= 0);
}

void CSelectPriceListDialog::OnOK()
{
    // Without a selected row the window stays open and m_nID keeps the caller's value.
    const long id = reflist::SelectedId(list());
    if (id == 0)
        return;
    m_nID = id;
    CRefListDialog::OnOK();
}

// ---- entry points -------------------------------------------------------------------------------

void ShowPriceListsDialog()
{
    // Dropped first so that the window shows the lists as stored now, not as cached earlier.
    extPriceLists().ReleaseAll();
    CPriceListDlg dlg;
    dlg.DoModal();
    if (dlg.m_bChanged)
        ItemsBroadcastChanged(ELEMCHANGED_PRICE_LISTS, 0);
}

bool SelectPriceList(long& id)
{
    // id serves as input and output: it names the row to preselect and is overwritten after OK.
    // Cancel leaves it as it was.
    CSelectPriceListDialog dlg;
    dlg.m_nID = id;
    if (dlg.DoModal() != IDOK)
        return false;
    id = dlg.m_nID;
    return true;
}

void RegisterPriceListsCommand()
{
    // A repeated call ends here, so the command is registered once.
    if (!FirstRegistration(&RegisterPriceListsCommand))
        return;
    // Granted the dialog, a user of a read-only book is still told that it cannot change.
    extRegisterShellCommand(ID_PRICE_LISTS_COMMAND, ServiceMenuCommand(kPriceListsDialog, [] {
                                if (HasDatabaseRight(2, kPriceListsDialog))
                                    ShowPriceListsDialog();
                            }));
}
