#include "program/items/register.h"

#include "program/items/valueobjects.h"
#include "program/shell/objecthooks.h"

void RegisterItemObjects()
{
    RegisterPriceObjects();
}
