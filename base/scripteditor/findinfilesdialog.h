#pragma once
// The dialog that asks what to find in a project's files: the text (with the texts searched
// before in this run), match case, whole word, and the kinds of items to search.

#include "base/ui/hcdialog.h"

constexpr UINT IDD_FIND_IN_FILES = 5517;
constexpr int IDC_FIF_TEXT = 11086;
constexpr int IDC_FIF_CASE = 11040;
constexpr int IDC_FIF_WORD = 11041;
constexpr int IDC_FIF_ALL = 11087;
constexpr int IDC_FIF_FORMS = 11088;
constexpr int IDC_FIF_DIALOGS = 11089;
constexpr int IDC_FIF_SHEETS = 11090;
constexpr int IDC_FIF_MODULES = 11091;

class CFindInFilesDialog : public CHCDialog {
public:
    explicit CFindInFilesDialog(CWnd* pParent = nullptr) : CHCDialog(IDD_FIND_IN_FILES, pParent) {}

    bool m_bForms = false;
    bool m_bDialogs = false;
    bool m_bSheets = false;
    bool m_bModules = false;
    QString m_strText; // set on OK

    // The options kept for the process's run.
    bool IsCase() const;
    bool IsWholeWord() const;
    // Where the search looks, in words.
    QString GetDescription() const;
    // The texts searched in this run, the latest first (at most 20).
    static QStringList History();

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAll();
    void OnKind();
    void UpdateOk();
};
