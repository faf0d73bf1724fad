#pragma once
// The program as an automation server: started with "-Automation" (or "-Embedding") it opens no
// window and no book, serves the work area's class on the user's session bus and ends when its
// last client has let go, unless a client showed the main window to the user. "-Register" and
// "-Unregister" record or remove the class with this program as its server, so that scripts in
// other programs reach it through CreateObject("Zemvik.Workarea") and GetObject(, ...).

#include <QString>

class CMainApp;

inline constexpr char16_t kWorkareaProgId[] = u"Zemvik.Workarea.7";
inline constexpr char16_t kWorkareaIndependentProgId[] = u"Zemvik.Workarea";

// Writes (record true) or removes the class record in the machine settings, naming `program` as
// the server; false (with the reason) when the settings cannot be written.
bool RecordWorkareaClass(bool record, const QString& program, QString* error);

// Serves until the program is told to end; the exit code.
int RunAutomationServer(CMainApp& app);

// CreateObject and GetObject of the program's scripts reach classes served by other programs.
void InstallAutomationClient();
