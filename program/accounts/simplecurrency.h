#pragma once
// A transaction's one foreign currency in simple-currency mode: the user picks the currency and
// edits any two of the sum in the base currency, the amount in the currency and the rate; the
// dialog works out the third. The rate can be locked, then it follows sum and amount.

#include "platform/core/currency.h"
#include "program/accounts/reflist.h"

#include <memory>

class CEditWithDots;
class QLineEdit;

enum : UINT {
    IDD_SIMPLE_CURRENCY = 446,
    IDC_SIMPLE_CURRENCY_CURRENCY = 3054, // the currency, with dots that pick one
    IDC_SIMPLE_CURRENCY_SUM = 11005, // the sum in the base currency, and the base currency's name
    IDC_SIMPLE_CURRENCY_BASE_NAME = 11064,
    IDC_SIMPLE_CURRENCY_AMOUNT = 11003,
    IDC_SIMPLE_CURRENCY_RATE = 11006, // the rate, and what it is of
    IDC_SIMPLE_CURRENCY_RATE_CAPTION = 11065,
    IDC_SIMPLE_CURRENCY_LOCK = 11040, // the rate follows sum and amount
};

// The three figures of a currency of Denom units, ordinary or reversed (the rate given as
// currency per base units): products of amounts drop decimals past the fourth, quotients of
// amounts go through a double, and a quotient by 0 gives 0.
struct SimpleCurrencyMath {
    long denom = 1;
    bool reverse = false;

    COleCurrency Sum(const COleCurrency& amount, const COleCurrency& rate) const;
    COleCurrency Amount(const COleCurrency& sum, const COleCurrency& rate) const;
    COleCurrency Rate(const COleCurrency& sum, const COleCurrency& amount) const;
};

class CSimpleCurrencyDialog : public CHCDialog {
public:
    CSimpleCurrencyDialog();
    ~CSimpleCurrencyDialog() override;

    long m_nCurrencyID = 0; // 0 none, 1 the base currency, else a foreign one
    COleCurrency m_sum, m_amount, m_rate;
    // Kept in the context: the rate follows sum and amount while it is set.
    static bool& LockRate();

    BOOL OnInitDialog() override;
    void OnOK() override;

    // What leaving a field after typing does (also the tests' way in).
    void TakeCurrencyText();
    void ChooseCurrency(long id);
    void TakeSum();
    void TakeAmount();
    void TakeRate();
    void SetLockRate(bool on);

protected:
    DECLARE_MESSAGE_MAP()
    void OnCurrencyDots();
    void OnCurrencyTake() { TakeCurrencyText(); }
    void OnLock();

private:
    bool foreign() const { return m_nCurrencyID != 0 && m_nCurrencyID != 1; }
    SimpleCurrencyMath math() const;
    QLineEdit* edit(int id) const;
    void showSum();
    void showAmount();
    void showRate();
    void updateControls();
    bool readField(int id, COleCurrency& value);
    std::unique_ptr<CEditWithDots> m_currency;
};
