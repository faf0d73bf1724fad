#pragma once
// Money: a signed 64-bit count of ten-thousandths with a status. Arithmetic is exact on
// the count; a result that leaves the 64-bit range makes the status invalid. Money never
// passes through a double except in the explicit conversions.

#include "platform/core/variant.h"

#include <QString>

inline constexpr LONGLONG CY_SCALE = 10000;

class COleCurrency {
public:
    enum CurrencyStatus { valid = 0, invalid = 1, null = 2 };

    COleCurrency(); // valid, 0
    COleCurrency(CY cySrc);
    COleCurrency(const VARIANT& varSrc); // converted as VariantChangeType to VT_CY
    COleCurrency(LONG nUnits, LONG nFractionalUnits);

    // From/to double with the automation rounding (half to even at the fourth decimal).
    static COleCurrency FromDouble(double value);
    double ToDouble() const;
    static COleCurrency FromInt64(LONGLONG count); // count of ten-thousandths

    CurrencyStatus GetStatus() const { return m_status; }
    void SetStatus(CurrencyStatus status) { m_status = status; }
    // nUnits whole units, nFractionalUnits ten-thousandths (sign taken from each).
    void SetCurrency(LONG nUnits, LONG nFractionalUnits);
    operator CY() const { return m_cur; }

    // Text in the locale as VariantChangeType to text makes it ("1234.5", "-0.0001");
    // "" for a null amount, "Invalid currency" for an invalid one.
    QString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;
    // Text in the locale as VariantChangeType from text reads it (decimal separator of
    // the locale, thousands separators, sign, currency symbol). False, 0 and status
    // invalid on text that is not an amount, the empty text included.
    bool ParseCurrency(const QString& text, DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT);

    COleCurrency& operator=(CY cySrc);
    COleCurrency& operator=(const VARIANT& varSrc);

    bool operator==(const COleCurrency& other) const;
    bool operator!=(const COleCurrency& other) const;
    bool operator<(const COleCurrency& other) const;
    bool operator>(const COleCurrency& other) const;
    bool operator<=(const COleCurrency& other) const;
    bool operator>=(const COleCurrency& other) const;

    COleCurrency operator+(const COleCurrency& other) const;
    COleCurrency operator-(const COleCurrency& other) const;
    COleCurrency& operator+=(const COleCurrency& other);
    COleCurrency& operator-=(const COleCurrency& other);
    COleCurrency operator-() const;
    // By an integer: exact; division truncates towards zero, by 0 gives invalid.
    COleCurrency operator*(LONG nOperand) const;
    COleCurrency operator/(LONG nOperand) const;
    COleCurrency& operator*=(LONG nOperand);
    COleCurrency& operator/=(LONG nOperand);

    CY m_cur;
    CurrencyStatus m_status;
};
