// Calls and member access: frames entered from native code, procedures, array elements and
// default members called through variables, properties and methods of script and host objects,
// and array elements given ByRef.
#include "platform/script/vm.h"

#include "platform/script/dispatch.h"
#include "platform/script/objects.h"
#include "platform/script/vm_internal.h"

#include <cstring>
#include <new>

namespace vbs {

using namespace detail;

// The DISPID of a host object's member, looked up once per instruction while the object is the
// same. The cache holds the object so that a hit can never meet another object at a freed
// address; releaseMemberCaches lets go of it when the outermost run ends.
DISPID Vm::cachedDispid(Module& mod, MemberCache& c, IDispatch* d, const QString& name)
{
    if (c.obj == d)
        return c.dispid;
    DISPID id = dispidOf(d, name);
    if (c.obj)
        c.obj->Release();
    d->AddRef();
    c.obj = d;
    c.dispid = id;
    c.native = nativeObject(d);
    if (!mod.holdsObjects) {
        mod.holdsObjects = true;
        m_cacheHolders.push_back(&mod);
    }
    return id;
}

// Code lives on after its run (procedures, the statements of a work area), and so do its caches:
// an object they kept would outlive the script's last reference to it, and a form set to Nothing
// would stay open. Each run from the host starts with empty caches.
void Vm::releaseMemberCaches()
{
    // A Release can run script (a form's closing event), which fills caches anew.
    std::vector<Module*> holders;
    holders.swap(m_cacheHolders);
    for (Module* mod : holders) {
        mod->holdsObjects = false;
        for (MemberCache& c : mod->caches) {
            if (IDispatch* obj = c.obj) {
                c.obj = nullptr;
                c.native = nullptr;
                c.dispid = DISPID_UNKNOWN;
                obj->Release();
            }
        }
    }
}

void Vm::keepReserve()
{
    constexpr size_t kReserve = 4 << 20;
    m_outOfMemoryText = errorDescription(ErrOutOfMemory); // in the language of the moment
    if (m_reserve)
        return;
    m_reserve.reset(new (std::nothrow) char[kReserve]);
    if (m_reserve)
        std::memset(m_reserve.get(), 0, kReserve); // touched, so that it is memory, not a promise
}

void Vm::outOfMemory()
{
    ScriptException ex;
    ex.error.number = ErrOutOfMemory;
    ex.error.description = m_outOfMemoryText.isEmpty() ? errorDescription(ErrOutOfMemory) : m_outOfMemoryText;
    throw ex;
}

void Vm::callFunction(Function* fn, ScriptObject* me, const VARIANT* args, int argc, VARIANT* result)
{
    // A native call can come while an instruction still works on values it took off the stack
    // (a Release running Class_Terminate, a default member): start a few slots above them.
    if (m_sp + 4 + argc + kSlack > m_stackEnd || m_nativeDepth > 200)
        throwError(ErrOutOfStack);
    VARIANT* saved = m_sp;
    m_sp += 4;
    VARIANT* start = m_sp;
    NativeDepth depthGuard(m_nativeDepth);
    for (int i = 0; i < argc; ++i) {
        VARIANT* d = m_sp++;
        d->vt = VT_EMPTY;
        if (args[i].vt == (VT_BYREF | VT_VARIANT))
            *d = args[i];
        else
            vassign(*d, args[i]);
    }
    size_t depth = m_frames.size();
    if (depth == 0)
        keepReserve();
    const auto unwind = [&] {
        for (VARIANT* p = start; p < m_sp; ++p)
            vclear(*p);
        m_sp = saved;
        if (depth == 0)
            releaseMemberCaches();
    };
    try {
        pushFrame(fn, start, argc, start, me, true);
        execute(depth);
    } catch (const std::bad_alloc&) {
        // Spent while the error was handled (its handler's own statements included).
        m_reserve.reset();
        unwind();
        outOfMemory();
    } catch (...) {
        unwind();
        throw;
    }
    if (result) {
        vclear(*result);
        *result = *start;
        start->vt = VT_EMPTY;
    }
    for (VARIANT* p = start; p < m_sp; ++p)
        vclear(*p);
    m_sp = saved;
    if (depth == 0)
        releaseMemberCaches();
}

void Vm::invokeScriptMember(ScriptObject* obj, int member, WORD flags, VARIANT* args, int argc, VARIANT* result, bool)
{
    const ClassMember& cm = obj->cls()->members[member];
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (argc < 1)
            throwError(ErrWrongArgs);
        if (cm.field >= 0) {
            VARIANT& fv = obj->fields()[cm.field];
            VARIANT v;
            vinit(v);
            vassign(v, args[argc - 1]);
            VARIANT* target = &fv;
            if (argc > 1) {
                SAFEARRAY* psa = arrayOf(fv);
                if (!psa)
                    throwError(ErrTypeMismatch);
                target = arrayElement(psa, args, argc - 1);
            }
            if (flags & DISPATCH_PROPERTYPUTREF)
                setValue(*target, v);
            else
                letValue(*target, v);
            return;
        }
        Function* fn = (flags & DISPATCH_PROPERTYPUTREF) ? (cm.set ? cm.set : cm.let) : (cm.let ? cm.let : cm.set);
        if (!fn)
            throwNamedError(ErrNoSuchMember, cm.name);
        callFunction(fn, obj, args, argc, nullptr);
        return;
    }
    if (cm.field >= 0) {
        VARIANT& fv = obj->fields()[cm.field];
        if (argc == 0) {
            if (result)
                vassign(*result, fv);
            return;
        }
        SAFEARRAY* psa = arrayOf(fv);
        if (psa) {
            long i = linearIndex(psa, args, argc);
            if (result)
                readElement(psa, static_cast<ULONG>(i), *result);
            return;
        }
        if (fv.vt == VT_DISPATCH) {
            invokeDispatch(fv.pdispVal, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, result);
            return;
        }
        throwError(ErrTypeMismatch);
    }
    if (!cm.get)
        throwNamedError(ErrNoSuchMember, cm.name);
    callFunction(cm.get, obj, args, argc, result);
}

void Vm::invokeOnValue(VARIANT* target, int argc, VARIANT* args, const QString& name)
{
    // target(args) where target is a plain value: an array element or an object's default member.
    const VARIANT& v = deref(*target);
    VARIANT res;
    vinit(res);
    if (SAFEARRAY* psa = arrayOf(v)) {
        long i = linearIndex(psa, args, argc);
        readElement(psa, static_cast<ULONG>(i), res);
    } else if (v.vt == VT_DISPATCH) {
        if (!v.pdispVal)
            throwError(ErrObjectNotSet);
        invokeDispatch(v.pdispVal, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res, true);
    } else if (argc == 0) {
        vassign(res, v);
    } else {
        throwNamedError(ErrTypeMismatch, name);
    }
    for (VARIANT* p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
    vclear(*target);
    *target = res;
}

void Vm::callVariable(VARIANT& var, int argc, const QString& name)
{
    // The arguments move up one slot to make room for the value they apply to.
    VARIANT* args = m_sp - argc;
    for (VARIANT* p = m_sp; p > args; --p)
        p[0] = p[-1];
    ++m_sp;
    args->vt = VT_EMPTY;
    // Lend the variable itself: no copy of an array just to read one element.
    args->vt = VT_BYREF | VT_VARIANT;
    args->pvarVal = &derefMut(var);
    invokeOnValue(args, argc, args + 1, name);
}

void Vm::callGlobal(int slot, int argc)
{
    GlobalSlot& g = m_globals[slot];
    VARIANT* args = m_sp - argc;
    switch (g.kind) {
    case GlobalKind::Proc: pushFrame(g.proc, args, argc, args, nullptr, false); return;
    case GlobalKind::Var:
    case GlobalKind::Item:
    case GlobalKind::Const: callVariable(g.value, argc, g.name); return;
    case GlobalKind::HostMember: {
        VARIANT res;
        vinit(res);
        invokeDispatch(g.host, g.dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res, true, g.name);
        for (VARIANT* p = args; p < m_sp; ++p)
            vclear(*p);
        m_sp = args;
        *m_sp++ = res;
        return;
    }
    case GlobalKind::Unknown:
        if (resolveHostName(slot)) {
            callGlobal(slot, argc);
            return;
        }
        if (argc == 0) {
            if (optionExplicit())
                throwNamedError(ErrVariableUndefined, g.name);
            m_sp->vt = VT_EMPTY;
            ++m_sp;
            return;
        }
        throwNamedError(ErrTypeMismatch, g.name);
    case GlobalKind::Class: throwNamedError(ErrTypeMismatch, g.name);
    }
}

void Vm::loadGlobal(int slot, VARIANT*)
{
    GlobalSlot& g = m_globals[slot];
    switch (g.kind) {
    case GlobalKind::Var:
    case GlobalKind::Const:
    case GlobalKind::Item: pushCopy(m_sp, g.value); return;
    case GlobalKind::Proc: pushFrame(g.proc, m_sp, 0, m_sp, nullptr, false); return;
    case GlobalKind::HostMember: {
        VARIANT res;
        vinit(res);
        invokeDispatch(g.host, g.dispid, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0, &res, false, g.name);
        *m_sp++ = res;
        return;
    }
    case GlobalKind::Unknown:
        if (resolveHostName(slot)) {
            loadGlobal(slot, nullptr);
            return;
        }
        if (optionExplicit())
            throwNamedError(ErrVariableUndefined, g.name);
        m_sp->vt = VT_EMPTY;
        ++m_sp;
        return;
    case GlobalKind::Class: throwNamedError(ErrTypeMismatch, g.name);
    }
}

void Vm::storeGlobal(int slot, VARIANT& value, bool isSet)
{
    GlobalSlot& g = m_globals[slot];
    switch (g.kind) {
    case GlobalKind::Var:
        if (isSet)
            setValue(derefMut(g.value), value);
        else
            letValue(derefMut(g.value), value);
        return;
    case GlobalKind::Unknown:
        if (resolveHostName(slot)) {
            storeGlobal(slot, value, isSet);
            return;
        }
        if (optionExplicit())
            throwNamedError(ErrVariableUndefined, g.name);
        g.kind = GlobalKind::Var;
        storeGlobal(slot, value, isSet);
        return;
    case GlobalKind::HostMember: {
        invokeDispatch(g.host, g.dispid, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &value, 1, nullptr,
                       false, g.name);
        vclear(value);
        return;
    }
    default: throwNamedError(ErrIllegalAssign, g.name);
    }
}

// What "object required" names: the plain name that holds no object, where the object was one,
// else the member.
static const QString& objectName(const Function& fn, const Instr& in, const QString& member)
{
    const auto at = fn.objectNames.find(int(&in - fn.code.data()));
    return at == fn.objectNames.end() ? member : fn.module->names[at->second];
}

void Vm::memberGet(const Instr& in)
{
    Frame& f = m_frames.back();
    Module& mod = *f.fn->module;
    int argc = in.b;
    VARIANT* objSlot = m_sp - argc - 1;
    const QString& name = mod.names[in.a];
    const VARIANT& ov = deref(*objSlot);
    // A member of Nothing is "object required" as well: the classic engine keeps "object
    // variable not set" for other places.
    if (ov.vt != VT_DISPATCH || !ov.pdispVal)
        throwNamedError(ErrObjectRequired, objectName(*f.fn, in, name));
    IDispatch* d = ov.pdispVal;
    MemberCache& c = mod.caches[in.c];
    VARIANT* args = objSlot + 1;
    // The cache names host objects only, so a hit there needs no test for a script object.
    ScriptObject* so = c.obj == d ? nullptr : ScriptObject::from(d);
    if (so) {
        int m;
        if (c.cls == so->cls()) {
            m = c.member;
        } else {
            m = so->cls()->findMember(name);
            c.cls = so->cls();
            c.member = m;
        }
        if (m < 0 || (!so->cls()->members[m].isPublic && (!f.me || f.me->cls() != so->cls())))
            throwNamedError(ErrNoSuchMember, name);
        const ClassMember& cm = so->cls()->members[m];
        if (cm.field >= 0) {
            VARIANT res;
            vinit(res);
            VARIANT& fv = so->fields()[cm.field];
            if (argc == 0) {
                vassign(res, fv);
            } else if (SAFEARRAY* psa = arrayOf(fv)) {
                readElement(psa, static_cast<ULONG>(linearIndex(psa, args, argc)), res);
            } else if (fv.vt == VT_DISPATCH) {
                invokeDispatch(fv.pdispVal, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res, true);
            } else {
                throwNamedError(ErrTypeMismatch, name);
            }
            for (VARIANT* p = objSlot; p < m_sp; ++p)
                vclear(*p);
            m_sp = objSlot;
            *m_sp++ = res;
            return;
        }
        if (!cm.get)
            throwNamedError(ErrNoSuchMember, name);
        if (argc > 0 && cm.get->nparams == 0) {
            // A property without parameters: the arguments index (or call) its value.
            VARIANT res;
            vinit(res);
            callFunction(cm.get, so, nullptr, 0, &res);
            vclear(*objSlot);
            *objSlot = res;
            invokeOnValue(objSlot, argc, objSlot + 1, name);
            return;
        }
        pushFrame(cm.get, objSlot + 1, argc, objSlot, so, false);
        return;
    }
    DISPID id = cachedDispid(mod, c, d, name);
    VARIANT res;
    vinit(res);
    try {
        // Variables go by reference, so that a method can write its out-arguments back.
        if (c.native)
            invokeNative(c.native, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, objSlot + 1, argc, &res, true, name);
        else
            invokeDispatch(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, objSlot + 1, argc, &res, true, name);
    } catch (ScriptException& ex) {
        if (argc == 0 || ex.error.number != ErrWrongArgs)
            throw;
        // A property without parameters: the arguments go to the default member of its value.
        invokeDispatch(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &res, false, name);
        vclear(*objSlot);
        *objSlot = res;
        invokeOnValue(objSlot, argc, args, name);
        return;
    }
    for (VARIANT* p = objSlot; p < m_sp; ++p)
        vclear(*p);
    m_sp = objSlot;
    copyBits(*m_sp++, res);
}

void Vm::memberPut(const Instr& in, bool isSet)
{
    Frame& f = m_frames.back();
    Module& mod = *f.fn->module;
    int argc = in.b;
    VARIANT* objSlot = m_sp - argc - 2;
    VARIANT* args = objSlot + 1;
    VARIANT& value = m_sp[-1];
    QString name = in.a >= 0 ? mod.names[in.a] : QString();
    const VARIANT& ov = deref(*objSlot);
    if (ov.vt != VT_DISPATCH || !ov.pdispVal)
        throwNamedError(ErrObjectRequired, objectName(*f.fn, in, name));
    IDispatch* d = ov.pdispVal;
    auto cleanup = [&] {
        for (VARIANT* p = objSlot; p < m_sp; ++p)
            vclear(*p);
        m_sp = objSlot;
    };
    if (ScriptObject* so = ScriptObject::from(d)) {
        int m = in.a >= 0 ? so->cls()->findMember(name) : so->cls()->defaultMember;
        if (m < 0 || (!so->cls()->members[m].isPublic && (!f.me || f.me->cls() != so->cls())))
            throwNamedError(ErrNoSuchMember, name);
        const ClassMember& cm = so->cls()->members[m];
        if (cm.field >= 0) {
            VARIANT* target = &so->fields()[cm.field];
            if (argc > 0) {
                SAFEARRAY* psa = arrayOf(*target);
                if (!psa)
                    throwError(ErrTypeMismatch);
                target = arrayElement(psa, args, argc);
            }
            if (isSet)
                setValue(*target, value);
            else
                letValue(*target, value);
            cleanup();
            return;
        }
        Function* fn = isSet ? (cm.set ? cm.set : nullptr) : (cm.let ? cm.let : nullptr);
        if (!fn)
            throwNamedError(isSet || cm.set ? ErrNoSuchMember : ErrIllegalAssign, cm.name);
        if (!isSet && value.vt == VT_DISPATCH) {
            VARIANT tmp;
            vinit(tmp);
            defaultValue(tmp, value);
            vmove(value, tmp);
        }
        pushFrame(fn, args, argc + 1, objSlot, so, false);
        m_frames.back().discard = true;
        return;
    }
    DISPID id = in.a >= 0 ? cachedDispid(mod, mod.caches[in.c], d, name) : DISPID_VALUE;
    if (!isSet && value.vt == VT_DISPATCH) {
        VARIANT tmp;
        vinit(tmp);
        defaultValue(tmp, value);
        vmove(value, tmp);
    }
    invokeDispatch(d, id, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, args, argc + 1, nullptr, false, name);
    cleanup();
}

// An array element passed to a ByRef parameter goes as a reference into the array's storage, as
// the classic engine passes it. While the call runs the array is locked (the lock is held in a
// hidden local of the caller and released by Unlock, or when an error leaves the statement or the
// frame), so a ReDim, Erase or replacement of it is error 10 instead of a dangling reference.
namespace {

bool holdsVariants(SAFEARRAY* psa)
{
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    return et == VT_VARIANT;
}

// A lock slot keeps the array's address as a plain number: nothing else frees or follows it.
void releaseLock(VARIANT& slot)
{
    if (slot.vt == VT_I8)
        unlockArray(reinterpret_cast<SAFEARRAY*>(static_cast<intptr_t>(slot.llVal)));
    slot.vt = VT_EMPTY;
}

void holdLock(VARIANT& slot, SAFEARRAY* psa)
{
    releaseLock(slot);
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
        throwError(ErrArrayLocked);
    slot.vt = VT_I8;
    slot.llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(psa));
}

} // namespace

void Vm::releaseLocks(Frame& f)
{
    for (int slot : f.fn->lockSlots)
        releaseLock(f.base[slot]);
}

void Vm::refElement(const Instr& in)
{
    int argc = in.c >> 4;
    int storage = in.c & 15;
    VARIANT* args = m_sp - argc;
    Frame& f = m_frames.back();
    if (storage == StGlobal) {
        // A name not known when the code was compiled may turn out to be a host's or a procedure.
        GlobalSlot& g = m_globals[in.a];
        if (g.kind == GlobalKind::Unknown)
            resolveHostName(in.a);
        if (g.kind != GlobalKind::Var) {
            callGlobal(in.a, argc);
            return;
        }
    }
    VARIANT* var = varAddr(storage, in.a);
    SAFEARRAY* psa = arrayOf(*var);
    if (!psa || !holdsVariants(psa)) {
        // Not an array of Variants (an object's default member, a host's typed array): the value
        // goes as an ordinary argument.
        QString name = storage == StLocal    ? f.fn->localNames[in.a]
                       : storage == StGlobal ? m_globals[in.a].name
                                             : QString();
        callVariable(*var, argc, name);
        return;
    }
    VARIANT* elem = arrayElement(psa, args, argc);
    holdLock(f.base[in.b], psa);
    for (VARIANT* p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
    m_sp->vt = VT_BYREF | VT_VARIANT;
    m_sp->pvarVal = elem;
    ++m_sp;
}

void Vm::refInnerElement(const Instr& in)
{
    int argc = in.a;
    VARIANT* args = m_sp - argc;
    VARIANT* target = args - 1;
    // The element below is a reference only when the level before it was one.
    if (target->vt == (VT_BYREF | VT_VARIANT)) {
        SAFEARRAY* psa = arrayOf(*target);
        if (psa && holdsVariants(psa)) {
            VARIANT* elem = arrayElement(psa, args, argc);
            holdLock(m_frames.back().base[in.b], psa);
            for (VARIANT* p = args; p < m_sp; ++p)
                vclear(*p);
            m_sp = args;
            target->pvarVal = elem;
            return;
        }
    }
    invokeOnValue(target, argc, args, QString());
}

void Vm::unlock(const Instr& in)
{
    VARIANT* held = m_frames.back().base + in.a;
    for (int i = 0; i < in.b; ++i)
        releaseLock(held[i]);
}

void Vm::indexPut(const Instr& in, bool isSet)
{
    int argc = in.b;
    VARIANT* args = m_sp - argc - 1;
    VARIANT& value = m_sp[-1];
    VARIANT* var;
    if ((in.c & 15) == StGlobal) {
        GlobalSlot& g = m_globals[in.a];
        if (g.kind == GlobalKind::Unknown)
            resolveHostName(in.a);
        if (g.kind == GlobalKind::HostMember) {
            invokeDispatch(g.host, g.dispid, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, args, argc + 1,
                           nullptr, false, g.name);
            for (VARIANT* p = args; p < m_sp; ++p)
                vclear(*p);
            m_sp = args;
            return;
        }
        if (g.kind == GlobalKind::Item)
            var = &g.value;
        else
            var = varAddr(in.c, in.a);
    } else {
        var = varAddr(in.c, in.a);
    }
    if (SAFEARRAY* psa = arrayOf(*var)) {
        VARIANT* elem = arrayElement(psa, args, argc);
        if (isSet)
            setValue(*elem, value);
        else
            letValue(*elem, value);
    } else if (var->vt == VT_DISPATCH) {
        if (!var->pdispVal)
            throwError(ErrObjectNotSet);
        if (!isSet && value.vt == VT_DISPATCH) {
            VARIANT tmp;
            vinit(tmp);
            defaultValue(tmp, value);
            vmove(value, tmp);
        }
        invokeDispatch(var->pdispVal, DISPID_VALUE, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, args,
                       argc + 1, nullptr, true);
    } else {
        throwError(ErrTypeMismatch);
    }
    for (VARIANT* p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
}

} // namespace vbs
