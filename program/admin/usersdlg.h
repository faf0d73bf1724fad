#pragma once
// The book's users as its administrator keeps them: the list, a new user with a password of its
// own, a password set anew, a user removed. A book's first user is made here; in a single-file
// book that user administers the book from then on, and the program asks for a logon.

#include "base/ui/hcdialog.h"

#include <functional>

class QTreeWidget;

enum : UINT {
    IDD_USERS = 497,
    IDC_USERS_LIST = 11000,
    IDC_USERS_PASSWORD = 11019,
    IDD_USER_CARD = 513,
    IDC_USER_NAME = 1045,
    IDC_USER_PASSWORD = 16001,
    IDC_USER_CONFIRM = 16002,
    IDS_USERS_COLUMN = 28901,
    IDS_USER_PASSWORDS_DIFFER = 28902,
    IDS_USER_DELETE_ASK = 28903,
    IDS_USER_NAME_NEEDED = 28904,
};

// A user's name and password, typed twice. The name is fixed when a password is set anew.
class CUserCardDialog : public CHCDialog {
public:
    CUserCardDialog() : CHCDialog(IDD_USER_CARD) {}
    QString m_strName;
    QString m_strPassword;
    bool m_bNameFixed = false;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CUsersDialog : public CHCDialog {
public:
    CUsersDialog() : CHCDialog(IDD_USERS) {}
    BOOL OnInitDialog() override;
    QTreeWidget* list() const;
    // The user selected, empty without one.
    QString Selected() const;

    void OnNew();
    void OnPassword();
    void OnDelete();
    void UpdateButtons();
    // Reads the book's users into the list, the one named selected.
    void Fill(const QString& select = QString());
    // The card dialog, asked through this so that a test can stand in for the user.
    std::function<bool(CUserCardDialog& card)> runCard;

    // Opens the dialog for an administrator of the open book.
    static void ShowDialog();

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection() { UpdateButtons(); }

private:
    bool card(CUserCardDialog& dlg);
};
