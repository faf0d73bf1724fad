/*
 * Stops a running script by patching its instructions, and reads its frames while it is stopped.
 * The patch table keeps breakpoint and step marks apart, so either can go without the other. A
 * patched instruction leads to statementReached, which decides from the step command and the frame
 * depth whether to call stop(). There onBreak runs, and the command given inside it decides
 * whether step marks stay in the code. While evaluate runs an expression, m_evaluating keeps
 * statements, Stop and errors from stopping the script again.
 */
#include "platform/script/debugger.h"

#include "platform/script/engine.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

namespace vbs {

namespace {

// The statements of a function begin where the statement position changes.
template <class F>
void forEachStatement(Function& fn, F f)
{
    // Instructions of one statement share a position, so positions 1:1, 1:1, 2:1 give statements
    // at indexes 0 and 2.
    for (size_t i = 0; i < fn.code.size() && i < fn.stmtPos.size(); ++i) {
        if (i == 0 || fn.stmtPos[i].line != fn.stmtPos[i - 1].line || fn.stmtPos[i].column != fn.stmtPos[i - 1].column)
            f(&fn.code[i], fn.stmtPos[i]);
    }
}

template <class F>
void forEachFunction(Module& m, F f)
{
    for (auto& fn : m.functions)
        f(*fn);
    // main may also be listed in m.functions; the search keeps it from being visited twice.
    if (m.main && std::none_of(m.functions.begin(), m.functions.end(), [&](auto& p) { return p.get() == m.main; }))
        f(*m.main);
}

} // namespace

Debugger::Debugger(Engine& engine) : m_vm(engine.vm()), m_engine(engine)
{
    m_vm.m_debug = this;
}

Debugger::~Debugger()
{
    // The originals go back before the vm loses its debugger, since a DebugBreak left behind would
    // have nobody to supply its instruction. The patched code must still exist here.
    for (auto& [at, patch] : m_patches)
        *const_cast<Instr*>(at) = patch.original;
    m_vm.m_debug = nullptr;
}

// Sets both flags at once, so a caller that changes one must pass the present value of the other.
// An entry stays in m_patches only while at least one flag is set.
void Debugger::mark(Instr* at, bool breakpoint, bool step)
{
    auto it = m_patches.find(at);
    if (it == m_patches.end()) {
        if (!breakpoint && !step)
            return;
        // The copy is taken before the op changes, and only for a new entry; otherwise DebugBreak
        // itself would be saved as the original.
        it = m_patches.emplace(at, Patch{*at}).first;
        at->op = OpCode::DebugBreak;
    }
    it->second.breakpoint = breakpoint;
    it->second.step = step;
    if (!breakpoint && !step) {
        *at = it->second.original;
        m_patches.erase(it);
    }
}

void Debugger::markBreakpoints(Module& module)
{
    forEachFunction(module, [&](Function& fn) {
        int lastLine = -1;
        forEachStatement(fn, [&](Instr* at, Pos pos) {
            // The first statement of a line holds its breakpoint.
            const bool first = pos.line != lastLine;
            lastLine = pos.line;
            const bool bp = first && hasBreakpoint(module.cookie, pos.line);
            auto it = m_patches.find(at);
            const bool step = it != m_patches.end() && it->second.step;
            // A module that arrives during stepping gets its step marks here, because
            // markSteps(true) returns early when they are already on.
            mark(at, bp, step || m_stepsMarked);
        });
    });
}

void Debugger::markSteps(bool on)
{
    if (on == m_stepsMarked)
        return;
    m_stepsMarked = on;
    for (auto& module : m_vm.modules())
        forEachFunction(*module, [&](Function& fn) {
            forEachStatement(fn, [&](Instr* at, Pos) {
                auto it = m_patches.find(at);
                mark(at, it != m_patches.end() && it->second.breakpoint, on);
            });
        });
}

void Debugger::setBreakpoint(quint64 cookie, int line, bool set)
{
    if (set)
        m_breakpoints.insert({cookie, line});
    else
        m_breakpoints.erase({cookie, line});
    for (auto& module : m_vm.modules())
        if (module->cookie == cookie)
            markBreakpoints(*module);
}

void Debugger::clearBreakpoints()
{
    // setBreakpoint erases from m_breakpoints, which would invalidate the loop's iterator, so the
    // loop runs over a copy.
    const auto all = m_breakpoints;
    for (const auto& [cookie, line] : all)
        setBreakpoint(cookie, line, false);
}

void Debugger::moduleAdded(Module& module)
{
    if (m_evaluating == 0)
        markBreakpoints(module);
}

// Puts the originals back and drops the entries, so that m_patches keeps no pointers into code
// that goes away. The module's code must still exist during this call.
void Debugger::moduleDropped(Module& module)
{
    forEachFunction(module, [&](Function& fn) { forEachStatement(fn, [&](Instr* at, Pos) { mark(at, false, false); }); });
}

void Debugger::resume()
{
    m_step = Step::None;
}

void Debugger::stepInto()
{
    m_step = Step::Into;
    m_stepDepth = m_vm.m_frames.size();
}

void Debugger::stepOver()
{
    m_step = Step::Over;
    m_stepDepth = m_vm.m_frames.size();
}

void Debugger::stepOut()
{
    m_step = Step::Out;
    m_stepDepth = m_vm.m_frames.size();
}

void Debugger::requestBreak()
{
    m_vm.m_pause.store(true);
    m_vm.m_interrupt.store(true);
}

void Debugger::cancelBreakRequest()
{
    // The exchange tells whether a pause was still pending; if not, m_interrupt is left as it is.
    if (m_vm.m_pause.exchange(false))
        m_vm.m_interrupt.store(false);
}

void Debugger::pauseRequested()
{
    // Stops at the next statement, where the frame's position is exact.
    m_step = Step::Into;
    m_stepDepth = m_vm.m_frames.size();
    m_pausing = true;
    // Code running without a step command has no step marks, so they must go in now for the next
    // statement to reach the debugger.
    markSteps(true);
}

Instr Debugger::statementReached(const Instr* at)
{
    // A copy, because a command in onBreak or the markSteps call in stop() can erase this entry
    // before the original is returned.
    const Patch patch = m_patches.at(at);
    if (m_evaluating == 0) {
        const size_t depth = m_vm.m_frames.size();
        // With m_stepDepth 2, Over passes statements at depth 3 and stops at 2 or 1, so it also
        // stops in the caller once the procedure ends; Out waits for depth 1.
        const bool stepDone = m_step == Step::Into || (m_step == Step::Over && depth <= m_stepDepth)
                              || (m_step == Step::Out && depth < m_stepDepth);
        if (patch.step && stepDone)
            stop(m_pausing ? Reason::Pause : Reason::Step, nullptr);
        else if (patch.breakpoint)
            stop(Reason::Breakpoint, nullptr);
    }
    return patch.original;
}

void Debugger::stopStatement()
{
    if (m_evaluating == 0)
        stop(Reason::StopStatement, nullptr);
}

void Debugger::errorRaised(const ScriptError& error)
{
    if (!breakOnError || error.uncatchable || error.debugged || m_evaluating)
        return;
    // Set before the frames are searched, so an error reported again with this flag is ignored
    // whether or not it stopped the first time.
    const_cast<ScriptError&>(error).debugged = true;
    for (size_t i = 0; i < m_vm.m_frames.size(); ++i)
        if (m_vm.m_frames.at(i).resumeNext)
            return;
    // The error goes on as raised; Stop only keeps On Error from catching it.
    if (stop(Reason::Error, &error))
        const_cast<ScriptError&>(error).uncatchable = true;
}

bool Debugger::stop(Reason reason, const ScriptError* error)
{
    // Cleared before onBreak so that a command given there survives. Without a command the script
    // runs on.
    m_step = Step::None;
    m_stopScript = false;
    m_pausing = false;
    m_stopped = true;
    onBreak(reason, error);
    m_stopped = false;
    markSteps(m_step != Step::None);
    if (m_stopScript) {
        m_stopScript = false;
        m_step = Step::None;
        markSteps(false);
        // An error is already on its way, so the caller marks that one instead of a second
        // exception being thrown.
        if (error)
            return true;
        ScriptError e;
        e.number = ErrUserInterrupt;
        e.description = errorDescription(ErrUserInterrupt);
        e.uncatchable = true;
        throw ScriptException{e};
    }
    return false;
}

const Frame* Debugger::frameAt(int index) const
{
    const size_t n = m_vm.m_frames.size();
    if (index < 0 || size_t(index) >= n)
        return nullptr;
    // The innermost frame is last: with 3 frames, index 0 reads at(2) and index 2 reads at(0).
    return &m_vm.m_frames.at(n - 1 - size_t(index));
}

QVector<Debugger::StackEntry> Debugger::callStack() const
{
    QVector<StackEntry> out;
    for (int i = 0; const Frame* f = frameAt(i); ++i) {
        StackEntry e;
        e.procedure = f->fn->name;
        if (f->fn->module)
            e.cookie = f->fn->module->cookie;
        // ip points one past the instruction being run, so an offset of 5 means instruction 4. A
        // frame still at offset 0 gives -1, which is raised to 0.
        long at = f->ip - f->fn->code.data() - 1;
        if (at < 0)
            at = 0;
        if (size_t(at) < f->fn->stmtPos.size()) {
            e.line = f->fn->stmtPos[at].line;
            e.column = f->fn->stmtPos[at].column;
        }
        out.append(e);
    }
    return out;
}

// Arrays and objects show their type alone. A conversion that throws also leaves the value empty,
// so one bad variable does not spoil the list.
Debugger::Variable Debugger::describe(const QString& name, const VARIANT& value)
{
    const VARIANT& v = deref(value);
    Variable out{name, QString(), typeName(v)};
    if ((v.vt & VT_ARRAY) || v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
        return out;
    try {
        out.value = v.vt == VT_NULL ? QStringLiteral("Null") : toStr(v);
    } catch (const ScriptException&) {
    }
    return out;
}

QVector<Debugger::Variable> Debugger::locals(int frame) const
{
    QVector<Variable> out;
    const Frame* f = frameAt(frame);
    if (!f)
        return out;
    for (size_t i = 0; i < f->fn->localNames.size(); ++i) {
        const QString& name = f->fn->localNames[i];
        if (!name.isEmpty() && !name.startsWith(u'<'))
            out.append(describe(name, f->base[i]));
    }
    return out;
}

QVector<Debugger::Variable> Debugger::globals() const
{
    QVector<Variable> out;
    for (int i = 0; i < m_vm.globalCount(); ++i) {
        const GlobalSlot& g = m_vm.global(i);
        if (g.kind == GlobalKind::Var)
            out.append(describe(g.name, g.value));
    }
    return out;
}

bool Debugger::evaluate(const QString& expression, Variable* result, int frame, ScriptError* error)
{
    const Frame* f = frameAt(frame);
    // The top-level frame and an index out of range both give a null caller.
    Frame* caller = f && !(f->fn->name == u"<global>" && !f->fn->cls) ? const_cast<Frame*>(f) : nullptr;
    VARIANT v;
    VariantInit(&v);
    ++m_evaluating;
    // The script's error state is put back on success and on a ScriptException, so looking at a
    // value does not change what the halted script sees.
    const ErrState savedErr = m_vm.err;
    bool ok = true;
    try {
        m_vm.evalInFrame(expression, v, caller);
        if (result)
            *result = describe(expression, v);
    } catch (ScriptException& ex) {
        ok = false;
        if (error)
            *error = ex.error;
    }
    m_vm.err = savedErr;
    --m_evaluating;
    VariantClear(&v);
    return ok;
}

} // namespace vbs
