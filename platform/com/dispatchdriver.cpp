/*
 * Turns a C variable argument list, described by a string of type codes, into VARIANTs and calls
 * another object's IDispatch with them. InvokeHelper, GetProperty and SetProperty end in
 * InvokeHelperV, which builds a DispArgs, reverses the values, invokes, turns failures into
 * exceptions and hands the result to StoreDispResult. The driver needs a pointer from its
 * constructor, AttachDispatch or CreateDispatch first; m_bAutoRelease decides whether
 * ReleaseDispatch gives the reference back.
 */
#include "platform/com/dispatchdriver.h"

#include "platform/com/classregistry.h"
#include "platform/core/olevariant.h"

DispArgs::DispArgs(const BYTE* codes, va_list values)
{
    try {
        read(codes, values);
    } catch (...) {
        // A destructor does not run for a constructor that throws: give back the strings made.
        for (BSTR b : m_owned)
            SysFreeString(b);
        throw;
    }
}

// Walks the codes up to the zero byte and pulls one value per code from the list, so a code that
// does not match what the caller passed misreads the values after it too.
void DispArgs::read(const BYTE* codes, va_list values)
{
    for (const BYTE* p = codes; p && *p; ++p) {
        VARIANT v;
        VariantInit(&v);
        const BYTE code = *p;
        if (code & VT_MFCBYREF) {
            // 0x4C loses the 0x40 marker to give 0x0C, so the type becomes VT_VARIANT | VT_BYREF;
            // the variable pointed to stays the caller's.
            v.vt = VARTYPE((code & ~VT_MFCBYREF) | VT_BYREF);
            v.byref = va_arg(values, void*);
        } else {
            v.vt = code;
            switch (code) {
            // Small integers and float arrive promoted to int and double in a variable argument
            // list, so they are read in that form and narrowed.
            case VT_I2: v.iVal = SHORT(va_arg(values, int)); break;
            case VT_I4: v.lVal = va_arg(values, LONG); break;
            case VT_R4: v.fltVal = float(va_arg(values, double)); break;
            case VT_R8: v.dblVal = va_arg(values, double); break;
            case VT_CY: v.cyVal = va_arg(values, CY); break;
            case VT_DATE: v.date = va_arg(values, double); break;
            case VT_BSTR:
                v.bstrVal = SysAllocString(va_arg(values, const char16_t*));
                // Recorded so that the destructor frees it. The VARIANTs in m_values are not
                // cleared, since their other contents belong to the caller.
                m_owned.push_back(v.bstrVal);
                break;
            case VT_DISPATCH: v.pdispVal = va_arg(values, IDispatch*); break;
            case VT_ERROR: v.scode = va_arg(values, SCODE); break;
            case VT_BOOL: v.boolVal = va_arg(values, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
            case VT_VARIANT: {
                const VARIANT* src = va_arg(values, const VARIANT*);
                if (src)
                    v = *src; // the caller's value, not copied
                else
                    v.vt = VT_EMPTY;
                break;
            }
            case VT_UNKNOWN: v.punkVal = va_arg(values, IUnknown*); break;
            case VT_UI1: v.bVal = BYTE(va_arg(values, int)); break;
            default: throw COleException(DISP_E_BADVARTYPE);
            }
        }
        m_values.push_back(v);
    }
}

DispArgs::~DispArgs()
{
    for (BSTR b : m_owned)
        SysFreeString(b);
}

void StoreDispResult(const VARIANT& result, VARTYPE vtRet, void* pvRet)
{
    if (vtRet == VT_EMPTY || vtRet == VT_VOID || !pvRet)
        return;
    if (vtRet == VT_VARIANT) {
        VARIANT* out = static_cast<VARIANT*>(pvRet);
        // Initialised, not cleared: a value already in *pvRet would not be freed, so the caller
        // passes an empty VARIANT.
        VariantInit(out);
        HRESULT hr = VariantCopy(out, &result);
        if (FAILED(hr))
            throw COleException(hr);
        return;
    }
    COleVariant v;
    // Conversion comes before the store, so a result that cannot become vtRet throws with *pvRet
    // untouched.
    HRESULT hr = VariantChangeType(&v, &result, 0, vtRet);
    if (FAILED(hr))
        throw COleException(hr);
    switch (vtRet) {
    case VT_I2: *static_cast<SHORT*>(pvRet) = v.iVal; break;
    case VT_I4: *static_cast<LONG*>(pvRet) = v.lVal; break;
    case VT_R4: *static_cast<float*>(pvRet) = v.fltVal; break;
    case VT_R8: *static_cast<double*>(pvRet) = v.dblVal; break;
    case VT_CY: *static_cast<CY*>(pvRet) = v.cyVal; break;
    case VT_DATE: *static_cast<DATE*>(pvRet) = v.date; break;
    // VARIANT_TRUE is -1; the comparison stores 1 in the caller's BOOL.
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = v.boolVal != VARIANT_FALSE; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = v.bVal; break;
    case VT_ERROR: *static_cast<SCODE*>(pvRet) = v.scode; break;
    case VT_BSTR: *static_cast<QString*>(pvRet) = BstrToQString(v.bstrVal); break;
    case VT_DISPATCH:
        *static_cast<IDispatch**>(pvRet) = v.pdispVal;
        v.vt = VT_EMPTY; // the reference goes to the caller
        break;
    case VT_UNKNOWN:
        *static_cast<IUnknown**>(pvRet) = v.punkVal;
        v.vt = VT_EMPTY;
        break;
    default: throw COleException(DISP_E_BADVARTYPE);
    }
}

void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, bool autoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

IDispatch* COleDispatchDriver::DetachDispatch()
{
    IDispatch* d = m_lpDispatch;
    m_lpDispatch = nullptr;
    return d;
}

void COleDispatchDriver::ReleaseDispatch()
{
    if (m_lpDispatch && m_bAutoRelease)
        m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

bool COleDispatchDriver::CreateDispatch(const QString& progId, HRESULT* phr)
{
    IDispatch* d = nullptr;
    HRESULT hr = CreateObjectFromName(progId, &d);
    if (phr)
        *phr = hr;
    if (FAILED(hr))
        return false;
    // Reached only on success, so after a failed creation the driver keeps the object it had.
    AttachDispatch(d, true);
    return true;
}

void COleDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* codes, ...)
{
    va_list list;
    va_start(list, codes);
    try {
        InvokeHelperV(id, flags, vtRet, pvRet, codes, list);
    } catch (...) {
        va_end(list);
        throw;
    }
    va_end(list);
}

void COleDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* codes, va_list list)
{
    if (!m_lpDispatch)
        throw COleException(E_POINTER);
    DispArgs args(codes, list);
    // rg holds plain copies of the VARIANTs while args owns the strings behind them, so args must
    // live until Invoke has returned.
    std::vector<VARIANT> rg(args.values().rbegin(), args.values().rend());
    DISPID putId = DISPID_PROPERTYPUT;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // For p(2) = x the values passed are 2, x; rg is x, 2, and rgvarg[0] is named
    // DISPID_PROPERTYPUT with cNamedArgs 1. The value to write therefore has to be the last one
    // passed.
    DISPPARAMS dp{rg.empty() ? nullptr : rg.data(), put ? &putId : nullptr, UINT(rg.size()),
                  put && !rg.empty() ? 1u : 0u};
    EXCEPINFO ei{};
    UINT argErr = 0;
    COleVariant result;
    const bool wantResult = vtRet != VT_EMPTY && vtRet != VT_VOID;
    HRESULT hr = m_lpDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, wantResult ? &result : nullptr,
                                      &ei, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        // A nonzero wCode is the callee's own error number; otherwise scode carries the error. The
        // texts are copied to QString before ClearExcepInfo runs.
        COleDispatchException e = ei.wCode
                                      ? COleDispatchException(ei.wCode, BstrToQString(ei.bstrDescription),
                                                              ei.dwHelpContext, BstrToQString(ei.bstrSource))
                                      : COleDispatchException::fromScode(ei.scode, BstrToQString(ei.bstrDescription),
                                                                         BstrToQString(ei.bstrSource));
        ClearExcepInfo(&ei);
        throw e;
    }
    ClearExcepInfo(&ei);
    if (FAILED(hr))
        throw COleException(hr);
    StoreDispResult(result, vtRet, pvRet);
}

void COleDispatchDriver::GetProperty(DISPID id, VARTYPE vtProp, void* pvProp)
{
    InvokeHelper(id, DISPATCH_PROPERTYGET, vtProp, pvProp, reinterpret_cast<const BYTE*>(VTS_NONE));
}

void COleDispatchDriver::SetProperty(DISPID id, int vtProp, ...)
{
    // One code and the zero that ends the list; vtProp has to fit in a byte.
    const BYTE codes[2] = {BYTE(vtProp), 0};
    // An object is assigned as a reference (Set p = x), other types by value.
    const WORD flags = vtProp == VT_DISPATCH || vtProp == VT_UNKNOWN ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    va_list list;
    va_start(list, vtProp);
    try {
        InvokeHelperV(id, flags, VT_EMPTY, nullptr, codes, list);
    } catch (...) {
        va_end(list);
        throw;
    }
    va_end(list);
}
