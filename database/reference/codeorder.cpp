/*
 * Orders account codes by walking both texts in step, run by run, until a pair of runs differs.
 * Digit runs are compared without conversion to an integer, so a long one cannot overflow.
 * Off-balance flags are looked at before the codes.
 */
#include "database/reference/codeorder.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int sign(int x)
{
    return (x > 0) - (x < 0);
}

// Compares the digit runs [a, aEnd) and [b, bEnd) by value, whatever their length.
int compareNumbers(const QChar* a, const QChar* aEnd, const QChar* b, const QChar* bEnd)
{
    // With leading zeros gone the longer run is the larger number: "010" becomes "10" and beats
    // "9" by length, and a run of zeros becomes empty.
    while (a < aEnd && *a == u'0')
        ++a;
    while (b < bEnd && *b == u'0')
        ++b;
    if (aEnd - a != bEnd - b)
        return aEnd - a < bEnd - b ? -1 : 1;
    for (; a < aEnd; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
    return 0;
}

} // namespace

int extCompareAccountCodes(const QString& a, const QString& b)
{
    const QChar *p = a.constData(), *pEnd = p + a.size();
    const QChar *q = b.constData(), *qEnd = q + b.size();
    while (p < pEnd && q < qEnd) {
        const bool pDigit = isDigit(*p), qDigit = isDigit(*q);
        const QChar *pRun = p, *qRun = q;
        while (p < pEnd && isDigit(*p) == pDigit)
            ++p;
        while (q < qEnd && isDigit(*q) == qDigit)
            ++q;
        int order = 0;
        if (pDigit && qDigit)
            order = compareNumbers(pRun, p, qRun, q);
        else if (pDigit != qDigit)
            order = pDigit ? -1 : 1; // a number before a letter or a point
        else
            order = QStringView(pRun, p).compare(QStringView(qRun, q), Qt::CaseInsensitive);
        if (order != 0)
            return sign(order);
    }
    if ((p < pEnd) != (q < qEnd))
        return p < pEnd ? 1 : -1; // a code before the codes it begins ("10" before "10.1")
    // Every run compared equal here, as for "a1" and "A01"; only identical texts give zero.
    return sign(a.compare(b));
}

int extCompareAccounts(bool aOffBalance, const QString& a, bool bOffBalance, const QString& b)
{
    if (aOffBalance != bOffBalance)
        return aOffBalance ? 1 : -1;
    return extCompareAccountCodes(a, b);
}
