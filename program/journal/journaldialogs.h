#pragma once
// The dialogs around one operation's transactions: its transaction lists one at a time, in full
// or as items with their total (CJrnListDialog), and the currency parts of one transaction
// (CJrnCurrencyDlg). Both work on what the caller gives them; the list dialog is given a working
// copy that the caller takes back on OK.

#include "base/controls/flatbars.h"
#include "base/ui/hcdialog.h"
#include "program/journal/journalgrids.h"

class COperation;
class CTransCurrencies;
class CTransaction;

enum : UINT {
    IDD_JRN_LIST = 518,
    IDC_JRN_LIST_BUTTONS = 11001, // the button bar; its caption is the title's format
    IDD_JRN_CURRENCY = 580,
    IDC_JRN_CURRENCY_BUTTONS = 11001,
    IDR_JRN_LIST_BAR = 17078,
    IDR_JRN_CURRENCY_BAR = 17110,
    ID_JRN_PREV_LIST = 31029,
    ID_JRN_NEXT_LIST = 31030,
    ID_JRN_VIEW_ITEMS = 31034,
    ID_JRN_VIEW_FULL = 31035,
    ID_JRN_ADD_PART = 30103,
    ID_JRN_CLEAR_PARTS = 30105,
};

class CJrnListDialog : public CHCDialog {
public:
    CJrnListDialog(COperation* workingCopy, bool fullView);

    void SetList(int index);
    int ListIndex() const { return m_list; }
    bool IsItemsView() const { return m_itemsView; }
    void SetReadOnly(bool readOnly);
    CJournalListGrid& ListGrid() { return m_listGrid; }
    CJournalEntGrid& EntGrid() { return m_entGrid; }
    QString Title() const;
    QString Total() const;

    void OnNextList();
    void OnPrevList();
    void OnViewFull();
    void OnViewItems();
    void OnInsertRow();
    void OnDeleteRows();
    // The items grid's find bar.
    void OnFind() { m_entGrid.OpenFindBar(); }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddSnapControls() override;
    void OnUpdateNext(CCmdUI* ui);
    void OnUpdatePrev(CCmdUI* ui);
    void OnUpdateFull(CCmdUI* ui);
    void OnUpdateItems(CCmdUI* ui);
    void OnUpdateInsert(CCmdUI* ui);
    void OnUpdateDelete(CCmdUI* ui);
    void OnUpdateFind(CCmdUI* ui);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);

private:
    void showView();
    void refresh();
    CJournalGridBase& shown();

    CButtonsCtrl m_buttons{IDR_JRN_LIST_BAR};
    COperation* m_op;
    bool m_itemsView;
    QString m_titleFormat;
    int m_list = 0;
    CJournalListGrid m_listGrid;
    CJournalEntGrid m_entGrid;
};

class CJrnCurrencyDlg : public CHCDialog {
public:
    CJrnCurrencyDlg(CTransCurrencies* parts, bool readOnly);

    CJournalCurrencyGrid& Grid() { return m_grid; }
    void OnAddPart();
    void OnClearParts();
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateAdd(CCmdUI* ui);
    void OnUpdateClear(CCmdUI* ui);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);

private:
    CButtonsCtrl m_buttons{IDR_JRN_CURRENCY_BAR};
    CJournalCurrencyGrid m_grid;
};

// Edits the rows of the 0-based transaction list `list` of the working copy `work` in the list
// dialog, on a copy of it that the template's events act on meanwhile; on OK (and not read-only)
// the copy's data replace the working copy's and the answer is true.
bool EditTransactionLists(COperation& work, int list, bool readOnly);

// Shows the currency parts of a row; true when the user closed it with OK.
bool BrowseTransactionCurrencies(CTransaction* row, bool readOnly);
