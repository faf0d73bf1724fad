// String functions of the run-time library.
#include "platform/script/runtime.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vbs::rt {

namespace {

// Gives the calling built-in an early exit with a Null result, so it works only where args and r
// are in scope. Below it args[i] is known not to be Null. Where it stands among the other checks
// decides whether a Null or a bad number wins.
#define NULL_IN_NULL_OUT(i)                                                                                            \
    if (isNull(args[i])) {                                                                                             \
        setNull(r);                                                                                                    \
        return;                                                                                                        \
    }

// A string's length is read straight from its BSTR; another value is measured by its text form, so
// Len(123) is 3.
void fnLen(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    const VARIANT& v = arg(args, 0);
    if (v.vt == VT_BSTR)
        setI4(r, static_cast<LONG>(SysStringLen(v.bstrVal)));
    else
        setI4(r, static_cast<LONG>(toStr(v).size()));
}

void fnLenB(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    // Counts two bytes for each UTF-16 code unit, so "abc" gives 6.
    setI4(r, static_cast<LONG>(toStr(args[0]).size() * 2));
}

// Reads a count argument and raises error 5 below zero. Callers pass the result on as a length or
// a size, where a negative number would have another meaning.
LONG nonNegative(VARIANT* args, int i)
{
    LONG n = toLong(args[i]);
    if (n < 0)
        throwError(ErrInvalidCall);
    return n;
}

// The counts are checked before a Null text gives Null: Right(Null, -1) is error 5.
void fnLeft(Vm&, VARIANT* args, int, VARIANT& r)
{
    LONG n = nonNegative(args, 1);
    NULL_IN_NULL_OUT(0);
    setStr(r, toStr(args[0]).left(n));
}

void fnRight(Vm&, VARIANT* args, int, VARIANT& r)
{
    LONG n = nonNegative(args, 1);
    NULL_IN_NULL_OUT(0);
    setStr(r, toStr(args[0]).right(n));
}

void fnMid(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // Both numbers are read, the length first (94 for a Null, 13 when one is not a number), then
    // checked (5), then the text.
    LONG n = given(args, argc, 2) ? toLong(args[2]) : -1;
    LONG start = toLong(args[1]);
    // A length of -1 also stands for "not given", so given() is asked again here to tell an
    // explicit negative length, which is an error, from a missing one.
    if (start < 1 || (given(args, argc, 2) && n < 0))
        throwError(ErrInvalidCall);
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]);
    // Script positions start at 1 and QString's at 0: Mid("abcdef", 3, 2) becomes mid(2, 2) and
    // gives "cd". A negative n can only mean a missing length by now, and takes the rest of the
    // text.
    setStr(r, n < 0 ? s.mid(start - 1) : s.mid(start - 1, n));
}

// The byte forms treat the text as bytes of UTF-16 code units.
void fnLeftB(Vm&, VARIANT* args, int, VARIANT& r)
{
    // Unlike in Left, the Null text is tested before the count, so LeftB(Null, -1) gives Null and
    // no error. RightB and MidB keep the same order.
    NULL_IN_NULL_OUT(0);
    LONG n = nonNegative(args, 1);
    // A byte count is halved and rounded down to whole code units: LeftB("abc", 3) gives "a".
    setStr(r, toStr(args[0]).left(n / 2));
}

void fnRightB(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    LONG n = nonNegative(args, 1);
    setStr(r, toStr(args[0]).right(n / 2));
}

void fnMidB(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    LONG start = toLong(args[1]);
    if (start < 1)
        throwError(ErrInvalidCall);
    QString s = toStr(args[0]);
    // The byte position is turned into a code unit index, so starts 1 and 2 both mean the first
    // character. MidB("abc", 3, 2) becomes mid(1, 1) and gives "b".
    if (given(args, argc, 2))
        setStr(r, s.mid((start - 1) / 2, nonNegative(args, 2) / 2));
    else
        setStr(r, s.mid((start - 1) / 2));
}

void fnInStr(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // InStr([start, ]string1, string2[, compare])
    int base = 0;
    LONG start = 1;
    // The optional start comes first, so the number of arguments decides what each one means. With
    // three or more, args[0] is the start and base moves the two texts up by one place.
    if (argc >= 3) {
        if (isNull(args[0]))
            throwError(ErrInvalidUseOfNull);
        start = toLong(args[0]);
        if (start < 1)
            throwError(ErrInvalidCall);
        base = 1;
    } else if (argc < 2) {
        throwError(ErrWrongArgs);
    }
    // The compare mode can be passed only together with a start, as the fourth argument; otherwise
    // the search is binary.
    bool text = argc >= 4 ? textCompareArg(args, argc, 3) : false;
    if (isNull(args[base]) || isNull(args[base + 1])) {
        setNull(r);
        return;
    }
    QString s1 = toStr(args[base]), s2 = toStr(args[base + 1]);
    // This test comes before the one for an empty string2, so InStr("", "") gives 0, while
    // InStr("abc", "") gives the start, 1.
    if (start > s1.size()) {
        setI4(r, 0);
        return;
    }
    if (s2.isEmpty()) {
        setI4(r, start);
        return;
    }
    int pos = s1.indexOf(s2, start - 1, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // indexOf gives -1 when nothing is found, which the shift to positions from 1 turns into the 0
    // a script expects. InStr(4, "abcabc", "c") searches from index 3, finds index 5 and gives 6.
    setI4(r, pos + 1);
}

void fnInStrRev(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // InStrRev(string1, string2[, start[, compare]]): Null is error 94 in every argument.
    QString s1 = toStr(args[0]), s2 = toStr(args[1]);
    LONG start = optLong(args, argc, 2, -1);
    // -1 is both the default and an accepted value, meaning the end of string1. Zero and anything
    // below -1 are error 5.
    if (start == 0 || start < -1)
        throwError(ErrInvalidCall);
    bool text = textCompareArg(args, argc, 3);
    if (start == -1)
        start = s1.size();
    // A start past the end finds nothing, not even the empty text.
    if (start > s1.size()) {
        setI4(r, 0);
        return;
    }
    if (s2.isEmpty()) {
        setI4(r, start);
        return;
    }
    // The whole hit must lie within the first start characters, so the last index it may begin at
    // is start less the length of string2. InStrRev("abcabc", "c", 5) searches back from index 4,
    // finds index 2 and gives 3.
    int from = start - s2.size();
    // lastIndexOf takes a negative index as counted from the end of the text, so a string2 longer
    // than the searched part has to be answered here.
    if (from < 0) {
        setI4(r, 0);
        return;
    }
    int pos = s1.lastIndexOf(s2, from, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    setI4(r, pos + 1);
}

void fnReplace(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // Replace(expression, find, replacewith[, start[, count[, compare]]]): Null is error 94.
    QString s = toStr(args[0]), find = toStr(args[1]), with = toStr(args[2]);
    LONG start = optLong(args, argc, 3, 1);
    LONG count = optLong(args, argc, 4, -1);
    // A count of -1 replaces every hit, and 0 replaces none but still drops the text before start.
    if (start < 1 || count < -1)
        throwError(ErrInvalidCall);
    Qt::CaseSensitivity cs = textCompareArg(args, argc, 5) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The result starts at start: the text before it is dropped.
    s = s.mid(start - 1);
    if (find.isEmpty() || count == 0) {
        setStr(r, s);
        return;
    }
    // The hits are counted first, so that the result's length is known before anything is built:
    // a result too long for a text (or one the allocator refuses) is error 14, not the end of the
    // process.
    auto nextHit = [&](qsizetype from) { return s.indexOf(find, from, cs); };
    size_t n = 0;
    // Hits do not overlap, since each search resumes after the previous hit. This keeps n times
    // the length of find within the length of s, so the subtraction below cannot wrap around.
    for (qsizetype hit = nextHit(0); hit >= 0 && (count < 0 || n < static_cast<size_t>(count));
         hit = nextHit(hit + find.size()))
        ++n;
    // First the length of what is kept, then the replacements are added. Replace("aXbX", "X",
    // "--") has n = 2, keeps 4 - 2 = 2 and ends with 2 + 2 * 2 = 6.
    size_t length = static_cast<size_t>(s.size()) - n * static_cast<size_t>(find.size());
    // The limit is tested by division because n times the length of the replacement could
    // overflow. std::min keeps the unsigned subtraction from wrapping when the kept part alone
    // exceeds the limit, and an empty replacement is skipped as it would divide by zero.
    if (!with.isEmpty() && n > (kMaxStringLength - std::min(length, kMaxStringLength)) / static_cast<size_t>(with.size()))
        throwError(ErrOutOfString);
    length += n * static_cast<size_t>(with.size());
    BSTR out = allocText(length);
    OLECHAR* w = out;
    // Copies a piece to the write position and moves w past it. Nothing checks the bounds here:
    // the pieces must add up to exactly the length computed above.
    auto put = [&w](QStringView part) { w = std::copy(part.utf16(), part.utf16() + part.size(), w); };
    qsizetype pos = 0;
    // The second pass must use the same search and the same n as the counting pass, or the output
    // would no longer fit the buffer.
    for (size_t i = 0; i < n; ++i) {
        qsizetype hit = nextHit(pos);
        put(QStringView(s).mid(pos, hit - pos));
        put(with);
        pos = hit + find.size();
    }
    // The tail after the last hit, or the whole text when there was none.
    put(QStringView(s).mid(pos));
    setStrTake(r, out);
}

void fnStrComp(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // Null on either side gives Null before the compare argument is looked at.
    if (isNull(args[0]) || isNull(args[1])) {
        setNull(r);
        return;
    }
    bool text = textCompareArg(args, argc, 2);
    setI2(r, compareStrings(toStr(args[0]), toStr(args[1]), text));
}

// Null is an error here, not a Null result as in Len or Trim.
void fnStrReverse(Vm&, VARIANT* args, int, VARIANT& r)
{
    if (isNull(args[0]))
        throwError(ErrInvalidUseOfNull);
    QString s = toStr(args[0]);
    std::reverse(s.begin(), s.end());
    setStr(r, s);
}

// n copies of one character, built in place (a result too long is error 14).
void setRepeated(VARIANT& r, LONG n, char16_t ch)
{
    // n must not be negative, as the cast would turn it into a huge size. Both callers pass it
    // through nonNegative first.
    BSTR s = allocText(static_cast<size_t>(n));
    std::fill(s, s + n, ch);
    setStrTake(r, s);
}

void fnSpace(Vm&, VARIANT* args, int, VARIANT& r)
{
    setRepeated(r, nonNegative(args, 0), u' ');
}

void fnString(Vm&, VARIANT* args, int, VARIANT& r)
{
    // A Null character gives Null before the count is checked, so String(-1, Null) is not an
    // error.
    if (isNull(args[1])) {
        setNull(r);
        return;
    }
    LONG n = nonNegative(args, 0);
    const VARIANT& c = arg(args, 1);
    QChar ch;
    if (c.vt == VT_BSTR) {
        QString s = toStr(c);
        if (s.isEmpty())
            throwError(ErrInvalidCall);
        ch = s.at(0);
    } else {
        LONG code = toLong(c);
        // Brings any code into 0 to 255. The remainder of a negative number is negative in C++,
        // hence the added 256: -1 gives 255, and 321 gives 65, "A".
        ch = QChar(static_cast<char16_t>(((code % 256) + 256) % 256));
    }
    setRepeated(r, n, ch.unicode());
}

// Removes only the space U+0020, so tabs and line breaks stay. LTrim and RTrim do the same for one
// end.
void fnTrim(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]);
    int a = 0, b = s.size();
    while (a < b && s.at(a) == u' ')
        ++a;
    // Stopping at a keeps the length from going negative when the text is all spaces.
    while (b > a && s.at(b - 1) == u' ')
        --b;
    setStr(r, s.mid(a, b - a));
}

void fnLTrim(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]);
    int a = 0;
    while (a < s.size() && s.at(a) == u' ')
        ++a;
    setStr(r, s.mid(a));
}

void fnRTrim(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]);
    int b = s.size();
    while (b > 0 && s.at(b - 1) == u' ')
        --b;
    setStr(r, s.left(b));
}

void fnLCase(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setStr(r, toStr(args[0]).toLower());
}

void fnUCase(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    setStr(r, toStr(args[0]).toUpper());
}

// Shared by Asc, AscB and AscW: Null is error 94 and an empty text error 5, so they can read the
// first character without a check.
QString nonEmptyText(VARIANT* args)
{
    if (isNull(args[0]))
        throwError(ErrInvalidUseOfNull);
    QString s = toStr(args[0]);
    if (s.isEmpty())
        throwError(ErrInvalidCall);
    return s;
}

void fnAsc(Vm&, VARIANT* args, int, VARIANT& r)
{
    QString s = nonEmptyText(args);
    char16_t c = s.at(0).unicode();
    // ASCII has the same codes in windows-1251, so it needs no encoder.
    if (c < 0x80) {
        setI2(r, c);
        return;
    }
    // The ANSI code of the character in the system's code page (windows-1251).
    QStringEncoder enc("windows-1251");
    QByteArray b = enc.encode(QString(QChar(c)));
    // A character the code page lacks is reported as the code of "?", 63. One it has gives its
    // byte: U+0410 gives 192. The unsigned cast keeps bytes from 128 up positive.
    if (enc.hasError() || b.isEmpty())
        setI2(r, '?');
    else
        setI2(r, static_cast<unsigned char>(b.at(0)));
}

void fnAscB(Vm&, VARIANT* args, int, VARIANT& r)
{
    QString s = nonEmptyText(args);
    // The low byte of the first code unit: U+0410 gives 16.
    setI2(r, s.at(0).unicode() & 0xFF);
}

void fnAscW(Vm&, VARIANT* args, int, VARIANT& r)
{
    QString s = nonEmptyText(args);
    // The result is a signed 16-bit Integer, so code units from 0x8000 up come out negative:
    // U+FFFF gives -1. ChrW takes such numbers back.
    setI2(r, static_cast<SHORT>(s.at(0).unicode()));
}

void fnChr(Vm&, VARIANT* args, int, VARIANT& r)
{
    LONG c = toLong(args[0]);
    if (c < 0 || c > 255)
        throwError(ErrInvalidCall);
    if (c < 0x80) {
        setStr(r, QString(QChar(static_cast<char16_t>(c))));
        return;
    }
    // The upper half goes through the code page, the reverse of Asc: 192 gives U+0410.
    QStringDecoder dec("windows-1251");
    char byte = static_cast<char>(c);
    setStr(r, dec.decode(QByteArray(&byte, 1)));
}

void fnChrB(Vm&, VARIANT* args, int, VARIANT& r)
{
    LONG c = toLong(args[0]);
    if (c < 0 || c > 255)
        throwError(ErrInvalidCall);
    // The number becomes the code unit itself with no code page involved, so ChrB(192) is U+00C0
    // where Chr(192) is U+0410.
    setStr(r, QString(QChar(static_cast<char16_t>(c))));
}

void fnChrW(Vm&, VARIANT* args, int, VARIANT& r)
{
    LONG c = toLong(args[0]);
    // The range joins the signed and unsigned readings of 16 bits. The mask below makes them meet:
    // -1 and 65535 both give U+FFFF.
    if (c < -32768 || c > 65535)
        throwError(ErrInvalidCall);
    setStr(r, QString(QChar(static_cast<char16_t>(c & 0xFFFF))));
}

// Letters, digits and the characters in keep pass unchanged. Other code units below 256 become %
// and two hex digits, the rest %u and four: a space gives %20 and U+0410 gives %u0410. The padding
// matters, as Unescape reads a fixed number of digits.
void fnEscape(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]), out;
    static const QString keep = QStringLiteral("@*_+-./");
    for (QChar c : s) {
        char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || keep.contains(c))
            out += c;
        else if (u < 256)
            out += u'%' + QString::number(u, 16).rightJustified(2, u'0').toUpper();
        else
            out += QStringLiteral("%u") + QString::number(u, 16).rightJustified(4, u'0').toUpper();
    }
    setStr(r, out);
}

void fnUnescape(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    QString s = toStr(args[0]), out;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'%') {
            bool ok = false;
            // The six-character form is tried first and only when all of it fits in the text. If
            // its digits do not parse, control falls to the two-digit form and then to copying the
            // "%" as it is, so malformed input raises no error.
            if (i + 5 < s.size() && (s.at(i + 1) == u'u' || s.at(i + 1) == u'U')) {
                uint v = s.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(static_cast<char16_t>(v));
                    // Skips five characters; the loop's own step makes the sixth. The short form
                    // below skips two in the same way.
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < s.size()) {
                uint v = s.mid(i + 1, 2).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(static_cast<char16_t>(v));
                    i += 2;
                    continue;
                }
            }
        }
        out += s.at(i);
    }
    setStr(r, out);
}

void fnJoin(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    SAFEARRAY* psa = arrayOf(args[0]);
    // Only a one-dimensional array can be walked as the flat run of elements used below.
    if (!psa || psa->cDims != 1)
        throwError(ErrTypeMismatch);
    QString delim = given(args, argc, 1) ? toStr(args[1]) : QStringLiteral(" ");
    QString out;
    ULONG n = SafeArrayElementCount(psa);
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    for (ULONG i = 0; i < n; ++i) {
        // The delimiter goes before each element but the first, even when the element adds
        // nothing: "a", Null and "b" joined with "," give "a,,b".
        if (i)
            out += delim;
        // The element type decides how pvData is read, as VARIANTs or as bare BSTR pointers. Any
        // other type is error 13, raised at the first element, so an empty array of such a type
        // still gives an empty text.
        if (et == VT_VARIANT) {
            const VARIANT& v = static_cast<VARIANT*>(psa->pvData)[i];
            if (v.vt != VT_NULL)
                out += toStr(v);
        } else if (et == VT_BSTR) {
            out += BstrToQString(static_cast<BSTR*>(psa->pvData)[i]);
        } else {
            throwError(ErrTypeMismatch);
        }
    }
    setStr(r, out);
}

// Turns the list into a script array of Variants for Split and Filter. The items are complete
// before r is touched, and r's old value is cleared before its fields are overwritten.
void setStringArray(VARIANT& r, const QStringList& items)
{
    SAFEARRAY* psa = newVariantArray(items.size());
    VARIANT* data = arrayData(psa);
    for (int i = 0; i < items.size(); ++i)
        setStr(data[i], items[i]);
    vclear(r);
    r.vt = VT_ARRAY | VT_VARIANT;
    r.parray = psa;
}

void fnSplit(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    if (isNull(args[0]))
        throwError(ErrInvalidUseOfNull);
    QString s = toStr(args[0]);
    QString delim = given(args, argc, 1) ? toStr(args[1]) : QStringLiteral(" ");
    LONG count = optLong(args, argc, 2, -1);
    if (count < -1 || optLong(args, argc, 3, 0) == 2)
        throwError(ErrInvalidCall); // Split knows binary and text comparison only
    Qt::CaseSensitivity cs = textCompareArg(args, argc, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList items;
    // An empty text or a count of 0 leaves the list empty, so the script gets an array without
    // elements, not one holding an empty text.
    if (!s.isEmpty() && count != 0) {
        if (delim.isEmpty()) {
            items << s;
        } else {
            int pos = 0;
            // Stops one item short of count, because the rest of the text always becomes the last
            // item: Split("a,b,c", ",", 2) gives "a" and "b,c". A delimiter at the very end
            // therefore yields a final empty item.
            while (count < 0 || items.size() < count - 1) {
                int hit = s.indexOf(delim, pos, cs);
                if (hit < 0)
                    break;
                items << s.mid(pos, hit - pos);
                pos = hit + delim.size();
            }
            items << s.mid(pos);
        }
    }
    setStringArray(r, items);
}

void fnFilter(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    SAFEARRAY* psa = arrayOf(args[0]);
    if (!psa || psa->cDims != 1)
        throwError(ErrTypeMismatch);
    if (isNull(args[1]))
        throwError(ErrInvalidUseOfNull);
    QString value = toStr(args[1]);
    bool include = given(args, argc, 2) ? toBool(args[2]) : true;
    Qt::CaseSensitivity cs = textCompareArg(args, argc, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList out;
    ULONG n = SafeArrayElementCount(psa);
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    for (ULONG i = 0; i < n; ++i) {
        QString item;
        // Unlike in Join, a Null element is not skipped but goes through toStr like the others.
        if (et == VT_VARIANT)
            item = toStr(static_cast<VARIANT*>(psa->pvData)[i]);
        else if (et == VT_BSTR)
            item = BstrToQString(static_cast<BSTR*>(psa->pvData)[i]);
        else
            throwError(ErrTypeMismatch);
        // Keeps the items whose containing value agrees with include, so False returns those
        // without it. An empty value is contained in every item: True then keeps them all and
        // False none.
        if (item.contains(value, cs) == include)
            out << item;
    }
    setStringArray(r, out);
}

} // namespace

// Each row holds the script name, the function and the least and greatest number of arguments. The
// functions read their required arguments without looking at argc, so the minimum must cover each
// index they use that way; fnReplace, for one, reads three.
const Builtin kStringBuiltins[] = {
    {"Len", fnLen, 1, 1},           {"LenB", fnLenB, 1, 1},
    {"Left", fnLeft, 2, 2},         {"LeftB", fnLeftB, 2, 2},
    {"Right", fnRight, 2, 2},       {"RightB", fnRightB, 2, 2},
    {"Mid", fnMid, 2, 3},           {"MidB", fnMidB, 2, 3},
    {"InStr", fnInStr, 2, 4},       {"InStrB", fnInStr, 2, 4},
    {"InStrRev", fnInStrRev, 2, 4}, {"Replace", fnReplace, 3, 6},
    {"StrComp", fnStrComp, 2, 3},   {"StrReverse", fnStrReverse, 1, 1},
    {"Space", fnSpace, 1, 1},       {"String", fnString, 2, 2},
    {"Trim", fnTrim, 1, 1},         {"LTrim", fnLTrim, 1, 1},
    {"RTrim", fnRTrim, 1, 1},       {"LCase", fnLCase, 1, 1},
    {"UCase", fnUCase, 1, 1},       {"Asc", fnAsc, 1, 1},
    {"AscB", fnAscB, 1, 1},         {"AscW", fnAscW, 1, 1},
    {"Chr", fnChr, 1, 1},           {"ChrB", fnChrB, 1, 1},
    {"ChrW", fnChrW, 1, 1},         {"Escape", fnEscape, 1, 1},
    {"Unescape", fnUnescape, 1, 1}, {"Join", fnJoin, 1, 2},
    {"Split", fnSplit, 1, 4},       {"Filter", fnFilter, 2, 4},
};
const int kStringBuiltinCount = sizeof(kStringBuiltins) / sizeof(kStringBuiltins[0]);

} // namespace vbs::rt
