#pragma once
// Data-link files (.udl): UTF-16 text, the line "[oledb]", a comment line and one connection
// string. Reading resolves a relative SQLite "Data Source" against the file's folder.

#include "platform/core/hresult.h"

#include <QString>

namespace oledb {

struct UdlResult {
    HRESULT hr = S_OK; // STG_E_FILENOTFOUND, E_FAIL (malformed), S_OK
    QString initString; // the connection string when hr is S_OK
    QString error; // what was wrong, for the user
};

UdlResult ReadUdlFile(const QString& path);
// A connection string whose "File Name" names a data-link file stands for that file's string,
// with its own other keys added or put in place of the file's. A string without "File Name"
// comes back as it is; E_FAIL when the text is no list of pairs, the file's codes otherwise.
UdlResult ExpandDataLink(const QString& connectionString);
// The bytes of a data-link file holding `initString`.
QByteArray UdlFileContents(const QString& initString);
// Writes a new file; refuses (false) when it exists or cannot be written.
bool WriteUdlFile(const QString& path, const QString& initString, QString* error = nullptr);

} // namespace oledb
