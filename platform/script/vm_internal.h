// What the parts of the virtual machine share: the interpreter loop (vm_loop.cpp), calls and
// member access (vm_calls.cpp) and the engine's state and statements (vm.cpp).
#pragma once

#include "platform/script/errors.h"
#include "platform/script/value.h"

#include <cstddef>

namespace vbs::detail {

constexpr size_t kStackSize = 1 << 18; // VARIANT slots
constexpr size_t kMaxFrames = 8000;
constexpr size_t kSlack = 64; // room for native calls above a frame's operands

// The mark ForInit leaves in the spare bytes (wReserved1) of a counted loop's limit when the limit
// and the step are both Integer or Long, kept in all eight bytes.
constexpr WORD kIntegerBounds = 1;

// Copies a string, object or array onto the operand stack (the slow half of pushCopy).
[[gnu::noinline]] void copyResource(VARIANT* sp, const VARIANT& s);

// Numbers are copied inline; strings, objects and arrays out of line.
[[gnu::always_inline]] inline void pushCopy(VARIANT*& sp, const VARIANT& s)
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
inline void checkReplaceable(const VARIANT& dst, VARIANT& v)
{
    if ((dst.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY && dst.parray && dst.parray->cLocks) [[unlikely]] {
        vclear(v);
        throwError(ErrArrayLocked);
    }
}

// Assignment with Let: an object gives its default value.
void letValue(VARIANT& dst, VARIANT& v);
void setValue(VARIANT& dst, VARIANT& v);

// Counts the native calls into script under way (a bound against runaway recursion through hosts).
struct NativeDepth {
    int& depth;
    explicit NativeDepth(int& d) : depth(d) { ++depth; }
    ~NativeDepth() { --depth; }
};

// A value taken off the stack into a local: cleared when the operation fails half way.
struct ValueGuard {
    VARIANT& v;
    explicit ValueGuard(VARIANT& value) : v(value) {}
    ~ValueGuard() { vclear(v); }
};

// Let / Set of a value already off the stack (so that script code run by a Release or a default
// member cannot overwrite its slot).
inline void letPopped(VARIANT& dst, VARIANT& v)
{
    ValueGuard guard(v);
    letValue(dst, v);
}

inline void setPopped(VARIANT& dst, VARIANT& v)
{
    ValueGuard guard(v);
    setValue(dst, v);
}

// Reads element i (in memory order) of an array of any element type.
void readElement(SAFEARRAY* psa, ULONG i, VARIANT& out);
// The memory-order index of an element (error 9 when out of range or of the wrong rank).
long linearIndex(SAFEARRAY* psa, const VARIANT* idx, int n);

} // namespace vbs::detail
