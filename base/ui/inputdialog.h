#pragma once
// The input dialog: one line of text under a caption and a prompt taken from string resources.

#include "base/ui/hcdialog.h"

enum : UINT { IDD_INPUT = 5511, IDC_INPUT_PROMPT = 11064, IDC_INPUT_TEXT = 11003 };

class CInputDialog : public CHCDialog {
public:
    CInputDialog(CWnd* pParent = nullptr) : CHCDialog(IDD_INPUT, pParent) {}
    QString m_strText;
    QString m_strPrompt;
    QString m_strCaption;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// True with the text replaced by the edited line on OK; false with the text unchanged.
bool extInputDialog(UINT nIDCaption, UINT nIDPrompt, QString& text);
