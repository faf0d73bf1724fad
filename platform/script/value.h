// VBScript's rules over VARIANT: copies, conversions and operators.
#pragma once

#include "platform/core/safearray.h"
#include "platform/core/variant.h"

#include <QString>
#include <cstring>

namespace vbs {

inline bool ownsResource(VARTYPE vt)
{
    if (vt < VT_BSTR)
        return false; // the plain numbers, dates, Empty and Null
    return vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN || (vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY;
}

inline void vinit(VARIANT& v)
{
    v.vt = VT_EMPTY;
}

// An array let go while a call still holds one of its elements by reference (it is locked):
// freed when the last lock goes (unlockArray) rather than never.
void dropLockedArray(SAFEARRAY* psa);
// Releases one lock of an array, and frees the array when it was dropped meanwhile.
void unlockArray(SAFEARRAY* psa);

// What a value held is let go only once the value no longer reaches it: the release can run a
// script's Class_Terminate, which may assign, erase or redim the very variable (or the array
// holding the dying object); a variable that still pointed at the old resource would free it again.
inline void vclear(VARIANT& v)
{
    // An object reference, the common resource, is let go without the general clear.
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
        IUnknown* p = v.punkVal;
        v.vt = VT_EMPTY;
        if (p)
            p->Release();
    } else if (ownsResource(v.vt)) {
        VARIANT old = v;
        v.vt = VT_EMPTY;
        if (VariantClear(&old) == DISP_E_ARRAYISLOCKED) [[unlikely]]
            dropLockedArray(old.parray);
    } else {
        v.vt = VT_EMPTY;
    }
}

// Follows a by-reference variant to the value it stands for.
inline const VARIANT& deref(const VARIANT& v)
{
    const VARIANT* p = &v;
    while (p->vt == (VT_BYREF | VT_VARIANT))
        p = p->pvarVal;
    return *p;
}
inline VARIANT& derefMut(VARIANT& v)
{
    VARIANT* p = &v;
    while (p->vt == (VT_BYREF | VT_VARIANT))
        p = p->pvarVal;
    return *p;
}

// Numbers, dates, Booleans, Empty and Null move through the engine as their type and the
// eight bytes of their value, each stored and loaded whole. A copy of the whole 16-byte VARIANT
// just after narrower stores to it (an Integer's two bytes) cannot be served from the store
// buffer and stalls for the length of a store; the interpreter and host calls would meet that
// on every value they pass on.
inline bool isPlainScalar(VARTYPE vt)
{
    return vt < VT_BSTR || vt == VT_BOOL;
}
inline void putScalar(VARIANT& v, VARTYPE vt, long long bits)
{
    v.vt = vt;
    v.llVal = bits;
}
inline void copyScalar(VARIANT& dst, const VARIANT& src)
{
    putScalar(dst, src.vt, src.llVal);
}
// Stores a value that owns nothing, and then lets go of what v held before.
inline void replaceScalar(VARIANT& v, VARTYPE vt, long long bits)
{
    if (ownsResource(v.vt)) [[unlikely]] {
        VARIANT old = v;
        putScalar(v, vt, bits);
        vclear(old);
    } else {
        putScalar(v, vt, bits);
    }
}
template <class T>
inline long long bitsOf(T x)
{
    long long bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    return bits;
}
// The bits of any value (a Decimal needs all 16 bytes): a copy of one that owns nothing, or a
// move when the source is let go at once.
inline void copyBits(VARIANT& dst, const VARIANT& src)
{
    if (isPlainScalar(src.vt))
        copyScalar(dst, src);
    else
        dst = src;
}

inline void setEmpty(VARIANT& v)
{
    vclear(v);
}
inline void setNull(VARIANT& v)
{
    replaceScalar(v, VT_NULL, 0);
}
inline void setI2(VARIANT& v, int x)
{
    replaceScalar(v, VT_I2, static_cast<SHORT>(x));
}
inline void setI4(VARIANT& v, LONG x)
{
    replaceScalar(v, VT_I4, x);
}
inline void setR8(VARIANT& v, double x)
{
    replaceScalar(v, VT_R8, bitsOf(x));
}
inline void setBool(VARIANT& v, bool x)
{
    replaceScalar(v, VT_BOOL, x ? VARIANT_TRUE : VARIANT_FALSE);
}
inline void setDate(VARIANT& v, double x)
{
    replaceScalar(v, VT_DATE, bitsOf(x));
}
void setStr(VARIANT& v, const QString& s);
void setStrTake(VARIANT& v, BSTR s);
// The longest text the engine builds: a result longer than this (or one the allocator refuses)
// is error 14, out of string space, rather than a silent empty text.
constexpr size_t kMaxStringLength = (size_t(1) << 30) - 1;
// A text of n characters, uninitialised, or error 14.
BSTR allocText(size_t n);
// An object reference (AddRef'ed); null gives Nothing.
void setDispatch(VARIANT& v, IDispatch* d);
// The smallest integer subtype that holds x (Integer, Long, else Double), as the engine types results.
void setInteger(VARIANT& v, qint64 x);

// Copies a value as an assignment does: by-reference followed, strings and arrays duplicated.
void vassign(VARIANT& dst, const VARIANT& src);
// Moves src into dst (src becomes Empty); dst's old value is let go after.
inline void vmove(VARIANT& dst, VARIANT& src)
{
    if (ownsResource(dst.vt)) [[unlikely]] {
        VARIANT old = dst;
        dst = src;
        src.vt = VT_EMPTY;
        vclear(old);
    } else {
        dst = src;
        src.vt = VT_EMPTY;
    }
}

// The value an object stands for in an expression (its default member); other values copied.
// Nothing gives error 91, an object without a default member 438.
void defaultValue(VARIANT& out, const VARIANT& in);

// The end of the dates a Date holds: 9999-12-31 23:59:59 is the last, and anything from half a
// second before the next midnight on would show as the year 10000.
constexpr double kDateEnd = 2958466.0 - 0.5 / 86400.0;

// The engine's current locale (GetLocale / SetLocale).
LCID currentLcid();
void setCurrentLcid(LCID lcid);

// Conversions with VBScript's rules; they throw ScriptException (13 type mismatch, 6 overflow,
// 94 invalid use of Null) where the engine does.
QString toStr(const VARIANT& v);
double toDouble(const VARIANT& v);
LONG toLong(const VARIANT& v); // banker's rounding
int toInt(const VARIANT& v); // Integer range
bool toBool(const VARIANT& v);
double toDate(const VARIANT& v);
bool isNumericValue(const VARIANT& v); // IsNumeric
// Parses a number as the engine does (&H/&O, blanks, the locale's decimal sign); false if not one.
bool parseNumber(const QString& text, double& out);
// Converts v to type vt with the engine's messages; used by CInt, CStr ...
void changeType(VARIANT& out, const VARIANT& in, VARTYPE vt);
// The engine's number for a failure: that of a failure it knows (E_OUTOFMEMORY is 7), the low
// word of 0x800Axxxx, or the HRESULT itself.
int errorNumberOf(HRESULT hr);
[[noreturn]] void throwHr(HRESULT hr);

inline bool isNullOrEmptyRef(const VARIANT& v)
{
    return v.vt == VT_EMPTY || v.vt == VT_NULL;
}

// Operators.
void opAdd(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opSub(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opMul(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opDiv(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opIntDiv(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opMod(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opPow(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opConcat(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opNeg(VARIANT& r, const VARIANT& a);
void opNot(VARIANT& r, const VARIANT& a);
void opAnd(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opOr(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opXor(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opEqv(VARIANT& r, const VARIANT& a, const VARIANT& b);
void opImp(VARIANT& r, const VARIANT& a, const VARIANT& b);
bool opIs(const VARIANT& a, const VARIANT& b);

enum CompareResult { CmpLess = -1, CmpEqual = 0, CmpGreater = 1, CmpNull = 2 };
// literalSide: 1 when a is a literal of the program, 2 when b is (a literal converts to the
// other operand's kind, as the classic engine does).
int compareValues(const VARIANT& a, const VARIANT& b, bool textCompare = false, int literalSide = 0);
int compareStrings(const QString& a, const QString& b, bool textCompare);

// Type name as TypeName gives it, and VarType.
QString typeName(const VARIANT& v);

// Array helpers: a one-dimensional array of Variants (Array(), Split() ...).
SAFEARRAY* newVariantArray(LONG count);
VARIANT* arrayData(SAFEARRAY* psa);
// The array a value holds (through a reference), or null.
SAFEARRAY* arrayOf(const VARIANT& v);
// Mark of the empty array of "Dim a()": it has no bounds until ReDim gives it some (a flag the
// array functions leave alone).
inline constexpr USHORT kArrayUndimensioned = 0x0008;

} // namespace vbs
