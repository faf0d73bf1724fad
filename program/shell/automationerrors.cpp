#include "program/shell/automationerrors.h"

#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"

void ThrowAutomationError(UINT id)
{
    QString text = CResources::LoadString(id);
    if (text.isEmpty() && id == IDS_INVALID_ARGUMENT)
        text = QStringLiteral("Недопустимое значение аргумента");   // the message must reach the script
    throw COleDispatchException(WORD(id), text);
}

void ThrowInvalidArgument()
{
    ThrowAutomationError(IDS_INVALID_ARGUMENT);
}
