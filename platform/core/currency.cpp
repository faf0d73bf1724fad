/*
 * Keeps money as a count of ten-thousandths plus a status, and does its arithmetic, conversions
 * and text. Doubles, variants and text come in through the OLE Automation conversion functions,
 * and a failed conversion turns into the invalid status. Addition and subtraction first settle the
 * status with combine, then compute with an overflow check and build the result through fromCount.
 * The compound operators reuse the plain ones, so the status and overflow rules stand in one
 * place.
 */
#include "platform/core/currency.h"

#include <limits>

namespace {
COleCurrency makeInvalid()
{
    COleCurrency c;
    c.m_status = COleCurrency::invalid;
    return c;
}

// The status of a result from two operands: any invalid wins, then null.
COleCurrency::CurrencyStatus combine(COleCurrency::CurrencyStatus a, COleCurrency::CurrencyStatus b)
{
    // Invalid is tested before null, so invalid plus null gives invalid.
    if (a == COleCurrency::invalid || b == COleCurrency::invalid)
        return COleCurrency::invalid;
    if (a == COleCurrency::null || b == COleCurrency::null)
        return COleCurrency::null;
    return COleCurrency::valid;
}

// Drops the count unless the status is valid. Equality compares count and status, so null results
// must all carry 0 to equal each other.
COleCurrency fromCount(LONGLONG count, COleCurrency::CurrencyStatus status)
{
    COleCurrency c;
    c.m_cur.int64 = status == COleCurrency::valid ? count : 0;
    c.m_status = status;
    return c;
}
} // namespace

COleCurrency::COleCurrency() : m_status(valid)
{
    m_cur.int64 = 0;
}

COleCurrency::COleCurrency(CY cySrc) : m_cur(cySrc), m_status(valid) {}

COleCurrency::COleCurrency(const VARIANT& varSrc) : m_status(valid)
{
    m_cur.int64 = 0;
    *this = varSrc;
}

COleCurrency::COleCurrency(LONG nUnits, LONG nFractionalUnits) : m_status(valid)
{
    m_cur.int64 = 0;
    SetCurrency(nUnits, nFractionalUnits);
}

COleCurrency COleCurrency::FromDouble(double value)
{
    CY cy;
    // Fails when the value does not fit the 64-bit count; the amount is then invalid with count 0.
    if (FAILED(VarCyFromR8(value, &cy)))
        return makeInvalid();
    return COleCurrency(cy);
}

double COleCurrency::ToDouble() const
{
    // Stays 0 if the conversion fails. The status is not consulted, so a caller that cares must
    // check it first.
    double d = 0;
    VarR8FromCy(m_cur, &d);
    return d;
}

COleCurrency COleCurrency::FromInt64(LONGLONG count)
{
    return fromCount(count, valid);
}

// The signs are independent and the fraction may exceed one unit: (1, -2500) gives 7500, which is
// 0.75, and (-1, -2500) gives -12500, which is -1.25.
void COleCurrency::SetCurrency(LONG nUnits, LONG nFractionalUnits)
{
    // Both parts fit easily: |units| * 10000 + |fraction| stays far inside 64 bits.
    m_cur.int64 = static_cast<LONGLONG>(nUnits) * CY_SCALE + nFractionalUnits;
    m_status = valid;
}

QString COleCurrency::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status == null)
        return QString();
    if (m_status != valid)
        return QStringLiteral("Invalid currency");
    BSTR text = nullptr;
    if (FAILED(VarBstrFromCy(m_cur, lcid, dwFlags, &text)))
        return QStringLiteral("Invalid currency");
    QString result = BstrToQString(text);
    // VarBstrFromCy hands over ownership of the string, so it is freed once its text is copied.
    SysFreeString(text);
    return result;
}

bool COleCurrency::ParseCurrency(const QString& text, DWORD dwFlags, LCID lcid)
{
    // Parsed into a local, so the member takes the new amount only after success.
    CY cy;
    if (FAILED(VarCyFromStr(reinterpret_cast<LPCOLESTR>(text.utf16()), lcid, dwFlags, &cy))) {
        m_cur.int64 = 0;
        m_status = invalid;
        return false;
    }
    m_cur = cy;
    m_status = valid;
    return true;
}

COleCurrency& COleCurrency::operator=(CY cySrc)
{
    m_cur = cySrc;
    m_status = valid;
    return *this;
}

COleCurrency& COleCurrency::operator=(const VARIANT& varSrc)
{
    // An amount already in currency form is copied as it is; other types go through the conversion
    // below.
    if (varSrc.vt == VT_CY)
        return *this = varSrc.cyVal;
    VARIANT converted;
    // VariantChangeType clears its destination before writing, so that must be an initialised
    // variant.
    VariantInit(&converted);
    if (SUCCEEDED(VariantChangeType(&converted, &varSrc, 0, VT_CY))) {
        *this = converted.cyVal;
    } else {
        m_cur.int64 = 0;
        m_status = invalid;
    }
    VariantClear(&converted);
    return *this;
}

bool COleCurrency::operator==(const COleCurrency& other) const
{
    return m_status == other.m_status && m_cur.int64 == other.m_cur.int64;
}
bool COleCurrency::operator!=(const COleCurrency& other) const
{
    return !(*this == other);
}
// The four ordering operators look at the count alone: a null amount with count 0 orders like a
// valid zero, though == tells them apart.
bool COleCurrency::operator<(const COleCurrency& other) const
{
    return m_cur.int64 < other.m_cur.int64;
}
bool COleCurrency::operator>(const COleCurrency& other) const
{
    return m_cur.int64 > other.m_cur.int64;
}
bool COleCurrency::operator<=(const COleCurrency& other) const
{
    return m_cur.int64 <= other.m_cur.int64;
}
bool COleCurrency::operator>=(const COleCurrency& other) const
{
    return m_cur.int64 >= other.m_cur.int64;
}

COleCurrency COleCurrency::operator+(const COleCurrency& other) const
{
    const auto status = combine(m_status, other.m_status);
    LONGLONG sum = 0;
    // The builtin reports overflow instead of running into undefined signed arithmetic. It is
    // skipped unless both operands are valid; sum then stays 0.
    if (status == valid && __builtin_add_overflow(m_cur.int64, other.m_cur.int64, &sum))
        return makeInvalid();
    return fromCount(sum, status);
}

COleCurrency COleCurrency::operator-(const COleCurrency& other) const
{
    const auto status = combine(m_status, other.m_status);
    LONGLONG difference = 0;
    if (status == valid && __builtin_sub_overflow(m_cur.int64, other.m_cur.int64, &difference))
        return makeInvalid();
    return fromCount(difference, status);
}

COleCurrency& COleCurrency::operator+=(const COleCurrency& other)
{
    return *this = *this + other;
}
COleCurrency& COleCurrency::operator-=(const COleCurrency& other)
{
    return *this = *this - other;
}

COleCurrency COleCurrency::operator-() const
{
    if (m_status != valid)
        return fromCount(0, m_status);
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
    if (m_cur.int64 == std::numeric_limits<LONGLONG>::min())
        return makeInvalid();
    return fromCount(-m_cur.int64, valid);
}

COleCurrency COleCurrency::operator*(LONG nOperand) const
{
    if (m_status != valid)
        return fromCount(0, m_status);
    LONGLONG product = 0;
    if (__builtin_mul_overflow(m_cur.int64, static_cast<LONGLONG>(nOperand), &product))
        return makeInvalid();
    return fromCount(product, valid);
}

COleCurrency COleCurrency::operator/(LONG nOperand) const
{
    if (m_status != valid)
        return fromCount(0, m_status);
    // Besides zero, the smallest count divided by -1 is ruled out, as its quotient exceeds the
    // range. Otherwise -5 / 2 gives -2 ten-thousandths.
    if (nOperand == 0 || (nOperand == -1 && m_cur.int64 == std::numeric_limits<LONGLONG>::min()))
        return makeInvalid();
    return fromCount(m_cur.int64 / nOperand, valid);
}

COleCurrency& COleCurrency::operator*=(LONG nOperand)
{
    return *this = *this * nOperand;
}
COleCurrency& COleCurrency::operator/=(LONG nOperand)
{
    return *this = *this / nOperand;
}
