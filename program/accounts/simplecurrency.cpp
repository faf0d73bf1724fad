/*
 * Converts between a sum in the base currency, an amount in a foreign currency and the rate
 * between them. SimpleCurrencyMath holds the three formulas; the dialog keeps the three figures
 * and, when one is changed, works out another from the remaining two. While the lock is on, the
 * rate field cannot be edited and the rate is what gets recalculated; otherwise the sum or the
 * amount follows. Typed text enters through readField, which reports only real changes, and OnOK
 * takes whatever is still pending.
 */
#include "program/accounts/simplecurrency.h"

#include "base/controls/editdots.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/ui/wnd.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/accounts/rates.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

namespace {

// Currency values are integers counting ten-thousandths, so 1.5 is 15000. Any status but valid
// counts as 0.
LONGLONG scaled(const COleCurrency& c)
{
    return c.GetStatus() == COleCurrency::valid ? CY(c).int64 : 0;
}

COleCurrency product(const COleCurrency& a, const COleCurrency& b)
{
    // Both factors carry the scale, so it is divided out once: 2.5 times 4 is 25000 * 40000 /
    // 10000 = 100000, which is 10. The product before the division can exceed 64 bits, hence
    // __int128. Further decimals are cut off, not rounded.
    return COleCurrency::FromInt64(LONGLONG((__int128(scaled(a)) * scaled(b)) / CY_SCALE));
}

COleCurrency quotient(const COleCurrency& a, const COleCurrency& b)
{
    // A zero divisor gives a default value instead of a division by zero, for instance when the
    // rate is asked for while the amount is still 0.
    if (scaled(b) == 0)
        return COleCurrency();
    // The two scales cancel out, so the ratio is already the plain number that FromDouble expects.
    return COleCurrency::FromDouble(double(scaled(a)) / double(scaled(b)));
}

COleCurrency times(const COleCurrency& a, long n)
{
    // The factor is a plain integer, so unlike in product no scale has to be divided out.
    return COleCurrency::FromInt64(scaled(a) * n);
}

COleCurrency divided(const COleCurrency& a, long n)
{
    return n ? COleCurrency::FromInt64(scaled(a) / n) : COleCurrency();
}

// Shows a field in the editor's plain form while it has the focus.
class EditorForm : public QObject {
public:
    explicit EditorForm(std::function<void(QLineEdit*)> onFocus) : m_onFocus(std::move(onFocus)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* e = qobject_cast<QLineEdit*>(watched))
                m_onFocus(e);
        // The event is passed on, so the field still receives the focus in the usual way.
        return false;
    }

private:
    std::function<void(QLineEdit*)> m_onFocus;
};

} // namespace

// ---- the figures -----------------------------------------------------------------------------------

COleCurrency SimpleCurrencyMath::Sum(const COleCurrency& amount, const COleCurrency& rate) const
{
    // The rate is for denom units. With denom 100 and rate 30, an amount of 200 gives 200 * 30 /
    // 100 = 60. Reversed, the rate counts foreign units for the base currency: with denom 1 and
    // rate 4, an amount of 200 gives 50. Dividing last keeps more decimals.
    return reverse ? quotient(times(amount, denom), rate) : divided(product(amount, rate), denom);
}

COleCurrency SimpleCurrencyMath::Amount(const COleCurrency& sum, const COleCurrency& rate) const
{
    // The inverse of Sum: 60 * 100 / 30 = 200, or reversed 50 * 4 / 1 = 200.
    return reverse ? divided(product(sum, rate), denom) : quotient(times(sum, denom), rate);
}

COleCurrency SimpleCurrencyMath::Rate(const COleCurrency& sum, const COleCurrency& amount) const
{
    // Solves the same relation for the rate: 60 * 100 / 200 = 30, or reversed 200 * 1 / 50 = 4.
    return reverse ? quotient(times(amount, denom), sum) : quotient(times(sum, denom), amount);
}

// ---- the dialog ------------------------------------------------------------------------------------

namespace {

struct SimpleCurrencyLock {
    bool locked = false;
};

} // namespace

// Returns a reference, through which SetLockRate writes. The flag lives in zemState rather than in
// the dialog, so OnInitDialog has to bring the check box into line with it.
bool& CSimpleCurrencyDialog::LockRate()
{
    return zemState<SimpleCurrencyLock>().locked;
}

BEGIN_MESSAGE_MAP(CSimpleCurrencyDialog, CHCDialog)
ON_CONTROL(EN_DOTS_BUTTON, IDC_SIMPLE_CURRENCY_CURRENCY, OnCurrencyDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_SIMPLE_CURRENCY_CURRENCY, OnCurrencyTake)
ON_BN_CLICKED(IDC_SIMPLE_CURRENCY_LOCK, OnLock)
END_MESSAGE_MAP()

CSimpleCurrencyDialog::CSimpleCurrencyDialog()
    : CHCDialog(IDD_SIMPLE_CURRENCY), m_currency(std::make_unique<CEditWithDots>())
{}
CSimpleCurrencyDialog::~CSimpleCurrencyDialog() = default;

SimpleCurrencyMath CSimpleCurrencyDialog::math() const
{
    // A currency missing from the cache counts as Denom 1, not reversed.
    const CCurrencyImpl* record = CCurrencyHash::GetCurrency(m_nCurrencyID);
    // A denom of zero or less also becomes 1, so the formulas do not divide by it.
    return {record && record->m_denom > 0 ? record->m_denom : 1, record && record->IsReverse()};
}

QLineEdit* CSimpleCurrencyDialog::edit(int id) const
{
    return qobject_cast<QLineEdit*>(GetDlgItemWidget(id));
}

BOOL CSimpleCurrencyDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_currency->SubclassDlgItem(IDC_SIMPLE_CURRENCY_CURRENCY, this);
    const CCurrencyImpl* base = CCurrencyHash::GetCurrency(kBaseCurrency);
    SetDlgItemText(IDC_SIMPLE_CURRENCY_BASE_NAME, base ? base->m_shortName : QStringLiteral("???"));
    if (foreign()) {
        const CCurrencyImpl* record = CCurrencyHash::GetCurrency(m_nCurrencyID);
        m_currency->edit()->setText(record ? record->m_shortName : QStringLiteral("???"));
        // The rate is worked out from the sum and amount handed in, not taken from the current
        // rate, so opening the dialog leaves the caller's figures alone.
        m_rate = math().Rate(m_sum, m_amount);
        showAmount();
        showRate();
    }
    showSum();
    if (auto* lock = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_SIMPLE_CURRENCY_LOCK)))
        lock->setChecked(LockRate());
    // Each figure shows its plain form while it is edited and is taken when it is left.
    auto* form = new EditorForm([this](QLineEdit* e) {
        const UINT id = e->property("zemCtrlId").toUInt();
        const COleCurrency& v = id == IDC_SIMPLE_CURRENCY_SUM      ? m_sum
                                : id == IDC_SIMPLE_CURRENCY_AMOUNT ? m_amount
                                                                   : m_rate;
        // The sum can be edited without a foreign currency, while the other two fields then stay
        // empty.
        if (id == IDC_SIMPLE_CURRENCY_SUM || foreign())
            e->setText(id == IDC_SIMPLE_CURRENCY_SUM ? extFormatSum(v, true) : CCrcPattern::FormatForEditor(v));
        e->selectAll();
        // Only typing after this point marks the field as modified, so entering and leaving it
        // changes no figure.
        e->setModified(false);
    });
    form->setParent(m_hWnd);
    for (UINT id : {IDC_SIMPLE_CURRENCY_SUM, IDC_SIMPLE_CURRENCY_AMOUNT, IDC_SIMPLE_CURRENCY_RATE})
        if (QLineEdit* e = edit(id)) {
            AfxInstallEventFilter(e, form);
            // Qt can emit editingFinished on Enter and again when the focus leaves. The second
            // call finds the modified flag cleared and only shows the value again.
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, id] {
                if (id == IDC_SIMPLE_CURRENCY_SUM)
                    TakeSum();
                else if (id == IDC_SIMPLE_CURRENCY_AMOUNT)
                    TakeAmount();
                else
                    TakeRate();
            });
        }
    updateControls();
    return TRUE;
}

void CSimpleCurrencyDialog::updateControls()
{
    const bool on = foreign();
    for (int id : {IDC_SIMPLE_CURRENCY_LOCK, IDC_SIMPLE_CURRENCY_AMOUNT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    // Editing the rate needs both a foreign currency and the lock being off.
    if (CWnd* w = GetDlgItem(IDC_SIMPLE_CURRENCY_RATE))
        w->EnableWindow(on && !LockRate());
    if (on) {
        SetDlgItemText(IDC_SIMPLE_CURRENCY_RATE_CAPTION,
                       FormatRateCaption(CCurrencyHash::GetCurrency(m_nCurrencyID),
                                         CCurrencyHash::GetCurrency(kBaseCurrency), false));
    } else {
        // Only the display is emptied here; the figures behind it are reset in TakeCurrencyText.
        SetDlgItemText(IDC_SIMPLE_CURRENCY_AMOUNT, QString());
        SetDlgItemText(IDC_SIMPLE_CURRENCY_RATE, QString());
        SetDlgItemText(IDC_SIMPLE_CURRENCY_RATE_CAPTION, QString());
    }
}

void CSimpleCurrencyDialog::showSum()
{
    SetDlgItemText(IDC_SIMPLE_CURRENCY_SUM, extFormatSum(m_sum, false));
}

void CSimpleCurrencyDialog::showAmount()
{
    SetDlgItemText(IDC_SIMPLE_CURRENCY_AMOUNT,
                   CCurrencyHash::FormatAmount(m_amount, CCurrencyHash::GetCurrency(m_nCurrencyID), false));
}

void CSimpleCurrencyDialog::showRate()
{
    SetDlgItemText(IDC_SIMPLE_CURRENCY_RATE,
                   CCurrencyHash::FormatAmount(m_rate, CCurrencyHash::GetCurrency(m_nCurrencyID), false));
}

// Returns true only when the user typed a different value, so callers recalculate only then. They
// show the field again in either case, which replaces rejected or unformatted text.
bool CSimpleCurrencyDialog::readField(int id, COleCurrency& value)
{
    QLineEdit* e = edit(id);
    if (!e || !e->isModified())
        return false;
    // Cleared even if the text is then rejected, so the same text is not parsed twice.
    e->setModified(false);
    const COleCurrency typed = CCrcPattern::ParseCurrency(e->text());
    // Text that is no amount is not taken for 0: the field shows its value again.
    if (typed.GetStatus() == COleCurrency::invalid || scaled(typed) == scaled(value))
        return false;
    value = typed;
    return true;
}

void CSimpleCurrencyDialog::TakeSum()
{
    if (readField(IDC_SIMPLE_CURRENCY_SUM, m_sum) && foreign()) {
        // With denom 1 and no reversal, changing the sum to 100 at rate 4 makes the amount 25.
        // With the lock on and an amount of 20, the amount stays and the rate becomes 5.
        if (LockRate()) {
            m_rate = math().Rate(m_sum, m_amount);
            showRate();
        } else {
            m_amount = math().Amount(m_sum, m_rate);
            showAmount();
        }
    }
    showSum();
}

void CSimpleCurrencyDialog::TakeAmount()
{
    if (!foreign())
        return;
    if (readField(IDC_SIMPLE_CURRENCY_AMOUNT, m_amount)) {
        // With the lock off it is the sum that follows a new amount; with it on, the sum stays and
        // the rate adapts.
        if (LockRate()) {
            m_rate = math().Rate(m_sum, m_amount);
            showRate();
        } else {
            m_sum = math().Sum(m_amount, m_rate);
            showSum();
        }
    }
    showAmount();
}

void CSimpleCurrencyDialog::TakeRate()
{
    // While locked, the rate is a result of the other two figures and is not read from its field.
    if (!foreign() || LockRate())
        return;
    if (readField(IDC_SIMPLE_CURRENCY_RATE, m_rate)) {
        // The amount is kept and the sum adapts, so a later change of the sum starts from this new
        // rate.
        m_sum = math().Sum(m_amount, m_rate);
        showSum();
    }
    showRate();
}

void CSimpleCurrencyDialog::TakeCurrencyText()
{
    QLineEdit* e = m_currency->edit();
    if (!e->isModified())
        return;
    e->setModified(false);
    const QString text = e->text().trimmed();
    // Emptying the field drops the foreign currency with its amount and rate, but keeps the sum.
    if (text.isEmpty()) {
        m_nCurrencyID = 0;
        m_amount = COleCurrency();
        m_rate = COleCurrency();
        updateControls();
        return;
    }
    // The base currency is no foreign currency: typing it changes nothing.
    const long id = CCurrencyHash::FindByCode(text, 1);
    // A code that is not found leaves the currency and the figures as they are.
    if (id != 0 && id != kBaseCurrency)
        ChooseCurrency(id);
}

void CSimpleCurrencyDialog::ChooseCurrency(long id)
{
    // Set first, because math, showRate, showAmount and updateControls all read the current
    // currency from it.
    m_nCurrencyID = id;
    CCurrencyImpl* record = CCurrencyHash::GetCurrency(id);
    m_currency->edit()->setText(record ? record->m_shortName : QStringLiteral("???"));
    m_currency->edit()->setModified(false);
    m_rate = CCurrencyHash::GetCurrentRate(record);
    showRate();
    // The sum is kept and the amount follows from the currency's current rate, whether or not the
    // lock is on.
    m_amount = math().Amount(m_sum, m_rate);
    showAmount();
    updateControls();
    if (QLineEdit* sum = edit(IDC_SIMPLE_CURRENCY_SUM))
        sum->setFocus();
}

void CSimpleCurrencyDialog::OnCurrencyDots()
{
    long id = foreign() ? m_nCurrencyID : 0;
    // The id goes in as the present choice and comes back as the new one; if the selection fails,
    // nothing changes.
    if (CSmallCurrencyDialog::SelectCurrency(id, true))
        ChooseCurrency(id);
}

void CSimpleCurrencyDialog::SetLockRate(bool on)
{
    LockRate() = on;
    if (auto* lock = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_SIMPLE_CURRENCY_LOCK)))
        lock->setChecked(on);
    // The rate field depends on the flag, so it is enabled or disabled again after the change.
    updateControls();
}

void CSimpleCurrencyDialog::OnLock()
{
    auto* lock = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_SIMPLE_CURRENCY_LOCK));
    // Without a lock button the rate counts as unlocked.
    SetLockRate(lock && lock->isChecked());
}

void CSimpleCurrencyDialog::OnOK()
{
    // Takes text that no field has handed over yet. The currency comes first because choosing one
    // replaces the rate and the amount. Fields already taken are no longer marked as modified, so
    // their figures are not recalculated.
    TakeCurrencyText();
    TakeSum();
    TakeAmount();
    TakeRate();
    CHCDialog::OnOK();
}
