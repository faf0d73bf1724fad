#pragma once
// Creating a data-link (.udl) file from the connection the user builds in the data-link dialog.

#include <QString>

// Asks the user for a connection (the data-link dialog over `parent`, an HWND) and writes it to
// `path` as a new .udl file. No password is ever written. False when the file already exists (it
// is left as it was), when the user cancels, or when the file cannot be written.
bool extCreateUDL(void* parent, const QString& path);
