#pragma once
// The ANSI texts of the system's file formats are windows-1251 (Cyrillic).
// Characters that the code page lacks become '?'.

#include <QByteArray>
#include <QString>

QString AnsiToQString(const QByteArray& bytes);
QString AnsiToQString(const char* bytes, qsizetype length);
QByteArray QStringToAnsi(const QString& text);
// True when every character of the text has a windows-1251 code.
bool IsAnsiRepresentable(const QString& text);
