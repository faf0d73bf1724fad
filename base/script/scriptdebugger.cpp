/*
 * Hands out debug sessions for script engines, provided the host's hook says that debugging is on
 * and a session factory is installed. The one debugger object lives in the application state.
 */
#include "base/script/scriptdebugger.h"

#include "base/script/scripthost.h"
#include "platform/core/context.h"
#include "platform/script/activescript.h"

namespace {

bool debuggingOn()
{
    const CScriptHostHooks& host = extGetScriptHostHooks();
    // A host that has set no hook counts as debugging switched off.
    return host.debugging && host.debugging();
}

} // namespace

IDebugApplication* CScriptDebugger::GetDebugApplication()
{
    if (!debuggingOn())
        return nullptr;
    m_bAttempted = true; // the one attempt finds no debug manager; later demands do not try again
    return nullptr;
}

std::unique_ptr<CScriptDebugSession> CScriptDebugger::CreateSession(IActiveScript* engine, const QString& title)
{
    if (!debuggingOn() || !m_factory || !engine)
        return nullptr;
    vbs::Engine* interpreter = ScriptEngineOf(engine);
    if (!interpreter)
        return nullptr;
    return std::unique_ptr<CScriptDebugSession>(m_factory(*interpreter, title));
}

CScriptDebugger* extGetScriptDebugger()
{
    return &zemState<CScriptDebugger>();
}

void extCleanupScriptDebugger()
{
    // Removes just the factory; sessions already created belong to their callers.
    extGetScriptDebugger()->SetSessionFactory({});
}
