#include "program/shell/logondialog.h"

CLogonDialog::~CLogonDialog()
{
    // The typed password is not left behind in memory that is freed.
    m_strPassword.fill(QChar(0));
}

void CLogonDialog::DoDataExchange(CDataExchange* pDX)
{
    CHCDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LOGON_USER, m_strUser);
    DDV_MaxChars(pDX, m_strUser, 128);
    DDX_Text(pDX, IDC_LOGON_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, 128);
}

BOOL CLogonDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (m_strUser.isEmpty())
        return TRUE;
    GotoDlgCtrl(GetDlgItem(IDC_LOGON_PASSWORD));
    return FALSE;
}
