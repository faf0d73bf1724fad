/*
 * Routes messages, wait cursor, status text and mode queries to the functions installed in the
 * shared CDbHooks, with a fallback where none is installed. A current CThreadUser diverts what
 * would be shown: messages collect in its list, cursor and status changes are skipped. The mode
 * and option queries make no such check.
 */
#include "data/session/hooks.h"

#include "data/session/threaduser.h"
#include "platform/core/context.h"

#include <QDebug>

CDbHooks& extGetDbHooks()
{
    return zemState<CDbHooks>();
}

int DbShowMessage(const QString& text, DbMessageIcon icon)
{
    // A worker thread has no window to show a box in: its caller tells the user.
    if (CThreadUser* user = CThreadUser::Current()) {
        user->Messages << text;
        // Answers 1, the OK button, so the caller goes on without waiting for anyone.
        return 1;
    }
    if (const auto& show = extGetDbHooks().showMessage)
        return show(text, icon);
    qWarning().noquote() << text;
    return 1;
}

CDbWaitCursor::CDbWaitCursor()
{
    if (const auto& wait = extGetDbHooks().waitCursor; wait && !CThreadUser::Current())
        wait(true);
}

CDbWaitCursor::~CDbWaitCursor()
{
    if (const auto& wait = extGetDbHooks().waitCursor; wait && !CThreadUser::Current())
        wait(false);
}

CDbStatusMessage::CDbStatusMessage(const QString& text)
{
    if (const auto& status = extGetDbHooks().statusMessage; status && !CThreadUser::Current())
        status(text);
}

CDbStatusMessage::~CDbStatusMessage()
{
    if (const auto& status = extGetDbHooks().statusMessage; status && !CThreadUser::Current())
        status(QString());
}

bool DbIsReadOnly()
{
    const auto& hooks = extGetDbHooks();
    // The hook is tested first because calling an empty std::function throws.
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
