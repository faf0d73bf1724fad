// The VBScript engine as a host sees it: named items, parsing script text and expressions,
// calling script procedures, the script's dispatch, and stopping a runaway script.
#pragma once

#include "platform/script/errors.h"
#include "platform/core/variant.h"

#include <QString>
#include <memory>

namespace vbs {

class Vm;

// What the engine asks of its host.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // An error that ended a parse or a call; the engine reports each error once.
    virtual void onScriptError(const ScriptError& error) { (void)error; }
    // MsgBox: the button pressed (vbOK ...).
    virtual int msgBox(const QString& prompt, int buttons, const QString& title) = 0;
    // InputBox: the text entered; cancelled sets *cancelled and gives "".
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled) = 0;
};

// Flags of named items.
enum ItemFlags : unsigned {
    ItemIsVisible = 0x2, // the item's name is a global name of the script
    ItemGlobalMembers = 0x8, // the item's members are global names of the script
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setHost(ScriptHost* host);
    void addNamedItem(const QString& name, IDispatch* object, unsigned flags = ItemIsVisible);

    // Parses and runs script text. cookie and startLine identify the text in errors.
    // False on an error, which is in *error and has gone to the host.
    bool parseScriptText(const QString& text, quint64 cookie = 0, int startLine = 1, ScriptError* error = nullptr);
    // Evaluates an expression at global scope.
    bool evaluate(const QString& expression, VARIANT* result, ScriptError* error = nullptr);
    // Calls a global procedure by name with arguments in source order.
    bool call(const QString& name, const VARIANT* args, int argc, VARIANT* result, ScriptError* error = nullptr);
    // The script's global procedures and variables as an object (AddRef'ed).
    IDispatch* scriptDispatch();
    // Stops the running script at its next loop turn or call; safe from another thread.
    void interrupt();
    // Bytecode of a global procedure (or the last parsed top-level code with an empty name).
    QString disassemble(const QString& name) const;

    Vm& vm() { return *m_vm; }

private:
    bool report(const ScriptException& ex, ScriptError* error);
    std::unique_ptr<Vm> m_vm;
    ScriptHost* m_host = nullptr;
    IDispatch* m_dispatch = nullptr;
};

} // namespace vbs
