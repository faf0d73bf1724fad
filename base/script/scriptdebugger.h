#pragma once
// The process's connection to a script debugger. No script debugger exists on this platform, so
// the connection is asked for once (while the script-debugging option is on) and then answers
// "no debugger installed": the script sites run without debugging support.

#include "platform/ui/cmdtarget.h"

struct IDebugApplication;
struct IProcessDebugManager;

class CScriptDebugger : public CCmdTarget {
public:
    // Option bit of the application state that turns script debugging on.
    static constexpr DWORD kScriptDebuggingOption = 0x400;

    // Null: debugging off, or no debugger installed. No reference is added.
    IDebugApplication* GetDebugApplication();
    IProcessDebugManager* GetProcessDebugManager() { return nullptr; }
    bool CreationAttempted() const { return m_bAttempted; }

private:
    bool m_bAttempted = false;
};

CScriptDebugger* extGetScriptDebugger();
void extCleanupScriptDebugger();
