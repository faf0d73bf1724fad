/*
 * Maps command ids to pairs of functions and routes window commands to them. Registration fills
 * the table of the current context; routing looks the id up there and either updates the menu
 * state, confirms the handler or runs it.
 */
#include "program/shell/commandhooks.h"

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "platform/core/context.h"
#include "platform/ui/cmdtarget.h"
#include "program/shell/workarea.h"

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

// The pointer survives later registrations, since map entries do not move; registering the same id
// again changes the entry behind it.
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
    // A registered id counts as handled even if its run function is empty.
    return TRUE;
}

CShellCommand ServiceMenuCommand(DWORD right, std::function<void()> run)
{
    // The right is checked at each call, not at registration. The run function checks again
    // because a command can arrive without a preceding menu update.
    const auto granted = [right] { return extAclIsItemFlagSimple(etDatabase, 2, ACL_COMMON_FLAGS(right)); };
    return {[granted, run = std::move(run)] {
                if (extGetIDataSource()->IsOpen() && granted())
                    run();
            },
            [granted](CCmdUI* ui) {
                const CWorkArea* area = extGetWorkArea();
                ui->Enable(area && area->IsDatabaseOpen() && granted());
            }};
}
