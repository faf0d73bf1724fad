/*
 * Raises script errors as dispatch exceptions that pair a number with the resource string of that
 * number, or with a substitute text.
 */
#include "program/shell/autoerrors.h"

#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"

void ThrowAutomationError(WORD code, const QString& fallback)
{
    QString text = CResources::LoadString(code);
    // Without a fallback the general text is used, still under the caller's number.
    if (text.isEmpty())
        text = fallback.isEmpty() ? CResources::LoadString(AUTO_E_GENERAL) : fallback;
    throw COleDispatchException(code, text);
}

void ThrowUnavailable(const QString& member)
{
    QString text = CResources::LoadString(AUTO_E_UNAVAILABLE);
    if (text.isEmpty())
        text = QStringLiteral("%1: not available in this version");
    throw COleDispatchException(AUTO_E_UNAVAILABLE, text.arg(member));
}
