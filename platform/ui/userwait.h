#pragma once
// A dialog that waits for the user (a prompt, the printer dialog) asks here first. Where nobody
// can answer, as in a program serving automation with no window shown, the hook keeps `what`
// for the caller as its error and answers false: the dialog is not shown and the caller goes on
// as if it had been cancelled. Without a hook every dialog may be shown.

#include <QString>

#include <functional>

using UserWaitHook = std::function<bool(const QString& what)>;
// Installs the hook; returns the one before it.
UserWaitHook AfxSetUserWaitHook(UserWaitHook hook);
bool AfxMayWaitForUser(const QString& what);
