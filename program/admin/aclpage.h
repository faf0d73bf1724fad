#pragma once
// The access page of element property sheets, of the sheet of access to all elements of a kind
// and of the common-rights sheet: the users and groups with an entry on one element, and for the
// one selected the allowed and denied rights. Every change is written to the database at once.

#include "base/ui/hcdialog.h"
#include "base/ui/hcsheet.h"
#include "program/admin/checkedlist.h"

class QTreeWidget;

enum : UINT {
    IDD_ACL_PAGE = 495,
    IDC_ACL_NAME = 11064,
    IDC_ACL_USERS = 11000,
    IDC_ACL_RIGHTS = 11001,
    IDC_ACL_ADD = 11016,
    IDC_ACL_REMOVE = 11017,
    IDC_ACL_EXPLORE = 11018,
    IDS_ACL_USER_COLUMNS = 23103,
    IDS_ACL_REMOVE_ASK = 28129,
};

class CAclPropertyPage : public CHCPropertyPage {
public:
    CAclPropertyPage(long kind, long id, UINT nIDCaption = 0);

    long m_kind;
    long m_id;
    QString m_strName;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    QTreeWidget* users() const;
    CCheckedList& rights() { return m_rights; }
    // The selected user's or group's row, -1 for none.
    int SelectedUser() const;
    // Fills the check boxes from the selected row's access word.
    void RefreshChecks();
    // Writes the word that the check boxes make for the selected row.
    void OnRightsChanged();
    // Adds a user or group as the add-in chooser answers: "name|type", type "g..." a group.
    bool AddUserOrGroup(const QString& answer);
    void OnAdd();
    void OnRemove();
    void OnExplore();

protected:
    DECLARE_MESSAGE_MAP()
    void OnUsersChanged() { RefreshChecks(); }

private:
    void appendRow(const QString& name, bool group, DWORD word);
    void sizeUserColumns();
    void cancelToClose();
    CCheckedList m_rights;
};

// Access to all elements of a kind (the element tree's command); true when the sheet ends with OK.
bool ShowAllElementsAccess(long kind);
// The common rights of the database: five pages of database areas and reports.
void ShowCommonRights();
