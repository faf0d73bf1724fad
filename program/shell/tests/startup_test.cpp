// Start-up: what it makes and shows, the command line and its switches, automation, the restart.
#include "program/shell/tests/shellfixture.h"

#include "base/script/scriptdebugger.h"
#include "base/script/scripthost.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/appdata.h"
#include "base/web/htmlview.h"
#include "outside/forms/formmanager.h"
#include "outside/reports/reportmanager.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

using Shell = ShellTest;

TEST_F(Shell, StartsWithItsLibrariesAndWindowAndExitsFromThem)
{
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(CResources::NeutralPath().isEmpty());
    EXPECT_FALSE(extGetAppData()->m_templates.empty()); // the main document template
    EXPECT_TRUE(extGetFormManager()->IsInitialized());
    EXPECT_TRUE(extGetReportManager()->IsInitialized());
    ASSERT_NE(extGetMainFrame(), nullptr);
    EXPECT_TRUE(extGetMainFrame()->widget()->isVisible());
    EXPECT_EQ(extGetMainFrame()->GetLayoutMode(), CMainFrame::LayoutEmpty);
    // Message boxes bear the name the main window bears, in the interface's language.
    EXPECT_EQ(m_app->m_pszAppName, QStringLiteral("Земвик 7.4"));
    // Without a book the work area exists but holds nothing.
    ASSERT_NE(extGetWorkArea(), nullptr);
    EXPECT_FALSE(extGetWorkArea()->m_bOpen);
    m_app->ExitInstance();
    EXPECT_FALSE(extGetFormManager()->IsInitialized());
    EXPECT_FALSE(extGetReportManager()->IsInitialized());
}

TEST(CommandLine, SwitchesInAnyCaseAndOneFile)
{
    const QString location = TestFolder() + QStringLiteral("/redirect.ini");
    QFile f(location);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString gone = TestFolder() + QStringLiteral("/gone.udl");
    struct Case {
        QStringList args;
        bool ro, web, design, embedded;
        CZemvikCommandLineInfo::ShellCommand command;
        QString file, locationFile, missing;
    };
    using C = CZemvikCommandLineInfo;
    const Case cases[] = {
        {{}, false, false, false, false, C::FileNew, {}, {}, {}},
        {{"/ro"}, true, false, false, false, C::FileNew, {}, {}, {}},
        {{"-READONLY"}, true, false, false, false, C::FileNew, {}, {}, {}},
        {{"--ReadOnly", "/WebUi", "-design"}, true, true, true, false, C::FileNew, {}, {}, {}},
        {{"book.udl", "other.udl"}, false, false, false, false, C::FileOpen, "book.udl", {}, {}},
        {{"/Embedding"}, false, false, false, true, C::FileNothing, {}, {}, {}},
        {{"/automation"}, false, false, false, true, C::FileNothing, {}, {}, {}},
        {{"-D" + location}, false, false, false, false, C::FileNew, {}, location, {}},
        {{"/dnowhere.ini"}, false, false, false, false, C::FileNew, {}, {}, "nowhere.ini"},
        // A book that is gone, named by its absolute path, is still the file to open.
        {{"/ro", gone}, true, false, false, false, C::FileOpen, gone, {}, {}},
    };
    for (const Case& c : cases) {
        C info;
        info.Parse(c.args);
        const QString name = c.args.join(QLatin1Char(' '));
        EXPECT_EQ(info.m_bReadOnly, c.ro) << qPrintable(name);
        EXPECT_EQ(info.m_bWebUI, c.web) << qPrintable(name);
        EXPECT_EQ(info.m_bDesign, c.design) << qPrintable(name);
        EXPECT_EQ(info.m_bRunEmbedded || info.m_bRunAutomated, c.embedded) << qPrintable(name);
        EXPECT_EQ(info.m_nShellCommand, c.command) << qPrintable(name);
        EXPECT_EQ(info.m_strFileName, c.file) << qPrintable(name);
        EXPECT_EQ(info.m_strLocationFile, c.locationFile) << qPrintable(name);
        EXPECT_EQ(info.m_strMissingLocation, c.missing) << qPrintable(name);
    }
}

TEST_F(Shell, CommandsOfHigherAreasRunThroughTheMainFrame)
{
    ASSERT_TRUE(Start({}));
    int runs = 0;
    bool enabled = true;
    extRegisterShellCommand(39990, {[&] { ++runs; }, [&](CCmdUI* ui) { ui->Enable(enabled); }});
    CMainFrame* frame = extGetMainFrame();
    frame->SendMessage(WM_COMMAND, 39990);
    EXPECT_EQ(runs, 1);

    QAction action;
    CCmdUI ui;
    ui.m_nID = 39990;
    ui.m_pAction = &action;
    enabled = false;
    ui.DoUpdate(frame, TRUE);
    EXPECT_FALSE(action.isEnabled());
    // A command nobody registered stays unhandled.
    EXPECT_FALSE(frame->OnCmdMsg(39991, CN_COMMAND, nullptr));
    extRegisterShellCommand(39990, {});
}

TEST_F(Shell, MissingLocationFileIsToldAndTheDefaultUsed)
{
    ASSERT_TRUE(Start({QStringLiteral("/D/no/such/redirect.ini")}));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("/no/such/redirect.ini")));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("не найден")));
    EXPECT_TRUE(extGetAppData()->m_strRedirectPath.isEmpty());
}

// The program's message boxes that ask or tell without an icon of their own show the warning
// icon; a box with an icon keeps it.
TEST_F(Shell, MessageBoxesWithoutAnIconWarn)
{
    std::vector<std::pair<QString, UINT>> shown;
    AfxSetMessageBoxHook([&](const QString& text, UINT type, UINT) {
        shown.emplace_back(text, type);
        return IDOK;
    });
    // A book named on the command line that is gone: its open says so.
    const QString gone = TestFolder() + QStringLiteral("/gone/book.udl");
    ASSERT_TRUE(Start({gone}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].first.contains(gone)) << qPrintable(shown[0].first);
    EXPECT_EQ(shown[0].second & MB_ICONMASK, MB_ICONWARNING);
    Stop();

    // Closing a book asks with its own question mark.
    shown.clear();
    ASSERT_TRUE(Start({DemoUdl()}));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second & MB_ICONMASK, MB_ICONQUESTION);
    // Boxes of other kinds are left as they are asked for.
    EXPECT_EQ(m_app->MessageBoxStyle(MB_RETRYCANCEL), MB_RETRYCANCEL);
}

TEST_F(Shell, ABookNamedOnTheCommandLineOpensAfterTheWindowIsShown)
{
    CMainApp app; // a bare start, to see what is posted before it is delivered
    ASSERT_TRUE(app.InitInstance({DemoUdl()}));
    EXPECT_TRUE(extGetMainFrame()->widget()->isVisible());
    EXPECT_FALSE(extGetWorkArea()->m_bOpen); // posted, not yet delivered
    Pump();
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(extGetMainFrame()->GetLayoutMode(), CMainFrame::LayoutWork);
    m_answers.push_back(IDOK);
    app.CloseDatabase();
    app.ExitInstance();
}

// The program moves to its own folder at start; a book and a location file named relative to the
// folder the user started in are still found there.
TEST_F(Shell, RelativePathsOnTheCommandLineAreTheStartFolders)
{
    const QFileInfo book(DemoUdl());
    const QString started = book.dir().absolutePath() + QStringLiteral("/..");
    const QString relative = book.dir().dirName() + QLatin1Char('/') + book.fileName();
    const QString location = FreshTestFolder(QStringLiteral("relative")) + QStringLiteral("/redirect.ini");
    QFile f(location);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString back = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started));
    const bool started_ok = Start({relative, QStringLiteral("/D") + QDir(started).relativeFilePath(location)});
    QDir::setCurrent(back);
    ASSERT_TRUE(started_ok);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(QFileInfo(extGetAppData()->m_strRedirectPath).canonicalFilePath(), QFileInfo(location).canonicalFilePath());
    extGetAppData()->m_strRedirectPath.clear();
}

// The option to open the last book makes a start without arguments open the first recent entry;
// without it such a start opens nothing.
TEST_F(Shell, LastBookReopensAtStartWhenTheOptionSaysSo)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);
    Stop();
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(extGetWorkArea()->m_bOpen);
    extGetAppData()->m_dwOptions |= 0x40;
    Stop();
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(extGetWorkArea()->GetPathName(), DemoUdl());
    Stop();
    // With no book in the list there is nothing to reopen, and nothing to say about it.
    GetUserProfile().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QString());
    m_messages.clear();
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(extGetWorkArea()->m_bOpen);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// In the web interface a book named on the command line opens and the web layout follows it.
TEST_F(Shell, WebInterfaceOpensTheNamedBookUnderTheWebLayout)
{
    ASSERT_TRUE(Start({QStringLiteral("/WEBUI"), DemoUdl()}));
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(extGetMainFrame()->GetLayoutMode(), CMainFrame::LayoutWeb);
}

// The web interface chosen in the options (bit 7 of the options word clear) counts as the switch.
TEST_F(Shell, WebInterfaceChosenInTheOptionsCountsAsTheSwitch)
{
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(m_app->IsWebInterface());
    extGetAppData()->m_dwOptions &= ~0x80u;
    Stop();
    ASSERT_TRUE(Start({DemoUdl()}));
    EXPECT_TRUE(m_app->IsWebInterface());
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(extGetMainFrame()->GetLayoutMode(), CMainFrame::LayoutWeb);
    extGetAppData()->m_dwOptions |= 0x80u;
}

// Closing the book closes the HTML windows with the other documents' windows.
TEST_F(Shell, ClosingTheBookClosesItsHtmlWindows)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_NE(extGetHtmlManager()->Navigate(QStringLiteral("zemhelp:/index.htm")), nullptr);
    CDocTemplate* pages = extGetHtmlManager()->Template();
    ASSERT_TRUE(pages && !pages->Documents().empty());
    m_answers.push_back(IDOK);
    ASSERT_TRUE(m_app->CloseDatabase());
    EXPECT_TRUE(pages->Documents().empty());
}

TEST_F(Shell, StartedForAutomationShowsNoWindowAndOpensNothing)
{
    ASSERT_TRUE(Start({QStringLiteral("/Automation"), DemoUdl()}));
    EXPECT_EQ(extGetMainFrame(), nullptr);
    EXPECT_EQ(m_app->m_steps.last(), QStringLiteral("embedded"));
}

TEST_F(Shell, ReadOnlySwitchHoldsAcrossABookAndComesBackAfterARestart)
{
    QStringList started;
    CMainApp::StartProcessHook() = [&](const QString&, const QStringList& args) {
        started = args;
        return true;
    };
    const QStringList args = {QStringLiteral("/RO"), DemoUdl()};
    ASSERT_TRUE(Start(args));
    EXPECT_TRUE(extIsReadOnly());
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(extGetMainFrame()->m_paneReadOnly->text(), QStringLiteral("Только чтение"));
    m_answers.push_back(IDOK);
    ASSERT_TRUE(m_app->CloseDatabase());
    EXPECT_TRUE(extIsReadOnly()); // back to the switch, not to writable

    // The restart message asks first; Cancel keeps the program as it is.
    m_answers.push_back(IDCANCEL);
    extGetMainFrame()->SendMessage(WM_ZEM_RESTART, 1, 0);
    EXPECT_TRUE(started.isEmpty());
    extGetMainFrame()->SendMessage(WM_ZEM_RESTART, 0, 0);
    EXPECT_EQ(started, args);
    CMainApp::StartProcessHook() = nullptr;
    // The restart told the message loop to end; a loop run here takes that word, so that the
    // next tests' dialogs get a loop of their own.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

namespace {

TEST_F(Shell, ToolsMenuOpensAModuleAndTurnsTheDebuggerOn)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_NEW_MODULE, 0);
    CDocTemplate* editors = extGetScriptEditManager()->Template();
    ASSERT_NE(editors, nullptr);
    ASSERT_EQ(editors->Documents().size(), 1u);
    EXPECT_EQ(editors->Documents().front()->GetTitle(), QStringLiteral("Без имени"));

    CAppData* state = extGetAppData();
    const DWORD was = state->m_dwOptions & CScriptDebugger::kScriptDebuggingOption;
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_DEBUGGING, 0);
    EXPECT_NE(state->m_dwOptions & CScriptDebugger::kScriptDebuggingOption, was);
    EXPECT_EQ(extGetScriptHostHooks().debugging(), was == 0);
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_DEBUGGING, 0);
    EXPECT_EQ(state->m_dwOptions & CScriptDebugger::kScriptDebuggingOption, was);
    m_app->ExitInstance();
    EXPECT_EQ(extGetScriptEditManager()->Template(), nullptr);
}

} // namespace
