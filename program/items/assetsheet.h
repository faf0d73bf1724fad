#pragma once
// The property sheet of a fixed asset: the item's card and the asset card (code, useful life,
// rate, the act of acceptance, the manufacturer and the passport) on two pages, then its
// accounts, parameters and facts.

#include "program/items/elementsheet.h"

#include <memory>

class CDateCombo;
struct FULL_ENTITY_INFO;

enum : UINT {
    IDD_ASSET_COMMON_PAGE = 458,
    IDD_ASSET_DATA_PAGE = 459,
    IDC_ASSET_NOMENCLATURE = 3037, // the common page: the item's nomenclature, the asset's code,
    IDC_ASSET_CODE = 1037, // its useful life and its rate
    IDC_ASSET_USEFUL_LIFE = 3165,
    IDC_ASSET_PERCENT = 3164,
    IDC_ASSET_IN_ACT_NO = 3167, // the data page: the act of acceptance and its date, the date in,
    IDC_ASSET_IN_ACT_DATE = 3168, // the manufacturer, its number and date, the passport
    IDC_ASSET_DATE_IN = 3166,
    IDC_ASSET_MANUFACTURER = 3169,
    IDC_ASSET_MANUF_NO = 3157,
    IDC_ASSET_MANUF_DATE = 3170,
    IDC_ASSET_PASSPORT = 3153,
};

class CAssetsPPCommon : public CElementPage {
public:
    CAssetsPPCommon() : CElementPage(IDD_ASSET_COMMON_PAGE) {}

    QString m_strName, m_strMemo, m_strTag, m_strNom, m_strCode;
    COleCurrency m_usefulLife, m_percent; // null when the field is empty

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CAssetsPPData : public CElementPage {
public:
    CAssetsPPData();
    ~CAssetsPPData() override;

    QString m_strInActNo, m_strManufacturer, m_strPassport, m_strManufNo;
    COleDateTime m_inActDate, m_dateIn, m_manufDate; // null when empty

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::unique_ptr<CDateCombo> m_dates[3]; // the act's date, the date in, the manufacture date
};

// The sheet of the fixed asset of the record: true when OK wrote what changed (or nothing had);
// false on Cancel or when the card cannot be read. A refused or failed write keeps the sheet
// open with the message.
bool EditAssetProperties(FULL_ENTITY_INFO& record);
