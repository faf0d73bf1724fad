#pragma once
// The program's help: HTML pages of its own, served under the scheme "zemhelp:". The contents
// and a page per area are written by hand; the script language's pages (one per statement and
// per library function) are made from the script engine's function table and the statement
// list, so that every function the engine has gets a page. Requests for help files of the other
// platform's formats (a ".chm" with or without a page, the scripting ".hlp" with a keyword) are
// turned into the matching page of ours, or the contents.

#include "platform/ui/docview.h"
#include "platform/ui/helpkey.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

inline constexpr char kHelpScheme[] = "zemhelp";

// Declares the scheme (browser.h); called with the other schemes before the first browser.
void RegisterHelpScheme();

// "zemhelp:/<page>" for a page name such as "index.htm" or "script/mid.htm".
QUrl HelpPageUrl(const QString& page);
bool IsHelpAddress(const QString& address);

// The page of a help request: a help file's name with the platform's help command and data.
QUrl HelpRequestUrl(const QString& file, UINT command, std::uintptr_t data);
// The page of an address that names a compiled help file ("mk:@MSITStore:x\guide74.chm::/a.htm",
// "guide74.chm::/a.htm", "news74.chm"): ours of that name when there is one, else the contents.
QUrl HelpLinkUrl(const QString& address);
// The script language's page of a word ("script/mid.htm"), empty for a word it does not know.
QString ScriptTopicPage(const QString& word);

// The bytes and type of a page of the scheme; nothing for a page that does not exist.
struct HelpContent {
    QByteArray bytes;
    QByteArray mimeType;
};
std::optional<HelpContent> HelpPageContent(const QString& page);
