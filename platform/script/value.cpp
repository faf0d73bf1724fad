/*
 * Implements script values on top of VARIANT: conversions, operators, comparison, and helpers for
 * arrays and errors. Arithmetic resolves its operands through Operand, which replaces an object by
 * its default value, then settles Null, then reads the rest into Num with toNum. The higher Rank
 * of the two mostly picks the class of the result, and a store function writes it, widening it or
 * raising Overflow. Number and date texts are read and written in the locale kept by the context,
 * whereas the list of dropped arrays belongs to the process and is guarded by a mutex.
 */
#include "platform/script/value.h"

#include "platform/core/context.h"
#include "platform/core/datetime.h"

#include "platform/script/dispatch.h"
#include "platform/script/errors.h"

#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace vbs {

namespace {

// The locale of scripts (SetLocale), kept by the context: 0 until it is first asked for, then the
// user's default.
struct ScriptLocale {
    LCID lcid = 0;
};

// The numeric classes the operators work in, lowest first.
enum Rank { RkEmpty = 0, RkByte, RkInt, RkLong, RkSingle, RkDouble, RkCur, RkDate };

// A number read out of a VARIANT. Which field holds it depends on the rank: i for Byte, Integer,
// Long and Currency, d for Single, Double and Date. For Empty both stay 0, so it counts as zero.
struct Num {
    Rank rank = RkEmpty;
    qint64 i = 0; // Byte / Int / Long / Cur (ten-thousandths)
    double d = 0; // Single / Double / Date
    bool isBool = false;
    double asDouble() const
    {
        // Currency has to be tested first: it ranks above Single, yet its value is in i, so the
        // next test would return an unset d.
        if (rank == RkCur)
            return static_cast<double>(i) / 10000.0;
        if (rank >= RkSingle)
            return d;
        return static_cast<double>(i);
    }
};

// Null and strings are handled by the callers; this reads the numeric classes.
Num toNum(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    Num n;
    switch (v.vt) {
    case VT_EMPTY: n.rank = RkEmpty; break;
    case VT_BOOL:
        n.rank = RkInt;
        // True is -1, all bits set, so that bitwise operators on Booleans agree with logic.
        n.i = v.boolVal ? -1 : 0;
        n.isBool = true;
        break;
    case VT_UI1:
        n.rank = RkByte;
        n.i = v.bVal;
        break;
    case VT_I2:
        n.rank = RkInt;
        n.i = v.iVal;
        break;
    case VT_I4:
        n.rank = RkLong;
        n.i = v.lVal;
        break;
    case VT_I1:
        n.rank = RkInt;
        n.i = v.cVal;
        break;
    case VT_UI2:
        // An unsigned 16-bit value can reach 65535, past the Integer range, so it ranks as Long.
        // For the same reason the unsigned 32-bit and the 64-bit types below go to Double, where
        // 64-bit values beyond 2^53 may lose their last digits.
        n.rank = RkLong;
        n.i = v.uiVal;
        break;
    case VT_UI4:
        n.rank = RkDouble;
        n.d = v.ulVal;
        break;
    case VT_INT:
        n.rank = RkLong;
        n.i = v.intVal;
        break;
    case VT_UINT:
        n.rank = RkDouble;
        n.d = v.uintVal;
        break;
    case VT_I8:
        n.rank = RkDouble;
        n.d = static_cast<double>(v.llVal);
        break;
    case VT_UI8:
        n.rank = RkDouble;
        n.d = static_cast<double>(v.ullVal);
        break;
    case VT_R4:
        n.rank = RkSingle;
        n.d = v.fltVal;
        break;
    case VT_R8:
        n.rank = RkDouble;
        n.d = v.dblVal;
        break;
    case VT_CY:
        n.rank = RkCur;
        n.i = v.cyVal.int64;
        break;
    case VT_DATE:
        n.rank = RkDate;
        // In a DATE the day part may be negative while the fraction still counts forward, so dates
        // before the epoch can't be added as plain numbers. Arithmetic uses the linear form, and
        // arith and opNeg convert back with LinearToDate.
        n.d = DateToLinear(v.date);
        break;
    case VT_BSTR: {
        double d;
        if (!parseNumber(BstrToQString(v.bstrVal), d))
            throwError(ErrTypeMismatch);
        // Text always takes part as a Double, so "5" - 1 gives the Double 4 and not an Integer.
        n.rank = RkDouble;
        n.d = d;
        break;
    }
    case VT_DISPATCH: {
        VARIANT tmp;
        vinit(tmp);
        defaultValue(tmp, v);
        if (tmp.vt == VT_NULL) {
            vclear(tmp);
            throwError(ErrInvalidUseOfNull);
        }
        try {
            // The default value may be text or a type that can't be converted, in which case the
            // nested call throws. The temporary must be released on that path as well.
            n = toNum(tmp);
        } catch (...) {
            vclear(tmp);
            throw;
        }
        vclear(tmp);
        break;
    }
    case VT_NULL: throwError(ErrInvalidUseOfNull);
    default: throwError(ErrTypeMismatch);
    }
    return n;
}

// Resolves objects to their default values so that operators see plain values.
struct Operand {
    VARIANT tmp;
    const VARIANT* v;
    explicit Operand(const VARIANT& in)
    {
        vinit(tmp);
        // v points either at the caller's dereferenced value or at tmp, so an Operand must not
        // outlive its input. Copying is disabled because a copied v would still point at the first
        // object's tmp.
        v = &deref(in);
        if (v->vt == VT_DISPATCH) {
            defaultValue(tmp, *v);
            v = &tmp;
        }
    }
    ~Operand() { vclear(tmp); }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
};

// The rank is a lower limit for the result type, and the value can only push it up. With Byte
// operands 200 + 100 = 300 becomes an Integer and 5 - 10 an Integer too; 32767 + 1 becomes a Long
// and 2147483647 + 1 a Double. An Integer result of 5 is not narrowed to Byte.
void storeInteger(VARIANT& r, qint64 x, Rank rank)
{
    // Overflow moves the result up a subtype: Byte -> Integer -> Long -> Double.
    if (rank <= RkByte && x >= 0 && x <= 255) {
        vclear(r);
        r.vt = VT_UI1;
        r.bVal = static_cast<BYTE>(x);
    } else if (rank <= RkInt && x >= -32768 && x <= 32767) {
        setI2(r, static_cast<int>(x));
    } else if (x >= INT32_MIN && x <= INT32_MAX) {
        setI4(r, static_cast<LONG>(x));
    } else {
        setR8(r, static_cast<double>(x));
    }
}

void storeFloat(VARIANT& r, double x, Rank rank)
{
    // Infinity and NaN do not reach a script variable through here: they are reported as Overflow.
    if (std::isinf(x) || std::isnan(x))
        throwError(ErrOverflow);
    // A Single result too large for a Single is kept as a Double instead of failing.
    if (rank == RkSingle && std::fabs(x) <= FLT_MAX) {
        vclear(r);
        r.vt = VT_R4;
        r.fltVal = static_cast<float>(x);
    } else {
        setR8(r, x);
    }
}

void storeCur(VARIANT& r, double units)
{
    CY cy;
    if (FAILED(VarCyFromR8(units, &cy)))
        throwError(ErrOverflow);
    vclear(r);
    r.vt = VT_CY;
    r.cyVal = cy;
}

// The product of two counts of ten-thousandths, exact in 128 bits and rounded half to even back to
// ten-thousandths: a Double in between loses digits past 10^11 and rounds the halves wrongly.
void storeCurProduct(VARIANT& r, qint64 x, qint64 y)
{
    const __int128 product = static_cast<__int128>(x) * y;
    __int128 count = product / 10000;
    const __int128 rest = product % 10000; // carries the product's sign
    // Doubling the remainder compares it with one half without a fraction. 1.2345 * 0.5 is 12345 *
    // 5000 = 61725000: count 6172, rest 5000, twice 10000, a tie. 6172 is even, so it stays and
    // the result is 0.6172.
    const __int128 twice = rest < 0 ? -2 * rest : 2 * rest;
    // The direction comes from the product's sign, because count may be 0 and have none: a product
    // of -7500 has count 0 and must go to -1.
    if (twice > 10000 || (twice == 10000 && (count & 1)))
        count += product < 0 ? -1 : 1;
    if (count > std::numeric_limits<qint64>::max() || count < std::numeric_limits<qint64>::min())
        throwError(ErrOverflow);
    vclear(r);
    r.vt = VT_CY;
    r.cyVal.int64 = static_cast<qint64>(count);
}

// A count divided exactly, rounded half to even (the divisor is not zero).
void storeCurQuotient(VARIANT& r, __int128 numerator, qint64 divisor)
{
    __int128 count = numerator / divisor;
    const __int128 rest = numerator % divisor;
    const __int128 twice = rest < 0 ? -2 * rest : 2 * rest;
    // The divisor's magnitude is taken in 128 bits, where negating the smallest 64-bit value can't
    // overflow.
    const __int128 whole = divisor < 0 ? -static_cast<__int128>(divisor) : divisor;
    // Rounds away from zero past the half, or at the half when count is odd. The sign follows both
    // operands, as count may be 0. For 1 / 3 in Currency, 10000 / 3 leaves count 3333 and rest 1;
    // twice 1 is below 3, so the result is 0.3333.
    if (twice > whole || (twice == whole && (count & 1)))
        count += (numerator < 0) != (divisor < 0) ? -1 : 1;
    if (count > std::numeric_limits<qint64>::max() || count < std::numeric_limits<qint64>::min())
        throwError(ErrOverflow);
    vclear(r);
    r.vt = VT_CY;
    r.cyVal.int64 = static_cast<qint64>(count);
}

bool isStringV(const VARIANT& v)
{
    return v.vt == VT_BSTR;
}

enum class Arith { Add, Sub, Mul };

// Shared body of +, - and *. The order of the tests matters: Null wins over everything, then text
// joined to text, then Date, Currency, floating point and integers. Both operands are read into
// Num before r is written, so r may be one of them.
void arith(Arith op, VARIANT& r, const VARIANT& ain, const VARIANT& bin)
{
    Operand A(ain), B(bin);
    const VARIANT& a = *A.v;
    const VARIANT& b = *B.v;
    if (a.vt == VT_NULL || b.vt == VT_NULL) {
        setNull(r);
        return;
    }
    // + joins when both sides are text, or one is text and the other Empty: "1" + "2" is "12".
    // Text with a number goes on to arithmetic, so "1" + 2 is 3, and Empty + Empty ends up as the
    // Integer 0.
    if (op == Arith::Add && (isStringV(a) || a.vt == VT_EMPTY) && (isStringV(b) || b.vt == VT_EMPTY)
        && (isStringV(a) || isStringV(b))) {
        opConcat(r, a, b);
        return;
    }
    Num x = toNum(a), y = toNum(b);
    Rank rank = std::max(x.rank, y.rank);
    if (rank == RkDate) {
        double v = op == Arith::Add   ? x.asDouble() + y.asDouble()
                   : op == Arith::Sub ? x.asDouble() - y.asDouble()
                                      : x.asDouble() * y.asDouble();
        // The difference of two dates is a number of days and a product has no meaning as a date,
        // so both are Doubles. Other sums and differences with a Date stay dates and must fall
        // within the calendar's range.
        if (op == Arith::Mul || (op == Arith::Sub && x.rank == RkDate && y.rank == RkDate)) {
            storeFloat(r, v, RkDouble);
            return;
        }
        if (v < MIN_DATE || v >= kDateEnd)
            throwError(ErrOverflow);
        setDate(r, LinearToDate(v));
        return;
    }
    if (rank == RkCur) {
        // A Single or Double operand takes Currency arithmetic to Double, although Currency has
        // the higher rank.
        if (x.rank == RkSingle || x.rank == RkDouble || y.rank == RkSingle || y.rank == RkDouble) {
            double v = op == Arith::Add   ? x.asDouble() + y.asDouble()
                       : op == Arith::Sub ? x.asDouble() - y.asDouble()
                                          : x.asDouble() * y.asDouble();
            storeFloat(r, v, RkDouble);
            return;
        }
        // Integer operands are scaled to ten-thousandths so both sides are in one unit: 1.5 + 2
        // becomes 15000 + 20000 = 35000, which is 3.5. A Long times 10000 fits easily in 64 bits.
        qint64 xi = x.rank == RkCur ? x.i : x.i * 10000;
        qint64 yi = y.rank == RkCur ? y.i : y.i * 10000;
        if (op == Arith::Mul) {
            storeCurProduct(r, xi, yi);
            return;
        }
        qint64 s;
        // The builtins report overflow without performing a signed overflow, which C++ leaves
        // undefined.
        bool ovf = op == Arith::Add ? __builtin_add_overflow(xi, yi, &s) : __builtin_sub_overflow(xi, yi, &s);
        if (ovf)
            throwError(ErrOverflow);
        vclear(r);
        r.vt = VT_CY;
        r.cyVal.int64 = s;
        return;
    }
    if (rank >= RkSingle) {
        double v = op == Arith::Add   ? x.asDouble() + y.asDouble()
                   : op == Arith::Sub ? x.asDouble() - y.asDouble()
                                      : x.asDouble() * y.asDouble();
        storeFloat(r, v, rank);
        return;
    }
    if (rank == RkEmpty)
        rank = RkInt;
    // The operands are at most Longs here, so even their product, no more than 2^62, fits in 64
    // bits. storeInteger then finds the type that holds it.
    qint64 v = op == Arith::Add ? x.i + y.i : op == Arith::Sub ? x.i - y.i : x.i * y.i;
    if (x.isBool && y.isBool && op != Arith::Mul)
        rank = RkInt;
    storeInteger(r, v, rank);
}

// Integer operands of \ and Mod: Integer/Byte stay small, everything else goes to Long.
LONG roundToLong(const Num& n)
{
    // Values of these ranks come from types of at most 32 bits, so the cast loses nothing.
    if (n.rank <= RkLong)
        return static_cast<LONG>(n.i);
    double d = n.asDouble();
    double rd = std::nearbyint(d); // banker's rounding (round-half-even is the default mode)
    // The range is tested after rounding: 2147483647.4 rounds to the largest Long and passes,
    // 2147483647.5 rounds to 2147483648 and overflows. Halves go to the even neighbour, 2.5 to 2
    // and 3.5 to 4.
    if (rd < -2147483648.0 || rd > 2147483647.0)
        throwError(ErrOverflow);
    return static_cast<LONG>(rd);
}

// Two Bytes give a Byte, other pairs up to Integer an Integer, and the rest a Long, floating point
// and Currency included because roundToLong has already made them Longs.
Rank integerRank(const Num& x, const Num& y)
{
    Rank r = std::max(x.rank, y.rank);
    if (r <= RkByte && x.rank == RkByte && y.rank == RkByte)
        return RkByte;
    if (r <= RkInt)
        return RkInt;
    return RkLong;
}

} // namespace

LCID currentLcid()
{
    ScriptLocale& locale = zemState<ScriptLocale>();
    if (locale.lcid == 0)
        locale.lcid = ResolveLCID(LOCALE_USER_DEFAULT);
    return locale.lcid;
}

// Setting 0 returns to the user's default, since currentLcid takes 0 as not yet resolved.
void setCurrentLcid(LCID lcid)
{
    zemState<ScriptLocale>().lcid = lcid;
}

void setStr(VARIANT& v, const QString& s)
{
    setStrTake(v, QStringToBstr(s));
}

namespace {
// Arrays dropped while locked. Few and short-lived: a plain list will do. They stay the process's:
// an array belongs to whoever holds the last lock, which may unlock it under another context.
std::mutex g_droppedMutex;
std::vector<SAFEARRAY*> g_dropped;
// Mirrors the size of g_dropped so that unlockArray can look at it without taking the mutex.
std::atomic<int> g_droppedCount{0};
} // namespace

// For an array whose owner lets go of it while it is still locked, as SafeArrayDestroy refuses a
// locked array. From then on the unlockArray call that removes the last lock destroys it, so the
// caller must not use psa as its own any more.
void dropLockedArray(SAFEARRAY* psa)
{
    std::lock_guard lock(g_droppedMutex);
    g_dropped.push_back(psa);
    ++g_droppedCount;
}

void unlockArray(SAFEARRAY* psa)
{
    SafeArrayUnlock(psa);
    // The usual way out: other locks remain, or no array is waiting to be destroyed. It spares
    // ordinary unlocks the mutex.
    if (psa->cLocks || g_droppedCount.load(std::memory_order_relaxed) == 0)
        return;
    {
        std::lock_guard lock(g_droppedMutex);
        auto it = std::find(g_dropped.begin(), g_dropped.end(), psa);
        if (it == g_dropped.end())
            return;
        g_dropped.erase(it);
        --g_droppedCount;
    }
    // Runs after the mutex is released. Destroying the array clears its elements, which may
    // release objects whose own cleanup unlocks or drops other arrays; std::mutex can't be locked
    // twice by one thread.
    SafeArrayDestroy(psa);
}

// Returns a buffer for n UTF-16 units whose contents the caller must fill in, and which the caller
// owns. The length is tested before the cast to UINT, which would cut a larger size_t short.
BSTR allocText(size_t n)
{
    BSTR s = n <= kMaxStringLength ? SysAllocStringLen(nullptr, static_cast<UINT>(n)) : nullptr;
    if (!s)
        throwError(ErrOutOfString);
    return s;
}

// Takes over s: the caller must not free it afterwards.
void setStrTake(VARIANT& v, BSTR s)
{
    VARIANT nv;
    nv.vt = VT_BSTR;
    nv.bstrVal = s;
    vmove(v, nv);
}

void setDispatch(VARIANT& v, IDispatch* d)
{
    // The reference is taken before v is overwritten: if v already holds the last reference to
    // this same object, replacing it first could destroy the object.
    if (d)
        d->AddRef();
    VARIANT nv;
    nv.vt = VT_DISPATCH;
    nv.pdispVal = d;
    vmove(v, nv);
}

void setInteger(VARIANT& v, qint64 x)
{
    storeInteger(v, x, RkInt);
}

// Copies the value behind src into dst. The copy is complete before dst is replaced, so a failed
// copy leaves dst as it was, and src may lie inside what dst holds, such as an element of its
// array.
void vassign(VARIANT& dst, const VARIANT& src)
{
    const VARIANT& s = deref(src);
    if (&s == &dst)
        return;
    // Plain values need no call to the system: a copy of the struct is the whole value.
    if (!ownsResource(s.vt) && !(s.vt & VT_BYREF)) {
        VARIANT copy = s;
        vmove(dst, copy);
        return;
    }
    VARIANT tmp;
    vinit(tmp);
    HRESULT hr = VariantCopyInd(&tmp, &s);
    if (FAILED(hr))
        throwHr(hr);
    vmove(dst, tmp);
}

int errorNumberOf(HRESULT hr)
{
    switch (hr) {
    case DISP_E_OVERFLOW: return ErrOverflow;
    case DISP_E_TYPEMISMATCH: return ErrTypeMismatch;
    case DISP_E_DIVBYZERO: return ErrDivByZero;
    case DISP_E_BADINDEX: return ErrSubscript;
    case DISP_E_ARRAYISLOCKED: return ErrArrayLocked;
    case E_OUTOFMEMORY: return ErrOutOfMemory;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return ErrNoSuchMember;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: return ErrWrongArgs;
    default: break;
    }
    // Codes of the form 0x800Annnn carry a script error number in their low 16 bits: 0x800A0005
    // gives 5. Other codes are returned whole, as a negative number when the failure bit is set.
    if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u)
        return static_cast<int>(hr & 0xFFFF);
    return static_cast<int>(hr);
}

// Fills in the number and the description; the position in the script is not known here.
void throwHr(HRESULT hr)
{
    int number = errorNumberOf(hr);
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    throw ScriptException{e};
}

// Asks an object for its default member and goes on while the answer is itself an object. Nothing
// raises ErrObjectNotSet, and a value that is no object is just copied. out is written last, so it
// may be the same variant as in.
void defaultValue(VARIANT& out, const VARIANT& in)
{
    const VARIANT& v = deref(in);
    if (v.vt != VT_DISPATCH) {
        vassign(out, v);
        return;
    }
    if (!v.pdispVal)
        throwError(ErrObjectNotSet);
    VARIANT res;
    vinit(res);
    invokeDispatch(v.pdispVal, DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0, &res);
    if (res.vt == VT_DISPATCH) {
        VARIANT inner;
        vinit(inner);
        try {
            defaultValue(inner, res);
        } catch (...) {
            vclear(res);
            throw;
        }
        vclear(res);
        vmove(out, inner);
        return;
    }
    vmove(out, res);
}

bool parseNumber(const QString& textIn, double& out)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return false;
    // Hexadecimal and octal text follows the literals of the language: up to &HFFFF it is read as
    // a signed 16-bit number, above that as a signed 32-bit one. So &HFFFF is -1, &H10000 is 65536
    // and &HFFFFFFFF is -1 again. More than 32 bits is not a number.
    if (text.size() > 2 && text.at(0) == u'&') {
        QChar k = text.at(1).toLower();
        int base = k == u'h' ? 16 : k == u'o' ? 8 : 0;
        if (base) {
            bool ok = false;
            QString digits = text.mid(2);
            if (digits.endsWith(u'&'))
                digits.chop(1);
            quint64 v = digits.toULongLong(&ok, base);
            if (!ok || v > 0xFFFFFFFFull)
                return false;
            out = v <= 0xFFFF ? static_cast<qint16>(static_cast<quint16>(v))
                              : static_cast<double>(static_cast<qint32>(static_cast<quint32>(v)));
            return true;
        }
    }
    std::u16string s(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    double d;
    // The locale decides which decimal and grouping signs are accepted, so the same text can be a
    // number under one SetLocale and not under another.
    if (SUCCEEDED(VarR8FromStr(s.c_str(), currentLcid(), 0, &d))) {
        out = d;
        return true;
    }
    return false;
}

namespace {

QString doubleToStr(double d)
{
    BSTR b = nullptr;
    HRESULT hr = VarBstrFromR8(d, currentLcid(), 0, &b);
    if (FAILED(hr))
        throwHr(hr);
    QString s = BstrToQString(b);
    SysFreeString(b);
    return s;
}

} // namespace

QString toStr(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    switch (v.vt) {
    case VT_EMPTY: return QString();
    case VT_NULL: throwError(ErrInvalidUseOfNull);
    case VT_BSTR: return BstrToQString(v.bstrVal);
    case VT_BOOL: return v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
    case VT_I2: return QString::number(v.iVal);
    case VT_I4: return QString::number(v.lVal);
    case VT_UI1: return QString::number(v.bVal);
    case VT_R8: return doubleToStr(v.dblVal);
    case VT_R4: {
        // A Single shows the 7 significant digits it holds.
        double d = QString::number(static_cast<double>(v.fltVal), 'g', 7).toDouble();
        return doubleToStr(d);
    }
    case VT_CY: {
        BSTR b = nullptr;
        if (FAILED(VarBstrFromCy(v.cyVal, currentLcid(), 0, &b)))
            throwError(ErrTypeMismatch);
        QString s = BstrToQString(b);
        SysFreeString(b);
        return s;
    }
    case VT_DATE: {
        BSTR b = nullptr;
        if (FAILED(VarBstrFromDate(v.date, currentLcid(), 0, &b)))
            throwError(ErrTypeMismatch);
        QString s = BstrToQString(b);
        SysFreeString(b);
        return s;
    }
    case VT_DISPATCH: {
        VARIANT tmp;
        vinit(tmp);
        defaultValue(tmp, v);
        QString s;
        // The default value may be Null or something without a text form, so toStr can throw while
        // tmp still owns data.
        try {
            s = toStr(tmp);
        } catch (...) {
            vclear(tmp);
            throw;
        }
        vclear(tmp);
        return s;
    }
    case VT_ERROR: return QStringLiteral("Error ") + QString::number(v.scode);
    default: {
        VARIANT tmp;
        vinit(tmp);
        HRESULT hr = VariantChangeTypeEx(&tmp, &v, currentLcid(), 0, VT_BSTR);
        if (FAILED(hr))
            throwError(ErrTypeMismatch);
        QString s = BstrToQString(tmp.bstrVal);
        VariantClear(&tmp);
        return s;
    }
    }
}

double toDouble(const VARIANT& v)
{
    return toNum(v).asDouble();
}

// Rounds halves to even and raises Overflow outside 32 bits; text has to be a number.
LONG toLong(const VARIANT& v)
{
    Num n = toNum(v);
    return roundToLong(n);
}

int toInt(const VARIANT& v)
{
    LONG l = toLong(v);
    if (l < -32768 || l > 32767)
        throwError(ErrOverflow);
    return l;
}

bool toBool(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    switch (v.vt) {
    case VT_BOOL: return v.boolVal != 0;
    case VT_I2: return v.iVal != 0;
    case VT_I4: return v.lVal != 0;
    case VT_EMPTY: return false;
    case VT_NULL: throwError(ErrInvalidUseOfNull);
    case VT_BSTR: {
        QString s = BstrToQString(v.bstrVal).trimmed();
        // The names of the Booleans are matched in English, whatever the locale, and before the
        // text is tried as a number.
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s.compare(u"#true#", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.compare(u"#false#", Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (!parseNumber(s, d))
            throwError(ErrTypeMismatch);
        return d != 0;
    }
    default: return toNum(v).asDouble() != 0;
    }
}

double toDate(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    if (v.vt == VT_DATE)
        return v.date;
    if (v.vt == VT_BSTR) {
        DATE d;
        QString s = BstrToQString(v.bstrVal);
        std::u16string u(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
        // Text is tried as a date in the script's locale first and as a plain number of days
        // second. Only the second way needs the range check.
        if (SUCCEEDED(VarDateFromStr(u.c_str(), currentLcid(), 0, &d)))
            return d;
        double num;
        if (!parseNumber(s, num))
            throwError(ErrTypeMismatch);
        if (num < MIN_DATE || num >= kDateEnd)
            throwError(ErrOverflow);
        return num;
    }
    // A number is the date's own value: a negative one counts its days back from the epoch and
    // its fraction forward (-1.25 is 6 AM of the day before the epoch's eve).
    double x = toDouble(v);
    if (x < MIN_DATE || x >= kDateEnd)
        throwError(ErrOverflow);
    return x;
}

// Answers without raising an error. Empty counts as numeric; Date, Null and objects do not, and an
// object is not asked for its default value.
bool isNumericValue(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    switch (v.vt) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_BOOL:
    case VT_UI1:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    case VT_BSTR: {
        double d;
        return parseNumber(BstrToQString(v.bstrVal), d);
    }
    default: return false;
    }
}

// Converts to the wanted type through the functions above. Null can't be converted and raises an
// error. Results are worked out and range-checked before out is touched, so out may be the same
// variant as in and keeps its value on failure.
void changeType(VARIANT& out, const VARIANT& in, VARTYPE vt)
{
    Operand o(in);
    const VARIANT& v = *o.v;
    if (v.vt == VT_NULL)
        throwError(ErrInvalidUseOfNull);
    switch (vt) {
    case VT_BSTR: setStr(out, toStr(v)); return;
    case VT_BOOL: setBool(out, toBool(v)); return;
    case VT_R8: setR8(out, toDouble(v)); return;
    case VT_DATE: setDate(out, toDate(v)); return;
    case VT_I2: setI2(out, toInt(v)); return;
    case VT_I4: setI4(out, toLong(v)); return;
    case VT_UI1: {
        LONG l = toLong(v);
        if (l < 0 || l > 255)
            throwError(ErrOverflow);
        vclear(out);
        out.vt = VT_UI1;
        out.bVal = static_cast<BYTE>(l);
        return;
    }
    case VT_R4: {
        double d = toDouble(v);
        if (std::fabs(d) > FLT_MAX)
            throwError(ErrOverflow);
        vclear(out);
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(d);
        return;
    }
    case VT_CY: {
        if (v.vt == VT_BSTR) {
            VARIANT tmp;
            vinit(tmp);
            // Text is converted to Currency directly, without a Double in between that could cost
            // digits of large amounts. When that is refused, parseNumber still gets a chance with
            // the forms it knows, such as &H10.
            HRESULT hr = VariantChangeTypeEx(&tmp, &v, currentLcid(), 0, VT_CY);
            if (SUCCEEDED(hr)) {
                vmove(out, tmp);
                return;
            }
            double d;
            if (!parseNumber(BstrToQString(v.bstrVal), d))
                throwError(ErrTypeMismatch);
            storeCur(out, d);
            return;
        }
        Num n = toNum(v);
        // A Currency value keeps its exact count instead of passing through a Double.
        if (n.rank == RkCur) {
            vclear(out);
            out.vt = VT_CY;
            out.cyVal.int64 = n.i;
            return;
        }
        storeCur(out, n.asDouble());
        return;
    }
    default: {
        VARIANT tmp;
        vinit(tmp);
        HRESULT hr = VariantChangeTypeEx(&tmp, &v, currentLcid(), 0, vt);
        if (FAILED(hr))
            throwHr(hr);
        vmove(out, tmp);
    }
    }
}

void opAdd(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    arith(Arith::Add, r, a, b);
}
void opSub(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    arith(Arith::Sub, r, a, b);
}
void opMul(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    arith(Arith::Mul, r, a, b);
}

void opDiv(VARIANT& r, const VARIANT& ain, const VARIANT& bin)
{
    Operand A(ain), B(bin);
    if (A.v->vt == VT_NULL || B.v->vt == VT_NULL) {
        setNull(r);
        return;
    }
    Num x = toNum(*A.v), y = toNum(*B.v);
    double dy = y.asDouble();
    double dx = x.asDouble();
    // 0 / 0 is Overflow, other divisions by zero are ErrDivByZero. The test also guarantees
    // storeCurQuotient a divisor other than zero.
    if (dy == 0)
        throwError(dx == 0 ? ErrOverflow : ErrDivByZero);
    Rank rank = std::max(x.rank, y.rank);
    if (rank == RkCur && x.rank == RkCur && y.rank != RkSingle && y.rank != RkDouble) {
        // The divisor's unit decides the scale. Currency by Currency cancels the ten-thousandths,
        // so the numerator gets them back: 1 / 3 is 10000 * 10000 / 30000 = 3333. An integer
        // divisor has no such unit and needs no factor. 128 bits hold the scaled numerator.
        storeCurQuotient(r, static_cast<__int128>(x.i) * (y.rank == RkCur ? 10000 : 1), y.i);
        return;
    }
    // The quotient is a Single only when Single is the higher of the two ranks; two Integers give
    // a Double, 1 / 2 = 0.5.
    storeFloat(r, dx / dy, rank == RkSingle ? RkSingle : RkDouble);
}

namespace {

// \ and Mod: both operands rounded to integers first.
void integerDivision(VARIANT& r, const VARIANT& ain, const VARIANT& bin, bool modulo)
{
    Operand A(ain), B(bin);
    if (A.v->vt == VT_NULL || B.v->vt == VT_NULL) {
        setNull(r);
        return;
    }
    Num x = toNum(*A.v), y = toNum(*B.v);
    LONG lx = roundToLong(x), ly = roundToLong(y);
    if (ly == 0)
        throwError(ErrDivByZero);
    qint64 v = modulo ? static_cast<qint64>(lx) % ly : static_cast<qint64>(lx) / ly;
    storeInteger(r, v, integerRank(x, y));
}

} // namespace

void opIntDiv(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    integerDivision(r, a, b, false);
}
void opMod(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    integerDivision(r, a, b, true);
}

void opPow(VARIANT& r, const VARIANT& ain, const VARIANT& bin)
{
    Operand A(ain), B(bin);
    if (A.v->vt == VT_NULL || B.v->vt == VT_NULL) {
        setNull(r);
        return;
    }
    double x = toDouble(*A.v), y = toDouble(*B.v);
    // A negative base with a fractional exponent has no real result. Zero to a negative power
    // would be a division by zero, so it gets that error; a result too large is caught by
    // storeFloat.
    if (x < 0 && y != std::floor(y))
        throwError(ErrInvalidCall);
    if (x == 0 && y < 0)
        throwError(ErrDivByZero);
    storeFloat(r, std::pow(x, y), RkDouble);
}

void opConcat(VARIANT& r, const VARIANT& ain, const VARIANT& bin)
{
    // An object joins by its default value, as in every other operator: a record set's field
    // that holds Null joins as Null does.
    Operand A(ain), B(bin);
    const VARIANT& a = *A.v;
    const VARIANT& b = *B.v;
    // Null survives only when both sides are Null. A single Null joins as empty text: Null & "a"
    // is "a".
    if (a.vt == VT_NULL && b.vt == VT_NULL) {
        setNull(r);
        return;
    }
    if (a.vt == VT_BSTR && b.vt == VT_BSTR) {
        // The common case, text with text, is copied once into a buffer of the final size. Lengths
        // come from the BSTR itself, so embedded zero characters are kept, and r is replaced only
        // after both copies, as it may be one of the operands.
        UINT la = SysStringLen(a.bstrVal), lb = SysStringLen(b.bstrVal);
        BSTR s = allocText(size_t(la) + lb);
        if (la)
            std::copy(a.bstrVal, a.bstrVal + la, s);
        if (lb)
            std::copy(b.bstrVal, b.bstrVal + lb, s + la);
        setStrTake(r, s);
        return;
    }
    QString sa = a.vt == VT_NULL ? QString() : toStr(a);
    QString sb = b.vt == VT_NULL ? QString() : toStr(b);
    setStr(r, sa + sb);
}

void opNeg(VARIANT& r, const VARIANT& ain)
{
    Operand A(ain);
    const VARIANT& a = *A.v;
    if (a.vt == VT_NULL) {
        setNull(r);
        return;
    }
    Num x = toNum(a);
    switch (x.rank) {
    case RkEmpty: setI2(r, 0); return;
    // A negated Byte needs a sign and becomes an Integer. Integer and Long can move up as well:
    // -(-32768) is the Long 32768, and negating the smallest Long gives a Double.
    case RkByte: storeInteger(r, -x.i, RkInt); return;
    case RkInt: storeInteger(r, -x.i, RkInt); return;
    case RkLong: storeInteger(r, -x.i, RkLong); return;
    case RkSingle: storeFloat(r, -x.d, RkSingle); return;
    case RkDouble: storeFloat(r, -x.d, RkDouble); return;
    case RkCur:
        // The most negative amount has no positive counterpart.
        if (x.i == INT64_MIN)
            throwError(ErrOverflow);
        vclear(r);
        r.vt = VT_CY;
        r.cyVal.int64 = -x.i;
        return;
    case RkDate: setDate(r, LinearToDate(-x.d)); return;
    }
}

namespace {

enum class Logic { And, Or, Xor, Eqv, Imp };

// The integer rank of a logical operand: Boolean stays Boolean, small integers Integer, the rest Long.
void logical(Logic op, VARIANT& r, const VARIANT& ain, const VARIANT& bin)
{
    Operand A(ain), B(bin);
    const VARIANT& a = *A.v;
    const VARIANT& b = *B.v;
    bool an = a.vt == VT_NULL, bn = b.vt == VT_NULL;
    if (an || bn) {
        if (an && bn) {
            setNull(r);
            return;
        }
        const VARIANT& other = an ? b : a;
        // The known side is converted before the operator is looked at, so text that is not a
        // number raises an error even where the result would be Null.
        LONG o = toLong(other);
        bool otherBool = other.vt == VT_BOOL;
        auto setSame = [&](LONG val) {
            if (otherBool)
                setBool(r, val != 0);
            else
                storeInteger(r, val, other.vt == VT_I4 ? RkLong : RkInt);
        };
        // With one side Null the result is known only if the other side settles it alone: 0 for
        // And, -1 for Or, a right side of -1 or a left side of 0 for Imp. Xor and Eqv always need
        // both and stay Null.
        switch (op) {
        case Logic::And:
            if (o == 0) {
                setSame(0);
                return;
            }
            break;
        case Logic::Or:
            if (o == -1) {
                setSame(-1);
                return;
            }
            break;
        case Logic::Imp:
            if (an && o == -1) {
                setSame(-1);
                return;
            }
            if (bn && o == 0) {
                setSame(-1);
                return;
            }
            break;
        default: break;
        }
        setNull(r);
        return;
    }
    bool bothBool = a.vt == VT_BOOL && b.vt == VT_BOOL;
    // The operators work bit by bit on Longs: 6 And 3 is 2. Booleans come in as -1 and 0, so the
    // same operations give -1 or 0 for them.
    LONG x = toLong(a), y = toLong(b);
    LONG v = 0;
    switch (op) {
    case Logic::And: v = x & y; break;
    case Logic::Or: v = x | y; break;
    case Logic::Xor: v = x ^ y; break;
    case Logic::Eqv: v = ~(x ^ y); break;
    case Logic::Imp: v = (~x) | y; break;
    }
    if (bothBool) {
        setBool(r, v != 0);
        return;
    }
    // The result type follows the operand types, not the value. For small operands the upper bits
    // repeat the sign bit, so cutting to 16 bits keeps the value. Two Bytes keep the low eight
    // bits: 5 Eqv 3 is -7 as a Long and 249 as a Byte.
    auto small = [](const VARIANT& t) { return t.vt == VT_I2 || t.vt == VT_BOOL || t.vt == VT_UI1 || t.vt == VT_EMPTY; };
    if (small(a) && small(b)) {
        if (a.vt == VT_UI1 && b.vt == VT_UI1) {
            vclear(r);
            r.vt = VT_UI1;
            r.bVal = static_cast<BYTE>(v);
        } else {
            setI2(r, static_cast<SHORT>(v));
        }
    } else {
        setI4(r, v);
    }
}

} // namespace

void opNot(VARIANT& r, const VARIANT& ain)
{
    Operand A(ain);
    const VARIANT& a = *A.v;
    switch (a.vt) {
    case VT_NULL: setNull(r); return;
    // Inverting the bits would give the same truth value but not a Boolean. Other types are
    // inverted bit by bit: Not 5 is -6 as an Integer and 250 as a Byte.
    case VT_BOOL: setBool(r, a.boolVal == 0); return;
    case VT_EMPTY: setI2(r, -1); return;
    case VT_I2: setI2(r, ~a.iVal); return;
    case VT_UI1:
        vclear(r);
        r.vt = VT_UI1;
        r.bVal = static_cast<BYTE>(~a.bVal);
        return;
    case VT_BSTR: {
        // Text that is not a number may still name a Boolean ("True", "#FALSE#"): its negation
        // is a Boolean.
        double d;
        if (!parseNumber(BstrToQString(a.bstrVal), d)) {
            setBool(r, !toBool(a));
            return;
        }
        setI4(r, ~toLong(a));
        return;
    }
    default: setI4(r, ~toLong(a)); return;
    }
}

void opAnd(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    logical(Logic::And, r, a, b);
}
void opOr(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    logical(Logic::Or, r, a, b);
}
void opXor(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    logical(Logic::Xor, r, a, b);
}
void opEqv(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    logical(Logic::Eqv, r, a, b);
}
void opImp(VARIANT& r, const VARIANT& a, const VARIANT& b)
{
    logical(Logic::Imp, r, a, b);
}

bool opIs(const VARIANT& ain, const VARIANT& bin)
{
    const VARIANT& a = deref(ain);
    const VARIANT& b = deref(bin);
    auto isObj = [](const VARIANT& v) { return v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN; };
    if (!isObj(a) || !isObj(b))
        throwError(ErrObjectRequired);
    // Both object types keep their pointer in the same place of the union, and IDispatch derives
    // from IUnknown, so punkVal reads either. Two Nothings are the same object; Nothing and an
    // object are not.
    IUnknown *pa = a.punkVal, *pb = b.punkVal;
    if (pa == pb)
        return true;
    if (!pa || !pb)
        return false;
    // Identity is the IUnknown of each object.
    IUnknown *ua = nullptr, *ub = nullptr;
    // One object may hand out different pointers for its interfaces, but COM requires one fixed
    // pointer for IUnknown. Each successful query adds a reference, released below.
    pa->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    pb->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    bool same = ua == ub;
    if (ua)
        ua->Release();
    if (ub)
        ub->Release();
    return same;
}

// Brings the result of QString::compare, of which only the sign counts, to the three Cmp values.
int compareStrings(const QString& a, const QString& b, bool textCompare)
{
    int c;
    if (textCompare)
        c = QString::compare(a, b, Qt::CaseInsensitive);
    else
        c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? CmpLess : c > 0 ? CmpGreater : CmpEqual;
}

// Compares two values from the view of a, or returns CmpNull if either is Null. In literalSide bit
// 1 says that a was written as a literal in the script and bit 2 that b was; it changes how text
// and numbers compare. Two numbers are compared as integers when both allow it and as Doubles
// otherwise.
int compareValues(const VARIANT& ain, const VARIANT& bin, bool textCompare, int literalSide)
{
    Operand A(ain), B(bin);
    const VARIANT& a = *A.v;
    const VARIANT& b = *B.v;
    if (a.vt == VT_NULL || b.vt == VT_NULL)
        return CmpNull;
    bool as = a.vt == VT_BSTR, bs = b.vt == VT_BSTR;
    if (as && bs)
        return compareStrings(BstrToQString(a.bstrVal), BstrToQString(b.bstrVal), textCompare);
    if (as || bs) {
        const VARIANT& str = as ? a : b;
        const VARIANT& other = as ? b : a;
        // The mixed case is worked out from the text's point of view and turned round when the
        // text is b. This needs CmpLess and CmpGreater to be opposite numbers and CmpEqual to be
        // 0.
        int sign = as ? 1 : -1; // result is from a's point of view
        if (other.vt == VT_EMPTY)
            return sign * compareStrings(BstrToQString(str.bstrVal), QString(), textCompare);
        bool strIsLiteral = as ? (literalSide & 1) : (literalSide & 2);
        bool otherIsLiteral = as ? (literalSide & 2) : (literalSide & 1);
        // The literal "10" against a variable holding 9 compares 10 with 9 and is greater. The
        // number literal 5 against a variable holding "10" compares as text, where "5" comes after
        // "10". Without a literal on either side, and for literal text that is no number, the text
        // is the greater.
        if (strIsLiteral) {
            // A string literal compared with a number is read as a number.
            double d;
            if (parseNumber(BstrToQString(str.bstrVal), d)) {
                double o = toNum(other).asDouble();
                int c = d < o ? CmpLess : d > o ? CmpGreater : CmpEqual;
                return sign * c;
            }
        } else if (otherIsLiteral) {
            // A numeric literal compared with a string becomes text.
            return sign * compareStrings(BstrToQString(str.bstrVal), toStr(other), textCompare);
        }
        // A number is less than any string.
        return sign * CmpGreater;
    }
    if (a.vt == VT_EMPTY && b.vt == VT_EMPTY)
        return CmpEqual;
    Num x = toNum(a), y = toNum(b);
    if (x.rank <= RkLong && y.rank <= RkLong)
        return x.i < y.i ? CmpLess : x.i > y.i ? CmpGreater : CmpEqual;
    // Two Currency values are compared by their counts, which keeps the last digit that a Double
    // could lose.
    if (x.rank == RkCur && y.rank == RkCur)
        return x.i < y.i ? CmpLess : x.i > y.i ? CmpGreater : CmpEqual;
    double dx = x.asDouble(), dy = y.asDouble();
    // A Double compared with a Single is rounded to the Single's precision: CSng(0.1) = 0.1.
    if ((x.rank == RkSingle && y.rank == RkDouble) || (x.rank == RkDouble && y.rank == RkSingle)) {
        dx = static_cast<float>(dx);
        dy = static_cast<float>(dy);
    }
    return dx < dy ? CmpLess : dx > dy ? CmpGreater : CmpEqual;
}

QString typeName(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    // The array flag is combined with the element type, so no case of the switch would match it.
    if (v.vt & VT_ARRAY)
        return QStringLiteral("Variant()");
    switch (v.vt) {
    case VT_EMPTY: return QStringLiteral("Empty");
    case VT_NULL: return QStringLiteral("Null");
    case VT_I2: return QStringLiteral("Integer");
    case VT_I4: return QStringLiteral("Long");
    case VT_I8: return QStringLiteral("LongLong");
    case VT_R4: return QStringLiteral("Single");
    case VT_R8: return QStringLiteral("Double");
    case VT_CY: return QStringLiteral("Currency");
    case VT_DATE: return QStringLiteral("Date");
    case VT_BSTR: return QStringLiteral("String");
    case VT_BOOL: return QStringLiteral("Boolean");
    case VT_UI1: return QStringLiteral("Byte");
    case VT_ERROR: return QStringLiteral("Error");
    case VT_DECIMAL: return QStringLiteral("Decimal");
    case VT_UNKNOWN: return v.punkVal ? QStringLiteral("Unknown") : QStringLiteral("Nothing");
    case VT_DISPATCH: return v.pdispVal ? dispatchTypeName(v.pdispVal) : QStringLiteral("Nothing");
    default: return QStringLiteral("Unknown");
    }
}

// Makes a one-dimensional array of Variants that starts at index 0 and whose elements begin as
// Empty. A negative count gives an array without elements. The caller owns it.
SAFEARRAY* newVariantArray(LONG count)
{
    SAFEARRAYBOUND b{static_cast<ULONG>(count < 0 ? 0 : count), 0};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 1, &b);
    if (!psa)
        throwError(ErrOutOfMemory);
    return psa;
}

// Takes no lock: the pointer holds only as long as the array is neither resized nor destroyed. psa
// must not be null.
VARIANT* arrayData(SAFEARRAY* psa)
{
    return static_cast<VARIANT*>(psa->pvData);
}

// Returns the array itself and not a copy, so the caller must not destroy it; a value that is no
// array gives nullptr. An array held by reference has one more pointer to follow.
SAFEARRAY* arrayOf(const VARIANT& in)
{
    const VARIANT& v = deref(in);
    if (!(v.vt & VT_ARRAY))
        return nullptr;
    if (v.vt & VT_BYREF)
        return v.pparray ? *v.pparray : nullptr;
    return v.parray;
}

} // namespace vbs
