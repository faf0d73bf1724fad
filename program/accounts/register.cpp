#include "program/accounts/register.h"

#include "program/shell/objecthooks.h"

void RegisterAccountObjects()
{
}
