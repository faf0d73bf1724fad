#pragma once
// What the script sites ask of the application state: its global object, the window that owns
// the engines' dialogs, the modal bracket around them, and the script-debugging option. The
// application state (base/ui's CAppData) installs these when it is made; without them a site has
// no global item, uses the main window, and debugs nothing.

#include "platform/core/unknown.h"
#include "platform/ui/wintypes.h"

#include <QString>

#include <functional>

struct CScriptHostHooks {
    // The global object (no reference added; null for none) and its item name.
    std::function<IUnknown*()> globalObject;
    std::function<QString()> globalName;
    // The active window of the application; null for none.
    std::function<HWND()> activeWindow;
    // The engine's modal bracket: every window disabled (FALSE) and enabled again (TRUE).
    std::function<void(BOOL enable)> enableModeless;
    // Whether the script-debugging option is on.
    std::function<bool()> debugging;
};

CScriptHostHooks& extGetScriptHostHooks();
