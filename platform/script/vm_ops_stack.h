// The instructions that move values between the operand stack and the variables: a value pushed,
// a local, global or field read, assigned (Let, Set) or lent by reference, Me, and a local moved
// to another. Included by the interpreter loop (vm_loop.cpp) alone: each is inlined into its
// dispatch and works on the loop's registers (the current frame f, the instruction pointer ip,
// the stack top sp), which it takes by reference where it moves them. One that works on m_sp
// instead has no sp parameter: the loop writes sp to m_sp before it and reads it back after.
#pragma once

#include "platform/script/objects.h"
#include "platform/script/vm.h"
#include "platform/script/vm_internal.h"

namespace vbs {

// Numbers are copied inline; strings, objects and arrays out of line, with m_sp right for a throw.
[[gnu::always_inline]] inline void Vm::pushValue(VARIANT*& sp, const VARIANT& value)
{
    if (!ownsResource(value.vt)) {
        copyBits(*sp, value);
    } else {
        m_sp = sp;
        detail::copyResource(sp, value);
        sp = m_sp;
    }
    ++sp;
}

// Empty and Null, whose type is all they are.
[[gnu::always_inline]] inline void Vm::pushType(VARIANT*& sp, VARTYPE vt)
{
    sp->vt = vt;
    ++sp;
}

[[gnu::always_inline]] inline void Vm::opPushNothing(VARIANT*& sp)
{
    sp->vt = VT_DISPATCH;
    sp->pdispVal = nullptr;
    ++sp;
}

// An omitted argument.
[[gnu::always_inline]] inline void Vm::opPushMissing(VARIANT*& sp)
{
    sp->vt = VT_ERROR;
    sp->scode = DISP_E_PARAMNOTFOUND;
    ++sp;
}

[[gnu::always_inline]] inline void Vm::opPop(VARIANT*& sp)
{
    VARIANT v = *--sp;
    sp->vt = VT_EMPTY;
    if (ownsResource(v.vt)) {
        m_sp = sp;
        vclear(v);
        sp = m_sp;
    }
}

[[gnu::always_inline]] inline void Vm::opStoreLocal(const Instr& in, Frame* f, VARIANT*& sp)
{
    VARIANT& top = *--sp;
    VARIANT& dst = derefMut(f->base[in.a]);
    if (isPlainScalar(top.vt) && !ownsResource(dst.vt)) {
        copyScalar(dst, top);
        top.vt = VT_EMPTY;
        return;
    }
    VARIANT v = top;
    top.vt = VT_EMPTY;
    if (!ownsResource(v.vt) && !ownsResource(dst.vt) && v.vt != VT_DISPATCH) {
        dst = v;
    } else {
        m_sp = sp;
        detail::letPopped(dst, v);
        sp = m_sp;
    }
}

// On m_sp: a Set into the variable that dst names.
[[gnu::always_inline]] inline void Vm::opSetTo(VARIANT& dst)
{
    VARIANT v = *--m_sp;
    m_sp->vt = VT_EMPTY;
    detail::setPopped(derefMut(dst), v);
}

[[gnu::always_inline]] inline void Vm::opRefLocal(const Instr& in, Frame* f, VARIANT*& sp)
{
    sp->vt = VT_BYREF | VT_VARIANT;
    sp->pvarVal = &derefMut(f->base[in.a]);
    ++sp;
}

// A local moved to another: numbers in place; false for anything else, which the loop pushes
// and stores as a StoreLocal (the value is pushed here).
[[gnu::always_inline]] inline bool Vm::opMoveLocal(const Instr& in, Frame* f, VARIANT*& sp)
{
    const VARIANT& src = deref(f->base[in.b]);
    VARIANT& dst = derefMut(f->base[in.a]);
    if (isPlainScalar(src.vt) && !ownsResource(dst.vt)) {
        copyScalar(dst, src);
        return true;
    }
    // Strings, objects, arrays: the load and the store of the general code.
    pushValue(sp, src);
    return false;
}

[[gnu::always_inline]] inline void Vm::opLoadGlobal(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp)
{
    GlobalSlot& g = m_globals[in.a];
    if (g.kind == GlobalKind::Var) {
        pushValue(sp, deref(g.value));
    } else {
        f->ip = ip;
        m_sp = sp;
        loadGlobal(in.a, nullptr);
        sp = m_sp;
        f = &m_frames.back();
        ip = f->ip;
    }
}

[[gnu::always_inline]] inline void Vm::opStoreGlobal(const Instr& in, VARIANT*& sp)
{
    VARIANT& top = *--sp;
    GlobalSlot& g = m_globals[in.a];
    if (g.kind == GlobalKind::Var && isPlainScalar(top.vt) && !ownsResource(g.value.vt)
        && g.value.vt != (VT_BYREF | VT_VARIANT)) {
        copyScalar(g.value, top);
        top.vt = VT_EMPTY;
        return;
    }
    VARIANT v = top;
    top.vt = VT_EMPTY;
    if (g.kind == GlobalKind::Var && !ownsResource(v.vt) && !ownsResource(g.value.vt) && v.vt != VT_DISPATCH
        && g.value.vt != (VT_BYREF | VT_VARIANT)) {
        g.value = v;
    } else {
        m_sp = sp;
        detail::ValueGuard guard(v);
        storeGlobal(in.a, v, false);
        sp = m_sp;
    }
}

// On m_sp.
[[gnu::always_inline]] inline void Vm::opSetGlobal(const Instr& in)
{
    VARIANT v = *--m_sp;
    m_sp->vt = VT_EMPTY;
    detail::ValueGuard guard(v);
    storeGlobal(in.a, v, true);
}

// On m_sp: a name not yet known becomes a variable (unless Option Explicit forbids it); a name
// that is no variable is lent by value.
[[gnu::always_inline]] inline void Vm::opRefGlobal(const Instr& in, Frame*& f, const Instr*& ip)
{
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
        f = &m_frames.back();
        ip = f->ip;
    }
}

// On m_sp: a Let into a field of Me.
[[gnu::always_inline]] inline void Vm::opStoreField(const Instr& in, Frame* f)
{
    VARIANT v = *--m_sp;
    m_sp->vt = VT_EMPTY;
    detail::letPopped(derefMut(f->me->fields()[in.a]), v);
}

[[gnu::always_inline]] inline void Vm::opRefField(const Instr& in, Frame* f)
{
    m_sp->vt = VT_BYREF | VT_VARIANT;
    m_sp->pvarVal = &derefMut(f->me->fields()[in.a]);
    ++m_sp;
}

[[gnu::always_inline]] inline void Vm::opLoadMe(Frame* f, VARIANT*& sp)
{
    sp->vt = VT_EMPTY;
    setDispatch(*sp, f->me);
    ++sp;
}

} // namespace vbs
