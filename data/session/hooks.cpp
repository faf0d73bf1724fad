#include "data/session/hooks.h"

#include <QDebug>

CDbHooks& extGetDbHooks()
{
    static CDbHooks hooks;
    return hooks;
}

int DbShowMessage(const QString& text, DbMessageIcon icon)
{
    if (const auto& show = extGetDbHooks().showMessage)
        return show(text, icon);
    qWarning().noquote() << text;
    return 1;
}

CDbWaitCursor::CDbWaitCursor()
{
    if (const auto& wait = extGetDbHooks().waitCursor)
        wait(true);
}

CDbWaitCursor::~CDbWaitCursor()
{
    if (const auto& wait = extGetDbHooks().waitCursor)
        wait(false);
}

CDbStatusMessage::CDbStatusMessage(const QString& text)
{
    if (const auto& status = extGetDbHooks().statusMessage)
        status(text);
}

CDbStatusMessage::~CDbStatusMessage()
{
    if (const auto& status = extGetDbHooks().statusMessage)
        status(QString());
}
