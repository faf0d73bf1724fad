#include "program/workview/tests/workviewfixture.h"

#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/demo/demobook.h"
#include "program/shell/defaultview.h"
#include "program/shell/mainframe.h"
#include "program/workview/webpages.h"
#include "program/workview/workpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

QTemporaryDir* g_dir = nullptr;

// Before any application object: the page scheme, and the browser's sandbox off (tests may run
// as the superuser).
const bool g_early = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterPageScheme();
    return true;
}();

class WorkViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "program_workview_tests";
        static char* argv[] = {name, nullptr};
        qputenv("ZEMVIK_RESOURCE_DIR", QByteArrayLiteral(ZEM_RLL_DIR));
        g_dir = new QTemporaryDir;
        // Qt's dialogs keep their state in the user's configuration: each run gets an empty one.
        qputenv("XDG_CONFIG_HOME", (g_dir->path() + QStringLiteral("/config")).toLocal8Bit());
        // Browsers made later share the application's graphics contexts, as in the program.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        m_app = new QApplication(argc, argv);
        InstallWorkViews();
        SetProfileFolders(g_dir->path() + QStringLiteral("/user"), g_dir->path() + QStringLiteral("/machine"));
        QString error;
        ASSERT_TRUE(CreateDemoBook(g_dir->path() + QStringLiteral("/demo/demo.zdb"), DemoUdl(), &error))
            << qPrintable(error);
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

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WorkViewEnvironment);

} // namespace

QString DemoUdl()
{
    return g_dir->path() + QStringLiteral("/demo/demo.udl");
}

QString TestFolder()
{
    return g_dir->path();
}

void WorkViewTest::SetUp()
{
    // The texts are there before the program starts (it unloads them when it ends).
    if (CResources::LanguagePath().isEmpty()) {
        const QString rll = QStringLiteral(ZEM_RLL_DIR);
        CResources::LoadLibraries(rll + QStringLiteral("/lngneu74.rll"), rll + QStringLiteral("/lngrus74.rll"));
    }
    AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
        m_messages << text;
        if (m_answers.empty())
            return IDOK;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

void WorkViewTest::TearDown()
{
    Stop();
    AfxSetMessageBoxHook(nullptr);
}

bool WorkViewTest::Open()
{
    m_app = std::make_unique<CMainApp>();
    const bool ok = m_app->InitInstance({DemoUdl()});
    Pump();
    return ok && Page() != nullptr;
}

void WorkViewTest::Stop()
{
    if (!m_app)
        return;
    m_answers.clear();
    m_app->CloseDatabase();
    m_app->ExitInstance();
    m_app.reset();
    Pump();
}

void WorkViewTest::Pump(int rounds)
{
    for (int k = 0; k < rounds; ++k) {
        AfxPumpPostedMessages();
        QCoreApplication::processEvents();
    }
}

void WorkViewTest::WaitAnnounced()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 700) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        AfxPumpPostedMessages();
    }
}

CWorkViewPage* WorkViewTest::Page() const
{
    CMainFrame* frame = extGetMainFrame();
    auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
    return view ? static_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
}
