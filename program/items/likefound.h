#pragma once
// The list of the elements that a text search found when it found more than one: the user
// picks one (or opens its properties). Each kind has its columns, caption and icon; the sort
// column and direction last chosen for a kind are kept for the next list, the column widths in
// the user's profile.

#include "base/foundation/commandids.h"
#include "program/accounts/reflist.h"

#include <memory>
#include <vector>

class CButtonsCtrl;

enum : UINT {
    IDD_LIKE_FOUND = 519,
    IDC_LIKE_FOUND_ICON = 11064, // the kind's icon, the bar with the count found, and the list
    IDC_LIKE_FOUND_BAR = 11065,
    IDC_LIKE_FOUND_LIST = 11000,
    ID_LIKE_LIST_VIEW = 31019,
    ID_LIKE_TABLE_VIEW = 31020,
    IDR_LIKE_FOUND_BAR = 17114,
};

class CLikeFoundDialog : public CRefListDialog {
public:
    // Elements of ElementType 0-6 (folders, accounts, agents, entities, misc elements, binders,
    // templates).
    CLikeFoundDialog(long kind, std::vector<long> ids);
    ~CLikeFoundDialog() override;
    long m_nID = 0; // out: the element chosen

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnProperties();
    // Sorts by the column; a second click on the same column reverses the order.
    void SortBy(int column);
    // The list as names only, or as a table with every column; kept in the profile per kind.
    void ShowTable(bool table);
    bool IsTable() const { return m_table; }
    CButtonsCtrl& Bar() { return *m_bar; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy() override;
    void OnListView() { ShowTable(false); }
    void OnTableView() { ShowTable(true); }
    void OnUpdateListView(CCmdUI* pCmdUI);
    void OnUpdateTableView(CCmdUI* pCmdUI);
    void OnUpdateProperties(CCmdUI* pCmdUI);

private:
    void showRow(QTreeWidgetItem* item);
    long m_kind;
    std::vector<long> m_ids;
    std::unique_ptr<CButtonsCtrl> m_bar;
    bool m_table = true;
    int m_namesWidth = 0; // the names' column in the table while the list shows
};

// Runs the list over the found ids: true with the chosen id on OK.
bool ChooseLikeFound(long kind, const std::vector<long>& ids, long& id);
