// The program driven from another process: vbsrun's script creates the work area's class, which
// starts the program for automation on a private session bus, opens the demo book, reads and
// writes through Application and Workarea, gets an error back, attaches a second time with
// GetObject and lets go; the program then ends by itself. And "-Register" / "-Unregister".
#include "data/session/datasource.h"
#include "platform/automation/buswire.h"
#include "platform/com/dispatchdriver.h"
#include "platform/script/activescript.h"
#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/demo/demobook.h"
#include "program/shell/automationerrors.h"
#include "program/shell/dbusserver.h"
#include "program/shell/mainframe.h"
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/privatebus.h"
#include "program/shell/workarea.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace automationbus_test {

// On ShellTest: each test starts the program with its own command line, or leaves it to a client.
class AutomationBus : public ShellTest {};

// The work area's OpenDatabase2 as a client calls it, without a logon or flags.
bool OpenDatabase2(COleDispatchDriver& workarea, const QString& path)
{
    static const BYTE params[] = VTS_BSTR VTS_VARIANT VTS_VARIANT;
    const std::u16string text = path.toStdU16String();
    COleVariant none(LONG(DISP_E_PARAMNOTFOUND), VT_ERROR);
    BOOL opened = FALSE;
    workarea.InvokeHelper(83, DISPATCH_METHOD, VT_BOOL, &opened, params, text.c_str(), &none, &none);
    return bool(opened);
}

TEST_F(AutomationBus, RegisterAndUnregisterSayTheirResultOnTheTerminalAndEnd)
{
    // The program itself, as a user runs it from a terminal: it must end by itself (no message
    // box waits), say what it did, and record the class where this test reads it.
    const auto run = [](const QStringList& args, const QString& machine, QString* out, QString* err) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), machine);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), TestFolder() + QStringLiteral("/user"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZEM_ZEMVIK), args);
        const bool ended = program.waitForFinished(60000);
        if (!ended)
            program.kill();
        EXPECT_TRUE(ended) << "the program waited";
        *out = QString::fromLocal8Bit(program.readAllStandardOutput());
        *err = QString::fromLocal8Bit(program.readAllStandardError());
        return ended ? program.exitCode() : -1;
    };
    const QString machine = TestFolder() + QStringLiteral("/machine");
    const auto recorded = [] {
        QFile file(GetMachineProfile().FilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArrayLiteral(ZEM_ZEMVIK));
    };
    QString out, err;
    EXPECT_EQ(run({QStringLiteral("-Register")}, machine, &out, &err), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QLatin1String("(Zemvik.Workarea)"))) << qPrintable(out);
    EXPECT_TRUE(recorded());
    EXPECT_EQ(run({QStringLiteral("/unregister")}, machine, &out, &err), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("сервера автоматизации удалена"))) << qPrintable(out);
    EXPECT_FALSE(recorded());
    // Settings that cannot be written: said on the error stream, and the exit code tells.
    const QString blocked = TestFolder() + QStringLiteral("/not-a-folder");
    QFile plain(blocked);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(run({QStringLiteral("-Register")}, blocked + QStringLiteral("/machine"), &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Не удалось записать регистрацию"))) << qPrintable(err);
    EXPECT_TRUE(out.isEmpty()) << qPrintable(out);

    // In the process itself the switch records the class and opens no window.
    ASSERT_TRUE(Start({QStringLiteral("-Register")}));
    EXPECT_EQ(m_app->m_steps.last(), QStringLiteral("registered"));
    EXPECT_EQ(extGetMainFrame(), nullptr);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(LocalServerOfClass(CLSID_Workarea), QCoreApplication::applicationFilePath());
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"Zemvik.Workarea.7"), &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Workarea));
    Stop();
    ASSERT_TRUE(Start({QStringLiteral("/unregister")}));
    EXPECT_TRUE(LocalServerOfClass(CLSID_Workarea).isEmpty());
    EXPECT_EQ(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"Zemvik.Workarea"), &clsid), CO_E_CLASSSTRING);
}

TEST_F(AutomationBus, WithNoWindowShownMessagesAreAnsweredHarmlesslyAndKeptForTheClient)
{
    ASSERT_TRUE(Start({QStringLiteral("-Automation")}));
    CWorkArea* area = m_app->CreateAutomationWorkArea();
    ASSERT_NE(area, nullptr);
    CUnattendedMessages unattended;
    WORD code = 0;
    QString text;
    // Nobody answers: each box gets the button that changes nothing, and none is shown.
    const struct {
        UINT type;
        int answer;
    } boxes[] = {
        {MB_OK | MB_ICONERROR, IDOK},       {MB_OKCANCEL, IDCANCEL},        {MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO}, {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDCANCEL},
    };
    for (const auto& box : boxes) {
        EXPECT_EQ(AfxMessageBox(QStringLiteral("Вопрос"), box.type), box.answer) << box.type;
        ASSERT_TRUE(unattended.Take(&code, &text));
        EXPECT_EQ(code, AUTO_E_GENERAL);
        EXPECT_EQ(text, QStringLiteral("Вопрос"));
        EXPECT_FALSE(unattended.Take(&code, &text)) << "taken once";
    }
    // A message of the language library keeps its number; the first of a call is the one kept.
    AfxMessageBox(UINT(AUTO_E_BADREF), MB_OK);
    AfxMessageBox(QStringLiteral("Следствие"), MB_OK);
    ASSERT_TRUE(unattended.Take(&code, &text));
    EXPECT_EQ(code, AUTO_E_BADREF);
    EXPECT_EQ(text, CResources::LoadString(AUTO_E_BADREF));
    EXPECT_FALSE(text.isEmpty());
    // A script error is kept too, and stops the script.
    ScriptErrorReport report;
    report.description = QStringLiteral("Деление на ноль");
    EXPECT_EQ(GetScriptErrorReporter().ShowScriptError(report), CScriptErrorReporter::Stop);
    ASSERT_TRUE(unattended.Take(&code, &text));
    EXPECT_EQ(text, QStringLiteral("Деление на ноль"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));

    // Shown to a user, the program asks them as usual and keeps nothing back.
    extGetMainFrame()->widget()->show();
    m_answers = {IDYES};
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Сохранить?"), MB_YESNO), IDYES);
    EXPECT_FALSE(unattended.Take(&code, &text));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Сохранить?")});
    extGetMainFrame()->widget()->hide();
}

TEST_F(AutomationBus, AScriptElsewhereStartsDrivesAndReleasesTheProgram)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon: the program is not driven from another process here";
    QString why;
    ASSERT_TRUE(RecordWorkareaClass(true, QStringLiteral(ZEM_ZEMVIK), &why)) << qPrintable(why);

    const QString script = TestFolder() + QStringLiteral("/drive.vbs");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(
Set wa = CreateObject("Zemvik.Workarea")
Set app = wa.Application
WScript.Echo "app " & app.AppName & " " & app.AppType & " " & app.Visible & " " & wa.IsDatabaseOpen
WScript.Echo "open " & wa.OpenDatabase2("%1") & " " & wa.IsDatabaseOpen & " " & wa.FileName
WScript.Echo "account " & wa.GetAccCode(wa.GetAccID("50.1"))
app.Property("Через шину") = "значение " & 1.5
WScript.Echo "property " & app.Property("Через шину")
WScript.Echo "same " & (wa.Application Is app) & " " & TypeName(wa.Period)
On Error Resume Next
x = app.AppOption("Nonsense")
WScript.Echo "error " & Err.Number & " " & Err.Description
Err.Clear
wa.NoSuchMember 1
WScript.Echo "member " & Err.Number
Set op = wa.CreateOperation
op.Name = "Чужой счёт"
op.Trans(1).AccDbID = 999999 : op.Trans(1).AccCrID = wa.GetAccID("50.1") : op.Trans(1).Sum = 1 : op.Sum = 1
ok = op.Save
WScript.Echo "save " & Err.Number & " " & Err.Description & "|" & IsEmpty(ok)
Err.Clear
Set op = Nothing
On Error GoTo 0
Set again = GetObject(, "Zemvik.Workarea")
WScript.Echo "again " & again.FileName
wa.CloseDatabase
Set again = Nothing
Set app = Nothing
Set wa = Nothing
WScript.Echo "done"
)")
                   .arg(DemoUdl())
                   .toUtf8());
    file.close();

    // The program and vbsrun read the class record and their settings where this test keeps them.
    const BusScriptRun run = RunScriptOnBus(QStringLiteral(ZEM_VBSRUN), script, bus.address, TestFolder());
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    const QString& err = run.err;
    EXPECT_EQ(run.exitCode, 0) << qPrintable(err);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("app zemvik OLEDB False False"),
        QStringLiteral("open True True demo.udl"),
        QStringLiteral("account 50.1"),
        QStringLiteral("property значение 1.5"),
        QStringLiteral("same True Object"),
        QStringLiteral("error 29002 "),
        QStringLiteral("member 438"),
        QStringLiteral("save 29014 Проводка ссылается на отсутствующий элемент: счёт дебета 999999.|True"),
        QStringLiteral("again demo.udl"),
        QStringLiteral("done"),
    };
    ASSERT_EQ(lines.size(), expected.size()) << qPrintable(out) << qPrintable(err);
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expected[i])) << qPrintable(lines[i]) << " / " << qPrintable(expected[i]);

    // With its last client gone the program leaves the bus and ends.
    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address, QStringLiteral("automation-watcher"));
    const QString name = busauto::ClassBusName(CLSID_Workarea);
    QDeadlineTimer deadline(60000); // a bound that only catches a hang
    while (watcher.interface()->isServiceRegistered(name).value() && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(watcher.interface()->isServiceRegistered(name).value());
    QDBusConnection::disconnectFromBus(watcher.name());
    RecordWorkareaClass(false, QString(), &why);
}

// A client without a window that opens a second book gets the second book: the first is closed
// without a question nobody could answer, the work area names the new file and its data source
// reads the new book. A book that cannot be opened is an error, never a True.
TEST_F(AutomationBus, OpeningASecondBookWithoutAWindowSwitchesToIt)
{
    const QString folder = FreshTestFolder(QStringLiteral("second-book"));
    const QString other = folder + QStringLiteral("/other.udl");
    QString why;
    ASSERT_TRUE(CreateDemoBook(folder + QStringLiteral("/other.zdb"), other, &why)) << qPrintable(why);
    ASSERT_TRUE(Start({QStringLiteral("-Automation")}));
    CWorkArea* area = m_app->CreateAutomationWorkArea();
    ASSERT_NE(area, nullptr);
    COleDispatchDriver workarea(area->GetIDispatch(true));
    const auto open = [&workarea](const QString& path) { return OpenDatabase2(workarea, path); };
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(open(DemoUdl()));
    EXPECT_EQ(QFileInfo(area->GetPathName()).fileName(), QFileInfo(DemoUdl()).fileName());

    EXPECT_TRUE(open(other));
    EXPECT_EQ(QFileInfo(area->GetPathName()).fileName(), QStringLiteral("other.udl"));
    EXPECT_TRUE(ds->IsOpen());
    EXPECT_TRUE(area->m_bOpen);

    bool raised = false;
    try {
        open(folder + QStringLiteral("/missing.udl"));
    } catch (const COleDispatchException& e) {
        raised = true;
        EXPECT_TRUE(e.m_strDescription.contains(QStringLiteral("missing.udl"))) << qPrintable(e.m_strDescription);
    }
    EXPECT_TRUE(raised) << "a book that is not there is an error of the call";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    m_app->CloseDatabase();
}

// Without a window shown, a dialog that would wait for the user is not shown: InputBox in a
// script of the program and a report's Print give up at once, and the client hears why.
TEST_F(AutomationBus, WithNoWindowShownDialogsThatWaitForTheUserAreNotShown)
{
    ASSERT_TRUE(Start({QStringLiteral("-Automation")}));
    CWorkArea* area = m_app->CreateAutomationWorkArea();
    ASSERT_NE(area, nullptr);
    COleDispatchDriver workarea(area->GetIDispatch(true));
    ASSERT_TRUE(OpenDatabase2(workarea, DemoUdl()));
    ModalWatch watch; // a dialog shown by mistake is rejected, so that the test fails, not hangs
    CUnattendedMessages unattended;
    WORD code = 0;
    QString text;

    // InputBox of a script of the program, through the dialogs the program gives its scripts.
    ScriptDialogs* dialogs = SetScriptDialogs(nullptr);
    SetScriptDialogs(dialogs);
    ASSERT_NE(dialogs, nullptr);
    bool cancelled = false;
    EXPECT_EQ(dialogs->inputBox(nullptr, QStringLiteral("Сумма платежа?"), QString(), QStringLiteral("1"), &cancelled),
              QString());
    EXPECT_TRUE(cancelled);
    ASSERT_TRUE(unattended.Take(&code, &text)) << "the client hears why";
    EXPECT_EQ(code, AUTO_E_GENERAL);
    EXPECT_TRUE(text.contains(QStringLiteral("Сумма платежа?"))) << qPrintable(text);

    static const BYTE name[] = VTS_BSTR;
    IDispatch* raw = nullptr;
    workarea.InvokeHelper(37, DISPATCH_METHOD, VT_DISPATCH, &raw, name, u"RepBalance");
    ASSERT_NE(raw, nullptr);
    COleDispatchDriver report(raw, true);
    BOOL printed = TRUE;
    report.InvokeHelper(31, DISPATCH_METHOD, VT_BOOL, &printed, nullptr);
    EXPECT_FALSE(printed);
    ASSERT_TRUE(unattended.Take(&code, &text)) << "the client hears why";
    EXPECT_EQ(code, AUTO_E_GENERAL);

    EXPECT_TRUE(watch.m_titles.isEmpty()) << qPrintable(watch.m_titles.join(QLatin1Char('|')));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    m_app->CloseDatabase();
}

// Without a window shown, no member that runs a dialog or a popup menu waits for an answer nobody
// can give: neither is shown, and the client driving the program from another process hears 29014
// at once for each.
TEST_F(AutomationBus, WithNoWindowShownShowAndBrowseMembersAnswerAtOnce)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon: the program is not driven from another process here";
    QString why;
    ASSERT_TRUE(RecordWorkareaClass(true, QStringLiteral(ZEM_ZEMVIK), &why)) << qPrintable(why);
    const QString script = TestFolder() + QStringLiteral("/dialogs.vbs");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(
Set wa = CreateObject("Zemvik.Workarea")
WScript.Echo "open " & wa.OpenDatabase2("%1")
Set op = wa.CreateOperation
op.Name = "Диалоги"
op.Trans(1).AccDbID = wa.GetAccID("01") : op.Trans(1).AccCrID = wa.GetAccID("02") : op.Trans(1).Sum = 1 : op.Sum = 1
WScript.Echo "save " & op.Save
Set op = wa.Operation(op.ID)
calls = Array("wa.Period.Browse", "wa.ElementFinder(1).Browse 0", "wa.Application.ShowDHTMLDialog ""about:blank""", _
    "op.ShowTrans", "op.BrowseTemplate", "op.ShowProps", "op.ShowLinks", "op.ShowBinders", _
    "op.Trans(1).ShowExtra", "wa.Accounts.Item(1).ShowProps", _
    "wa.Application.CreateBook(, False).ShowPopup ""1:Один:1|1:Два:2""")
On Error Resume Next
For Each c In calls
    Err.Clear
    Execute c
    WScript.Echo c & " " & Err.Number & " " & Err.Description
Next
On Error GoTo 0
wa.CloseDatabase
Set op = Nothing
Set wa = Nothing
)")
                   .arg(DemoUdl())
                   .toUtf8());
    file.close();
    const BusScriptRun run = RunScriptOnBus(QStringLiteral(ZEM_VBSRUN), script, bus.address, TestFolder());
    ASSERT_TRUE(run.finished) << "a dialog waited for an answer";
    const QString& out = run.out;
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13) << qPrintable(out);
    EXPECT_EQ(lines[0], QStringLiteral("open True"));
    EXPECT_EQ(lines[1], QStringLiteral("save True"));
    // Each says what waited for an answer as a user would have read it, its placeholders filled.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" 29014 "))) << qPrintable(lines[i]);
        EXPECT_FALSE(lines[i].contains(QStringLiteral("%1"))) << qPrintable(lines[i]);
    }
    RecordWorkareaClass(false, QString(), &why);
}

} // namespace automationbus_test
