// The interpreter loop and its frames: the one hot path of the engine. The loop only
// dispatches; the instructions' code is in a header per family, inlined here, so that dispatch,
// the fast cases of the operators and frame entry still compile together:
//   vm_ops_stack.h  values pushed, variables read, assigned and lent by reference
//   vm_ops_arith.h  operators, comparisons, additions and appends in place, fused shapes
//   vm_ops_flow.h   jumps, loops, With, On Error, Randomize, Stop
//   vm_ops_calls.h  calls, members, New
// Their general cases, and arrays, are out of line in vm.cpp and vm_calls.cpp.
#include "platform/script/debugger.h"
#include "platform/script/vm.h"

#include "platform/core/bstrappend.h"
#include "platform/script/dispatch.h"
#include "platform/script/errors.h"
#include "platform/script/vm_internal.h"
#include "platform/script/vm_ops_arith.h"
#include "platform/script/vm_ops_calls.h"
#include "platform/script/vm_ops_flow.h"
#include "platform/script/vm_ops_stack.h"

#include <functional>
#include <new>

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
    // Once memory is spent (error 7 thrown where it was seen, or a second failure after the
    // reserve went) the line's text may not be had: the error goes to the script's handler
    // without it rather than past the handler to the host.
    try {
        if (e.line == 0)
            locate(e);
        if (e.description.isEmpty())
            e.description = errorDescription(e.number);
    } catch (const std::bad_alloc&) {
        e.lineText = QString();
        if (e.description.isEmpty() && e.number == ErrOutOfMemory)
            e.description = m_outOfMemoryText;
    }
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

// ConcatName: the out-of-line half of an append (vm_ops_arith.h).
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
            Instr unfused; // a fused instruction's general case, run by the unfused code
// A computed goto runs no destructors: an instruction's code that holds a guard (or anything
// else with a destructor) keeps it inside its function, which ends before the jump.
#define VBS_NEXT                                                                                                       \
    do {                                                                                                               \
        inp = ip++;                                                                                                    \
        goto* kLabels[static_cast<int>(inp->op)];                                                                      \
    } while (0)
// An instruction's code, then the next instruction.
#define VBS_OP(name, ...)                                                                                              \
    L_##name : __VA_ARGS__;                                                                                            \
    VBS_NEXT
// Code that works on m_sp as a whole (an out-of-line step, or one that may run script).
#define VBS_ON_STACK(...)                                                                                              \
    do {                                                                                                               \
        m_sp = sp;                                                                                                     \
        __VA_ARGS__;                                                                                                   \
        sp = m_sp;                                                                                                     \
    } while (0)
// The same for code that may push or pop a frame: the frame's ip is written back before it.
#define VBS_ON_FRAME(...)                                                                                              \
    do {                                                                                                               \
        m_sp = sp;                                                                                                     \
        f->ip = ip;                                                                                                    \
        __VA_ARGS__;                                                                                                   \
        VBS_RELOAD_FRAME;                                                                                              \
        sp = m_sp;                                                                                                     \
    } while (0)
#define in (*inp)
            VBS_NEXT;

            // ---- values and variables (vm_ops_stack.h) ----
            VBS_OP(Nop, (void)0);
            VBS_OP(PushEmpty, pushType(sp, VT_EMPTY));
            VBS_OP(PushNull, pushType(sp, VT_NULL));
            VBS_OP(PushNothing, opPushNothing(sp));
            VBS_OP(PushMissing, opPushMissing(sp));
            VBS_OP(PushInt, putScalar(*sp++, VT_I2, static_cast<SHORT>(in.a)));
            VBS_OP(PushLong, putScalar(*sp++, VT_I4, in.a));
            VBS_OP(PushBool, putScalar(*sp++, VT_BOOL, in.a ? VARIANT_TRUE : VARIANT_FALSE));
            VBS_OP(PushConst, pushValue(sp, f->fn->module->consts[in.a]));
            VBS_OP(Pop, opPop(sp));
            VBS_OP(LoadLocal, pushValue(sp, deref(f->base[in.a])));
            VBS_OP(StoreLocal, opStoreLocal(in, f, sp));
            VBS_OP(SetLocal, VBS_ON_STACK(opSetTo(f->base[in.a])));
            VBS_OP(RefLocal, opRefLocal(in, f, sp));
            VBS_OP(LoadGlobal, opLoadGlobal(in, f, ip, sp));
            VBS_OP(StoreGlobal, opStoreGlobal(in, sp));
            VBS_OP(SetGlobal, VBS_ON_STACK(opSetGlobal(in)));
            VBS_OP(RefGlobal, VBS_ON_STACK(opRefGlobal(in, f, ip)));
            VBS_OP(LoadField, VBS_ON_STACK(pushCopy(m_sp, deref(f->me->fields()[in.a]))));
            VBS_OP(StoreField, VBS_ON_STACK(opStoreField(in, f)));
            VBS_OP(SetField, VBS_ON_STACK(opSetTo(f->me->fields()[in.a])));
            VBS_OP(RefField, VBS_ON_STACK(opRefField(in, f)));
            VBS_OP(LoadMe, opLoadMe(f, sp));
        L_MoveLocal:
            if (opMoveLocal(in, f, sp))
                VBS_NEXT;
            // A string, object or array, pushed: stored by StoreLocal's code, which reads only a.
            goto L_StoreLocal;

            // ---- operators (vm_ops_arith.h) ----
            VBS_OP(AddLocal, opAddInPlace(in, f, sp, derefMut(f->base[in.a])));
            VBS_OP(AddGlobal, opAddInPlace(in, f, sp, derefMut(m_globals[in.a].value)));
        L_ConcatLocal:
            VBS_OP(ConcatGlobal, VBS_ON_STACK(opConcatInPlace(in, f)));
            VBS_OP(ConcatName, VBS_ON_STACK(f->ip = ip, concatToName(in)));
            VBS_OP(Add, opArith<std::plus<>, opAdd>(sp));
            VBS_OP(Sub, opArith<std::minus<>, opSub>(sp));
            VBS_OP(Mul, opArith<std::multiplies<>, opMul>(sp));
            VBS_OP(Div, VBS_ON_STACK(opBinary<opDiv>()));
            VBS_OP(IntDiv, opIntDivide<std::divides<>, opIntDiv>(sp));
            VBS_OP(Mod, opIntDivide<std::modulus<>, opMod>(sp));
            VBS_OP(Pow, VBS_ON_STACK(opBinary<opPow>()));
            VBS_OP(Concat, VBS_ON_STACK(opBinary<opConcat>()));
            VBS_OP(Neg, VBS_ON_STACK(opUnary<opNeg>()));
            VBS_OP(Not, VBS_ON_STACK(opUnary<opNot>()));
            VBS_OP(And, VBS_ON_STACK(opBinary<opAnd>()));
            VBS_OP(Or, VBS_ON_STACK(opBinary<opOr>()));
            VBS_OP(Xor, VBS_ON_STACK(opBinary<opXor>()));
            VBS_OP(Eqv, VBS_ON_STACK(opBinary<opEqv>()));
            VBS_OP(Imp, VBS_ON_STACK(opBinary<opImp>()));
            VBS_OP(Eq, opCompare<std::equal_to<>>(in, f, ip, sp));
            VBS_OP(Ne, opCompare<std::not_equal_to<>>(in, f, ip, sp));
            VBS_OP(Lt, opCompare<std::less<>>(in, f, ip, sp));
            VBS_OP(Gt, opCompare<std::greater<>>(in, f, ip, sp));
            VBS_OP(Le, opCompare<std::less_equal<>>(in, f, ip, sp));
            VBS_OP(Ge, opCompare<std::greater_equal<>>(in, f, ip, sp));
            VBS_OP(Is, VBS_ON_STACK(opIsSame()));
        L_CmpLocalInt:
            if (opCmpLocalInt(in, f, ip, sp))
                VBS_NEXT;
            // The comparison's own code, on the two operands pushed: right operand a literal (a 2),
            // jumping to b when false (c 1).
            unfused = in;
            unfused.op = static_cast<OpCode>(static_cast<int>(OpCode::Eq) + in.d);
            unfused.a = 2;
            unfused.c = 1;
            inp = &unfused;
            goto* kLabels[static_cast<int>(unfused.op)];
        L_ArithLocalInt:
            if (opArithLocalInt(in, f, sp))
                VBS_NEXT;
            if (in.d)
                goto L_Sub;
            goto L_Add;
        L_AddStoreLocal:
            if (opAddStoreLocal(in, f, sp))
                VBS_NEXT;
            // Anything but numbers, added by the general add: stored as MoveLocal's are.
            goto L_StoreLocal;

            // ---- flow (vm_ops_flow.h) ----
            VBS_OP(Jump, opJump(in, f, ip, sp));
        L_JumpIfFalse:
            VBS_OP(JumpIfTrue, opJumpIf(in, f, ip, sp));
            VBS_OP(ForInit, VBS_ON_STACK(opForInit(in, ip)));
        L_ForNext:
            if (m_interrupt.load(std::memory_order_relaxed))
                VBS_ON_STACK(checkInterrupt());
            if (!opForNextFast(in, f, ip))
                VBS_ON_STACK(opForNext(in, f, ip));
            VBS_NEXT;
            VBS_OP(ForEachInit, VBS_ON_STACK(opForEachInit(in, ip)));
            VBS_OP(ForEachNext, VBS_ON_STACK(opForEachNext(in, ip)));
            VBS_OP(WithStore, VBS_ON_STACK(opWithStore(in, f)));
            VBS_OP(StoreResult, VBS_ON_STACK(opStoreResult(in, f)));
            VBS_OP(OnErrorResumeNext, opOnError(f, true));
            VBS_OP(OnErrorGoto0, opOnError(f, false));
            VBS_OP(Randomize, VBS_ON_STACK(opRandomize(in)));
            VBS_OP(Stop, VBS_ON_STACK(opStop(f, ip)));

            // ---- calls and members (vm_ops_calls.h, vm_calls.cpp) ----
            VBS_OP(CallGlobal, opCallGlobal(in, f, ip, sp));
            VBS_OP(CallLocal, VBS_ON_STACK(callVariable(f->base[in.a], in.b, f->fn->localNames[in.a])));
            VBS_OP(CallField, VBS_ON_STACK(callVariable(f->me->fields()[in.a], in.b, QString())));
            VBS_OP(CallBuiltin, VBS_ON_STACK(opCallBuiltin(in, f)));
            VBS_OP(CallMethod, VBS_ON_STACK(opCallMethod(in, f, ip)));
            VBS_OP(CallValue, VBS_ON_STACK(invokeOnValue(m_sp - in.a - 1, in.a, m_sp - in.a, QString())));
            VBS_OP(MemberGet, opMemberGet(in, f, ip, sp));
            VBS_OP(MemberPut, VBS_ON_FRAME(memberPut(in, false)));
            VBS_OP(MemberSet, VBS_ON_FRAME(memberPut(in, true)));
            VBS_OP(New, VBS_ON_STACK(opNew(in, f)));
            VBS_OP(NewRegExp, VBS_ON_STACK(opNewRegExp()));
        L_Return:
            m_sp = sp;
            if (popFrame())
                return;
            sp = m_sp;
            VBS_RELOAD_FRAME;
            VBS_NEXT;

            // ---- arrays (vm.cpp, vm_calls.cpp) ----
            VBS_OP(IndexPut, VBS_ON_STACK(indexPut(in, false)));
            VBS_OP(IndexSet, VBS_ON_STACK(indexPut(in, true)));
            VBS_OP(RefElement, VBS_ON_FRAME(refElement(in)));
            VBS_OP(RefInnerElement, VBS_ON_STACK(refInnerElement(in)));
            VBS_OP(Unlock, VBS_ON_STACK(unlock(in)));
            VBS_OP(DimArray, VBS_ON_STACK(dimArray(in, false)));
            VBS_OP(ReDim, VBS_ON_STACK(dimArray(in, true)));
            VBS_OP(Erase, VBS_ON_STACK(eraseArray(in)));
            VBS_OP(ClearVar, VBS_ON_STACK(vclear(*varAddr(in.b, in.a))));

            // ---- the debugger ----
        L_DebugBreak:
            // Only a debugger marks code: it may stop here, then the original runs.
            f->ip = ip;
            VBS_ON_STACK(unfused = m_debug->statementReached(inp));
            inp = &unfused;
            goto* kLabels[static_cast<int>(unfused.op)];
#undef in
#undef VBS_ON_FRAME
#undef VBS_ON_STACK
#undef VBS_OP
#undef VBS_NEXT
#undef VBS_RELOAD_FRAME
        } catch (ScriptException& ex) {
            if (f && !m_frames.empty() && &m_frames.back() == f)
                f->ip = ip;
            if (!handleError(ex, entryDepth))
                throw;
        } catch (std::bad_alloc&) {
            // A result the memory left cannot hold (a Join, a Split, a RegExp's matches of a huge
            // text, an object when memory is spent) is error 7 for the script, as a ReDim too
            // large is, not the end of the process.
            // Handled with what memory is left: its text made beforehand, its line's text only
            // when that can still be had.
            m_reserve.reset();
            ScriptException ex;
            ex.error.number = ErrOutOfMemory;
            ex.error.description = m_outOfMemoryText;
            if (f && !m_frames.empty() && &m_frames.back() == f)
                f->ip = ip;
            try {
                locate(ex.error);
            } catch (const std::bad_alloc&) {
                ex.error.lineText = QString();
            }
            if (!handleError(ex, entryDepth))
                throw ex;
        }
    }
}

} // namespace vbs
