#include "program/items/register.h"

#include "program/shell/objecthooks.h"

void RegisterItemObjects()
{
}
