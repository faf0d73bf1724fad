/*
 * Edits a pattern word through two combo boxes and two check boxes. The caller's word goes into
 * m_dwWord, OnInitDialog spreads it over the controls, and each change rebuilds a word from them
 * to format the sample. Only OK writes that word back to m_dwWord, from where extBrowsePattern
 * hands it to the pattern.
 */
#include "base/ui/patterndialog.h"

#include <QCheckBox>
#include <QComboBox>

BEGIN_MESSAGE_MAP(CPatternDialog, CHCDialog)
ON_CBN_SELCHANGE(IDC_PATTERN_PRECISION, OnChoiceChanged)
ON_CBN_SELCHANGE(IDC_PATTERN_SEPARATOR, OnChoiceChanged)
ON_BN_CLICKED(IDC_PATTERN_GROUPING, OnChoiceChanged)
ON_BN_CLICKED(IDC_PATTERN_ZEROEMPTY, OnChoiceChanged)
END_MESSAGE_MAP()

const DWORD* CPatternDialog::GetHelpIDs()
{
    static const DWORD none[2] = {0, 0};
    return none;
}

QString CPatternDialog::Sample(DWORD word)
{
    CY cy;
    // The 67890 ten-thousandths are 6.789, so the amount is 12351.789.
    cy.int64 = 123517890; // 12345 whole units and 67890 ten-thousandths
    return CCrcPattern(word).Format(COleCurrency(cy));
}

BOOL CPatternDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CCrcPattern p(m_dwWord);
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_PATTERN_PRECISION)))
        c->setCurrentIndex(p.GetPrecision());
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_PATTERN_SEPARATOR)))
        c->setCurrentIndex(p.GetDelimiter());
    if (auto* b = qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_PATTERN_GROUPING)))
        b->setChecked(p.IsGrouping());
    if (auto* b = qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_PATTERN_ZEROEMPTY)))
        b->setChecked(p.IsZeroEmpty());
    // Shows the first sample without waiting for a change.
    OnChoiceChanged();
    return TRUE;
}

DWORD CPatternDialog::ReadControls()
{
    auto* precision = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_PATTERN_PRECISION));
    auto* separator = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_PATTERN_SEPARATOR));
    auto* grouping = qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_PATTERN_GROUPING));
    auto* zero = qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_PATTERN_ZEROEMPTY));
    // A missing combo box counts as precision 2 or separator 0.
    CCrcPattern p(precision ? precision->currentIndex() : 2, separator ? separator->currentIndex() : 0,
                  grouping && grouping->isChecked());
    DWORD word = p.GetCode();
    // The constructor call above does not carry this flag, so it is added to the finished code.
    if (zero && zero->isChecked())
        word |= CCrcPattern::ZeroEmpty;
    return word;
}

void CPatternDialog::OnChoiceChanged()
{
    SetDlgItemText(IDC_PATTERN_SAMPLE, Sample(ReadControls()));
}

void CPatternDialog::OnOK()
{
    m_dwWord = ReadControls();
    EndDialog(IDOK);
}

bool extBrowsePattern(CCrcPattern& pattern)
{
    CPatternDialog dlg;
    dlg.m_dwWord = pattern.GetCode();
    if (dlg.DoModal() != IDOK)
        return false;
    pattern.SetCode(dlg.m_dwWord);
    return true;
}
