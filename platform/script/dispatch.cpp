/*
 * Carries calls between the script engine and COM objects in both directions. Incoming calls reach
 * NativeObject, which looks names up in its member table, puts the arguments in script order and
 * turns a ScriptException into an HRESULT. Outgoing calls go through dispidOf and invokeDispatch,
 * which do the reverse and throw. A private interface id lets the engine recognise its own objects
 * behind an IDispatch pointer. Arguments are lent throughout, while results pass to the receiver.
 */
#include "platform/script/dispatch.h"

#include "platform/script/errors.h"
#include "platform/script/value.h"

#include <vector>

namespace vbs {

// {6C1B7E0A-3D52-4F7B-9A8E-2B5D0C4E9F11}
const IID IID_VbsObject{0x6C1B7E0A, 0x3D52, 0x4F7B, {0x9A, 0x8E, 0x2B, 0x5D, 0x0C, 0x4E, 0x9F, 0x11}};

HRESULT VbsObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // This answer adds no reference, unlike the ones below. The pointer that from() returns is
    // therefore borrowed: it must not be released, and it lives only as long as the caller's own
    // reference.
    if (IsEqualGUID(riid, IID_VbsObject)) {
        *ppv = this;
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch)) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG VbsObject::Release()
{
    // The count is kept in a local because the object may be gone after finalRelease.
    ULONG n = --m_refs;
    if (n == 0)
        finalRelease();
    return n;
}

HRESULT VbsObject::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo)
        *pctinfo = 0;
    return S_OK;
}

HRESULT VbsObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

// Gives null for a null pointer and for objects that do not know the private id, so callers can
// use it as a type test.
VbsObject* VbsObject::from(IDispatch* d)
{
    if (!d)
        return nullptr;
    void* p = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_VbsObject, &p)))
        return static_cast<VbsObject*>(p);
    return nullptr;
}

// Returns DISP_E_EXCEPTION even when the caller gave no place for details. The strings are new
// BSTRs that the receiver must free, as invokeDispatch does with ClearExcepInfo.
HRESULT fillException(const ScriptError& e, EXCEPINFO* excep)
{
    if (excep) {
        excep->wCode = 0;
        excep->wReserved = e.uncatchable ? 1 : 0; // our mark: the script is being stopped
        excep->bstrSource = QStringToBstr(e.source);
        excep->bstrDescription = QStringToBstr(e.description.isEmpty() ? errorDescription(e.number) : e.description);
        excep->bstrHelpFile = nullptr;
        excep->dwHelpContext = 0;
        excep->pvReserved = nullptr;
        excep->pfnDeferredFillIn = nullptr;
        excep->scode = static_cast<SCODE>(e.hresult());
    }
    return DISP_E_EXCEPTION;
}

HRESULT NativeObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        QString n = OleStrToQString(names[i]);
        ids[i] = DISPID_UNKNOWN;
        // Names after the first are argument names, which are not supported. They get
        // DISPID_UNKNOWN and make the whole call report failure, though the first id is still
        // filled in.
        if (i > 0) {
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        for (const Member& m : memberTable()) {
            if (n.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) {
                ids[i] = m.id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT NativeObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                             UINT*)
{
    int argc = params ? static_cast<int>(params->cArgs) : 0;
    VARIANT local[8];
    std::vector<VARIANT> heap;
    VARIANT* args = local;
    // Up to 8 arguments stay on the stack; the vector is used only beyond that.
    if (argc > 8) {
        heap.resize(argc);
        args = heap.data();
    }
    // COM passes arguments last first: with 3 of them, args[0] is rgvarg[2]. These are plain
    // copies of the VARIANTs, so they must not be cleared here.
    for (int i = 0; i < argc; ++i)
        args[i] = params->rgvarg[argc - 1 - i]; // lent, references kept for out-arguments
    VARIANT res;
    res.vt = VT_EMPTY;
    try {
        invokeMember(id, flags, args, argc, res);
    } catch (ScriptException& ex) {
        vclear(res);
        // Passed on as a plain code, not as an exception, so that the calling side can throw its
        // own error with the member's name in it.
        if (ex.error.number == ErrNoSuchMember)
            return DISP_E_MEMBERNOTFOUND;
        return fillException(ex.error, excep);
    }
    if (result) {
        // The old content of result is overwritten without being freed, and ownership of res moves
        // to the caller.
        VariantInit(result);
        *result = res;
    } else {
        vclear(res);
    }
    return S_OK;
}

DISPID dispidOf(IDispatch* d, const QString& name)
{
    // GetIDsOfNames takes a pointer to writable text, so the name is copied; n must outlive the
    // call.
    std::u16string n(reinterpret_cast<const char16_t*>(name.utf16()), name.size());
    LPOLESTR p = n.data();
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &p, 1, currentLcid(), &id);
    if (FAILED(hr))
        throwNamedError(ErrNoSuchMember, name);
    return id;
}

namespace {

[[noreturn]] void throwCallFailure(HRESULT hr, const QString& memberName)
{
    // Without a member name to put in the message, these two codes are thrown like other failures.
    if ((hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME) && !memberName.isEmpty())
        throwNamedError(ErrNoSuchMember, memberName);
    throwHr(hr);
}

} // namespace

NativeObject* nativeObject(IDispatch* d)
{
    VbsObject* o = VbsObject::from(d);
    return o ? o->asNative() : nullptr;
}

void invokeNativeByValue(NativeObject* n, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result,
                         const QString& memberName)
{
    // Values are lent, not copied (the caller owns them); references are followed.
    VARIANT local[8];
    std::vector<VARIANT> heap;
    if (argc > 8)
        heap.resize(argc);
    VARIANT* given = argc > 8 ? heap.data() : local;
    for (int i = 0; i < argc; ++i)
        given[i] = deref(args[i]);
    invokeNative(n, id, flags, given, argc, result, true, memberName);
}

// Gives an error from a direct native call the shape it would have after Invoke and
// invokeDispatch, so scripts see the same error on either path.
void rethrowFromNative(const ScriptException& ex, const QString& memberName)
{
    if (ex.error.number == ErrNoSuchMember)
        throwCallFailure(DISP_E_MEMBERNOTFOUND, memberName);
    // What crosses the dispatch boundary: the number, the texts and the stop mark.
    ScriptError e;
    HRESULT code = static_cast<HRESULT>(ex.error.hresult());
    // Codes of the form 0x800Axxxx shrink to their low 16 bits, so 0x800A01B6 becomes 438. Others
    // keep the full value as a negative number, such as 0x80004005.
    e.number = (static_cast<uint32_t>(code) & 0xFFFF0000u) == 0x800A0000u ? (code & 0xFFFF) : static_cast<int>(code);
    e.description = ex.error.description.isEmpty() ? errorDescription(e.number) : ex.error.description;
    e.source = ex.error.source;
    e.detail = ex.error.detail;
    e.helpFile = ex.error.helpFile;
    e.helpContext = ex.error.helpContext;
    e.uncatchable = ex.error.uncatchable;
    throw ScriptException{e};
}

void invokeDispatch(IDispatch* d, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result, bool passRefs,
                    const QString& memberName)
{
    if (!d)
        throwError(ErrObjectNotSet);
    VARIANT local[8];
    std::vector<VARIANT> heap;
    VARIANT* rev = local;
    if (argc > 8) {
        heap.resize(argc);
        rev = heap.data();
    }
    // Arguments go in reverse order; values are lent, not copied (the caller owns them).
    for (int i = 0; i < argc; ++i) {
        VARIANT& a = args[i];
        // A reference is handed over only if passRefs allows it and it is a reference to a
        // VARIANT; otherwise the callee gets the value behind it.
        if (passRefs && a.vt == (VT_BYREF | VT_VARIANT))
            rev[argc - 1 - i] = a;
        else
            rev[argc - 1 - i] = deref(a);
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp;
    dp.rgvarg = rev;
    dp.cArgs = static_cast<UINT>(argc);
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A property put must name its new value with DISPID_PROPERTYPUT. The name applies to
    // rgvarg[0], so the value has to be the last entry of args.
    dp.rgdispidNamedArgs = put ? &named : nullptr;
    dp.cNamedArgs = put ? 1 : 0;
    EXCEPINFO ei{};
    UINT argErr = 0;
    VARIANT res;
    res.vt = VT_EMPTY;
    HRESULT hr = d->Invoke(id, IID_NULL, currentLcid(), flags, &dp, result ? &res : nullptr, &ei, &argErr);
    if (FAILED(hr)) {
        vclear(res);
        if (hr == DISP_E_EXCEPTION) {
            // The object may postpone filling in the details, so this has to run before a field of
            // ei is read.
            if (ei.pfnDeferredFillIn)
                ei.pfnDeferredFillIn(&ei);
            ScriptError e;
            // An object may give only wCode: 1000 becomes 0x800A03E8, and the next step turns that
            // back into 1000.
            HRESULT code = ei.scode ? ei.scode : static_cast<HRESULT>(0x800A0000u + ei.wCode);
            e.number =
                (static_cast<uint32_t>(code) & 0xFFFF0000u) == 0x800A0000u ? (code & 0xFFFF) : static_cast<int>(code);
            e.description = BstrToQString(ei.bstrDescription);
            e.source = BstrToQString(ei.bstrSource);
            e.uncatchable = ei.wReserved == 1;
            // Frees the BSTRs, so the texts must have been copied by now.
            ClearExcepInfo(&ei);
            // A code without a text (a conversion that failed in the object) reads as the
            // language's own error of that code; the number stays the object's.
            if (e.description.isEmpty())
                e.description = errorDescription(errorNumberOf(code));
            throw ScriptException{e};
        }
        throwCallFailure(hr, memberName);
    }
    if (result) {
        // Replaced only after success, so a failed call leaves the caller's value alone. Unlike in
        // Invoke, result must already hold a valid VARIANT, because it is cleared first.
        vclear(*result);
        *result = res;
    }
}

QString dispatchTypeName(IDispatch* d)
{
    // Only the engine's own objects can tell their type name; others are plain "Object".
    if (VbsObject* o = VbsObject::from(d))
        return o->typeName();
    return QStringLiteral("Object");
}

} // namespace vbs
