// VariantChangeType and the single conversions, with the automation rules: banker's
// rounding to integers, DISP_E_OVERFLOW out of range, DISP_E_TYPEMISMATCH where no
// conversion exists, and text in the conventions of the caller's locale.

#include "platform/core/variant.h"

#include "platform/core/datetime.h"
#include "platform/core/safearray.h"
#include "platform/core/vartext.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using namespace zem::vartext;

namespace {

// Depth starts at 0, so 16 nested default values are read before the conversion gives up with a
// type mismatch. Without the limit an object whose value is itself would recurse until the stack
// ran out.
constexpr int kMaxValueDepth = 16; // objects whose value is an object, and so on

// A numeric value on its way from one type to another.
struct Scalar {
    // kind tells which one of the three value members counts. The integer is 128 bits wide so that
    // the signed and unsigned 64-bit ranges both fit, and cy counts ten-thousandths.
    enum Kind { Int, Real, Cy } kind = Int;
    __int128 i = 0;
    double d = 0;
    LONGLONG cy = 0;
};

bool isInteger(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT: return true;
    default: return false;
    }
}

bool isUnsigned(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UI8 || vt == VT_UINT;
}

bool isNumericTarget(VARTYPE vt)
{
    return isInteger(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DATE || vt == VT_BOOL;
}

// The default branch serves VT_UI8, so callers must check isInteger first or an unrelated type
// would get that range.
void integerRange(VARTYPE vt, __int128* lo, __int128* hi)
{
    switch (vt) {
    case VT_I1:
        *lo = -128;
        *hi = 127;
        break;
    case VT_I2:
        *lo = -32768;
        *hi = 32767;
        break;
    case VT_I4:
    case VT_INT:
        *lo = std::numeric_limits<std::int32_t>::min();
        *hi = std::numeric_limits<std::int32_t>::max();
        break;
    case VT_I8:
        *lo = std::numeric_limits<std::int64_t>::min();
        *hi = std::numeric_limits<std::int64_t>::max();
        break;
    case VT_UI1:
        *lo = 0;
        *hi = 255;
        break;
    case VT_UI2:
        *lo = 0;
        *hi = 65535;
        break;
    case VT_UI4:
    case VT_UINT:
        *lo = 0;
        *hi = std::numeric_limits<std::uint32_t>::max();
        break;
    default:
        *lo = 0;
        *hi = std::numeric_limits<std::uint64_t>::max();
        break;
    }
}

// Half to even division of a count of ten-thousandths to whole units.
__int128 roundCurrencyToUnits(LONGLONG count)
{
    // Division truncates towards zero and the remainder takes the sign of the count, so the
    // remainder is made positive before the comparison. 25000 stays at 2, 35000 goes from 3 to 4,
    // and -15000 goes from -1 to -2.
    __int128 q = count / 10000;
    __int128 r = count % 10000;
    if (r < 0)
        r = -r;
    if (r > 5000 || (r == 5000 && (q & 1)))
        q += count < 0 ? -1 : 1;
    return q;
}

// The casts drop high bits without notice, so the value must already have passed the range check
// for this type.
void storeInteger(VARIANT* out, VARTYPE vt, __int128 v)
{
    out->vt = vt;
    switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(v); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4: out->lVal = static_cast<LONG>(v); break;
    case VT_INT: out->intVal = static_cast<INT>(v); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(v); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(v); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(v); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(v); break;
    default: break;
    }
}

double scalarToDouble(const Scalar& s)
{
    switch (s.kind) {
    case Scalar::Int: return static_cast<double>(s.i);
    case Scalar::Cy: return static_cast<double>(s.cy) / 10000.0;
    default: return s.d;
    }
}

// The last step for numeric sources and for parsed text: range checks and rounding to the target
// happen here. out is written only on success, so a failed conversion leaves it empty.
HRESULT scalarToTarget(const Scalar& s, VARTYPE vt, VARIANT* out)
{
    if (vt == VT_BOOL) {
        bool nonzero;
        switch (s.kind) {
        case Scalar::Int: nonzero = s.i != 0; break;
        case Scalar::Cy: nonzero = s.cy != 0; break;
        // NaN compares unequal to zero and therefore counts as True.
        default: nonzero = s.d != 0; break;
        }
        out->vt = VT_BOOL;
        out->boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (isInteger(vt)) {
        __int128 lo, hi, v;
        integerRange(vt, &lo, &hi);
        if (s.kind == Scalar::Int) {
            v = s.i;
        } else if (s.kind == Scalar::Cy) {
            v = roundCurrencyToUnits(s.cy);
        } else {
            // This test must come first: NaN would pass both comparisons below and reach the
            // integer cast, which has no defined result for it.
            if (!std::isfinite(s.d))
                return DISP_E_OVERFLOW;
            const double r = std::nearbyint(s.d); // the default mode rounds halves to even
            // The bound is 2^64 on either side, which keeps the cast within 128 bits. Exactly 2^64
            // gets through here and is refused by the exact range check that follows.
            if (r < -1.8446744073709552e19 || r > 1.8446744073709552e19)
                return DISP_E_OVERFLOW;
            v = static_cast<__int128>(r);
        }
        if (v < lo || v > hi)
            return DISP_E_OVERFLOW;
        storeInteger(out, vt, v);
        return S_OK;
    }
    switch (vt) {
    case VT_R8:
        out->vt = VT_R8;
        out->dblVal = scalarToDouble(s);
        return S_OK;
    case VT_R4: {
        const double d = scalarToDouble(s);
        // A finite value beyond the Single range is an overflow, but infinity and NaN pass through
        // and stay what they are.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out->vt = VT_R4;
        out->fltVal = static_cast<float>(d);
        return S_OK;
    }
    case VT_CY: {
        CY cy;
        if (s.kind == Scalar::Cy) {
            cy.int64 = s.cy;
        } else if (s.kind == Scalar::Int) {
            // Checked before multiplying, so the product cannot overflow: the largest whole amount
            // accepted is 922337203685477.
            if (s.i > std::numeric_limits<LONGLONG>::max() / 10000 || s.i < std::numeric_limits<LONGLONG>::min() / 10000)
                return DISP_E_OVERFLOW;
            cy.int64 = static_cast<LONGLONG>(s.i) * 10000;
        } else {
            const HRESULT hr = VarCyFromR8(s.d, &cy);
            if (FAILED(hr))
                return hr;
        }
        out->vt = VT_CY;
        out->cyVal = cy;
        return S_OK;
    }
    case VT_DATE: {
        // A date is held as a Double, so a currency count of 15000 becomes 1.5, and it must still
        // lie within the calendar.
        const double d = scalarToDouble(s);
        if (!IsValidDate(d))
            return DISP_E_OVERFLOW;
        out->vt = VT_DATE;
        out->date = d;
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

QString int128ToString(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool negative = v < 0;
    // Negating is harmless because the values come from 64-bit types, and even -2^63 has a
    // positive counterpart in 128 bits.
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
    // Digits come out lowest first, so the buffer is filled from its end. A 128-bit number has at
    // most 39 digits, which leaves room for the sign.
    char buffer[48];
    int pos = sizeof buffer;
    while (m) {
        buffer[--pos] = char('0' + int(m % 10));
        m /= 10;
    }
    if (negative)
        buffer[--pos] = '-';
    return QString::fromLatin1(buffer + pos, int(sizeof buffer) - pos);
}

// A Boolean gives its stored 16-bit number, so True comes out as -1. An unlisted type gives 0,
// which makes the type check the caller's job.
__int128 integerOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_INT: return v.intVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return v.ullVal;
    case VT_BOOL: return v.boolVal;
    default: return 0;
    }
}

HRESULT setString(VARIANT* out, const QString& text)
{
    out->vt = VT_BSTR;
    out->bstrVal = QStringToBstr(text);
    // Empty text still yields an allocated string, so a null pointer here means that memory ran
    // out.
    return out->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// convert has already dealt with nulls, error codes, arrays and objects, so what arrives here is
// Empty or a plain value.
HRESULT toText(const VARIANT& v, LCID lcid, USHORT flags, VARIANT* out)
{
    switch (v.vt) {
    case VT_EMPTY: return setString(out, QString());
    case VT_BOOL:
        // Either flag selects words over the numeric form; VARIANT_LOCALBOOL also asks for them in
        // the language of the locale.
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return setString(out, boolText(v.boolVal != 0, lcid, (flags & VARIANT_LOCALBOOL) != 0));
        return setString(out, v.boolVal ? QStringLiteral("-1") : QStringLiteral("0"));
    // A Single is widened to Double on the way in, so it gets a shorter precision: at 15 digits
    // 0.1 would show as 0.100000001490116.
    case VT_R4: return setString(out, formatDouble(v.fltVal, 7, lcid));
    case VT_R8: return setString(out, formatDouble(v.dblVal, 15, lcid));
    case VT_CY: return setString(out, formatCurrency(v.cyVal.int64, lcid));
    case VT_DATE: {
        const QString text = formatDate(v.date, 0, lcid);
        // Empty text from the formatter means that the date could not be written.
        if (text.isEmpty())
            return DISP_E_OVERFLOW;
        return setString(out, text);
    }
    default:
        if (isInteger(v.vt))
            return setString(out, int128ToString(integerOf(v)));
        return DISP_E_TYPEMISMATCH;
    }
}

// Dates and Boolean words are tried before numbers. Text that is no Boolean word falls through to
// the number parser, so "5" converts to True and text that fails there returns the parser's error.
HRESULT fromText(const VARIANT& v, LCID lcid, VARTYPE vt, VARIANT* out)
{
    const QString text = BstrToQString(v.bstrVal);
    if (vt == VT_DATE) {
        DATE d;
        // A conversion reports a day past the calendar as text that is no date, as scripts know it;
        // only the parser's own callers tell the two apart.
        if (FAILED(parseDate(text, lcid, 0, &d)))
            return DISP_E_TYPEMISMATCH;
        out->vt = VT_DATE;
        out->date = d;
        return S_OK;
    }
    if (vt == VT_BOOL) {
        const int word = parseBoolWord(text, lcid);
        if (word >= 0) {
            out->vt = VT_BOOL;
            out->boolVal = word ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    ParsedNumber number;
    HRESULT hr = parseNumber(text, lcid, &number);
    if (FAILED(hr))
        return hr;
    Scalar s;
    // Currency is taken from the decimal digits directly, so it does not pick up the rounding of a
    // Double on the way.
    if (vt == VT_CY) {
        s.kind = Scalar::Cy;
        hr = toCurrency(number, &s.cy);
    } else if (number.exponent >= 0 && number.digits.size() + size_t(number.exponent) <= 38) {
        // Whole numbers stay exact (large 64-bit values would lose digits in a double).
        s.kind = Scalar::Int;
        // The digits are scaled by the exponent: "12" with exponent 3 builds 12 and then 12000.
        // The limit of 38 digits keeps the result below 10^38, which fits in a signed 128-bit
        // integer.
        for (char c : number.digits)
            s.i = s.i * 10 + (c - '0');
        for (int k = 0; k < number.exponent; ++k)
            s.i *= 10;
        if (number.negative)
            s.i = -s.i;
    } else {
        // Fractions and longer numbers go through a Double, and an integer target then rounds them
        // half to even, so 2.5 becomes 2.
        s.kind = Scalar::Real;
        hr = toDouble(number, &s.d);
    }
    if (FAILED(hr))
        return hr;
    return scalarToTarget(s, vt, out);
}

// Declared ahead because fromObject and convert call each other.
HRESULT convert(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth);

HRESULT fromObject(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth)
{
    // punkVal is read for VT_DISPATCH as well: both pointers share the union, and IDispatch
    // derives from IUnknown.
    IUnknown* unknown = v.punkVal;
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        out->vt = vt;
        out->punkVal = nullptr;
        // No object converts to no object of the other interface type, and this counts as success.
        if (!unknown)
            return S_OK;
        void* p = nullptr;
        const HRESULT hr = unknown->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
        if (FAILED(hr))
            return DISP_E_TYPEMISMATCH;
        // The reference obtained by QueryInterface passes to out, so there is no Release here.
        out->punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    // Reading a value out of an object is refused when the caller forbids it, when there is no
    // object, or when the chain of nested values is too long.
    if ((flags & VARIANT_NOVALUEPROP) || !unknown || depth >= kMaxValueDepth)
        return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (v.vt == VT_DISPATCH) {
        dispatch = v.pdispVal;
        // QueryInterface in the other branch returns a counted reference, so one is added here
        // too. The single Release after the call then balances both paths, and the object stays
        // alive during Invoke.
        dispatch->AddRef();
    } else {
        void* p = nullptr;
        if (FAILED(unknown->QueryInterface(IID_IDispatch, &p)) || !p)
            return DISP_E_TYPEMISMATCH;
        dispatch = static_cast<IDispatch*>(p);
    }
    // The object's value is its default member, read as a property.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    dispatch->Release();
    if (FAILED(hr)) {
        // The call may have stored something in value before failing, so it is cleared before the
        // object's own error code is returned.
        VariantClear(&value);
        return hr;
    }
    // The value already has the wanted type, so its ownership moves to out by plain assignment;
    // clearing value afterwards would free what out now holds.
    if (value.vt == vt) {
        *out = value;
        return S_OK;
    }
    // The value may itself be an object, in which case convert comes back here one level deeper.
    hr = convert(value, lcid, flags, vt, out, depth + 1);
    VariantClear(&value);
    return hr;
}

// v holds a value (no reference) of a type other than vt; out is empty.
HRESULT convert(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth)
{
    if (v.vt == vt)
        return VariantCopy(out, &v);
    // A conversion to Empty succeeds for whatever the source holds and simply drops the value.
    if (vt == VT_EMPTY) {
        out->vt = VT_EMPTY;
        return S_OK;
    }
    if (vt == VT_NULL) {
        if (v.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        out->vt = VT_NULL;
        return S_OK;
    }
    // An array converts to its own type alone, which the equality test above has covered. Testing
    // this early keeps the answer a type mismatch, not a bad target type.
    if ((vt & VT_ARRAY) || (v.vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    // Object sources must be handled before the check on object targets below, which would refuse
    // a change from one interface type to the other.
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
        return fromObject(v, lcid, flags, vt, out, depth);
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        // Empty turns into a null object pointer; other plain values have no object form.
        if (v.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        out->vt = vt;
        out->punkVal = nullptr;
        return S_OK;
    }
    if (v.vt == VT_NULL || v.vt == VT_ERROR || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR)
        return toText(v, lcid, flags, out);
    if (!isNumericTarget(vt))
        return DISP_E_BADVARTYPE;
    if (v.vt == VT_BSTR)
        return fromText(v, lcid, vt, out);

    Scalar s;
    // The integer in Scalar starts at 0, so Empty becomes 0, False or date 0, depending on the
    // target.
    if (v.vt == VT_EMPTY) {
        s.kind = Scalar::Int;
    } else if (v.vt == VT_BOOL && isUnsigned(vt)) {
        // A boolean is a 16-bit pattern: True gives all bits of the narrower type set.
        s.kind = Scalar::Int;
        // True becomes 255, 65535 or 4294967295 according to the width; the 0 for VT_UI8 is
        // replaced on the next line. Taking the stored -1 instead would fail the unsigned range
        // check.
        s.i = v.boolVal ? (vt == VT_UI1 ? 0xFF : vt == VT_UI2 ? 0xFFFF : vt == VT_UI8 ? 0 : 0xFFFFFFFF) : 0;
        if (v.boolVal && vt == VT_UI8)
            s.i = std::numeric_limits<std::uint64_t>::max();
    } else if (isInteger(v.vt) || v.vt == VT_BOOL) {
        s.kind = Scalar::Int;
        s.i = integerOf(v);
    } else if (v.vt == VT_R4) {
        s.kind = Scalar::Real;
        s.d = v.fltVal;
    } else if (v.vt == VT_R8 || v.vt == VT_DATE) {
        s.kind = Scalar::Real;
        // A date counts as its Double, so converting 1.5 to an integer rounds it to 2.
        s.d = v.vt == VT_R8 ? v.dblVal : v.date;
    } else if (v.vt == VT_CY) {
        s.kind = Scalar::Cy;
        s.cy = v.cyVal.int64;
    } else {
        return DISP_E_BADVARTYPE;
    }
    return scalarToTarget(s, vt, out);
}

// Array types pass here although convert makes none: a source of the same array type is still
// copied. VT_VARIANT passes because it means the value with its reference resolved.
bool isSupportedTarget(VARTYPE vt)
{
    if (vt & VT_BYREF)
        return false;
    if (vt & VT_ARRAY)
        return true;
    return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_ERROR
           || vt == VT_VARIANT || isNumericTarget(vt);
}

// Wraps the text in a temporary string VARIANT so that it follows the same path as
// VariantChangeTypeEx. A null pointer is read as empty text.
HRESULT withText(LPCOLESTR strIn, LCID lcid, VARTYPE vt, VARIANT* out)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(strIn ? strIn : u"");
    const HRESULT hr = convert(source, lcid, 0, vt, out, 0);
    VariantClear(&source);
    return hr;
}

// On success the new string passes to the caller, who must free it, so out is deliberately left
// uncleared. On failure the caller's pointer is not touched.
HRESULT textOf(const VARIANT& v, LCID lcid, ULONG flags, BSTR* pbstrOut)
{
    if (!pbstrOut)
        return E_POINTER;
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = toText(v, lcid, static_cast<USHORT>(flags), &out);
    if (FAILED(hr))
        return hr;
    *pbstrOut = out.bstrVal;
    return S_OK;
}

} // namespace

// The source is copied and converted before the destination is cleared. That lets both arguments
// be the same VARIANT, and a failed conversion leaves the destination as it was.
HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    if (!isSupportedTarget(vt))
        return DISP_E_BADVARTYPE;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, pvarSrc);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    if (vt == VT_VARIANT || value.vt == vt) {
        result = value; // the value itself, dereferenced
        // Ownership has moved to result, so value is reset without being freed; VariantClear here
        // would destroy the contents of result.
        VariantInit(&value);
    } else {
        hr = convert(value, lcid, wFlags, vt, &result, 0);
        VariantClear(&value);
        if (FAILED(hr)) {
            VariantClear(&result);
            return hr;
        }
    }
    hr = VariantClear(pvargDest);
    // The destination could not be released and keeps its contents, so the finished result is
    // freed instead of being stored over them.
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt)
{
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// The flags parameter is unnamed because it is ignored, and the output is written only on success.
HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG, DOUBLE* pdblOut)
{
    if (!pdblOut)
        return E_POINTER;
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = withText(strIn, lcid, VT_R8, &out);
    if (SUCCEEDED(hr))
        *pdblOut = out.dblVal;
    return hr;
}

HRESULT VarCyFromStr(LPCOLESTR strIn, LCID lcid, ULONG, CY* pcyOut)
{
    if (!pcyOut)
        return E_POINTER;
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = withText(strIn, lcid, VT_CY, &out);
    if (SUCCEEDED(hr))
        *pcyOut = out.cyVal;
    return hr;
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut)
{
    if (!pdateOut)
        return E_POINTER;
    // Goes straight to the parser, so the caller sees its own error codes, which fromText folds
    // into a type mismatch.
    return parseDate(OleStrToQString(strIn), lcid, dwFlags, pdateOut);
}

HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = dblIn;
    return textOf(v, lcid, dwFlags, pbstrOut);
}

HRESULT VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal = cyIn;
    return textOf(v, lcid, dwFlags, pbstrOut);
}

HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut)
{
    if (!pbstrOut)
        return E_POINTER;
    // The formatter is called directly because toText passes it 0, which would lose the caller's
    // flags.
    const QString text = formatDate(dateIn, dwFlags, lcid);
    if (text.isEmpty())
        return DISP_E_OVERFLOW;
    *pbstrOut = QStringToBstr(text);
    return S_OK;
}

HRESULT VarCyFromR8(DOUBLE dblIn, CY* pcyOut)
{
    if (!pcyOut)
        return E_POINTER;
    if (!std::isfinite(dblIn))
        return DISP_E_OVERFLOW;
    // Where the product is below 2^53 it is rounded as a decimal is read (0.00125 is a tie,
    // to even). Past that a Double cannot hold the count: it is taken from the exact value of the
    // double times 10000, or a value just past the range would round onto the minimum and
    // 922337203685477.5 would lose its last digits.
    const double product = dblIn * 10000.0;
    // The bound is 2^53, below which a Double still represents every whole count.
    if (std::fabs(product) < 9007199254740992.0) {
        pcyOut->int64 = static_cast<LONGLONG>(std::nearbyint(product));
        return S_OK;
    }
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(dblIn), &exponent); // |dblIn| = mantissa * 2^exponent
    // The mantissa lies between 0.5 and 1, so this is a whole number of at most 53 bits.
    // Multiplying by 10000 adds at most 14 more, well within 128.
    const auto bits = static_cast<unsigned __int128>(std::ldexp(mantissa, 53)); // exact, 53 bits
    const unsigned __int128 scaled = bits * 10000; // |dblIn| * 10000 = scaled * 2^(exponent - 53)
    const int shift = exponent - 53;
    unsigned __int128 count = 0;
    if (shift >= 0) {
        if (shift > 63)
            return DISP_E_OVERFLOW;
        count = scaled << shift;
        // Shifting back shows whether high bits were lost: a 67-bit product moved by up to 63
        // places can pass 128 bits.
        if ((count >> shift) != scaled)
            return DISP_E_OVERFLOW;
    } else if (shift > -100) {
        const int down = -shift;
        // For 922337203685477.5 the exponent is 50 and the shift -3: scaled is
        // 73786976294838200000, and dropping three bits gives the exact count 9223372036854775000
        // with no rest.
        count = scaled >> down;
        const unsigned __int128 rest = scaled - (count << down);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (down - 1);
        // The dropped bits decide the rounding. With three of them half is 4: a larger rest rounds
        // up, and exactly 4 rounds up only if the count is odd.
        if (rest > half || (rest == half && (count & 1)))
            ++count;
    }
    // The negative side reaches one count further, to -2^63, as a signed 64-bit integer does.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<LONGLONG>::max()) + (dblIn < 0 ? 1 : 0);
    if (count > limit)
        return DISP_E_OVERFLOW;
    // The sign is applied in 128 bits because 2^63 has no positive 64-bit form.
    pcyOut->int64 = dblIn < 0 ? static_cast<LONGLONG>(-static_cast<__int128>(count)) : static_cast<LONGLONG>(count);
    return S_OK;
}

HRESULT VarR8FromCy(CY cyIn, DOUBLE* pdblOut)
{
    if (!pdblOut)
        return E_POINTER;
    *pdblOut = static_cast<double>(cyIn.int64) / 10000.0;
    return S_OK;
}

HRESULT VarI4FromR8(DOUBLE dblIn, LONG* plOut)
{
    if (!plOut)
        return E_POINTER;
    Scalar s;
    s.kind = Scalar::Real;
    s.d = dblIn;
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = scalarToTarget(s, VT_I4, &out);
    if (SUCCEEDED(hr))
        *plOut = out.lVal;
    return hr;
}

// Failure and empty text both return an empty QString, so a caller who must tell them apart has to
// pass hr. Booleans come out as words because of VARIANT_ALPHABOOL.
QString VariantToQString(const VARIANT& value, LCID lcid, HRESULT* hr)
{
    VARIANT out;
    VariantInit(&out);
    const HRESULT result = VariantChangeTypeEx(&out, &value, lcid, VARIANT_ALPHABOOL, VT_BSTR);
    if (hr)
        *hr = result;
    if (FAILED(result))
        return QString();
    // BstrToQString makes its own copy, so the string can be freed before returning.
    QString text = BstrToQString(out.bstrVal);
    VariantClear(&out);
    return text;
}
