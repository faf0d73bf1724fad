#pragma once
// The choices among one entity's own lists that scripts open: one of its further units of
// measure, and one of its recipes.

#include "program/accounts/reflist.h"

class CEntUnits;

enum : UINT {
    IDD_UNITS_ENT = 554,
    IDC_UNITS_ENT_LIST = 11000,
    IDD_SELECT_RECIPE = 485,
    IDC_SELECT_RECIPE_LIST = 11000,
};

class CUnitsEntDialog : public CRefListDialog {
public:
    explicit CUnitsEntDialog(CEntUnits* units) : CRefListDialog(IDD_UNITS_ENT), m_units(units) {}

    long m_nUnitID = 0; // in: the unit to select; out: the unit picked

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CEntUnits* m_units;
};

class CSelectRecipeDialog : public CRefListDialog {
public:
    CSelectRecipeDialog() : CRefListDialog(IDD_SELECT_RECIPE) {}

    long m_nEntityID = 0;
    long m_nRecipeID = 0; // in: the recipe to select; out: the recipe picked
    QString m_strCaption; // replaces the title when not empty

    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The name of the entity, loaded when needed; empty for none.
QString EntityNameOf(long entityId);
