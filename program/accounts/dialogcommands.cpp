#include "program/accounts/dialogcommands.h"

#include "platform/ui/cmdtarget.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/currencydialogs.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

void RegisterAccountDialogCommands()
{
    if (!FirstRegistration(&RegisterAccountDialogCommands))
        return;
    const auto whileOpen = [](CCmdUI* ui) {
        CWorkArea* area = extGetWorkArea();
        ui->Enable(area && area->IsDatabaseOpen());
    };
    extRegisterShellCommand(ID_CURRENCIES_COMMAND, {&CCurrenciesDialog::ShowDialog, whileOpen});
    extRegisterShellCommand(ID_BANKS_COMMAND, {&CBankDialog::ShowDialog, whileOpen});
}
