#pragma once
// Number texts built from exact decimal digit strings, with every field of the format given
// by the caller, so that the result never depends on the user's regional settings.

#include <QString>
#include <QtGlobal>

struct NumberTextFormat {
    int decimals = 2; // digits after the separator (rounded, halves away from 0)
    bool grouping = false; // integer digits in groups of three
    QString decimalSeparator = QStringLiteral(".");
    QString thousandSeparator = QStringLiteral(" ");
    bool parentheses = false; // negative values as "(1.00)" instead of "-1.00"
};

// The exact digit string of a count of ten-thousandths: up to 28 digits, ".", 4 digits, with a
// leading "-" for negative counts (leading zeros are not significant).
QString CurrencyDigitString(qint64 count);

// The value of a double in plain decimal notation with 15 significant digits, as "%.15g"
// prints it but never with an exponent. Empty for infinities and NaN.
QString DoubleDecimalString(double x);

// Formats a plain decimal text ("-"? digits ("." digits)?). Empty when the text is not one.
QString FormatDecimalText(const QString& value, const NumberTextFormat& format);
