#pragma once
// The user menu actions of the book (the main tool bar's "Actions" menu): a list of named entries
// nested by level, each with a command text, edited one at a time; and the own-company chooser.

#include "base/foundation/commandids.h"
#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

class QTreeWidget;

enum : UINT {
    IDD_MENU_ACTIONS = 463,
    IDC_MENU_ACTIONS_LIST = 11000,
    IDD_MENU_ACTION_ITEM = 464,
    IDC_MENU_ACTION_NAME = 1045, // the action's name, its command and the button that browses for one
    IDC_MENU_ACTION_COMMAND = 11061,
    IDC_MENU_ACTION_BROWSE = 1051,
    IDD_MY_COMPANY = 494,
    IDC_MY_COMPANY_LIST = 11000,
    ID_ACTION_LEFT = 31064,
    ID_ACTION_RIGHT = 31065,
    ID_ACTION_CHECK_MENU = 31066,
    ID_MENU_ACTIONS_DIALOG = 31061,
    IDS_ACTION_COLUMNS = 23107,
    IDS_MY_COMPANY_COLUMN = 23108,
    IDS_DELETE_ELEMENT = 28265,
    IDR_MENU_ACTIONS_BAR = 17108, // the buttons' pictures
    IDI_MENU_ACTION_BROWSE = 762,
};

class CMenuActionItemDialog : public CHCDialog {
public:
    CMenuActionItemDialog() : CHCDialog(IDD_MENU_ACTION_ITEM) {}
    QString m_strName;
    QString m_strCommand;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
};

class CMenuActionsDlg : public CHCDialog {
public:
    CMenuActionsDlg() : CHCDialog(IDD_MENU_ACTIONS) {}
    BOOL OnInitDialog() override;
    QTreeWidget* list() const;

    // The commands, public for the tests; the item dialog is asked through `editItem`.
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnMove(UINT id);
    void OnLevel(UINT id);
    // The text the check menu is built from: "level:name[:id]" joined by "|".
    QString MenuText() const;
    void OnCheckMenu();
    void UpdateButtons();
    std::function<bool(QString& name, QString& command)> editItem;

    // Opens the dialog when the user may change the book's menu (an administrator, or design mode).
    static void ShowDialog();

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection() { UpdateButtons(); }

private:
    bool runItem(QString& name, QString& command);
    int selected() const;
    void setRow(int row, long id, long level, const QString& name, const QString& command);
};

// Chooses the current own company among those the user may see; m_id in and out.
class CMyCompanyDialog : public CHCDialog {
public:
    CMyCompanyDialog();
    long m_id = 0;
    BOOL OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* list() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection();
    void OnAddSnapControls() override
    {
        AddSnap(11000, 15);
        AddSnap(IDOK, 12);
        AddSnap(IDCANCEL, 12);
    }
};

// Command 30855: the own company chosen becomes the current one.
void ChooseMyCompany();
