// The operators as instructions: arithmetic, the logical operators, comparison, the additions and
// appends to a variable in place, and the fused forms of the commonest shapes ("n < 2" in an If,
// "n - 1", "s = a + b"). Each has a straight path for Integer, Long and Double operands, which own
// nothing, and falls back to the general operator of value.cpp for the rest. Included by the
// interpreter loop (vm_loop.cpp) alone, as vm_ops_stack.h says; a fused instruction whose general
// case is another instruction returns false and leaves the loop to run that one.
#pragma once

#include "platform/core/bstrappend.h"
#include "platform/script/vm.h"
#include "platform/script/vm_internal.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vbs {

namespace vm_ops_arith {

inline bool isFastInt(const VARIANT& v)
{
    return v.vt == VT_I2 || v.vt == VT_I4;
}

inline long long intOf(const VARIANT& v)
{
    return v.vt == VT_I2 ? static_cast<long long>(v.iVal) : static_cast<long long>(v.lVal);
}

inline double numberOf(const VARIANT& v)
{
    return v.vt == VT_R8 ? v.dblVal : v.vt == VT_I2 ? static_cast<double>(v.iVal) : static_cast<double>(v.lVal);
}

} // namespace vm_ops_arith

// On m_sp: a binary operator's general code, its result over the left operand; all of the
// operators with no straight path (/, ^, &, And ...).
template <Vm::BinaryFn General>
[[gnu::always_inline]] inline void Vm::opBinary()
{
    VARIANT r;
    r.vt = VT_EMPTY;
    General(r, m_sp[-2], m_sp[-1]);
    vclear(m_sp[-1]);
    --m_sp;
    vclear(m_sp[-1]);
    m_sp[-1] = r;
}

// + - *: two Integers stay an Integer while the result fits, Long while that fits, then Double.
template <class Op, Vm::BinaryFn General>
[[gnu::always_inline]] inline void Vm::opArith(VARIANT*& sp)
{
    using namespace vm_ops_arith;
    VARIANT& a = sp[-2];
    VARIANT& b = sp[-1];
    if (isFastInt(a) && isFastInt(b)) {
        long long r = Op{}(intOf(a), intOf(b));
        if (a.vt == VT_I2 && b.vt == VT_I2 && r >= -32768 && r <= 32767) {
            a.llVal = r;
        } else if (r >= INT32_MIN && r <= INT32_MAX) {
            putScalar(a, VT_I4, r);
        } else {
            a.vt = VT_R8;
            a.dblVal = static_cast<double>(r);
        }
        --sp;
        return;
    }
    if ((a.vt == VT_R8 || isFastInt(a)) && (b.vt == VT_R8 || isFastInt(b))) {
        a.dblVal = Op{}(numberOf(a), numberOf(b));
        a.vt = VT_R8;
        if (!std::isfinite(a.dblVal)) {
            m_sp = sp;
            throwError(ErrOverflow);
        }
        --sp;
        return;
    }
    m_sp = sp;
    opBinary<General>();
    sp = m_sp;
}

// \ and Mod: Integer and Long operands need no rounding; a zero divisor and the one overflow go
// the long way.
template <class Op, Vm::BinaryFn General>
[[gnu::always_inline]] inline void Vm::opIntDivide(VARIANT*& sp)
{
    using namespace vm_ops_arith;
    VARIANT& a = sp[-2];
    VARIANT& b = sp[-1];
    if (isFastInt(a) && isFastInt(b) && intOf(b) != 0 && !(intOf(b) == -1 && intOf(a) < -32767)) {
        long long r = Op{}(intOf(a), intOf(b));
        if (a.vt == VT_I2 && b.vt == VT_I2)
            a.llVal = static_cast<SHORT>(r);
        else
            putScalar(a, VT_I4, static_cast<LONG>(r));
        --sp;
        return;
    }
    m_sp = sp;
    opBinary<General>();
    sp = m_sp;
}

// On m_sp: Neg and Not.
template <Vm::UnaryFn General>
[[gnu::always_inline]] inline void Vm::opUnary()
{
    VARIANT r;
    vinit(r);
    General(r, m_sp[-1]);
    vclear(m_sp[-1]);
    m_sp[-1] = r;
}

// = <> < > <= >=, Test applied to the two integers or to the three-way result against 0. Fused
// with the conditional jump of an If (c 1), it leaves no Boolean and jumps to b when false.
template <class Test>
[[gnu::always_inline]] inline void Vm::opCompare(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp)
{
    using namespace vm_ops_arith;
    VARIANT& a = sp[-2];
    VARIANT& b = sp[-1];
    if (isFastInt(a) && isFastInt(b)) {
        // two integers: the test itself, no three-way result
        bool t = Test{}(intOf(a), intOf(b));
        if (in.c) {
            sp -= 2;
            if (!t)
                ip = f->code + in.b;
            return;
        }
        --sp;
        putScalar(a, VT_BOOL, t ? VARIANT_TRUE : VARIANT_FALSE);
        return;
    }
    m_sp = sp;
    int c = compareValues(a, b, false, in.a);
    vclear(a);
    vclear(b);
    --m_sp;
    if (in.c) {
        --m_sp;
        if (c == CmpNull || !Test{}(c, 0))
            ip = f->code + in.b;
        sp = m_sp;
        return;
    }
    if (c == CmpNull) {
        a.vt = VT_NULL;
    } else {
        a.vt = VT_BOOL;
        a.boolVal = Test{}(c, 0) ? VARIANT_TRUE : VARIANT_FALSE;
    }
    sp = m_sp;
}

// On m_sp.
[[gnu::always_inline]] inline void Vm::opIsSame()
{
    bool r = vbs::opIs(m_sp[-2], m_sp[-1]);
    vclear(m_sp[-1]);
    --m_sp;
    vclear(m_sp[-1]);
    m_sp[-1].vt = VT_BOOL;
    m_sp[-1].boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
}

// The general case of a fused instruction on a local and an Integer literal: the two operands
// pushed for the unfused instruction's code.
[[gnu::always_inline]] inline void Vm::pushLocalAndLiteral(const Instr& in, const VARIANT& local, VARIANT*& sp)
{
    pushValue(sp, local);
    putScalar(*sp++, VT_I2, static_cast<int16_t>(in.c));
}

// A local against an Integer literal by test d, jumping to b when false. Anything but an Integer
// or a Long local: false, with the two operands pushed for the comparison's own code.
[[gnu::always_inline]] inline bool Vm::opCmpLocalInt(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp)
{
    using namespace vm_ops_arith;
    const VARIANT& v = deref(f->base[in.a]);
    if (isFastInt(v)) {
        long long x = intOf(v), k = static_cast<int16_t>(in.c);
        // Which of less, equal and greater each test accepts (bits 0, 1, 2, in the order of
        // Eq .. Ge): the test is a shift, not a branch on its kind.
        static constexpr unsigned char kAccepts[] = {2, 5, 1, 4, 3, 6};
        bool t = (kAccepts[in.d] >> ((x > k) - (x < k) + 1)) & 1;
        if (!t)
            ip = f->code + in.b;
        return true;
    }
    pushLocalAndLiteral(in, v, sp);
    return false;
}

// A local plus (d 0) or minus (d 1) an Integer literal, pushed. Anything but an Integer or a Long
// local: false, with the two operands pushed for Add or Sub.
[[gnu::always_inline]] inline bool Vm::opArithLocalInt(const Instr& in, Frame* f, VARIANT*& sp)
{
    using namespace vm_ops_arith;
    const VARIANT& v = deref(f->base[in.a]);
    if (isFastInt(v)) {
        long long k = static_cast<int16_t>(in.c);
        long long r = in.d ? intOf(v) - k : intOf(v) + k;
        if (v.vt == VT_I2 && r >= -32768 && r <= 32767) {
            putScalar(*sp, VT_I2, r);
        } else if (r >= INT32_MIN && r <= INT32_MAX) {
            putScalar(*sp, VT_I4, r);
        } else {
            sp->vt = VT_R8;
            sp->dblVal = static_cast<double>(r);
        }
        ++sp;
        return true;
    }
    pushLocalAndLiteral(in, v, sp);
    return false;
}

// Local a = the sum of the two values on the stack. Numbers by the rules of +, straight into the
// variable; anything else (and an overflow) is added by the general add and left on the stack:
// false, and the loop stores it as a StoreLocal.
[[gnu::always_inline]] inline bool Vm::opAddStoreLocal(const Instr& in, Frame* f, VARIANT*& sp)
{
    using namespace vm_ops_arith;
    VARIANT& a = sp[-2];
    VARIANT& b = sp[-1];
    VARIANT& dst = derefMut(f->base[in.a]);
    if (!ownsResource(dst.vt)) {
        if (isFastInt(a) && isFastInt(b)) {
            long long r = intOf(a) + intOf(b);
            if (a.vt == VT_I2 && b.vt == VT_I2 && r >= -32768 && r <= 32767)
                putScalar(dst, VT_I2, r);
            else if (r >= INT32_MIN && r <= INT32_MAX)
                putScalar(dst, VT_I4, r);
            else
                putScalar(dst, VT_R8, std::bit_cast<long long>(static_cast<double>(r)));
            sp -= 2;
            return true;
        }
        if ((a.vt == VT_R8 || isFastInt(a)) && (b.vt == VT_R8 || isFastInt(b))) {
            double r = numberOf(a) + numberOf(b);
            if (std::isfinite(r)) {
                putScalar(dst, VT_R8, std::bit_cast<long long>(r));
                sp -= 2;
                return true;
            }
        }
    }
    m_sp = sp;
    opBinary<opAdd>();
    sp = m_sp;
    return false;
}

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

// x = x + value (AddLocal, AddGlobal) into dst: the added value where it is, in a global (c 2), a
// local (1), a constant (3) or popped off the stack (0). The fast cases add numbers, which own
// nothing, so a popped operand is simply dropped; the general add finds it back on the stack.
[[gnu::always_inline]] inline void Vm::opAddInPlace(const Instr& in, Frame* f, VARIANT*& sp, VARIANT& dst)
{
    using namespace vm_ops_arith;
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
    // A Long onto a running total that has grown past a Long, the step of every long sum, on a
    // straight path of its own.
    if (dst.vt == VT_R8 && v.vt == VT_I4) [[likely]] {
        double r = dst.dblVal + v.lVal;
        if (!std::isfinite(r)) [[unlikely]]
            goto general; // the general add raises the overflow
        dst.dblVal = r;
        return;
    }
    if (dst.vt == VT_R8) {
        double x;
        if (v.vt == VT_R8)
            x = v.dblVal;
        else if (v.vt == VT_I2)
            x = v.iVal;
        else
            goto general;
        double r = dst.dblVal + x;
        if (!std::isfinite(r)) [[unlikely]]
            goto general; // the general add raises the overflow
        dst.dblVal = r;
    } else if (isFastInt(dst) && isFastInt(v)) {
        long long r = intOf(dst) + intOf(v);
        if (dst.vt == VT_I2 && v.vt == VT_I2 && r >= -32768 && r <= 32767) {
            dst.llVal = r;
        } else if (r >= INT32_MIN && r <= INT32_MAX) {
            putScalar(dst, VT_I4, r);
        } else {
            dst.vt = VT_R8;
            dst.dblVal = static_cast<double>(r);
        }
    } else if (isFastInt(dst) && v.vt == VT_R8) {
        double r = numberOf(dst) + v.dblVal;
        if (!std::isfinite(r)) [[unlikely]]
            goto general;
        dst.vt = VT_R8;
        dst.dblVal = r;
    } else {
        goto general;
    }
    return;
general:
    if (in.c == 0)
        ++sp; // the popped operand, still in its slot, back for the general add
    m_sp = sp;
    {
        VARIANT popped;
        const VARIANT& operand = *inPlaceOperand(in, *f, m_sp, popped);
        detail::ValueGuard guard(popped);
        VARIANT r;
        r.vt = VT_EMPTY;
        opAdd(r, dst, operand);
        detail::letPopped(dst, r);
    }
    sp = m_sp;
}

// On m_sp: x = x & value (ConcatLocal, ConcatGlobal), the value as for opAddInPlace.
[[gnu::always_inline]] inline void Vm::opConcatInPlace(const Instr& in, Frame* f)
{
    VARIANT popped;
    const VARIANT* src = inPlaceOperand(in, *f, m_sp, popped);
    detail::ValueGuard guard(popped);
    VARIANT& dst = in.op == OpCode::ConcatLocal ? derefMut(f->base[in.a]) : derefMut(m_globals[in.a].value);
    if (dst.vt == VT_BSTR && src->vt == VT_BSTR && src->bstrVal != dst.bstrVal) {
        // Text onto a variable's own text: appended in its block, which the allocator mostly
        // grows in place, rather than copied whole each time.
        UINT added = SysStringLen(src->bstrVal);
        if (size_t(SysStringLen(dst.bstrVal)) + added > kMaxStringLength
            || !BstrAppend(&dst.bstrVal, src->bstrVal, added)) [[unlikely]]
            throwError(ErrOutOfString);
    } else {
        VARIANT r;
        r.vt = VT_EMPTY;
        opConcat(r, dst, *src);
        if (dst.vt == VT_BSTR) {
            // Text grown into text (the result is text or Null): nothing to convert, no array to
            // mind, so the old text goes straight.
            SysFreeString(dst.bstrVal);
            dst = r;
        } else {
            detail::letPopped(dst, r);
        }
    }
}

} // namespace vbs
