#include "data/session/hooks.h"

#include "platform/core/context.h"

#include <QDebug>

CDbHooks& extGetDbHooks()
{
    return zemState<CDbHooks>();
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

bool DbIsReadOnly()
{
    const auto& hooks = extGetDbHooks();
    return hooks.isReadOnly && hooks.isReadOnly();
}

bool DbIsDesignMode()
{
    const auto& hooks = extGetDbHooks();
    return hooks.isDesignMode && hooks.isDesignMode();
}

unsigned long DbAppOptions()
{
    const CDbHooks& hooks = extGetDbHooks();
    return hooks.appOptions ? hooks.appOptions() : 0;
}

long DbMyCompanyID()
{
    const CDbHooks& hooks = extGetDbHooks();
    return hooks.myCompanyId ? hooks.myCompanyId() : 0;
}
