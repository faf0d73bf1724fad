// The interpreter loop and its frames: the one hot path of the engine, kept in one translation
// unit so that dispatch, the fast cases of the operators and frame entry inline together.
#include "platform/script/debugger.h"
#include "platform/script/vm.h"

#include "platform/script/dispatch.h"

#include "platform/script/objects.h"
#include "platform/script/regexp.h"
#include "platform/script/vm_internal.h"
#include "platform/core/bstrappend.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vbs {

namespace detail {

[[gnu::noinline]] void copyResource(VARIANT* sp, const VARIANT& s)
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

} // namespace detail

using namespace detail;

namespace {
[[noreturn, gnu::cold, gnu::noinline]] void throwWrongArgs(const QString& name)
{
    throwNamedError(ErrWrongArgs, name);
}
} // namespace

// Copies of ByVal arguments and implicit globals lent to the frame: the rarer half of a call,
// kept out of line so that the common half keeps its values in registers.
[[gnu::noinline]] void Vm::enterFrameSlow(Function* fn, VARIANT* args, int argc)
{
    if (fn->anyByVal) {
        for (int i = 0; i < argc; ++i) {
            VARIANT& a = args[i];
            if (a.vt == (VT_BYREF | VT_VARIANT) && fn->byVal[i]) {
                VARIANT tmp;
                vinit(tmp);
                vassign(tmp, a);
                a = tmp;
            }
        }
    }
    for (const auto& [local, slot] : fn->implicitGlobals) {
        GlobalSlot& g = m_globals[slot];
        if (g.kind == GlobalKind::Var) {
            args[local].vt = VT_BYREF | VT_VARIANT;
            args[local].pvarVal = &derefMut(g.value);
        }
    }
}

// A call is as frequent as any instruction: its frame is made inside the loop, not by a call.
// Only a callee with ByVal parameters or implicit globals calls out (enterFrameSlow).
[[gnu::always_inline]] inline Frame* Vm::enterFrameFast(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot,
                                                        ScriptObject* me, bool entry)
{
    if (argc != fn->nparams) [[unlikely]]
        throwWrongArgs(fn->name);
    if (m_frames.full() || args + fn->frameSlots + kSlack > m_stackEnd) [[unlikely]]
        throwError(ErrOutOfStack);
    VARIANT* top = args + fn->nlocals;
    for (VARIANT* p = args + argc; p < top; ++p)
        p->vt = VT_EMPTY;
    if (!fn->plainEntry) [[unlikely]]
        enterFrameSlow(fn, args, argc);
    m_sp = top;
    const Instr* code = fn->code.data();
    return m_frames.push(Frame{fn, code, code, args, top, resultSlot, me, false, entry, false});
}

// The same after a look at the interrupt, which a call honours before its frame exists.
[[gnu::always_inline]] inline Frame* Vm::enterFrame(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot,
                                                    ScriptObject* me, bool entry)
{
    if (m_interrupt.load(std::memory_order_relaxed)) [[unlikely]]
        checkInterrupt();
    return enterFrameFast(fn, args, argc, resultSlot, me, entry);
}

void Vm::pushFrame(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot, ScriptObject* me, bool entry)
{
    enterFrame(fn, args, argc, resultSlot, me, entry);
}

[[gnu::always_inline]] inline bool Vm::popFrame()
{
    Frame& f = m_frames.back();
    VARIANT* slot = f.resultSlot;
    VARIANT* top = m_sp;
    bool discard = f.discard;
    // Read while the record is this frame's: letting its locals go may run a Class_Terminate,
    // whose own frame takes the record's place.
    bool entry = f.entry;
    // The result's bits, kept apart from its slot while the frame's slots are let go.
    VARTYPE vt = VT_EMPTY;
    long long bits = 0;
    VARIANT wide; // a Decimal needs all sixteen bytes
    int ret = f.fn->retSlot;
    if (ret >= 0) {
        VARIANT& r = f.base[ret];
        vt = r.vt;
        if (isPlainScalar(vt)) [[likely]]
            bits = r.llVal;
        else
            wide = r;
        r.vt = VT_EMPTY;
    }
    m_frames.pop_back();
    // Numbers need no clearing: the slots are dead, and a value that owns nothing may stay.
    for (VARIANT* p = slot; p < top; ++p)
        if (ownsResource(p->vt))
            vclear(*p);
    if (isPlainScalar(vt)) [[likely]]
        putScalar(*slot, vt, bits);
    else
        *slot = wide;
    if (discard) [[unlikely]] {
        vclear(*slot);
        m_sp = slot;
    } else {
        m_sp = slot + 1;
    }
    return entry;
}

// ---- the interpreter loop ----

bool Vm::handleError(ScriptException& ex, size_t entryDepth)
{
    ScriptError& e = ex.error;
    if (e.line == 0)
        locate(e);
    if (e.description.isEmpty())
        e.description = errorDescription(e.number);
    if (m_debug) [[unlikely]]
        m_debug->errorRaised(e);
    while (m_frames.size() > entryDepth) {
        Frame& f = m_frames.back();
        if (f.resumeNext && !e.uncatchable) {
            err.number = e.number;
            err.description = e.description;
            err.source = e.source.isEmpty() ? QStringLiteral("VBScript runtime error") : e.source;
            err.helpFile = e.helpFile;
            err.helpContext = e.helpContext;
            for (VARIANT* p = f.stackBase; p < m_sp; ++p)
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
        VARIANT* slot = f.resultSlot;
        VARIANT* top = m_sp;
        releaseLocks(f);
        m_frames.pop_back();
        for (VARIANT* p = slot; p < top; ++p)
            vclear(*p);
        m_sp = slot;
        if (entry)
            return false;
    }
    return false;
}

namespace {
inline double vbsNum(const VARIANT& v)
{
    return v.vt == VT_R8 ? v.dblVal : v.vt == VT_I2 ? static_cast<double>(v.iVal) : static_cast<double>(v.lVal);
}
} // namespace

#define VBS_FAST_INT(v) ((v).vt == VT_I2 || (v).vt == VT_I4)
#define VBS_INT_OF(v) ((v).vt == VT_I2 ? static_cast<long long>((v).iVal) : static_cast<long long>((v).lVal))

// The value added or appended in place (AddLocal ... ConcatGlobal): popped off the stack into
// popped, or read where it is from a variable or a constant (popped is then Empty).
inline const VARIANT* Vm::inPlaceOperand(const Instr& in, const Frame& f, VARIANT*& sp, VARIANT& popped)
{
    switch (in.c) {
    case 0:
        popped = *--sp;
        sp->vt = VT_EMPTY;
        return &popped;
    case 1: popped.vt = VT_EMPTY; return &deref(f.base[in.b]);
    case 2: popped.vt = VT_EMPTY; return &deref(m_globals[in.b].value);
    default: popped.vt = VT_EMPTY; return &f.fn->module->consts[in.b];
    }
}

[[gnu::noinline]] void Vm::concatToName(const Instr& in)
{
    VARIANT popped;
    const VARIANT* part = inPlaceOperand(in, m_frames.back(), m_sp, popped);
    ValueGuard partGuard(popped);
    GlobalSlot& g = m_globals[in.a];
    if (g.kind == GlobalKind::Unknown && !resolveHostName(in.a)) {
        if (optionExplicit())
            throwNamedError(ErrVariableUndefined, g.name);
        g.kind = GlobalKind::Var;
    }
    VARIANT cur;
    vinit(cur);
    ValueGuard curGuard(cur);
    if (g.kind == GlobalKind::Var) {
        VARIANT& dst = derefMut(g.value);
        if (dst.vt == VT_BSTR && part->vt == VT_BSTR && part->bstrVal != dst.bstrVal) {
            // As ConcatGlobal: appended in the variable's own block.
            UINT added = SysStringLen(part->bstrVal);
            if (size_t(SysStringLen(dst.bstrVal)) + added > kMaxStringLength
                || !BstrAppend(&dst.bstrVal, part->bstrVal, added))
                throwError(ErrOutOfString);
            return;
        }
        vassign(cur, dst);
    } else if (g.kind == GlobalKind::HostMember) {
        // A name the host gave: its value, joined, stored back through it.
        invokeDispatch(g.host, g.dispid, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0, &cur, false, g.name);
    } else if (g.kind == GlobalKind::Const || g.kind == GlobalKind::Item) {
        vassign(cur, g.value);
    } else {
        throwNamedError(ErrIllegalAssign, g.name);
    }
    VARIANT joined;
    vinit(joined);
    ValueGuard joinedGuard(joined);
    opConcat(joined, cur, *part);
    storeGlobal(in.a, joined, false);
}

void Vm::execute(size_t entryDepth)
{
    // The current frame, instruction and operand-stack top live in registers. The frame's ip
    // is written back before anything that pushes or pops a frame, and when an error is caught.
    // The stack top (sp) is written to m_sp before anything out of line that may read it or run
    // script (a call, a Release, a default member, the debugger) and before any throw, so that
    // m_sp is right whenever control leaves the loop; it is read back after.
    Frame* f = nullptr;
    const Instr* ip = nullptr;
    VARIANT* sp = nullptr;
#define VBS_RELOAD_FRAME                                                                                               \
    do {                                                                                                               \
        f = &m_frames.back();                                                                                          \
        ip = f->ip;                                                                                                    \
    } while (0)
    for (;;) {
        try {
            VBS_RELOAD_FRAME;
            sp = m_sp;
            // Threaded dispatch: every instruction jumps straight to the next one's code. The
            // label table comes from the same opcode list as everything else.
            static const void* const kLabels[] = {
#define VBS_LABEL(name, kind) &&L_##name,
                VBS_OPCODES(VBS_LABEL)
#undef VBS_LABEL
            };
            const Instr* inp;
            VARIANT* addDst;
            Instr unfused; // a fused instruction's general case, run by the unfused code
// A computed goto runs no destructors: an instruction that holds a guard (or anything else
// with a destructor) closes its block before it jumps on, or what the guard holds is lost.
#define VBS_NEXT                                                                                                       \
    do {                                                                                                               \
        inp = ip++;                                                                                                    \
        goto* kLabels[static_cast<int>(inp->op)];                                                                      \
    } while (0)
// The instructions that work on m_sp as a whole (m_sp = sp on entry) end with this.
#define VBS_NEXT_SLOW                                                                                                  \
    do {                                                                                                               \
        sp = m_sp;                                                                                                     \
        VBS_NEXT;                                                                                                      \
    } while (0)
// An out-of-line step inside a fast instruction.
#define VBS_SYNC(...)                                                                                                  \
    do {                                                                                                               \
        m_sp = sp;                                                                                                     \
        __VA_ARGS__;                                                                                                   \
        sp = m_sp;                                                                                                     \
    } while (0)
// Numbers are copied inline; strings, objects and arrays out of line.
#define VBS_PUSH_COPY(value)                                                                                           \
    do {                                                                                                               \
        const VARIANT& pushed_ = (value);                                                                              \
        if (!ownsResource(pushed_.vt))                                                                                 \
            copyBits(*sp, pushed_);                                                                                    \
        else                                                                                                           \
            VBS_SYNC(copyResource(sp, pushed_));                                                                       \
        ++sp;                                                                                                          \
    } while (0)
#define in (*inp)
            VBS_NEXT;
            {
                {
                L_Nop:
                    VBS_NEXT;
                L_PushEmpty:
                    sp->vt = VT_EMPTY;
                    ++sp;
                    VBS_NEXT;
                L_PushNull:
                    sp->vt = VT_NULL;
                    ++sp;
                    VBS_NEXT;
                L_PushNothing:
                    sp->vt = VT_DISPATCH;
                    sp->pdispVal = nullptr;
                    ++sp;
                    VBS_NEXT;
                L_PushMissing:
                    sp->vt = VT_ERROR;
                    sp->scode = DISP_E_PARAMNOTFOUND;
                    ++sp;
                    VBS_NEXT;
                L_PushInt:
                    putScalar(*sp++, VT_I2, static_cast<SHORT>(in.a));
                    VBS_NEXT;
                L_PushLong:
                    putScalar(*sp++, VT_I4, in.a);
                    VBS_NEXT;
                L_PushBool:
                    putScalar(*sp++, VT_BOOL, in.a ? VARIANT_TRUE : VARIANT_FALSE);
                    VBS_NEXT;
                L_PushConst:
                    VBS_PUSH_COPY(f->fn->module->consts[in.a]);
                    VBS_NEXT;
                L_Pop : {
                    VARIANT v = *--sp;
                    sp->vt = VT_EMPTY;
                    if (ownsResource(v.vt))
                        VBS_SYNC(vclear(v));
                    VBS_NEXT;
                }
                L_LoadLocal:
                    VBS_PUSH_COPY(deref(f->base[in.a]));
                    VBS_NEXT;
                L_StoreLocal : {
                    VARIANT& top = *--sp;
                    VARIANT& dst = derefMut(f->base[in.a]);
                    if (isPlainScalar(top.vt) && !ownsResource(dst.vt)) {
                        copyScalar(dst, top);
                        top.vt = VT_EMPTY;
                        VBS_NEXT;
                    }
                    VARIANT v = top;
                    top.vt = VT_EMPTY;
                    if (!ownsResource(v.vt) && !ownsResource(dst.vt) && v.vt != VT_DISPATCH)
                        dst = v;
                    else
                        VBS_SYNC(letPopped(dst, v));
                    VBS_NEXT;
                }
                L_SetLocal : {
                    m_sp = sp;
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    setPopped(derefMut(f->base[in.a]), v);
                    VBS_NEXT_SLOW;
                }
                L_RefLocal:
                    sp->vt = VT_BYREF | VT_VARIANT;
                    sp->pvarVal = &derefMut(f->base[in.a]);
                    ++sp;
                    VBS_NEXT;
                L_LoadGlobal : {
                    GlobalSlot& g = m_globals[in.a];
                    if (g.kind == GlobalKind::Var)
                        VBS_PUSH_COPY(deref(g.value));
                    else {
                        f->ip = ip;
                        VBS_SYNC(loadGlobal(in.a, nullptr));
                        VBS_RELOAD_FRAME;
                    }
                    VBS_NEXT;
                }
                L_StoreGlobal : {
                    VARIANT& top = *--sp;
                    GlobalSlot& g = m_globals[in.a];
                    if (g.kind == GlobalKind::Var && isPlainScalar(top.vt) && !ownsResource(g.value.vt)
                        && g.value.vt != (VT_BYREF | VT_VARIANT)) {
                        copyScalar(g.value, top);
                        top.vt = VT_EMPTY;
                        VBS_NEXT;
                    }
                    VARIANT v = top;
                    top.vt = VT_EMPTY;
                    if (g.kind == GlobalKind::Var && !ownsResource(v.vt) && !ownsResource(g.value.vt)
                        && v.vt != VT_DISPATCH && g.value.vt != (VT_BYREF | VT_VARIANT)) {
                        g.value = v;
                    } else {
                        m_sp = sp;
                        ValueGuard guard(v);
                        storeGlobal(in.a, v, false);
                        sp = m_sp;
                    }
                    VBS_NEXT;
                }
                L_SetGlobal : {
                    m_sp = sp;
                    {
                        VARIANT v = *--m_sp;
                        m_sp->vt = VT_EMPTY;
                        ValueGuard guard(v);
                        storeGlobal(in.a, v, true);
                    }
                    VBS_NEXT_SLOW;
                }
                L_RefGlobal : {
                    m_sp = sp;
                    GlobalSlot& g = m_globals[in.a];
                    if (g.kind == GlobalKind::Unknown && !resolveHostName(in.a)) {
                        if (optionExplicit())
                            throwNamedError(ErrVariableUndefined, g.name);
                        g.kind = GlobalKind::Var;
                    }
                    if (g.kind == GlobalKind::Var) {
                        m_sp->vt = VT_BYREF | VT_VARIANT;
                        m_sp->pvarVal = &derefMut(g.value);
                        ++m_sp;
                    } else {
                        f->ip = ip;
                        loadGlobal(in.a, nullptr);
                        VBS_RELOAD_FRAME;
                    }
                    VBS_NEXT_SLOW;
                }
                L_LoadField:
                    m_sp = sp;
                    pushCopy(m_sp, deref(f->me->fields()[in.a]));
                    VBS_NEXT_SLOW;
                L_StoreField : {
                    m_sp = sp;
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    letPopped(derefMut(f->me->fields()[in.a]), v);
                    VBS_NEXT_SLOW;
                }
                L_SetField : {
                    m_sp = sp;
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    setPopped(derefMut(f->me->fields()[in.a]), v);
                    VBS_NEXT_SLOW;
                }
                L_RefField:
                    m_sp = sp;
                    m_sp->vt = VT_BYREF | VT_VARIANT;
                    m_sp->pvarVal = &derefMut(f->me->fields()[in.a]);
                    ++m_sp;
                    VBS_NEXT_SLOW;
                L_AddLocal:
                    addDst = &derefMut(f->base[in.a]);
                    goto addInPlace;
                L_AddGlobal:
                    addDst = &derefMut(m_globals[in.a].value);
                addInPlace : {
                    // The added value where it is: in a global (c 2), a local (1), a constant (3) or
                    // popped off the stack (0). The fast cases below add numbers, which own
                    // nothing, so a popped operand is simply dropped; the general add finds it
                    // back on the stack.
                    const VARIANT* src;
                    if (in.c == 2) [[likely]]
                        src = &deref(m_globals[in.b].value);
                    else if (in.c == 1)
                        src = &deref(f->base[in.b]);
                    else if (in.c == 3)
                        src = &f->fn->module->consts[in.b];
                    else
                        src = --sp;
                    const VARIANT& v = *src;
                    VARIANT& dst = *addDst;
                    // A Long onto a running total that has grown past a Long, the step of every long
                    // sum, on a straight path of its own.
                    if (dst.vt == VT_R8 && v.vt == VT_I4) [[likely]] {
                        double r = dst.dblVal + v.lVal;
                        if (!std::isfinite(r)) [[unlikely]]
                            goto addGeneral; // the general add raises the overflow
                        dst.dblVal = r;
                        VBS_NEXT;
                    }
                    if (dst.vt == VT_R8) {
                        double x;
                        if (v.vt == VT_R8)
                            x = v.dblVal;
                        else if (v.vt == VT_I2)
                            x = v.iVal;
                        else
                            goto addGeneral;
                        double r = dst.dblVal + x;
                        if (!std::isfinite(r)) [[unlikely]]
                            goto addGeneral; // the general add raises the overflow
                        dst.dblVal = r;
                    } else if (VBS_FAST_INT(dst) && VBS_FAST_INT(v)) {
                        long long r = VBS_INT_OF(dst) + VBS_INT_OF(v);
                        if (dst.vt == VT_I2 && v.vt == VT_I2 && r >= -32768 && r <= 32767) {
                            dst.llVal = r;
                        } else if (r >= INT32_MIN && r <= INT32_MAX) {
                            putScalar(dst, VT_I4, r);
                        } else {
                            dst.vt = VT_R8;
                            dst.dblVal = static_cast<double>(r);
                        }
                    } else if (VBS_FAST_INT(dst) && v.vt == VT_R8) {
                        double r = vbsNum(dst) + v.dblVal;
                        if (!std::isfinite(r)) [[unlikely]]
                            goto addGeneral;
                        dst.vt = VT_R8;
                        dst.dblVal = r;
                    } else {
                        goto addGeneral;
                    }
                    VBS_NEXT;
                addGeneral:
                    if (in.c == 0)
                        ++sp; // the popped operand, still in its slot, back for the general add
                    VBS_SYNC({
                        VARIANT popped;
                        const VARIANT& operand = *inPlaceOperand(in, *f, m_sp, popped);
                        ValueGuard guard(popped);
                        VARIANT r;
                        r.vt = VT_EMPTY;
                        opAdd(r, *addDst, operand);
                        letPopped(*addDst, r);
                    });
                    VBS_NEXT;
                }
                L_ConcatLocal:
                L_ConcatGlobal : {
                    m_sp = sp;
                    {
                        // The guard's block closes before the jump to the next instruction
                        // (see VBS_NEXT): the popped part is freed here.
                        VARIANT popped;
                        const VARIANT* src = inPlaceOperand(in, *f, m_sp, popped);
                        ValueGuard guard(popped);
                        VARIANT& dst =
                            in.op == OpCode::ConcatLocal ? derefMut(f->base[in.a]) : derefMut(m_globals[in.a].value);
                        if (dst.vt == VT_BSTR && src->vt == VT_BSTR && src->bstrVal != dst.bstrVal) {
                            // Text onto a variable's own text: appended in its block, which the
                            // allocator mostly grows in place, rather than copied whole each time.
                            UINT added = SysStringLen(src->bstrVal);
                            if (size_t(SysStringLen(dst.bstrVal)) + added > kMaxStringLength
                                || !BstrAppend(&dst.bstrVal, src->bstrVal, added)) [[unlikely]]
                                throwError(ErrOutOfString);
                        } else {
                            VARIANT r;
                            r.vt = VT_EMPTY;
                            opConcat(r, dst, *src);
                            if (dst.vt == VT_BSTR) {
                                // Text grown into text (the result is text or Null): nothing to
                                // convert, no array to mind, so the old text goes straight.
                                SysFreeString(dst.bstrVal);
                                dst = r;
                            } else {
                                letPopped(dst, r);
                            }
                        }
                    }
                    VBS_NEXT_SLOW;
                }
                L_LoadMe:
                    sp->vt = VT_EMPTY;
                    setDispatch(*sp, f->me);
                    ++sp;
                    VBS_NEXT;

#define VBS_ARITH(OPNAME, SYM, FN)                                                                                     \
    L_##OPNAME:                                                                                                        \
    {                                                                                                                  \
        VARIANT& a = sp[-2];                                                                                           \
        VARIANT& b = sp[-1];                                                                                           \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {                                                                      \
            long long r = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                             \
            if (a.vt == VT_I2 && b.vt == VT_I2 && r >= -32768 && r <= 32767) {                                         \
                a.llVal = r;                                                                                           \
            } else if (r >= INT32_MIN && r <= INT32_MAX) {                                                             \
                putScalar(a, VT_I4, r);                                                                                \
            } else {                                                                                                   \
                a.vt = VT_R8;                                                                                          \
                a.dblVal = static_cast<double>(r);                                                                     \
            }                                                                                                          \
            --sp;                                                                                                      \
            VBS_NEXT;                                                                                                  \
        }                                                                                                              \
        if ((a.vt == VT_R8 || VBS_FAST_INT(a)) && (b.vt == VT_R8 || VBS_FAST_INT(b))) {                                \
            a.dblVal = vbsNum(a) SYM vbsNum(b);                                                                        \
            a.vt = VT_R8;                                                                                              \
            if (!std::isfinite(a.dblVal))                                                                              \
                VBS_SYNC(throwError(ErrOverflow));                                                                     \
            --sp;                                                                                                      \
            VBS_NEXT;                                                                                                  \
        }                                                                                                              \
        m_sp = sp;                                                                                                     \
        VARIANT r;                                                                                                     \
        r.vt = VT_EMPTY;                                                                                               \
        FN(r, a, b);                                                                                                   \
        vclear(b);                                                                                                     \
        --m_sp;                                                                                                        \
        vclear(a);                                                                                                     \
        a = r;                                                                                                         \
        VBS_NEXT_SLOW;                                                                                                 \
    }
                    VBS_ARITH(Add, +, opAdd)
                    VBS_ARITH(Sub, -, opSub)
                    VBS_ARITH(Mul, *, opMul)
#undef VBS_ARITH

#define VBS_BINARY(OPNAME, FN)                                                                                         \
    L_##OPNAME:                                                                                                        \
    {                                                                                                                  \
        m_sp = sp;                                                                                                     \
        VARIANT r;                                                                                                     \
        r.vt = VT_EMPTY;                                                                                               \
        FN(r, m_sp[-2], m_sp[-1]);                                                                                     \
        vclear(m_sp[-1]);                                                                                              \
        --m_sp;                                                                                                        \
        vclear(m_sp[-1]);                                                                                              \
        m_sp[-1] = r;                                                                                                  \
        VBS_NEXT_SLOW;                                                                                                 \
    }
                    VBS_BINARY(Div, opDiv)
#define VBS_INTDIV(OPNAME, SYM, FN)                                                                                    \
    L_##OPNAME:                                                                                                        \
    {                                                                                                                  \
        VARIANT& a = sp[-2];                                                                                           \
        VARIANT& b = sp[-1];                                                                                           \
        /* Integer and Long operands need no rounding; a zero divisor and the one overflow go the long way. */         \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b) && VBS_INT_OF(b) != 0                                                   \
            && !(VBS_INT_OF(b) == -1 && VBS_INT_OF(a) < -32767)) {                                                     \
            long long r = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                             \
            if (a.vt == VT_I2 && b.vt == VT_I2)                                                                        \
                a.llVal = static_cast<SHORT>(r);                                                                       \
            else                                                                                                       \
                putScalar(a, VT_I4, static_cast<LONG>(r));                                                             \
            --sp;                                                                                                      \
            VBS_NEXT;                                                                                                  \
        }                                                                                                              \
        m_sp = sp;                                                                                                     \
        VARIANT r;                                                                                                     \
        r.vt = VT_EMPTY;                                                                                               \
        FN(r, a, b);                                                                                                   \
        vclear(m_sp[-1]);                                                                                              \
        --m_sp;                                                                                                        \
        vclear(m_sp[-1]);                                                                                              \
        m_sp[-1] = r;                                                                                                  \
        VBS_NEXT_SLOW;                                                                                                 \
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

                L_Neg : {
                    m_sp = sp;
                    VARIANT r;
                    vinit(r);
                    opNeg(r, m_sp[-1]);
                    vclear(m_sp[-1]);
                    m_sp[-1] = r;
                    VBS_NEXT_SLOW;
                }
                L_Not : {
                    m_sp = sp;
                    VARIANT r;
                    vinit(r);
                    opNot(r, m_sp[-1]);
                    vclear(m_sp[-1]);
                    m_sp[-1] = r;
                    VBS_NEXT_SLOW;
                }

#define VBS_COMPARE(OPNAME, TEST, SYM)                                                                                 \
    L_##OPNAME:                                                                                                        \
    {                                                                                                                  \
        VARIANT& a = sp[-2];                                                                                           \
        VARIANT& b = sp[-1];                                                                                           \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {                                                                      \
            /* two integers: the test itself, no three-way result */                                                   \
            bool t = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                                  \
            if (in.c) {                                                                                                \
                sp -= 2;                                                                                               \
                if (!t)                                                                                                \
                    ip = f->code + in.b;                                                                               \
                VBS_NEXT;                                                                                              \
            }                                                                                                          \
            --sp;                                                                                                      \
            putScalar(a, VT_BOOL, t ? VARIANT_TRUE : VARIANT_FALSE);                                                   \
            VBS_NEXT;                                                                                                  \
        }                                                                                                              \
        m_sp = sp;                                                                                                     \
        int c = compareValues(a, b, false, in.a);                                                                      \
        vclear(a);                                                                                                     \
        vclear(b);                                                                                                     \
        --m_sp;                                                                                                        \
        if (in.c) {                                                                                                    \
            /* fused with the conditional jump that follows an If: no Boolean on the stack */                          \
            --m_sp;                                                                                                    \
            if (c == CmpNull || !(TEST))                                                                               \
                ip = f->code + in.b;                                                                                   \
            VBS_NEXT_SLOW;                                                                                             \
        }                                                                                                              \
        if (c == CmpNull) {                                                                                            \
            a.vt = VT_NULL;                                                                                            \
        } else {                                                                                                       \
            a.vt = VT_BOOL;                                                                                            \
            a.boolVal = (TEST) ? VARIANT_TRUE : VARIANT_FALSE;                                                         \
        }                                                                                                              \
        VBS_NEXT_SLOW;                                                                                                 \
    }
                    VBS_COMPARE(Eq, c == 0, ==)
                    VBS_COMPARE(Ne, c != 0, !=)
                    VBS_COMPARE(Lt, c < 0, <)
                    VBS_COMPARE(Gt, c > 0, >)
                    VBS_COMPARE(Le, c <= 0, <=)
                    VBS_COMPARE(Ge, c >= 0, >=)
#undef VBS_COMPARE

                L_Is : {
                    m_sp = sp;
                    bool r = opIs(m_sp[-2], m_sp[-1]);
                    vclear(m_sp[-1]);
                    --m_sp;
                    vclear(m_sp[-1]);
                    m_sp[-1].vt = VT_BOOL;
                    m_sp[-1].boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
                    VBS_NEXT_SLOW;
                }
                L_CmpLocalInt : {
                    const VARIANT& v = deref(f->base[in.a]);
                    if (VBS_FAST_INT(v)) {
                        long long x = VBS_INT_OF(v), k = static_cast<int16_t>(in.c);
                        // Which of less, equal and greater each test accepts (bits 0, 1, 2, in the
                        // order of Eq .. Ge): the test is a shift, not a branch on its kind.
                        static constexpr unsigned char kAccepts[] = {2, 5, 1, 4, 3, 6};
                        bool t = (kAccepts[in.d] >> ((x > k) - (x < k) + 1)) & 1;
                        if (!t)
                            ip = f->code + in.b;
                        VBS_NEXT;
                    }
                    // Anything else: the two operands on the stack and the comparison's own code.
                    VBS_PUSH_COPY(v);
                    putScalar(*sp++, VT_I2, static_cast<int16_t>(in.c));
                    unfused = in;
                    unfused.op = static_cast<OpCode>(static_cast<int>(OpCode::Eq) + in.d);
                    unfused.a = 2; // the right operand is a literal
                    unfused.c = 1; // jumps to b when false
                    inp = &unfused;
                    goto* kLabels[static_cast<int>(unfused.op)];
                }
                L_ArithLocalInt : {
                    const VARIANT& v = deref(f->base[in.a]);
                    if (VBS_FAST_INT(v)) {
                        long long k = static_cast<int16_t>(in.c);
                        long long r = in.d ? VBS_INT_OF(v) - k : VBS_INT_OF(v) + k;
                        if (v.vt == VT_I2 && r >= -32768 && r <= 32767) {
                            putScalar(*sp, VT_I2, r);
                        } else if (r >= INT32_MIN && r <= INT32_MAX) {
                            putScalar(*sp, VT_I4, r);
                        } else {
                            sp->vt = VT_R8;
                            sp->dblVal = static_cast<double>(r);
                        }
                        ++sp;
                        VBS_NEXT;
                    }
                    VBS_PUSH_COPY(v);
                    putScalar(*sp++, VT_I2, static_cast<int16_t>(in.c));
                    if (in.d)
                        goto L_Sub;
                    goto L_Add;
                }
                L_MoveLocal : {
                    const VARIANT& src = deref(f->base[in.b]);
                    VARIANT& dst = derefMut(f->base[in.a]);
                    if (isPlainScalar(src.vt) && !ownsResource(dst.vt)) {
                        copyScalar(dst, src);
                        VBS_NEXT;
                    }
                    // Strings, objects, arrays: the load and the store of the general code.
                    VBS_PUSH_COPY(src);
                    unfused = in;
                    unfused.op = OpCode::StoreLocal;
                    inp = &unfused;
                    goto L_StoreLocal;
                }
                L_AddStoreLocal : {
                    VARIANT& a = sp[-2];
                    VARIANT& b = sp[-1];
                    VARIANT& dst = derefMut(f->base[in.a]);
                    if (!ownsResource(dst.vt)) {
                        // Numbers by the rules of +, straight into the variable.
                        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {
                            long long r = VBS_INT_OF(a) + VBS_INT_OF(b);
                            if (a.vt == VT_I2 && b.vt == VT_I2 && r >= -32768 && r <= 32767)
                                putScalar(dst, VT_I2, r);
                            else if (r >= INT32_MIN && r <= INT32_MAX)
                                putScalar(dst, VT_I4, r);
                            else
                                putScalar(dst, VT_R8, std::bit_cast<long long>(static_cast<double>(r)));
                            sp -= 2;
                            VBS_NEXT;
                        }
                        if ((a.vt == VT_R8 || VBS_FAST_INT(a)) && (b.vt == VT_R8 || VBS_FAST_INT(b))) {
                            double r = vbsNum(a) + vbsNum(b);
                            if (std::isfinite(r)) {
                                putScalar(dst, VT_R8, std::bit_cast<long long>(r));
                                sp -= 2;
                                VBS_NEXT;
                            }
                        }
                    }
                    // Anything else (and an overflow): the general add, then the store.
                    VBS_SYNC({
                        VARIANT r;
                        r.vt = VT_EMPTY;
                        opAdd(r, a, b);
                        vclear(b);
                        --m_sp;
                        vclear(a);
                        a = r;
                    });
                    unfused = in;
                    unfused.op = OpCode::StoreLocal;
                    inp = &unfused;
                    goto L_StoreLocal;
                }
                L_Jump:
                    if (m_interrupt.load(std::memory_order_relaxed) && in.a <= ip - f->code - 1)
                        VBS_SYNC(checkInterrupt());
                    ip = f->code + in.a;
                    VBS_NEXT;
                L_JumpIfFalse:
                L_JumpIfTrue : {
                    --sp;
                    bool v;
                    if (sp->vt == VT_BOOL) {
                        v = sp->boolVal != 0;
                    } else if (sp->vt == VT_NULL) {
                        v = false;
                    } else {
                        m_sp = sp;
                        v = toBool(*sp);
                        vclear(*sp);
                        sp = m_sp;
                    }
                    if (v == (in.op == OpCode::JumpIfTrue)) {
                        if (m_interrupt.load(std::memory_order_relaxed) && in.a <= ip - f->code - 1)
                            VBS_SYNC(checkInterrupt());
                        ip = f->code + in.a;
                    }
                    VBS_NEXT;
                }
                L_CallGlobal : {
                    f->ip = ip;
                    GlobalSlot& g = m_globals[in.a];
                    m_sp = sp;
                    if (g.kind == GlobalKind::Proc) [[likely]] {
                        // The callee's frame straight into the loop's registers.
                        f = enterFrame(g.proc, sp - in.b, in.b, sp - in.b, nullptr, false);
                        sp = f->stackBase;
                        ip = f->code;
                        VBS_NEXT;
                    }
                    callGlobal(in.a, in.b);
                    sp = m_sp;
                    VBS_RELOAD_FRAME;
                    VBS_NEXT;
                }
                L_CallLocal:
                    m_sp = sp;
                    callVariable(f->base[in.a], in.b, f->fn->localNames[in.a]);
                    VBS_NEXT_SLOW;
                L_CallField:
                    m_sp = sp;
                    callVariable(f->me->fields()[in.a], in.b, QString());
                    VBS_NEXT_SLOW;
                L_CallBuiltin : {
                    m_sp = sp;
                    VARIANT* args = m_sp - in.b;
                    VARIANT r;
                    vinit(r);
                    builtinAt(in.a).fn(*this, args, in.b, r);
                    f = &m_frames.back();
                    for (VARIANT* p = args; p < m_sp; ++p)
                        vclear(*p);
                    m_sp = args;
                    *m_sp++ = r;
                    VBS_NEXT_SLOW;
                }
                L_CallMethod : {
                    m_sp = sp;
                    const ClassMember& cm = f->me->cls()->members[in.a];
                    if (cm.field >= 0) {
                        callVariable(f->me->fields()[cm.field], in.b, cm.name);
                    } else {
                        if (!cm.get)
                            throwNamedError(ErrNoSuchMember, cm.name);
                        f->ip = ip;
                        enterFrame(cm.get, m_sp - in.b, in.b, m_sp - in.b, f->me, false);
                        VBS_RELOAD_FRAME;
                    }
                    VBS_NEXT_SLOW;
                }
                L_CallValue:
                    m_sp = sp;
                    invokeOnValue(m_sp - in.a - 1, in.a, m_sp - in.a, QString());
                    VBS_NEXT_SLOW;
                L_MemberGet : {
                    // The engine's own object that this instruction met before, read without
                    // arguments (a property, a method called bare): the member straight away,
                    // its result over the object's slot. The rest goes through memberGet.
                    VARIANT* objSlot = sp - 1;
                    const VARIANT& ov = deref(*objSlot);
                    const MemberCache& mc = f->fn->module->caches[in.c];
                    if (in.b == 0 && ov.vt == VT_DISPATCH && ov.pdispVal == mc.obj && mc.native) {
                        f->ip = ip;
                        m_sp = sp;
                        VARIANT res;
                        res.vt = VT_EMPTY;
                        invokeNative(mc.native, mc.dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, sp, 0, &res, true,
                                     f->fn->module->names[in.a]);
                        vclear(*objSlot);
                        sp = objSlot;
                        copyBits(*sp++, res);
                        VBS_NEXT;
                    }
                }
                    m_sp = sp;
                    f->ip = ip;
                    memberGet(in);
                    VBS_RELOAD_FRAME;
                    VBS_NEXT_SLOW;
                L_MemberPut:
                    m_sp = sp;
                    f->ip = ip;
                    memberPut(in, false);
                    VBS_RELOAD_FRAME;
                    VBS_NEXT_SLOW;
                L_MemberSet:
                    m_sp = sp;
                    f->ip = ip;
                    memberPut(in, true);
                    VBS_RELOAD_FRAME;
                    VBS_NEXT_SLOW;
                L_IndexPut:
                    m_sp = sp;
                    indexPut(in, false);
                    VBS_NEXT_SLOW;
                L_IndexSet:
                    m_sp = sp;
                    indexPut(in, true);
                    VBS_NEXT_SLOW;
                L_New : {
                    m_sp = sp;
                    GlobalSlot& g = m_globals[in.a];
                    if (g.kind != GlobalKind::Class) {
                        if (g.name.compare(u"RegExp", Qt::CaseInsensitive) == 0) {
                            m_sp->vt = VT_DISPATCH;
                            m_sp->pdispVal = createRegExp(*this);
                            ++m_sp;
                            VBS_NEXT_SLOW;
                        }
                        throwNamedError(ErrClassNotDefined, g.name);
                    }
                    ScriptObject* obj = newObject(g.cls);
                    f = &m_frames.back();
                    m_sp->vt = VT_DISPATCH;
                    m_sp->pdispVal = obj;
                    ++m_sp;
                    VBS_NEXT_SLOW;
                }
                L_NewRegExp:
                    m_sp = sp;
                    m_sp->vt = VT_DISPATCH;
                    m_sp->pdispVal = createRegExp(*this);
                    ++m_sp;
                    VBS_NEXT_SLOW;
                L_ConcatName:
                    m_sp = sp;
                    f->ip = ip;
                    concatToName(in);
                    VBS_NEXT_SLOW;
                L_Return : {
                    m_sp = sp;
                    if (popFrame())
                        return;
                    sp = m_sp;
                    VBS_RELOAD_FRAME;
                    VBS_NEXT;
                }
                L_ForInit:
                    m_sp = sp;
                    if (forInit(in))
                        ++ip; // into the body: skip the jump past the loop
                    VBS_NEXT_SLOW;
                L_ForNext : {
                    if (m_interrupt.load(std::memory_order_relaxed))
                        VBS_SYNC(checkInterrupt());
                    // The common loop: an Integer or Long counter, limit and step. ForInit keeps
                    // the limit and step of such a loop in all eight bytes and marks the limit,
                    // so that they are read without asking their types.
                    const VARIANT* hidden = &f->base[in.b]; // the limit, the step, the counter
                    if (hidden[0].wReserved1 != kIntegerBounds)
                        goto forNextSlow;
                    VARIANT* c = hidden[2].pvarVal;
                    long long step = hidden[1].llVal;
                    long long v;
                    if (c->vt == VT_I4) [[likely]] {
                        // A Long counter (any loop past 32767 turns) stays a Long while it fits.
                        v = c->lVal + step;
                        if (v != static_cast<int32_t>(v)) [[unlikely]]
                            goto forNextSlow;
                        c->llVal = v;
                    } else if (c->vt == VT_I2) {
                        // Integer plus Integer stays an Integer while it fits, as + gives.
                        v = c->iVal + step;
                        if (v != static_cast<int32_t>(v)) [[unlikely]]
                            goto forNextSlow;
                        bool narrow = hidden[1].vt == VT_I2 && v == static_cast<int16_t>(v);
                        putScalar(*c, narrow ? VT_I2 : VT_I4, v);
                    } else {
                        goto forNextSlow;
                    }
                    // Going on takes the jump that follows, by its distance (b) from there.
                    long long limit = hidden[0].llVal;
                    if (step >= 0) [[likely]] {
                        if (v <= limit) [[likely]] {
                            ip += ip->b;
                            VBS_NEXT;
                        }
                    } else if (v >= limit) {
                        ip += ip->b;
                        VBS_NEXT;
                    }
                    ++ip;
                    VBS_NEXT;
                }
                forNextSlow:
                    // Going on takes the jump that follows at once; finishing steps over it.
                    m_sp = sp;
                    if (forNext(in))
                        ip = f->code + ip->a;
                    else
                        ++ip;
                    VBS_NEXT_SLOW;
                L_ForEachInit:
                    m_sp = sp;
                    if (forEachInit(in))
                        ++ip;
                    VBS_NEXT_SLOW;
                L_ForEachNext:
                    m_sp = sp;
                    if (m_interrupt.load(std::memory_order_relaxed))
                        checkInterrupt();
                    if (!forEachNext(in))
                        ++ip;
                    VBS_NEXT_SLOW;
                L_WithStore : {
                    m_sp = sp;
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    if (deref(v).vt != VT_DISPATCH && deref(v).vt != VT_UNKNOWN) {
                        vclear(v);
                        throwError(ErrObjectRequired);
                    }
                    vmove(f->base[in.a], v);
                    VBS_NEXT_SLOW;
                }
                L_StoreResult : {
                    // The value of Eval's text: an object is handed over as the object, not as
                    // its default member.
                    m_sp = sp;
                    VARIANT v = *--m_sp;
                    m_sp->vt = VT_EMPTY;
                    vmove(f->base[in.a], v);
                    VBS_NEXT_SLOW;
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
                    m_sp = sp;
                    dimArray(in, false);
                    VBS_NEXT_SLOW;
                L_ReDim:
                    m_sp = sp;
                    dimArray(in, true);
                    VBS_NEXT_SLOW;
                L_Erase:
                    m_sp = sp;
                    eraseArray(in);
                    VBS_NEXT_SLOW;
                L_ClearVar:
                    m_sp = sp;
                    vclear(*varAddr(in.b, in.a));
                    VBS_NEXT_SLOW;
                L_RefElement:
                    m_sp = sp;
                    f->ip = ip;
                    refElement(in);
                    VBS_RELOAD_FRAME;
                    VBS_NEXT_SLOW;
                L_RefInnerElement:
                    m_sp = sp;
                    refInnerElement(in);
                    VBS_NEXT_SLOW;
                L_Unlock:
                    m_sp = sp;
                    unlock(in);
                    VBS_NEXT_SLOW;
                L_Randomize : {
                    m_sp = sp;
                    double seed;
                    if (in.a) {
                        --m_sp;
                        seed = toDouble(*m_sp);
                        vclear(*m_sp);
                    } else {
                        seed =
                            static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() % 16777216);
                    }
                    // The seed keeps the middle bits of the number, as Randomize does.
                    quint64 bits;
                    std::memcpy(&bits, &seed, sizeof bits);
                    quint32 mixed = static_cast<quint32>(bits >> 32);
                    mixed ^= mixed >> 16;
                    rndSeed = (rndSeed & 0xFF) | ((mixed & 0xFFFF) << 8);
                    VBS_NEXT_SLOW;
                }
                L_Stop:
                    m_sp = sp;
                    if (m_debug) {
                        f->ip = ip;
                        m_debug->stopStatement();
                    }
                    VBS_NEXT_SLOW;
                L_DebugBreak:
                    // Only a debugger marks code: it may stop here, then the original runs.
                    f->ip = ip;
                    VBS_SYNC(unfused = m_debug->statementReached(inp));
                    inp = &unfused;
                    goto* kLabels[static_cast<int>(unfused.op)];
                }
            }
#undef in
#undef VBS_PUSH_COPY
#undef VBS_SYNC
#undef VBS_NEXT_SLOW
#undef VBS_NEXT
#undef VBS_RELOAD_FRAME
        } catch (ScriptException& ex) {
            if (f && !m_frames.empty() && &m_frames.back() == f)
                f->ip = ip;
            if (!handleError(ex, entryDepth))
                throw;
        }
    }
}

} // namespace vbs
