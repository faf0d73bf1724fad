#include "base/script/scriptdebugger.h"

#include "base/script/scripthost.h"
#include "platform/core/context.h"

IDebugApplication* CScriptDebugger::GetDebugApplication()
{
    const CScriptHostHooks& host = extGetScriptHostHooks();
    if (!host.debugging || !host.debugging())
        return nullptr;
    m_bAttempted = true;   // the one attempt finds no debugger; later demands do not try again
    return nullptr;
}

CScriptDebugger* extGetScriptDebugger()
{
    return &zemState<CScriptDebugger>();
}

void extCleanupScriptDebugger() {}
