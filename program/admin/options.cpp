/*
 * Shows the program's options as a tree of pages and writes them back at OK. A page loads its
 * controls from the application data when it opens, keeps choices in its controls and members, and
 * stores them in its OnOK; the page setup of reports is the exception and is stored at once. Plain
 * check boxes are a table of control and bit number that COptPage copies to and from the shared
 * option word, and derived pages add what needs more care. Element pages work on the view record
 * of their kind, save it when something differs and then notify the main frame. COptionsDlg owns
 * the pages and picks them by the user's mode.
 */
#include "program/admin/options.h"

#include "base/addins/aboutbox.h"
#include "base/foundation/messages.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "base/ui/patterndialog.h"
#include "base/ui/uiutilities.h"
#include "data/reference/accounts.h"
#include "data/session/datasource.h"
#include "outside/cmlib/cmlib.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The cast comes before the shift so that the top bit, 31, does not overflow a signed int. Bit 3
// gives 8.
constexpr DWORD bitMask(int bit)
{
    return DWORD(1) << bit;
}

// A reference to the live option word shared by the whole program: a write counts at once, so a
// page must change its own bits and leave the others.
DWORD& options()
{
    return extGetAppData()->m_dwOptions;
}

// Sent to every window of the program: a list option, the formats.
void broadcastSettings(WPARAM what, LPARAM detail)
{
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, what, detail);
}

// Null when the control is absent or is no combo box; callers have to test the result.
QComboBox* comboOf(const CWnd* page, int id)
{
    return qobject_cast<QComboBox*>(page->GetDlgItemWidget(id));
}

// The texts a pattern combo offers; any other text may be typed.
const QStringList& patternChoices()
{
    static const QStringList choices = {QStringLiteral("%name"), QStringLiteral("%code %name"), QStringLiteral("%code"),
                                        QStringLiteral("%name (%code)")};
    return choices;
}

// The choices are added to an empty combo only, so a second call does not double them. The combo
// is made editable before the text is set, because Qt ignores setEditText on a combo without an
// edit field.
void showPattern(QComboBox* combo, const QString& pattern)
{
    if (!combo)
        return;
    if (combo->count() == 0)
        combo->addItems(patternChoices());
    combo->setEditable(true);
    combo->setEditText(pattern);
}

// Without the combo the old text is returned, so storing it changes nothing.
QString patternOf(QComboBox* combo, const QString& old)
{
    return combo ? combo->currentText() : old;
}

// Maps the pattern numbers of the page tables: 1 is RefText, 2 is ViewText and the rest, in
// practice 3, is GroupText. COptElements::OnOK uses the same order for its array, so the two must
// change together.
QString& patternField(CViewInfo& vi, int pattern)
{
    return pattern == 1 ? vi.RefText : pattern == 2 ? vi.ViewText : vi.GroupText;
}

// A radio group from its first control: the index of the checked button, -1 for none.
int radioIndex(CWnd* page, int first, int count)
{
    // The buttons of a group must have consecutive ids. Callers take -1 as "no choice" and, for
    // the sort order, keep the old value.
    for (int k = 0; k < count; ++k)
        if (auto* b = qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(first + k)); b && b->isChecked())
            return k;
    return -1;
}

void setRadio(CWnd* page, int first, int count, int index)
{
    for (int k = 0; k < count; ++k)
        if (auto* b = qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(first + k)))
            b->setChecked(k == index);
}

// The kind is added to the first view command, so those ids must follow the order of the kinds:
// kind 2 is sent as ID_VIEW_FOLDERS + 2. The message is posted, so it is handled after the page's
// OnOK has gone on.
void notifyView(long kind)
{
    if (CMainFrame* frame = extGetMainFrame())
        frame->PostMessage(WM_ZEM_SETTINGCHANGE, SETTING_VIEW, LPARAM(ID_VIEW_FOLDERS + kind));
}

// The label describes the font in words and is drawn in that same font.
void showFontText(CWnd* page, int id, const LOGFONT& lf)
{
    if (auto* label = qobject_cast<QLabel*>(page->GetDlgItemWidget(id))) {
        label->setText(extLogFont2Text(lf));
        label->setFont(AfxFontFromLogFont(lf));
    }
}

} // namespace

// --- bit pages ------------------------------------------------------------------------------

bool COptPage::IsChecked(int id) const
{
    // An absent control reads as unchecked, and OnOK would then clear its bit; the table should
    // name controls that the page's template really has.
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id));
    return b && b->isChecked();
}

void COptPage::SetChecked(int id, bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)))
        b->setChecked(on);
}

BOOL COptPage::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    for (const Bit& b : m_bits)
        SetChecked(b.control, options() & bitMask(b.bit));
    return TRUE;
}

// Sets or clears just the bits in the page's table. A bit that needs extra work on a change is
// kept out of the table and handled by the derived page.
void COptPage::OnOK()
{
    for (const Bit& b : m_bits) {
        if (IsChecked(b.control))
            options() |= bitMask(b.bit);
        else
            options() &= ~bitMask(b.bit);
    }
}

// --- interface ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptInterface, COptPage)
ON_CONTROL(CBN_SELENDOK, IDC_OPT_INTERFACE_LANGUAGE, OnLanguage)
ON_BN_CLICKED(IDC_OPT_INTERFACE_FONT, OnFont)
END_MESSAGE_MAP()

COptInterface::COptInterface()
    : COptPage(IDD_OPT_INTERFACE,
               {{IDC_OPT_INTERFACE_FLAT_EDITORS, 3}, {IDC_OPT_INTERFACE_SPLASH, 7}, {IDC_OPT_INTERFACE_START_PAGE, 21}})
{}

BOOL COptInterface::OnInitDialog()
{
    COptPage::OnInitDialog();
    // These three bits are not in the constructor's table: the base OnOK would overwrite them
    // before this page could see which ones changed and tell the windows.
    for (auto [id, bit] :
         {std::pair{IDC_OPT_INTERFACE_FULL_ROW, 0}, {IDC_OPT_INTERFACE_NO_RENAME, 1}, {IDC_OPT_INTERFACE_GRID_LINES, 2}})
        SetChecked(id, options() & bitMask(bit));
    if (QComboBox* lang = comboOf(this, IDC_OPT_INTERFACE_LANGUAGE)) {
        // Signals are blocked so that showing the stored language is not taken for a choice, which
        // would bring up the restart message and set m_bLanguageChanged.
        lang->blockSignals(true);
        // Bit 24 stands for the third entry, bit 23 for the second, neither for the first. Should
        // both be set, bit 24 wins.
        lang->setCurrentIndex(options() & bitMask(24) ? 2 : options() & bitMask(23) ? 1 : 0);
        lang->blockSignals(false);
    }
    m_font = AfxLogFontFromFont(extGetAppData()->GetUIFont());
    showFont();
    return TRUE;
}

void COptInterface::showFont()
{
    showFontText(this, IDC_OPT_INTERFACE_FONT_TEXT, m_font);
}

// The flag stays set even when the user goes back to the first language; OnOK then writes the same
// bits again.
void COptInterface::OnLanguage()
{
    AfxMessageBox(IDS_LANGUAGE_RESTART, MB_OK | MB_ICONINFORMATION);
    m_bLanguageChanged = true;
}

// The font is kept in the page until OK; cancelling either dialog leaves the program's font alone.
void COptInterface::OnFont()
{
    CFontDialogEx dlg(&m_font, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_font = dlg.m_lf;
    m_bFontChanged = true;
    showFont();
}

void COptInterface::OnOK()
{
    COptPage::OnOK(); // bits 3, 7 and 21
    if (m_bLanguageChanged) {
        const int index =
            comboOf(this, IDC_OPT_INTERFACE_LANGUAGE) ? comboOf(this, IDC_OPT_INTERFACE_LANGUAGE)->currentIndex() : 0;
        // Both bits are cleared first, so at most one is set afterwards and index 0 leaves none.
        options() &= ~(bitMask(23) | bitMask(24));
        if (index == 1)
            options() |= bitMask(23);
        else if (index == 2)
            options() |= bitMask(24);
        // The language is chosen at start-up: the choice must survive whatever ends this run.
        extGetAppData()->SaveOptions();
    }
    for (auto [id, bit] :
         {std::pair{IDC_OPT_INTERFACE_GRID_LINES, 2}, {IDC_OPT_INTERFACE_FULL_ROW, 0}, {IDC_OPT_INTERFACE_NO_RENAME, 1}}) {
        // An option that did not change sends no message. For a changed one the exclusive-or flips
        // exactly its bit: grid lines switched on turns bit 2 from 0 to 4, and the windows receive
        // 4 as the detail.
        const bool was = options() & bitMask(bit);
        if (IsChecked(id) == was)
            continue;
        options() ^= bitMask(bit);
        broadcastSettings(SETTING_LIST_OPTIONS, LPARAM(bitMask(bit)));
    }
    if (m_bFontChanged)
        extGetAppData()->SetUIFont(m_font);
}

// --- redirection ----------------------------------------------------------------------------

namespace {
// Makes GetRedFileName callable from the page, which shows the file's name beside the text.
struct RedirectFile : CRedirect {
    using CRedirect::GetRedFileName;
};
} // namespace

BEGIN_MESSAGE_MAP(COptRedirect, COptPage)
ON_EN_CHANGE(IDC_OPT_REDIRECT_TEXT, OnChange)
END_MESSAGE_MAP()

BOOL COptRedirect::OnInitDialog()
{
    COptPage::OnInitDialog();
    RedirectFile redirect;
    QWidget* text = GetDlgItemWidget(IDC_OPT_REDIRECT_TEXT);
    if (text) {
        QFont mono(QStringLiteral("Monospace"), 10);
        // Where no font of that name is installed, the hint lets Qt choose another fixed-width
        // one.
        mono.setStyleHint(QFont::TypeWriter);
        text->setFont(mono);
    }
    SetDlgItemText(IDC_OPT_REDIRECT_TEXT, redirect.GetRedirectText());
    SetDlgItemText(IDC_OPT_REDIRECT_FILE, redirect.GetRedFileName());
    // Comes last, because filling the edit control may itself raise the change notification that
    // OnChange answers; from here on the flag stands for the user's typing.
    m_bModified = false;
    return TRUE;
}

// An untouched text is not written back, so opening the page and pressing OK leaves the file
// alone.
void COptRedirect::OnOK()
{
    if (!m_bModified)
        return;
    CRedirect().SaveRedirectText(GetDlgItemText(IDC_OPT_REDIRECT_TEXT));
    CRedirect::Reset();
}

// --- element pages --------------------------------------------------------------------------

COptElements::COptElements(UINT nIDTemplate, long kind, std::vector<Pattern> patterns, int optionCombo)
    : COptPage(nIDTemplate), m_kind(kind), m_patterns(std::move(patterns)), m_optionCombo(optionCombo)
{}

// Shows the view record of one element kind: the sort order in the low flags, the option combo in
// the flags shifted by eight bits, and the texts named in the pattern table. An m_optionCombo of 0
// means the page has no such combo.
BOOL COptElements::OnInitDialog()
{
    COptPage::OnInitDialog();
    CViewInfo& vi = extGetAppData()->GetViewInfo(ElementType(m_kind));
    setRadio(this, IDC_OPT_ELEMENTS_SORT, 3, int(vi.Flags & CViewInfo::SortMask));
    for (const Pattern& p : m_patterns)
        showPattern(comboOf(this, p.control), patternField(vi, p.pattern));
    if (QComboBox* option = m_optionCombo ? comboOf(this, m_optionCombo) : nullptr)
        option->setCurrentIndex(int((vi.Flags & CViewInfo::OptionMask) >> 8));
    return TRUE;
}

// Collects the new values in copies and compares them with the record, so that an unchanged page
// neither saves nor makes the view refresh.
void COptElements::OnOK()
{
    CViewInfo& vi = extGetAppData()->GetViewInfo(ElementType(m_kind));
    DWORD flags = vi.Flags;
    const int mode = radioIndex(this, IDC_OPT_ELEMENTS_SORT, 3);
    // With no button checked the old order stays. The choice is capped by the kind's own limit:
    // button 2 with a MaxSort of 1 stores 1.
    if (mode >= 0)
        flags = (flags & ~CViewInfo::SortMask) | DWORD(std::min<long>(mode, vi.MaxSort));
    // No selection (-1) counts as index 0. Index 2 is stored as 0x200, which OnInitDialog shifts
    // back to 2.
    if (QComboBox* option = m_optionCombo ? comboOf(this, m_optionCombo) : nullptr)
        flags = (flags & ~CViewInfo::OptionMask) | (DWORD(std::max(0, option->currentIndex()) & 0xFF) << 8);
    // Starts from the stored texts, so a pattern without a control on this page survives. Pattern
    // numbers must be 1 to 3, as they index this array less one.
    QString texts[3] = {vi.RefText, vi.ViewText, vi.GroupText};
    for (const Pattern& p : m_patterns)
        texts[p.pattern - 1] = patternOf(comboOf(this, p.control), texts[p.pattern - 1]);
    if (flags == vi.Flags && texts[0] == vi.RefText && texts[1] == vi.ViewText && texts[2] == vi.GroupText)
        return;
    vi.Flags = flags;
    vi.RefText = texts[0];
    vi.ViewText = texts[1];
    vi.GroupText = texts[2];
    vi.Save();
    notifyView(m_kind);
}

// --- accounts -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptAccount, COptPage)
ON_BN_CLICKED(IDC_OPT_ACCOUNTS_CHARTS, OnFixedChart)
ON_BN_CLICKED(IDC_OPT_ACCOUNTS_FIXED, OnFixedChart)
END_MESSAGE_MAP()

BOOL COptAccount::OnInitDialog()
{
    COptPage::OnInitDialog();
    // Two records are edited on one page: the accounts' own, and that of the charts, whose Extra
    // holds the id of the fixed chart or 0 for none.
    CViewInfo& accounts = extGetAppData()->GetViewInfo(etAccount);
    CViewInfo& charts = extGetAppData()->GetViewInfo(etAccPlan);
    setRadio(this, IDC_OPT_ACCOUNTS_SORT, 3, int(accounts.Flags & CViewInfo::SortMask));
    showPattern(comboOf(this, IDC_OPT_ACCOUNTS_REF), accounts.RefText);
    showPattern(comboOf(this, IDC_OPT_ACCOUNTS_VIEW), accounts.ViewText);
    showPattern(comboOf(this, IDC_OPT_ACCOUNTS_CHART_VIEW), charts.ViewText);
    // The charts of accounts, so that a fixed chart can be chosen (the chosen id is what the
    // program takes for the default chart).
    if (QComboBox* fixed = comboOf(this, IDC_OPT_ACCOUNTS_FIXED_CHART)) {
        struct Plans : DBC_ACCOUNT_QUERY {
            QComboBox* combo;
            void OnRow(SHORT_ACCOUNT_INFO& row) override
            {
                // The id is stored as a qint32, the same type that findData is given below, so
                // that the two variants compare as equal. Trimming removes the space left over
                // when the code or the name is empty.
                combo->addItem(row.GetDrawText(QStringLiteral("%code %name")).trimmed(),
                               QVariant::fromValue<qint32>(row.ID));
            }
        } plans;
        plans.combo = fixed;
        if (extGetIDataSource()->IsOpen())
            plans.QueryPlans();
        // Gives -1 when no listed chart has the stored id, for instance with no book open; the
        // page then shows the first button.
        const int current = fixed->findData(QVariant::fromValue<qint32>(charts.Extra));
        // A fixed chart chosen before is shown as chosen, so that OK keeps it.
        setRadio(this, IDC_OPT_ACCOUNTS_CHARTS, 2, charts.Extra != 0 && current >= 0 ? 1 : 0);
        fixed->setCurrentIndex(current);
    }
    // Runs after the button and the index are set, because it reads both and puts the enabled
    // states in line with them.
    OnFixedChart();
    return TRUE;
}

// Keeps the chart combo and the buttons in step. Without a fixed chart the combo is disabled and
// emptied, so switching back selects the first chart, not the one chosen before. The pattern for
// showing charts can be edited only while no chart is fixed.
void COptAccount::OnFixedChart()
{
    const bool fixedChart = radioIndex(this, IDC_OPT_ACCOUNTS_CHARTS, 2) == 1;
    QComboBox* fixed = comboOf(this, IDC_OPT_ACCOUNTS_FIXED_CHART);
    if (fixed) {
        fixed->setEnabled(fixedChart);
        if (fixedChart && fixed->currentIndex() < 0 && fixed->count() > 0)
            fixed->setCurrentIndex(0);
        if (!fixedChart)
            fixed->setCurrentIndex(-1);
    }
    if (CWnd* chartPattern = GetDlgItem(IDC_OPT_ACCOUNTS_CHART_VIEW))
        chartPattern->EnableWindow(!fixedChart);
}

void COptAccount::OnOK()
{
    CViewInfo& accounts = extGetAppData()->GetViewInfo(etAccount);
    CViewInfo& charts = extGetAppData()->GetViewInfo(etAccPlan);
    DWORD flags = accounts.Flags;
    const int mode = radioIndex(this, IDC_OPT_ACCOUNTS_SORT, 3);
    if (mode >= 0)
        flags = (flags & ~CViewInfo::SortMask) | DWORD(std::min<long>(mode, accounts.MaxSort));
    const QString ref = patternOf(comboOf(this, IDC_OPT_ACCOUNTS_REF), accounts.RefText);
    const QString view = patternOf(comboOf(this, IDC_OPT_ACCOUNTS_VIEW), accounts.ViewText);
    const QString chartView = patternOf(comboOf(this, IDC_OPT_ACCOUNTS_CHART_VIEW), charts.ViewText);
    QComboBox* fixed = comboOf(this, IDC_OPT_ACCOUNTS_FIXED_CHART);
    // The id counts only with the fixed button checked and a chart selected; otherwise 0 is
    // stored, as with an empty chart list.
    const LONG extra = radioIndex(this, IDC_OPT_ACCOUNTS_CHARTS, 2) == 1 && fixed && fixed->currentIndex() >= 0
                           ? LONG(fixed->currentData().toInt())
                           : 0;
    // Compared before anything is assigned, across both records; one difference is enough to write
    // and save the two of them.
    if (flags == accounts.Flags && ref == accounts.RefText && view == accounts.ViewText && chartView == charts.ViewText
        && extra == charts.Extra)
        return;
    accounts.Flags = flags;
    accounts.RefText = ref;
    accounts.ViewText = view;
    charts.ViewText = chartView;
    charts.Extra = extra;
    accounts.Save();
    charts.Save();
    // Kind 1 is the accounts; the COptElements pages made in BuildPages cover 0 and 2 to 6.
    notifyView(1);
}

// --- formats --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptFormat, COptPage)
ON_COMMAND_RANGE(IDC_OPT_FORMATS_QUANTITY, IDC_OPT_FORMATS_SUM, OnBrowse)
END_MESSAGE_MAP()

COptFormat::COptFormat() : COptPage(IDD_OPT_FORMATS) {}

// Edits copies of the three patterns, in the order sum, quantity, price, so Cancel leaves the
// program's formats as they were. OnBrowse, showSamples and OnOK rely on the same order.
BOOL COptFormat::OnInitDialog()
{
    COptPage::OnInitDialog();
    CAppData* app = extGetAppData();
    m_patterns[0] = app->m_sumPattern;
    m_patterns[1] = app->m_qtyPattern;
    m_patterns[2] = app->m_pricePattern;
    showSamples();
    return TRUE;
}

void COptFormat::showSamples()
{
    // The second argument counts ten-thousandths: 67890 is 6.789, and 12345 + 6.789 makes
    // 12351.789, enough digits to show both grouping and decimals.
    const COleCurrency sample(12345, 67890); // 12351.789
    SetDlgItemText(IDC_OPT_FORMATS_SUM_SAMPLE, m_patterns[0].Format(sample));
    SetDlgItemText(IDC_OPT_FORMATS_QUANTITY_SAMPLE, m_patterns[1].Format(sample));
    SetDlgItemText(IDC_OPT_FORMATS_PRICE_SAMPLE, m_patterns[2].Format(sample));
}

// The message map covers a range of ids from the quantity button to the sum button, so the price
// button's id must lie between them.
void COptFormat::OnBrowse(UINT id)
{
    // The sum, quantity and price buttons pick the first, second and third pattern.
    CCrcPattern& pattern = m_patterns[id == IDC_OPT_FORMATS_SUM ? 0 : id == IDC_OPT_FORMATS_QUANTITY ? 1 : 2];
    if (extBrowsePattern(pattern))
        showSamples();
}

void COptFormat::OnOK()
{
    CAppData* app = extGetAppData();
    app->m_sumPattern = m_patterns[0];
    app->m_qtyPattern = m_patterns[1];
    app->m_pricePattern = m_patterns[2];
    // Sent after all three patterns are in place, so a window that redraws at once uses the
    // complete new set. It goes out at each OK, changed or not.
    broadcastSettings(SETTING_DOCUMENT_TEXTS, 0);
}

// --- reports --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptReport, COptPage)
ON_BN_CLICKED(IDC_OPT_REPORTS_FONT, OnFont)
ON_BN_CLICKED(IDC_OPT_REPORTS_PAGE_SETUP, OnPageSetup)
END_MESSAGE_MAP()

COptReport::COptReport()
    : COptPage(IDD_OPT_REPORTS, {{IDC_OPT_REPORTS_OWN_WINDOW, 12},
                                 {IDC_OPT_REPORTS_GRID, 13},
                                 {IDC_OPT_REPORTS_HEADINGS, 14},
                                 {IDC_OPT_REPORTS_HIDE_ZEROS, 15}})
{}

BOOL COptReport::OnInitDialog()
{
    COptPage::OnInitDialog();
    extGetAppData()->GetDefaultSheetCharFormat().GetLogfont(m_font);
    showFontText(this, IDC_OPT_REPORTS_FONT_TEXT, m_font);
    return TRUE;
}

void COptReport::OnFont()
{
    CFontDialogEx dlg(&m_font, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_font = dlg.m_lf;
    m_bFontChanged = true;
    showFontText(this, IDC_OPT_REPORTS_FONT_TEXT, m_font);
}

// Has its own dialog and stores its result as soon as that is accepted; cancelling the options
// afterwards does not undo it.
void COptReport::OnPageSetup()
{
    CBPageSetup setup;
    setup.ReadFromRegistry();
    if (setup.Browse(m_hWnd))
        setup.WriteToRegistry();
}

void COptReport::OnOK()
{
    COptPage::OnOK();
    // The default cell format is written only after a font was really chosen, not each time the
    // page is confirmed.
    if (m_bFontChanged)
        extGetAppData()->SetDefaultSheetCharFormat(m_font);
}

// --- report signature -----------------------------------------------------------------------

BOOL COptRepSign::OnInitDialog()
{
    COptPage::OnInitDialog();
    SetDlgItemText(IDC_OPT_REPORT_SIGN_TEXT, extGetAppData()->GetReportSign());
    return TRUE;
}

void COptRepSign::OnOK()
{
    const QString text = GetDlgItemText(IDC_OPT_REPORT_SIGN_TEXT);
    // An unchanged signature is not set again.
    if (text != extGetAppData()->GetReportSign())
        extGetAppData()->SetReportSign(text);
}

// --- design ---------------------------------------------------------------------------------

BOOL COptDesign::OnInitDialog()
{
    COptPage::OnInitDialog();
    setRadio(this, IDC_OPT_DESIGN_OPENS, 2, options() & bitMask(9) ? 1 : 0);
    // The program's own script debugger follows bit 10: the box is always offered and shows it.
    SetChecked(IDC_OPT_DESIGN_DEBUG_SCRIPTS, options() & bitMask(10));
    return TRUE;
}

// Bits 9 and 10 are written by hand because the first is shown by a pair of radio buttons, which
// the base table cannot express. Anything but the second button, even none, clears bit 9.
void COptDesign::OnOK()
{
    COptPage::OnOK();
    options() = radioIndex(this, IDC_OPT_DESIGN_OPENS, 2) == 1 ? options() | bitMask(9) : options() & ~bitMask(9);
    options() = IsChecked(IDC_OPT_DESIGN_DEBUG_SCRIPTS) ? options() | bitMask(10) : options() & ~bitMask(10);
}

// --- the dialog -----------------------------------------------------------------------------

COptionsDlg::COptionsDlg() : CTreeDialog(IDD_OPTIONS)
{
    EnableSnap(QStringLiteral("Options"), QSize(335, 215));
}

COptionsDlg::~COptionsDlg() = default;

// Must run before the dialog is shown. The bit numbers in the tables share one option word and
// must not collide: 4 and 6 are general, 0 to 3, 7, 21, 23 and 24 interface, 9 and 10 design, 12
// to 15 reports, 16 to 18 documents and 29 server.
void COptionsDlg::BuildPages()
{
    // m_owned takes the page over, while the tree gets the plain pointer. The page is returned so
    // that it can be the parent of later ones, which is why a parent is added before its children.
    const auto add = [this](CHCDialog* page, UINT caption, CHCDialog* parent = nullptr) {
        m_owned.emplace_back(page);
        AddPage(page, caption, parent);
        return page;
    };
    const bool admin = extIsAdminMode();
    add(new COptPage(IDD_OPT_GENERAL, {{IDC_OPT_GENERAL_NO_SAVE_QUESTION, 4}, {IDC_OPT_GENERAL_LAST_DATABASE, 6}}),
        IDS_GENERAL_PAGE);
    add(new COptInterface, IDS_OPT_PAGE_INTERFACE);
    if (admin)
        add(new COptRedirect, IDS_OPT_PAGE_REDIRECTION);
    // Has no bits of its own and serves as the parent of the pages for the element kinds.
    CHCDialog* elements = add(new COptPage(IDD_OPT_ELEMENTS), IDS_OPT_PAGE_ELEMENTS);
    add(new COptElements(IDD_OPT_FOLDERS, 0, {{IDC_OPT_ELEMENTS_VIEW, 2}}), IDS_KIND_FOLDERS, elements);
    add(new COptAccount, IDS_KIND_ACCOUNTS, elements);
    // The one element page here that names an option combo. In the pairs, 2 selects the view text
    // and 3 the group text.
    add(new COptElements(IDD_OPT_AGENTS, 2, {{IDC_OPT_ELEMENTS_VIEW, 2}, {IDC_OPT_ELEMENTS_GROUP, 3}},
                         IDC_OPT_AGENTS_SHOWN),
        IDS_KIND_AGENTS, elements);
    add(new COptElements(IDD_OPT_OBJECTS, 3, {{IDC_OPT_ELEMENTS_VIEW, 2}, {IDC_OPT_ELEMENTS_GROUP, 3}}),
        IDS_KIND_ENTITIES, elements);
    add(new COptElements(IDD_OPT_ANALYTICS, 4, {{IDC_OPT_ELEMENTS_VIEW, 2}, {IDC_OPT_LISTS_GROUP, 3}}), IDS_KIND_MISC,
        elements);
    add(new COptElements(IDD_OPT_BINDERS, 5, {{IDC_OPT_ELEMENTS_VIEW, 2}, {IDC_OPT_LISTS_GROUP, 3}}), IDS_KIND_BINDERS,
        elements);
    add(new COptElements(IDD_OPT_TEMPLATES, 6, {{IDC_OPT_ELEMENTS_VIEW, 2}, {IDC_OPT_LISTS_GROUP, 3}}),
        IDS_KIND_TEMPLATES, elements);
    add(new COptFormat, IDS_OPT_PAGE_FORMATS);
    add(new COptPage(IDD_OPT_DOCUMENTS, {{IDC_OPT_DOCUMENTS_CURRENCY_SUMS, 16},
                                         {IDC_OPT_DOCUMENTS_ENTRIES_IN_LISTS, 17},
                                         {IDC_OPT_DOCUMENTS_FAST_QUERIES, 18}}),
        IDS_OPT_PAGE_DOCUMENTS);
    CHCDialog* reports = add(new COptReport, IDS_OPT_PAGE_REPORTS);
    add(new COptRepSign, IDS_OPT_PAGE_REPORT_SIGNATURE, reports);
    if (admin && extGetAppData()->m_bDesignMode)
        add(new COptDesign, IDS_OPT_PAGE_DESIGNER);
    add(new COptPage(IDD_OPT_SERVER, {{IDC_OPT_SERVER_POOL, 29}}), IDS_OPT_PAGE_SERVER);
}

// Searches all pages, children included, by template id. Null is a normal answer: the redirection
// and design pages are not made for every user.
CHCDialog* COptionsDlg::FindPage(UINT nIDTemplate) const
{
    for (const auto& p : m_owned)
        if (p->m_nIDTemplate == nIDTemplate)
            return p.get();
    return nullptr;
}

void ShowOptions()
{
    COptionsDlg dlg;
    dlg.BuildPages();
    dlg.DoModal();
}
