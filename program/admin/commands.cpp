#include "program/admin/commands.h"

#include "program/admin/options.h"
#include "program/admin/updates.h"
#include "program/shell/commandhooks.h"
#include "program/shell/workarea.h"

void RegisterAdminCommands()
{
    extRegisterShellCommand(ID_OPTIONS_COMMAND, {ShowOptions, {}});
    CWorkArea::s_configUpdates = [] { RunConfigUpdates(); };
}
