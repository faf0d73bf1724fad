// The interpreter loop and its frames: the one hot path of the engine, kept in one translation
// unit so that dispatch, the fast cases of the operators and frame entry inline together.
#include "platform/script/debugger.h"
#include "platform/script/vm.h"

#include "platform/script/objects.h"
#include "platform/script/regexp.h"
#include "platform/script/vm_internal.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace vbs {

namespace detail {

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

} // namespace detail

using namespace detail;

namespace {
[[noreturn, gnu::cold, gnu::noinline]] void throwWrongArgs(const QString &name)
{
    throwError(ErrWrongArgs, withName(ErrWrongArgs, name));
}
} // namespace

// A call is as frequent as any instruction: its frame is made inside the loop, not by a call.
[[gnu::always_inline]] inline void Vm::enterFrame(Function *fn, VARIANT *args, int argc, VARIANT *resultSlot,
                                                   ScriptObject *me, bool entry)
{
    if (argc != fn->nparams) [[unlikely]]
        throwWrongArgs(fn->name);
    if (m_frames.size() >= kMaxFrames || args + fn->nlocals + fn->maxStack + kSlack > m_stackEnd) [[unlikely]]
        throwError(ErrOutOfStack);
    if (m_interrupt.load(std::memory_order_relaxed))
        checkInterrupt();
    for (int i = 0; fn->anyByVal && i < argc; ++i) {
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

void Vm::pushFrame(Function *fn, VARIANT *args, int argc, VARIANT *resultSlot, ScriptObject *me, bool entry)
{
    enterFrame(fn, args, argc, resultSlot, me, entry);
}

[[gnu::always_inline]] inline void Vm::popFrame()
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

// ---- the interpreter loop ----

bool Vm::handleError(ScriptException &ex, size_t entryDepth)
{
    ScriptError &e = ex.error;
    if (e.line == 0)
        locate(e);
    if (e.description.isEmpty())
        e.description = errorDescription(e.number);
    if (m_debug) [[unlikely]]
        m_debug->errorRaised(e);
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
            VARIANT *addDst;
            Instr unfused;   // a fused instruction's general case, run by the unfused code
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
                    addDst = &derefMut(f->base[in.a]);
                    goto addInPlace;
                L_AddGlobal:
                    addDst = &derefMut(m_globals[in.a].value);
                addInPlace: {
                    VARIANT popped;
                    const VARIANT &v = *inPlaceOperand(in, *f, popped);
                    VARIANT &dst = *addDst;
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
                    } else if (dst.vt == VT_R8 && (v.vt == VT_R8 || VBS_FAST_INT(v))) {
                        // A running total that has grown past a Long: the common case after the one above.
                        double r = dst.dblVal + vbsNum(v);
                        if (!std::isfinite(r)) [[unlikely]]
                            throwError(ErrOverflow);
                        dst.dblVal = r;
                    } else if (VBS_FAST_INT(dst) && v.vt == VT_R8) {
                        double r = vbsNum(dst) + v.dblVal;
                        if (!std::isfinite(r)) [[unlikely]]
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
                    if (dst.vt == VT_BSTR) {
                        // Text grown into text (the result is text or Null): nothing to convert,
                        // no array to mind, so the old text goes straight.
                        SysFreeString(dst.bstrVal);
                        dst = r;
                    } else {
                        letPopped(dst, r);
                    }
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

#define VBS_COMPARE(OPNAME, TEST, SYM)                                                                     \
    L_##OPNAME: {                                                                                   \
        VARIANT &a = m_sp[-2];                                                                               \
        VARIANT &b = m_sp[-1];                                                                               \
        if (VBS_FAST_INT(a) && VBS_FAST_INT(b)) {                                                           \
            /* two integers: the test itself, no three-way result */                                        \
            bool t = VBS_INT_OF(a) SYM VBS_INT_OF(b);                                                        \
            if (in.c) {                                                                                      \
                m_sp -= 2;                                                                                   \
                if (!t)                                                                                      \
                    ip = f->fn->code.data() + in.b;                                                          \
                VBS_NEXT;                                                                                    \
            }                                                                                                \
            --m_sp;                                                                                          \
            a.vt = VT_BOOL;                                                                                  \
            a.boolVal = t ? VARIANT_TRUE : VARIANT_FALSE;                                                    \
            VBS_NEXT;                                                                                        \
        }                                                                                                    \
        int c = compareValues(a, b, false, in.a);                                                            \
        vclear(a);                                                                                           \
        vclear(b);                                                                                           \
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
                VBS_COMPARE(Eq, c == 0, ==)
                VBS_COMPARE(Ne, c != 0, !=)
                VBS_COMPARE(Lt, c < 0, <)
                VBS_COMPARE(Gt, c > 0, >)
                VBS_COMPARE(Le, c <= 0, <=)
                VBS_COMPARE(Ge, c >= 0, >=)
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
                L_CmpLocalInt: {
                    const VARIANT &v = deref(f->base[in.a]);
                    if (VBS_FAST_INT(v)) {
                        long long x = VBS_INT_OF(v), k = static_cast<int16_t>(in.c);
                        bool t;
                        switch (static_cast<OpCode>(static_cast<int>(OpCode::Eq) + in.d)) {
                        case OpCode::Eq: t = x == k; break;
                        case OpCode::Ne: t = x != k; break;
                        case OpCode::Lt: t = x < k; break;
                        case OpCode::Gt: t = x > k; break;
                        case OpCode::Le: t = x <= k; break;
                        default: t = x >= k; break;
                        }
                        if (!t)
                            ip = f->fn->code.data() + in.b;
                        VBS_NEXT;
                    }
                    // Anything else: the two operands on the stack and the comparison's own code.
                    pushCopy(m_sp, v);
                    m_sp->vt = VT_I2;
                    m_sp->iVal = static_cast<SHORT>(static_cast<int16_t>(in.c));
                    ++m_sp;
                    unfused = in;
                    unfused.op = static_cast<OpCode>(static_cast<int>(OpCode::Eq) + in.d);
                    unfused.a = 2;   // the right operand is a literal
                    unfused.c = 1;   // jumps to b when false
                    inp = &unfused;
                    goto *kLabels[static_cast<int>(unfused.op)];
                }
                L_ArithLocalInt: {
                    const VARIANT &v = deref(f->base[in.a]);
                    if (VBS_FAST_INT(v)) {
                        long long k = static_cast<int16_t>(in.c);
                        long long r = in.d ? VBS_INT_OF(v) - k : VBS_INT_OF(v) + k;
                        if (v.vt == VT_I2 && r >= -32768 && r <= 32767) {
                            m_sp->vt = VT_I2;
                            m_sp->iVal = static_cast<SHORT>(r);
                        } else if (r >= INT32_MIN && r <= INT32_MAX) {
                            m_sp->vt = VT_I4;
                            m_sp->lVal = static_cast<LONG>(r);
                        } else {
                            m_sp->vt = VT_R8;
                            m_sp->dblVal = static_cast<double>(r);
                        }
                        ++m_sp;
                        VBS_NEXT;
                    }
                    pushCopy(m_sp, v);
                    m_sp->vt = VT_I2;
                    m_sp->iVal = static_cast<SHORT>(static_cast<int16_t>(in.c));
                    ++m_sp;
                    if (in.d)
                        goto L_Sub;
                    goto L_Add;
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
                        enterFrame(g.proc, m_sp - in.b, in.b, m_sp - in.b, nullptr, false);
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
                        enterFrame(cm.get, m_sp - in.b, in.b, m_sp - in.b, f->me, false);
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
                    VARIANT *c;
                    if (in.c == StLocal) {
                        c = &f->base[in.a];
                    } else {
                        GlobalSlot *g = in.c == StGlobal ? &m_globals[in.a] : nullptr;
                        c = g && g->kind == GlobalKind::Var ? &g->value : nullptr;
                    }
                    const VARIANT *hidden = &f->base[in.b];   // the limit, then the step
                    if (c && VBS_FAST_INT(*c) && VBS_FAST_INT(hidden[0]) && VBS_FAST_INT(hidden[1])) {
                        long long step = VBS_INT_OF(hidden[1]);
                        long long v = VBS_INT_OF(*c) + step;
                        if (v >= INT32_MIN && v <= INT32_MAX) [[likely]] {
                            if (c->vt == VT_I2 && hidden[1].vt == VT_I2 && v >= -32768 && v <= 32767) {
                                c->iVal = static_cast<SHORT>(v);
                            } else {
                                c->vt = VT_I4;
                                c->lVal = static_cast<LONG>(v);
                            }
                            long long limit = VBS_INT_OF(hidden[0]);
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
                L_Erase:
                    eraseArray(in);
                    VBS_NEXT;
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
                    if (m_debug) {
                        f->ip = ip;
                        m_debug->stopStatement();
                    }
                    VBS_NEXT;
                L_DebugBreak:
                    // Only a debugger marks code: it may stop here, then the original runs.
                    f->ip = ip;
                    unfused = m_debug->statementReached(inp);
                    inp = &unfused;
                    goto* kLabels[static_cast<int>(unfused.op)];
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


} // namespace vbs
