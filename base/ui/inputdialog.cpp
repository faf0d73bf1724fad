/*
 * Runs a modal one-line prompt: the caller's strings are copied into the dialog's members before
 * it opens, and data exchange carries the text to its control and back.
 */
#include "base/ui/inputdialog.h"

BOOL CInputDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    return TRUE;
}

void CInputDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_INPUT_TEXT, m_strText);
    // The prompt is only written to its control, so saving leaves m_strPrompt as loaded.
    if (!pDX->m_bSaveAndValidate)
        DDX_Text(pDX, IDC_INPUT_PROMPT, m_strPrompt);
}

bool extInputDialog(UINT nIDCaption, UINT nIDPrompt, QString& text)
{
    CInputDialog dlg;
    dlg.m_strCaption = AfxLoadString(nIDCaption);
    dlg.m_strPrompt = AfxLoadString(nIDPrompt);
    dlg.m_strText = text;
    if (dlg.DoModal() != IDOK)
        return false;
    text = dlg.m_strText;
    return true;
}
