/*
 * Maintains the price kinds: a list dialog that adds, changes, deletes or picks a kind, and a
 * dialog for the fields of one kind. The list dialog hands the single-kind dialog an m_save
 * callback, which runs from that dialog's OnOK once the fields are read, so a failed write keeps
 * the dialog and its input on screen. After a successful write the shared kinds are released and
 * the affected row is patched in place instead of filling the list again. Other windows are told
 * only by ShowPriceKindsDialog, after the list closes.
 */
#include "program/items/pricekinddialogs.h"

#include "base/controls/editdots.h"
#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/values/prices.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/changerights.h"
#include "program/items/itemsupport.h"
#include "program/items/pricecache.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace pricekinddialogs {

enum : UINT {
    IDS_PRICE_KIND_COLUMNS = 23112,
    IDS_KIND_IN_LIST = 28048,
    IDS_DELETE_PRICE_KIND = 28050,
};
constexpr int kBaseKindImage = 24;
constexpr int kForeignKindImage = 25;

QString currencyShortName(long id)
{
    const CCurrencyImpl* record = id ? CCurrencyHash::GetCurrency(id) : nullptr;
    return record ? record->m_shortName : QStringLiteral("???");
}

int kindImage(long currencyId)
{
    return currencyId == kBaseCurrency ? kBaseKindImage : kForeignKindImage;
}

} // namespace pricekinddialogs

void ShowPriceKindsDialog()
{
    extPriceKinds().ReleaseAll();
    CPriceKindDialog dlg;
    dlg.m_bSelect = false;
    dlg.DoModal();
    // The result of DoModal is not looked at, because each change is written while the list is
    // open: leaving by Cancel still has to be announced. Three edits in one session give one
    // broadcast.
    if (dlg.m_bChanged)
        ItemsBroadcastChanged(ELEMCHANGED_PRICE_LISTS, 0);
}

void RegisterPriceKindsCommand()
{
    // The function's own address is the key, so a repeated call leaves before registering the
    // command again.
    if (!FirstRegistration(&RegisterPriceKindsCommand))
        return;
    extRegisterShellCommand(ID_PRICE_KINDS_COMMAND, ServiceMenuCommand(kPriceKindsDialog, ShowPriceKindsDialog));
}

// kindId works both ways: it goes in as the row to preselect and is overwritten only on OK, so
// after a cancel the caller still has its old value.
bool SelectPriceKind(const QString& caption, long& kindId)
{
    CPriceKindDialog dlg;
    dlg.m_strCaption = caption;
    dlg.m_nKindID = kindId;
    if (dlg.DoModal() != IDOK)
        return false;
    kindId = dlg.m_nKindID;
    return true;
}

// ---- one kind -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPriceKindSingleDlg, CHCDialog)
ON_CONTROL(EN_DOTS_BUTTON, IDC_PRICE_KIND_CURRENCY, OnCurrencyDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_PRICE_KIND_CURRENCY, OnCurrencyTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_PRICE_KIND_UNIT, OnUnitDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_PRICE_KIND_UNIT, OnUnitTake)
END_MESSAGE_MAP()

CPriceKindSingleDlg::CPriceKindSingleDlg()
    : CHCDialog(IDD_PRICE_KIND), m_currency(std::make_unique<CEditWithDots>()), m_unit(std::make_unique<CEditWithDots>())
{}
CPriceKindSingleDlg::~CPriceKindSingleDlg() = default;

// Each length check must directly follow the transfer of its own field, since a failed DDV sends
// the focus back to the control exchanged last.
void CPriceKindSingleDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PRICE_KIND_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_PRICE_KIND_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
    DDX_Text(pDX, IDC_PRICE_KIND_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
}

BOOL CPriceKindSingleDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // Both edits must be attached before showCurrency and showUnit run, as those write through
    // edit().
    m_currency->SubclassDlgItem(IDC_PRICE_KIND_CURRENCY, this);
    m_unit->SubclassDlgItem(IDC_PRICE_KIND_UNIT, this);
    QString title = GetWindowText();
    // The title resource carries a %1 placeholder: kind 12 shows "12" there, a new kind (id 0) the
    // IDS_NEW_ID text.
    SetWindowText(title.replace(QLatin1String("%1"), m_nID ? QString::number(m_nID) : AfxLoadString(IDS_NEW_ID)));
    showCurrency();
    showUnit();
    // The currency of a kind that has prices stays what it is.
    if (m_nID)
        m_currency->EnableWindow(FALSE);
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_PRICE_KIND_NAME)))
        QObject::connect(name, &QLineEdit::textChanged, name, [this] { enableOk(); });
    // Connecting does not emit textChanged for text already in the field, so the first state of OK
    // is set by hand.
    enableOk();
    return TRUE;
}

void CPriceKindSingleDlg::enableOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!GetDlgItemText(IDC_PRICE_KIND_NAME).trimmed().isEmpty());
}

void CPriceKindSingleDlg::showCurrency()
{
    QLineEdit* edit = m_currency->edit();
    edit->setText(pricekinddialogs::currencyShortName(m_nCurrencyID));
    // TakeCurrencyText reads the modified flag as "the user typed here"; text set by code must not
    // count as typed.
    edit->setModified(false);
    edit->selectAll();
}

void CPriceKindSingleDlg::showUnit()
{
    QLineEdit* edit = m_unit->edit();
    edit->setText(UnitShortName(m_nUnitID));
    edit->setModified(false);
    edit->selectAll();
}

void CPriceKindSingleDlg::OnCurrencyDots()
{
    long id = m_nCurrencyID;
    // The id test comes first, so for an existing kind the currency list does not even open. The
    // choice lands in a local copy, and the field is redrawn only when the id really differs.
    if (m_nID == 0 && CSmallCurrencyDialog::SelectCurrency(id, false) && id != m_nCurrencyID) {
        m_nCurrencyID = id;
        showCurrency();
    }
}

void CPriceKindSingleDlg::OnUnitDots()
{
    long id = m_nUnitID;
    if (SelectUnit(id) && id != m_nUnitID) {
        m_nUnitID = id;
        showUnit();
    }
}

void CPriceKindSingleDlg::TakeCurrencyText()
{
    QLineEdit* edit = m_currency->edit();
    if (!edit->isModified())
        return;
    const long id = CCurrencyHash::FindByCode(edit->text().trimmed(), 0);
    if (id == 0) {
        edit->selectAll();
        edit->setFocus();
        return;
    }
    m_nCurrencyID = id;
    showCurrency();
}

void CPriceKindSingleDlg::TakeUnitText()
{
    QLineEdit* edit = m_unit->edit();
    if (!edit->isModified())
        return;
    const long id = FindUnitIdByName(edit->text().trimmed());
    if (id == 0) {
        edit->selectAll();
        edit->setFocus();
        return;
    }
    m_nUnitID = id;
    showUnit();
}

// Typed currency and unit texts are turned into ids first, because m_save reads the ids and not
// the edits. UpdateData then fills the strings, and a name of blanks only is refused.
void CPriceKindSingleDlg::OnOK()
{
    TakeCurrencyText();
    TakeUnitText();
    if (!UpdateData(TRUE) || m_strName.trimmed().isEmpty())
        return;
    if (m_save && !m_save(*this))
        return;
    CHCDialog::OnOK();
}

// ---- the kinds ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPriceKindDialog, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

QStringList CPriceKindDialog::rowTexts(long id) const
{
    const CPriceKind* kind = GetPriceKind(id);
    // A kind that can no longer be found still gets a row of placeholders; the result always has
    // three texts, one per column.
    if (!kind)
        return {QStringLiteral("???"), QStringLiteral("???"), QString()};
    return {kind->m_name, pricekinddialogs::currencyShortName(kind->m_curId), kind->m_memo};
}

BOOL CPriceKindDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    QTreeWidget* l = reflist::Setup(this, IDC_PRICE_KINDS_LIST, pricekinddialogs::IDS_PRICE_KIND_COLUMNS);
    reflist::PostListKeys(l, this);
    std::vector<LONG> ids;
    CollectPriceKindIds(ids);
    for (LONG id : ids) {
        const CPriceKind* kind = GetPriceKind(id);
        reflist::Append(l, rowTexts(id), id, pricekinddialogs::kindImage(kind ? kind->m_curId : 0));
    }
    l->header()->setStretchLastSection(false);
    // The memo column is hidden but kept filled, and OnEdit updates it too.
    l->setColumnHidden(2, true);
    l->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    l->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    // The currency column starts at a third of the list and the name stretches over the rest: a
    // list 300 wide gives 100 to the currency.
    l->setColumnWidth(1, l->width() / 3);
    reflist::SelectId(l, m_nKindID);
    UpdateControls();
    return TRUE;
}

void CPriceKindDialog::UpdateControls()
{
    const bool selected = reflist::SelectedRow(list()) >= 0;
    EnableControls({ID_LIST_CHANGE, ID_LIST_DELETE}, selected);
    // OK depends on a selection only when picking; in maintenance mode its state is not touched
    // here.
    if (m_bSelect)
        EnableControls({IDOK}, selected);
}

void CPriceKindDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    if (id == 0)
        return;
    // Excluded kinds stay visible in the list and are refused only here, with a message, and the
    // dialog remains open for another choice.
    if (std::find(m_excluded.begin(), m_excluded.end(), id) != m_excluded.end()) {
        AfxMessageBox(pricekinddialogs::IDS_KIND_IN_LIST, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const CPriceKind* kind = GetPriceKind(id);
    m_nKindID = id;
    m_nCurrencyID = kind ? kind->m_curId : 0;
    m_strKindName = kind ? kind->m_name : QString();
    CRefListDialog::OnOK();
}

// Runs only after a successful write. The callers then work from the dialog's fields, the saved id
// or the row number, not from a kind pointer fetched earlier.
void CPriceKindDialog::changed()
{
    m_bChanged = true;
    ChangedToClose();
    extPriceKinds().ReleaseAll();
}

namespace pricekinddialogs {

// Checks the right at the moment of writing, then fills the caller's record. The record is passed
// by reference because OnNew, which sends id 0, reads the new row's id from it afterwards.
bool saveKind(CPriceKindSingleDlg& d, long currencyId, PRICE_ITEM_INFO& record)
{
    if (!HasDatabaseRight(2, kPriceKindsDialog))
        return false;
    record.ID = d.m_nID;
    record.Name = d.m_strName.left(255);
    record.Memo = d.m_strMemo.left(255);
    record.Tag = d.m_strTag.left(50);
    record.CurrencyID = currencyId;
    record.UnitID = d.m_nUnitID;
    return record.DB_Update();
}

} // namespace pricekinddialogs

void CPriceKindDialog::OnNew()
{
    CPriceKindSingleDlg dlg;
    PRICE_ITEM_INFO saved;
    dlg.m_save = [&saved](CPriceKindSingleDlg& d) { return pricekinddialogs::saveKind(d, d.m_nCurrencyID, saved); };
    if (dlg.DoModal() != IDOK)
        return;
    changed();
    reflist::Append(list(), {dlg.m_strName, pricekinddialogs::currencyShortName(dlg.m_nCurrencyID), dlg.m_strMemo},
                    saved.ID, pricekinddialogs::kindImage(dlg.m_nCurrencyID));
    reflist::SelectId(list(), saved.ID);
    UpdateControls();
}

void CPriceKindDialog::OnEdit()
{
    const int row = reflist::SelectedRow(list());
    const CPriceKind* kind = GetPriceKind(reflist::SelectedId(list()));
    if (row < 0 || !kind)
        return;
    CPriceKindSingleDlg dlg;
    dlg.m_nID = kind->m_id;
    dlg.m_strName = kind->m_name;
    dlg.m_strMemo = kind->m_memo;
    dlg.m_strTag = kind->m_tag;
    dlg.m_nCurrencyID = kind->m_curId;
    dlg.m_nUnitID = kind->m_unitId;
    // Copies of the starting values, which the callback compares with the fields when OK is
    // pressed.
    const QString name = kind->m_name, memo = kind->m_memo, tag = kind->m_tag;
    const long unit = kind->m_unitId;
    // Tells an OK that wrote from an OK without changes: both close the dialog with IDOK, but only
    // the first may set m_bChanged and release the kinds.
    bool written = false;
    dlg.m_save = [&](CPriceKindSingleDlg& d) {
        if (d.m_strName == name && d.m_strMemo == memo && d.m_strTag == tag && d.m_nUnitID == unit)
            return true; // nothing changed, nothing written
        PRICE_ITEM_INFO saved;
        // The currency of an existing kind is not sent: the book keeps it.
        written = pricekinddialogs::saveKind(d, 0, saved);
        return written;
    };
    if (dlg.DoModal() != IDOK || !written)
        return;
    changed();
    QTreeWidgetItem* item = list()->topLevelItem(row);
    // Column 1 is left alone, since the currency of an existing kind cannot change here.
    item->setText(0, dlg.m_strName);
    item->setText(2, dlg.m_strMemo);
}

void CPriceKindDialog::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    if (id == 0 || !HasDatabaseRight(2, kPriceKindsDialog))
        return;
    // Cancel is the default button, so a stray Enter deletes nothing.
    if (AfxMessageBox(pricekinddialogs::IDS_DELETE_PRICE_KIND, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    // The row goes only after the database has accepted the deletion; on failure the list stays as
    // it was.
    if (!PRICE_ITEM_INFO::DB_Delete(id))
        return;
    changed();
    reflist::RemoveRow(list(), row);
    UpdateControls();
}
