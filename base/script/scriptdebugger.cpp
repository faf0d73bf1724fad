#include "base/script/scriptdebugger.h"

#include "base/ui/appdata.h"

IDebugApplication* CScriptDebugger::GetDebugApplication()
{
    CAppData* app = extGetAppData();
    if (!app || !(app->m_dwOptions & kScriptDebuggingOption))
        return nullptr;
    m_bAttempted = true;   // the one attempt finds no debugger; later demands do not try again
    return nullptr;
}

CScriptDebugger* extGetScriptDebugger()
{
    static CScriptDebugger debugger;
    return &debugger;
}

void extCleanupScriptDebugger() {}
