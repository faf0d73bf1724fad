#pragma once
// The interactive message box itself, whatever hook AfxSetMessageBoxHook has set: for a hook that
// answers some messages itself and lets a user answer the others. Inside the caller's enable
// bracket (AfxMessageBox opened it before it asked the hook).

#include "platform/ui/wintypes.h"

#include <QString>

int AfxShowMessageBox(const QString& text, UINT nType, UINT nIDHelp, const QString& title = QString());
