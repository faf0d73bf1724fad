/*
 * Shows the property sheet of a fixed asset and saves it. The data spans two records: the entity
 * passed in by the caller and the asset card that EditAssetProperties loads by the entity's id.
 * Their values are copied into members of the pages, so neither record changes until the first
 * page's save callback runs. The callback compares the pages with the loaded values, writes the
 * entity and the card as needed, then releases the cached asset and announces the change. A stored
 * date or amount of 0 is shown as not given.
 */
#include "program/items/assetsheet.h"

#include "base/controls/datecombo.h"
#include "data/reference/assets.h"
#include "data/reference/entities.h"
#include "platform/ui/modal.h"
#include "program/accounts/asset.h"
#include "program/items/changerights.h"
#include "program/items/entitysheet.h"
#include "program/items/itemsupport.h"
#include "program/items/series.h"
#include "program/shell/node.h"

namespace assetsheet {

// This order is shared with m_dates and with the value arrays in OnInitDialog and DoDataExchange;
// changing one alone would put dates into the wrong fields.
constexpr int kDateIds[3] = {IDC_ASSET_IN_ACT_DATE, IDC_ASSET_DATE_IN, IDC_ASSET_MANUF_DATE};

// Folds a missing or invalid date and the date value 0 into 0.0, so they compare equal and are
// written alike; pageDate turns that 0 back into an empty field.
double dateValue(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0;
}

// A card's date for the page: empty for none or the date value 0.
COleDateTime pageDate(const VARIANT& value)
{
    COleDateTime date = ItemsDateOf(value);
    if (date.GetStatus() == COleDateTime::valid && date.m_dt == 0.0)
        date.SetStatus(COleDateTime::null);
    return date;
}

// A card's amount for the page: empty for none or 0.
COleCurrency pageMoney(const VARIANT& value)
{
    // The currency integer counts ten-thousandths, so only an exact 0 is blanked: 0.0001 is held
    // as 1 and stays.
    COleCurrency amount = ItemsMoneyOf(value);
    if (amount.m_cur.int64 == 0)
        amount.SetStatus(COleCurrency::null);
    return amount;
}

// Two amounts not given are equal whatever their integers hold. An amount not given differs from a
// given 0.
bool sameMoney(const COleCurrency& a, const COleCurrency& b)
{
    const bool aGiven = a.GetStatus() == COleCurrency::valid;
    const bool bGiven = b.GetStatus() == COleCurrency::valid;
    return aGiven == bGiven && (!aGiven || a.m_cur.int64 == b.m_cur.int64);
}

} // namespace assetsheet

// ---- common page --------------------------------------------------------------------------------

BOOL CAssetsPPCommon::OnInitDialog()
{
    // The amounts are set here because DoDataExchange leaves them out when filling the controls.
    CElementPage::OnInitDialog();
    SetDlgItemText(IDC_ASSET_USEFUL_LIFE, ItemsMoneyText(m_usefulLife));
    SetDlgItemText(IDC_ASSET_PERCENT, ItemsMoneyText(m_percent));
    return TRUE;
}

void CAssetsPPCommon::DoDataExchange(CDataExchange* pDX)
{
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
    DDX_Text(pDX, IDC_ASSET_NOMENCLATURE, m_strNom);
    DDV_MaxChars(pDX, m_strNom, 50);
    DDX_Text(pDX, IDC_ASSET_CODE, m_strCode);
    DDV_MaxChars(pDX, m_strCode, 32);
    if (!pDX->m_bSaveAndValidate)
        return;
    for (auto [id, amount] : {std::pair{IDC_ASSET_USEFUL_LIFE, &m_usefulLife}, std::pair{IDC_ASSET_PERCENT, &m_percent}}) {
        // PrepareCtrl names the control that Fail returns to. Fail throws, so a bad amount does
        // not reach its member. A useful life of 60 is already stored when the percent after it
        // fails, but only in the page.
        pDX->PrepareCtrl(id);
        bool ok = false;
        const COleCurrency value = ItemsParseMoney(GetDlgItemText(id), ok);
        if (!ok)
            pDX->Fail(); // not an amount: the user corrects it
        *amount = value;
    }
}

// ---- data page ----------------------------------------------------------------------------------

CAssetsPPData::CAssetsPPData() : CElementPage(IDD_ASSET_DATA_PAGE)
{
    for (auto& date : m_dates)
        date = std::make_unique<CDateCombo>();
    m_bTitleOnly = true;
    for (COleDateTime* date : {&m_inActDate, &m_dateIn, &m_manufDate})
        date->SetStatus(COleDateTime::null);
}

CAssetsPPData::~CAssetsPPData() = default;

BOOL CAssetsPPData::OnInitDialog()
{
    const COleDateTime* values[3] = {&m_inActDate, &m_dateIn, &m_manufDate};
    for (int k = 0; k < 3; ++k) {
        m_dates[k]->SubclassDlgItem(assetsheet::kDateIds[k], this);
        m_dates[k]->SetDate(*values[k]);
    }
    CElementPage::OnInitDialog();
    if (IsReadOnly())
        for (auto& date : m_dates)
            date->EnableWindow(FALSE);
    return TRUE;
}

void CAssetsPPData::DoDataExchange(CDataExchange* pDX)
{
    for (auto [id, text, limit] :
         {std::tuple{IDC_ASSET_IN_ACT_NO, &m_strInActNo, 50}, std::tuple{IDC_ASSET_MANUFACTURER, &m_strManufacturer, 255},
          std::tuple{IDC_ASSET_PASSPORT, &m_strPassport, 50}, std::tuple{IDC_ASSET_MANUF_NO, &m_strManufNo, 50}}) {
        DDX_Text(pDX, id, *text);
        DDV_MaxChars(pDX, *text, limit);
    }
    if (!pDX->m_bSaveAndValidate)
        return;
    COleDateTime* values[3] = {&m_inActDate, &m_dateIn, &m_manufDate};
    for (int k = 0; k < 3; ++k) {
        pDX->PrepareCtrl(assetsheet::kDateIds[k]);
        // Fail throws, so GetDate is read only after the combo has accepted its text; otherwise
        // the user returns to the control prepared above.
        if (!m_dates[k]->KillFocusDate())
            pDX->Fail();
        *values[k] = m_dates[k]->GetDate();
    }
}

// ---- the sheet ----------------------------------------------------------------------------------

bool EditAssetProperties(FULL_ENTITY_INFO& record)
{
    const long id = record.ID;
    ASSET_INFO card;
    card.EntID = id;
    // Only a failed load ends here; an item without a card row still gets its sheet.
    if (card.DB_Load() == LoadResultFailed)
        return false; // reported by the data library
    // Set again so that the card is written under this item whatever the load left in the key.
    card.EntID = id;

    CElementSheet sheet(FormatIdMessage(id, IDS_ENTITY_ITEM_CAPTION), etEntity, id, record.Type, record.Name);
    CAssetsPPCommon common;
    common.m_strName = record.Name;
    common.m_strTag = record.Tag;
    common.m_strMemo = record.Memo;
    common.m_strNom = record.Nom;
    common.m_strCode = card.Code;
    common.m_usefulLife = assetsheet::pageMoney(card.UsefulLife);
    common.m_percent = assetsheet::pageMoney(card.Percent);
    CAssetsPPData data;
    data.m_strInActNo = card.InActNo;
    data.m_strManufacturer = card.Manufacturer;
    data.m_strPassport = card.Passport;
    data.m_strManufNo = card.ManufNo;
    data.m_inActDate = assetsheet::pageDate(card.InActDate);
    data.m_dateIn = assetsheet::pageDate(card.DateIn);
    data.m_manufDate = assetsheet::pageDate(card.ManufDate);
    CEntityPPAccounts accounts(false);
    accounts.m_nRefID = record.AccID;
    accounts.m_nOwn = record.AcSelf ? 1 : 0;

    std::vector<CElementPage*> pages{&common, &data};
    // Without this right the page is not shown, but accounts still holds the record's values, so
    // the save callback finds no change in them.
    if (sheet.m_rights.IsEnabled(ACL_COMMON_FLAGS(0x1000), false))
        pages.push_back(&accounts);
    for (CElementPage* page : pages) {
        page->m_rights = sheet.m_rights;
        page->m_strTitle = record.Name;
        sheet.AddPage(page);
    }
    // A fixed asset's sheet has no access page.
    sheet.AddValuePages(true, false);

    // Passed through the same helpers as the page values, so that a stored 0 starts as null on
    // both sides.
    const COleCurrency loadedLife = assetsheet::pageMoney(card.UsefulLife),
                       loadedPercent = assetsheet::pageMoney(card.Percent);
    const COleDateTime loadedDates[3] = {assetsheet::pageDate(card.InActDate), assetsheet::pageDate(card.DateIn),
                                         assetsheet::pageDate(card.ManufDate)};
    common.m_save = [&] {
        // The account chosen on the page counts only when the item has its own; otherwise the
        // stored AccID is kept and cannot appear changed.
        const long accId = accounts.m_nOwn ? accounts.m_nRefID : record.AccID;
        const bool entityChanged =
            common.m_strName != record.Name.toQString() || common.m_strTag != record.Tag.toQString()
            || common.m_strMemo != record.Memo.toQString() || common.m_strNom != record.Nom.toQString()
            || accId != record.AccID || accounts.m_nOwn != (record.AcSelf != 0);
        const COleDateTime dates[3] = {data.m_inActDate, data.m_dateIn, data.m_manufDate};
        bool cardChanged =
            common.m_strCode != card.Code.toQString() || !assetsheet::sameMoney(common.m_usefulLife, loadedLife)
            || !assetsheet::sameMoney(common.m_percent, loadedPercent) || data.m_strInActNo != card.InActNo.toQString()
            || data.m_strManufacturer != card.Manufacturer.toQString()
            || data.m_strPassport != card.Passport.toQString() || data.m_strManufNo != card.ManufNo.toQString();
        // Dates are compared as numbers, so null against a stored 0 is 0.0 against 0.0 and no
        // change.
        for (int k = 0; k < 3; ++k)
            cardChanged = cardChanged || assetsheet::dateValue(dates[k]) != assetsheet::dateValue(loadedDates[k]);
        if (!entityChanged && !cardChanged)
            return true;
        if (!CanChangeElement(etEntity, id))
            return false;
        if (entityChanged) {
            // The write goes through a copy; record takes it over only on success, so a failed
            // save leaves the values the next comparison needs.
            FULL_ENTITY_INFO changed = record;
            changed.Name = common.m_strName;
            changed.Tag = common.m_strTag;
            changed.Memo = common.m_strMemo;
            changed.Nom = common.m_strNom;
            changed.AccID = accId;
            changed.AcSelf = short(accounts.m_nOwn);
            if (!changed.DB_Save())
                return false; // the data library said why
            record = changed;
        }
        if (cardChanged) {
            // The date out and the values no window shows keep what was read.
            ASSET_INFO written = card;
            written.Code = common.m_strCode;
            // A missing amount is written as null, while a missing date is written below as the
            // date value 0, which pageDate shows as empty on the next load.
            written.UsefulLife = common.m_usefulLife.GetStatus() == COleCurrency::valid
                                     ? COleVariant(common.m_usefulLife)
                                     : COleVariant::Null();
            written.Percent = common.m_percent.GetStatus() == COleCurrency::valid ? COleVariant(common.m_percent)
                                                                                  : COleVariant::Null();
            written.InActNo = data.m_strInActNo;
            written.InActDate = COleVariant(COleDateTime(assetsheet::dateValue(data.m_inActDate)));
            written.DateIn = COleVariant(COleDateTime(assetsheet::dateValue(data.m_dateIn)));
            written.ManufDate = COleVariant(COleDateTime(assetsheet::dateValue(data.m_manufDate)));
            written.Manufacturer = data.m_strManufacturer;
            written.Passport = data.m_strPassport;
            written.ManufNo = data.m_strManufNo;
            if (!written.DB_Save())
                return false;
            card = written;
            // The item's record follows the card, so that its version moves and other users
            // read the item afresh; it is written once, here or above.
            if (!entityChanged) {
                FULL_ENTITY_INFO same = record;
                if (!same.DB_Save())
                    return false;
                record = same;
            }
        }
        // Scripts read the card afresh; the cached entity, the windows and OnChanged follow.
        ReleaseEntityAsset(id);
        // Comes after the writes and the release, so whoever reacts to it reads the new values.
        AnnounceElementChanged(etEntity, id);
        return true;
    };
    // The series collection is released below whether or not the sheet was confirmed.
    const bool ok = sheet.DoModal() == IDOK;
    ReleaseEntitySeriesCollection(id);
    return ok;
}
