/*
 * Runs the windows in which currencies are kept and picked: the full list with its rates, the
 * properties of one currency, the words for its amounts, and a plain list for choosing. The lists
 * take their rows from CCurrencyHash, and each row carries the currency's id, through which all
 * commands find their record. The property dialog does not write by itself: its opener supplies
 * m_save, which runs on OK while the dialog is still open, so a refused write loses nothing typed.
 * After a write the cache must be emptied or its record refreshed before the row is drawn.
 */
#include "program/accounts/currencydialogs.h"

#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/patterndialog.h"
#include "data/reference/currencies.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currency.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum : UINT {
    IDS_CURRENCY_COLUMNS = 22224,
    IDS_SPELL_WHOLE_0 = 22232,
    IDS_SPELL_WHOLE_1 = 22233,
    IDS_SPELL_FRACTION_0 = 22234,
    IDS_SPELL_FRACTION_1 = 22235,
    IDS_DELETE_CURRENCY = 28012,
    IDS_CURRENCY_SHORT_EMPTY = 28016,
    ID_NEW_CURRENCY = 30103,
    ID_EDIT_CURRENCY = 30104,
    ID_DELETE_CURRENCY = 30105,
    ID_RATE_KINDS = 3151,
};
constexpr int kBaseImage = 19;
constexpr int kCurrencyImage = 20;
// The position in this table is the index in the combo box, so both must keep this order. The
// values are the ones that CCurrencyImpl::SetDenom accepts.
constexpr long kDenoms[] = {1, 10, 100, 1000, 10000};
// Used both as the limit of the edit boxes and for the cut in oneWord, so that nothing typed
// within the limit is lost on saving.
constexpr int kWordMax = 32;

int currencyImage(long id)
{
    return id == kBaseCurrency ? kBaseImage : kCurrencyImage;
}

QString shortNameOf(long id)
{
    const CCurrencyImpl* record = CCurrencyHash::GetCurrency(id);
    return record ? record->m_shortName : QStringLiteral("???");
}

// Undoes the placeholder that oneWord writes for an empty word.
QString wordField(const QString& text)
{
    return text == QLatin1String("_") ? QString() : text;
}

// One word of at most 32 characters: what follows a blank is not kept.
QString oneWord(const QString& text)
{
    // Trimming comes first; otherwise a leading blank would make the first section empty. " US
    // dollars " gives "US".
    const QString word = text.trimmed().section(QLatin1Char(' '), 0, 0);
    return word.isEmpty() ? QStringLiteral("_") : word.left(kWordMax);
}

QTreeWidget* currencyList(const CWnd* dlg)
{
    QTreeWidget* list = reflist::Setup(dlg, IDC_REF_LIST, IDS_CURRENCY_COLUMNS);
    list->header()->setStretchLastSection(true);
    return list;
}

void fillCurrencies(QTreeWidget* list, bool leaveOutBase)
{
    // Only appends, so the list must be empty beforehand; the full dialog clears it in its own
    // fill().
    for (LONG id : CurrencyIdsBaseFirst(leaveOutBase))
        reflist::Append(list, CurrencyRowTexts(id), id, currencyImage(id));
    for (int c = 0; c < 2; ++c)
        list->resizeColumnToContents(c);
}

} // namespace

QStringList CurrencyRowTexts(long id)
{
    // Read afresh when the cache was just emptied (a currency added or deleted).
    CCurrencyImpl* record = CCurrencyHash::GetCurrency(id);
    if (!record)
        return {QStringLiteral("???"), QStringLiteral("???"), QStringLiteral("???")};
    // The order is that of the columns: OnEditCurrency writes these texts back by index.
    return {record->m_code, record->m_shortName, record->m_fullName};
}

std::vector<LONG> CurrencyIdsBaseFirst(bool leaveOutBase)
{
    std::vector<LONG> all;
    CCurrencyHash::CollectIDs(all);
    std::vector<LONG> ids;
    // The base currency is put in front only if the book really has it. From ids 1, 2 and 5,
    // leaving out the base gives 2 and 5.
    if (!leaveOutBase && std::find(all.begin(), all.end(), kBaseCurrency) != all.end())
        ids.push_back(kBaseCurrency);
    for (LONG id : all)
        if (id != kBaseCurrency)
            ids.push_back(id);
    return ids;
}

// ---- words for amounts in words -------------------------------------------------------------------

CurrencySpell CurrencySpell::Parse(const QString& text)
{
    CurrencySpell spell;
    // Eight fields parted by tabs: a selector and three words for the whole part, then the same
    // for the fraction. Missing fields read as selector 0 and empty words, so a new currency's
    // empty text is valid input.
    const QStringList f = text.split(QLatin1Char('\t'));
    const auto selector = [&](int k) {
        const int v = k < f.size() ? f[k].toInt() : 0;
        // Anything but 1, including text that is no number, counts as 0, so the dialog can rely on
        // two values.
        return v == 1 ? 1 : 0;
    };
    const auto word = [&](int k) { return k < f.size() ? wordField(f[k]) : QString(); };
    spell.wholeSelector = selector(0);
    spell.whole = {word(1), word(2), word(3)};
    spell.fractionSelector = selector(4);
    spell.fraction = {word(5), word(6), word(7)};
    return spell;
}

QString CurrencySpell::ToText() const
{
    QStringList f;
    f << QString::number(wholeSelector);
    for (const QString& w : whole)
        f << oneWord(w);
    f << QString::number(fractionSelector);
    for (const QString& w : fraction)
        f << oneWord(w);
    // With one-digit selectors the longest text has 2 digits, 6 words of 32 characters and 7 tabs,
    // 201 in all, so the cut at the record's width of 255 does not reach a word.
    return f.join(QLatin1Char('\t')).left(255);
}

BEGIN_MESSAGE_MAP(CCurrencySpellDialog, CHCDialog)
ON_BN_CLICKED(IDC_CURRENCY_SPELL_WHOLE_MASCULINE, OnSelector)
ON_BN_CLICKED(IDC_CURRENCY_SPELL_WHOLE_FEMININE, OnSelector)
ON_BN_CLICKED(IDC_CURRENCY_SPELL_FRACTION_MASCULINE, OnSelector)
ON_BN_CLICKED(IDC_CURRENCY_SPELL_FRACTION_FEMININE, OnSelector)
END_MESSAGE_MAP()

namespace {
// The order many, one, few is the order of the words in CurrencySpell and in the stored text.
// Reordering an array would put existing words into the wrong boxes.
constexpr int kWholeEdits[] = {IDC_CURRENCY_SPELL_WHOLE_MANY, IDC_CURRENCY_SPELL_WHOLE_ONE, IDC_CURRENCY_SPELL_WHOLE_FEW};
constexpr int kFractionEdits[] = {IDC_CURRENCY_SPELL_FRACTION_MANY, IDC_CURRENCY_SPELL_FRACTION_ONE,
                                  IDC_CURRENCY_SPELL_FRACTION_FEW};

bool checked(const CWnd* dlg, int id)
{
    // A control that is absent or is no button counts as not checked.
    auto* b = qobject_cast<QAbstractButton*>(dlg->GetDlgItemWidget(id));
    return b && b->isChecked();
}

void check(const CWnd* dlg, int id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(dlg->GetDlgItemWidget(id)))
        b->setChecked(true);
}

void limit(const CWnd* dlg, int id, int chars)
{
    if (auto* e = qobject_cast<QLineEdit*>(dlg->GetDlgItemWidget(id)))
        e->setMaxLength(chars);
}
} // namespace

BOOL CCurrencySpellDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    const CurrencySpell spell = CurrencySpell::Parse(m_strText);
    for (int k = 0; k < 3; ++k) {
        limit(this, kWholeEdits[k], kWordMax);
        limit(this, kFractionEdits[k], kWordMax);
        SetDlgItemText(kWholeEdits[k], spell.whole[size_t(k)]);
        SetDlgItemText(kFractionEdits[k], spell.fraction[size_t(k)]);
    }
    // Selector 1 is the masculine button, 0 the feminine one; OnOK maps them back the same way.
    // The buttons have to be set before showSamples, which reads them and not the parsed text.
    check(this, spell.wholeSelector ? IDC_CURRENCY_SPELL_WHOLE_MASCULINE : IDC_CURRENCY_SPELL_WHOLE_FEMININE);
    check(this, spell.fractionSelector ? IDC_CURRENCY_SPELL_FRACTION_MASCULINE : IDC_CURRENCY_SPELL_FRACTION_FEMININE);
    showSamples();
    return TRUE;
}

void CCurrencySpellDialog::showSamples()
{
    const bool whole1 = checked(this, IDC_CURRENCY_SPELL_WHOLE_MASCULINE),
               fraction1 = checked(this, IDC_CURRENCY_SPELL_FRACTION_MASCULINE);
    // The whole part and the fraction draw on the same four strings: each group's selector picks
    // the 0 or the 1 variant for its two notes.
    SetDlgItemText(IDC_CURRENCY_SPELL_WHOLE_NOTE_1, AfxLoadString(whole1 ? IDS_SPELL_WHOLE_1 : IDS_SPELL_WHOLE_0));
    SetDlgItemText(IDC_CURRENCY_SPELL_WHOLE_NOTE_2, AfxLoadString(whole1 ? IDS_SPELL_FRACTION_1 : IDS_SPELL_FRACTION_0));
    SetDlgItemText(IDC_CURRENCY_SPELL_FRACTION_NOTE_1, AfxLoadString(fraction1 ? IDS_SPELL_WHOLE_1 : IDS_SPELL_WHOLE_0));
    SetDlgItemText(IDC_CURRENCY_SPELL_FRACTION_NOTE_2,
                   AfxLoadString(fraction1 ? IDS_SPELL_FRACTION_1 : IDS_SPELL_FRACTION_0));
}

void CCurrencySpellDialog::OnOK()
{
    CurrencySpell spell;
    spell.wholeSelector = checked(this, IDC_CURRENCY_SPELL_WHOLE_MASCULINE) ? 1 : 0;
    spell.fractionSelector = checked(this, IDC_CURRENCY_SPELL_FRACTION_MASCULINE) ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        spell.whole[size_t(k)] = GetDlgItemText(kWholeEdits[k]);
        spell.fraction[size_t(k)] = GetDlgItemText(kFractionEdits[k]);
    }
    // The text is put into its stored form here, so it can differ from the one passed in although
    // nothing was typed: an empty text comes back with placeholders.
    m_strText = spell.ToText();
    CHCDialog::OnOK();
}

// ---- one currency -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSingleCurrencyDialog, CHCDialog)
ON_BN_CLICKED(IDC_CURRENCY_REVERSE, OnReverse)
ON_BN_CLICKED(IDC_CURRENCY_WORDS, OnSpell)
ON_BN_CLICKED(IDC_CURRENCY_FORMAT, OnPattern)
END_MESSAGE_MAP()

CSingleCurrencyDialog::CSingleCurrencyDialog() : CHCDialog(IDD_CURRENCY), m_pattern(CCrcPattern::DefaultCode) {}
CSingleCurrencyDialog::~CSingleCurrencyDialog() = default;

// 100 gives index 2. A value outside the table gives -1, which leaves the combo box without a
// selection.
int CSingleCurrencyDialog::DenomIndex(long denom)
{
    for (int k = 0; k < int(std::size(kDenoms)); ++k)
        if (kDenoms[k] == denom)
            return k;
    return -1;
}

// The way back from the combo box; -1, for no selection, and any other index outside the table
// give 1.
long CSingleCurrencyDialog::DenomOfIndex(int index)
{
    return index >= 0 && index < int(std::size(kDenoms)) ? kDenoms[index] : 1;
}

void CSingleCurrencyDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_CURRENCY_CODE, m_strCode);
    // Each length check has to follow the exchange of its own field, because a failure returns the
    // focus to the control exchanged last. The limits 3, 8 and 255 are those to which
    // CCurrencyImpl::Save cuts. The words and the pattern have no control here; their buttons
    // change the members directly.
    DDV_MaxChars(pDX, m_strCode, 3);
    DDX_Text(pDX, IDC_CURRENCY_SHORT_NAME, m_strShortName);
    DDV_MaxChars(pDX, m_strShortName, 8);
    DDX_Text(pDX, IDC_CURRENCY_FULL_NAME, m_strFullName);
    DDV_MaxChars(pDX, m_strFullName, 255);
    DDX_CBIndex(pDX, IDC_CURRENCY_DENOM, m_nDenom);
    DDX_Check(pDX, IDC_CURRENCY_REVERSE, m_bReverse);
}

BOOL CSingleCurrencyDialog::OnInitDialog()
{
    // Must be done before the base class's OnInitDialog: that one moves the members into the
    // controls, and an index can only be selected in a filled box.
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_CURRENCY_DENOM)); box && box->count() == 0)
        for (long d : kDenoms)
            box->addItem(QString::number(d));
    // The label's text is a template with %s. It is kept because showRateLabel overwrites the
    // control and needs the template each time.
    m_strRateLabel = GetDlgItemText(IDC_CURRENCY_RATE_LABEL);
    CHCDialog::OnInitDialog();
    if (m_nID)
        SetWindowText(GetWindowText() + QStringLiteral(" [%1]").arg(m_nID));
    // The base currency has no rate against itself, so the rate controls give way to a note.
    const bool base = m_nID == kBaseCurrency;
    for (int id : {IDC_CURRENCY_RATE_LABEL, IDC_CURRENCY_DENOM, IDC_CURRENCY_REVERSE, IDC_CURRENCY_RATE_UNIT})
        if (QWidget* w = GetDlgItemWidget(id))
            w->setVisible(!base);
    if (QWidget* w = GetDlgItemWidget(IDC_CURRENCY_BASE_NOTE))
        w->setVisible(base);
    showRateLabel();
    showSample();
    for (int id : {IDC_CURRENCY_CODE, IDC_CURRENCY_SHORT_NAME, IDC_CURRENCY_FULL_NAME})
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(id)))
            QObject::connect(e, &QLineEdit::textEdited, e, [this] { enableOk(); });
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_CURRENCY_DENOM)))
        QObject::connect(box, qOverload<int>(&QComboBox::activated), box, [this] { enableOk(); });
    if (auto* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_nID == 0);
    return TRUE;
}

void CSingleCurrencyDialog::enableOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
}

void CSingleCurrencyDialog::showRateLabel()
{
    // Falls back to the member while the edit box is empty, so the label still names the currency.
    const QString own =
        GetDlgItemText(IDC_CURRENCY_SHORT_NAME).isEmpty() ? m_strShortName : GetDlgItemText(IDC_CURRENCY_SHORT_NAME);
    const QString base = shortNameOf(kBaseCurrency);
    QString label = m_strRateLabel;
    // With own name EUR and base USD, the label names USD and the unit EUR; ticking the reverse
    // box swaps the two.
    label.replace(QLatin1String("%s"), m_bReverse ? own : base);
    SetDlgItemText(IDC_CURRENCY_RATE_LABEL, label);
    SetDlgItemText(IDC_CURRENCY_RATE_UNIT, m_bReverse ? base : own);
}

void CSingleCurrencyDialog::showSample()
{
    SetDlgItemText(IDC_BOLD_CAPTION, CCrcPattern(m_pattern).Format(COleCurrency(12345, 67890)));
}

void CSingleCurrencyDialog::OnReverse()
{
    // Reads this one box instead of calling UpdateData, which would check the half-typed texts as
    // well.
    m_bReverse = checked(this, IDC_CURRENCY_REVERSE) ? 1 : 0;
    showRateLabel();
    enableOk();
}

void CSingleCurrencyDialog::OnSpell()
{
    CCurrencySpellDialog dlg;
    dlg.m_strText = m_strSpell;
    // A cancelled or unchanged text leaves OK as it was.
    if (dlg.DoModal() == IDOK && dlg.m_strText != m_strSpell) {
        m_strSpell = dlg.m_strText;
        enableOk();
    }
}

void CSingleCurrencyDialog::OnPattern()
{
    CCrcPattern pattern(m_pattern);
    // False leaves the pattern, the sample and the OK button untouched.
    if (!extBrowsePattern(pattern))
        return;
    m_pattern = pattern.GetCode();
    showSample();
    enableOk();
}

void CSingleCurrencyDialog::OnOK()
{
    // Three hurdles, each of which leaves the dialog open: the length checks, a short name that is
    // not blank, and the opener's m_save, if one is set.
    if (!UpdateData(TRUE))
        return;
    if (m_strShortName.trimmed().isEmpty()) {
        AfxMessageBox(IDS_CURRENCY_SHORT_EMPTY, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_save && !m_save(*this))
        return;
    CHCDialog::OnOK();
}

// ---- the currencies -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCurrenciesDialog, CRefListDialog)
ON_BN_CLICKED(ID_NEW_CURRENCY, OnNewCurrency)
ON_BN_CLICKED(ID_EDIT_CURRENCY, OnEditCurrency)
ON_BN_CLICKED(ID_DELETE_CURRENCY, OnDeleteCurrency)
ON_BN_CLICKED(ID_ADD_RATE, OnAddRate)
ON_BN_CLICKED(ID_EDIT_RATE, OnEditRate)
ON_BN_CLICKED(ID_DELETE_RATE, OnDeleteRate)
ON_BN_CLICKED(ID_RATE_KINDS, OnRateKinds)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_RATE_SIDE_LIST, OnRateSelection)
ON_CBN_SELCHANGE(IDC_RATE_SIDE_KIND, OnFilter)
ON_CBN_SELCHANGE(IDC_RATE_SIDE_PERIOD, OnFilter)
END_MESSAGE_MAP()

void CCurrenciesDialog::ShowDialog()
{
    CCurrenciesDialog dlg;
    dlg.m_bSelect = false;
    dlg.DoModal();
}

bool CCurrenciesDialog::SelectCurrency(RateChoice& choice)
{
    CCurrenciesDialog dlg;
    dlg.m_nCurrencyID = choice.currencyId;
    dlg.m_nRateKindID = choice.rateKindId;
    // On cancel the caller's choice stays as it was. After OK without a selected rate, the kind is
    // 0 and the rate is zero.
    if (dlg.DoModal() != IDOK)
        return false;
    choice.currencyId = dlg.m_nCurrencyID;
    choice.rateKindId = dlg.m_nRateKindID;
    choice.rate = dlg.m_rate;
    return true;
}

BOOL CCurrenciesDialog::OnInitDialog()
{
    // Read before the rate side is set up, so that the remembered period and kind are at hand by
    // then.
    CCurrencyHash::LoadPreset();
    CRefListDialog::OnInitDialog();
    m_rates.Attach(this);
    m_rates.FillKinds(m_nRateKindID);
    currencyList(this);
    fill();
    reflist::SelectId(list(), m_nCurrencyID);
    // Called directly so that the side is also set up when nothing is selected. It records the
    // shown currency, and UpdateControls then does not fill the rates a second time.
    updateRateSide();
    UpdateControls();
    return TRUE;
}

void CCurrenciesDialog::fill()
{
    list()->clear();
    fillCurrencies(list(), false);
}

void CCurrenciesDialog::UpdateControls()
{
    const long id = reflist::SelectedId(list());
    const bool selected = reflist::SelectedRow(list()) >= 0;
    EnableControls({ID_EDIT_CURRENCY}, selected);
    // The base currency may be edited but not deleted.
    EnableControls({ID_DELETE_CURRENCY}, id != 0 && id != kBaseCurrency);
    const bool rate = m_rates.SelectedRate() != 0;
    EnableControls({ID_EDIT_RATE, ID_DELETE_RATE}, rate);
    // The rates are reloaded only when another currency is selected; otherwise each refresh of the
    // buttons would fill the rate list anew.
    if (id != m_shownCurrency)
        updateRateSide();
}

void CCurrenciesDialog::updateRateSide()
{
    const long id = reflist::SelectedId(list());
    // Recorded before the list is filled, so an UpdateControls that runs meanwhile finds the side
    // up to date and does not start it again.
    m_shownCurrency = id;
    const bool rates = id != 0 && id != kBaseCurrency;
    const std::initializer_list<int> rateControls = {IDC_RATE_SIDE_KIND,   IDC_RATE_SIDE_LIST, IDC_RATE_SIDE_CAPTION,
                                                     IDC_RATE_SIDE_PERIOD, ID_RATE_KINDS,      ID_ADD_RATE,
                                                     ID_EDIT_RATE,         ID_DELETE_RATE};
    ShowControls(rateControls, rates);
    // Enables the whole group, edit and delete included; the last line of the method narrows these
    // two to a selected rate, so it has to come after Fill.
    EnableControls(rateControls, rates);
    ShowControls({IDC_CURRENCIES_BASE_NOTE}, !rates);
    m_rates.Fill(rates ? id : 0);
    if (rates)
        SetDlgItemText(IDC_RATE_SIDE_CAPTION,
                       FormatRateCaption(CCurrencyHash::GetCurrency(id), CCurrencyHash::GetCurrency(kBaseCurrency)));
    EnableControls({ID_EDIT_RATE, ID_DELETE_RATE}, m_rates.SelectedRate() != 0);
}

void CCurrenciesDialog::OnFilter()
{
    // The comparison leaves out no currency (0), the base (1) and the -1 that OnEditCurrency sets
    // for a side to be redrawn.
    m_rates.Fill(m_shownCurrency > kBaseCurrency ? m_shownCurrency : 0);
    UpdateControls();
}

void CCurrenciesDialog::OnAddRate()
{
    m_rates.Add();
    UpdateControls();
}

namespace {

// Runs from the property dialog's OnOK after the fields were read. The record is the caller's, so
// the id set by DB_Save is still there once the dialog has closed; false keeps the dialog open.
bool saveCurrency(CSingleCurrencyDialog& dlg, CURRENCY_INFO& info)
{
    if (!CanChangeReference(kRightCurrencies))
        return false;
    info.ID = dlg.m_nID;
    info.Code = dlg.m_strCode;
    info.ShortName = dlg.m_strShortName;
    info.FullName = dlg.m_strFullName;
    info.InWords = dlg.m_strSpell;
    info.Denom = CSingleCurrencyDialog::DenomOfIndex(dlg.m_nDenom);
    info.Flags = dlg.m_bReverse ? long(CCurrencyImpl::ReverseRateFlag) : 0;
    info.Pattern = dlg.m_pattern;
    return info.DB_Save();
}

} // namespace

void CCurrenciesDialog::OnNewCurrency()
{
    CSingleCurrencyDialog dlg;
    CURRENCY_INFO saved;
    dlg.m_save = [&saved](CSingleCurrencyDialog& d) { return saveCurrency(d, saved); };
    if (dlg.DoModal() != IDOK)
        return;
    // Must come before CurrencyRowTexts: the old cache does not know the new id, and the row would
    // show question marks.
    CCurrencyHash::ReleaseAll();
    reflist::Append(list(), CurrencyRowTexts(saved.ID), saved.ID, currencyImage(saved.ID));
    reflist::SelectId(list(), saved.ID);
    updateRateSide();
    UpdateControls();
}

void CCurrenciesDialog::OnEditCurrency()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    CCurrencyImpl* record = CCurrencyHash::GetCurrency(id);
    if (row < 0 || !record)
        return;
    CSingleCurrencyDialog dlg;
    dlg.m_nID = id;
    dlg.m_strCode = record->m_code;
    dlg.m_strShortName = record->m_shortName;
    dlg.m_strFullName = record->m_fullName;
    dlg.m_strSpell = record->m_inWords;
    dlg.m_nDenom = CSingleCurrencyDialog::DenomIndex(record->m_denom);
    dlg.m_bReverse = record->IsReverse() ? 1 : 0;
    // A pattern of 0 opens as the default one, as in SetFromInfo.
    dlg.m_pattern = record->m_pattern ? record->m_pattern : CCrcPattern::DefaultCode;
    CURRENCY_INFO saved;
    dlg.m_save = [&saved](CSingleCurrencyDialog& d) { return saveCurrency(d, saved); };
    if (dlg.DoModal() != IDOK)
        return;
    // The cached record is brought up to date in place, so the row texts below come from it
    // without reading the book again.
    record->SetFromInfo(saved);
    const QStringList texts = CurrencyRowTexts(id);
    for (int c = 0; c < texts.size(); ++c)
        list()->topLevelItem(row)->setText(c, texts[c]);
    m_shownCurrency = -1;
    // The selection has not moved, but the caption is built from the currency's record and may
    // have changed with it.
    updateRateSide();
}

void CCurrenciesDialog::OnDeleteCurrency()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    // Tested here as well as by the disabled button. The right is checked before the question, so
    // a user who may not delete is not asked to confirm.
    if (id == 0 || id == kBaseCurrency || !CanChangeReference(kRightCurrencies))
        return;
    if (AfxMessageBox(IDS_DELETE_CURRENCY, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // When the book refuses the deletion, the row and the cache stay as they are.
    if (!CURRENCY_INFO::DB_Delete(id))
        return;
    CCurrencyHash::ReleaseAll();
    reflist::RemoveRow(list(), row);
    updateRateSide();
    UpdateControls();
}

void CCurrenciesDialog::OnRateKinds()
{
    CRateSetupDialog dlg;
    if (dlg.DoModal() != IDOK)
        return;
    // Kinds may have been added, renamed or removed, so the box is refilled around the present
    // choice, and OnFilter then loads the rates to match.
    m_rates.FillKinds(m_rates.SelectedKind());
    OnFilter();
}

void CCurrenciesDialog::OnOK()
{
    // Clears what came in as the kind to start with, so that a choice without a rate does not
    // return the old kind.
    m_nRateKindID = 0;
    m_rate = COleCurrency();
    const long id = reflist::SelectedId(list());
    if (reflist::SelectedRow(list()) < 0)
        return;
    m_nCurrencyID = id;
    // The base currency and a list without a selected rate skip Chosen. Otherwise it supplies the
    // kind and the rate, and a false answer keeps the dialog open.
    if (id != kBaseCurrency && m_rates.SelectedRate() != 0 && !m_rates.Chosen(m_nRateKindID, m_rate))
        return;
    CRefListDialog::OnOK();
}

// ---- the plain choice -----------------------------------------------------------------------------

bool CSmallCurrencyDialog::SelectCurrency(long& id, bool leaveOutBase)
{
    CSmallCurrencyDialog dlg;
    dlg.m_nCurrencyID = id;
    dlg.m_bNoBase = leaveOutBase;
    // The caller's id changes only after OK.
    if (dlg.DoModal() != IDOK)
        return false;
    id = dlg.m_nCurrencyID;
    return true;
}

BOOL CSmallCurrencyDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    fillCurrencies(currencyList(this), m_bNoBase);
    reflist::SelectId(list(), m_nCurrencyID);
    UpdateControls();
    return TRUE;
}

void CSmallCurrencyDialog::UpdateControls()
{
    EnableControls({IDOK}, reflist::SelectedRow(list()) >= 0);
}

void CSmallCurrencyDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    // Without a selected currency the dialog stays open, so a true result comes with a real id.
    if (id == 0)
        return;
    m_nCurrencyID = id;
    CRefListDialog::OnOK();
}
