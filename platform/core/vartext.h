#pragma once
// Internal: number and date text of the conversions, in the conventions of a locale.
// Used by the conversion code and by COleDateTime / COleCurrency; not a public API.

#include "platform/core/variant.h"

#include <QString>
#include <string>

namespace zem::vartext {

// A number read from text: value = (negative ? -1 : 1) * digits * 10^exponent.
struct ParsedNumber {
    bool negative = false;
    std::string digits; // decimal digits without leading zeros ("" is zero)
    int exponent = 0;
};

// S_OK, DISP_E_TYPEMISMATCH (not a number) or DISP_E_OVERFLOW (exponent beyond reason).
HRESULT parseNumber(const QString& text, LCID lcid, ParsedNumber* out);
// The nearest double; DISP_E_OVERFLOW beyond the double range.
HRESULT toDouble(const ParsedNumber& number, double* out);
// Exact ten-thousandths, the fifth decimal rounded half to even; DISP_E_OVERFLOW.
HRESULT toCurrency(const ParsedNumber& number, LONGLONG* out);

QString formatDouble(double value, int significantDigits, LCID lcid);
QString formatCurrency(LONGLONG count, LCID lcid);
QString formatDate(DATE date, ULONG flags, LCID lcid); // empty when out of range
HRESULT parseDate(const QString& text, LCID lcid, ULONG flags, DATE* out);

// "True"/"False" (or the locale's words with VARIANT_LOCALBOOL).
QString boolText(bool value, LCID lcid, bool localWords);
// 1 true, 0 false, -1 not a boolean word.
int parseBoolWord(const QString& text, LCID lcid);

} // namespace zem::vartext
