// The engine's debugger: breakpoints, stepping, the call stack, variables and evaluation in a
// frame, break on error and on request.
//
// Without a debugger the engine runs untouched. An attached debugger marks the first instruction
// of the statements it must stop at (breakpoints, and every statement while stepping) by
// swapping it for DebugBreak and keeping the original; DebugBreak asks the debugger and then runs
// the original. So the interpreter pays nothing until code is marked.
#pragma once

#include "platform/script/errors.h"
#include "platform/script/program.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <set>
#include <unordered_map>
#include <utility>

namespace vbs {

class Engine;
class Vm;
struct Frame;

class Debugger {
public:
    enum class Reason { Breakpoint, Step, Pause, Error, StopStatement };

    struct StackEntry {
        QString procedure; // "<global>" for top-level code
        quint64 cookie = 0;
        int line = 0;
        int column = 0;
    };
    struct Variable {
        QString name;
        QString value;
        QString type; // TypeName of the value
    };

    // Attaches to the engine, which must outlive the debugger.
    explicit Debugger(Engine& engine);
    virtual ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // A breakpoint on the first statement of a line (the line as errors count it) of the text
    // parsed with cookie; texts parsed later get it too.
    void setBreakpoint(quint64 cookie, int line, bool set);
    bool hasBreakpoint(quint64 cookie, int line) const { return m_breakpoints.count({cookie, line}) != 0; }
    void clearBreakpoints();

    // Stop in the debugger when an error no On Error Resume Next catches is raised.
    bool breakOnError = false;

    // How to go on; given while stopped (in onBreak), or before a run.
    void resume();
    void stepInto();
    void stepOver();
    void stepOut();
    // Ends the script when onBreak returns (error 1000 of the engine, "interrupted").
    void stopScript() { m_stopScript = true; }
    // Stops at the next loop turn or call; safe from another thread (a runaway script).
    void requestBreak();
    // Forgets a requestBreak that no statement has taken yet (the script ended first), so that
    // the next run does not stop at its first statement.
    void cancelBreakRequest();

    bool isStopped() const { return m_stopped; }

    // ---- while stopped; frame 0 is the innermost ----
    QVector<StackEntry> callStack() const;
    QVector<Variable> locals(int frame = 0) const;
    QVector<Variable> globals() const;
    // Evaluates an expression in the scope of a frame. False with the error when it fails.
    bool evaluate(const QString& expression, Variable* result, int frame = 0, ScriptError* error = nullptr);

protected:
    // Called on the script's thread at a stop; returns once a command above was given.
    // error is set for Reason::Error.
    virtual void onBreak(Reason reason, const ScriptError* error) = 0;

private:
    friend class Vm;
    enum class Step { None, Into, Over, Out };
    struct Patch {
        Instr original;
        bool breakpoint = false;
        bool step = false;
    };

    // From the engine.
    Instr statementReached(const Instr* at);
    void moduleAdded(Module& module);
    void moduleDropped(Module& module);
    void errorRaised(const ScriptError& error);
    void stopStatement();
    void pauseRequested();

    // True when the user ended the script at an error (other stops throw the interruption).
    bool stop(Reason reason, const ScriptError* error);
    void markBreakpoints(Module& module);
    void markSteps(bool on);
    void mark(Instr* at, bool breakpoint, bool step);
    const Frame* frameAt(int index) const;
    static Variable describe(const QString& name, const VARIANT& value);

    Vm& m_vm;
    Engine& m_engine;
    std::set<std::pair<quint64, int>> m_breakpoints;
    std::unordered_map<const Instr*, Patch> m_patches;
    Step m_step = Step::None;
    size_t m_stepDepth = 0;
    bool m_stepsMarked = false;
    bool m_stopped = false;
    bool m_stopScript = false;
    bool m_pausing = false; // the step under way was asked for by requestBreak
    int m_evaluating = 0;
};

} // namespace vbs
