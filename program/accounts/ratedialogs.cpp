// The rate side of the currency dialogs, the dialog of one rate, and the rate kinds dialogs.
#include "program/accounts/currencydialogs.h"

#include "base/controls/datecombo.h"
#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/reference/currencies.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currency.h"
#include "program/accounts/ratekinds.h"
#include "program/shell/ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

enum : UINT {
    IDS_RATE_COLUMNS = 22225,
    IDS_RATE_PERIODS = 22280,
    IDS_RATE_KIND_NAME_EMPTY = 28017,
    IDS_DELETE_RATE_KIND = 28018,
    IDS_DEFAULT_KIND_STAYS = 28084,
};
constexpr int kRateImage = 21;
constexpr int kDefaultKindImage = 33;

// Gives null when the control is missing or is not a combo box, so callers test the result first.
QComboBox* combo(const CWnd* dlg, int id)
{
    return qobject_cast<QComboBox*>(dlg->GetDlgItemWidget(id));
}

} // namespace

// ---- one rate -------------------------------------------------------------------------------------

CRateDialog::CRateDialog()
    : CHCDialog(IDD_RATE), m_date(COleDateTime::GetCurrentTime()), m_dateCombo(std::make_unique<CDateCombo>())
{
    extTrimTime(m_date); // a rate holds for a day
}
CRateDialog::~CRateDialog() = default;

// The caption names both currencies, so both the base currency and m_nCurrencyID must be found.
// Otherwise the dialog ends as cancelled, and callers that test DoModal for IDOK change nothing.
BOOL CRateDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CCurrencyImpl* base = CCurrencyHash::GetCurrency(kBaseCurrency);
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(m_nCurrencyID);
    if (!base || !currency) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetDlgItemText(IDC_RATE_CAPTION, FormatRateCaption(currency, base, false));
    m_dateCombo->SubclassDlgItem(IDC_RATE_DATE, this);
    m_dateCombo->SetDate(m_date);
    // A rate without valid status shows as an empty field, which OnOK refuses until a value is
    // entered.
    SetDlgItemText(IDC_RATE_VALUE,
                   m_rate.GetStatus() == COleCurrency::valid ? CCrcPattern::FormatForEditor(m_rate) : QString());
    return TRUE;
}

void CRateDialog::OnOK()
{
    m_dateCombo->KillFocusDate();
    const COleDateTime date = m_dateCombo->GetDate();
    if (date.GetStatus() != COleDateTime::valid) {
        AfxMessageBox(IDS_ENTER_DATE, MB_OK | MB_ICONWARNING);
        return;
    }
    const QString text = GetDlgItemText(IDC_RATE_VALUE).trimmed();
    // Empty text never reaches the parser. It is refused by its own test in the next condition,
    // whatever status a default COleCurrency carries.
    const COleCurrency rate = text.isEmpty() ? COleCurrency() : CCrcPattern::ParseCurrency(text);
    if (text.isEmpty() || rate.GetStatus() != COleCurrency::valid) {
        AfxMessageBox(IDS_ENTER_PRICE, MB_OK | MB_ICONWARNING);
        return;
    }
    // The save callback reads the date and the rate from these members, so they are set before it
    // runs. When it returns false, the dialog stays open with the user's input.
    m_date = date;
    m_rate = rate;
    if (m_save && !m_save(*this))
        return;
    CHCDialog::OnOK();
}

// ---- the rates of a currency ------------------------------------------------------------------------

void CRateSide::Attach(CWnd* dialog)
{
    // The other methods reach their controls through m_dlg, so Attach has to run before any of
    // them.
    m_dlg = dialog;
    QTreeWidget* rates = reflist::Setup(dialog, IDC_RATE_SIDE_LIST, IDS_RATE_COLUMNS);
    rates->header()->setSectionResizeMode(QHeaderView::Stretch);
    if (QComboBox* periods = combo(dialog, IDC_RATE_SIDE_PERIOD)) {
        periods->clear();
        periods->addItems(AfxLoadString(IDS_RATE_PERIODS).split(QLatin1Char('|')));
        // The preset is an index into the period box. With five periods, a preset of 4 selects the
        // last entry, while -1 or 5 falls back to entry 0.
        const int preset = CCurrencyHash::PresetPeriod();
        periods->setCurrentIndex(preset >= 0 && preset < kRatePeriodCount ? preset : 0);
    }
}

QTreeWidget* CRateSide::list() const
{
    return qobject_cast<QTreeWidget*>(m_dlg->GetDlgItemWidget(IDC_RATE_SIDE_LIST));
}

// Rebuilds the kind box and selects the first match among the kind asked for, the preset kind and
// the default kind, or else the first entry. The ids are stored as qlonglong, the same type that
// findData is given. The rates themselves are not read here: Fill must follow.
void CRateSide::FillKinds(long kindId)
{
    QComboBox* kinds = combo(m_dlg, IDC_RATE_SIDE_KIND);
    if (!kinds)
        return;
    kinds->clear();
    std::vector<LONG> ids;
    CRateKindHash::CollectIDs(ids);
    CImageList& images = extGetAppData()->GetSys16ImageList();
    for (LONG id : ids) {
        const CRateKind* kind = CRateKindHash::Lookup(id);
        if (!kind)
            continue;
        const bool isDefault = kind->m_default;
        kinds->addItem(images.ExtractIcon(isDefault ? kDefaultKindImage : kRateImage),
                       isDefault ? QStringLiteral("*") + kind->m_name : kind->m_name, qlonglong(id));
    }
    int index = kinds->findData(qlonglong(kindId));
    if (index < 0)
        index = kinds->findData(qlonglong(CCurrencyHash::PresetRateKind()));
    if (index < 0) // nothing asked for or remembered in this book: its default kind
        index = kinds->findData(qlonglong(CRateKindHash::DefaultID()));
    // In an empty box this selects nothing, and SelectedKind then returns 0.
    kinds->setCurrentIndex(index >= 0 ? index : 0);
}

// Zero means that no kind is selected, and Fill, Add and Edit all test for it.
long CRateSide::SelectedKind() const
{
    QComboBox* kinds = combo(m_dlg, IDC_RATE_SIDE_KIND);
    return kinds && kinds->currentIndex() >= 0 ? long(kinds->currentData().toLongLong()) : 0;
}

// Remembers the currency for Add and Edit, then takes the kind and the period from the two boxes.
// The base currency, a currency id of 0 or a missing kind gets a fresh CRateList, whose own kind
// of 0 makes its Add and Edit refuse.
void CRateSide::Fill(long currencyId)
{
    m_currency = currencyId;
    QComboBox* periods = combo(m_dlg, IDC_RATE_SIDE_PERIOD);
    const long kind = SelectedKind();
    if (currencyId == 0 || currencyId == kBaseCurrency || kind == 0)
        m_rates = CRateList();
    else
        m_rates.Fill(currencyId, kind, periods ? std::max(0, periods->currentIndex()) : 0);
    showRows();
    reflist::Select(list(), 0);
}

// Rebuilds the rows from m_rates and restores no selection, so Fill, Add and Edit each select a
// row right after it.
void CRateSide::showRows()
{
    QTreeWidget* l = list();
    l->clear();
    for (const CRateList::Row& row : m_rates.Rows())
        reflist::Append(l, {row.dateText, row.rateText}, row.id, kRateImage);
}

long CRateSide::SelectedRate() const
{
    return reflist::SelectedId(list());
}

// Finds the selected row's id in the map, which holds the exact value and not the formatted text.
// When the id is not listed, both outputs stay untouched.
bool CRateSide::Chosen(long& kindId, COleCurrency& rate) const
{
    const auto it = m_rates.Map().find(SelectedRate());
    if (it == m_rates.Map().end())
        return false;
    kindId = SelectedKind();
    rate = it->second.value;
    return true;
}

void CRateSide::Add()
{
    if (m_currency == 0 || m_currency == kBaseCurrency || SelectedKind() == 0)
        return;
    CRateDialog dlg;
    dlg.m_nCurrencyID = m_currency;
    // The selected rate, if there is one, is offered as the starting value. The date stays at
    // today, as the CRateDialog constructor set it.
    if (const auto it = m_rates.Map().find(SelectedRate()); it != m_rates.Map().end())
        dlg.m_rate = it->second.value;
    // Runs inside CRateDialog::OnOK while the dialog is still open. A missing right, a date
    // already listed or a failed save returns false, and the user can correct the input and try
    // again.
    dlg.m_save = [this](CRateDialog& d) {
        return CanChangeReference(kRightCurrencies) && m_rates.Add(d.m_date, d.m_rate);
    };
    if (dlg.DoModal() != IDOK)
        return;
    showRows();
    // CRateList::Add puts the new rate first, so row 0 is the one just added.
    reflist::Select(list(), 0);
}

void CRateSide::Edit()
{
    const long id = SelectedRate();
    const auto it = m_rates.Map().find(id);
    if (id == 0 || SelectedKind() == 0 || it == m_rates.Map().end())
        return;
    CRateDialog dlg;
    dlg.m_nCurrencyID = m_currency;
    dlg.m_date = it->second.date;
    dlg.m_rate = it->second.value;
    // The rate is passed on by id, and CRateList::Edit finds it in the map again and checks its
    // new date against the other listed rates.
    dlg.m_save = [this, id](CRateDialog& d) {
        return CanChangeReference(kRightCurrencies) && m_rates.Edit(id, d.m_date, d.m_rate);
    };
    if (dlg.DoModal() != IDOK)
        return;
    showRows();
    // showRows has rebuilt the rows, so the edited rate is found again by its id.
    reflist::SelectId(list(), id);
}

// Id and row are both read from the selection before anything is deleted. The condition runs from
// left to right: the right to change is checked before CRateList::Delete asks the user, and a
// refusal at either point leaves the row in place.
void CRateSide::Delete()
{
    const long id = SelectedRate();
    const int row = reflist::SelectedRow(list());
    if (id == 0 || !CanChangeReference(kRightCurrencies) || !m_rates.Delete(id))
        return;
    reflist::RemoveRow(list(), row);
}

// ---- the rate history of a currency ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRatesDialog, CHCDialog)
ON_BN_CLICKED(ID_ADD_RATE, OnAdd)
ON_BN_CLICKED(ID_EDIT_RATE, OnEdit)
ON_BN_CLICKED(ID_DELETE_RATE, OnDelete)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_RATE_SIDE_LIST, updateControls)
ON_CBN_SELCHANGE(IDC_RATE_SIDE_KIND, OnFilter)
ON_CBN_SELCHANGE(IDC_RATE_SIDE_PERIOD, OnFilter)
END_MESSAGE_MAP()

bool CRatesDialog::ShowForCurrency(RateChoice& choice)
{
    // The preset is loaded before it is changed, because SetPreset takes period and kind together
    // and the remembered kind has to be passed back in. A period of -1 keeps the remembered
    // period.
    CCurrencyHash::LoadPreset();
    if (choice.period != -1)
        CCurrencyHash::SetPreset(choice.period, CCurrencyHash::PresetRateKind());
    CRatesDialog dlg;
    // The dialog works on a copy. Only the kind and the rate are copied back, and only after IDOK,
    // so a cancel leaves these two as the caller set them.
    dlg.m_choice = choice;
    if (dlg.DoModal() != IDOK)
        return false;
    choice.rateKindId = dlg.m_choice.rateKindId;
    choice.rate = dlg.m_choice.rate;
    return true;
}

BOOL CRatesDialog::OnInitDialog()
{
    CCurrencyHash::LoadPreset();
    CHCDialog::OnInitDialog();
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(m_choice.currencyId);
    QString title = GetWindowText();
    SetWindowText(title.replace(QLatin1String("%1"), currency ? currency->m_shortName : QStringLiteral("???")));
    SetDlgItemText(IDC_RATE_SIDE_CAPTION, FormatRateCaption(currency, CCurrencyHash::GetCurrency(kBaseCurrency)));
    // The order matters: Attach prepares the list and selects the period, FillKinds selects the
    // kind, and Fill reads the rates for both selections.
    m_rates.Attach(this);
    m_rates.FillKinds(m_choice.rateKindId);
    m_rates.Fill(m_choice.currencyId);
    // A double click accepts the rate. The command is posted and not handled on the spot, so the
    // dialog closes only after the list has finished with its own event.
    QObject::connect(m_rates.list(), &QTreeWidget::itemDoubleClicked, m_rates.list(),
                     [this] { PostMessage(WM_COMMAND, IDOK); });
    updateControls();
    return TRUE;
}

// An id of 0 counts as no selection. Editing, deleting and accepting all need a selected rate, so
// their buttons are switched together, at the start and at each change in the list.
void CRatesDialog::updateControls()
{
    const bool selected = m_rates.SelectedRate() != 0;
    for (int id : {int(ID_EDIT_RATE), int(ID_DELETE_RATE), int(IDOK)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(selected);
}

// The choice is cleared and then filled from the selected row. Without a listed rate there, Chosen
// returns false and the dialog stays open.
void CRatesDialog::OnOK()
{
    m_choice.rateKindId = 0;
    m_choice.rate = COleCurrency();
    if (!m_rates.Chosen(m_choice.rateKindId, m_choice.rate))
        return;
    CHCDialog::OnOK();
}

// ---- one rate kind ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRateSingleDialog, CHCDialog)
ON_BN_CLICKED(IDC_RATE_KIND_DEFAULT, OnDefault)
END_MESSAGE_MAP()

void CRateSingleDialog::DoDataExchange(CDataExchange* pDX)
{
    // The limits of 50 and 255 characters are the lengths to which CRateKind::Save cuts the texts
    // set by scripts. A longer text makes UpdateData fail, and OnOK then stops before saving.
    DDX_Text(pDX, IDC_RATE_KIND_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_RATE_KIND_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
    DDX_Check(pDX, IDC_RATE_KIND_DEFAULT, m_bDefault);
}

BOOL CRateSingleDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // A kind with id 7 gets "7" in place of %1. An id of 0 marks a kind that is not saved yet, and
    // the title shows the text for a new id.
    QString title = GetWindowText();
    SetWindowText(title.replace(QLatin1String("%1"), m_nID ? QString::number(m_nID) : AfxLoadString(IDS_NEW_ID)));
    // The default kind stays the default until another kind takes its place.
    if (m_bDefault)
        if (CWnd* box = GetDlgItem(IDC_RATE_KIND_DEFAULT))
            box->EnableWindow(FALSE);
    return TRUE;
}

// Once ticked, the box is locked, so within this dialog the default mark can be given but not
// taken back.
void CRateSingleDialog::OnDefault()
{
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_RATE_KIND_DEFAULT));
    if (!box || !box->isChecked())
        return;
    m_bDefault = 1;
    box->setEnabled(false);
}

// UpdateData comes first because it copies the controls into the members that the name test and
// the save callback read. A name of blanks only is refused, but an accepted name is kept as typed,
// with its outer blanks.
void CRateSingleDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_strName.trimmed().isEmpty()) {
        AfxMessageBox(IDS_RATE_KIND_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_save && !m_save(*this))
        return;
    CHCDialog::OnOK();
}

// ---- the rate kinds ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRateSetupDialog, CRefListDialog)
ON_BN_CLICKED(ID_ADD_RATE, OnNew)
ON_BN_CLICKED(ID_EDIT_RATE, OnEdit)
ON_BN_CLICKED(ID_DELETE_RATE, OnDelete)
END_MESSAGE_MAP()

namespace {

// The rows carry the default mark only as their image, so the image number doubles as data here.
// Rows must get their image from the same two constants.
bool isDefaultRow(const QTreeWidgetItem* item)
{
    return reflist::Image(item) == kDefaultKindImage;
}

// Fills the record from the dialog and saves it. The record belongs to the caller, who reads its
// ID after the dialog has closed. Bit 0 of Flags is the default mark, which CRateKindHash::Load
// tests when it reads the kinds.
bool saveKind(CRateSingleDialog& d, RATES_NAME_INFO& info)
{
    if (!CanChangeReference(kRightCurrencies))
        return false;
    info.ID = d.m_nID;
    info.Name = d.m_strName;
    info.Memo = d.m_strMemo;
    info.Flags = d.m_bDefault ? 1 : 0;
    return info.DB_Save();
}

} // namespace

// The list is filled from the cache only here. Later changes are made row by row in the handlers,
// which have to keep the rows equal to what they saved.
BOOL CRateSetupDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = reflist::Setup(this, IDC_REF_LIST, IDS_RATE_KIND_COLUMNS);
    l->header()->setSectionResizeMode(QHeaderView::Stretch);
    std::vector<LONG> ids;
    CRateKindHash::CollectIDs(ids);
    for (LONG id : ids)
        if (const CRateKind* kind = CRateKindHash::Lookup(id))
            reflist::Append(l, {kind->m_name, kind->m_memo}, id, kind->m_default ? kDefaultKindImage : kRateImage);
    reflist::Select(l, 0);
    UpdateControls();
    return TRUE;
}

void CRateSetupDialog::UpdateControls()
{
    EnableControls({ID_EDIT_RATE, ID_DELETE_RATE}, reflist::SelectedRow(list()) >= 0);
}

// Must follow every successful write. Emptying the cache makes the next lookup read the kinds from
// the book again. The first change also renames OK and disables Cancel, since the change is
// already in the book and cancelling would not undo it.
void CRateSetupDialog::changed()
{
    CRateKindHash::RemoveAll();
    if (!m_bChanged) {
        m_bChanged = true;
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->SetWindowText(AfxLoadString(IDS_CLOSE));
        EnableControls({IDCANCEL}, false);
    }
}

// After a change even a cancel ends with IDOK, which tells the caller that the kinds were changed.
void CRateSetupDialog::OnCancel()
{
    if (m_bChanged)
        EndDialog(IDOK);
    else
        CRefListDialog::OnCancel();
}

// Goes through all rows, so the former default loses its image in the same pass and exactly one
// row ends up marked.
void CRateSetupDialog::markDefault(int row)
{
    QTreeWidget* l = list();
    for (int k = 0; k < l->topLevelItemCount(); ++k)
        reflist::SetImage(l->topLevelItem(k), k == row ? kDefaultKindImage : kRateImage);
}

void CRateSetupDialog::OnNew()
{
    CRateSingleDialog dlg;
    // The callback fills this record by reference during DoModal, and the id for the new row is
    // taken from it afterwards.
    RATES_NAME_INFO saved;
    dlg.m_save = [&saved](CRateSingleDialog& d) { return saveKind(d, saved); };
    if (dlg.DoModal() != IDOK)
        return;
    changed();
    // The row starts with the plain image. If the kind is the new default, markDefault then sets
    // its image and clears the former one.
    reflist::Append(list(), {dlg.m_strName, dlg.m_strMemo}, saved.ID, kRateImage);
    const int row = list()->topLevelItemCount() - 1;
    if (dlg.m_bDefault)
        markDefault(row);
    reflist::Select(list(), row);
    UpdateControls();
}

void CRateSetupDialog::OnEdit()
{
    const int row = reflist::SelectedRow(list());
    if (row < 0)
        return;
    QTreeWidgetItem* item = list()->topLevelItem(row);
    CRateSingleDialog dlg;
    dlg.m_nID = reflist::Id(item);
    dlg.m_strName = item->text(0);
    dlg.m_strMemo = item->text(1);
    const bool wasDefault = isDefaultRow(item);
    dlg.m_bDefault = wasDefault ? 1 : 0;
    RATES_NAME_INFO saved;
    dlg.m_save = [&](CRateSingleDialog& d) {
        if (d.m_strName == item->text(0) && d.m_strMemo == item->text(1) && bool(d.m_bDefault) == wasDefault)
            return true; // nothing changed, nothing written
        return saveKind(d, saved);
    };
    // An ID of 0 after IDOK means that the callback found nothing changed and saved nothing, so
    // neither the cache nor the row needs an update.
    if (dlg.DoModal() != IDOK || saved.ID == 0)
        return;
    changed();
    item->setText(0, dlg.m_strName);
    item->setText(1, dlg.m_strMemo);
    // Only a kind that has just become the default needs the pass over all rows. One that already
    // was the default has its box locked and keeps its image.
    if (dlg.m_bDefault && !wasDefault)
        markDefault(row);
}

void CRateSetupDialog::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    if (row < 0)
        return;
    // The default kind is refused before the right is checked or the user is asked, so deleting
    // cannot leave the list without its default.
    if (isDefaultRow(list()->topLevelItem(row))) {
        AfxMessageBox(IDS_DEFAULT_KIND_STAYS, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!CanChangeReference(kRightCurrencies))
        return;
    if (AfxMessageBox(IDS_DELETE_RATE_KIND, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The row is removed only after the book has deleted the kind, so a failure leaves the list as
    // it was.
    if (!RATES_NAME_INFO::DB_Delete(reflist::Id(list()->topLevelItem(row))))
        return;
    changed();
    reflist::RemoveRow(list(), row);
    UpdateControls();
}
