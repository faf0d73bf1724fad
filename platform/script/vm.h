// The virtual machine: global state of one engine and the interpreter loop.
#pragma once

#include "platform/script/errors.h"
#include "platform/script/program.h"

#include <QHash>
#include <atomic>
#include <memory>
#include <functional>
#include <random>

namespace vbs {

class ScriptObject;
class ErrObject;
class ScriptHost;
class Debugger;

struct Frame {
    Function* fn;
    const Instr* ip;
    const Instr* code; // fn's code: the base of its jumps, one load away
    VARIANT* base; // first local
    VARIANT* stackBase; // first operand slot
    VARIANT* resultSlot; // where the caller wants the result
    ScriptObject* me;
    bool resumeNext;
    bool entry; // started by a native call: the loop returns when it ends
    bool discard; // the caller wants no result (property assignment)
};

// The call frames: storage reserved once, so that a call is a few stores (no capacity check
// out of line, and frames never move).
class FrameStack {
public:
    // Room for n frames, of which `limit` may be used before full() holds.
    void reserve(size_t n, size_t limit)
    {
        m_frames.reset(new Frame[n]);
        m_top = m_frames.get();
        m_limit = m_top + limit;
    }
    bool full() const { return m_top >= m_limit; }
    bool empty() const { return m_top == m_frames.get(); }
    size_t size() const { return static_cast<size_t>(m_top - m_frames.get()); }
    Frame& back() { return m_top[-1]; }
    const Frame& back() const { return m_top[-1]; }
    Frame& at(size_t i) { return m_frames[i]; }
    const Frame& at(size_t i) const { return m_frames[i]; }
    // The caller checks the depth against the reserve first (error 28).
    void push_back(const Frame& f) { *m_top++ = f; }
    Frame* push(const Frame& f)
    {
        *m_top = f;
        return m_top++;
    }
    void pop_back() { --m_top; }

private:
    std::unique_ptr<Frame[]> m_frames;
    Frame* m_top = nullptr;
    Frame* m_limit = nullptr;
};

// What Err holds.
struct ErrState {
    int number = 0;
    QString description;
    QString source;
    QString helpFile;
    int helpContext = 0;
    void clear() { *this = ErrState(); }
};

struct NamedItem {
    QString name;
    IDispatch* obj = nullptr; // held
    bool globalMembers = false;
};

// Global slots in fixed chunks: addresses stay put as slots are added (by-reference arguments
// point into them), and a table of their addresses makes indexing one load.
class GlobalTable {
public:
    GlobalSlot& operator[](size_t i) { return *m_slots[i]; }
    const GlobalSlot& operator[](size_t i) const { return *m_slots[i]; }
    size_t size() const { return m_slots.size(); }
    GlobalSlot& emplace_back()
    {
        size_t n = m_slots.size();
        if ((n >> kShift) >= m_chunks.size())
            m_chunks.push_back(std::make_unique<GlobalSlot[]>(kMask + 1));
        GlobalSlot* slot = &m_chunks[n >> kShift][n & kMask];
        m_slots.push_back(slot);
        return *slot;
    }
    template <class F>
    void forEach(F f)
    {
        for (GlobalSlot* slot : m_slots)
            f(*slot);
    }

private:
    static constexpr size_t kShift = 6;
    static constexpr size_t kMask = (1u << kShift) - 1;
    std::vector<std::unique_ptr<GlobalSlot[]>> m_chunks;
    std::vector<GlobalSlot*> m_slots;
};

class Vm;
using BuiltinFn = void (*)(Vm& vm, VARIANT* args, int argc, VARIANT& result);

struct Builtin {
    const char* name;
    BuiltinFn fn;
    int minArgs;
    int maxArgs;
    bool byRef = false; // variables go by reference: UBound sees the array itself, not a copy
};

// The library function that raises the error number it is given when it runs (about a name
// when it is given one).
inline constexpr char kRaiseAtRunName[] = "]raise";
// The one that gives the script's global object: Me outside a class.
inline constexpr char kGlobalMeName[] = "]me";
// Marks a For's hidden slot (the argument) as a loop never started: its Next then fails.
inline constexpr char kLoopSkipName[] = "]loopskip";
// Library functions and constants (runtime*.cpp); looked up by lower-case name at compile time.
const Builtin* findBuiltin(const QString& name, int* index = nullptr);
const Builtin& builtinAt(int index);
bool findBuiltinConstant(const QString& name, VARIANT& value);

class Vm {
public:
    Vm();
    ~Vm();

    // ---- compiling and running text ----
    // Compiles and runs top-level code; throws ScriptException.
    void runText(const QString& text, quint64 cookie, int startLine, bool global = true);
    // Evaluates an expression in the scope of the innermost frame (or globally); with
    // `keepObject` an object comes back as the object (Eval), else as its default value.
    void evalText(const QString& text, VARIANT& result, bool useCallerScope, bool keepObject = false);
    // The same in the scope of a given frame (null: globally).
    void evalInFrame(const QString& text, VARIANT& result, Frame* caller, bool keepObject = false);
    void executeText(const QString& text, bool global);
    // Forgets a module whose code has run and that declared nothing still reachable.
    void dropModule(Module& m);

    // ---- globals ----
    int globalSlot(const QString& name, bool create);
    GlobalSlot& global(int i) { return m_globals[i]; }
    int globalCount() const { return static_cast<int>(m_globals.size()); }
    void addNamedItem(const QString& name, IDispatch* obj, bool globalMembers);
    // Option Explicit of the code that runs now (each text has its own).
    bool optionExplicit() const { return !m_frames.empty() && m_frames.back().fn->module->optionExplicit; }

    // ---- calls from native code into script ----
    void callFunction(Function* fn, ScriptObject* me, const VARIANT* args, int argc, VARIANT* result);
    // Calls a member of a script object (Invoke on it).
    void invokeScriptMember(ScriptObject* obj, int member, WORD flags, VARIANT* args, int argc, VARIANT* result,
                            bool fromInside);
    ScriptObject* newObject(ClassInfo* cls);
    void terminateObject(ScriptObject* obj);
    // Deletes an object whose last reference went. The objects that die with it (held in its
    // fields) are deleted after it in a loop, not inside its deletion: a chain of 200 000 objects
    // would otherwise take as many nested calls.
    void destroyObject(ScriptObject* obj);

    // ---- state the library uses ----
    ErrState err;
    ErrObject* errObject();
    ScriptHost* host = nullptr;
    IDispatch* globalObject = nullptr; // the script's global names as an object (not held)
    std::mt19937 rng;
    float lastRnd = 0;
    quint32 rndSeed = 0x50000;
    void interrupt() { m_interrupt.store(true); }
    Frame* currentFrame() { return m_frames.empty() ? nullptr : &m_frames.back(); }
    const std::vector<NamedItem>& items() const { return m_items; }
    std::vector<std::unique_ptr<Module>>& modules() { return m_modules; }
    // Fills in line, column and source line of an error raised at the current instruction.
    void locate(ScriptError& e) const;
    QString disassemble(const Function& fn) const;

private:
    friend class Compiler;
    friend class Debugger;
    void execute(size_t entryDepth);
    void pushFrame(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot, ScriptObject* me, bool entry);
    // pushFrame as the interpreter loop takes it inline (vm_loop.cpp only), and the frame's end.
    Frame* enterFrame(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot, ScriptObject* me, bool entry);
    Frame* enterFrameFast(Function* fn, VARIANT* args, int argc, VARIANT* resultSlot, ScriptObject* me, bool entry);
    void enterFrameSlow(Function* fn, VARIANT* args, int argc);
    bool popFrame(); // true when the frame was an entry frame (started by a native call)
    bool handleError(ScriptException& ex, size_t entryDepth);
    void checkInterrupt();

    // The instructions' code, inlined into the loop by family (vm_ops_*.h, which say how they
    // take the loop's registers).
    using BinaryFn = void (*)(VARIANT& r, const VARIANT& a, const VARIANT& b);
    using UnaryFn = void (*)(VARIANT& r, const VARIANT& a);
    // values and variables (vm_ops_stack.h)
    void pushValue(VARIANT*& sp, const VARIANT& value);
    void pushType(VARIANT*& sp, VARTYPE vt);
    void opPushNothing(VARIANT*& sp);
    void opPushMissing(VARIANT*& sp);
    void opPop(VARIANT*& sp);
    void opStoreLocal(const Instr& in, Frame* f, VARIANT*& sp);
    void opSetTo(VARIANT& dst);
    void opRefLocal(const Instr& in, Frame* f, VARIANT*& sp);
    bool opMoveLocal(const Instr& in, Frame* f, VARIANT*& sp);
    void opLoadGlobal(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp);
    void opStoreGlobal(const Instr& in, VARIANT*& sp);
    void opSetGlobal(const Instr& in);
    void opRefGlobal(const Instr& in, Frame*& f, const Instr*& ip);
    void opStoreField(const Instr& in, Frame* f);
    void opRefField(const Instr& in, Frame* f);
    void opLoadMe(Frame* f, VARIANT*& sp);
    // operators (vm_ops_arith.h)
    template <class Op, BinaryFn General>
    void opArith(VARIANT*& sp);
    template <BinaryFn General>
    void opBinary();
    template <class Op, BinaryFn General>
    void opIntDivide(VARIANT*& sp);
    template <UnaryFn General>
    void opUnary();
    template <class Test>
    void opCompare(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp);
    void opIsSame();
    void pushLocalAndLiteral(const Instr& in, const VARIANT& local, VARIANT*& sp);
    bool opCmpLocalInt(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp);
    bool opArithLocalInt(const Instr& in, Frame* f, VARIANT*& sp);
    bool opAddStoreLocal(const Instr& in, Frame* f, VARIANT*& sp);
    void opAddInPlace(const Instr& in, Frame* f, VARIANT*& sp, VARIANT& dst);
    void opConcatInPlace(const Instr& in, Frame* f);
    // flow (vm_ops_flow.h)
    void opJump(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp);
    void opJumpIf(const Instr& in, Frame* f, const Instr*& ip, VARIANT*& sp);
    void opForInit(const Instr& in, const Instr*& ip);
    bool opForNextFast(const Instr& in, Frame* f, const Instr*& ip);
    void opForNext(const Instr& in, Frame* f, const Instr*& ip);
    void opForEachInit(const Instr& in, const Instr*& ip);
    void opForEachNext(const Instr& in, const Instr*& ip);
    void opWithStore(const Instr& in, Frame* f);
    void opStoreResult(const Instr& in, Frame* f);
    void opOnError(Frame* f, bool resumeNext);
    void opRandomize(const Instr& in);
    void opStop(Frame* f, const Instr* ip);
    // calls and members (vm_ops_calls.h)
    void opCallGlobal(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp);
    void opCallBuiltin(const Instr& in, Frame*& f);
    void opCallMethod(const Instr& in, Frame*& f, const Instr*& ip);
    void opMemberGet(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp);
    void opNew(const Instr& in, Frame*& f);
    void opNewRegExp();

    // instruction helpers: variables and statements (vm.cpp), calls and members (vm_calls.cpp)
    VARIANT* varAddr(int storage, int index);
    const VARIANT* inPlaceOperand(const Instr& in, const Frame& f, VARIANT*& sp, VARIANT& popped);
    void loadGlobal(int slot, VARIANT* out);
    void storeGlobal(int slot, VARIANT& value, bool isSet);
    void callGlobal(int slot, int argc);
    void callVariable(VARIANT& var, int argc, const QString& name);
    void memberGet(const Instr& in);
    DISPID cachedDispid(Module& mod, MemberCache& c, IDispatch* d, const QString& name);
    void releaseMemberCaches();
    void memberPut(const Instr& in, bool isSet);
    void indexPut(const Instr& in, bool isSet);
    void refElement(const Instr& in);
    void refInnerElement(const Instr& in);
    void unlock(const Instr& in);
    void releaseLocks(Frame& f);
    void callMethodOfMe(int member, int argc);
    bool resolveHostName(int slot);
    // ConcatName: an append to a global that was not yet a variable when the code was compiled.
    // Makes it one and appends in place, or reads, joins and stores as the general code does.
    void concatToName(const Instr& in);
    bool forInit(const Instr& in);
    bool forNext(const Instr& in);
    bool forEachInit(const Instr& in);
    bool forEachNext(const Instr& in);
    void dimArray(const Instr& in, bool redim);
    void eraseArray(const Instr& in);
    void invokeOnValue(VARIANT* target, int argc, VARIANT* args, const QString& name);

    GlobalTable m_globals;
    QHash<QString, int> m_globalIndex; // lower-case name -> slot (compile time only)
    std::vector<NamedItem> m_items;
    std::vector<std::unique_ptr<Module>> m_modules;
    std::vector<Module*> m_cacheHolders; // modules whose member caches hold host objects
    FrameStack m_frames;
    VARIANT* m_stack = nullptr;
    VARIANT* m_stackEnd = nullptr;
    VARIANT* m_sp = nullptr;
    std::atomic<bool> m_interrupt{false};
    std::atomic<bool> m_pause{false}; // with m_interrupt: the debugger asked to stop
    Debugger* m_debug = nullptr;
    ErrObject* m_errObject = nullptr;
    int m_nativeDepth = 0;
    bool m_destroying = false; // an object's fields are being let go
    // Memory kept back while a script runs and given up when an allocation fails, so that the
    // error can still be raised, handled and reported (error 7) once memory has run out.
    std::unique_ptr<char[]> m_reserve;
    QString m_outOfMemoryText;
    void keepReserve();
    [[noreturn]] void outOfMemory();
    std::vector<ScriptObject*> m_doomed; // objects released meanwhile, deleted next
};

// Element of an array for the given indexes (error 9 when out of range).
VARIANT* arrayElement(SAFEARRAY* psa, const VARIANT* indexes, int count);

} // namespace vbs
