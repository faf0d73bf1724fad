/*
 * Implements COleVariant, which owns the VARIANT it derives from and clears it on destruction.
 * Constructors that hand over to an assignment call VariantInit first, because assignment releases
 * the old value and must not meet uninitialised memory. Moves, Attach and Detach transfer
 * ownership by copying the bytes and resetting the source to VT_EMPTY. Failed conversions and
 * copies are turned from an HRESULT into a COleException.
 */
#include "platform/core/olevariant.h"

#include <cstring>

namespace {
// Overwrites v without releasing it, so v must own nothing when this is called.
void setBstr(VARIANT* v, const QString& text)
{
    v->vt = VT_BSTR;
    v->bstrVal = QStringToBstr(text);
    if (!v->bstrVal) {
        // The tag goes back to VT_EMPTY before the throw, so an assignment that fails leaves a
        // valid, empty variant.
        v->vt = VT_EMPTY;
        AfxThrowOleException(E_OUTOFMEMORY);
    }
}
} // namespace

bool VariantIdentical(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    // The pointers share one union slot, so byref covers arrays as well. Two separate arrays with
    // equal contents therefore count as different.
    if (a.vt & (VT_BYREF | VT_ARRAY))
        return a.byref == b.byref;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1:
    case VT_UI1: return a.bVal == b.bVal;
    // The raw 16 bits are compared, so a VT_BOOL holding 1 differs from VARIANT_TRUE, which is -1.
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return a.lVal == b.lVal;
    // Floating-point equality applies here and to the next two cases: a NaN is not identical even
    // to itself, while 0.0 equals -0.0.
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_DATE: return a.date == b.date;
    case VT_CY:
    case VT_I8:
    case VT_UI8: return a.llVal == b.llVal;
    case VT_BSTR:
        // Lengths are in bytes, so embedded NULs take part in the comparison. A null BSTR has
        // length 0 and equals an empty one; the zero test also keeps null pointers away from
        // memcmp.
        return SysStringByteLen(a.bstrVal) == SysStringByteLen(b.bstrVal)
               && (SysStringByteLen(a.bstrVal) == 0
                   || std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)) == 0);
    case VT_DISPATCH:
    case VT_UNKNOWN: return a.punkVal == b.punkVal;
    // A type not listed above compares as different even from itself.
    default: return false;
    }
}

COleVariant::COleVariant()
{
    VariantInit(this);
}

COleVariant::COleVariant(const VARIANT& varSrc)
{
    VariantInit(this);
    *this = varSrc;
}

COleVariant::COleVariant(const COleVariant& varSrc) : COleVariant(static_cast<const VARIANT&>(varSrc)) {}

COleVariant::COleVariant(COleVariant&& varSrc) noexcept
{
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
    // VariantInit only resets the tag; VariantClear would free the text or release the object that
    // now belongs to this variant.
    VariantInit(&varSrc);
}

COleVariant::COleVariant(LPCVARIANT pSrc)
{
    VariantInit(this);
    if (pSrc)
        *this = *pSrc;
}

COleVariant::COleVariant(const QString& strSrc)
{
    VariantInit(this);
    setBstr(this, strSrc);
}

COleVariant::COleVariant(const char16_t* strSrc)
{
    VariantInit(this);
    setBstr(this, strSrc ? QString::fromUtf16(strSrc) : QString());
}

COleVariant::COleVariant(BYTE nSrc)
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = nSrc;
}

COleVariant::COleVariant(short nSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    // Any vtSrc other than VT_BOOL gives VT_I2, without an error.
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        // Any non-zero input is normalised: 5 is stored as VARIANT_TRUE (-1).
        boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        vt = VT_I2;
        iVal = nSrc;
    }
}

COleVariant::COleVariant(LONG lSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vtSrc == VT_ERROR) {
        vt = VT_ERROR;
        scode = lSrc;
    } else {
        // Other requested types also end here: passing VT_DATE still gives VT_I4.
        vt = VT_I4;
        lVal = lSrc;
    }
}

COleVariant::COleVariant(const COleCurrency& curSrc)
{
    VariantInit(this);
    *this = curSrc;
}

COleVariant::COleVariant(float fltSrc)
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
}

COleVariant::COleVariant(double dblSrc)
{
    VariantInit(this);
    vt = VT_R8;
    dblVal = dblSrc;
}

COleVariant::COleVariant(const COleDateTime& dateSrc)
{
    VariantInit(this);
    *this = dateSrc;
}

COleVariant::COleVariant(bool bSrc)
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
}

COleVariant::~COleVariant()
{
    VariantClear(this);
}

COleVariant COleVariant::FromBstr(BSTR bstr)
{
    COleVariant v;
    v.vt = VT_BSTR;
    // The pointer is taken as it is, not copied, so the caller must not free it afterwards.
    v.bstrVal = bstr;
    return v;
}

COleVariant COleVariant::Null()
{
    COleVariant v;
    v.vt = VT_NULL;
    return v;
}

COleVariant COleVariant::Missing()
{
    // The cast to LONG selects the constructor that accepts VT_ERROR. Automation uses this value
    // for an omitted optional argument.
    return COleVariant(LONG(DISP_E_PARAMNOTFOUND), VT_ERROR);
}

void COleVariant::Clear()
{
    VariantClear(this);
}

void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc)
{
    if (!pSrc)
        pSrc = this;
    // Converting in place to the type already held is skipped; a separate pSrc goes through
    // VariantChangeType even when the types match.
    if (pSrc != this || vartype != vt) {
        const HRESULT hr = VariantChangeType(this, pSrc, 0, vartype);
        if (FAILED(hr))
            AfxThrowOleException(hr);
    }
}

void COleVariant::Attach(VARIANT& varSrc)
{
    // The old value must be released before the bytes are overwritten, or its text or object would
    // leak.
    Clear();
    std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
    VariantInit(&varSrc);
}

VARIANT COleVariant::Detach()
{
    // A plain VARIANT has no destructor, so the caller must clear the result or attach it to
    // another COleVariant.
    VARIANT out;
    std::memcpy(&out, static_cast<VARIANT*>(this), sizeof(VARIANT));
    VariantInit(this);
    return out;
}

void COleVariant::SetString(const QString& text, VARTYPE vtSrc)
{
    // Checked before Clear, so a wrong type leaves the current value in place.
    if (vtSrc != VT_BSTR)
        AfxThrowOleException(DISP_E_BADVARTYPE);
    Clear();
    setBstr(this, text);
}

QString COleVariant::ToString(LCID lcid) const
{
    HRESULT hr = S_OK;
    QString text = VariantToQString(*this, lcid, &hr);
    if (FAILED(hr))
        AfxThrowOleException(hr);
    return text;
}

COleVariant& COleVariant::operator=(const COleVariant& varSrc)
{
    // The cast selects the VARIANT overload; without it this operator would call itself.
    return *this = static_cast<const VARIANT&>(varSrc);
}

COleVariant& COleVariant::operator=(COleVariant&& varSrc) noexcept
{
    // On self-assignment VariantClear would destroy the value before it is copied.
    if (this != &varSrc) {
        VariantClear(this);
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
        VariantInit(&varSrc);
    }
    return *this;
}

COleVariant& COleVariant::operator=(const VARIANT& varSrc)
{
    if (static_cast<const VARIANT*>(this) != &varSrc) {
        const HRESULT hr = VariantCopy(this, &varSrc);
        if (FAILED(hr))
            AfxThrowOleException(hr);
    }
    return *this;
}

COleVariant& COleVariant::operator=(LPCVARIANT pSrc)
{
    if (!pSrc) {
        Clear();
        return *this;
    }
    return *this = *pSrc;
}

COleVariant& COleVariant::operator=(const QString& strSrc)
{
    Clear();
    setBstr(this, strSrc);
    return *this;
}

COleVariant& COleVariant::operator=(const char16_t* strSrc)
{
    return *this = strSrc ? QString::fromUtf16(strSrc) : QString();
}

COleVariant& COleVariant::operator=(BYTE nSrc)
{
    Clear();
    vt = VT_UI1;
    bVal = nSrc;
    return *this;
}

COleVariant& COleVariant::operator=(short nSrc)
{
    Clear();
    // Unlike the constructor, assignment takes no type argument, so a short becomes VT_I2 here and
    // never VT_BOOL.
    vt = VT_I2;
    iVal = nSrc;
    return *this;
}

COleVariant& COleVariant::operator=(LONG lSrc)
{
    Clear();
    vt = VT_I4;
    lVal = lSrc;
    return *this;
}

COleVariant& COleVariant::operator=(const COleCurrency& curSrc)
{
    Clear();
    // Any status other than valid becomes VT_NULL, so the amount in m_cur is dropped and the
    // result differs from a cleared variant, which is VT_EMPTY.
    if (curSrc.GetStatus() == COleCurrency::valid) {
        vt = VT_CY;
        cyVal = curSrc.m_cur;
    } else {
        vt = VT_NULL;
    }
    return *this;
}

COleVariant& COleVariant::operator=(float fltSrc)
{
    Clear();
    vt = VT_R4;
    fltVal = fltSrc;
    return *this;
}

COleVariant& COleVariant::operator=(double dblSrc)
{
    Clear();
    vt = VT_R8;
    dblVal = dblSrc;
    return *this;
}

COleVariant& COleVariant::operator=(const COleDateTime& dateSrc)
{
    Clear();
    // Follows the same rule as currency: a date that is not valid becomes VT_NULL and m_dt is
    // ignored.
    if (dateSrc.GetStatus() == COleDateTime::valid) {
        vt = VT_DATE;
        date = dateSrc.m_dt;
    } else {
        vt = VT_NULL;
    }
    return *this;
}

COleVariant& COleVariant::operator=(bool bSrc)
{
    Clear();
    vt = VT_BOOL;
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
}

bool COleVariant::operator==(const VARIANT& varSrc) const
{
    return VariantIdentical(*this, varSrc);
}

bool COleVariant::operator==(LPCVARIANT pSrc) const
{
    // A null pointer equals nothing, not even a VT_EMPTY variant, although assigning null produces
    // VT_EMPTY.
    return pSrc && VariantIdentical(*this, *pSrc);
}
