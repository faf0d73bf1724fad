/*
 * Manages what a VARIANT owns: strings, arrays and object references are freed or released on
 * clearing and duplicated or counted on copying. The vt field decides this, and values marked
 * VT_BYREF are borrowed, so clearing leaves their target alone. VariantInit must come before the
 * first clear or copy into a record, because VariantClear trusts the type and pointers it finds.
 * Both copy functions build the new value first and clear the destination last, so a failure
 * leaves the destination as it was.
 */
#include "platform/core/variant.h"

#include "platform/core/safearray.h"

#include <cstring>

namespace {
// VT_VARIANT is absent because it is valid just as an array element or behind a reference, which
// isValidType allows for.
bool isKnownScalar(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

bool isValidType(VARTYPE vt)
{
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & VT_ARRAY)
        return base != VT_EMPTY && base != VT_NULL && (isKnownScalar(base) || base == VT_VARIANT);
    if (vt & VT_BYREF)
        return base != VT_EMPTY && base != VT_NULL && (isKnownScalar(base) || base == VT_VARIANT);
    // The whole type is tested here, not the masked base, so a stray flag bit makes it invalid.
    return isKnownScalar(vt);
}
} // namespace

void VariantInit(VARIANT* pvarg)
{
    if (!pvarg)
        return;
    // Nothing is released here: using this on a VARIANT that owns a string or object leaks it.
    // Zeroing the whole record makes the pointers in the union read as null.
    std::memset(pvarg, 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (!isValidType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    if (!(pvarg->vt & VT_BYREF)) {
        if (pvarg->vt & VT_ARRAY) {
            if (pvarg->parray) {
                const HRESULT hr = SafeArrayDestroy(pvarg->parray);
                // If the array cannot be destroyed, the VARIANT keeps its type and pointer, so the
                // caller still owns it and can try again.
                if (FAILED(hr))
                    return hr;
            }
        } else if (pvarg->vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) {
            if (pvarg->punkVal)
                pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    if (!isValidType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy;
    // The bitwise copy covers plain numbers and references; the branches below replace or count
    // what must not be shared.
    std::memcpy(&copy, pvargSrc, sizeof(VARIANT));
    if (!(copy.vt & VT_BYREF)) {
        if (copy.vt & VT_ARRAY) {
            if (pvargSrc->parray) {
                const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (copy.vt == VT_BSTR) {
            if (pvargSrc->bstrVal) {
                // Copying by byte length keeps embedded zeros and an odd number of bytes, which a
                // copy by terminator or by characters would lose.
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(pvargSrc->bstrVal),
                                                     SysStringByteLen(pvargSrc->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
        } else if (copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) {
            if (copy.punkVal)
                copy.punkVal->AddRef();
        }
    }
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The destination was not replaced, so the duplicate made above has to be freed or
        // released again.
        VARIANT undo = copy;
        VariantClear(&undo);
        return hr;
    }
    std::memcpy(pvargDest, &copy, sizeof(VARIANT));
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANT* pvargSrc)
{
    if (!pvarDest || !pvargSrc)
        return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF))
        return VariantCopy(pvarDest, pvargSrc);
    if (!isValidType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    if (!pvargSrc->byref)
        return E_INVALIDARG;
    const VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    VARIANT value;
    VariantInit(&value);
    if (vt == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        // A reference to a reference is not a value; automation refuses it too.
        if (inner->vt == (VT_VARIANT | VT_BYREF))
            return E_INVALIDARG;
        // The inner VARIANT may itself refer to a plain value, which this call resolves. It goes
        // no deeper, since a reference to another VARIANT was refused just above.
        const HRESULT hr = VariantCopyInd(&value, inner);
        if (FAILED(hr))
            return hr;
    } else {
        value.vt = vt;
        if (vt & VT_ARRAY) {
            value.parray = *pvargSrc->pparray;
        } else {
            switch (vt) {
            case VT_I1:
            // Types of the same width share a case because the bits are copied unchanged and vt
            // still says how to read them.
            case VT_UI1: value.bVal = *pvargSrc->pbVal; break;
            case VT_I2:
            case VT_UI2:
            case VT_BOOL: value.iVal = *pvargSrc->piVal; break;
            case VT_I4:
            case VT_UI4:
            case VT_INT:
            case VT_UINT:
            case VT_ERROR:
            case VT_R4: std::memcpy(&value.lVal, pvargSrc->byref, 4); break;
            case VT_I8:
            case VT_UI8:
            case VT_R8:
            case VT_DATE:
            case VT_CY: std::memcpy(&value.llVal, pvargSrc->byref, 8); break;
            case VT_BSTR: value.bstrVal = *pvargSrc->pbstrVal; break;
            case VT_DISPATCH:
            case VT_UNKNOWN: value.punkVal = *pvargSrc->ppunkVal; break;
            default: return DISP_E_BADVARTYPE;
            }
        }
        // value borrows what the reference points at; VariantCopy duplicates it.
        VARIANT owned;
        VariantInit(&owned);
        const HRESULT hr = VariantCopy(&owned, &value);
        if (FAILED(hr))
            return hr;
        // From here value owns its contents on both paths, so the failure path below may clear it.
        // Clearing the borrowed form would free the caller's data.
        value = owned;
    }
    // The value is complete before the old contents go, so it does not matter if the source
    // pointed into the destination.
    const HRESULT hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    *pvarDest = value;
    return S_OK;
}

void ClearExcepInfo(EXCEPINFO* info)
{
    if (!info)
        return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    // Zeroing drops the freed pointers, so clearing the same record twice does no harm.
    std::memset(info, 0, sizeof(EXCEPINFO));
}
