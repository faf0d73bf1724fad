/*
 * Shows a script error in a modal dialog and hands the user's choice back as the reporter's
 * answer. The report's fields are copied into the dialog's members before DoModal. OnInitDialog
 * then sets the two optional buttons from the flags, and DoDataExchange ties the other members to
 * the controls.
 */
#include "base/scripteditor/scripterrordlg.h"

BEGIN_MESSAGE_MAP(CScriptErrorDlg, CHCDialog)
ON_BN_CLICKED(IDC_ERROR_DEBUG, OnDebug)
ON_BN_CLICKED(IDC_ERROR_PROGRAM, OnProgram)
END_MESSAGE_MAP()

BOOL CScriptErrorDlg::OnInitDialog()
{
    if (CWnd* debug = GetDlgItem(IDC_ERROR_DEBUG))
        debug->EnableWindow(m_bDebugEnabled);
    if (CWnd* program = GetDlgItem(IDC_ERROR_PROGRAM))
        program->EnableWindow(m_bProgramEnabled);
    return CHCDialog::OnInitDialog();
}

void CScriptErrorDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ERROR_CATEGORY, m_strCategory);
    DDX_Text(pDX, IDC_ERROR_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_ERROR_LINE, m_nLine);
    DDX_Text(pDX, IDC_ERROR_COLUMN, m_nColumn);
    DDX_Text(pDX, IDC_ERROR_SOURCE, m_strSourceFile);
}

int CScriptErrorDlgReporter::ShowScriptError(const ScriptErrorReport& report)
{
    CScriptErrorDlg dlg;
    dlg.m_strCategory = report.category;
    dlg.m_strDescription = report.description;
    dlg.m_nLine = report.line;
    dlg.m_nColumn = report.column;
    dlg.m_strSourceFile = report.sourceFile;
    dlg.m_bDebugEnabled = report.debugEnabled;
    dlg.m_bProgramEnabled = report.programEnabled;
    // The id given to EndDialog goes back unchanged, so IDC_ERROR_DEBUG (6) and IDC_ERROR_PROGRAM
    // (7) must equal the reporter's own answers.
    const int answer = dlg.DoModal();
    // A dialog that cannot be made stops the script rather than let it run on unseen.
    return answer < 0 ? Stop : answer;
}
