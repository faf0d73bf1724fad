#pragma once
// The currencies of the book in dialogs: the currencies list with the rates of the selected
// currency (to keep them, or to choose a currency and a rate), the dialog of one currency with
// its words for amounts in words, the dialog of one rate, the list of rate kinds with the dialog
// of one kind, and the plain choice of a currency.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "program/accounts/rates.h"
#include "program/accounts/reflist.h"

#include <array>
#include <functional>
#include <memory>

class CDateCombo;
class CCurrencyImpl;
class QComboBox;

enum : UINT {
    IDD_RATES = 453,
    IDD_CURRENCIES = 555,
    // The rate buttons of the rate history and of the currencies dialog.
    ID_ADD_RATE = 30106,
    ID_EDIT_RATE = 30107,
    ID_DELETE_RATE = 30108,
    // The rate side of both the rate history and the currencies dialog (CRateSide).
    IDC_RATE_SIDE_KIND = 1031,
    IDC_RATE_SIDE_PERIOD = 11098,
    IDC_RATE_SIDE_CAPTION = 3147,
    IDC_RATE_SIDE_LIST = 11002,
    IDC_CURRENCIES_BASE_NOTE = 1083, // in place of the rates when the base currency is selected
    IDD_RATE = 567,
    IDC_RATE_CAPTION = 11064,
    IDC_RATE_DATE = 1031,
    IDC_RATE_VALUE = 11003,
    IDD_CURRENCY = 568,
    IDC_CURRENCY_CODE = 1037,
    IDC_CURRENCY_SHORT_NAME = 1045,
    IDC_CURRENCY_FULL_NAME = 1046,
    IDC_CURRENCY_RATE_LABEL = 11064, // "Rate: %s per", the denomination and the unit it is of
    IDC_CURRENCY_DENOM = 1031,
    IDC_CURRENCY_RATE_UNIT = 1083,
    IDC_CURRENCY_REVERSE = 11039,
    IDC_CURRENCY_BASE_NOTE = 11065, // in place of the rate for the base currency
    IDC_CURRENCY_FORMAT = 1051, // the buttons that open the display format and the words for amounts
    IDC_CURRENCY_WORDS = 3032,
    IDD_CURRENCY_SPELL = 569,
    // The whole and the fractional unit: gender, two notes on the forms, and the forms for one,
    // for two to four and for five and more.
    // The selectors as the spelling of amounts reads them: 0 feminine, 1 masculine; the word
    // forms in the order they are stored: for 5 and more, for 1, for 2 to 4.
    IDC_CURRENCY_SPELL_WHOLE_FEMININE = 11008,
    IDC_CURRENCY_SPELL_WHOLE_MASCULINE = 11009,
    IDC_CURRENCY_SPELL_WHOLE_NOTE_1 = 3048,
    IDC_CURRENCY_SPELL_WHOLE_NOTE_2 = 3049,
    IDC_CURRENCY_SPELL_WHOLE_MANY = 3042,
    IDC_CURRENCY_SPELL_WHOLE_ONE = 3040,
    IDC_CURRENCY_SPELL_WHOLE_FEW = 3041,
    IDC_CURRENCY_SPELL_FRACTION_FEMININE = 3046,
    IDC_CURRENCY_SPELL_FRACTION_MASCULINE = 3047,
    IDC_CURRENCY_SPELL_FRACTION_NOTE_1 = 3050,
    IDC_CURRENCY_SPELL_FRACTION_NOTE_2 = 3051,
    IDC_CURRENCY_SPELL_FRACTION_MANY = 3045,
    IDC_CURRENCY_SPELL_FRACTION_ONE = 3043,
    IDC_CURRENCY_SPELL_FRACTION_FEW = 3044,
    IDD_RATE_KINDS = 570,
    IDD_RATE_KIND = 571,
    IDC_RATE_KIND_NAME = 1045,
    IDC_RATE_KIND_MEMO = 3008,
    IDC_RATE_KIND_DEFAULT = 11040,
    IDD_SMALL_CURRENCY = 572,
    ID_CURRENCIES_COMMAND = 30805,
};

// A currency and a rate chosen in the currencies dialog.
struct RateChoice {
    long currencyId = 1;
    long rateKindId = 0;
    COleCurrency rate;
    short period = -1; // the period to show; -1 keeps the remembered one
};

// The words of a currency for amounts in words: for the whole and the fractional unit, which
// numeral form pattern applies (0 or 1) and three word forms. Stored as eight tab-separated
// fields; an empty form is written "_", and each form is one word.
struct CurrencySpell {
    int wholeSelector = 0;
    std::array<QString, 3> whole;
    int fractionSelector = 0;
    std::array<QString, 3> fraction;

    static CurrencySpell Parse(const QString& text);
    QString ToText() const;
};

class CCurrencySpellDialog : public CHCDialog {
public:
    CCurrencySpellDialog() : CHCDialog(IDD_CURRENCY_SPELL) {}
    QString m_strText;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelector() { showSamples(); }

private:
    void showSamples();
};

class CSingleCurrencyDialog : public CHCDialog {
public:
    CSingleCurrencyDialog();
    ~CSingleCurrencyDialog() override;

    long m_nID = 0; // 0 for a new currency
    QString m_strCode, m_strShortName, m_strFullName, m_strSpell;
    int m_nDenom = 0; // index into 1, 10, 100, 1000, 10000; -1 none
    int m_bReverse = 0;
    DWORD m_pattern;
    // Writes what the dialog holds; false keeps the dialog open (the reason was shown).
    std::function<bool(CSingleCurrencyDialog&)> m_save;

    static int DenomIndex(long denom);
    static long DenomOfIndex(int index); // 1 outside the table

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnReverse();
    void OnSpell();
    void OnPattern();

private:
    void showRateLabel();
    void showSample();
    void enableOk();
    QString m_strRateLabel;
};

class CRateDialog : public CHCDialog {
public:
    CRateDialog();
    ~CRateDialog() override;

    long m_nCurrencyID = 1;
    COleDateTime m_date; // today when not given
    COleCurrency m_rate;
    std::function<bool(CRateDialog&)> m_save;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<CDateCombo> m_dateCombo;
};

// The rates of one currency as a dialog shows them: the rate kind box, the period box, the list
// and the add, change and delete commands, over a rate list that keeps the rates by id.
class CRateSide {
public:
    void Attach(CWnd* dialog);
    // Fills the rate kind box: the default kind marked "*", the given kind selected, else the
    // remembered one, else the first.
    void FillKinds(long kindId);
    long SelectedKind() const;
    void Fill(long currencyId);
    void Add();
    void Edit();
    void Delete();
    long SelectedRate() const;
    // The chosen rate: kind and value of the selected row; false without one.
    bool Chosen(long& kindId, COleCurrency& rate) const;
    QTreeWidget* list() const;

private:
    void showRows();
    bool rateDialog(COleDateTime& date, COleCurrency& value);
    CWnd* m_dlg = nullptr;
    long m_currency = 0;
    CRateList m_rates;
};

class CCurrenciesDialog : public CRefListDialog {
public:
    CCurrenciesDialog() : CRefListDialog(IDD_CURRENCIES) {}

    long m_nCurrencyID = 1;
    long m_nRateKindID = 0;
    COleCurrency m_rate;

    static void ShowDialog();
    static bool SelectCurrency(RateChoice& choice);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNewCurrency();
    void OnEditCurrency();
    void OnDeleteCurrency();
    void OnRateKinds();
    CRateSide& Rates() { return m_rates; }

protected:
    DECLARE_MESSAGE_MAP()
    UINT EditCommand() const override { return 30104; }
    void OnRateSelection() { UpdateControls(); }
    void OnAddRate();
    void OnEditRate() { m_rates.Edit(); }
    void OnDeleteRate() { m_rates.Delete(); }
    void OnFilter();

private:
    void fill();
    void updateRateSide();
    QStringList rowTexts(long id) const;
    CRateSide m_rates;
    long m_shownCurrency = -1;
};

// The rate history of one currency, to choose a rate of a kind.
class CRatesDialog : public CHCDialog {
public:
    CRatesDialog() : CHCDialog(IDD_RATES) {}
    RateChoice m_choice;

    // Runs the history for the choice's currency and kind (a period other than -1 becomes the
    // remembered one); true and the kind and rate after OK.
    static bool ShowForCurrency(RateChoice& choice);

    BOOL OnInitDialog() override;
    void OnOK() override;
    CRateSide& Rates() { return m_rates; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnAdd()
    {
        m_rates.Add();
        updateControls();
    }
    void OnEdit() { m_rates.Edit(); }
    void OnDelete()
    {
        m_rates.Delete();
        updateControls();
    }
    void OnFilter()
    {
        m_rates.Fill(m_choice.currencyId);
        updateControls();
    }
    void updateControls();

private:
    CRateSide m_rates;
};

class CRateSingleDialog : public CHCDialog {
public:
    CRateSingleDialog() : CHCDialog(IDD_RATE_KIND) {}
    long m_nID = 0;
    QString m_strName, m_strMemo;
    int m_bDefault = 0;
    std::function<bool(CRateSingleDialog&)> m_save;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDefault();
};

class CRateSetupDialog : public CRefListDialog {
public:
    CRateSetupDialog() : CRefListDialog(IDD_RATE_KINDS) {}

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();
    bool m_bChanged = false;

protected:
    DECLARE_MESSAGE_MAP()
    void OnListDoubleClick() override { PostMessage(WM_COMMAND, 30107); }
    // Once a kind was written the dialog only closes: Escape too ends it as its Close button.
    void OnCancel() override;

private:
    void changed();
    void markDefault(int row);
};

class CSmallCurrencyDialog : public CRefListDialog {
public:
    CSmallCurrencyDialog() : CRefListDialog(IDD_SMALL_CURRENCY) {}
    long m_nCurrencyID = 1;
    bool m_bNoBase = false;

    static bool SelectCurrency(long& id, bool leaveOutBase);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
};

// The three texts of a currency row: code, short name, full name ("???" for a missing record).
QStringList CurrencyRowTexts(long id);
// Every currency id, the base currency first; without it when asked.
std::vector<LONG> CurrencyIdsBaseFirst(bool leaveOutBase);
