/*
 * Registers the shell commands that open the currencies and banks dialogs, each wrapped by
 * ServiceMenuCommand with the right it belongs to. The dialogs run only when a command is invoked.
 */
#include "program/accounts/dialogcommands.h"

#include "platform/ui/cmdtarget.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

void RegisterAccountDialogCommands()
{
    if (!FirstRegistration(&RegisterAccountDialogCommands))
        return;
    // The dialog lists the currencies the book holds now, those that other users made meanwhile too.
    extRegisterShellCommand(ID_CURRENCIES_COMMAND, ServiceMenuCommand(kRightCurrencies, [] {
                                CCurrencyHash::ReleaseAll();
                                CCurrenciesDialog::ShowDialog();
                            }));
    // The dialog function is passed directly, since no cache is released here before it opens.
    extRegisterShellCommand(ID_BANKS_COMMAND, ServiceMenuCommand(kRightBanks, &CBankDialog::ShowDialog));
}
