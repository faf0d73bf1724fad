#pragma once
// The rights analysis: for one user, one right and one element, the entries of the user and of
// the user's groups along the element's path, and which of them decides the effective right.

#include "base/ui/hcdialog.h"

#include <vector>

class QComboBox;
class QTreeWidget;

enum : UINT {
    IDD_ACL_EXPLORE = 496,
    IDC_EXPLORE_KIND = 1031,
    IDC_EXPLORE_USER = 1032,
    IDC_EXPLORE_RIGHT = 1033,
    IDC_EXPLORE_ELEMENT = 11003,
    IDC_EXPLORE_CLEAR = 11016,
    IDC_EXPLORE_BROWSE = 1051,
    IDC_EXPLORE_RESULT = 11064,
    IDC_EXPLORE_TABLE = 11000
};

// Decides one right from the cells of the analysis, row 0 being all elements of the kind and the
// last row the element: each cell is 'A' (no entry), 'E' (allowed) or 'D' (denied). The nearest
// row with any entry decides; within it a deny beats an allow. The deciding cells become 'X'
// (deny) or 'Y' (allow). No entry anywhere means denied.
bool AclDecide(std::vector<QString>& rows);

class CACLExploreDialog : public CHCDialog {
public:
    CACLExploreDialog();

    long m_kind = 0;
    long m_id = 0;
    QString m_strUser;

    BOOL OnInitDialog() override;
    void OnAddSnapControls() override;

    // Rebuilds the columns (the user and the user's groups) and the rows; then the cells.
    void RebuildTable();
    // Fills the cells for the chosen right and shows the result.
    void ComputeCells();
    QString ResultText() const;
    QTreeWidget* table() const;
    const std::vector<QString>& Cells() const { return m_cells; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnKind();
    void OnUser() { RebuildTable(); }
    void OnRight() { ComputeCells(); }
    void OnClear();
    // The element selector of the kind; the chosen element is analysed.
    void OnBrowse();

private:
    void fillRights();
    void fillUsers();
    long pathKind() const { return m_kind == 9 ? 0 : m_kind; }
    QComboBox* combo(int id) const;
    QStringList m_columns; // the user, then the user's groups
    std::vector<QString> m_cells; // one letter per column of each row
};
