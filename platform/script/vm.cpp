#include "platform/script/vm.h"

#include "platform/com/interfaces.h"
#include "platform/script/compiler.h"
#include "platform/script/dispatch.h"
#include "platform/script/lexer.h"
#include "platform/script/objects.h"
#include "platform/script/parser.h"
#include "platform/script/regexp.h"
#include "platform/script/value.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vbs {

namespace {

constexpr size_t kStackSize = 1 << 18;     // VARIANT slots
constexpr size_t kMaxFrames = 8000;
constexpr size_t kSlack = 64;               // room for native calls above a frame's operands

[[gnu::noinline]] void copyResource(VARIANT *sp, const VARIANT &s)
{
    if (s.vt == VT_DISPATCH || s.vt == VT_UNKNOWN) {
        *sp = s;
        if (s.punkVal)
            s.punkVal->AddRef();
        return;
    }
    sp->vt = VT_EMPTY;
    HRESULT hr = VariantCopy(sp, &s);
    if (FAILED(hr))
        throwHr(hr);
}

// Numbers are copied inline; strings, objects and arrays out of line.
[[gnu::always_inline]] inline void pushCopy(VARIANT *&sp, const VARIANT &s)
{
    if (!ownsResource(s.vt))
        *sp = s;
    else
        copyResource(sp, s);
    ++sp;
}

// An array lent element by element to a running call keeps its storage: replacing the value
// that holds it is error 10, as ReDim and Erase of it are. v (the value that was to be stored)
// is let go first.
inline void checkReplaceable(const VARIANT &dst, VARIANT &v)
{
    if ((dst.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY && dst.parray && dst.parray->cLocks) [[unlikely]] {
        vclear(v);
        throwError(ErrArrayLocked);
    }
}

// Assignment with Let: an object gives its default value.
void letValue(VARIANT &dst, VARIANT &v)
{
    checkReplaceable(dst, v);
    if (v.vt == VT_DISPATCH) {
        VARIANT tmp;
        vinit(tmp);
        defaultValue(tmp, v);
        vclear(v);
        vmove(dst, tmp);
        return;
    }
    if (v.vt == (VT_BYREF | VT_VARIANT)) {
        vassign(dst, v);
        v.vt = VT_EMPTY;
        return;
    }
    vmove(dst, v);
}

void setValue(VARIANT &dst, VARIANT &v)
{
    checkReplaceable(dst, v);
    const VARIANT &s = deref(v);
    if (s.vt != VT_DISPATCH && s.vt != VT_UNKNOWN)
        throwError(ErrObjectRequired);
    if (&s != &v) {
        vassign(dst, s);
        v.vt = VT_EMPTY;
        return;
    }
    vmove(dst, v);
}

struct NativeDepth {
    int &depth;
    explicit NativeDepth(int &d) : depth(d) { ++depth; }
    ~NativeDepth() { --depth; }
};

// A value taken off the stack into a local: cleared when the operation fails half way.
struct ValueGuard {
    VARIANT &v;
    explicit ValueGuard(VARIANT &value) : v(value) {}
    ~ValueGuard() { vclear(v); }
};

// Let / Set of a value already off the stack (so that script code run by a Release or a default
// member cannot overwrite its slot).
void letPopped(VARIANT &dst, VARIANT &v)
{
    ValueGuard guard(v);
    letValue(dst, v);
}

void setPopped(VARIANT &dst, VARIANT &v)
{
    ValueGuard guard(v);
    setValue(dst, v);
}

// Reads element i (in memory order) of an array of any element type.
void readElement(SAFEARRAY *psa, ULONG i, VARIANT &out)
{
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    char *p = static_cast<char *>(psa->pvData) + static_cast<size_t>(i) * psa->cbElements;
    VARIANT v;
    vinit(v);
    switch (et) {
    case VT_VARIANT: vassign(out, *reinterpret_cast<VARIANT *>(p)); return;
    case VT_BSTR: setStr(out, BstrToQString(*reinterpret_cast<BSTR *>(p))); return;
    case VT_DISPATCH: setDispatch(out, *reinterpret_cast<IDispatch **>(p)); return;
    case VT_UNKNOWN: {
        IUnknown *u = *reinterpret_cast<IUnknown **>(p);
        if (u)
            u->AddRef();
        vclear(out);
        out.vt = VT_UNKNOWN;
        out.punkVal = u;
        return;
    }
    default:
        v.vt = et;
        std::memcpy(&v.llVal, p, std::min<size_t>(psa->cbElements, sizeof(v.llVal)));
        vclear(out);
        out = v;
        return;
    }
}

long linearIndex(SAFEARRAY *psa, const VARIANT *idx, int n)
{
    if (!psa || psa->cDims != n)
        throwError(ErrSubscript);
    long linear = 0;
    long stride = 1;
    for (int d = 0; d < n; ++d) {
        const SAFEARRAYBOUND &b = psa->rgsabound[psa->cDims - 1 - d];
        long i = toLong(idx[d]) - b.lLbound;
        if (i < 0 || i >= static_cast<long>(b.cElements))
            throwError(ErrSubscript);
        linear += i * stride;
        stride *= static_cast<long>(b.cElements);
    }
    return linear;
}

QString withName(int number, const QString &name)
{
    return errorDescription(number) + QStringLiteral(": '") + name + u'\'';
}

} // namespace

VARIANT *arrayElement(SAFEARRAY *psa, const VARIANT *indexes, int count)
{
    long i = linearIndex(psa, indexes, count);
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    if (et != VT_VARIANT)
        throwError(ErrTypeMismatch);
    return static_cast<VARIANT *>(psa->pvData) + i;
}

Module::~Module()
{
    for (auto &c : caches)
        if (c.obj)
            c.obj->Release();
    for (auto &v : consts)
        VariantClear(&v);
}

Vm::Vm()
{
    // Zeroed memory is VT_EMPTY everywhere; pages are touched only as the stack grows.
    m_stack = static_cast<VARIANT *>(std::calloc(kStackSize, sizeof(VARIANT)));
    if (!m_stack)
        throw std::bad_alloc();
    m_stackEnd = m_stack + kStackSize;
    m_sp = m_stack;
    m_frames.reserve(kMaxFrames + 1);
    rng.seed(0x50000);
}

Vm::~Vm()
{
    // Globals first: their objects' Class_Terminate may still run script.
    // A Class_Terminate may store into globals already cleared: clear until nothing is left.
    for (int pass = 0; pass < 4; ++pass) {
        bool any = false;
        m_globals.forEach([&any](GlobalSlot &g) {
            if (g.value.vt != VT_EMPTY) {
                any = true;
                vclear(g.value);
            }
        });
        if (!any)
            break;
    }
    for (VARIANT *p = m_stack; p < m_sp; ++p)
        vclear(*p);
    for (auto &it : m_items)
        if (it.obj)
            it.obj->Release();
    if (m_errObject)
        m_errObject->Release();
    m_modules.clear();
    std::free(m_stack);
}

ErrObject *Vm::errObject()
{
    if (!m_errObject)
        m_errObject = new ErrObject(*this);
    return m_errObject;
}

int Vm::globalSlot(const QString &name, bool create)
{
    QString key = name.toLower();
    auto it = m_globalIndex.constFind(key);
    if (it != m_globalIndex.constEnd())
        return it.value();
    if (!create)
        return -1;
    GlobalSlot &g = m_globals.emplace_back();
    g.name = name;
    vinit(g.value);
    int idx = static_cast<int>(m_globals.size()) - 1;
    m_globalIndex.insert(key, idx);
    return idx;
}

void Vm::addNamedItem(const QString &name, IDispatch *obj, bool globalMembers)
{
    if (obj)
        obj->AddRef();
    m_items.push_back({name, obj, globalMembers});
    int slot = globalSlot(name, true);
    GlobalSlot &g = m_globals[slot];
    g.kind = GlobalKind::Item;
    setDispatch(g.value, obj);
}

bool Vm::resolveHostName(int slot)
{
    GlobalSlot &g = m_globals[slot];
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (!it->globalMembers || !it->obj)
            continue;
        std::u16string n(reinterpret_cast<const char16_t *>(g.name.utf16()), g.name.size());
        LPOLESTR p = n.data();
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(it->obj->GetIDsOfNames(IID_NULL, &p, 1, currentLcid(), &id))) {
            g.kind = GlobalKind::HostMember;
            g.host = it->obj;
            g.dispid = id;
            return true;
        }
    }
    return false;
}

void Vm::locate(ScriptError &e) const
{
    if (m_frames.empty())
        return;
    const Frame &f = m_frames.back();
    long i = f.ip - f.fn->code.data() - 1;
    if (i < 0)
        i = 0;
    if (i >= static_cast<long>(f.fn->pos.size()))
        return;
    // Run-time errors point at the statement, as the classic engine reports them.
    Pos p = f.fn->stmtPos[i];
    e.line = p.line;
    e.column = p.column;
    if (f.fn->module) {
        e.lineText = Lexer::lineText(f.fn->module->text, p.line, f.fn->module->startLine);
        e.cookie = f.fn->module->cookie;
    }
}

void Vm::checkInterrupt()
{
    if (m_interrupt.exchange(false)) {
        ScriptError e;
        e.number = ErrUserInterrupt;
        e.description = errorDescription(ErrUserInterrupt);
        e.uncatchable = true;
        throw ScriptException{e};
    }
}

void Vm::pushFrame(Function *fn, VARIANT *args, int argc, VARIANT *resultSlot, ScriptObject *me, bool entry)
{
    if (argc != fn->nparams)
        throwError(ErrWrongArgs, withName(ErrWrongArgs, fn->name));
    if (m_frames.size() >= kMaxFrames || args + fn->nlocals + fn->maxStack + kSlack > m_stackEnd)
        throwError(ErrOutOfStack);
    if (m_interrupt.load(std::memory_order_relaxed))
        checkInterrupt();
    for (int i = 0; i < argc; ++i) {
        VARIANT &a = args[i];
        if (a.vt == (VT_BYREF | VT_VARIANT)) {
            if (fn->byVal[i]) {
                VARIANT tmp;
                vinit(tmp);
                vassign(tmp, a);
                a = tmp;
            }
        }
    }
    VARIANT *top = args + fn->nlocals;
    for (VARIANT *p = args + argc; p < top; ++p)
        p->vt = VT_EMPTY;
    for (const auto &[local, slot] : fn->implicitGlobals) {
        GlobalSlot &g = m_globals[slot];
        if (g.kind == GlobalKind::Var) {
            args[local].vt = VT_BYREF | VT_VARIANT;
            args[local].pvarVal = &derefMut(g.value);
        }
    }
    m_sp = top;
    m_frames.push_back(Frame{fn, fn->code.data(), args, top, resultSlot, me, false, entry, false});
}

void Vm::popFrame()
{
    Frame &f = m_frames.back();
    VARIANT result;
    result.vt = VT_EMPTY;
    if (f.fn->retSlot >= 0) {
        result = f.base[f.fn->retSlot];
        f.base[f.fn->retSlot].vt = VT_EMPTY;
    }
    VARIANT *slot = f.resultSlot;
    bool discard = f.discard;
    VARIANT *top = m_sp;
    m_frames.pop_back();
    for (VARIANT *p = slot; p < top; ++p)
        vclear(*p);
    if (discard) {
        vclear(result);
        m_sp = slot;
    } else {
        *slot = result;
        m_sp = slot + 1;
    }
}

void Vm::callFunction(Function *fn, ScriptObject *me, const VARIANT *args, int argc, VARIANT *result)
{
    // A native call can come while an instruction still works on values it took off the stack
    // (a Release running Class_Terminate, a default member): start a few slots above them.
    if (m_sp + 4 + argc + kSlack > m_stackEnd || m_nativeDepth > 200)
        throwError(ErrOutOfStack);
    VARIANT *saved = m_sp;
    m_sp += 4;
    VARIANT *start = m_sp;
    NativeDepth depthGuard(m_nativeDepth);
    for (int i = 0; i < argc; ++i) {
        VARIANT *d = m_sp++;
        d->vt = VT_EMPTY;
        if (args[i].vt == (VT_BYREF | VT_VARIANT))
            *d = args[i];
        else
            vassign(*d, args[i]);
    }
    size_t depth = m_frames.size();
    try {
        pushFrame(fn, start, argc, start, me, true);
        execute(depth);
    } catch (...) {
        for (VARIANT *p = start; p < m_sp; ++p)
            vclear(*p);
        m_sp = saved;
        throw;
    }
    if (result) {
        vclear(*result);
        *result = *start;
        start->vt = VT_EMPTY;
    }
    for (VARIANT *p = start; p < m_sp; ++p)
        vclear(*p);
    m_sp = saved;
}

ScriptObject *Vm::newObject(ClassInfo *cls)
{
    auto *obj = new ScriptObject(*this, cls);
    for (int i = 0; i < cls->nfields; ++i) {
        const FieldInit &fi = cls->fieldInit[i];
        if (!fi.isArray)
            continue;
        std::vector<SAFEARRAYBOUND> b;
        for (int ub : fi.bounds)
            b.push_back({static_cast<ULONG>(ub + 1), 0});
        if (b.empty())
            b.push_back({0, 0});
        SAFEARRAY *psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
        if (!psa)
            throwError(ErrOutOfMemory);
        VARIANT &f = obj->fields()[i];
        f.vt = VT_ARRAY | VT_VARIANT;
        f.parray = psa;
    }
    if (cls->init) {
        try {
            callFunction(cls->init, obj, nullptr, 0, nullptr);
        } catch (...) {
            obj->Release();
            throw;
        }
    }
    return obj;
}

void Vm::terminateObject(ScriptObject *obj)
{
    try {
        callFunction(obj->cls()->term, obj, nullptr, 0, nullptr);
    } catch (ScriptException &) {
        // An error in Class_Terminate is dropped, as the classic engine does.
    }
}

void Vm::invokeScriptMember(ScriptObject *obj, int member, WORD flags, VARIANT *args, int argc, VARIANT *result,
                            bool)
{
    const ClassMember &cm = obj->cls()->members[member];
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (argc < 1)
            throwError(ErrWrongArgs);
        if (cm.field >= 0) {
            VARIANT &fv = obj->fields()[cm.field];
            VARIANT v;
            vinit(v);
            vassign(v, args[argc - 1]);
            VARIANT *target = &fv;
            if (argc > 1) {
                SAFEARRAY *psa = arrayOf(fv);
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
        Function *fn = (flags & DISPATCH_PROPERTYPUTREF) ? (cm.set ? cm.set : cm.let) : (cm.let ? cm.let : cm.set);
        if (!fn)
            throwError(ErrNoSuchMember, withName(ErrNoSuchMember, cm.name));
        callFunction(fn, obj, args, argc, nullptr);
        return;
    }
    if (cm.field >= 0) {
        VARIANT &fv = obj->fields()[cm.field];
        if (argc == 0) {
            if (result)
                vassign(*result, fv);
            return;
        }
        SAFEARRAY *psa = arrayOf(fv);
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
        throwError(ErrNoSuchMember, withName(ErrNoSuchMember, cm.name));
    callFunction(cm.get, obj, args, argc, result);
}

// ---- instruction helpers ----

VARIANT *Vm::varAddr(int storage, int index)
{
    Frame &f = m_frames.back();
    switch (storage & 15) {
    case StLocal: return &derefMut(f.base[index]);
    case StField: return &derefMut(f.me->fields()[index]);
    default: {
        GlobalSlot &g = m_globals[index];
        if (g.kind == GlobalKind::Unknown) {
            if (optionExplicit())
                throwError(ErrVariableUndefined, withName(ErrVariableUndefined, g.name));
            g.kind = GlobalKind::Var;
        }
        if (g.kind != GlobalKind::Var)
            throwError(ErrIllegalAssign, withName(ErrIllegalAssign, g.name));
        return &derefMut(g.value);
    }
    }
}

void Vm::invokeOnValue(VARIANT *target, int argc, VARIANT *args, const QString &name)
{
    // target(args) where target is a plain value: an array element or an object's default member.
    const VARIANT &v = deref(*target);
    VARIANT res;
    vinit(res);
    if (SAFEARRAY *psa = arrayOf(v)) {
        long i = linearIndex(psa, args, argc);
        readElement(psa, static_cast<ULONG>(i), res);
    } else if (v.vt == VT_DISPATCH) {
        if (!v.pdispVal)
            throwError(ErrObjectNotSet);
        invokeDispatch(v.pdispVal, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res, true);
    } else if (argc == 0) {
        vassign(res, v);
    } else {
        throwError(ErrTypeMismatch, name.isEmpty() ? QString() : withName(ErrTypeMismatch, name));
    }
    for (VARIANT *p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
    vclear(*target);
    *target = res;
}

void Vm::callVariable(VARIANT &var, int argc, const QString &name)
{
    // The arguments move up one slot to make room for the value they apply to.
    VARIANT *args = m_sp - argc;
    for (VARIANT *p = m_sp; p > args; --p)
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
    GlobalSlot &g = m_globals[slot];
    VARIANT *args = m_sp - argc;
    switch (g.kind) {
    case GlobalKind::Proc:
        pushFrame(g.proc, args, argc, args, nullptr, false);
        return;
    case GlobalKind::Var: case GlobalKind::Item: case GlobalKind::Const:
        callVariable(g.value, argc, g.name);
        return;
    case GlobalKind::HostMember: {
        VARIANT res;
        vinit(res);
        invokeDispatch(g.host, g.dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res, true, g.name);
        for (VARIANT *p = args; p < m_sp; ++p)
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
                throwError(ErrVariableUndefined, withName(ErrVariableUndefined, g.name));
            m_sp->vt = VT_EMPTY;
            ++m_sp;
            return;
        }
        throwError(ErrTypeMismatch, withName(ErrTypeMismatch, g.name));
    case GlobalKind::Class:
        throwError(ErrTypeMismatch, withName(ErrTypeMismatch, g.name));
    }
}

void Vm::loadGlobal(int slot, VARIANT *)
{
    GlobalSlot &g = m_globals[slot];
    switch (g.kind) {
    case GlobalKind::Var: case GlobalKind::Const: case GlobalKind::Item:
        pushCopy(m_sp, g.value);
        return;
    case GlobalKind::Proc:
        pushFrame(g.proc, m_sp, 0, m_sp, nullptr, false);
        return;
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
            throwError(ErrVariableUndefined, withName(ErrVariableUndefined, g.name));
        m_sp->vt = VT_EMPTY;
        ++m_sp;
        return;
    case GlobalKind::Class:
        throwError(ErrTypeMismatch, withName(ErrTypeMismatch, g.name));
    }
}

void Vm::storeGlobal(int slot, VARIANT &value, bool isSet)
{
    GlobalSlot &g = m_globals[slot];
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
            throwError(ErrVariableUndefined, withName(ErrVariableUndefined, g.name));
        g.kind = GlobalKind::Var;
        storeGlobal(slot, value, isSet);
        return;
    case GlobalKind::HostMember: {
        invokeDispatch(g.host, g.dispid, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &value, 1, nullptr,
                       false, g.name);
        vclear(value);
        return;
    }
    default:
        throwError(ErrIllegalAssign, withName(ErrIllegalAssign, g.name));
    }
}

void Vm::memberGet(const Instr &in)
{
    Frame &f = m_frames.back();
    Module &mod = *f.fn->module;
    int argc = in.b;
    VARIANT *objSlot = m_sp - argc - 1;
    const QString &name = mod.names[in.a];
    const VARIANT &ov = deref(*objSlot);
    // A member of Nothing is "object required" as well: the classic engine keeps "object
    // variable not set" for other places.
    if (ov.vt != VT_DISPATCH || !ov.pdispVal)
        throwError(ErrObjectRequired, withName(ErrObjectRequired, name));
    IDispatch *d = ov.pdispVal;
    MemberCache &c = mod.caches[in.c];
    // The cache names host objects only, so a hit there needs no test for a script object.
    ScriptObject *so = c.obj == d ? nullptr : ScriptObject::from(d);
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
            throwError(ErrNoSuchMember, withName(ErrNoSuchMember, name));
        const ClassMember &cm = so->cls()->members[m];
        if (cm.field >= 0) {
            VARIANT *args = objSlot + 1;
            VARIANT res;
            vinit(res);
            VARIANT &fv = so->fields()[cm.field];
            if (argc == 0) {
                vassign(res, fv);
            } else if (SAFEARRAY *psa = arrayOf(fv)) {
                readElement(psa, static_cast<ULONG>(linearIndex(psa, args, argc)), res);
            } else if (fv.vt == VT_DISPATCH) {
                invokeDispatch(fv.pdispVal, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argc, &res,
                               true);
            } else {
                throwError(ErrTypeMismatch, withName(ErrTypeMismatch, name));
            }
            for (VARIANT *p = objSlot; p < m_sp; ++p)
                vclear(*p);
            m_sp = objSlot;
            *m_sp++ = res;
            return;
        }
        if (!cm.get)
            throwError(ErrNoSuchMember, withName(ErrNoSuchMember, name));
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
    DISPID id;
    if (c.obj == d) {
        id = c.dispid;
    } else {
        id = dispidOf(d, name);
        if (c.obj)
            c.obj->Release();
        d->AddRef();
        c.obj = d;
        c.dispid = id;
    }
    VARIANT res;
    vinit(res);
    try {
        // Variables go by reference, so that a method can write its out-arguments back.
        invokeDispatch(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, objSlot + 1, argc, &res, true, name);
    } catch (ScriptException &ex) {
        if (argc == 0 || ex.error.number != ErrWrongArgs)
            throw;
        // A property without parameters: the arguments go to the default member of its value.
        invokeDispatch(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &res, false, name);
        VARIANT *args = objSlot + 1;
        vclear(*objSlot);
        *objSlot = res;
        invokeOnValue(objSlot, argc, args, name);
        return;
    }
    for (VARIANT *p = objSlot; p < m_sp; ++p)
        vclear(*p);
    m_sp = objSlot;
    *m_sp++ = res;
}

void Vm::memberPut(const Instr &in, bool isSet)
{
    Frame &f = m_frames.back();
    Module &mod = *f.fn->module;
    int argc = in.b;
    VARIANT *objSlot = m_sp - argc - 2;
    VARIANT *args = objSlot + 1;
    VARIANT &value = m_sp[-1];
    QString name = in.a >= 0 ? mod.names[in.a] : QString();
    const VARIANT &ov = deref(*objSlot);
    if (ov.vt != VT_DISPATCH || !ov.pdispVal)
        throwError(ErrObjectRequired, name.isEmpty() ? QString() : withName(ErrObjectRequired, name));
    IDispatch *d = ov.pdispVal;
    auto cleanup = [&] {
        for (VARIANT *p = objSlot; p < m_sp; ++p)
            vclear(*p);
        m_sp = objSlot;
    };
    if (ScriptObject *so = ScriptObject::from(d)) {
        int m = in.a >= 0 ? so->cls()->findMember(name) : so->cls()->defaultMember;
        if (m < 0 || (!so->cls()->members[m].isPublic && (!f.me || f.me->cls() != so->cls())))
            throwError(ErrNoSuchMember, name.isEmpty() ? QString() : withName(ErrNoSuchMember, name));
        const ClassMember &cm = so->cls()->members[m];
        if (cm.field >= 0) {
            VARIANT *target = &so->fields()[cm.field];
            if (argc > 0) {
                SAFEARRAY *psa = arrayOf(*target);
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
        Function *fn = isSet ? (cm.set ? cm.set : nullptr) : (cm.let ? cm.let : nullptr);
        if (!fn)
            throwError(isSet || cm.set ? ErrNoSuchMember : ErrIllegalAssign,
                       withName(isSet || cm.set ? ErrNoSuchMember : ErrIllegalAssign, cm.name));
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
    DISPID id = DISPID_VALUE;
    if (in.a >= 0) {
        MemberCache &c = mod.caches[in.c];
        if (c.obj == d) {
            id = c.dispid;
        } else {
            id = dispidOf(d, name);
            if (c.obj)
                c.obj->Release();
            d->AddRef();
            c.obj = d;
            c.dispid = id;
        }
    }
    if (!isSet && value.vt == VT_DISPATCH) {
        VARIANT tmp;
        vinit(tmp);
        defaultValue(tmp, value);
        vmove(value, tmp);
    }
    invokeDispatch(d, id, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, args, argc + 1, nullptr, false,
                   name);
    cleanup();
}

// An array element passed to a ByRef parameter goes as a reference into the array's storage, as
// the classic engine passes it. While the call runs the array is locked (the lock is held in a
// hidden local of the caller and released by Unlock, or when an error leaves the statement or the
// frame), so a ReDim, Erase or replacement of it is error 10 instead of a dangling reference.
namespace {

bool holdsVariants(SAFEARRAY *psa)
{
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    return et == VT_VARIANT;
}

// A lock slot keeps the array's address as a plain number: nothing else frees or follows it.
void releaseLock(VARIANT &slot)
{
    if (slot.vt == VT_I8)
        SafeArrayUnlock(reinterpret_cast<SAFEARRAY *>(static_cast<intptr_t>(slot.llVal)));
    slot.vt = VT_EMPTY;
}

void holdLock(VARIANT &slot, SAFEARRAY *psa)
{
    releaseLock(slot);
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
        throwError(ErrArrayLocked);
    slot.vt = VT_I8;
    slot.llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(psa));
}

} // namespace

void Vm::releaseLocks(Frame &f)
{
    for (int slot : f.fn->lockSlots)
        releaseLock(f.base[slot]);
}

void Vm::refElement(const Instr &in)
{
    int argc = in.c >> 4;
    int storage = in.c & 15;
    VARIANT *args = m_sp - argc;
    Frame &f = m_frames.back();
    if (storage == StGlobal) {
        // A name not known when the code was compiled may turn out to be a host's or a procedure.
        GlobalSlot &g = m_globals[in.a];
        if (g.kind == GlobalKind::Unknown)
            resolveHostName(in.a);
        if (g.kind != GlobalKind::Var) {
            callGlobal(in.a, argc);
            return;
        }
    }
    VARIANT *var = varAddr(storage, in.a);
    SAFEARRAY *psa = arrayOf(*var);
    if (!psa || !holdsVariants(psa)) {
        // Not an array of Variants (an object's default member, a host's typed array): the value
        // goes as an ordinary argument.
        QString name = storage == StLocal ? f.fn->localNames[in.a]
                       : storage == StGlobal ? m_globals[in.a].name : QString();
        callVariable(*var, argc, name);
        return;
    }
    VARIANT *elem = arrayElement(psa, args, argc);
    holdLock(f.base[in.b], psa);
    for (VARIANT *p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
    m_sp->vt = VT_BYREF | VT_VARIANT;
    m_sp->pvarVal = elem;
    ++m_sp;
}

void Vm::refInnerElement(const Instr &in)
{
    int argc = in.a;
    VARIANT *args = m_sp - argc;
    VARIANT *target = args - 1;
    // The element below is a reference only when the level before it was one.
    if (target->vt == (VT_BYREF | VT_VARIANT)) {
        SAFEARRAY *psa = arrayOf(*target);
        if (psa && holdsVariants(psa)) {
            VARIANT *elem = arrayElement(psa, args, argc);
            holdLock(m_frames.back().base[in.b], psa);
            for (VARIANT *p = args; p < m_sp; ++p)
                vclear(*p);
            m_sp = args;
            target->pvarVal = elem;
            return;
        }
    }
    invokeOnValue(target, argc, args, QString());
}

void Vm::unlock(const Instr &in)
{
    VARIANT *held = m_frames.back().base + in.a;
    for (int i = 0; i < in.b; ++i)
        releaseLock(held[i]);
}

void Vm::indexPut(const Instr &in, bool isSet)
{
    int argc = in.b;
    VARIANT *args = m_sp - argc - 1;
    VARIANT &value = m_sp[-1];
    VARIANT *var;
    if ((in.c & 15) == StGlobal) {
        GlobalSlot &g = m_globals[in.a];
        if (g.kind == GlobalKind::Unknown)
            resolveHostName(in.a);
        if (g.kind == GlobalKind::HostMember) {
            invokeDispatch(g.host, g.dispid, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, args, argc + 1,
                           nullptr, false, g.name);
            for (VARIANT *p = args; p < m_sp; ++p)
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
    if (SAFEARRAY *psa = arrayOf(*var)) {
        VARIANT *elem = arrayElement(psa, args, argc);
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
    for (VARIANT *p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
}

namespace {

bool forInRange(const VARIANT &counter, const VARIANT &limit, const VARIANT &step)
{
    const VARIANT &c = deref(counter);
    if ((c.vt == VT_I2 || c.vt == VT_I4) && (limit.vt == VT_I2 || limit.vt == VT_I4)
        && (step.vt == VT_I2 || step.vt == VT_I4)) {
        long cv = c.vt == VT_I2 ? c.iVal : c.lVal;
        long lv = limit.vt == VT_I2 ? limit.iVal : limit.lVal;
        long sv = step.vt == VT_I2 ? step.iVal : step.lVal;
        return sv >= 0 ? cv <= lv : cv >= lv;
    }
    double cv = toDouble(c), lv = toDouble(limit), sv = toDouble(step);
    return sv >= 0 ? cv <= lv : cv >= lv;
}

// Bounds and step are numbers; text is read as a number once.
void numericBound(VARIANT &v)
{
    if (v.vt == VT_BSTR || v.vt == VT_DISPATCH || v.vt == VT_EMPTY || v.vt == VT_BOOL) {
        VARIANT tmp;
        vinit(tmp);
        if (v.vt == VT_EMPTY || v.vt == VT_BOOL)
            setI2(tmp, v.vt == VT_BOOL ? (v.boolVal ? -1 : 0) : 0);
        else
            setR8(tmp, toDouble(v));
        vmove(v, tmp);
    }
    if (v.vt == VT_NULL)
        throwError(ErrInvalidUseOfNull);
}

} // namespace

bool Vm::forInit(const Instr &in)
{
    Frame &f = m_frames.back();
    VARIANT *from = m_sp - 3, *to = m_sp - 2, *step = m_sp - 1;
    numericBound(*from);
    numericBound(*to);
    numericBound(*step);
    VARIANT *counter = varAddr(in.c, in.a);
    VARIANT &hLimit = f.base[in.b];
    VARIANT &hStep = f.base[in.b + 1];
    vmove(*counter, *from);
    vmove(hLimit, *to);
    vmove(hStep, *step);
    m_sp -= 3;
    return forInRange(*counter, hLimit, hStep);
}

bool Vm::forNext(const Instr &in)
{
    Frame &f = m_frames.back();
    VARIANT *counter;
    if (in.c == StLocal)
        counter = &derefMut(f.base[in.a]);
    else if (in.c == StGlobal && m_globals[in.a].kind == GlobalKind::Var)
        counter = &derefMut(m_globals[in.a].value);
    else
        counter = varAddr(in.c, in.a);
    VARIANT &hLimit = f.base[in.b];
    VARIANT &hStep = f.base[in.b + 1];
    if (counter->vt == VT_I2 && hStep.vt == VT_I2) {
        int v = counter->iVal + hStep.iVal;
        if (v >= -32768 && v <= 32767)
            counter->iVal = static_cast<SHORT>(v);
        else
            setI4(*counter, v);
    } else if (counter->vt == VT_I4 && (hStep.vt == VT_I2 || hStep.vt == VT_I4)) {
        long long v = static_cast<long long>(counter->lVal) + (hStep.vt == VT_I2 ? hStep.iVal : hStep.lVal);
        if (v >= INT32_MIN && v <= INT32_MAX)
            counter->lVal = static_cast<LONG>(v);
        else
            setR8(*counter, static_cast<double>(v));
    } else {
        VARIANT r;
        vinit(r);
        opAdd(r, *counter, hStep);
        vmove(*counter, r);
    }
    return forInRange(*counter, hLimit, hStep);
}

bool Vm::forEachInit(const Instr &in)
{
    Frame &f = m_frames.back();
    VARIANT coll = *--m_sp;
    m_sp->vt = VT_EMPTY;
    VARIANT &hColl = f.base[in.b];
    VARIANT &hIndex = f.base[in.b + 1];
    if (coll.vt == (VT_BYREF | VT_VARIANT)) {
        VARIANT tmp;
        vinit(tmp);
        vassign(tmp, coll);
        coll = tmp;
    }
    if (arrayOf(coll)) {
        vmove(hColl, coll);
        setI4(hIndex, -1);
        return forEachNext(in);
    }
    if (coll.vt == VT_DISPATCH || coll.vt == VT_UNKNOWN) {
        if (!coll.punkVal) {
            vclear(coll);
            throwError(ErrObjectNotSet);
        }
        IDispatch *d = coll.vt == VT_DISPATCH ? coll.pdispVal : nullptr;
        if (!d || ScriptObject::from(d)) {
            vclear(coll);
            throwError(ErrNotCollection);
        }
        VARIANT e;
        vinit(e);
        try {
            invokeDispatch(d, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &e);
        } catch (ScriptException &) {
            vclear(coll);
            throwError(ErrNotCollection);
        }
        vclear(coll);
        IEnumVARIANT *en = nullptr;
        if ((e.vt == VT_UNKNOWN || e.vt == VT_DISPATCH) && e.punkVal)
            e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void **>(&en));
        vclear(e);
        if (!en)
            throwError(ErrNotCollection);
        vclear(hColl);
        hColl.vt = VT_UNKNOWN;
        hColl.punkVal = en;
        return forEachNext(in);
    }
    vclear(coll);
    throwError(ErrNotCollection);
}

bool Vm::forEachNext(const Instr &in)
{
    Frame &f = m_frames.back();
    VARIANT &hColl = f.base[in.b];
    VARIANT &hIndex = f.base[in.b + 1];
    VARIANT *var = varAddr(in.c, in.a);
    if (SAFEARRAY *psa = arrayOf(hColl)) {
        long next = hIndex.lVal + 1;
        if (next >= static_cast<long>(SafeArrayElementCount(psa)))
            return false;
        hIndex.lVal = next;
        readElement(psa, static_cast<ULONG>(next), *var);
        return true;
    }
    if (hColl.vt == VT_UNKNOWN && hColl.punkVal) {
        auto *en = static_cast<IEnumVARIANT *>(hColl.punkVal);
        VARIANT item;
        vinit(item);
        ULONG fetched = 0;
        HRESULT hr = en->Next(1, &item, &fetched);
        if (hr != S_OK || fetched != 1) {
            vclear(item);
            return false;
        }
        vmove(*var, item);
        return true;
    }
    return false;
}

void Vm::dimArray(const Instr &in, bool redim)
{
    int n = in.b;
    VARIANT *bounds = m_sp - n;
    std::vector<SAFEARRAYBOUND> b(std::max(n, 1));
    b[0] = {0, 0};
    for (int i = 0; i < n; ++i) {
        LONG ub = toLong(bounds[i]);
        if (ub < -1)
            throwError(ErrSubscript);
        b[i] = {static_cast<ULONG>(ub + 1), 0};
    }
    for (VARIANT *p = bounds; p < m_sp; ++p)
        vclear(*p);
    m_sp = bounds;
    VARIANT *var = varAddr(in.c & 15, in.a);
    SAFEARRAY *old = arrayOf(*var);
    if (old && (old->cLocks || (redim && (old->fFeatures & FADF_FIXEDSIZE))))
        throwError(ErrArrayLocked);
    bool preserve = redim && (in.c & 16);
    if (preserve && old) {
        if (old->cDims != static_cast<USHORT>(b.size()))
            throwError(ErrSubscript);
        for (size_t d = 0; d + 1 < b.size(); ++d)
            if (old->rgsabound[old->cDims - 1 - d].cElements != b[d].cElements)
                throwError(ErrSubscript);
    }
    SAFEARRAY *psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
    if (!psa)
        throwError(ErrOutOfMemory);
    if (!redim && n > 0)
        psa->fFeatures |= FADF_FIXEDSIZE;
    if (preserve && old) {
        VARTYPE et = VT_VARIANT;
        SafeArrayGetVartype(old, &et);
        ULONG n1 = SafeArrayElementCount(old), n2 = SafeArrayElementCount(psa);
        VARIANT *dst = static_cast<VARIANT *>(psa->pvData);
        for (ULONG i = 0; i < std::min(n1, n2); ++i)
            readElement(old, i, dst[i]);
    }
    // A fixed array's flag must not stop its own destruction.
    VARIANT nv;
    vinit(nv);
    nv.vt = VT_ARRAY | VT_VARIANT;
    nv.parray = psa;
    if (var->vt == (VT_ARRAY | VT_VARIANT) && var->parray)
        var->parray->fFeatures &= ~FADF_FIXEDSIZE;
    vmove(*var, nv);
}

// ---- the interpreter loop ----

bool Vm::handleError(ScriptException &ex, size_t entryDepth)
{
    ScriptError &e = ex.error;
    if (e.line == 0)
        locate(e);
    if (e.description.isEmpty())
        e.description = errorDescription(e.number);
    while (m_frames.size() > entryDepth) {
        Frame &f = m_frames.back();
        if (f.resumeNext && !e.uncatchable) {
            err.number = e.number;
            err.description = e.description;
            err.source = e.source.isEmpty() ? QStringLiteral("VBScript runtime error") : e.source;
            for (VARIANT *p = f.stackBase; p < m_sp; ++p)
                vclear(*p);
            m_sp = f.stackBase;
            // The statement is left: the arrays its calls had borrowed elements of are free again.
            releaseLocks(f);
            long i = f.ip - f.fn->code.data() - 1;
            if (i < 0)
                i = 0;
            f.ip = f.fn->code.data() + f.fn->resume[i];
            return true;
        }
        bool entry = f.entry;
        VARIANT *slot = f.resultSlot;
        VARIANT *top = m_sp;
        releaseLocks(f);
        m_frames.pop_back();
        for (VARIANT *p = slot; p < top; ++p)
            vclear(*p);
        m_sp = slot;
        if (entry)
            return false;
    }
    return false;
}

namespace {
inline double vbsNum(const VARIANT &v)
{
    return v.vt == VT_R8 ? v.dblVal : v.vt == VT_I2 ? static_cast<double>(v.iVal) : static_cast<double>(v.lVal);
}
} // namespace

#define VBS_FAST_INT(v) ((v).vt == VT_I2 || (v).vt == VT_I4)
#define VBS_INT_OF(v) ((v).vt == VT_I2 ? static_cast<long long>((v).iVal) : static_cast<long long>((v).lVal))

// The value added or appended in place (AddLocal ... ConcatGlobal): popped off the stack into
// popped, or read where it is from a variable or a constant (popped is then Empty).
inline const VARIANT *Vm::inPlaceOperand(const Instr &in, const Frame &f, VARIANT &popped)
{
    if (in.c == 0) {
        popped = *--m_sp;
        m_sp->vt = VT_EMPTY;
        return &popped;
    }
    popped.vt = VT_EMPTY;
    return in.c == 1 ? &deref(f.base[in.b]) : in.c == 2 ? &deref(m_globals[in.b].value) : &f.fn->module->consts[in.b];
}

void Vm::execute(size_t entryDepth)
{
    // The current frame and instruction live in registers; the frame's ip is written back
    // before anything that pushes or pops a frame, and when an error is caught.
    Frame *f = nullptr;
    const Instr *ip = nullptr;
    for (;;) {
        try {
            f = &m_frames.back();
            ip = f->ip;
            // Threaded dispatch: every instruction jumps straight to the next one's code. The
            // label table comes from the same opcode list as everything else.
            static const void *const kLabels[] = {
#define VBS_LABEL(name, kind) &&L_##name,
                VBS_OPCODES(VBS_LABEL)
#undef VBS_LABEL
            };
            const Instr *inp;
#define VBS_NEXT                                                                                         \
    do {                                                                                                 \
        inp = ip++;                                                                                      \
        goto *kLabels[static_cast<int>(inp->op)];                                                        \
    } while (0)
#define in (*inp)
            VBS_NEXT;
            {
                {
                L_Nop:
                    VBS_NEXT;
                L_PushEmpty:
                    m_sp->vt = VT_EMPTY;
                    ++m_sp;
                    VBS_NEXT;
                L_PushNull:
                    m_sp->vt = VT_NULL;
                    ++m_sp;
                    VBS_NEXT;
                L_PushNothing:
                    m_sp->vt = VT_DISPATCH;
                    m_sp->pdispVal = nullptr;
                    ++m_sp;
                    VBS_NEXT;
                L_PushMissing:
                    m_sp->vt = VT_ERROR;
                    m_sp->scode = DISP_E_PARAMNOTFOUND;
                    ++m_sp;
                    VBS_NEXT;
                L_PushInt:
                    m_sp->vt = VT_I2;
                    m_sp->iVal = static_cast<SHORT>(in.a);
                    ++m_sp;
                    VBS_NEXT;
                L_PushLong:
                    m_sp->vt = VT_I4;
                    m_sp->lVal = in.a;
                    ++m_sp;
                    VBS_NEXT;
                L_PushBool:
                    m_sp->vt = VT_BOOL;
                    m_sp->boolVal = in.a ? VARIANT_TRUE : VARIANT_FALSE;
                    ++m_sp;
                    VBS_NEXT;
                L_PushConst:
                    pushCopy(m_sp, f->fn->module->consts[in.a]);
                    VBS_NEXT;
                L_Pop: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    vclear(v);
                    VBS_NEXT;
                }
                L_LoadLocal:
                    pushCopy(m_sp, deref(f->base[in.a]));
                    VBS_NEXT;
                L_StoreLocal: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    VARIANT &dst = derefMut(f->base[in.a]);
                    if (!ownsResource(v.vt) && !ownsResource(dst.vt) && v.vt != VT_DISPATCH)
                        dst = v;
                    else
                        letPopped(dst, v);
                    VBS_NEXT;
                }
                L_SetLocal: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    setPopped(derefMut(f->base[in.a]), v);
                    VBS_NEXT;
                }
                L_RefLocal:
                    m_sp->vt = VT_BYREF | VT_VARIANT;
                    m_sp->pvarVal = &derefMut(f->base[in.a]);
                    ++m_sp;
                    VBS_NEXT;
                L_LoadGlobal: {
                    GlobalSlot &g = m_globals[in.a];
                    if (g.kind == GlobalKind::Var)
                        pushCopy(m_sp, deref(g.value));
                    else {
                        f->ip = ip;
                        loadGlobal(in.a, nullptr);
                        f = &m_frames.back();
                        ip = f->ip;
                    }
                    VBS_NEXT;
                }
                L_StoreGlobal: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    GlobalSlot &g = m_globals[in.a];
                    if (g.kind == GlobalKind::Var && !ownsResource(v.vt) && !ownsResource(g.value.vt)
                        && v.vt != VT_DISPATCH && g.value.vt != (VT_BYREF | VT_VARIANT)) {
                        g.value = v;
                    } else {
                        ValueGuard guard(v);
                        storeGlobal(in.a, v, false);
                    }
                    VBS_NEXT;
                }
                L_SetGlobal: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    ValueGuard guard(v);
                    storeGlobal(in.a, v, true);
                    VBS_NEXT;
                }
                L_RefGlobal: {
                    GlobalSlot &g = m_globals[in.a];
                    if (g.kind == GlobalKind::Unknown && !resolveHostName(in.a)) {
                        if (optionExplicit())
                            throwError(ErrVariableUndefined, withName(ErrVariableUndefined, g.name));
                        g.kind = GlobalKind::Var;
                    }
                    if (g.kind == GlobalKind::Var) {
                        m_sp->vt = VT_BYREF | VT_VARIANT;
                        m_sp->pvarVal = &derefMut(g.value);
                        ++m_sp;
                    } else {
                        f->ip = ip;
                        loadGlobal(in.a, nullptr);
                        f = &m_frames.back();
                        ip = f->ip;
                    }
                    VBS_NEXT;
                }
                L_LoadField:
                    pushCopy(m_sp, deref(f->me->fields()[in.a]));
                    VBS_NEXT;
                L_StoreField: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    letPopped(derefMut(f->me->fields()[in.a]), v);
                    VBS_NEXT;
                }
                L_SetField: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    setPopped(derefMut(f->me->fields()[in.a]), v);
                    VBS_NEXT;
                }
                L_RefField:
                    m_sp->vt = VT_BYREF | VT_VARIANT;
                    m_sp->pvarVal = &derefMut(f->me->fields()[in.a]);
                    ++m_sp;
                    VBS_NEXT;
                L_AddLocal:
                L_AddGlobal: {
                    VARIANT popped;
                    const VARIANT *src = inPlaceOperand(in, *f, popped);
                    const VARIANT &v = *src;
                    VARIANT &dst = in.op == OpCode::AddLocal ? derefMut(f->base[in.a]) : derefMut(m_globals[in.a].value);
                    if (VBS_FAST_INT(dst) && VBS_FAST_INT(v)) {
                        long long r = VBS_INT_OF(dst) + VBS_INT_OF(v);
                        if (dst.vt == VT_I2 && v.vt == VT_I2 && r >= -32768 && r <= 32767) {
                            dst.iVal = static_cast<SHORT>(r);
                        } else if (r >= INT32_MIN && r <= INT32_MAX) {
                            dst.vt = VT_I4;
                            dst.lVal = static_cast<LONG>(r);
                        } else {
                            dst.vt = VT_R8;
                            dst.dblVal = static_cast<double>(r);
                        }
                    } else if ((dst.vt == VT_R8 || VBS_FAST_INT(dst)) && (v.vt == VT_R8 || VBS_FAST_INT(v))) {
                        double r = vbsNum(dst) + vbsNum(v);
                        if (!std::isfinite(r))
                            throwError(ErrOverflow);
                        dst.vt = VT_R8;
                        dst.dblVal = r;
                    } else {
                        ValueGuard guard(popped);
                        VARIANT r;
                        r.vt = VT_EMPTY;
                        opAdd(r, dst, v);
                        letPopped(dst, r);
                    }
                    VBS_NEXT;
                }
                L_ConcatLocal:
                L_ConcatGlobal: {
                    VARIANT popped;
                    const VARIANT *src = inPlaceOperand(in, *f, popped);
                    ValueGuard guard(popped);
                    VARIANT &dst = in.op == OpCode::ConcatLocal ? derefMut(f->base[in.a]) : derefMut(m_globals[in.a].value);
                    VARIANT r;
                    r.vt = VT_EMPTY;
                    opConcat(r, dst, *src);
                    letPopped(dst, r);
                    VBS_NEXT;
                }
                L_LoadMe:
                    m_sp->vt = VT_EMPTY;
                    setDispatch(*m_sp, f->me);
                    ++m_sp;
                    VBS_NEXT;

#define VBS_ARITH(OPNAME, SYM, FN)                                                                         \
    L_##OPNAME: {                                                                                   \
        VARIANT &a = m_sp[-2];                                                                               \
        VARIANT &b = m_sp[-1];                                                                               \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {                                                           \
            long long r = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                   \
            if (a.vt == VT_I2 && b.vt == VT_I2 && r >= -32768 && r <= 32767) {                               \
                a.iVal = static_cast<SHORT>(r);                                                              \
            } else if (r >= INT32_MIN && r <= INT32_MAX) {                                                   \
                a.vt = VT_I4;                                                                                \
                a.lVal = static_cast<LONG>(r);                                                               \
            } else {                                                                                         \
                a.vt = VT_R8;                                                                                \
                a.dblVal = static_cast<double>(r);                                                           \
            }                                                                                                \
            --m_sp;                                                                                          \
        } else if ((a.vt == VT_R8 || VBS_FAST_INT(a)) && (b.vt == VT_R8 || VBS_FAST_INT(b))) {              \
            a.dblVal = vbsNum(a) SYM vbsNum(b);                                                              \
            a.vt = VT_R8;                                                                                    \
            if (!std::isfinite(a.dblVal))                                                                    \
                throwError(ErrOverflow);                                                                     \
            --m_sp;                                                                                          \
        } else {                                                                                             \
            VARIANT r;                                                                                       \
            r.vt = VT_EMPTY;                                                                                 \
            FN(r, a, b);                                                                                     \
            vclear(b);                                                                                       \
            --m_sp;                                                                                          \
            vclear(a);                                                                                       \
            a = r;                                                                                           \
        }                                                                                                    \
        VBS_NEXT;                                                                                               \
    }
                VBS_ARITH(Add, +, opAdd)
                VBS_ARITH(Sub, -, opSub)
                VBS_ARITH(Mul, *, opMul)
#undef VBS_ARITH

#define VBS_BINARY(OPNAME, FN)                                                                             \
    L_##OPNAME: {                                                                                   \
        VARIANT r;                                                                                           \
        r.vt = VT_EMPTY;                                                                                     \
        FN(r, m_sp[-2], m_sp[-1]);                                                                           \
        vclear(m_sp[-1]);                                                                                    \
        --m_sp;                                                                                              \
        vclear(m_sp[-1]);                                                                                    \
        m_sp[-1] = r;                                                                                        \
        VBS_NEXT;                                                                                               \
    }
                VBS_BINARY(Div, opDiv)
#define VBS_INTDIV(OPNAME, SYM, FN)                                                                        \
    L_##OPNAME: {                                                                                            \
        VARIANT &a = m_sp[-2];                                                                               \
        VARIANT &b = m_sp[-1];                                                                               \
        /* Integer and Long operands need no rounding; a zero divisor and the one overflow go the long way. */ \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b) && VBS_INT_OF(b) != 0 && !(VBS_INT_OF(b) == -1 && VBS_INT_OF(a) < -32767)) { \
            long long r = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                   \
            if (a.vt == VT_I2 && b.vt == VT_I2) {                                                            \
                a.iVal = static_cast<SHORT>(r);                                                              \
            } else {                                                                                         \
                a.vt = VT_I4;                                                                                \
                a.lVal = static_cast<LONG>(r);                                                               \
            }                                                                                                \
            --m_sp;                                                                                          \
            VBS_NEXT;                                                                                        \
        }                                                                                                    \
        VARIANT r;                                                                                           \
        r.vt = VT_EMPTY;                                                                                     \
        FN(r, a, b);                                                                                         \
        vclear(m_sp[-1]);                                                                                    \
        --m_sp;                                                                                              \
        vclear(m_sp[-1]);                                                                                    \
        m_sp[-1] = r;                                                                                        \
        VBS_NEXT;                                                                                            \
    }
                VBS_INTDIV(IntDiv, /, opIntDiv)
                VBS_INTDIV(Mod, %, opMod)
#undef VBS_INTDIV
                VBS_BINARY(Pow, opPow)
                VBS_BINARY(Concat, opConcat)
                VBS_BINARY(And, opAnd)
                VBS_BINARY(Or, opOr)
                VBS_BINARY(Xor, opXor)
                VBS_BINARY(Eqv, opEqv)
                VBS_BINARY(Imp, opImp)
#undef VBS_BINARY

                L_Neg: {
                    VARIANT r;
                    vinit(r);
                    opNeg(r, m_sp[-1]);
                    vclear(m_sp[-1]);
                    m_sp[-1] = r;
                    VBS_NEXT;
                }
                L_Not: {
                    VARIANT r;
                    vinit(r);
                    opNot(r, m_sp[-1]);
                    vclear(m_sp[-1]);
                    m_sp[-1] = r;
                    VBS_NEXT;
                }

#define VBS_COMPARE(OPNAME, TEST)                                                                          \
    L_##OPNAME: {                                                                                   \
        VARIANT &a = m_sp[-2];                                                                               \
        VARIANT &b = m_sp[-1];                                                                               \
        int c;                                                                                               \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {                                                           \
            long long x = VBS_INT_OF(a), y = VBS_INT_OF(b);                                                  \
            c = x < y ? -1 : x > y ? 1 : 0;                                                                  \
        } else {                                                                                             \
            c = compareValues(a, b, false, in.a);                                                            \
            vclear(a);                                                                                       \
            vclear(b);                                                                                       \
        }                                                                                                    \
        --m_sp;                                                                                              \
        if (in.c) {                                                                                          \
            /* fused with the conditional jump that follows an If: no Boolean on the stack */                \
            --m_sp;                                                                                          \
            if (c == CmpNull || !(TEST))                                                                     \
                ip = f->fn->code.data() + in.b;                                                              \
            VBS_NEXT;                                                                                        \
        }                                                                                                    \
        if (c == CmpNull) {                                                                                  \
            a.vt = VT_NULL;                                                                                  \
        } else {                                                                                             \
            a.vt = VT_BOOL;                                                                                  \
            a.boolVal = (TEST) ? VARIANT_TRUE : VARIANT_FALSE;                                               \
        }                                                                                                    \
        VBS_NEXT;                                                                                               \
    }
                VBS_COMPARE(Eq, c == 0)
                VBS_COMPARE(Ne, c != 0)
                VBS_COMPARE(Lt, c < 0)
                VBS_COMPARE(Gt, c > 0)
                VBS_COMPARE(Le, c <= 0)
                VBS_COMPARE(Ge, c >= 0)
#undef VBS_COMPARE

                L_Is: {
                    bool r = opIs(m_sp[-2], m_sp[-1]);
                    vclear(m_sp[-1]);
                    --m_sp;
                    vclear(m_sp[-1]);
                    m_sp[-1].vt = VT_BOOL;
                    m_sp[-1].boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
                    VBS_NEXT;
                }
                L_Jump:
                    if (m_interrupt.load(std::memory_order_relaxed) && in.a <= ip - f->fn->code.data() - 1)
                        checkInterrupt();
                    ip = f->fn->code.data() + in.a;
                    VBS_NEXT;
                L_JumpIfFalse:
                L_JumpIfTrue: {
                    --m_sp;
                    bool v;
                    if (m_sp->vt == VT_BOOL)
                        v = m_sp->boolVal != 0;
                    else if (m_sp->vt == VT_NULL)
                        v = false;
                    else
                        v = toBool(*m_sp);
                    vclear(*m_sp);
                    if (v == (in.op == OpCode::JumpIfTrue)) {
                        if (m_interrupt.load(std::memory_order_relaxed) && in.a <= ip - f->fn->code.data() - 1)
                            checkInterrupt();
                        ip = f->fn->code.data() + in.a;
                    }
                    VBS_NEXT;
                }
                L_CallGlobal: {
                    GlobalSlot &g = m_globals[in.a];
                    f->ip = ip;
                    if (g.kind == GlobalKind::Proc)
                        pushFrame(g.proc, m_sp - in.b, in.b, m_sp - in.b, nullptr, false);
                    else
                        callGlobal(in.a, in.b);
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                }
                L_CallLocal:
                    callVariable(f->base[in.a], in.b, f->fn->localNames[in.a]);
                    VBS_NEXT;
                L_CallField:
                    callVariable(f->me->fields()[in.a], in.b, QString());
                    VBS_NEXT;
                L_CallBuiltin: {
                    VARIANT *args = m_sp - in.b;
                    VARIANT r;
                    vinit(r);
                    builtinAt(in.a).fn(*this, args, in.b, r);
                    f = &m_frames.back();
                    for (VARIANT *p = args; p < m_sp; ++p)
                        vclear(*p);
                    m_sp = args;
                    *m_sp++ = r;
                    VBS_NEXT;
                }
                L_CallMethod: {
                    const ClassMember &cm = f->me->cls()->members[in.a];
                    if (cm.field >= 0) {
                        callVariable(f->me->fields()[cm.field], in.b, cm.name);
                    } else {
                        if (!cm.get)
                            throwError(ErrNoSuchMember, withName(ErrNoSuchMember, cm.name));
                        f->ip = ip;
                        pushFrame(cm.get, m_sp - in.b, in.b, m_sp - in.b, f->me, false);
                        f = &m_frames.back();
                        ip = f->ip;
                    }
                    VBS_NEXT;
                }
                L_CallValue:
                    invokeOnValue(m_sp - in.a - 1, in.a, m_sp - in.a, QString());
                    VBS_NEXT;
                L_MemberGet:
                    f->ip = ip;
                    memberGet(in);
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                L_MemberPut:
                    f->ip = ip;
                    memberPut(in, false);
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                L_MemberSet:
                    f->ip = ip;
                    memberPut(in, true);
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                L_IndexPut:
                    indexPut(in, false);
                    VBS_NEXT;
                L_IndexSet:
                    indexPut(in, true);
                    VBS_NEXT;
                L_New: {
                    GlobalSlot &g = m_globals[in.a];
                    if (g.kind != GlobalKind::Class) {
                        if (g.name.compare(u"RegExp", Qt::CaseInsensitive) == 0) {
                            m_sp->vt = VT_DISPATCH;
                            m_sp->pdispVal = createRegExp(*this);
                            ++m_sp;
                            VBS_NEXT;
                        }
                        throwError(ErrClassNotDefined, withName(ErrClassNotDefined, g.name));
                    }
                    ScriptObject *obj = newObject(g.cls);
                    f = &m_frames.back();
                    m_sp->vt = VT_DISPATCH;
                    m_sp->pdispVal = obj;
                    ++m_sp;
                    VBS_NEXT;
                }
                L_Return: {
                    bool entry = f->entry;
                    popFrame();
                    if (entry)
                        return;
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                }
                L_ForInit:
                    if (forInit(in))
                        ++ip;   // into the body: skip the jump past the loop
                    VBS_NEXT;
                L_ForNext: {
                    if (m_interrupt.load(std::memory_order_relaxed))
                        checkInterrupt();
                    // The common loop: a Long or Integer counter, limit and step.
                    VARIANT *c = in.c == StLocal ? &f->base[in.a]
                               : (in.c == StGlobal && m_globals[in.a].kind == GlobalKind::Var) ? &m_globals[in.a].value
                                                                                                 : nullptr;
                    const VARIANT &lim = f->base[in.b];
                    const VARIANT &stp = f->base[in.b + 1];
                    if (c && VBS_FAST_INT(*c) && VBS_FAST_INT(lim) && VBS_FAST_INT(stp)) {
                        long long step = VBS_INT_OF(stp);
                        long long v = VBS_INT_OF(*c) + step;
                        if (v >= INT32_MIN && v <= INT32_MAX) {
                            if (c->vt == VT_I2 && stp.vt == VT_I2 && v >= -32768 && v <= 32767) {
                                c->iVal = static_cast<SHORT>(v);
                            } else {
                                c->vt = VT_I4;
                                c->lVal = static_cast<LONG>(v);
                            }
                            long long limit = VBS_INT_OF(lim);
                            if (step >= 0 ? v <= limit : v >= limit)
                                ip = f->fn->code.data() + ip->a;
                            else
                                ++ip;
                            VBS_NEXT;
                        }
                    }
                }
                    // Going on takes the jump that follows at once; finishing steps over it.
                    if (forNext(in))
                        ip = f->fn->code.data() + ip->a;
                    else
                        ++ip;
                    VBS_NEXT;
                L_ForEachInit:
                    if (forEachInit(in))
                        ++ip;
                    VBS_NEXT;
                L_ForEachNext:
                    if (m_interrupt.load(std::memory_order_relaxed))
                        checkInterrupt();
                    if (!forEachNext(in))
                        ++ip;
                    VBS_NEXT;
                L_WithStore: {
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    vmove(f->base[in.a], v);
                    VBS_NEXT;
                }
                L_OnErrorResumeNext:
                    f->resumeNext = true;
                    err.clear();
                    VBS_NEXT;
                L_OnErrorGoto0:
                    f->resumeNext = false;
                    err.clear();
                    VBS_NEXT;
                L_DimArray:
                    dimArray(in, false);
                    VBS_NEXT;
                L_ReDim:
                    dimArray(in, true);
                    VBS_NEXT;
                L_Erase: {
                    VARIANT *var = varAddr(in.b, in.a);
                    SAFEARRAY *psa = arrayOf(*var);
                    if (!psa)
                        throwError(ErrTypeMismatch);
                    if (psa->cLocks)
                        throwError(ErrArrayLocked);
                    if (psa->fFeatures & FADF_FIXEDSIZE) {
                        // A fixed array keeps its size; its elements go back to Empty.
                        VARTYPE et = VT_VARIANT;
                        SafeArrayGetVartype(psa, &et);
                        if (et == VT_VARIANT) {
                            VARIANT *data = static_cast<VARIANT *>(psa->pvData);
                            for (ULONG i = 0, n = SafeArrayElementCount(psa); i < n; ++i)
                                vclear(data[i]);
                        }
                    } else {
                        VARIANT nv;
                        vinit(nv);
                        nv.vt = VT_ARRAY | VT_VARIANT;
                        nv.parray = newVariantArray(0);
                        vmove(*var, nv);
                    }
                    VBS_NEXT;
                }
                L_ClearVar:
                    vclear(*varAddr(in.b, in.a));
                    VBS_NEXT;
                L_RefElement:
                    f->ip = ip;
                    refElement(in);
                    f = &m_frames.back();
                    ip = f->ip;
                    VBS_NEXT;
                L_RefInnerElement:
                    refInnerElement(in);
                    VBS_NEXT;
                L_Unlock:
                    unlock(in);
                    VBS_NEXT;
                L_Randomize: {
                    double seed;
                    if (in.a) {
                        --m_sp;
                        seed = toDouble(*m_sp);
                        vclear(*m_sp);
                    } else {
                        seed = static_cast<double>(
                            std::chrono::steady_clock::now().time_since_epoch().count() % 16777216);
                    }
                    // The seed keeps the middle bits of the number, as Randomize does.
                    quint64 bits;
                    std::memcpy(&bits, &seed, sizeof bits);
                    quint32 mixed = static_cast<quint32>(bits >> 32);
                    mixed ^= mixed >> 16;
                    rndSeed = (rndSeed & 0xFF) | ((mixed & 0xFFFF) << 8);
                    VBS_NEXT;
                }
                L_Stop:
                    VBS_NEXT;
                }
            }
#undef in
#undef VBS_NEXT
        } catch (ScriptException &ex) {
            if (f && !m_frames.empty() && &m_frames.back() == f)
                f->ip = ip;
            if (!handleError(ex, entryDepth))
                throw;
        }
    }
}

// ---- running text ----

void Vm::runText(const QString &text, quint64 cookie, int startLine, bool)
{
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->startLine = startLine;
    mod->cookie = cookie;
    Module &m = *mod;
    m_modules.push_back(std::move(mod));
    Function *main = nullptr;
    try {
        Parser parser(m.text, startLine);
        Program prog = parser.parseProgram();
        Compiler compiler(*this, m);
        main = compiler.compileProgram(prog);
    } catch (ScriptException &ex) {
        ex.error.cookie = cookie;
        throw;
    }
    callFunction(main, nullptr, nullptr, 0, nullptr);
}

void Vm::evalText(const QString &text, VARIANT &result, bool useCallerScope)
{
    Frame *caller = useCallerScope ? currentFrame() : nullptr;
    if (caller && !caller->fn->cls && caller->fn->name == u"<global>")
        caller = nullptr;
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->optionExplicit = optionExplicit();   // code made at run time follows its caller
    Module &m = *mod;
    m_modules.push_back(std::move(mod));
    Parser parser(m.text, 1);
    ExprPtr expr = parser.parseWholeExpression();
    Compiler compiler(*this, m);
    Function *fn = compiler.compileExpression(*expr, caller ? caller->fn : nullptr, caller && caller->me ? caller->me->cls() : nullptr);
    // An expression declares nothing, so its code can go once it has run.
    auto drop = [this, &m] {
        for (auto it = m_modules.begin(); it != m_modules.end(); ++it) {
            if (it->get() == &m) {
                m_modules.erase(it);
                break;
            }
        }
    };
    try {
        if (caller) {
            // The expression borrows the caller's locals by reference.
            std::vector<VARIANT> refs(caller->fn->nlocals);
            for (int i = 0; i < caller->fn->nlocals; ++i) {
                refs[i].vt = VT_BYREF | VT_VARIANT;
                refs[i].pvarVal = &derefMut(caller->base[i]);
            }
            callFunction(fn, caller->me, refs.data(), static_cast<int>(refs.size()), &result);
        } else {
            callFunction(fn, nullptr, nullptr, 0, &result);
        }
    } catch (...) {
        drop();
        throw;
    }
    drop();
}

void Vm::executeText(const QString &text, bool global)
{
    Frame *caller = global ? nullptr : currentFrame();
    if (caller && !caller->fn->cls && caller->fn->name == u"<global>")
        caller = nullptr;
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->optionExplicit = optionExplicit();
    Module &m = *mod;
    m_modules.push_back(std::move(mod));
    Parser parser(m.text, 1);
    Program prog = parser.parseProgram();
    Compiler compiler(*this, m);
    if (!caller) {
        Function *main = compiler.compileProgram(prog);
        callFunction(main, nullptr, nullptr, 0, nullptr);
        return;
    }
    Function *fn = compiler.compileInScope(prog, caller->fn, caller->me ? caller->me->cls() : nullptr);
    std::vector<VARIANT> refs(caller->fn->nlocals);
    for (int i = 0; i < caller->fn->nlocals; ++i) {
        refs[i].vt = VT_BYREF | VT_VARIANT;
        refs[i].pvarVal = &derefMut(caller->base[i]);
    }
    callFunction(fn, caller->me, refs.data(), static_cast<int>(refs.size()), nullptr);
}

} // namespace vbs
