// The program as it is shipped loads what its users install: an add-in registered in the settings
// and a control placed on one of their dialogs. Both are libraries that call back into the
// program (the add-ins' manager, the object model), so only a program that exports them to the
// libraries it loads can run them. The real program is started for automation by a script, as a
// script author would, and its window is used on an X display of the test's own, as a user would.
#include "base/addins/addinsmanager.h"
#include "base/controls/flatbars.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/items/activexitem.h"
#include "platform/automation/buswire.h"
#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"
#include "program/shell/dbusserver.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/tests/privatebus.h"
#include "program/shell/tests/privatedisplay.h"
#include "program/shell/tests/shellfixture.h"
#include "program/shell/workarea.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QToolBar>

#include <optional>

#include <signal.h>

namespace shippedprogram_test {

constexpr CLSID kCounter{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 1}};

class ShippedProgram : public ShellTest {};

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Whether the program still serves its class on the bus after `ms`, watched until it ends.
bool ServedAfter(const QString& address, int ms)
{
    QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("shipped-watcher"));
    const QString name = busauto::ClassBusName(CLSID_Workarea);
    QDeadlineTimer deadline(ms);
    while (watcher.interface()->isServiceRegistered(name).value() && !deadline.hasExpired())
        QThread::msleep(50);
    const bool served = watcher.interface()->isServiceRegistered(name).value();
    QDBusConnection::disconnectFromBus(watcher.name());
    return served;
}

// The process that serves the program's class on the bus; 0 when none does.
uint ServingPid(const QString& address)
{
    QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("shipped-pid"));
    const QDBusReply<uint> pid = watcher.interface()->servicePid(busauto::ClassBusName(CLSID_Workarea));
    QDBusConnection::disconnectFromBus(watcher.name());
    return pid.isValid() ? pid.value() : 0;
}

// Once the program served its last client it ends; then its class record goes too. A minute is a
// bound that only catches a hang.
void ForgetTheProgramOnceEnded(const QString& address)
{
    EXPECT_FALSE(ServedAfter(address, 60000)) << "the program did not end";
    QString why;
    RecordWorkareaClass(false, QString(), &why);
}

// The counter's class record, as its registration writes it.
bool RecordCounterClass()
{
    CProfileStore& store = GetMachineProfile();
    const QString value = QString::fromUtf16(kDefaultValueEntry);
    return store.WriteProfileString(ClassIdKey(kCounter), value, QStringLiteral("Счётчик"))
           && store.WriteProfileString(ClassIdKey(kCounter, QStringLiteral("InprocServer32")), value,
                                       QString::fromUtf8(ZEM_TEST_CONTROL))
           && store.WriteProfileString(ClassesKey(QStringLiteral("ZemvikTest.Counter\\CLSID")), value,
                                       GuidToString(kCounter));
}

// A dialog with the counter "Cnt1" whose script sets and adds to it on load, keeps the value in
// the application's property "counter", the values its Changed event brought in "changes", and
// closes itself.
bool WriteCounterDialog(const QString& file)
{
    auto* doc = new CDialogDoc;
    doc->OnNewDocument();
    CDialogDoc::ChooseControlHook() = [](GUID& clsid) {
        return SUCCEEDED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"ZemvikTest.Counter"), &clsid));
    };
    CDialogItem* item = doc->InsertItem(kindActiveX, {10, 10, 60, 30});
    CDialogDoc::ChooseControlHook() = nullptr;
    if (item)
        item->m_strName = QStringLiteral("Cnt1");
    doc->m_strScript += QStringLiteral("Dim Changes\r\n"
                                       "Sub Dialog_OnLoad\r\n"
                                       "  Cnt1.Value = 4\r\n"
                                       "  Cnt1.Add 5\r\n"
                                       "  Application.Property(\"counter\") = Cnt1.Value\r\n"
                                       "  Application.Property(\"changes\") = Changes\r\n"
                                       "  DeferExec \"Done\"\r\n"
                                       "End Sub\r\n"
                                       "Sub Cnt1_Changed(Value)\r\n"
                                       "  Changes = Changes & Value & \";\"\r\n"
                                       "End Sub\r\n"
                                       "Sub Done\r\n"
                                       "  Unload 1\r\n"
                                       "End Sub\r\n");
    const bool saved = item && doc->OnSaveDocument(file);
    doc->ExternalRelease();
    return saved;
}

TEST_F(ShippedProgram, LoadsTheInstalledAddInAndRunsTheDialogsControl)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon: the program is not driven from another process here";
    const QString folder = FreshTestFolder(QStringLiteral("shipped"));
    ASSERT_TRUE(Start({DemoUdl()}));
    // What the user installed: the add-in through the add-ins dialog's Add, the control's library.
    ASSERT_EQ(CAddInsManager::GetManager().RegisterAddIn(QStringLiteral(ZEM_TEST_ADDIN_B)), ADDIN_REGISTERED);
    ASSERT_TRUE(RecordCounterClass());
    const QString dialog = folder + QStringLiteral("/counter.zdg");
    ASSERT_TRUE(WriteCounterDialog(dialog));
    Stop();
    QString why;
    ASSERT_TRUE(RecordWorkareaClass(true, QStringLiteral(ZEM_ZEMVIK), &why)) << qPrintable(why);

    const QString script = folder + QStringLiteral("/drive.vbs");
    ASSERT_TRUE(WriteText(script, QStringLiteral(R"(
Set wa = CreateObject("Zemvik.Workarea")
Set app = wa.Application
WScript.Echo "open " & wa.OpenDatabase2("%1")
WScript.Echo "addin " & TypeName(app.AddIn("Склад"))
' A dialog runs only where the user can see it: the program shows its window for it.
app.Visible = True
Set d = app.CreateDialog("%2")
WScript.Echo "dialog " & d.DoModal & " " & app.Property("counter") & " " & app.Property("changes")
Set d = Nothing
app.Visible = False
wa.CloseDatabase
Set app = Nothing
Set wa = Nothing
WScript.Echo "done"
)")
                                      .arg(DemoUdl(), dialog)));

    const BusScriptRun run = RunScriptOnBus(QStringLiteral(ZEM_VBSRUN), script, bus.address, TestFolder());
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    const QString& err = run.err;
    EXPECT_EQ(run.exitCode, 0) << qPrintable(err);
    // The add-in answers for any item name with itself; an add-in that did not load, with nothing.
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts), (QStringList{"open True", "addin Object", "dialog 1 9 4;9;", "done"}))
        << qPrintable(out) << qPrintable(err);
    ForgetTheProgramOnceEnded(bus.address);
}

// Made visible by a script that then ends, the program is its user's: it is still there after
// the time it waits for a first client, and ends only once hidden again by the next script.
TEST_F(ShippedProgram, ShownByAScriptItStaysAfterTheScriptEnds)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon: the program is not driven from another process here";
    const QString folder = FreshTestFolder(QStringLiteral("shown"));
    QString why;
    ASSERT_TRUE(RecordWorkareaClass(true, QStringLiteral(ZEM_ZEMVIK), &why)) << qPrintable(why);
    const auto runScript = [&](const QString& name, const QString& text) {
        const QString script = folder + name;
        EXPECT_TRUE(WriteText(script, text));
        const BusScriptRun run = RunScriptOnBus(QStringLiteral(ZEM_VBSRUN), script, bus.address, TestFolder());
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return run.out.trimmed();
    };
    EXPECT_EQ(runScript(QStringLiteral("/show.vbs"), QStringLiteral("Set wa = CreateObject(\"Zemvik.Workarea\")\n"
                                                                    "wa.Application.Visible = True\n"
                                                                    "WScript.Echo wa.Application.Visible\n")),
              QStringLiteral("True"));

    // The program waits a minute for its first client; past that and a margin it must still run.
    const uint pid = ServingPid(bus.address);
    EXPECT_TRUE(ServedAfter(bus.address, 75000)) << "the shown program ended by itself";

    EXPECT_EQ(runScript(QStringLiteral("/hide.vbs"), QStringLiteral("Set wa = GetObject(, \"Zemvik.Workarea\")\n"
                                                                    "WScript.Echo wa.Application.Visible\n"
                                                                    "wa.Application.Visible = False\n")),
              QStringLiteral("True"));
    ForgetTheProgramOnceEnded(bus.address);
    if (HasFailure() && pid != 0 && ::kill(pid_t(pid), 0) == 0)
        ::kill(pid_t(pid), SIGTERM); // a program left behind by a failure is ended, not kept
}

// A script started by the test that opens the demo book in the real program, shows its window and
// then, for each line "calls" the test sends, prints the installed add-in's record of the calls it
// received; any other line (or none) closes the book and ends the script.
class GearScript {
public:
    GearScript(const QString& folder, const QString& busAddress, const QString& display)
    {
        const QString script = folder + QStringLiteral("/gear.vbs");
        m_written = WriteText(script, QStringLiteral(R"(
Set wa = CreateObject("Zemvik.Workarea")
Set app = wa.Application
WScript.Echo "open " & wa.OpenDatabase2("%1")
Set addin = app.AddIn("Склад")
app.Visible = True
WScript.Echo "shown"
Do While InputBox("") = "calls"
    WScript.Echo "calls " & addin.Calls
Loop
Set addin = Nothing
app.Visible = False
wa.CloseDatabase
Set app = Nothing
Set wa = Nothing
WScript.Echo "done"
)")
                                          .arg(DemoUdl()));
        // The program it starts shows its window on the test's display.
        QProcessEnvironment env = BusScriptEnvironment(busAddress, TestFolder());
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_run.setProcessEnvironment(env);
        if (m_written)
            m_run.start(QStringLiteral(ZEM_VBSRUN), {script});
    }
    ~GearScript() { End(); }
    GearScript(const GearScript&) = delete;
    GearScript& operator=(const GearScript&) = delete;

    bool Started() { return m_written && m_run.waitForStarted(); }
    // The next line the script printed, without the prompts of its input boxes; empty when none
    // came before the deadline.
    QString NextLine(const QDeadlineTimer& deadline)
    {
        while (!m_run.canReadLine())
            if (deadline.hasExpired() || !m_run.waitForReadyRead(int(deadline.remainingTime())))
                return QString();
        const QString line = QString::fromUtf8(m_run.readLine()).trimmed();
        m_out << line;
        return line;
    }
    QString Calls(const QDeadlineTimer& deadline)
    {
        m_run.write("calls\n");
        const QString line = NextLine(deadline);
        return line.startsWith(QStringLiteral("calls ")) ? line.mid(6) : QString();
    }
    // Lets the script close the book and end; false when it did not end within two minutes.
    bool End()
    {
        if (m_run.state() == QProcess::NotRunning)
            return true;
        m_run.write("end\n");
        m_run.closeWriteChannel();
        const bool ended = m_run.waitForFinished(120000);
        for (const QString& line : QString::fromUtf8(m_run.readAllStandardOutput()).split(u'\n'))
            if (!line.trimmed().isEmpty())
                m_out << line.trimmed();
        m_err = QString::fromUtf8(m_run.readAllStandardError());
        return ended;
    }
    int ExitCode() const { return m_run.exitCode(); }
    QStringList m_out;
    QString m_err;

private:
    bool m_written = false;
    QProcess m_run;
};

// The xdotool's answer (standard output) in the display, or nothing when it failed.
std::optional<QString> Xdotool(const QString& display, const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // A search that finds nothing fails with nothing written; that is an answer too.
    if (tool.exitCode() != 0 && !(args.value(0) == QLatin1String("search") && out.isEmpty()))
        return std::nullopt;
    return out;
}

// The program's windows shown on the display (its main window, and a pop-up menu while one is open).
QStringList ShownWindows(const QString& display)
{
    const auto out = Xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--classname"), QStringLiteral("zemvik")});
    return out ? out->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// The user clicks the gear button where the program's window shows it and, in the menu that
// drops down, goes down to the second item and presses Enter.
void ChooseTheSecondGearItem(const PrivateDisplay& display, const QImage& gearPicture)
{
    std::optional<QPoint> gear;
    QDeadlineTimer shown(60000); // bounds that only catch a hang
    while (!(gear = FindPicture(display.Screen(), gearPicture)) && !shown.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(gear) << "the window shows no gear button";
    const QStringList before = ShownWindows(display.name);
    ASSERT_TRUE(Xdotool(display.name, {QStringLiteral("mousemove"), QString::number(gear->x()),
                                       QString::number(gear->y()), QStringLiteral("click"), QStringLiteral("1")}));
    QDeadlineTimer dropped(60000);
    while (ShownWindows(display.name).size() <= before.size() && !dropped.hasExpired())
        QThread::msleep(50);
    ASSERT_GT(ShownWindows(display.name).size(), before.size()) << "no menu dropped down from the gear";
    ASSERT_TRUE(Xdotool(display.name, {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                                       QStringLiteral("Return")}));
}

// The gear button of the real program's window, on a book without menu actions of its own, drops
// down the installed add-in's actions from command 6000 on; the one the user chooses is run by
// the add-in.
TEST_F(ShippedProgram, GearButtonOfTheWindowRunsTheAddInsAction)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon: the program is not driven from another process here";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool: the program's window is not used here";
    const QString folder = FreshTestFolder(QStringLiteral("gear"));
    PrivateDisplay display(folder);
    if (display.name.isEmpty())
        GTEST_SKIP() << "no Xvfb: the program's window is not shown here";
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_EQ(CAddInsManager::GetManager().RegisterAddIn(QStringLiteral(ZEM_TEST_ADDIN_B)), ADDIN_REGISTERED);
    // The button's picture, as the program draws it on its bar.
    CFlatToolBar& bar = extGetMainFrame()->m_mainToolBar;
    const QImage gearPicture = bar.FindAction(ID_MENU_ACTIONS)->icon().pixmap(bar.bar()->iconSize()).toImage();
    Stop();
    QString why;
    ASSERT_TRUE(RecordWorkareaClass(true, QStringLiteral(ZEM_ZEMVIK), &why)) << qPrintable(why);

    QString calls;
    {
        GearScript script(folder, bus.address, display.name);
        ASSERT_TRUE(script.Started());
        const QDeadlineTimer opened(120000);
        ASSERT_EQ(script.NextLine(opened), QStringLiteral("open True")) << qPrintable(script.m_err);
        ASSERT_EQ(script.NextLine(opened), QStringLiteral("shown"));
        ChooseTheSecondGearItem(display, gearPicture);
        // The add-in runs the action once the program has read the keys.
        const QDeadlineTimer ran(HasFatalFailure() ? 0 : 60000);
        while (!(calls = script.Calls(ran)).contains(QStringLiteral("9(")) && !ran.hasExpired())
            QThread::msleep(50);
        EXPECT_TRUE(script.End());
        EXPECT_EQ(script.ExitCode(), 0) << qPrintable(script.m_err);
        EXPECT_EQ(script.m_out.value(script.m_out.size() - 1), QStringLiteral("done"))
            << qPrintable(script.m_out.join(u'\n')) << qPrintable(script.m_err);
    }
    // The menu was filled from command 6000 on, and its second item ran 6001.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("7\\(\\d+,6000\\);9\\(6001\\);")).match(calls).hasMatch())
        << qPrintable(calls);
    ForgetTheProgramOnceEnded(bus.address);
}

} // namespace shippedprogram_test
