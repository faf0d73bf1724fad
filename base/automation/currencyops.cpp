/*
 * Arithmetic on the 64-bit counts of ten-thousandths behind money values, where a product or
 * quotient that does not fit gets an invalid status instead of a wrapped number.
 */
#include "base/automation/currencyops.h"

#include "platform/core/olevariant.h"

COleCurrency operator*(const COleCurrency& a, const COleCurrency& b)
{
    COleCurrency result;
    LONGLONG product = 0;
    // A null amount counts as 0, as the callers expect of an empty quantity or
    // price; an invalid one carries its error on.
    auto count = [](const COleCurrency& c) { return c.GetStatus() == COleCurrency::null ? 0 : c.m_cur.int64; };
    if (a.GetStatus() == COleCurrency::invalid || b.GetStatus() == COleCurrency::invalid
        || __builtin_mul_overflow(count(a), count(b), &product)) {
        result.SetStatus(COleCurrency::invalid);
        return result;
    }
    // Each count carries the factor 10000, so the product carries it twice and one is divided out:
    // 30000 x 25000 = 750000000 gives 75000, which is 7.5.
    result.m_cur.int64 = product / CY_SCALE; // C++ division truncates toward zero
    return result;
}

COleCurrency operator/(const COleCurrency& a, const COleCurrency& b)
{
    COleCurrency result;
    double x = 0, y = 0;
    if (FAILED(VarR8FromCy(a.m_cur, &x)) || FAILED(VarR8FromCy(b.m_cur, &y))) {
        result.SetStatus(COleCurrency::invalid);
        return result;
    }
    COleVariant quotient(x / y);
    COleVariant money;
    // A zero divisor is left to this step: x / y is then an infinity or a NaN, which the
    // conversion refuses.
    if (FAILED(VariantChangeType(&money, &quotient, 0, VT_CY))) {
        result.SetStatus(COleCurrency::invalid);
        return result;
    }
    result.m_cur = money.cyVal;
    return result;
}

void extCollapseCurrency(COleCurrency& debit, COleCurrency& credit)
{
    COleCurrency d = debit - credit;
    if (d.m_cur.int64 < 0) {
        credit = -d;
        debit.m_cur.int64 = 0;
    } else {
        debit = d;
        credit.m_cur.int64 = 0;
    }
}
