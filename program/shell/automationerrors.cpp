/*
 * Turns message ids into dispatch exceptions for scripts, with built-in English text for two of
 * the messages.
 */
#include "program/shell/automationerrors.h"

#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"

void ThrowAutomationError(UINT id)
{
    QString text = CResources::LoadString(id);
    if (text.isEmpty() && id == IDS_INVALID_ARGUMENT)
        text = QStringLiteral("Invalid argument value"); // without the language files the script still learns why
    // The exception holds a 16 bit code, so an id must not exceed 65535 or the script sees another
    // number.
    throw COleDispatchException(WORD(id), text);
}

void ThrowInvalidArgument()
{
    ThrowAutomationError(IDS_INVALID_ARGUMENT);
}

void ThrowUnavailable(const QString& member)
{
    QString text = CResources::LoadString(AUTO_E_UNAVAILABLE);
    if (text.isEmpty())
        text = QStringLiteral("%1: not available in this version");
    throw COleDispatchException(WORD(AUTO_E_UNAVAILABLE), text.arg(member));
}
