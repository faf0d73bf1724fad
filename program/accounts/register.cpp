#include "program/accounts/register.h"

#include "program/accounts/currencyobjects.h"
#include "program/shell/objecthooks.h"

void RegisterAccountObjects()
{
    RegisterCurrencyObjects();
}
