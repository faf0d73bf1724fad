// The one list of the engine's instructions. The dispatcher (vm_loop.cpp) and the disassembler
// (disasm.cpp) are both generated from it, so they can never disagree.
//
// X(name, operands) where operands tells the disassembler how to show a, b and c:
//   N none, A a, AB a and b, ABC a, b and c, ABCD and d, J a is a jump target, K a is a constant,
//   S a is a name, G a is a global slot, L a is a local slot.
#pragma once

#define VBS_OPCODES(X)                                                                                                 \
    X(Nop, N)                                                                                                          \
    X(PushEmpty, N)                                                                                                    \
    X(PushNull, N)                                                                                                     \
    X(PushNothing, N)                                                                                                  \
    X(PushMissing, N) /* an omitted argument */                                                                        \
    X(PushInt, A) /* Integer a */                                                                                      \
    X(PushLong, A) /* Long a */                                                                                        \
    X(PushBool, A)                                                                                                     \
    X(PushConst, K) /* a copy of constant a */                                                                         \
    X(Pop, N)                                                                                                          \
    X(LoadLocal, L)                                                                                                    \
    X(StoreLocal, L) /* pops into local a (Let) */                                                                     \
    X(SetLocal, L) /* pops an object into local a (Set) */                                                             \
    X(RefLocal, L) /* pushes a reference to local a (ByRef argument) */                                                \
    X(LoadGlobal, G)                                                                                                   \
    X(StoreGlobal, G)                                                                                                  \
    X(SetGlobal, G)                                                                                                    \
    X(RefGlobal, G)                                                                                                    \
    X(LoadField, A) /* field a of Me */                                                                                \
    X(StoreField, A)                                                                                                   \
    X(SetField, A)                                                                                                     \
    X(RefField, A)                                                                                                     \
    X(LoadMe, N)                                                                                                       \
    X(AddLocal, ABC) /* x = x + value: adds to local a in place the popped value (c 0), */                             \
    X(AddGlobal, ABC) /* or local b (c 1), global b (c 2) or constant b (c 3) */                                       \
    X(ConcatLocal, ABC) /* x = x & value, the value as for AddLocal */                                                 \
    X(ConcatGlobal, ABC)                                                                                               \
    X(ConcatName, ABC) /* ConcatGlobal to a global not known as a variable when compiled */                            \
    X(Add, N)                                                                                                          \
    X(Sub, N)                                                                                                          \
    X(Mul, N)                                                                                                          \
    X(Div, N)                                                                                                          \
    X(IntDiv, N)                                                                                                       \
    X(Mod, N)                                                                                                          \
    X(Pow, N)                                                                                                          \
    X(Concat, N)                                                                                                       \
    X(Neg, N)                                                                                                          \
    X(Not, N)                                                                                                          \
    X(And, N)                                                                                                          \
    X(Or, N)                                                                                                           \
    X(Xor, N)                                                                                                          \
    X(Eqv, N)                                                                                                          \
    X(Imp, N)                                                                                                          \
    X(Eq, ABC) /* a: 1 left operand is a literal, 2 right; c 1: jump to b if false */                                  \
    X(Ne, ABC)                                                                                                         \
    X(Lt, ABC)                                                                                                         \
    X(Gt, ABC)                                                                                                         \
    X(Le, ABC)                                                                                                         \
    X(Ge, ABC)                                                                                                         \
    X(Is, N)                                                                                                           \
    X(CmpLocalInt, ABCD) /* local a against Integer c (as int16) by test d (Eq + d): jumps to b */                     \
    /* when false; the If of "n < 2" in one instruction */                                                             \
    X(ArithLocalInt, ABCD) /* pushes local a + (d 0) or - (d 1) Integer c (as int16) */                                \
    X(MoveLocal, AB) /* local a = local b (Let) */                                                                     \
    X(AddStoreLocal, L) /* local a = the sum of the two values on the stack (Add, StoreLocal) */                       \
    X(Jump, J) /* to a; the one after a ForNext holds it in b as a distance too */                                     \
    X(JumpIfFalse, J) /* pops the condition */                                                                         \
    X(JumpIfTrue, J)                                                                                                   \
    X(CallGlobal, AB) /* global a with b arguments: procedure, array element or default */                             \
    X(CallLocal, AB) /* local a indexed / called with b arguments */                                                   \
    X(CallField, AB)                                                                                                   \
    X(CallBuiltin, AB) /* library function a with b arguments */                                                       \
    X(CallMethod, AB) /* member a of Me's class with b arguments */                                                    \
    X(CallValue, A) /* the value below a arguments, indexed or called */                                               \
    X(MemberGet, ABC) /* object below b arguments: member named a, c is its cache */                                   \
    X(MemberPut, ABC) /* object, b arguments, value: property Let */                                                   \
    X(MemberSet, ABC) /* as MemberPut with Set */                                                                      \
    X(IndexPut, ABC) /* variable a (storage c) element with b indexes = value */                                       \
    X(IndexSet, ABC)                                                                                                   \
    X(RefElement, ABC) /* ByRef array element: variable a (storage c & 15) with c >> 4 indexes; */                     \
    /* the array stays locked by hidden local b until Unlock */                                                        \
    X(RefInnerElement, AB) /* element, a indexes, of the array in the element below; lock in b */                      \
    X(Unlock, AB) /* after the call: releases the locks in hidden locals a .. a + b - 1 */                             \
    X(New, A) /* an instance of class a */                                                                             \
    X(NewRegExp, N) /* the built-in RegExp (over a class of the script with its name) */                               \
    X(Return, N)                                                                                                       \
    X(ForInit, ABC) /* counter a (storage c), hidden slots b .. b+2; jumps past on none */                             \
    X(ForNext, ABC) /* adds the step and jumps back while in range */                                                  \
    X(ForEachInit, ABC) /* collection on the stack; enumerator in hidden slot b */                                     \
    X(ForEachNext, ABC) /* next element into a (storage c), or jump to the exit */                                     \
    X(WithStore, L) /* pops the With object into hidden local a */                                                     \
    X(StoreResult, L) /* pops an expression's value into local a as it is */                                           \
    X(OnErrorResumeNext, N)                                                                                            \
    X(OnErrorGoto0, N)                                                                                                 \
    X(DimArray, ABC) /* variable a (storage c) gets a fixed array of b dimensions */                                   \
    X(ReDim, ABC) /* same, dynamic; c bit 4 Preserve */                                                                \
    X(Erase, AB) /* variable a (storage b) */                                                                          \
    X(ClearVar, AB) /* variable a (storage b) back to Empty */                                                         \
    X(Randomize, A) /* a: 1 a seed is on the stack */                                                                  \
    X(Stop, N)                                                                                                         \
    X(DebugBreak, N) /* a statement a debugger watches: asks it, then runs the original */

namespace vbs {

enum class OpCode : unsigned char {
#define VBS_ENUM(name, kind) name,
    VBS_OPCODES(VBS_ENUM)
#undef VBS_ENUM
        Count_
};

// Storage kinds of a variable operand (the c of IndexPut, ForInit ...).
enum Storage : int { StLocal = 0, StGlobal = 1, StField = 2 };

} // namespace vbs
