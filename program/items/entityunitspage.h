#pragma once
// One further unit of an entity: the unit and how many base units a number of it makes.

#include "base/ui/hcdialog.h"
#include "platform/core/currency.h"

#include <memory>

class CEditWithDots;
class CEntUnits;

enum : UINT {
    IDD_ENT_UNIT_ITEM = 549,
    IDC_ENT_UNIT_UNIT = 11005, // so many of the unit make so many of the base unit, named beside
    IDC_ENT_UNIT_COUNT = 11004,
    IDC_ENT_UNIT_BASE_COUNT = 11006,
    IDC_ENT_UNIT_BASE_NAME = 11064,
};

class CEntUnitItemDlg : public CHCDialog {
public:
    CEntUnitItemDlg();
    ~CEntUnitItemDlg() override;

    long m_nBaseUnitID = 0;
    long m_nUnitID = 0; // the entry's unit
    long m_nRecordID = 0; // 0 for a new entry
    CEntUnits* m_units = nullptr;
    COleCurrency m_denom{1, 0}; // so many of this unit ...
    COleCurrency m_num{1, 0}; // ... make so many base units

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The unit typed into its field, as leaving the field takes it.
    void TakeUnitText();

protected:
    DECLARE_MESSAGE_MAP()
    void OnDots();

private:
    void showUnit();
    std::unique_ptr<CEditWithDots> m_unit;
};
