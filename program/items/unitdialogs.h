#pragma once
// The units of measure in dialogs: the list that creates, changes, deletes and picks units, and
// the editor of one unit.

#include "program/accounts/reflist.h"

enum : UINT {
    IDD_UNITS = 559,
    IDD_UNIT_ITEM = 577,
    IDC_UNITS_LIST = 11000,
    IDC_UNIT_SHORT_NAME = 1045, // one unit's short name, full name, tag and memo
    IDC_UNIT_NAME = 1046,
    IDC_UNIT_TAG = 1036,
    IDC_UNIT_MEMO = 3008,
    ID_UNIT_NEW = 31048,
    ID_UNIT_DELETE = 31049,
    ID_UNIT_EDIT = 31050,
    ID_UNITS_COMMAND = 30804,
};

class CUnitItemDialog : public CHCDialog {
public:
    CUnitItemDialog() : CHCDialog(IDD_UNIT_ITEM) {}
    QString m_strShortName, m_strName, m_strMemo, m_strTag;
    long m_nID = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void enableOk();
};

// Selection mode (m_bSelect) picks a unit into m_nID; edit mode only keeps the list.
class CUnitSmallDialog : public CRefListDialog {
public:
    CUnitSmallDialog() : CRefListDialog(IDD_UNITS) {}
    long m_nID = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    bool NewUnit();
    bool EditUnit();
    bool DeleteUnit();

protected:
    DECLARE_MESSAGE_MAP()
    UINT EditCommand() const override { return ID_UNIT_EDIT; }
    void OnNew() { after(NewUnit()); }
    void OnEdit() { after(EditUnit()); }
    void OnDelete() { after(DeleteUnit()); }

private:
    void after(bool changed);
};

// Picks a unit with `id` preselected; true on OK with the choice in `id`.
bool SelectUnit(long& id);
// The list of units for keeping them (the work area's units command).
void ShowUnitsDialog();
void RegisterUnitsCommand();
