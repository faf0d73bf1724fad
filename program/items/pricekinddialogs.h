#pragma once
// The price kinds in dialogs: the list of kinds, to keep them (the frame's command) or to pick
// one (scripts, parameters, price lists), and the dialog of one kind.

#include "program/accounts/reflist.h"

#include <functional>
#include <memory>
#include <vector>

class CEditWithDots;

enum : UINT {
    IDD_PRICE_KINDS = 596,
    IDD_PRICE_KIND = 597,
    IDC_PRICE_KINDS_LIST = 11000,
    IDC_PRICE_KIND_NAME = 1045, // one kind's name, currency, unit, tag and memo
    IDC_PRICE_KIND_CURRENCY = 3029,
    IDC_PRICE_KIND_UNIT = 3028,
    IDC_PRICE_KIND_TAG = 1036,
    IDC_PRICE_KIND_MEMO = 3008,
    ID_PRICE_KINDS_COMMAND = 31062,
};

class CPriceKindSingleDlg : public CHCDialog {
public:
    CPriceKindSingleDlg();
    ~CPriceKindSingleDlg() override;

    long m_nID = 0; // 0 for a new kind
    QString m_strName, m_strMemo, m_strTag;
    long m_nCurrencyID = 1;
    long m_nUnitID = 0;
    std::function<bool(CPriceKindSingleDlg&)> m_save;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The currency or the unit typed into its field: a match is taken, no match keeps the focus.
    void TakeCurrencyText();
    void TakeUnitText();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCurrencyDots();
    void OnCurrencyTake() { TakeCurrencyText(); }
    void OnUnitTake() { TakeUnitText(); }
    void OnUnitDots();

private:
    void showCurrency();
    void showUnit();
    void enableOk();
    std::unique_ptr<CEditWithDots> m_currency, m_unit;
};

class CPriceKindDialog : public CRefListDialog {
public:
    CPriceKindDialog() : CRefListDialog(IDD_PRICE_KINDS) {}

    long m_nKindID = 0; // in: the kind to select; out: the kind picked
    long m_nCurrencyID = 0; // out: its currency
    QString m_strKindName; // out: its name
    QString m_strCaption; // replaces the title when not empty
    std::vector<long> m_excluded; // kinds that cannot be picked (already in a price list)
    bool m_bChanged = false;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void changed();
    QStringList rowTexts(long id) const;
};

// The frame's command: the kinds to keep them; tells the windows when anything changed.
void ShowPriceKindsDialog();
// The kinds in selection mode with the caption (none for an empty text); true and the kind after OK.
bool SelectPriceKind(const QString& caption, long& kindId);
// Registers the frame's command 31062, enabled while a book is open.
void RegisterPriceKindsCommand();
