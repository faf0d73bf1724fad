#pragma once
// COleDispatchDriver: calling another object's IDispatch from C++ with a list of parameter type
// codes, as the class library does:
//
//   static const BYTE params[] = VTS_BSTR VTS_PVARIANT VTS_PVARIANT;
//   COleDispatchDriver driver(sink, false);             // attach without taking a reference
//   driver.InvokeHelper(14, DISPATCH_METHOD, VT_EMPTY, nullptr, params, u"=A1", &result, &skip);
//   driver.DetachDispatch();
//
// Argument values follow in natural order, one per code: VTS_I2 and VTS_BOOL take int, VTS_I4
// LONG, VTS_R4/VTS_R8/VTS_DATE double, VTS_CY CY, VTS_BSTR a NUL-terminated const char16_t*,
// VTS_DISPATCH IDispatch*, VTS_UNKNOWN IUnknown*, VTS_VARIANT const VARIANT*, VTS_SCODE SCODE,
// VTS_UI1 int; the VTS_P... codes take a pointer to a variable of that type (VARIANT_BOOL* for
// VTS_PBOOL, BSTR* for VTS_PBSTR, VARIANT* for VTS_PVARIANT), which the callee may change.
//
// The result goes to pvRet by vtRet: VT_EMPTY none; VT_I2 SHORT*, VT_I4 LONG*, VT_R4 float*,
// VT_R8 double*, VT_CY CY*, VT_DATE DATE*, VT_BOOL BOOL*, VT_UI1 BYTE*, VT_ERROR SCODE*,
// VT_BSTR QString*, VT_DISPATCH IDispatch** and VT_UNKNOWN IUnknown** (with a reference for the
// caller), VT_VARIANT VARIANT* (the caller clears it).
//
// Failures are thrown: COleDispatchException when the callee raised an exception (its code and
// texts), COleException with the status code otherwise.

#include <QString>
#include <cstdarg>
#include <vector>

#include "platform/com/errorinfo.h"
#include "platform/core/oleexception.h"
#include "platform/core/variant.h"

// The class library's marker for a by-reference parameter code.
inline constexpr BYTE VT_MFCBYREF = 0x40;

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PCY "\x46"
#define VTS_PDATE "\x47"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PSCODE "\x4A"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"
#define VTS_PUI1 "\x51"

// Arguments made from type codes and values; owns the strings it made.
class DispArgs {
public:
    DispArgs(const BYTE* codes, va_list values);
    ~DispArgs();
    DispArgs(const DispArgs&) = delete;
    DispArgs& operator=(const DispArgs&) = delete;
    // Natural order (first argument first).
    const std::vector<VARIANT>& values() const { return m_values; }

private:
    void read(const BYTE* codes, va_list values);
    std::vector<VARIANT> m_values;
    std::vector<BSTR> m_owned;
};

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(IDispatch* dispatch, bool autoRelease = true)
        : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease)
    {}
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Takes over the caller's reference when autoRelease (released by ReleaseDispatch/destructor).
    void AttachDispatch(IDispatch* dispatch, bool autoRelease = true);
    IDispatch* DetachDispatch();
    void ReleaseDispatch();
    // Creates an object of a registered class (a ProgID or a braced CLSID text).
    bool CreateDispatch(const QString& progId, HRESULT* hr = nullptr);

    void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
    void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                       va_list argList);
    void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp);
    // One value of type vtProp follows, passed as for InvokeHelper. vtProp is an int, not a
    // VARTYPE: the parameter before "..." must be of a type that promotion leaves as it is.
    void SetProperty(DISPID dwDispID, int vtProp, ...);

    IDispatch* m_lpDispatch = nullptr;
    bool m_bAutoRelease = true;
};

// Stores a call's result as vtRet describes (see above); COleException on a failed conversion.
void StoreDispResult(const VARIANT& result, VARTYPE vtRet, void* pvRet);
