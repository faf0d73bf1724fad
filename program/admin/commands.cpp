#include "program/admin/commands.h"

#include "program/admin/dbinfo.h"
#include "program/admin/menuactionsdlg.h"
#include "program/admin/options.h"
#include "program/admin/updates.h"
#include "platform/ui/cmdtarget.h"
#include "program/shell/commandhooks.h"
#include "program/shell/workarea.h"

void RegisterAdminCommands()
{
    const auto whileOpen = [](CCmdUI* ui) {
        CWorkArea* area = extGetWorkArea();
        ui->Enable(area && area->IsDatabaseOpen());
    };
    extRegisterShellCommand(ID_OPTIONS_COMMAND, {ShowOptions, {}});
    extRegisterShellCommand(ID_DB_INFO, {ShowDatabaseInfo, whileOpen});
    extRegisterShellCommand(ID_MENU_ACTIONS_DIALOG, {&CMenuActionsDlg::ShowDialog, whileOpen});
    extRegisterShellCommand(30855, {ChooseMyCompany, whileOpen});
    CWorkArea::s_configUpdates = [] { RunConfigUpdates(); };
}
