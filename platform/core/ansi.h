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

// Script texts where a format stores ANSI bytes: the windows-1251 form when every character
// has one (the form every older file has), otherwise a UTF-8 byte-order mark followed by the
// text in UTF-8, so that no character is lost.
QByteArray ScriptTextToBytes(const QString& text);
// Reads what ScriptTextToBytes writes: UTF-8 after a byte-order mark when the rest is valid
// UTF-8, windows-1251 otherwise; and a text without the mark that is valid UTF-8 (as editors
// on Linux save it) as UTF-8.
QString ScriptTextFromBytes(const QByteArray& bytes);
