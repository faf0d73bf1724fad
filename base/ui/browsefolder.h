#pragma once
// The desktop's folder chooser.

#include "platform/ui/wnd.h"

#include <QString>

#include <functional>

// True and the chosen folder's path when the user chose a folder of the file system; false on
// Cancel (the folder is then untouched).
bool BrowseForFolder95(CWnd* pOwner, const QString& title, QString& folder);

// Replaces the interactive chooser (programs without a user, tests): returns the chosen folder,
// or an empty string for Cancel.
using FolderChooserHook = std::function<QString(const QString& title, const QString& start)>;
FolderChooserHook AfxSetFolderChooserHook(FolderChooserHook hook);
