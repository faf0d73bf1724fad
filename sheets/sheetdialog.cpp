/*
 * Turns radio buttons, combos and check boxes into a number or date pattern and shows the effect
 * on a sample value. Choosing a kind fills and shows one group of controls; a later edit is read
 * into the members by UpdateData, packed into m_pattern by RebuildPattern and displayed by
 * RefreshSample. m_bFilling is up while code sets the controls, so the change messages this raises
 * are not taken for edits. m_nShownKind is -1 until the first kind is shown, which lets loading
 * pass without marking the page changed.
 */
#include "sheets/sheetdialog.h"

#include "base/controls/dlgsplit.h"
#include "base/controls/formatpages.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

// The kind buttons must stay consecutive and in the order of Kind, because the code converts by
// plain arithmetic: 11008 + kMoney (3) is button 11011, and back.
enum : int {
    IDC_KIND_FIRST = 11008,
    IDC_KIND_LAST = 11012,
    IDC_PRECISION = 8304,
    IDC_SEPARATOR = 8305,
    IDC_SAMPLE = 8306,
    IDC_SAMPLE_LABEL = 8307,
    IDC_DATE_FORMAT = 8308,
    IDC_DATE_LANGUAGE = 8309,
    IDC_DATE_LABEL = 8310,
    IDC_GROUPING = 11040,
    IDC_PARENTHESES = 11041,
    IDC_HYPERLINK = 11042,
    IDC_PRECISION_LABEL = 11064,
    IDC_SEPARATOR_LABEL = 11065,
};

// The sample belongs to both groups: the group shown last leaves it visible.
constexpr int kNumberControls[] = {IDC_PRECISION_LABEL, IDC_SEPARATOR_LABEL, IDC_PRECISION, IDC_SEPARATOR,
                                   IDC_GROUPING,        IDC_PARENTHESES,     IDC_SAMPLE,    IDC_SAMPLE_LABEL};
constexpr int kDateControls[] = {IDC_SAMPLE, IDC_SAMPLE_LABEL, IDC_DATE_FORMAT, IDC_DATE_LANGUAGE, IDC_DATE_LABEL};

// The bits RebuildPattern owns. It clears these and keeps the rest of the code, so a bit added to
// the number controls must be added here too.
constexpr DWORD kNumberBits =
    CPattern::PrecisionMask | CPattern::DelimiterMask | CPattern::Grouping | CPattern::Parentheses;

} // namespace

// The language combo has its own handler because a new language also means a new list of date
// formats.
BEGIN_MESSAGE_MAP(CSheetFormatPP, CHCPropertyPage)
ON_COMMAND_RANGE(IDC_KIND_FIRST, IDC_KIND_LAST, OnKindChosen)
ON_CBN_SELCHANGE(IDC_PRECISION, OnPatternChanged)
ON_CBN_SELCHANGE(IDC_SEPARATOR, OnPatternChanged)
ON_CBN_SELCHANGE(IDC_DATE_FORMAT, OnPatternChanged)
ON_BN_CLICKED(IDC_GROUPING, OnPatternChanged)
ON_BN_CLICKED(IDC_PARENTHESES, OnPatternChanged)
ON_CBN_SELCHANGE(IDC_DATE_LANGUAGE, OnLanguageChanged)
ON_BN_CLICKED(IDC_HYPERLINK, OnHyperlink)
END_MESSAGE_MAP()

CSheetFormatPP::CSheetFormatPP() : CHCPropertyPage(732) {}

// The round trip widens: VT_I2 becomes kInteger and comes back from TypeOfKind as VT_I4, and VT_R4
// comes back as VT_R8.
int CSheetFormatPP::KindOfType(VARTYPE vt)
{
    switch (vt) {
    case VT_I2:
    case VT_I4: return kInteger;
    case VT_R4:
    case VT_R8: return kNumber;
    case VT_CY: return kMoney;
    case VT_DATE: return kDate;
    default: return kText;
    }
}

VARTYPE CSheetFormatPP::TypeOfKind(int kind)
{
    // Indexed by Kind, so the order must follow the enum. A kind outside the range falls back to
    // text instead of reading past the array.
    static const VARTYPE types[] = {VT_BSTR, VT_I4, VT_R8, VT_CY, VT_DATE};
    return kind >= kText && kind <= kDate ? types[kind] : VARTYPE(VT_BSTR);
}

void CSheetFormatPP::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_KIND_FIRST, m_nKind);
    DDX_CBIndex(pDX, IDC_PRECISION, m_nPrecision);
    DDX_CBIndex(pDX, IDC_SEPARATOR, m_nSeparator);
    DDX_CheckBool(pDX, IDC_GROUPING, m_bGrouping);
    DDX_CBIndex(pDX, IDC_DATE_LANGUAGE, m_nDateLanguage);
    DDX_CheckBool(pDX, IDC_PARENTHESES, m_bParentheses);
    DDX_CheckBool(pDX, IDC_HYPERLINK, m_bHyperlink);
    // The date formats depend on the language: the combo is filled, and read, by the page.
    if (pDX->m_bSaveAndValidate)
        if (auto* formats = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DATE_FORMAT));
            formats && formats->currentIndex() >= 0)
            m_nDateFormat = formats->currentIndex();
}

BOOL CSheetFormatPP::OnInitDialog()
{
    // The members are loaded before the base OnInitDialog, which copies them to the controls
    // through DoDataExchange. A pattern that is neither number nor date leaves them at their
    // defaults.
    if (m_pattern.IsNumber()) {
        const DWORD code = m_pattern.GetCode();
        m_nPrecision = m_pattern.GetPrecision();
        // Indexes 4-7 of the three bits are shown as ".", the first separator.
        m_nSeparator = int((code & CPattern::DelimiterMask) >> CPattern::DelimiterShift);
        if (m_nSeparator > 3)
            m_nSeparator = 0;
        m_bGrouping = (code & CPattern::Grouping) != 0;
        m_bParentheses = (code & CPattern::Parentheses) != 0;
    } else if (m_pattern.IsDate()) {
        m_nDateFormat = m_pattern.GetDateFormatW();
        m_nDateLanguage = m_pattern.GetDateLanguage();
    }
    // The flag has to be down again before OnKindChosen is called below, which returns at once
    // while it is up.
    m_bFilling = true;
    CHCPropertyPage::OnInitDialog();
    m_bFilling = false;
    // With -1 no kind counts as shown, so OnKindChosen passes its same-kind test and treats the
    // call as loading.
    m_nShownKind = -1;
    OnKindChosen(UINT(IDC_KIND_FIRST + m_nKind));
    return TRUE;
}

void CSheetFormatPP::ShowGroup(std::span<const int> ids, bool show)
{
    for (int id : ids)
        if (QWidget* control = GetDlgItemWidget(id)) {
            control->setVisible(show);
            control->setEnabled(show);
        }
}

// Sets members and controls together from m_pattern, so the next UpdateData reads back the same
// values. It is needed when the kind changes, as the pattern may just have been replaced. A
// separator index of 5, for example, is shown as 0.
void CSheetFormatPP::FillNumberControls()
{
    const DWORD code = m_pattern.GetCode();
    const int separator = int((code & CPattern::DelimiterMask) >> CPattern::DelimiterShift);
    m_nPrecision = m_pattern.GetPrecision();
    m_nSeparator = separator > 3 ? 0 : separator;
    m_bGrouping = (code & CPattern::Grouping) != 0;
    m_bParentheses = (code & CPattern::Parentheses) != 0;
    m_bFilling = true;
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_PRECISION)))
        c->setCurrentIndex(m_nPrecision);
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_SEPARATOR)))
        c->setCurrentIndex(m_nSeparator);
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_GROUPING)))
        b->setChecked(m_bGrouping);
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_PARENTHESES)))
        b->setChecked(m_bParentheses);
    m_bFilling = false;
}

// Touches the controls only: m_nDateFormat and m_nDateLanguage follow at the next
// UpdateData(TRUE).
void CSheetFormatPP::FillDateFormats()
{
    m_bFilling = true;
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DATE_FORMAT)))
        m_pattern.FillDateCombo(c);
    if (auto* c = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DATE_LANGUAGE)))
        c->setCurrentIndex(m_pattern.GetDateLanguage());
    m_bFilling = false;
}

void CSheetFormatPP::OnKindChosen(UINT)
{
    if (m_bFilling)
        return;
    // Loading runs this with the kind unchanged: only a choice of the user changes the cells.
    const bool loading = m_nShownKind < 0;
    // The kind is taken from the checked button, not from the message's id. If none is checked,
    // m_nKind keeps its value.
    for (int id = IDC_KIND_FIRST; id <= IDC_KIND_LAST; ++id)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)); b && b->isChecked())
            m_nKind = id - IDC_KIND_FIRST;
    if (m_nKind == m_nShownKind)
        return;
    m_nShownKind = m_nKind;
    if (m_nKind == kNumber || m_nKind == kMoney) {
        // A pattern of the right sort is kept, so going from number to money, or to text and back,
        // preserves precision and separator. Coming from a date starts a new number pattern.
        if (!m_pattern.IsNumber())
            m_pattern.SetCode(CPattern::NewNumberPattern);
        FillNumberControls();
        ShowGroup(kDateControls, false);
        ShowGroup(kNumberControls, true);
    } else if (m_nKind == kDate) {
        if (!m_pattern.IsDate())
            m_pattern.SetCode(CPattern::NewDatePattern);
        FillDateFormats();
        ShowGroup(kNumberControls, false);
        ShowGroup(kDateControls, true);
    } else {
        ShowGroup(kNumberControls, false);
        ShowGroup(kDateControls, false);
    }
    RefreshSample();
    if (!loading)
        MarkChanged();
}

void CSheetFormatPP::RebuildPattern()
{
    if (m_nKind == kNumber || m_nKind == kMoney) {
        // The bounds keep each index inside its bit field: a combo without a selection gives -1,
        // stored as 0, and a precision of 12 would be stored as 8.
        DWORD code = m_pattern.GetCode() & ~kNumberBits;
        code |= CPattern::NumberFlag | DWORD(qBound(0, m_nPrecision, 8)) << CPattern::PrecisionShift
                | DWORD(qBound(0, m_nSeparator, 3)) << CPattern::DelimiterShift;
        if (m_bGrouping)
            code |= CPattern::Grouping;
        if (m_bParentheses)
            code |= CPattern::Parentheses;
        m_pattern.SetCode(code);
    } else if (m_nKind == kDate) {
        m_pattern.SetCode(m_pattern.GetCode() | CPattern::DateFlag);
        m_pattern.SetDateFormat(m_nDateFormat);
        m_pattern.SetDateLanguage(m_nDateLanguage);
    }
}

void CSheetFormatPP::OnPatternChanged()
{
    // m_bFilling is tested first, so that UpdateData does not read controls that are half filled.
    if (m_bFilling || !UpdateData(TRUE))
        return;
    RebuildPattern();
    RefreshSample();
    MarkChanged();
}

void CSheetFormatPP::OnLanguageChanged()
{
    // The pattern must take the new language first, since FillDateFormats builds the list from the
    // pattern.
    OnPatternChanged();
    if (!m_bFilling)
        FillDateFormats();
}

void CSheetFormatPP::OnHyperlink()
{
    // The link is no part of the pattern, so there is nothing to rebuild; m_bHyperlink is read by
    // UpdateData in OnApply.
    MarkChanged();
}

void CSheetFormatPP::RefreshSample()
{
    // Text and integer return early because their sample is hidden.
    QString sample;
    if (m_nKind == kNumber) {
        sample = m_pattern.Format(12345.6789);
    } else if (m_nKind == kMoney) {
        CY amount;
        amount.int64 = 123456789; // 12345.6789 in ten-thousandths
        sample = m_pattern.Format(COleCurrency(amount));
    } else if (m_nKind == kDate) {
        sample = m_pattern.Format(COleDateTime::GetCurrentTime());
    } else {
        return;
    }
    SetDlgItemText(IDC_SAMPLE, sample);
}

void CSheetFormatPP::MarkChanged()
{
    m_bChanged = true;
    SetModified(TRUE);
}

BOOL CSheetFormatPP::OnApply()
{
    if (!UpdateData(TRUE))
        return FALSE;
    RebuildPattern();
    // SendMessage returns once the window has handled the message, so the members and m_bChanged
    // hold still while it reads them.
    if (m_pNotifyWnd)
        m_pNotifyWnd->SendMessage(WM_FORMAT_PAGE_APPLY, 4, reinterpret_cast<LPARAM>(this));
    m_bChanged = false;
    return CHCPropertyPage::OnApply();
}
