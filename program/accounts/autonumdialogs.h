#pragma once
// The autonumbering rules dialog: the list of the book's rules, kept in place (every change is
// written at once) or offered for a choice; and the dialog of one rule with the number it gives.

#include "program/accounts/reflist.h"

struct FORM_AUTONUM_INFO;

enum : UINT {
    IDD_AUTONUMS = 588,
    IDD_AUTONUM_ITEM = 589,
    ID_AUTONUMS_COMMAND = 31052,
    IDC_AUTONUM_PREVIEW = 1047,
    IDC_AUTONUM_NAME = 1045,
    IDC_AUTONUM_PREFIX = 11004,
    IDC_AUTONUM_NUMBER = 11005,
    IDC_AUTONUM_SUFFIX = 11006,
};

class CAutonumItemDlg : public CHCDialog {
public:
    CAutonumItemDlg() : CHCDialog(IDD_AUTONUM_ITEM) {}

    long m_nID = 0; // 0 for a new rule
    QString m_strName, m_strPrefix, m_strSuffix;
    int m_nNumber = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The number a document would get: prefix, number, suffix.
    void UpdatePreview();

protected:
    DECLARE_MESSAGE_MAP()
};

class CAutonumDlg : public CRefListDialog {
public:
    CAutonumDlg();

    long m_nID = 0; // out in selection mode: the rule chosen

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void setRowTexts(QTreeWidgetItem* item, const FORM_AUTONUM_INFO& record);
};

// The list in selection mode; true and the chosen rule's id after OK.
bool SelectAutonum(long& id);
// The frame's command 31052: the list kept in place, for a user with the database's right.
void RegisterAutonumCommand();
