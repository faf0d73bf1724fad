#include "program/operations/register.h"

#include "program/shell/objecthooks.h"

void RegisterOperationObjects()
{
}
