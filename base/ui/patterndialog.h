#pragma once
// The pattern dialog: the word of a money, quantity or price pattern edited with a live sample.

#include "base/foundation/patterns.h"
#include "base/ui/hcdialog.h"

constexpr int IDC_PATTERN_PRECISION = 11084;
constexpr int IDC_PATTERN_SEPARATOR = 11085;
constexpr int IDC_PATTERN_GROUPING = 11082;
constexpr int IDC_PATTERN_ZEROEMPTY = 11083;
constexpr int IDC_PATTERN_SAMPLE = 65534;

class CPatternDialog : public CHCDialog {
public:
    explicit CPatternDialog(CWnd* pParent = nullptr) : CHCDialog(5514, pParent) {}

    DWORD m_dwWord = CCrcPattern::DefaultCode;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const DWORD* GetHelpIDs() override;
    // The word the controls describe now.
    DWORD ReadControls();
    // The sample amount 12351.789 formatted with a word.
    static QString Sample(DWORD word);

protected:
    DECLARE_MESSAGE_MAP()
    void OnChoiceChanged();
};

// Lets the user edit the pattern's word; true (and the word replaced) on OK, false otherwise.
// This is the dialog behind CCrcPattern::Browse.
bool extBrowsePattern(CCrcPattern& pattern);
