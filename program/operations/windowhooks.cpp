/*
 * Hands out the shared table of window hooks behind the operation's script members.
 */
#include "program/operations/windowhooks.h"

#include "platform/core/context.h"

COperationWindows& extOperationWindows()
{
    return zemState<COperationWindows>();
}
