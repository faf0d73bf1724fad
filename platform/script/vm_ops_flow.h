// The instructions that steer: jumps, the steps of counted and For Each loops, With, On Error,
// Randomize and Stop. Included by the interpreter loop (vm_loop.cpp) alone, as vm_ops_stack.h
// says. A backward jump looks at the interrupt, so that a running loop can be stopped.
#pragma once

#include "platform/script/debugger.h"
#include "platform/script/vm.h"
#include "platform/script/vm_internal.h"

#include <chrono>
#include <cstring>

namespace vbs {

[[gnu::always_inline]] inline void Vm::opJump(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp)
{
    if (m_interrupt.load(std::memory_order_relaxed) && in.a <= ip - f->code - 1) {
        m_sp = sp;
        checkInterrupt();
        sp = m_sp;
    }
    ip = f->code + in.a;
}

// JumpIfFalse and JumpIfTrue: pops the condition.
[[gnu::always_inline]] inline void Vm::opJumpIf(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp)
{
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
    if (v == (in.op == OpCode::JumpIfTrue))
        opJump(in, f, ip, sp);
}

// On m_sp: a counted loop's start, into the body (past the jump that leaves it) unless it runs
// no turn.
[[gnu::always_inline]] inline void Vm::opForInit(const Instr& in, const Instr*& ip)
{
    if (forInit(in))
        ++ip;
}

// The common loop: an Integer or Long counter, limit and step. ForInit keeps the limit and step of
// such a loop in all eight bytes and marks the limit, so that they are read without asking their
// types. Going on takes the jump that follows, by its distance (b) from there. Any other loop, and
// a counter that leaves a Long: false, for opForNext.
[[gnu::always_inline]] inline bool Vm::opForNextFast(const Instr& in, Frame* f, const Instr*& ip)
{
    const VARIANT* hidden = &f->base[in.b]; // the limit, the step, the counter
    if (hidden[0].wReserved1 != detail::kIntegerBounds)
        return false;
    VARIANT* c = hidden[2].pvarVal;
    long long step = hidden[1].llVal;
    long long v;
    if (c->vt == VT_I4) [[likely]] {
        // A Long counter (any loop past 32767 turns) stays a Long while it fits.
        v = c->lVal + step;
        if (v != static_cast<int32_t>(v)) [[unlikely]]
            return false;
        c->llVal = v;
    } else if (c->vt == VT_I2) {
        // Integer plus Integer stays an Integer while it fits, as + gives.
        v = c->iVal + step;
        if (v != static_cast<int32_t>(v)) [[unlikely]]
            return false;
        bool narrow = hidden[1].vt == VT_I2 && v == static_cast<int16_t>(v);
        putScalar(*c, narrow ? VT_I2 : VT_I4, v);
    } else {
        return false;
    }
    long long limit = hidden[0].llVal;
    if (step >= 0) [[likely]] {
        if (v <= limit) [[likely]] {
            ip += ip->b;
            return true;
        }
    } else if (v >= limit) {
        ip += ip->b;
        return true;
    }
    ++ip;
    return true;
}

// On m_sp: the other loops. Going on takes the jump that follows at once; finishing steps over it.
[[gnu::always_inline]] inline void Vm::opForNext(const Instr& in, Frame* f, const Instr*& ip)
{
    if (forNext(in))
        ip = f->code + ip->a;
    else
        ++ip;
}

// On m_sp: a For Each's start, into the body unless the collection is empty.
[[gnu::always_inline]] inline void Vm::opForEachInit(const Instr& in, const Instr*& ip)
{
    if (forEachInit(in))
        ++ip;
}

// On m_sp: the next element, or past the jump back when there is none.
[[gnu::always_inline]] inline void Vm::opForEachNext(const Instr& in, const Instr*& ip)
{
    if (m_interrupt.load(std::memory_order_relaxed))
        checkInterrupt();
    if (!forEachNext(in))
        ++ip;
}

// On m_sp: the With object into its hidden local.
[[gnu::always_inline]] inline void Vm::opWithStore(const Instr& in, Frame* f)
{
    VARIANT v = *--m_sp;
    m_sp->vt = VT_EMPTY;
    if (deref(v).vt != VT_DISPATCH && deref(v).vt != VT_UNKNOWN) {
        vclear(v);
        throwError(ErrObjectRequired);
    }
    vmove(f->base[in.a], v);
}

// On m_sp: the value of Eval's text. An object is handed over as the object, not as its default
// member.
[[gnu::always_inline]] inline void Vm::opStoreResult(const Instr& in, Frame* f)
{
    VARIANT v = *--m_sp;
    m_sp->vt = VT_EMPTY;
    vmove(f->base[in.a], v);
}

[[gnu::always_inline]] inline void Vm::opOnError(Frame* f, bool resumeNext)
{
    f->resumeNext = resumeNext;
    err.clear();
}

// On m_sp.
[[gnu::always_inline]] inline void Vm::opRandomize(const Instr& in)
{
    double seed;
    if (in.a) {
        --m_sp;
        seed = toDouble(*m_sp);
        vclear(*m_sp);
    } else {
        seed = static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() % 16777216);
    }
    // The seed keeps the middle bits of the number, as Randomize does.
    quint64 bits;
    std::memcpy(&bits, &seed, sizeof bits);
    quint32 mixed = static_cast<quint32>(bits >> 32);
    mixed ^= mixed >> 16;
    rndSeed = (rndSeed & 0xFF) | ((mixed & 0xFFFF) << 8);
}

// On m_sp: a debugger, when there is one, stops here.
[[gnu::always_inline]] inline void Vm::opStop(Frame* f, const Instr* ip)
{
    if (m_debug) {
        f->ip = ip;
        m_debug->stopStatement();
    }
}

} // namespace vbs
