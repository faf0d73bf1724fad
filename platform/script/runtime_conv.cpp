// Conversions, numbers, type tests and arrays of the run-time library.
#include "platform/script/runtime.h"
#include "platform/script/rounding.h"

#include <QTime>
#include <cmath>

namespace vbs::rt {

namespace {

// Implements the conversion, arithmetic, type-test and array functions that scripts call through
// the table at the end. Each function reads its arguments from an array of VARIANTs, writes its
// result into r and reports bad input by throwing. Most numeric functions branch on the argument's
// subtype so that the result keeps it, and fall back to Double for the rest. Type tests go through
// judge, which may replace an object by its default value, and Rnd keeps its state in the Vm. The
// macro below returns from the function it stands in, and works only where the parameters are
// named args and r.
#define NULL_IN_NULL_OUT(i)                                                                                            \
    if (isNull(args[i])) {                                                                                             \
        setNull(r);                                                                                                    \
        return;                                                                                                        \
    }

// Null is not caught here, unlike in the arithmetic functions; changeType decides what becomes of
// it.
void convert(VARIANT* args, VARIANT& r, VARTYPE vt)
{
    changeType(r, args[0], vt);
}

void fnCBool(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_BOOL);
}
void fnCByte(Vm&, VARIANT* a, int, VARIANT& r)
{
    // True is all bits set, which as a Byte is 255 (not -1, an overflow).
    const VARIANT& v = deref(a[0]);
    if (v.vt == VT_BOOL) {
        // r is released before its type tag is overwritten, or a string or object it held would be
        // lost. The other places that set vt by hand follow the same order.
        vclear(r);
        r.vt = VT_UI1;
        r.bVal = v.boolVal ? 255 : 0;
        return;
    }
    convert(a, r, VT_UI1);
}
void fnCCur(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_CY);
}
void fnCDate(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_DATE);
}
void fnCDbl(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_R8);
}
void fnCInt(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_I2);
}
void fnCLng(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_I4);
}
void fnCSng(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_R4);
}
void fnCStr(Vm&, VARIANT* a, int, VARIANT& r)
{
    convert(a, r, VT_BSTR);
}

// The width of a negative result follows the subtype: an Integer -1 passes through 16 bits and
// gives FFFF, a Long -1 gives FFFFFFFF.
void hexOct(VARIANT* args, VARIANT& r, int base)
{
    NULL_IN_NULL_OUT(0);
    const VARIANT& v = arg(args, 0);
    if (v.vt == VT_EMPTY) {
        setStr(r, QStringLiteral("0"));
        return;
    }
    LONG n = toLong(v);
    bool small = (v.vt == VT_I2 || v.vt == VT_UI1 || v.vt == VT_BOOL) && n >= -32768 && n <= 32767;
    // The cast to unsigned yields the two's complement bits, so no minus sign reaches the text.
    quint32 u = small ? static_cast<quint16>(static_cast<qint16>(n)) : static_cast<quint32>(n);
    setStr(r, QString::number(u, base).toUpper());
}

void fnHex(Vm&, VARIANT* a, int, VARIANT& r)
{
    hexOct(a, r, 16);
}
void fnOct(Vm&, VARIANT* a, int, VARIANT& r)
{
    hexOct(a, r, 8);
}

// Int and Fix keep the subtype of their argument (a Boolean becomes Integer); text becomes Double.
void intFix(VARIANT* args, VARIANT& r, bool isInt)
{
    NULL_IN_NULL_OUT(0);
    const VARIANT& v = arg(args, 0);
    switch (v.vt) {
    case VT_EMPTY: setI2(r, 0); return;
    case VT_I2:
    case VT_I4:
    case VT_UI1: vassign(r, v); return;
    case VT_BOOL: setI2(r, v.boolVal ? -1 : 0); return;
    case VT_R4: {
        float f = isInt ? std::floor(v.fltVal) : std::trunc(v.fltVal);
        vclear(r);
        r.vt = VT_R4;
        r.fltVal = f;
        return;
    }
    case VT_CY: {
        // On the count: Int of an amount below the last whole one leaves the range.
        qint64 c = v.cyVal.int64;
        // The count is in ten-thousandths and % truncates toward zero, so this is already the
        // result of Fix. For -2.5 the count -25000 leaves -5000, whole is -20000, and Int takes
        // off another 10000 to reach -3.
        qint64 whole = c - c % 10000;
        if (isInt && c % 10000 < 0) {
            // Tested before the subtraction, because a signed overflow would be undefined.
            if (whole < INT64_MIN + 10000)
                throwError(ErrOverflow);
            whole -= 10000;
        }
        vclear(r);
        r.vt = VT_CY;
        r.cyVal.int64 = whole;
        return;
    }
    case VT_DATE: {
        // Rounding needs the linear form: 6:00 on 29 December 1899 is the DATE -1.25 but -0.75 in
        // linear days, so Int gives that day's midnight, -1, and Fix gives 0.
        double d = DateToLinear(v.date);
        setDate(r, LinearToDate(isInt ? std::floor(d) : std::trunc(d)));
        return;
    }
    default: {
        double d = toDouble(v);
        setR8(r, isInt ? std::floor(d) : std::trunc(d));
    }
    }
}

void fnInt(Vm&, VARIANT* a, int, VARIANT& r)
{
    intFix(a, r, true);
}
void fnFix(Vm&, VARIANT* a, int, VARIANT& r)
{
    intFix(a, r, false);
}

void fnRound(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    LONG digits = optLong(args, argc, 1, 0);
    // Reached only for a value that is not Null, so a Null value with negative digits still gives
    // Null.
    if (digits < 0)
        throwError(ErrInvalidCall);
    const VARIANT& v = arg(args, 0);
    switch (v.vt) {
    case VT_EMPTY: setI2(r, 0); return;
    case VT_I2:
    case VT_I4:
    case VT_UI1: vassign(r, v); return;
    // A Boolean stays a Boolean here, whereas Int and Fix turn it into an Integer.
    case VT_BOOL: setBool(r, v.boolVal != 0); return;
    case VT_R4: {
        vclear(r);
        r.vt = VT_R4;
        r.fltVal = static_cast<float>(roundHalfEven(v.fltVal, digits));
        return;
    }
    case VT_CY: {
        qint64 count = 0;
        // Four decimals are all a Currency has, so larger counts are capped. Rounding up can leave
        // the range: 922337203685477.5807 to no decimals would need 922337203685478.
        if (!roundCurrencyHalfEven(v.cyVal.int64, static_cast<int>(std::min<LONG>(digits, 4)), count))
            throwError(ErrOverflow);
        vclear(r);
        r.vt = VT_CY;
        r.cyVal.int64 = count;
        return;
    }
    // With no decimals this picks the nearest midnight, and exact noon goes to the even day
    // number.
    case VT_DATE: setDate(r, LinearToDate(roundHalfEven(DateToLinear(v.date), digits))); return;
    default: setR8(r, roundHalfEven(toDouble(v), digits));
    }
}

void fnAbs(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    const VARIANT& v = arg(args, 0);
    switch (v.vt) {
    case VT_EMPTY: setI2(r, 0); return;
    // The magnitude is taken as an int, because that of -32768 does not fit an Integer.
    case VT_I2: setInteger(r, std::abs(static_cast<int>(v.iVal))); return;
    case VT_I4:
        // The lowest Long has no positive counterpart in 32 bits, so the result moves to Double.
        if (v.lVal == INT32_MIN)
            setR8(r, 2147483648.0);
        else
            setI4(r, std::abs(v.lVal));
        return;
    case VT_UI1: vassign(r, v); return;
    // True counts as -1, hence the magnitude 1.
    case VT_BOOL: setI2(r, v.boolVal ? 1 : 0); return;
    case VT_R4:
        vclear(r);
        r.vt = VT_R4;
        r.fltVal = std::fabs(v.fltVal);
        return;
    case VT_CY:
        // The same case for Currency is an error, as the result is not moved to a wider type.
        if (v.cyVal.int64 == INT64_MIN)
            throwError(ErrOverflow);
        vclear(r);
        r.vt = VT_CY;
        r.cyVal.int64 = std::llabs(v.cyVal.int64);
        return;
    case VT_DATE: setDate(r, LinearToDate(std::fabs(DateToLinear(v.date)))); return;
    default: setR8(r, std::fabs(toDouble(v)));
    }
}

void fnSgn(Vm&, VARIANT* args, int, VARIANT& r)
{
    double d = toDouble(args[0]);
    setI2(r, d > 0 ? 1 : d < 0 ? -1 : 0);
}

void fnSqr(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    double d = toDouble(args[0]);
    if (d < 0)
        throwError(ErrInvalidCall);
    setR8(r, std::sqrt(d));
}

void fnExp(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    double d = std::exp(toDouble(args[0]));
    // Arguments above about 709.78 exceed the Double range and come back as infinity. Very
    // negative ones just give 0.
    if (std::isinf(d))
        throwError(ErrOverflow);
    setR8(r, d);
}

void fnLog(Vm&, VARIANT* args, int, VARIANT& r)
{
    NULL_IN_NULL_OUT(0);
    double d = toDouble(args[0]);
    // Zero is refused too, since its logarithm is minus infinity.
    if (d <= 0)
        throwError(ErrInvalidCall);
    setR8(r, std::log(d));
}

void fnSin(Vm&, VARIANT* a, int, VARIANT& r)
{
    // Written out because the macro expects a parameter called args; the three functions below do
    // the same.
    if (isNull(a[0])) {
        setNull(r);
        return;
    }
    setR8(r, std::sin(toDouble(a[0])));
}
void fnCos(Vm&, VARIANT* a, int, VARIANT& r)
{
    if (isNull(a[0])) {
        setNull(r);
        return;
    }
    setR8(r, std::cos(toDouble(a[0])));
}
void fnTan(Vm&, VARIANT* a, int, VARIANT& r)
{
    if (isNull(a[0])) {
        setNull(r);
        return;
    }
    setR8(r, std::tan(toDouble(a[0])));
}
void fnAtn(Vm&, VARIANT* a, int, VARIANT& r)
{
    if (isNull(a[0])) {
        setNull(r);
        return;
    }
    setR8(r, std::atan(toDouble(a[0])));
}

// The argument selects the mode: positive or missing gives the next number, zero repeats the
// current one, and negative restarts the sequence from the argument itself.
void fnRnd(Vm& vm, VARIANT* args, int argc, VARIANT& r)
{
    // The classic 24-bit linear congruential generator.
    float n = given(args, argc, 0) ? static_cast<float>(toDouble(args[0])) : 1.0f;
    if (n < 0) {
        quint32 bits;
        std::memcpy(&bits, &n, sizeof bits);
        // Folds the top byte of the float, its sign and most of its exponent, into the 24 bits
        // that are kept. The same negative argument therefore leads to the same sequence.
        vm.rndSeed = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    // Only zero skips the step. Just the low 24 bits survive, so a product that wraps at 32 bits
    // does no harm.
    if (n != 0)
        vm.rndSeed = (vm.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    // Divides by 2^24. A 24-bit integer is exact in a float, so the result is at least 0 and stays
    // below 1.
    vm.lastRnd = static_cast<float>(vm.rndSeed) / 16777216.0f;
    vclear(r);
    r.vt = VT_R4;
    r.fltVal = vm.lastRnd;
}

void fnTimer(Vm&, VARIANT*, int, VARIANT& r)
{
    vclear(r);
    r.vt = VT_R4;
    // Integer division cuts to hundredths first: 12:34:56.789 is 45296789 ms, then 4529678, then
    // the Single nearest 45296.78.
    r.fltVal = static_cast<float>(QTime::currentTime().msecsSinceStartOfDay() / 10) / 100.0f;
}

void fnRGB(Vm&, VARIANT* args, int, VARIANT& r)
{
    auto part = [&](int i) {
        LONG v = toLong(args[i]);
        if (v < 0)
            throwError(ErrInvalidCall);
        // Values above 255 are clamped while negative ones raise an error, so RGB(0, 0, 300)
        // equals vbBlue.
        return std::min<LONG>(v, 255);
    };
    setI4(r, part(0) + part(1) * 256 + part(2) * 65536);
}

// ---- type tests ----

// The value the type tests look at: an object with a default property is judged by that
// property's value (rs("Name") is a field object, and scripts ask IsNull of its value); an object
// without one, or whose property fails, stays the object. `held` owns what it returns.
const VARIANT& judgedValue(const VARIANT& v, VARIANT& held)
{
    // Initialized before any return, so that the caller can clear held whichever value comes back.
    vinit(held);
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return v;
    try {
        defaultValue(held, v);
        return held;
    } catch (ScriptException&) {
        // Drops whatever the failed call may have left before the object itself is returned.
        vclear(held);
        return v;
    }
}

// Runs a type test on the judged value of the argument.
template <class Test>
void judge(VARIANT* args, VARIANT& r, Test test)
{
    VARIANT held;
    const VARIANT& v = judgedValue(arg(args, 0), held);
    // v may refer to held, so the test must be done with it before held is cleared.
    test(v);
    vclear(held);
}

void fnVarType(Vm&, VARIANT* args, int, VARIANT& r)
{
    // Only the by-reference flag is removed; the array flag stays, so an array of Variants reports
    // 8192 + 12 = 8204.
    judge(args, r, [&](const VARIANT& v) { setI2(r, static_cast<SHORT>(v.vt & ~VT_BYREF)); });
}

void fnTypeName(Vm&, VARIANT* args, int, VARIANT& r)
{
    // Works on the argument itself, so an object is not swapped for its default value.
    setStr(r, typeName(args[0]));
}
void fnIsEmpty(Vm&, VARIANT* a, int, VARIANT& r)
{
    judge(a, r, [&](const VARIANT& v) { setBool(r, v.vt == VT_EMPTY); });
}
void fnIsNull(Vm&, VARIANT* a, int, VARIANT& r)
{
    judge(a, r, [&](const VARIANT& v) { setBool(r, v.vt == VT_NULL); });
}
void fnIsArray(Vm&, VARIANT* a, int, VARIANT& r)
{
    setBool(r, arrayOf(a[0]) != nullptr);
}
void fnIsObject(Vm&, VARIANT* a, int, VARIANT& r)
{
    // Not judged by the default property, or an object that has one would stop counting as an
    // object. A null object reference counts as well.
    VARTYPE vt = arg(a, 0).vt;
    setBool(r, vt == VT_DISPATCH || vt == VT_UNKNOWN);
}

void fnIsNumeric(Vm&, VARIANT* a, int, VARIANT& r)
{
    // Dates are turned away before isNumericValue is asked.
    judge(a, r, [&](const VARIANT& v) { setBool(r, v.vt != VT_DATE && isNumericValue(v)); });
}

void fnIsDate(Vm&, VARIANT* a, int, VARIANT& r)
{
    judge(a, r, [&](const VARIANT& v) {
        if (v.vt == VT_DATE) {
            setBool(r, true);
            return;
        }
        // Only text is parsed; a number is not a date here, even if CDate might convert it.
        if (v.vt != VT_BSTR) {
            setBool(r, false);
            return;
        }
        DATE d;
        QString s = BstrToQString(v.bstrVal);
        std::u16string u(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
        // Blank text is refused before parsing. The rest follows the current locale, and only
        // success matters, not the parsed date.
        setBool(r, !s.trimmed().isEmpty() && SUCCEEDED(VarDateFromStr(u.c_str(), currentLcid(), 0, &d)));
    });
}

// ---- arrays ----

void fnArray(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    SAFEARRAY* psa = newVariantArray(argc);
    VARIANT* data = arrayData(psa);
    for (int i = 0; i < argc; ++i)
        vassign(data[i], args[i]);
    vclear(r);
    r.vt = VT_ARRAY | VT_VARIANT;
    // r takes over the array, so it is not destroyed here. With no arguments the array has no
    // elements.
    r.parray = psa;
}

void bound(VARIANT* args, int argc, VARIANT& r, bool upper)
{
    SAFEARRAY* psa = arrayOf(args[0]);
    if (!psa)
        throwError(ErrTypeMismatch);
    LONG dim = optLong(args, argc, 1, 1);
    // Dimensions count from 1. An array that has no dimensions yet is refused before its bounds
    // are asked for.
    if (dim < 1 || dim > psa->cDims || (psa->fFeatures & kArrayUndimensioned))
        throwError(ErrSubscript);
    LONG v = 0;
    HRESULT hr = upper ? SafeArrayGetUBound(psa, dim, &v) : SafeArrayGetLBound(psa, dim, &v);
    if (FAILED(hr))
        throwError(ErrSubscript);
    setI4(r, v);
}

void fnUBound(Vm&, VARIANT* a, int argc, VARIANT& r)
{
    bound(a, argc, r, true);
}
void fnLBound(Vm&, VARIANT* a, int argc, VARIANT& r)
{
    bound(a, argc, r, false);
}

} // namespace

// The two numbers are the least and the most arguments. Functions read args up to the least number
// without looking at argc, so lowering it needs a given() check in the function.
const Builtin kConvBuiltins[] = {
    {"CBool", fnCBool, 1, 1},
    {"CByte", fnCByte, 1, 1},
    {"CCur", fnCCur, 1, 1},
    {"CDate", fnCDate, 1, 1},
    {"CDbl", fnCDbl, 1, 1},
    {"CInt", fnCInt, 1, 1},
    {"CLng", fnCLng, 1, 1},
    {"CSng", fnCSng, 1, 1},
    {"CStr", fnCStr, 1, 1},
    {"Hex", fnHex, 1, 1},
    {"Oct", fnOct, 1, 1},
    {"Int", fnInt, 1, 1},
    {"Fix", fnFix, 1, 1},
    {"Round", fnRound, 1, 2},
    {"Abs", fnAbs, 1, 1},
    {"Sgn", fnSgn, 1, 1},
    {"Sqr", fnSqr, 1, 1},
    {"Exp", fnExp, 1, 1},
    {"Log", fnLog, 1, 1},
    {"Sin", fnSin, 1, 1},
    {"Cos", fnCos, 1, 1},
    {"Tan", fnTan, 1, 1},
    {"Atn", fnAtn, 1, 1},
    {"Rnd", fnRnd, 0, 1},
    {"Timer", fnTimer, 0, 0},
    {"RGB", fnRGB, 3, 3},
    {"VarType", fnVarType, 1, 1},
    {"TypeName", fnTypeName, 1, 1},
    {"IsEmpty", fnIsEmpty, 1, 1},
    {"IsNull", fnIsNull, 1, 1},
    {"IsArray", fnIsArray, 1, 1},
    {"IsObject", fnIsObject, 1, 1},
    {"IsNumeric", fnIsNumeric, 1, 1},
    {"IsDate", fnIsDate, 1, 1},
    {"Array", fnArray, 0, 0x7FFF},
    {"UBound", fnUBound, 1, 2, true},
    {"LBound", fnLBound, 1, 2, true},
};
// Counted here because the header declares the table without a size, so other files cannot apply
// sizeof to it.
const int kConvBuiltinCount = sizeof(kConvBuiltins) / sizeof(kConvBuiltins[0]);

} // namespace vbs::rt
