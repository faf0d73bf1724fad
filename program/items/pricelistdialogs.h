#pragma once
// The price lists in dialogs: the list of price lists with the ordered price kinds of each (the
// frame's command), the page of one list, and the choice of a list for parameters and scripts.

#include "base/foundation/commandids.h"
#include "base/ui/hcsheet.h"
#include "program/accounts/reflist.h"

#include <QHash>

#include <functional>

enum : UINT {
    IDD_SELECT_PRICE_LIST = 479,
    IDD_PRICE_LISTS = 593,
    IDD_PRICE_LIST_PAGE = 594,
    IDC_SELECT_PRICE_LIST_LIST = 11000,
    IDC_PRICE_LISTS_LIST = 11000, // the lists, and the price kinds of the one selected
    IDC_PRICE_LISTS_KINDS = 11002,
    IDC_PRICE_LIST_NAME = 1045, // one list's name, memo and whether it is the default list
    IDC_PRICE_LIST_MEMO = 3008,
    IDC_PRICE_LIST_DEFAULT = 11040,
    ID_PRICE_LISTS_COMMAND = 30806,
};

// One price list: name, memo and whether it is the default list. A list stops being the default
// only when another becomes it, so the check cannot be cleared here.
class CPriceSinglePP : public CHCPropertyPage {
public:
    CPriceSinglePP() : CHCPropertyPage(IDD_PRICE_LIST_PAGE) {}
    QString m_strName, m_strMemo;
    int m_bDefault = 0;
    // Writes the list when the sheet is confirmed; false keeps the sheet open.
    std::function<bool()> m_save;

    const DWORD* GetHelpIDs() override { return nullptr; }
    BOOL OnInitDialog() override;
    BOOL OnApply() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CPriceListDlg : public CRefListDialog {
public:
    CPriceListDlg() : CRefListDialog(IDD_PRICE_LISTS) { m_bSelect = false; }
    bool m_bChanged = false;

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    QTreeWidget* kinds() const;
    void OnNew();
    void OnProperties();
    void OnDelete();
    void OnAddKind();
    void OnRemoveKind();
    void OnMove(UINT id);

protected:
    DECLARE_MESSAGE_MAP()
    UINT EditCommand() const override { return ID_LIST_CHANGE; }

private:
    void fillKinds();
    void refreshDefaultMarks();
    void changed() { m_bChanged = true; }
    // Runs the sheet of one list; the page writes it.
    bool runSheet(long id, CPriceSinglePP& page);
    long m_shownList = -1;
    QHash<long, long> m_kindOfLink;
};

class CSelectPriceListDialog : public CRefListDialog {
public:
    CSelectPriceListDialog() : CRefListDialog(IDD_SELECT_PRICE_LIST) {}
    long m_nID = 0; // in: the list to select; out: the list picked

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
};

// The price lists' rows: display name ("*" before the default), memo, image 39 for the default
// and 26 for the others, the id.
void FillPriceListsCtrl(QTreeWidget* list);
// The frame's command: the lists to keep them; tells the windows when anything changed.
void ShowPriceListsDialog();
// True and the chosen list after OK.
bool SelectPriceList(long& id);
// Registers the frame's command 30806 (database group 2, right 4).
void RegisterPriceListsCommand();
