#include "program/accounts/register.h"

#include "program/accounts/autonum.h"
#include "program/shell/objecthooks.h"

void RegisterAccountObjects()
{
    RegisterAutonumObjects();
}
