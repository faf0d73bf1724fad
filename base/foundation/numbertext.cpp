/*
 * Turns money counts and doubles into plain decimal digit strings and lays such strings out for
 * display. CurrencyDigitString and DoubleDecimalString make the text; FormatDecimalText then
 * rounds, groups and signs it. Rounding works on the characters, so no binary floating-point error
 * enters at that step. An empty string stands for failure and comes out of FormatDecimalText empty
 * again.
 */
#include "base/foundation/numbertext.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

QString CurrencyDigitString(qint64 count)
{
    const bool negative = count < 0;
    // Negating in unsigned arithmetic also covers the smallest qint64, whose magnitude does not
    // fit a qint64.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    QString digits = QString::number(magnitude).rightJustified(negative ? 31 : 32, QLatin1Char('0'));
    digits.insert(digits.size() - 4, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DoubleDecimalString(double x)
{
    if (!std::isfinite(x))
        return QString();
    char buf[64];
    // [-]d.ddddddddddddddde[+-]NN: the 15 significant digits that "%.15g" keeps.
    std::snprintf(buf, sizeof buf, "%.14e", x);
    QString text = QString::fromLatin1(buf);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const int e = text.indexOf(QLatin1Char('e'));
    const int exponent = text.mid(e + 1).toInt();
    QString digits = text.left(e);
    digits.remove(QLatin1Char('.'));
    // Place the point: digits holds d.ddd... times 10^exponent.
    QString out;
    const int pointAt = exponent + 1;
    // pointAt is the number of digits before the point: 1234.5 has exponent 3, so four; 0.00125
    // has exponent -3, so pointAt is -2 and two zeros follow "0.".
    if (pointAt <= 0)
        out = QStringLiteral("0.") + QString(-pointAt, QLatin1Char('0')) + digits;
    else if (pointAt >= digits.size())
        out = digits + QString(pointAt - digits.size(), QLatin1Char('0'));
    else
        out = digits.left(pointAt) + QLatin1Char('.') + digits.mid(pointAt);
    // Only zeros behind a point may go; those of 1e20 belong to the whole number.
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    if (negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FormatDecimalText(const QString& value, const NumberTextFormat& format)
{
    static const QRegularExpression shape(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = shape.match(value);
    // The expression also matches "", "-" and ".", so at least one digit is required separately.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()) || format.decimals < 0)
        return QString();
    const bool negative = !m.captured(1).isEmpty();
    QString whole = m.captured(2);
    QString fraction = m.captured(3);

    // Round to the wanted decimals, halves away from zero, on the digits themselves.
    if (fraction.size() > format.decimals) {
        const bool up = fraction.at(format.decimals) >= QLatin1Char('5');
        fraction.truncate(format.decimals);
        // The carry runs through whole and fraction as one number: 9.995 to two decimals gives
        // "999", then "000", then "1000", split again into "10" and "00".
        if (up) {
            QString all = whole + fraction;
            int i = all.size() - 1;
            for (; i >= 0; --i) {
                if (all[i] == QLatin1Char('9')) {
                    all[i] = QLatin1Char('0');
                } else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend(QLatin1Char('1'));
            whole = all.left(all.size() - format.decimals);
            fraction = all.right(format.decimals);
        }
    }
    fraction = fraction.leftJustified(format.decimals, QLatin1Char('0'));

    int first = 0;
    while (first < whole.size() - 1 && whole[first] == QLatin1Char('0'))
        ++first;
    whole = whole.mid(first);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (format.grouping) {
        // Going from right to left keeps the positions still to come valid: 1234567 gets its
        // separators at 4, then at 1.
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, format.thousandSeparator);
    }

    QString out = whole;
    if (format.decimals > 0)
        out += format.decimalSeparator + fraction;
    // The sign is decided after rounding, so -0.004 to two decimals is "0.00".
    const bool zero = !(whole + fraction).contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (negative && !zero)
        out = format.parentheses ? QLatin1Char('(') + out + QLatin1Char(')') : QLatin1Char('-') + out;
    return out;
}
