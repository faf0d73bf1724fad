#include "program/operations/windowhooks.h"

COperationWindows& extOperationWindows()
{
    static COperationWindows windows;
    return windows;
}
