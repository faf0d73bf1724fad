#include "program/shell/tests/shellfixture.h"

#include "data/access/acl.h"
#include "data/access/users.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/udl.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/shell/accounthash.h"
#include "program/demo/demobook.h"
#include "program/shell/elements.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

namespace shellfixture {

QTemporaryDir* g_dir = nullptr;

QString demoFile()
{
    return g_dir->path() + QStringLiteral("/demo/demo.zdb");
}
// The demo book as it was made, before any test wrote to it.
QString pristineFile()
{
    return g_dir->path() + QStringLiteral("/demo/pristine.zdb");
}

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
        // Browsers made later share the application's graphics contexts, as in the program.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

} // namespace shellfixture

QString DemoUdl()
{
    return shellfixture::g_dir->path() + QStringLiteral("/demo/demo.udl");
}

QString TestFolder()
{
    return shellfixture::g_dir->path();
}

QString FreshTestFolder(const QString& name)
{
    const QString folder = TestFolder() + QLatin1Char('/') + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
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
        QFile::remove(shellfixture::demoFile() + QLatin1String(suffix));
    ASSERT_TRUE(QFile::copy(shellfixture::pristineFile(), shellfixture::demoFile()));
    const QString user = shellfixture::g_dir->path() + QStringLiteral("/user"),
                  machine = shellfixture::g_dir->path() + QStringLiteral("/machine");
    QDir(user).removeRecursively();
    QDir(machine).removeRecursively();
    SetProfileFolders(user, machine);
    // A simulated key click with Ctrl leaves the application's keyboard state at Ctrl (its
    // release carries the modifier), and commands that read that state would act on it (Delete
    // with Ctrl held deletes for good): each test starts with no key held.
    QWidget keys;
    QTest::keyRelease(&keys, Qt::Key_Control);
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

bool ShellTest::StartAs(const QString& udl, const QString& user)
{
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = user;
    ds->LogonPassword = user + QStringLiteral("-pass");
    const bool ok = Start({udl});
    ds->CredentialsGiven = false;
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

std::shared_ptr<bool> answerFileDialog(const QString& path, std::function<void(QFileDialog*)> before)
{
    // The widget file dialog fills its folder model in another thread and may clear a choice made
    // before that ends, refusing the accept; so the answer is given again until the dialog is gone.
    // After a minute the dialog is rejected, or the watch ends when none came, so that a failing
    // test fails instead of hanging, and no watch outlives its test to answer another one's dialog.
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto mine = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, answered, clock, mine, before] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if ((*answered && (!*mine || *mine != dialog || !dialog->isVisible()))
            || (!*answered && !dialog && clock->hasExpired(60000))) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!dialog || !dialog->isVisible())
            return;
        // The answer comes on a later look than the first: the dialog may be seen while it is
        // still being shown, before its own event loop runs, and an answer then is lost.
        if (*mine != dialog) {
            *mine = dialog;
            return;
        }
        *answered = true;
        if (path.isEmpty() || clock->hasExpired(60000)) {
            dialog->reject();
            return;
        }
        // The dialog leaves the name box alone while the box has the focus.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        if (before)
            before(dialog);
        dialog->selectFile(path);
        if (dialog->selectedFiles() == QStringList{path})
            static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice
    });
    timer->start();
    return answered;
}

ModalWatch::ModalWatch(std::function<void(QWidget*)> look)
{
    m_timer = new QTimer;
    m_timer->setInterval(10);
    m_clock.start();
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this, look] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // The first modal window is shown to the test, which answers it; anything still up after
        // a minute is rejected, so that a failing test fails instead of hanging.
        if (!m_clock.hasExpired(60000)) {
            m_last = modal;
            m_titles << modal->windowTitle();
            if (look)
                look(modal);
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
    m_timer->start();
}

ModalWatch::~ModalWatch()
{
    m_timer->stop();
    delete m_timer;
}

QAction* FindMenuAction(const QList<QAction*>& actions, UINT id)
{
    for (QAction* a : actions) {
        if (QAction* inner = a->menu() ? FindMenuAction(a->menu()->actions(), id) : nullptr)
            return inner;
        if (AfxActionId(a) == id)
            return a;
    }
    return nullptr;
}

QAction* MainMenuAction(UINT id)
{
    CMainFrame* frame = extGetMainFrame();
    return frame ? FindMenuAction(frame->mainWindow()->menuBar()->actions(), id) : nullptr;
}

QString SecuredDemoBook(const QStringList& messages)
{
    const QString folder = TestFolder() + QStringLiteral("/secured");
    QDir(folder).removeRecursively();
    const QString zdb = folder + QStringLiteral("/book.zdb");
    const QString udl = folder + QStringLiteral("/book.udl");
    const QString bossUdl = folder + QStringLiteral("/boss.udl");
    if (!CreateDemoBook(zdb, udl, nullptr, DemoContent::WithDocuments))
        return QString();
    CIDataSource* ds = extGetIDataSource();
    CProfileStore& machine = GetMachineProfile();
    const QString section = QStringLiteral("Users"), entry = QStringLiteral("InitialPassword");
    // A new user's password is the profile's initial one.
    const auto createUser = [&](const QString& name) {
        return machine.WriteProfileString(section, entry, name + QStringLiteral("-pass"))
               && DB_CreateUser(name, QString(), false);
    };
    bool made = ds->Open(udl) && createUser(QStringLiteral("boss"));
    ds->Close();
    made = made && oledb::WriteUdlFile(bossUdl, QStringLiteral("Provider=SQLite;Data Source=%1;User ID=boss").arg(zdb));
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    made = made && ds->Open(bossUdl) && createUser(QStringLiteral("clerk")) && createUser(QStringLiteral("barred"))
           && DB_CreateGroup(QStringLiteral("outsiders"))
           && DB_IncludeIn(QStringLiteral("barred"), QStringLiteral("_outsiders"))
           && DB_RightSetUsrRights(QStringLiteral("outsiders"), 0x1); // the group's logon is forbidden
    machine.DeleteEntry(section, entry);
    ds->Close();
    ds->CredentialsGiven = false;
    if (!made)
        ADD_FAILURE() << qPrintable(messages.join(QLatin1Char('\n')));
    return made ? udl : QString();
}

bool AsSecuredBookAdministrator(const QString& udl, const std::function<bool()>& prepare)
{
    const QString bossUdl = QFileInfo(udl).dir().filePath(QStringLiteral("boss.udl"));
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    const bool ok = ds->Open(bossUdl) && prepare();
    ds->Close();
    ds->CredentialsGiven = false;
    return ok;
}

BankRefusedBook SecuredBookWithoutBankRights(const QStringList& messages)
{
    BankRefusedBook book;
    const QString udl = SecuredDemoBook(messages);
    if (udl.isEmpty())
        return book;
    const bool made = AsSecuredBookAdministrator(udl, [&] {
        book.account = AccountIdByCode(QStringLiteral("51"), 0);
        for (auto [id, folder] :
             {std::pair{&book.inBank, book.bank}, {&book.trashed, book.bank}, {&book.inHidden, book.hidden}}) {
            OPERATION_SAVE_INFO op;
            op.Date = COleVariant(COleDateTime::GetCurrentTime());
            op.Name = QStringLiteral("Платежное поручение");
            op.NewFolderID = folder;
            TRANSACTION_INFO t;
            t.Sum = COleVariant(COleCurrency(5, 0));
            t.AccDbID = book.account;
            t.Date = op.Date;
            op.Trans.push_back(t);
            if (!DB_Operation_Save(op))
                return false;
            *id = op.ID;
        }
        CAccountHash::Invalidate(); // read again by the application, as its user
        const QString clerk = QStringLiteral("clerk");
        // Every right of folders (the recycle bin's view among them) and of the program.
        bool ok = DB_Operation_ToTrash(book.trashed) && ACL_INFO::SetFlags(clerk, etFolder, 0, 0xFFFF, 0)
                  && ACL_INFO::SetFlags(clerk, etFolder, book.bank, DWORD(acl4000 | acl8000) << 16, 0)
                  && ACL_INFO::SetFlags(clerk, etFolder, book.hidden, DWORD(aclVisible) << 16, 0)
                  && ACL_INFO::SetFlags(clerk, etAccount, 0, 0xFFFF, 0);
        for (long functions : {1, 3, 4})
            ok = ok && ACL_INFO::SetFlags(clerk, etDatabase, functions, 0xFFFF, 0);
        return ok;
    });
    if (!made)
        ADD_FAILURE() << qPrintable(messages.join(QLatin1Char('\n')));
    book.udl = made ? udl : QString();
    return book;
}
