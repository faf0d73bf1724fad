#pragma once
// The small dialogs of the sheet library are laid out as forms: this ends a form with OK and
// Cancel and runs the dialog modally. The number page of the cell-format sheet is a template
// page beside the shared alignment, border and font pages.

#include "base/foundation/patterns.h"
#include "base/ui/hcdialog.h"

#include <QDialog>

#include <span>

class QFormLayout;

// True when the user confirmed the dialog.
bool RunSheetDialog(QDialog& dialog, QFormLayout* form);

// ---- the number page of the cell-format sheet ----

// The kind of the cells' values (text, integer, number, money or date) and the pattern a number
// or a date is shown with. The caller loads the kind from a cell's value type and reads it back
// as one; on Apply the page tells its notify window with message WM_FORMAT_PAGE_APPLY (wParam 4, lParam the
// page) while m_bChanged is still up.
class CSheetFormatPP : public CHCPropertyPage {
public:
    enum Kind : int { kText = 0, kInteger = 1, kNumber = 2, kMoney = 3, kDate = 4 };
    CSheetFormatPP();

    // The kind a value type stands for (a type not listed is text), and the value type of a kind.
    static int KindOfType(VARTYPE vt);
    static VARTYPE TypeOfKind(int kind);

    int m_nKind = kText;
    int m_nPrecision = 2;
    int m_nSeparator = 0;
    bool m_bGrouping = true;
    int m_nDateLanguage = 0;
    int m_nDateFormat = 2;
    bool m_bParentheses = false;
    bool m_bHyperlink = false;
    CPattern m_pattern{CPattern::NewNumberPattern};
    CWnd* m_pNotifyWnd = nullptr;
    bool m_bChanged = false;

    VARTYPE GetValueType() const { return TypeOfKind(m_nKind); }

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnKindChosen(UINT id);
    void OnPatternChanged();
    void OnLanguageChanged();
    void OnHyperlink();

private:
    // The pattern from the controls of the kind shown.
    void RebuildPattern();
    // The number controls set from a number pattern.
    void FillNumberControls();
    void FillDateFormats();
    void ShowGroup(std::span<const int> ids, bool show);
    void RefreshSample();
    void MarkChanged();

    int m_nShownKind = -1;
    bool m_bFilling = false;
};
