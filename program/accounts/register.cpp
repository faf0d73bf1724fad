#include "program/accounts/register.h"

#include "program/accounts/currencyobjects.h"
#include "program/accounts/autonum.h"
#include "program/accounts/dialogcommands.h"
#include "program/shell/objecthooks.h"

void RegisterAccountObjects()
{
    RegisterCurrencyObjects();
    RegisterAutonumObjects();
    RegisterAccountDialogCommands();
}
