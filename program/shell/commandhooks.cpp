#include "program/shell/commandhooks.h"

#include "platform/core/context.h"
#include "platform/ui/cmdtarget.h"

#include <map>

namespace {

// Filled when the areas register, in each context (a test's context registers its own).
struct ShellCommands {
    std::map<UINT, CShellCommand> commands;
};

std::map<UINT, CShellCommand>& table()
{
    return zemState<ShellCommands>().commands;
}

} // namespace

void extRegisterShellCommand(UINT id, CShellCommand command)
{
    table()[id] = std::move(command);
}

const CShellCommand* extFindShellCommand(UINT id)
{
    const auto it = table().find(id);
    return it == table().end() ? nullptr : &it->second;
}

BOOL extRouteShellCommand(CCmdTarget* target, UINT nID, int nCode, void* pExtra)
{
    const CShellCommand* command =
        nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI ? extFindShellCommand(nID) : nullptr;
    if (!command)
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (command->update)
            command->update(ui);
        else
            ui->Enable(TRUE);
    } else if (pExtra) {
        static_cast<AFX_CMDHANDLERINFO*>(pExtra)->pTarget = target; // only asked whether it exists
    } else if (command->run) {
        command->run();
    }
    return TRUE;
}
