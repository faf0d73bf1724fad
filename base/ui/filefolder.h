#pragma once
// Where file dialogs start: the folder of the file last chosen in any of them, kept in the user's
// profile across restarts, or the user's documents folder the first time.

#include <QString>

QString extFileDialogFolder();
// Remembers the folder of a chosen file for the next file dialog.
void extRememberFileDialogFolder(const QString& chosenFile);
// A suggested file name placed in the start folder, unless it names a folder of its own.
QString extFileDialogStartPath(const QString& fileName);
