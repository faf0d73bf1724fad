// The program as it is shipped loads what its users install: an add-in registered in the settings
// and a control placed on one of their dialogs. Both are libraries that call back into the
// program (the add-ins' manager, the object model), so only a program that exports them to the
// libraries it loads can run them. The real program is started for automation by a script, as a
// script author would.
#include "base/addins/addinsmanager.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/items/activexitem.h"
#include "platform/automation/buswire.h"
#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"
#include "program/shell/dbusserver.h"
#include "program/shell/mainframe.h"
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/privatebus.h"
#include "program/shell/workarea.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace shippedprogram_test {

constexpr CLSID kCounter{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 1}};

class ShippedProgram : public ShellTest {};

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
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(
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
                   .arg(DemoUdl(), dialog)
                   .toUtf8());
    file.close();

    const BusScriptRun run = RunScriptOnBus(QStringLiteral(ZEM_VBSRUN), script, bus.address, TestFolder());
    ASSERT_TRUE(run.finished);
    const QString& out = run.out;
    const QString& err = run.err;
    EXPECT_EQ(run.exitCode, 0) << qPrintable(err);
    // The add-in answers for any item name with itself; an add-in that did not load, with nothing.
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts), (QStringList{"open True", "addin Object", "dialog 1 9 4;9;", "done"}))
        << qPrintable(out) << qPrintable(err);

    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address, QStringLiteral("shipped-watcher"));
    const QString name = busauto::ClassBusName(CLSID_Workarea);
    QDeadlineTimer deadline(60000); // a bound that only catches a hang
    while (watcher.interface()->isServiceRegistered(name).value() && !deadline.hasExpired())
        QThread::msleep(50);
    QDBusConnection::disconnectFromBus(watcher.name());
    RecordWorkareaClass(false, QString(), &why);
}

} // namespace shippedprogram_test
