#pragma once
// The program as an automation server: started with "-Automation" (or "-Embedding") it opens no
// window and no book, serves the work area's class on the user's session bus and ends when its
// last client has let go, unless a client showed the main window to the user. "-Register" and
// "-Unregister" record or remove the class with this program as its server, so that scripts in
// other programs reach it through CreateObject("Zemvik.Workarea") and GetObject(, ...).

#include "base/script/scripterror.h"
#include "platform/core/types.h"
#include "platform/ui/userwait.h"

#include <QString>

#include <functional>

class CMainApp;

// While the program serves automation with no window shown, nobody answers a message box: each
// one is answered with the button that changes nothing (Cancel, No, Abort, else OK) and the first
// of a call is kept for the client, as the call's error (its message number, or the general
// error's for a text without one, and the text as shown). With the main window shown to a user,
// the box is theirs as usual. A script error is kept the same way (its description, under the
// general error's number) and stops the script. So is any modal dialog, which is not run.
class CUnattendedMessages final : public CScriptErrorReporter {
public:
    CUnattendedMessages();
    ~CUnattendedMessages() override;
    CUnattendedMessages(const CUnattendedMessages&) = delete;
    CUnattendedMessages& operator=(const CUnattendedMessages&) = delete;

    // The kept message, forgotten once taken; false when none was kept.
    bool Take(WORD* code, QString* text);
    // The button that changes nothing among those of the MB_ type.
    static int HarmlessAnswer(UINT type);
    int ShowScriptError(const ScriptErrorReport& report) override;

private:
    void keep(WORD code, const QString& text);

    std::function<int(const QString&, UINT, UINT)> m_previous;
    std::function<bool(const QString&)> m_previousWait;
    CScriptErrorReporter* m_previousReporter = nullptr;
    CModalGuard m_modalGuard; // the dialogs Qt runs itself ask too
    bool m_kept = false;
    WORD m_code = 0;
    QString m_text;
};

inline constexpr char16_t kWorkareaProgId[] = u"Zemvik.Workarea.7";
inline constexpr char16_t kWorkareaIndependentProgId[] = u"Zemvik.Workarea";

// Writes (record true) or removes the class record in the machine settings, naming `program` as
// the server; false (with the reason) when the settings cannot be written.
bool RecordWorkareaClass(bool record, const QString& program, QString* error);

// Serves until the program is told to end; the exit code.
int RunAutomationServer(CMainApp& app);

// CreateObject and GetObject of the program's scripts reach classes served by other programs.
void InstallAutomationClient();
