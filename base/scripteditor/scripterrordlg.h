#pragma once
// The script error dialog: the error's category, description, place and source, with the
// choices to stop the script, continue, open the debugger at the error, or open the program
// text at it. CScriptErrorDlgReporter makes it the way every script site reports errors.

#include "base/script/scripterror.h"
#include "base/ui/hcdialog.h"

constexpr UINT IDD_SCRIPT_ERROR = 5504;
constexpr int IDC_ERROR_CATEGORY = 11057;
constexpr int IDC_ERROR_DESCRIPTION = 11058;
constexpr int IDC_ERROR_LINE = 11059;
constexpr int IDC_ERROR_COLUMN = 11060;
constexpr int IDC_ERROR_SOURCE = 11061;
constexpr int IDC_ERROR_DEBUG = 6;
constexpr int IDC_ERROR_PROGRAM = 7;

class CScriptErrorDlg : public CHCDialog {
public:
    explicit CScriptErrorDlg(CWnd* pParent = nullptr) : CHCDialog(IDD_SCRIPT_ERROR, pParent) {}

    QString m_strCategory;
    QString m_strDescription;
    int m_nLine = 0;
    int m_nColumn = 0;
    QString m_strSourceFile;
    bool m_bDebugEnabled = false;
    bool m_bProgramEnabled = false;

    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDebug() { EndDialog(IDC_ERROR_DEBUG); }
    void OnProgram() { EndDialog(IDC_ERROR_PROGRAM); }
};

class CScriptErrorDlgReporter : public CScriptErrorReporter {
public:
    int ShowScriptError(const ScriptErrorReport& report) override;
};
