#pragma once
// The parameters of one element in a list: every parameter of the element's kind with its type
// and value. Values are edited and removed here, and in designer mode definitions are added,
// renamed and deleted. Every change is written to the book at once; an operation answers true
// when it changed something. The list reads its rows when it is set up and on Reload only.

#include "data/access/acl.h"
#include "data/values/params.h"
#include "program/items/valuelist.h"

#include "base/ui/hcdialog.h"

#include <vector>

enum : UINT {
    ID_PARAM_NEW = 31018,
    ID_PARAM_RENAME = 31008,
    ID_PARAM_EDIT = 31017,
    ID_PARAM_DELETE_VALUE = 31015,
    ID_PARAM_DELETE = 31014,
    IDS_SAVE_OPERATION_FIRST = 28262,
    IDS_DELETE_VALUE_ASK = 28290,
    IDS_DELETE_PARAM_ASK = 28291,
    IDD_PARAMS_PAGE = 537,
    IDC_PARAMS_LIST = 11000,
};

class CPrmList : public CValueListCtrl {
public:
    FullElementType m_key{ElementType(-1), 0, 0};
    // The right of the database's own parameters that a change needs.
    ACL_COMMON_FLAGS m_databaseRight = acl0004;

    // Takes over the dialog's list control, sets it up and fills it.
    void InitList(int id, CWnd* dialog);
    void Reload();

    bool NewParam();
    bool RenameParam();
    bool EditValue();
    bool DeleteValue();
    bool DeleteParam();

    // Whether the command can run now (the buttons and menu ask).
    bool IsEnabled(UINT command) const;
    const PARAM_INFO* SelectedInfo() const;

private:
    PARAM_INFO* selectedRow();
    QTreeWidgetItem* addRow(const PARAM_INFO& info);
    void showRow(QTreeWidgetItem* item, const PARAM_INFO& info);
    DB_PARAM_INFO record(const PARAM_INFO& row) const;
    bool unsavedRow() const;
    bool mayWrite() const;
    std::vector<std::unique_ptr<PARAM_INFO>> m_rows;
};

// The parameters page of element property sheets. The creator sets the list's key and
// read-only flag before the page is shown.
class CParamsPP : public CHCPropertyPage {
public:
    CParamsPP();
    CPrmList m_list;
    QString m_strCaption;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    // The command states of the buttons.
    void UpdateButtons();

protected:
    DECLARE_MESSAGE_MAP()
    void OnCommandOf(UINT id);
};

// Runs one list command on behalf of a page; true when the book was changed.
bool RunParamCommand(CPrmList& list, UINT id);
// Enables the page's buttons of the list commands.
void UpdateParamButtons(CWnd* page, const CPrmList& list);

// Element pages show the element's name either in its edit, where it can be changed (when the
// options rename elements in their dialogs), or as the bold title, changed by renaming the element.
void ShowParamsField(CWnd* page);
