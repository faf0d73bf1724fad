#include "base/foundation/numbers.h"

#include <algorithm>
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

// A non-negative finite double as the shortest decimal that reads back as it (1.005, not the
// 1.00499999999999989... it holds): rounding at a decimal place goes by the digits the value
// was typed or computed as, so that 1.005 to cents is 1.01 and 5285656.5874 is 5285656.59.
using Wide = unsigned __int128;
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

Decimal ShortestDecimal(double x)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
    Decimal d;
    int fraction = 0;
    const char* p = text;
    bool afterPoint = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        d.digits = d.digits * 10 + Wide(*p - '0');
        if (afterPoint)
            ++fraction;
    }
    int exponent = 0;
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    d.exponent = exponent - fraction;
    return d;
}

// n * 10^k, false when it leaves the 128 bits.
bool ScaleUp(Wide& n, int k)
{
    const Wide limit = ~Wide(0) / 10;
    for (; k > 0; --k) {
        if (n > limit)
            return false;
        n *= 10;
    }
    return true;
}

// The double nearest n * 10^e.
double FromDecimal(Wide n, int e)
{
    std::string text;
    do {
        text.insert(text.begin(), char('0' + int(n % 10)));
        n /= 10;
    } while (n);
    text += 'e' + std::to_string(e);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r;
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
    if (step <= 0 || !std::isfinite(value) || !std::isfinite(step))
        return value;
    // Both as the decimals they are written with: value = v * 10^ev, step = s * 10^es.
    Decimal v = ShortestDecimal(value);
    Decimal s = ShortestDecimal(step);
    const int e = std::min(v.exponent, s.exponent);
    Wide vs = v.digits, ss = s.digits;
    if (!ScaleUp(vs, v.exponent - e))
        return value; // far above the step's last digit: nothing left to round
    if (!ScaleUp(ss, s.exponent - e))
        return 0; // far below half a step
    const Wide rest = vs % ss;
    if (rest < ss - rest)
        return FromDecimal(vs - rest, e);
    if (vs - rest > ~Wide(0) - ss)
        return value;
    return FromDecimal(vs - rest + ss, e);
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
