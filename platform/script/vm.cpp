// The engine's state: globals and named items, objects, the statements that shape variables
// (For, For Each, Dim, ReDim, Erase) and running text. The interpreter loop is in vm_loop.cpp,
// calls and member access in vm_calls.cpp.
#include "platform/script/vm.h"
#include "platform/script/debugger.h"

#include "platform/com/interfaces.h"
#include "platform/script/compiler.h"
#include "platform/script/dispatch.h"
#include "platform/script/lexer.h"
#include "platform/script/objects.h"
#include "platform/script/parser.h"
#include "platform/script/vm_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vbs {

namespace detail {

void letValue(VARIANT& dst, VARIANT& v)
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

void setValue(VARIANT& dst, VARIANT& v)
{
    checkReplaceable(dst, v);
    const VARIANT& s = deref(v);
    if (s.vt != VT_DISPATCH && s.vt != VT_UNKNOWN)
        throwError(ErrObjectRequired);
    if (&s != &v) {
        vassign(dst, s);
        v.vt = VT_EMPTY;
        return;
    }
    vmove(dst, v);
}

void readElement(SAFEARRAY* psa, ULONG i, VARIANT& out)
{
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    char* p = static_cast<char*>(psa->pvData) + static_cast<size_t>(i) * psa->cbElements;
    VARIANT v;
    vinit(v);
    switch (et) {
    case VT_VARIANT: vassign(out, *reinterpret_cast<VARIANT*>(p)); return;
    case VT_BSTR: setStr(out, BstrToQString(*reinterpret_cast<BSTR*>(p))); return;
    case VT_DISPATCH: setDispatch(out, *reinterpret_cast<IDispatch**>(p)); return;
    case VT_UNKNOWN: {
        IUnknown* u = *reinterpret_cast<IUnknown**>(p);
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

long linearIndex(SAFEARRAY* psa, const VARIANT* idx, int n)
{
    if (!psa || psa->cDims != n)
        throwError(ErrSubscript);
    long linear = 0;
    long stride = 1;
    for (int d = 0; d < n; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        long i = toLong(idx[d]) - b.lLbound;
        if (i < 0 || i >= static_cast<long>(b.cElements))
            throwError(ErrSubscript);
        linear += i * stride;
        stride *= static_cast<long>(b.cElements);
    }
    return linear;
}

} // namespace detail

using namespace detail;

VARIANT* arrayElement(SAFEARRAY* psa, const VARIANT* indexes, int count)
{
    long i = linearIndex(psa, indexes, count);
    VARTYPE et = VT_VARIANT;
    SafeArrayGetVartype(psa, &et);
    if (et != VT_VARIANT)
        throwError(ErrTypeMismatch);
    return static_cast<VARIANT*>(psa->pvData) + i;
}

Module::~Module()
{
    for (auto& c : caches)
        if (c.obj)
            c.obj->Release();
    for (auto& v : consts)
        VariantClear(&v);
}

Vm::Vm()
{
    // Zeroed memory is VT_EMPTY everywhere; pages are touched only as the stack grows.
    m_stack = static_cast<VARIANT*>(std::calloc(kStackSize, sizeof(VARIANT)));
    if (!m_stack)
        throw std::bad_alloc();
    m_stackEnd = m_stack + kStackSize;
    m_sp = m_stack;
    m_frames.reserve(kMaxFrames + 1, kMaxFrames);
    rng.seed(0x50000);
}

Vm::~Vm()
{
    // Globals first: their objects' Class_Terminate may still run script.
    // A Class_Terminate may store into globals already cleared: clear until nothing is left.
    for (int pass = 0; pass < 4; ++pass) {
        bool any = false;
        m_globals.forEach([&any](GlobalSlot& g) {
            if (g.value.vt != VT_EMPTY) {
                any = true;
                vclear(g.value);
            }
        });
        if (!any)
            break;
    }
    for (VARIANT* p = m_stack; p < m_sp; ++p)
        vclear(*p);
    for (auto& it : m_items)
        if (it.obj)
            it.obj->Release();
    if (m_errObject)
        m_errObject->Release();
    m_modules.clear();
    std::free(m_stack);
}

ErrObject* Vm::errObject()
{
    if (!m_errObject)
        m_errObject = new ErrObject(*this);
    return m_errObject;
}

int Vm::globalSlot(const QString& name, bool create)
{
    QString key = name.toLower();
    auto it = m_globalIndex.constFind(key);
    if (it != m_globalIndex.constEnd())
        return it.value();
    if (!create)
        return -1;
    GlobalSlot& g = m_globals.emplace_back();
    g.name = name;
    vinit(g.value);
    int idx = static_cast<int>(m_globals.size()) - 1;
    m_globalIndex.insert(key, idx);
    return idx;
}

void Vm::addNamedItem(const QString& name, IDispatch* obj, bool globalMembers)
{
    if (obj)
        obj->AddRef();
    m_items.push_back({name, obj, globalMembers});
    int slot = globalSlot(name, true);
    GlobalSlot& g = m_globals[slot];
    g.kind = GlobalKind::Item;
    setDispatch(g.value, obj);
}

bool Vm::resolveHostName(int slot)
{
    GlobalSlot& g = m_globals[slot];
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (!it->globalMembers || !it->obj)
            continue;
        std::u16string n(reinterpret_cast<const char16_t*>(g.name.utf16()), g.name.size());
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

void Vm::locate(ScriptError& e) const
{
    if (m_frames.empty())
        return;
    const Frame& f = m_frames.back();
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
        if (m_pause.exchange(false) && m_debug) {
            m_debug->pauseRequested();
            return;
        }
        ScriptError e;
        e.number = ErrUserInterrupt;
        e.description = errorDescription(ErrUserInterrupt);
        e.uncatchable = true;
        throw ScriptException{e};
    }
}

ScriptObject* Vm::newObject(ClassInfo* cls)
{
    auto* obj = new ScriptObject(*this, cls);
    for (int i = 0; i < cls->nfields; ++i) {
        const FieldInit& fi = cls->fieldInit[i];
        if (!fi.isArray)
            continue;
        std::vector<SAFEARRAYBOUND> b;
        for (int ub : fi.bounds)
            b.push_back({static_cast<ULONG>(ub + 1), 0});
        if (b.empty())
            b.push_back({0, 0});
        SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
        if (!psa)
            throwError(ErrOutOfMemory);
        psa->fFeatures |= fi.bounds.empty() ? kArrayUndimensioned : FADF_FIXEDSIZE;
        VARIANT& f = obj->fields()[i];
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

void Vm::terminateObject(ScriptObject* obj)
{
    // The terminator's own releases are its own: they happen at once, not after the deletion
    // that may be under way around it.
    bool destroying = std::exchange(m_destroying, false);
    try {
        callFunction(obj->cls()->term, obj, nullptr, 0, nullptr);
    } catch (ScriptException&) {
        // An error in Class_Terminate is dropped, as the classic engine does.
    }
    m_destroying = destroying;
}

void Vm::destroyObject(ScriptObject* obj)
{
    if (m_destroying) {
        m_doomed.push_back(obj);
        return;
    }
    size_t base = m_doomed.size();
    m_destroying = true;
    m_doomed.push_back(obj);
    while (m_doomed.size() > base) {
        ScriptObject* o = m_doomed.back();
        m_doomed.pop_back();
        size_t mark = m_doomed.size();
        delete o;
        // Those it held, in the order it let them go (its first field first, as a nested release
        // would have run their terminators).
        std::reverse(m_doomed.begin() + static_cast<std::ptrdiff_t>(mark), m_doomed.end());
    }
    m_destroying = false;
}

VARIANT* Vm::varAddr(int storage, int index)
{
    Frame& f = m_frames.back();
    switch (storage & 15) {
    case StLocal: return &derefMut(f.base[index]);
    case StField: return &derefMut(f.me->fields()[index]);
    default: {
        GlobalSlot& g = m_globals[index];
        if (g.kind == GlobalKind::Unknown) {
            if (optionExplicit())
                throwNamedError(ErrVariableUndefined, g.name);
            g.kind = GlobalKind::Var;
        }
        if (g.kind != GlobalKind::Var)
            throwNamedError(ErrIllegalAssign, g.name);
        return &derefMut(g.value);
    }
    }
}

namespace {

bool forInRange(const VARIANT& counter, const VARIANT& limit, const VARIANT& step)
{
    const VARIANT& c = deref(counter);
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
void numericBound(VARIANT& v)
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

bool isIntegerBound(VARTYPE vt)
{
    return vt == VT_I2 || vt == VT_I4;
}

} // namespace

bool Vm::forInit(const Instr& in)
{
    Frame& f = m_frames.back();
    VARIANT *from = m_sp - 3, *to = m_sp - 2, *step = m_sp - 1;
    numericBound(*from);
    numericBound(*to);
    numericBound(*step);
    VARIANT* counter = varAddr(in.c, in.a);
    VARIANT& hLimit = f.base[in.b];
    VARIANT& hStep = f.base[in.b + 1];
    vmove(*counter, *from);
    vmove(hLimit, *to);
    vmove(hStep, *step);
    // An Integer or Long bound keeps its value in all eight bytes: the loop's Next reads it
    // without asking its type.
    for (VARIANT* bound : {&hLimit, &hStep}) {
        if (bound->vt == VT_I2)
            putScalar(*bound, VT_I2, bound->iVal);
        else if (bound->vt == VT_I4)
            putScalar(*bound, VT_I4, bound->lVal);
    }
    // The limit's spare bytes say so when both are: Next then checks only the counter, which it
    // finds through the third hidden slot. The counter stays where it is for the whole loop: a
    // local or field of this frame, or a global variable (which is never redefined as anything
    // else).
    hLimit.wReserved1 = isIntegerBound(hLimit.vt) && isIntegerBound(hStep.vt) ? kIntegerBounds : 0;
    VARIANT& hCounter = f.base[in.b + 2];
    hCounter.vt = VT_BYREF | VT_VARIANT;
    hCounter.pvarVal = counter;
    m_sp -= 3;
    return forInRange(*counter, hLimit, hStep);
}

bool Vm::forNext(const Instr& in)
{
    Frame& f = m_frames.back();
    VARIANT* counter;
    if (in.c == StLocal)
        counter = &derefMut(f.base[in.a]);
    else if (in.c == StGlobal && m_globals[in.a].kind == GlobalKind::Var)
        counter = &derefMut(m_globals[in.a].value);
    else
        counter = varAddr(in.c, in.a);
    VARIANT& hLimit = f.base[in.b];
    VARIANT& hStep = f.base[in.b + 1];
    if (hLimit.vt == VT_EMPTY) [[unlikely]]
        throwError(ErrForLoopNotInit); // entered by ForSkip: the bounds had failed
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

bool Vm::forEachInit(const Instr& in)
{
    Frame& f = m_frames.back();
    VARIANT coll = *--m_sp;
    m_sp->vt = VT_EMPTY;
    VARIANT& hColl = f.base[in.b];
    VARIANT& hIndex = f.base[in.b + 1];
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
        IDispatch* d = coll.vt == VT_DISPATCH ? coll.pdispVal : nullptr;
        if (!d || ScriptObject::from(d)) {
            vclear(coll);
            throwError(ErrNotCollection);
        }
        VARIANT e;
        vinit(e);
        try {
            invokeDispatch(d, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &e);
        } catch (ScriptException&) {
            vclear(coll);
            throwError(ErrNotCollection);
        }
        vclear(coll);
        IEnumVARIANT* en = nullptr;
        if ((e.vt == VT_UNKNOWN || e.vt == VT_DISPATCH) && e.punkVal)
            e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en));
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

bool Vm::forEachNext(const Instr& in)
{
    Frame& f = m_frames.back();
    VARIANT& hColl = f.base[in.b];
    VARIANT& hIndex = f.base[in.b + 1];
    VARIANT* var = varAddr(in.c, in.a);
    if (SAFEARRAY* psa = arrayOf(hColl)) {
        long next = hIndex.lVal + 1;
        if (next >= static_cast<long>(SafeArrayElementCount(psa))) {
            vclear(*var); // a loop that runs out leaves its variable Empty
            return false;
        }
        hIndex.lVal = next;
        readElement(psa, static_cast<ULONG>(next), *var);
        return true;
    }
    if (hColl.vt == VT_UNKNOWN && hColl.punkVal) {
        auto* en = static_cast<IEnumVARIANT*>(hColl.punkVal);
        VARIANT item;
        vinit(item);
        ULONG fetched = 0;
        HRESULT hr = en->Next(1, &item, &fetched);
        if (hr != S_OK || fetched != 1) {
            vclear(item);
            vclear(*var);
            return false;
        }
        vmove(*var, item);
        return true;
    }
    // Entered by ForSkip: the collection had failed.
    throwError(ErrNotCollection);
}

namespace {

// ReDim Preserve that only adds elements to the last dimension of an array of Variants resizes it
// where it is (its storage grows geometrically); nothing is released, so no script code runs
// meanwhile. A shrink goes through a new array: the elements it drops are released only once
// the variable holds the new one.
bool growsInPlace(const VARIANT& var, ULONG lastCount)
{
    if (var.vt != (VT_ARRAY | VT_VARIANT))
        return false;
    SAFEARRAY* psa = var.parray;
    VARTYPE et = VT_EMPTY;
    SafeArrayGetVartype(psa, &et);
    if (et != VT_VARIANT || lastCount < psa->rgsabound[0].cElements)
        return false;
    for (USHORT d = 0; d < psa->cDims; ++d)
        if (psa->rgsabound[d].lLbound != 0)
            return false;
    SAFEARRAYBOUND bound{lastCount, 0};
    return SUCCEEDED(SafeArrayRedim(psa, &bound));
}

} // namespace

void Vm::dimArray(const Instr& in, bool redim)
{
    int n = in.b;
    VARIANT* bounds = m_sp - n;
    // A fixed array refuses ReDim before its new bounds are looked at; ReDim Preserve converts
    // them first (a bound that is not a number is error 13 there), then refuses.
    VARIANT* var = varAddr(in.c & 15, in.a);
    SAFEARRAY* old = arrayOf(*var);
    bool preserve = redim && (in.c & 16);
    auto refuse = [&] {
        if (old && (old->cLocks || (redim && (old->fFeatures & FADF_FIXEDSIZE))))
            throwError(ErrArrayLocked);
    };
    if (!preserve)
        refuse();
    std::vector<LONG> upper(n);
    for (int i = 0; i < n; ++i)
        upper[i] = toLong(bounds[i]);
    refuse();
    std::vector<SAFEARRAYBOUND> b(std::max(n, 1));
    b[0] = {0, 0};
    for (int i = 0; i < n; ++i) {
        if (upper[i] < -1)
            throwError(ErrSubscript);
        b[i] = {static_cast<ULONG>(upper[i] + 1), 0};
    }
    for (VARIANT* p = bounds; p < m_sp; ++p)
        vclear(*p);
    m_sp = bounds;
    if (preserve && old) {
        if (old->cDims != static_cast<USHORT>(b.size()))
            throwError(ErrSubscript);
        for (size_t d = 0; d + 1 < b.size(); ++d)
            if (old->rgsabound[old->cDims - 1 - d].cElements != b[d].cElements)
                throwError(ErrSubscript);
    }
    if (preserve && old && growsInPlace(*var, b.back().cElements)) {
        old->fFeatures &= ~kArrayUndimensioned;
        return;
    }
    if (preserve && old && growsInPlace(*var, b.back().cElements)) {
        old->fFeatures &= ~kArrayUndimensioned;
        return;
    }
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
    if (!psa)
        throwError(ErrOutOfMemory);
    if (!redim && n > 0)
        psa->fFeatures |= FADF_FIXEDSIZE;
    if (!redim && n == 0)
        psa->fFeatures |= kArrayUndimensioned;
    if (preserve && old) {
        VARTYPE et = VT_VARIANT;
        SafeArrayGetVartype(old, &et);
        ULONG n1 = SafeArrayElementCount(old), n2 = SafeArrayElementCount(psa);
        VARIANT* dst = static_cast<VARIANT*>(psa->pvData);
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

void Vm::eraseArray(const Instr& in)
{
    VARIANT* var = varAddr(in.b, in.a);
    SAFEARRAY* psa = arrayOf(*var);
    if (!psa)
        throwError(ErrTypeMismatch);
    if (psa->cLocks)
        throwError(ErrArrayLocked);
    if (psa->fFeatures & FADF_FIXEDSIZE) {
        // A fixed array keeps its size; its elements go back to Empty.
        VARTYPE et = VT_VARIANT;
        SafeArrayGetVartype(psa, &et);
        if (et == VT_VARIANT) {
            VARIANT* data = static_cast<VARIANT*>(psa->pvData);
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
}

// ---- running text ----

void Vm::runText(const QString& text, quint64 cookie, int startLine, bool)
{
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->startLine = startLine;
    mod->cookie = cookie;
    Module& m = *mod;
    m_modules.push_back(std::move(mod));
    Function* main = nullptr;
    try {
        Parser parser(m.text, startLine);
        Program prog = parser.parseProgram();
        Compiler compiler(*this, m);
        main = compiler.compileProgram(prog);
    } catch (ScriptException& ex) {
        ex.error.cookie = cookie;
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory(); // a text too large for the memory left
    }
    if (m_debug)
        m_debug->moduleAdded(m);
    callFunction(main, nullptr, nullptr, 0, nullptr);
}

void Vm::evalText(const QString& text, VARIANT& result, bool useCallerScope, bool keepObject)
{
    evalInFrame(text, result, useCallerScope ? currentFrame() : nullptr, keepObject);
}

void Vm::evalInFrame(const QString& text, VARIANT& result, Frame* caller, bool keepObject)
{
    if (caller && !caller->fn->cls && caller->fn->name == u"<global>")
        caller = nullptr;
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->optionExplicit = optionExplicit(); // code made at run time follows its caller
    Module& m = *mod;
    m_modules.push_back(std::move(mod));
    Parser parser(m.text, 1);
    ExprPtr expr = parser.parseWholeExpression();
    Compiler compiler(*this, m);
    Function* fn = compiler.compileExpression(*expr, caller ? caller->fn : nullptr,
                                              caller && caller->me ? caller->me->cls() : nullptr, keepObject);
    // An expression declares nothing, so its code can go once it has run.
    auto drop = [this, &m] { dropModule(m); };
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

void Vm::dropModule(Module& m)
{
    if (m_debug)
        m_debug->moduleDropped(m);
    std::erase(m_cacheHolders, &m);
    // The newest module is the one usually dropped: look from the end.
    for (auto it = m_modules.end(); it != m_modules.begin();) {
        --it;
        if (it->get() == &m) {
            m_modules.erase(it);
            break;
        }
    }
}

void Vm::executeText(const QString& text, bool global)
{
    Frame* caller = global ? nullptr : currentFrame();
    if (caller && !caller->fn->cls && caller->fn->name == u"<global>")
        caller = nullptr;
    auto mod = std::make_unique<Module>();
    mod->text = text;
    mod->optionExplicit = optionExplicit();
    Module& m = *mod;
    m_modules.push_back(std::move(mod));
    Parser parser(m.text, 1);
    Program prog = parser.parseProgram();
    Compiler compiler(*this, m);
    Function* fn = nullptr;
    if (!caller) {
        fn = compiler.compileProgram(prog);
        if (m_debug)
            m_debug->moduleAdded(m);
    } else {
        fn = compiler.compileInScope(prog, caller->fn, caller->me ? caller->me->cls() : nullptr);
    }
    // Text that declares no procedure or class leaves nothing that outlives its run (its
    // variables and constants live in the global slots): its code goes once it has run, so that
    // a script calling Execute in a loop does not grow.
    const bool transient = m.functions.size() == 1 && m.classes.empty();
    try {
        if (!caller) {
            callFunction(fn, nullptr, nullptr, 0, nullptr);
        } else {
            std::vector<VARIANT> refs(caller->fn->nlocals);
            for (int i = 0; i < caller->fn->nlocals; ++i) {
                refs[i].vt = VT_BYREF | VT_VARIANT;
                refs[i].pvarVal = &derefMut(caller->base[i]);
            }
            callFunction(fn, caller->me, refs.data(), static_cast<int>(refs.size()), nullptr);
        }
    } catch (...) {
        if (transient)
            dropModule(m);
        throw;
    }
    if (transient)
        dropModule(m);
}

} // namespace vbs
