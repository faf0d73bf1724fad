#pragma once
// Commands that areas above the shell carry out (the administrator's dialogs, ...). Each area
// registers its commands once at start-up; the main frame runs them after its own routing
// (view, frame, application) found no handler, so the shell needs no include of theirs.

#include "platform/ui/wintypes.h"

#include <functional>

class CCmdTarget;
class CCmdUI;

struct CShellCommand {
    std::function<void()> run;
    std::function<void(CCmdUI*)> update; // empty: always enabled
};

// Registers or replaces the handler of a command id.
void extRegisterShellCommand(UINT id, CShellCommand command);
// The handler of a command id, or null.
const CShellCommand* extFindShellCommand(UINT id);
// Routes a command or its update (OnCmdMsg's arguments) to the registered handler on behalf of
// `target`, for a window whose own routing found none; FALSE when the id has no handler.
BOOL extRouteShellCommand(CCmdTarget* target, UINT nID, int nCode, void* pExtra);
// A command of the book's service menu (currencies, banks, price lists ...): enabled, and run,
// only while a book is open and the user holds the right of the service menu (the book's common
// rights, area 2) with the mask given; otherwise it does nothing.
CShellCommand ServiceMenuCommand(DWORD right, std::function<void()> run);
