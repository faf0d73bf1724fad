#pragma once
// The choice of several accounts of one chart: the chart's tree on the left, the accounts chosen
// on the right in the order they were added; the result is their codes separated by ",".

#include "base/ui/hcdialog.h"

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
struct ACCOUNT_LIST;

enum : UINT {
    IDD_SELECT_ACCOUNTS = 592,
    IDC_CHART_TREE = 11002,
    IDC_CHOSEN_TREE = 11101,
    IDC_ACCOUNT_ADD = 11099,
    IDC_ACCOUNT_REMOVE = 11100,
};

class CSelectAccountsDlg : public CHCDialog {
public:
    CSelectAccountsDlg();

    long m_nPlanID; // the chart shown: the user's default chart unless the caller says
    QString m_strText; // in: the codes shown as chosen; out: the codes chosen

    // The account-list service; the operation numbers are shared with other libraries:
    // 0 ids (";") to codes (","); 1 codes to ids appended (the text emptied); 2 whether every
    // code is an account's; 3 the dialog over the list (true on OK); 4 ids sorted by code; 5 the
    // chart of the list's one id (0: the account selected in the main tree's accounts view).
    static bool ParseAccountList(ACCOUNT_LIST& list, int operation);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Takes the chart tree's selected account among the chosen (once).
    void OnAdd();
    void OnRemove();

    QTreeWidget* chart() const;
    QTreeWidget* chosen() const;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void addChosen(long id);
    void fillLevel(QTreeWidgetItem* item);
    QTreeWidgetItem* m_root = nullptr;
};

// Account ids in the order of their codes (without case).
void SortAccountIds(std::vector<long>& ids);

// Runs the dialog on a chart (0: the user's default) and the codes; true on OK with the codes.
bool SelectAccountList(long planId, QString& text);
