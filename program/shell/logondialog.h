#pragma once
// CLogonDialog: the user name and password of a book that asks for them. Made anew for every
// attempt: a retry shows the name typed before and an empty password; the password lives only in
// this object and in the caller's variable that hands it to the connection.

#include "base/ui/hcdialog.h"

enum : UINT { IDD_LOGON = 950, IDC_LOGON_USER = 16000, IDC_LOGON_PASSWORD = 16001 };

class CLogonDialog : public CHCDialog {
public:
    explicit CLogonDialog(CWnd* pParent = nullptr) : CHCDialog(IDD_LOGON, pParent) {}
    ~CLogonDialog() override;

    QString m_strUser;
    QString m_strPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // A retry shows the name typed before: the caret waits in the password then.
    BOOL OnInitDialog() override;
};
