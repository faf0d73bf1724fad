#include "program/shell/tests/shellfixture.h"

#include "data/access/users.h"
#include "data/session/datasource.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/udl.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/demo/demobook.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* g_dir = nullptr;

QString demoFile() { return g_dir->path() + QStringLiteral("/demo/demo.zdb"); }
// The demo book as it was made, before any test wrote to it.
QString pristineFile() { return g_dir->path() + QStringLiteral("/demo/pristine.zdb"); }

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "program_tests";
        static char* argv[] = {name, nullptr};
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        g_dir = new QTemporaryDir;
        // Qt's own dialogs keep their state (the file dialog's last folder) in the user's
        // configuration: each run gets an empty one, so no earlier run, and no user, steers them.
        qputenv("XDG_CONFIG_HOME", (g_dir->path() + QStringLiteral("/config")).toLocal8Bit());
        m_app = new QApplication(argc, argv);
        SetProfileFolders(g_dir->path() + QStringLiteral("/user"), g_dir->path() + QStringLiteral("/machine"));
        QString error;
        ASSERT_TRUE(CreateDemoBook(demoFile(), DemoUdl(), &error)) << qPrintable(error);
        ASSERT_TRUE(QFile::copy(demoFile(), pristineFile()));
    }
    void TearDown() override
    {
        SetProfileFolders(QString(), QString());
        delete g_dir;
        CResources::UnloadLibraries();
        delete m_app;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

QString DemoUdl()
{
    return g_dir->path() + QStringLiteral("/demo/demo.udl");
}

QString TestFolder()
{
    return g_dir->path();
}

int ShellErrorReporter::ShowScriptError(const ScriptErrorReport& report)
{
    AfxMessageBox(report.category + QLatin1Char('\n') + report.description, MB_OK | MB_ICONERROR);
    return Stop;
}

void ShellTest::SetUp()
{
    // Each test starts from the demo book as it was made and from an empty profile, as a user's
    // first run does: nothing an earlier test wrote to the book or the profile is seen.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(demoFile() + QLatin1String(suffix));
    ASSERT_TRUE(QFile::copy(pristineFile(), demoFile()));
    const QString user = g_dir->path() + QStringLiteral("/user"), machine = g_dir->path() + QStringLiteral("/machine");
    QDir(user).removeRecursively();
    QDir(machine).removeRecursively();
    SetProfileFolders(user, machine);
    SetScriptErrorReporter(&m_errors);
    AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
        m_messages << text;
        if (m_answers.empty())
            return IDOK;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

void ShellTest::TearDown()
{
    Stop();
    AfxSetMessageBoxHook(nullptr);
    SetScriptErrorReporter(nullptr);
}

bool ShellTest::Start(const QStringList& args)
{
    m_app = std::make_unique<CMainApp>();
    const bool ok = m_app->InitInstance(args);
    Pump();
    return ok;
}

void ShellTest::Stop()
{
    if (!m_app)
        return;
    m_answers.clear();
    m_app->CloseDatabase();
    m_app->ExitInstance();
    m_app.reset();
    Pump();
}

void ShellTest::Pump()
{
    for (int k = 0; k < 4; ++k) {
        AfxPumpPostedMessages();
        QCoreApplication::processEvents();
    }
}

QString SecuredDemoBook(const QStringList& messages)
{
    const QString folder = TestFolder() + QStringLiteral("/secured");
    QDir(folder).removeRecursively();
    const QString zdb = folder + QStringLiteral("/book.zdb");
    const QString udl = folder + QStringLiteral("/book.udl");
    const QString bossUdl = folder + QStringLiteral("/boss.udl");
    if (!CreateDemoBook(zdb, udl))
        return QString();
    CIDataSource* ds = extGetIDataSource();
    CProfileStore& machine = GetMachineProfile();
    const QString section = QStringLiteral("Users"), entry = QStringLiteral("InitialPassword");
    // A new user's password is the profile's initial one.
    const auto createUser = [&](const QString& name) {
        return machine.WriteProfileString(section, entry, name + QStringLiteral("-pass")) && DB_CreateUser(name, QString(), false);
    };
    bool made = ds->Open(udl) && createUser(QStringLiteral("boss"));
    ds->Close();
    made = made && oledb::WriteUdlFile(bossUdl, QStringLiteral("Provider=SQLite;Data Source=%1;User ID=boss").arg(zdb));
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    made = made && ds->Open(bossUdl) && createUser(QStringLiteral("clerk")) && createUser(QStringLiteral("barred"))
        && DB_CreateGroup(QStringLiteral("outsiders")) && DB_IncludeIn(QStringLiteral("barred"), QStringLiteral("_outsiders"))
        && DB_RightSetUsrRights(QStringLiteral("outsiders"), 0x1);   // the group's logon is forbidden
    machine.DeleteEntry(section, entry);
    ds->Close();
    ds->CredentialsGiven = false;
    if (!made)
        ADD_FAILURE() << qPrintable(messages.join(QLatin1Char('\n')));
    return made ? udl : QString();
}
