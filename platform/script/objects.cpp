/*
 * Connects COM-style calls on the engine's own objects with the Vm that does the work. For a
 * script class instance, GetIDsOfNames turns a name into a DISPID and Invoke runs that member in
 * the Vm, turning a thrown ScriptException into a failure HRESULT. Err keeps no state of its own
 * but reads and writes m_vm.err, and a FunctionRef passes its call on to the Vm. All three hold
 * the Vm by reference, so it must outlive them.
 */
#include "platform/script/objects.h"

#include "platform/script/errors.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

namespace vbs {

// The field count is read once, so cls->nfields must be final before an instance is made.
ScriptObject::ScriptObject(Vm& vm, ClassInfo* cls) : m_vm(vm), m_cls(cls), m_fields(cls->nfields)
{
    for (auto& f : m_fields)
        vinit(f);
}

// A VARIANT has no destructor, so the vector alone would leak the strings and objects in the
// fields.
ScriptObject::~ScriptObject()
{
    for (auto& f : m_fields)
        vclear(f);
}

HRESULT ScriptObject::QueryInterface(REFIID riid, void** ppv)
{
    return VbsObject::QueryInterface(riid, ppv);
}

ScriptObject* ScriptObject::from(IDispatch* d)
{
    VbsObject* o = VbsObject::from(d);
    return o ? o->asScriptObject() : nullptr;
}

void ScriptObject::finalRelease()
{
    // m_terminating stays set, so an object that its terminator kept alive is destroyed at its
    // next final release without running Class_Terminate again.
    if (m_cls->term && !m_terminating) {
        // Class_Terminate runs with the object alive; errors in it are not reported.
        m_terminating = true;
        // One temporary reference, so that taking and dropping references in the terminator does
        // not bring the count to zero and come back here.
        m_refs = 1;
        m_vm.terminateObject(this);
        if (--m_refs != 0)
            return; // the terminator kept a reference
    }
    m_vm.destroyObject(this);
}

HRESULT ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    int m = m_cls->findMember(OleStrToQString(names[0]));
    if (m < 0 || !m_cls->members[m].isPublic)
        return DISP_E_UNKNOWNNAME;
    // Member 0 gets DISPID 1, because 0 is DISPID_VALUE.
    ids[0] = m + 1;
    // Argument names are not supported: with more than one name the call fails, though ids[0] is
    // filled in.
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT ScriptObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                             UINT*)
{
    int member = id == DISPID_VALUE ? m_cls->defaultMember : id - 1;
    if (member < 0 || member >= static_cast<int>(m_cls->members.size()) || !m_cls->members[member].isPublic)
        return DISP_E_MEMBERNOTFOUND;
    int argc = params ? static_cast<int>(params->cArgs) : 0;
    std::vector<VARIANT> args(argc);
    // COM passes arguments last first: for f(1, 2, 3) rgvarg[0] is 3, and args[0] takes rgvarg[2],
    // which is 1. The copies are shallow and must not be cleared here.
    for (int i = 0; i < argc; ++i)
        args[i] = params->rgvarg[argc - 1 - i]; // lent by the caller
    VARIANT res;
    vinit(res);
    try {
        // Keeps the object alive if the member drops the last outside reference to it.
        AddRef();
        m_vm.invokeScriptMember(this, member, flags, args.data(), argc, result ? &res : nullptr, false);
        Release();
    } catch (ScriptException& ex) {
        Release();
        vclear(res);
        return fillException(ex.error, excep);
    }
    if (result) {
        // The caller's VARIANT is overwritten without being cleared, and ownership of res passes
        // to it, so res is not cleared on success.
        VariantInit(result);
        *result = res;
    }
    return S_OK;
}

// ---- Err ----

namespace {
// ErrNumber equals DISPID_VALUE, so the default member of Err is Number.
enum ErrMember { ErrNumber = 0, ErrDescription = 1, ErrSource, ErrHelpFile, ErrHelpContext, ErrRaise, ErrClear };
}

const std::vector<NativeObject::Member>& ErrObject::memberTable() const
{
    static const std::vector<Member> table = {
        {"Number", ErrNumber},     {"Description", ErrDescription}, {"Source", ErrSource},
        {"HelpFile", ErrHelpFile}, {"HelpContext", ErrHelpContext}, {"Raise", ErrRaise},
        {"Clear", ErrClear},
    };
    return table;
}

void ErrObject::invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result)
{
    ErrState& e = m_vm.err;
    // Let and Set are treated alike; the new value is args[0].
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    switch (id) {
    case ErrNumber:
        if (put) {
            expectArgs(argc, 1, 1);
            e.number = toLong(args[0]);
            // Fills in the standard text only when there is none, so a description set earlier
            // stays.
            if (e.description.isEmpty())
                e.description = errorDescription(e.number);
        } else {
            expectArgs(argc, 0, 0);
            setI4(result, e.number);
        }
        return;
    case ErrDescription:
        if (put) {
            expectArgs(argc, 1, 1);
            e.description = toStr(args[0]);
        } else
            setStr(result, e.description);
        return;
    case ErrSource:
        if (put) {
            expectArgs(argc, 1, 1);
            e.source = toStr(args[0]);
        } else
            setStr(result, e.source);
        return;
    case ErrHelpFile:
        if (put) {
            expectArgs(argc, 1, 1);
            e.helpFile = toStr(args[0]);
        } else
            setStr(result, e.helpFile);
        return;
    case ErrHelpContext:
        if (put) {
            expectArgs(argc, 1, 1);
            e.helpContext = toLong(args[0]);
        } else
            setI4(result, e.helpContext);
        return;
    case ErrClear: e.clear(); return;
    case ErrRaise: {
        expectArgs(argc, 1, 5);
        // An argument skipped in the middle, as in Err.Raise 5, , "text", arrives as a VT_ERROR
        // marker and counts as not given.
        auto given = [&](int i) {
            return i < argc && !(args[i].vt == VT_ERROR && args[i].scode == DISP_E_PARAMNOTFOUND);
        };
        ScriptError se;
        // The script's own numbers are 1 to 65535; a negative one is an HRESULT, which becomes
        // the engine's number when it has one (&h8007000E is 7).
        LONG n = toLong(args[0]);
        if (n == 0 || n > 65535)
            throwError(ErrInvalidCall);
        se.number = n < 0 ? errorNumberOf(static_cast<HRESULT>(n)) : n;
        // What is left out comes from what Err still holds, as the classic Raise does.
        se.source = given(1) ? toStr(args[1]) : e.source;
        se.description = given(2) ? toStr(args[2]) : e.description;
        se.helpFile = given(3) ? toStr(args[3]) : e.helpFile;
        se.helpContext = given(4) ? toLong(args[4]) : e.helpContext;
        // An empty description, given or inherited, falls back to the standard text for the
        // number, then to a general one.
        if (se.description.isEmpty())
            se.description = errorDescription(se.number);
        if (se.description.isEmpty())
            se.description = QStringLiteral("Unknown runtime error");
        if (se.source.isEmpty())
            se.source = QStringLiteral("VBScript runtime error");
        throw ScriptException{se};
    }
    default: throwError(ErrNoSuchMember);
    }
}

// ---- GetRef ----

const std::vector<NativeObject::Member>& FunctionRef::memberTable() const
{
    static const std::vector<Member> table = {};
    return table;
}

void FunctionRef::invokeMember(DISPID id, WORD, VARIANT* args, int argc, VARIANT& result)
{
    // The flags are ignored, so reading the default member runs the procedure just as calling it
    // does.
    if (id != DISPID_VALUE)
        throwError(ErrNoSuchMember);
    m_vm.callFunction(m_fn, nullptr, args, argc, &result);
}

} // namespace vbs
