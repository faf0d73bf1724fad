// Calls through IDispatch with the engine's error conventions, and the base of the engine's own
// objects (script class instances, Err, RegExp ...).
#pragma once

#include "platform/core/variant.h"
#include "platform/script/errors.h"
#include "platform/script/value.h"

#include <QString>
#include <vector>

namespace vbs {

class ScriptObject;
class NativeObject;

// Invokes a member; args are in source order (the last is the value of a property put).
// passRefs keeps by-reference arguments as references (for objects that write them back).
// Throws ScriptException with the object's error number and text.
void invokeDispatch(IDispatch* d, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result,
                    bool passRefs = false, const QString& memberName = QString());
// The same for one of the engine's own objects, without the dispatch protocol in between (no
// argument packing, no exception record); the errors that come out are those invokeDispatch
// would give. Inline: a host call is as frequent as any instruction.
inline void invokeNative(NativeObject* n, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result,
                         bool passRefs = false, const QString& memberName = QString());
// invokeNative's half for arguments passed by value, and its error translation.
void invokeNativeByValue(NativeObject* n, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result,
                         const QString& memberName);
[[noreturn, gnu::cold]] void rethrowFromNative(const ScriptException& ex, const QString& memberName);
// The engine's own object behind d, or null.
NativeObject* nativeObject(IDispatch* d);
// The DISPID of a member by name; throws 438 when the object has none.
DISPID dispidOf(IDispatch* d, const QString& name);
// TypeName of an object.
QString dispatchTypeName(IDispatch* d);

// Our objects answer this interface id with their VbsObject pointer (no reference added).
extern const IID IID_VbsObject;

class VbsObject : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;

    virtual QString typeName() const = 0;
    // Instances of script classes answer themselves (a cheap test on every member call).
    virtual ScriptObject* asScriptObject() { return nullptr; }
    // The engine's own native objects answer themselves, so that calls skip the dispatch protocol.
    virtual NativeObject* asNative() { return nullptr; }
    static VbsObject* from(IDispatch* d);

protected:
    VbsObject() = default;
    ~VbsObject() override = default;
    // Called when the last reference goes; deletes by default.
    virtual void finalRelease() { delete this; }
    // A plain count: the engine's objects live in the apartment of the engine that made them and
    // are only ever referenced from its thread (another thread may only interrupt the engine), so
    // every member call need not pay for a locked increment and decrement.
    ULONG m_refs = 1;
};

// A native object with a fixed member table; members are numbered from 1 (0 is the default).
class NativeObject : public VbsObject {
public:
    struct Member {
        const char* name;
        DISPID id;
    };
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override;

    NativeObject* asNative() override { return this; }

protected:
    friend void invokeNative(NativeObject*, DISPID, WORD, VARIANT*, int, VARIANT*, bool, const QString&);
    virtual const std::vector<Member>& memberTable() const = 0;
    // args in source order, by-reference arguments as given (the value helpers follow them);
    // throws ScriptException.
    virtual void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result) = 0;
};

// Fills an EXCEPINFO from the exception being handled (call inside a catch of ScriptException).
struct ScriptError;
HRESULT fillException(const ScriptError& e, EXCEPINFO* excep);

// Checks an argument count for a native member (error 450).
inline void expectArgs(int argc, int min, int max)
{
    if (argc < min || argc > max) [[unlikely]]
        throwError(ErrWrongArgs);
}

inline void invokeNative(NativeObject* n, DISPID id, WORD flags, VARIANT* args, int argc, VARIANT* result,
                         bool passRefs, const QString& memberName)
{
    if (!passRefs) {
        invokeNativeByValue(n, id, flags, args, argc, result, memberName);
        return;
    }
    VARIANT res;
    res.vt = VT_EMPTY;
    try {
        n->invokeMember(id, flags, args, argc, res);
    } catch (ScriptException& ex) {
        vclear(res);
        rethrowFromNative(ex, memberName);
    }
    if (result) {
        vclear(*result);
        copyBits(*result, res);
    } else {
        vclear(res);
    }
}

} // namespace vbs
