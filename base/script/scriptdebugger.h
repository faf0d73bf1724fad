#pragma once
// The process's connection to the script debugger. The platform's debug manager does not exist
// here: GetDebugApplication answers null, and the debugger is our engine's own (vbs::Debugger).
// The script editor installs a session factory; a script site asks it for a session when its
// engine is made while the script-debugging option is on, hands it every text it parses and
// brackets each run with EnterScript/LeaveScript. The session breaks on errors, at breakpoints
// and, through its watchdog, in a script that runs too long.

#include "platform/script/debugger.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

#include <functional>
#include <memory>

struct IActiveScript;
struct IDebugApplication;
struct IProcessDebugManager;

// One engine's debugging: the debugger and the texts it may stop in.
class CScriptDebugSession : public vbs::Debugger {
public:
    using vbs::Debugger::Debugger;
    // A text parsed with a cookie, under its context name.
    virtual void AddSource(quint64 cookie, const QString& name, const QString& text) = 0;
    // A run of script code begins and ends (nested runs count).
    virtual void EnterScript() {}
    virtual void LeaveScript() {}
    // The user's answer to an error the session has already shown (CScriptErrorReporter's
    // codes), taken once; 0 when it showed none. The site then acts on it without asking again.
    int TakeErrorAnswer()
    {
        const int answer = m_errorAnswer;
        m_errorAnswer = 0;
        return answer;
    }

protected:
    int m_errorAnswer = 0;
};

class CScriptDebugger : public CCmdTarget {
public:
    // Option bit of the application state that turns script debugging on.
    static constexpr DWORD kScriptDebuggingOption = 0x400;
    using SessionFactory = std::function<CScriptDebugSession*(vbs::Engine& engine, const QString& title)>;

    // Null: the platform's debug manager does not exist here. No reference is added.
    IDebugApplication* GetDebugApplication();
    IProcessDebugManager* GetProcessDebugManager() { return nullptr; }
    bool CreationAttempted() const { return m_bAttempted; }

    // Installed by the script editor; an empty factory removes it.
    void SetSessionFactory(SessionFactory factory) { m_factory = std::move(factory); }
    bool HasSessionFactory() const { return bool(m_factory); }
    // A session on the engine when the debugging option is on and a factory is installed; null
    // otherwise. The session must go before the engine is released.
    std::unique_ptr<CScriptDebugSession> CreateSession(IActiveScript* engine, const QString& title);

private:
    bool m_bAttempted = false;
    SessionFactory m_factory;
};

CScriptDebugger* extGetScriptDebugger();
void extCleanupScriptDebugger();
