#include "base/foundation/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsPointMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('=');
}

// Leading white space and the sign; returns the position of the first character after them.
int SkipSign(const QString& text, bool& negative)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    negative = i < text.size() && text[i] == QLatin1Char('-');
    return negative ? i + 1 : i;
}

} // namespace

double extStringToDouble(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool negative = false;
    const int start = SkipSign(text, negative);

    // Which kind of mark is the decimal one: the kind of the last mark typed.
    bool decimalIsComma = false;
    for (int i = text.size() - 1; i >= start; --i) {
        if (text[i] == QLatin1Char(',') || IsPointMark(text[i])) {
            decimalIsComma = text[i] == QLatin1Char(',');
            break;
        }
    }
    std::string collected;
    for (int i = start; i < text.size() && collected.size() < 255; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            collected += static_cast<char>(c.unicode());
        else if ((c == QLatin1Char(',')) == decimalIsComma && (c == QLatin1Char(',') || IsPointMark(c)))
            collected += '.';
    }
    double value = 0;
    const char* begin = collected.data();
    std::from_chars(begin, begin + collected.size(), value, std::chars_format::fixed);
    return negative ? -value : value;
}

LONG extStringToLong(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool negative = false;
    int i = SkipSign(text, negative);
    qint64 value = 0;
    for (int n = 0; i < text.size() && n < 255; ++i, ++n) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = qMin<qint64>(value * 10 + (c.unicode() - '0'), qint64(1) << 32);
    }
    if (negative)
        value = -value;
    const qint64 low = std::numeric_limits<LONG>::min();
    const qint64 high = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(qBound(low, value, high));
}

double extRoundDouble(double value, double step)
{
    if (value < 0)
        return -extRoundDouble(-value, step);
    if (step <= 0)
        return value;
    if (step < 1) {
        // A value whose hundredfold overflows has no digits left at the step's scale.
        if (!std::isfinite(value * 100))
            return value;
        return extRoundDouble(value * 100, step * 100) / 100;
    }
    const double r = std::fmod(value, step);
    double result = value - r;
    if (r + 0.0000001 - step / 2 >= 0)
        result += step;
    return result;
}

COleCurrency extRoundCurrency(const COleCurrency& amount, const COleCurrency& step)
{
    const qint64 s = step.m_cur.int64;
    const qint64 a = amount.m_cur.int64;
    if (s <= 0 || amount.GetStatus() != COleCurrency::valid)
        return amount;
    if (a < 0) {
        if (a == std::numeric_limits<qint64>::min()) {
            COleCurrency bad;
            bad.SetStatus(COleCurrency::invalid);
            return bad;
        }
        return -extRoundCurrency(-amount, step);
    }
    const qint64 r = a % s;
    // Whole steps compare with the integer half of the step; steps below one unit are
    // compared exactly (twice the remainder against the step), without scaling the counts.
    const bool up = s >= CY_SCALE ? r >= s / 2 : 2 * r >= s;
    COleCurrency result = COleCurrency::FromInt64(a - r);
    if (up) {
        if (a - r > std::numeric_limits<qint64>::max() - s) {
            result.SetStatus(COleCurrency::invalid);
            return result;
        }
        result = COleCurrency::FromInt64(a - r + s);
    }
    result.SetStatus(amount.GetStatus());
    return result;
}
