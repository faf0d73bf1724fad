#include "platform/script/rounding.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vbs {

namespace {

// An unsigned integer of any length, little-endian 32-bit limbs: only what the tie test needs.
struct Natural {
    std::vector<std::uint32_t> limbs;

    explicit Natural(std::uint64_t v) { limbs = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)}; }
    void multiply(std::uint32_t f)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limbs) {
            std::uint64_t p = std::uint64_t(l) * f + carry;
            l = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    bool bit(int i) const
    {
        size_t w = static_cast<size_t>(i) / 32;
        return w < limbs.size() && (limbs[w] >> (i % 32) & 1);
    }
    // Whether any bit below bit i is set.
    bool anyBelow(int i) const
    {
        size_t w = static_cast<size_t>(i) / 32;
        for (size_t k = 0; k < w && k < limbs.size(); ++k)
            if (limbs[k])
                return true;
        return w < limbs.size() && (limbs[w] & ((std::uint32_t(1) << (i % 32)) - 1));
    }
    // The bits from i up, which the caller knows to fit in 64.
    std::uint64_t from(int i) const
    {
        std::uint64_t r = 0;
        for (int b = 63; b >= 0; --b)
            r = r << 1 | (bit(i + b) ? 1 : 0);
        return r;
    }
};

} // namespace

double roundHalfEven(double x, int digits)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    // |x| = m / 2^k with m a 53-bit integer.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int k = 53 - exponent;
    // Steps of 10^-digits finer than the double's own unit leave the nearest double x itself
    // (this covers every whole number too).
    if (k <= 0 || digits * std::log2(10.0) > k)
        return x;
    // x * 10^digits = m * 5^digits / 2^(k - digits); here 10^digits <= 2^k, so the quotient is
    // below m and fits.
    Natural n(m);
    for (int i = 0; i < digits; ++i)
        n.multiply(5);
    const int shift = k - digits;
    std::uint64_t q = shift > 0 ? n.from(shift) : n.from(0) << -shift;
    if (shift > 0 && n.bit(shift - 1) && (n.anyBelow(shift - 1) || (q & 1)))
        ++q;
    double r;
    if (digits <= 22) {
        // Both exact doubles: one correctly rounded division.
        static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        r = static_cast<double>(q) / kPowers[digits];
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "%llue-%d", static_cast<unsigned long long>(q), digits);
        r = std::strtod(text, nullptr);
    }
    return x < 0 ? -r : r;
}

bool roundCurrencyHalfEven(qint64 count, int digits, qint64& out)
{
    if (digits >= 4) {
        out = count;
        return true;
    }
    qint64 step = 1;
    for (int i = digits; i < 4; ++i)
        step *= 10;
    // On the magnitude, kept unsigned so that the most negative count has one.
    const bool negative = count < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(count) : quint64(count);
    quint64 q = magnitude / quint64(step);
    const quint64 rest = magnitude % quint64(step);
    if (2 * rest > quint64(step) || (2 * rest == quint64(step) && (q & 1)))
        ++q;
    const quint64 result = q * quint64(step);
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (result > limit)
        return false;
    out = negative ? static_cast<qint64>(quint64(0) - result) : static_cast<qint64>(result);
    return true;
}

} // namespace vbs
