/*
 * Runs the program as a server of its work area class on the user's session bus, and records or
 * removes that class in the machine settings. RunAutomationServer finds the bus, puts a
 * CUnattendedMessages in place for its whole run and enters the event loop, where the bus server
 * fetches a kept message through takeUnshownMessage. Whether the main window is visible decides
 * who answers a message: the user, or hooks that keep its text and answer for him. The same test
 * decides whether the program ends once its clients are gone.
 */
#include "program/shell/dbusserver.h"

#include "platform/automation/busclient.h"
#include "platform/automation/busserver.h"
#include "platform/automation/buswire.h"
#include "platform/com/classregistry.h"
#include "platform/core/guid.h"
#include "platform/core/profilestore.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/userwait.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// A program started for a client that never comes does not stay behind.
constexpr int kFirstClientWaitMs = 60 * 1000;

// Asked anew at each message and each possible ending, since the window may be shown in the middle
// of a run. A frame that is missing or has no widget yet counts as not shown.
bool MainWindowShown()
{
    CMainFrame* frame = extGetMainFrame();
    return frame && frame->widget() && frame->widget()->isVisible();
}

} // namespace

CUnattendedMessages::CUnattendedMessages()
{
    m_previous = AfxSetMessageBoxHook([this](const QString& text, UINT type, UINT id) {
        if (MainWindowShown())
            return m_previous ? m_previous(text, type, id) : AfxShowMessageBox(text, type, id);
        // Only an id from 1 to 0xFFFF fits the code: 1234 is kept as 1234, while 0x10000, whose
        // low word is 0, becomes AUTO_E_GENERAL.
        keep(id != 0 && id <= 0xFFFF ? WORD(id) : WORD(AUTO_E_GENERAL), text);
        return HarmlessAnswer(type);
    });
    m_previousWait = AfxSetUserWaitHook([this](const QString& what) {
        if (MainWindowShown())
            return !m_previousWait || m_previousWait(what);
        keep(WORD(AUTO_E_GENERAL), what);
        return false;
    });
    m_previousReporter = SetScriptErrorReporter(this);
}

CUnattendedMessages::~CUnattendedMessages()
{
    // The reporter and both hooks point to this object, so the earlier ones must be back before it
    // is gone.
    SetScriptErrorReporter(m_previousReporter);
    AfxSetUserWaitHook(std::move(m_previousWait));
    AfxSetMessageBoxHook(std::move(m_previous));
}

int CUnattendedMessages::ShowScriptError(const ScriptErrorReport& report)
{
    if (MainWindowShown()) {
        // The earlier reporter is in place just for this call, so that the getter finds it and not
        // this object, which would call itself without end.
        SetScriptErrorReporter(m_previousReporter);
        const int answer = GetScriptErrorReporter().ShowScriptError(report);
        SetScriptErrorReporter(this);
        return answer;
    }
    keep(WORD(AUTO_E_GENERAL), report.description);
    return Stop;
}

void CUnattendedMessages::keep(WORD code, const QString& text)
{
    // The first is what a user would have read first; what follows is its consequence.
    if (m_kept)
        return;
    // A flag of its own, so that a message with an empty text still counts as kept.
    m_kept = true;
    m_code = code;
    m_text = text;
}

// Taking the message makes room for the next one. With none kept, the outputs are left untouched.
bool CUnattendedMessages::Take(WORD* code, QString* text)
{
    if (!m_kept)
        return false;
    m_kept = false;
    *code = m_code;
    *text = std::exchange(m_text, QString());
    return true;
}

int CUnattendedMessages::HarmlessAnswer(UINT type)
{
    // The mask drops the icon and default button bits: MB_YESNO with MB_ICONQUESTION (0x24)
    // becomes 4 and gives IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

bool RecordWorkareaClass(bool record, const QString& program, QString* error)
{
    CProfileStore& store = GetMachineProfile();
    const QString progId = QString::fromUtf16(kWorkareaProgId);
    const QString independent = QString::fromUtf16(kWorkareaIndependentProgId);
    const QString description = CResources::LoadString(IDS_WORKAREA_CLASS);
    const QString clsid = GuidToString(CLSID_Workarea);
    const QString entry = QString::fromUtf16(kDefaultValueEntry);
    bool ok = true;
    if (record) {
        const auto write = [&](const QString& key, const QString& value) {
            // After a failed write the later ones are not tried.
            ok = ok && store.WriteProfileString(key, entry, value);
        };
        for (const QString& name : {progId, independent}) {
            write(ClassesKey(name), description);
            write(ClassesKey(name + QStringLiteral("\\CLSID")), clsid);
        }
        write(ClassIdKey(CLSID_Workarea), description);
        write(ClassIdKey(CLSID_Workarea, QStringLiteral("ProgID")), progId);
        write(ClassIdKey(CLSID_Workarea, QStringLiteral("VersionIndependentProgID")), independent);
        write(ClassIdKey(CLSID_Workarea, QStringLiteral("LocalServer32")), program);
    } else {
        // Here the call stands before "&& ok", so each section is tried even after an earlier one
        // failed.
        for (const QString& name : {progId, independent})
            ok = store.DeleteSection(ClassesKey(name)) && ok;
        ok = store.DeleteSection(ClassIdKey(CLSID_Workarea)) && ok;
    }
    if (!ok && error)
        *error = store.FilePath();
    return ok;
}

int RunAutomationServer(CMainApp& app)
{
    QString why;
    const QString address = busauto::SessionBusAddress(&why);
    if (address.isEmpty()) {
        qCritical("zemvik: cannot serve automation: %s", qPrintable(why));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("zemvik-automation-server"));
    // The program ends as its clients decide, never because a window of its own was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared before the server, whose callback refers to it, so it is destroyed after the
    // server.
    CUnattendedMessages messages;
    CAutomationBusServer server(bus, CLSID_Workarea, [&app](IDispatch** object) {
        CWorkArea* area = app.CreateAutomationWorkArea();
        *object = area ? area->GetIDispatch(true) : nullptr;
        return *object ? S_OK : E_OUTOFMEMORY;
    });
    // Ends as Application.Quit does (without questions nobody would answer), once the reply that
    // released the last object is out.
    bool ending = false;
    // Copies of this lambda share the one flag by reference, so only the first call sets the
    // timer, whichever callback makes it.
    const auto end = [&app, &ending] {
        if (!std::exchange(ending, true))
            QTimer::singleShot(0, qApp, [&app] { app.QuitWithoutQuestions(); });
    };
    server.takeUnshownMessage = [&messages](WORD* code, QString* text) { return messages.Take(code, text); };
    // Shown to the user, the program is theirs now: it stays until they close it, and their
    // unsaved edits with it.
    server.onLastClientGone = [end] {
        if (!MainWindowShown())
            end();
    };
    // Started after the callbacks are set, so that no client comes or goes before them.
    if (!server.Start(&why)) {
        qCritical("zemvik: cannot serve automation: %s", qPrintable(why));
        return 1;
    }
    QTimer::singleShot(kFirstClientWaitMs, qApp, [&server, end] {
        if (server.ClientCount() == 0 && !MainWindowShown())
            end();
    });
    return QApplication::exec();
}

void InstallAutomationClient()
{
    InstallAutomationBusClient();
}
