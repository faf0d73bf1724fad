#include "program/shell/mainapp.h"

#include "base/foundation/messages.h"
#include "platform/ui/wnd.h"
#include "program/shell/dbusserver.h"

#include "base/addins/aboutbox.h"
#include "base/addins/addinsmanager.h"
#include "base/script/scriptdebugger.h"
#include "base/scripteditor/scriptdebugwindow.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/foundation/utilities.h"
#include "base/storage/redirect.h"
#include "base/web/httpserver.h"
#include "base/ui/appdata.h"
#include "base/ui/hcdialog.h"
#include "base/ui/libraryexit.h"
#include "base/ui/lookfeel.h"
#include "base/ui/uiutilities.h"
#include "base/web/helppages.h"
#include "base/web/htmlview.h"
#include "data/session/datalink.h"
#include "data/session/datasource.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "outside/reports/reportmanager.h"
#include "platform/core/contexthook.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/dbusserver.h"
#include "program/shell/defaultview.h"
#include "program/shell/hooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/objecthooks.h"
#include "program/shell/programversion.h"
#include "program/shell/workarea.h"
#include "sheets/sheetmanager.h"
#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {

void printLine(std::FILE* stream, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

constexpr int kRecentMax = 10;
constexpr UINT IDS_MODULE_FILTER = 49295;
// The option "open the last book at start-up" of the options' general page.
constexpr DWORD kOpenLastBookOption = 0x40;
const QString kRecentSection = QStringLiteral("Recent File List");
const QString kProjectRecentSection = QStringLiteral("Project Recent File List");

// The filter of string 22995 ('|'-separated pairs) as a file dialog takes it.
QString dialogFilter()
{
    const QStringList parts = CResources::LoadString(IDS_UDL_FILTER).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int k = 0; k + 1 < parts.size(); k += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[k].section(QLatin1String(" ("), 0, 0), parts[k + 1]);
    return filters.join(QStringLiteral(";;"));
}

// Keyboard and mouse input reset the idle seconds; other events do not.
class InputWatch : public QObject {
public:
    explicit InputWatch(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (CMainApp* app = extGetMainApp())
                app->m_idleSeconds = 0;
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QWidget* mainWidget()
{
    CMainFrame* frame = extGetMainFrame();
    return frame ? frame->widget() : nullptr;
}

} // namespace

// ---- the owners of the run ------------------------------------------------------------------
// Each owns what one step of the start made and ends it in its destructor. The start makes them
// in its order in the application's run; the exit ends the run, the latest made first, so that
// what came later, and may use what came before, goes first.

namespace {

// The options are read first and written last, after everything that may still change them.
struct AppOptionsOwner {
    AppOptionsOwner() { extGetAppData()->InitInstance(); }
    ~AppOptionsOwner() { extGetAppData()->ExitInstance(); }
};

// What the areas above the shell keep in the profile for the next run; it goes before the
// options are written.
struct AreaExitOwner {
    ~AreaExitOwner()
    {
        for (const auto& atExit : extAreaEvents().exitInstance)
            atExit();
    }
};

// The resource libraries of the language the options name; everything made after them may
// load their texts until it ends.
struct ResourceLibrariesOwner {
    QString folder = CResources::LibraryFolder();
    bool loaded = CResources::LoadLibraries(folder + QStringLiteral("/lngneu74.rll"),
                                            folder + QLatin1Char('/')
                                                + CResources::LanguageLibraryName(extGetAppData()->m_dwOptions));
    ~ResourceLibrariesOwner() { CResources::UnloadLibraries(); }
};

// The scripts' global object, registered with the application state under its item name.
struct GlobalObjectOwner {
    GlobalObjectOwner()
    {
        if (const auto& global = extAreaHook(&CTemplateFactories::globalObject))
            extGetAppData()->SetGlobal(global(), QStringLiteral("*1603*"));
    }
    ~GlobalObjectOwner() { extGetAppData()->ReleaseGlobal(); }
};

// The add-ins' host: they load at their first use, are told the program ends and let go before
// the global object they may hold goes.
struct AddInsOwner {
    AddInsOwner() { CAddInsManager::GetManager().SetRequiredFlags(0x00010002); }
    ~AddInsOwner()
    {
        CAddInsManager::OnTerminate();
        CAddInsManager::GetManager().Clear();
    }
};

// The colour dialog's custom colours of the user.
struct CustomColoursOwner {
    CustomColoursOwner() { extLoadCustomColors(); }
    ~CustomColoursOwner() { extSaveCustomColors(); }
};

// The libraries' managers: their windows close, without questions, before the state they show
// is written.
struct LibraryWindowsOwner {
    LibraryWindowsOwner()
    {
        extGetFormManager()->Initialize();
        extGetSheetManager()->Initialize();
        extGetScriptEditManager()->Initialize();
        extGetReportManager()->Initialize();
    }
    ~LibraryWindowsOwner() { CloseLibraryWindows(); }
};

// The debugger window the script sites open; no script that runs while the windows close
// opens a new one.
struct ScriptDebuggerOwner {
    ScriptDebuggerOwner() { extInstallScriptDebugger(); }
    ~ScriptDebuggerOwner() { extCleanupScriptDebugger(); }
};

} // namespace

// The main document template, which the application state lists for its broadcasts. The
// application deletes it (with the work area and the main frame) when it goes.
struct CMainApp::MainTemplateOwner {
    CMainApp* app = extGetMainApp();
    MainTemplateOwner()
    {
        if (!app->m_pTemplate) {
            app->m_pTemplate = new CDocTemplate(
                IDR_MAINFRAME, [] { return new CWorkArea; }, [] { return new CMainFrame; },
                [] { return new CDefaultView; });
            app->AddDocTemplate(app->m_pTemplate);
        }
        extGetAppData()->AddTemplate(app->m_pTemplate);
    }
    ~MainTemplateOwner() { extGetAppData()->RemoveTemplate(app->m_pTemplate); }
};

static bool startDetached(const QString& program, const QStringList& args)
{
    if (const CMainApp::ProcessStarter& start = CMainApp::StartProcessHook())
        return start(program, args);
    return QProcess::startDetached(program, args);
}

CMainApp::ProcessStarter& CMainApp::StartProcessHook()
{
    return zemHook<CMainApp, ProcessStarter>();
}

CMainApp* extGetMainApp()
{
    return ContextWindow<CMainApp>::Get();
}

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
ON_COMMAND(ID_OPEN_DATABASE, OnOpenDatabase)
ON_COMMAND(ID_CLOSE_DATABASE, OnCloseDatabase)
ON_UPDATE_COMMAND_UI(ID_CLOSE_DATABASE, OnUpdateCloseDatabase)
ON_COMMAND(ID_NEW_CONNECTION, OnNewConnection)
ON_UPDATE_COMMAND_UI(ID_NEW_CONNECTION, OnUpdateNewConnection)
ON_COMMAND(ID_OPEN_START_DATABASE, OnOpenStartDatabase)
ON_COMMAND(ID_START_PAGE, OnStartPage)
ON_COMMAND(ID_OPEN_START_PAGE_DB, OnOpenStartPageDatabase)
ON_COMMAND(ID_SHOW_WORK_LAYOUT, OnShowWorkLayout)
ON_COMMAND_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, OnRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FIRST, OnUpdateRecentFile)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_WINDOW_LIST, CloseAllOwned)
ON_UPDATE_COMMAND_UI(ID_WINDOW_LIST, OnUpdateCloseAllOwned)
ON_COMMAND(ID_WINDOW_LIST_DIALOG, OnWindowList)
ON_UPDATE_COMMAND_UI(ID_WINDOW_LIST_DIALOG, OnUpdateWindowList)
ON_COMMAND_RANGE(ID_WINDOWS_MENU_FIRST, ID_WINDOWS_MENU_LAST, OnWindowsMenu)
ON_COMMAND(ID_ADDINS_DIALOG, OnAddInsDialog)
ON_UPDATE_COMMAND_UI(ID_ADDINS_DIALOG, OnUpdateAddInsDialog)
ON_COMMAND(ID_MAKER_SITE, OnMakerSite)
ON_COMMAND(ID_SUPPORT_MAIL, OnSupportMail)
ON_COMMAND(ID_NEWS_HELP, OnNewsHelp)
ON_COMMAND(ID_CHECK_SECURITY, OnCheckSecurity)
ON_COMMAND(ID_NEW_MODULE, OnNewModule)
ON_COMMAND(ID_OPEN_MODULE, OnOpenModule)
ON_COMMAND(ID_SCRIPT_DEBUGGING, OnScriptDebugging)
ON_UPDATE_COMMAND_UI(ID_SCRIPT_DEBUGGING, OnUpdateScriptDebugging)
END_MESSAGE_MAP()

CMainApp::CMainApp() : CWinApp(QStringLiteral("Zemvik")), m_currentDate(COleDateTime::GetCurrentTime())
{
    m_named.Set(this);
    EnableAutomation();
    // Every help request (the frames' help commands, the dialogs' help buttons, F1 in the script
    // editor) opens the matching page of our HTML help in an HTML window.
    SetHelpHandler([](const QString& file, UINT command, std::uintptr_t data) {
        if (command == HELP_QUIT || data == std::uintptr_t(-2))
            return;
        if (CAHtmlManager* pages = extGetHtmlManager())
            pages->Navigate(HelpRequestUrl(file, command, data).toString());
    });
}

CMainApp::~CMainApp()
{
    // What ExitInstance did not end goes first, while the application is still named.
    m_run.clear();
    // The template closes and deletes the work area and destroys the main frame.
    delete m_pTemplate;
    m_pTemplate = nullptr;
    m_pWorkArea = nullptr;
    m_named.Forget();
}

bool CMainApp::InitInstance(const QStringList& arguments)
{
    m_arguments = arguments;
    // Locale: Russian for everything, numbers and money in the C form the files use.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_MONETARY, "C");
    m_steps << QStringLiteral("locale");

    SetProfileLocation(QStringLiteral("Morvat"), QStringLiteral("Земвик 7.4\\Бухгалтерия (SQL)"));
    m_steps << QStringLiteral("profile");
    CAppData* state = extGetAppData();
    m_run.get<AppOptionsOwner>();
    m_run.get<AreaExitOwner>();
    m_steps << QStringLiteral("options");
    RegisterProgramVersion();

    if (const ResourceLibrariesOwner& libraries = m_run.get<ResourceLibrariesOwner>(); !libraries.loaded) {
        // Without its texts the program cannot say anything sensible; tell it on the terminal.
        qCritical("The resource libraries cannot be loaded from %s", qPrintable(libraries.folder));
        return false;
    }
    CResources::SetToolkitLanguage(state->m_dwOptions);
    // Message boxes are captioned with the program's name in the interface's language, as the
    // main window is.
    if (const QString name = CResources::LoadString(IDR_MAINFRAME); !name.isEmpty())
        m_pszAppName = name;
    m_steps << QStringLiteral("resources");
    m_steps << QStringLiteral("objects"); // the object model needs no initialisation here

    m_run.get<GlobalObjectOwner>();
    m_steps << QStringLiteral("global");
    m_run.get<AddInsOwner>();
    m_steps << QStringLiteral("addins-host");
    // Add-ins load on their first use: the program starts without waiting for them.
    m_steps << QStringLiteral("addins");

    m_currentDate = COleDateTime(m_currentDate.GetYear(), m_currentDate.GetMonth(), m_currentDate.GetDay(), 0, 0, 0);

    // Working folder: the program's folder, or its parent when that folder is "Programs". The
    // command line's paths are the user's, relative to where the program was started.
    m_cmdInfo.m_strStartFolder = QDir::currentPath();
    QString work = QCoreApplication::applicationDirPath();
    if (work.right(8).compare(QLatin1String("Programs"), Qt::CaseInsensitive) == 0)
        work = QFileInfo(work).path();
    if (QFileInfo(work).isDir())
        QDir::setCurrent(work);
    m_steps << QStringLiteral("folder");

    m_strMissingElement = CResources::LoadString(IDS_MISSING_ELEMENT);
    state->SetMainHelpFile(QStringLiteral("guide74.chm"));
    state->SetScriptHelpFile(QStringLiteral("script74.hlp"));
    m_run.get<RecentListsOwner>();
    m_steps << QStringLiteral("recent");

    m_run.get<CustomColoursOwner>();
    state->InitInstance();
    m_bPooledConnections = (state->m_dwOptions & 0x20000000) != 0;
    m_steps << QStringLiteral("colours");

    m_run.get<LibraryWindowsOwner>();
    m_steps << QStringLiteral("forms") << QStringLiteral("reports");

    InstallProgramHooks();
    m_run.get<ScriptDebuggerOwner>();
    m_run.get<MainTemplateOwner>();
    m_steps << QStringLiteral("template");

    m_cmdInfo.Parse(arguments);
    m_steps << QStringLiteral("command-line");
    if (!m_cmdInfo.m_strLocationFile.isEmpty())
        state->m_strRedirectPath = m_cmdInfo.m_strLocationFile;
    // Started without a user (for automation, or to record the class), the program says what it
    // has to say on the terminal: nobody would answer a message box.
    const bool unattended = IsEmbedded() || IsRegistering();
    if (!m_cmdInfo.m_strMissingLocation.isEmpty()) {
        const QString text =
            CResources::LoadString(IDS_NO_LOCATION_FILE).replace(QLatin1String("%1"), m_cmdInfo.m_strMissingLocation);
        if (unattended)
            printLine(stderr, text);
        else
            AfxMessageBox(text, MB_OK | MB_ICONWARNING, IDS_NO_LOCATION_FILE);
    }

    if (IsEmbedded()) {
        m_steps << QStringLiteral("embedded");
        return true;
    }
    if (IsRegistering()) {
        const bool record = m_cmdInfo.m_nShellCommand == CZemvikCommandLineInfo::AppRegister;
        QString why;
        m_bRegisterFailed = !RecordWorkareaClass(record, QCoreApplication::applicationFilePath(), &why);
        if (m_bRegisterFailed)
            printLine(stderr, CResources::LoadString(IDS_REGISTER_FAILED).replace(QLatin1String("%1"), why));
        else
            printLine(stdout, CResources::LoadString(record ? IDS_REGISTERED : IDS_UNREGISTERED));
        m_steps << QStringLiteral("registered");
        return true;
    }
    state->m_bDesignMode = m_cmdInfo.m_bDesign;
    m_bReadOnlySwitch = m_cmdInfo.m_bReadOnly;
    if (m_bReadOnlySwitch)
        state->m_dwMode |= 1;
    else
        state->m_dwMode &= ~DWORD(1);
    m_bWebUI = m_cmdInfo.m_bWebUI;

    if (m_cmdInfo.m_nShellCommand == CZemvikCommandLineInfo::FileOpen) {
        m_strStartDatabase = m_cmdInfo.m_strFileName;
        m_bPostOpen = !m_bWebUI;
    } else if (m_cmdInfo.m_nShellCommand == CZemvikCommandLineInfo::FileNew) {
        m_strStartDatabase.clear();
        m_bPostOpen = !m_bWebUI;
    }

    // The new-file command makes the work area and the main frame.
    m_pWorkArea = static_cast<CWorkArea*>(m_pTemplate->OpenDocumentFile(QString(), FALSE));
    if (!m_pWorkArea)
        return false;
    CMainFrame* frame = extGetMainFrame();
    m_pMainWnd = frame;
    m_steps << QStringLiteral("frame");
    frame->RestorePlacementAndShow();
    m_steps << QStringLiteral("shown");
    if (!CIDataSource::Logon())
        return false;
    frame->ShowProjectButton();
    frame->widget()->setAcceptDrops(true);
    // The bars and panes follow each command and each input from here on.
    StartIdleUpdates();
    OnIdle(0);
    AfxInstallEventFilter(qApp, new InputWatch(frame->widget()));

    if (IsWebInterface()) {
        frame->PostMessage(WM_COMMAND, ID_OPEN_START_DATABASE);
        frame->PostMessage(WM_COMMAND, m_strStartDatabase.isEmpty() ? ID_START_PAGE : ID_OPEN_START_PAGE_DB);
    } else if (m_bPostOpen) {
        frame->PostMessage(WM_COMMAND, ID_OPEN_START_DATABASE);
    }
    m_steps << QStringLiteral("posted");
    return true;
}

CWorkArea* CMainApp::CreateAutomationWorkArea()
{
    if (!m_pWorkArea && m_pTemplate) {
        m_pWorkArea = static_cast<CWorkArea*>(m_pTemplate->OpenDocumentFile(QString(), FALSE));
        m_pMainWnd = extGetMainFrame();
    }
    return m_pWorkArea;
}

int CMainApp::ExitInstance()
{
    m_steps << QStringLiteral("exit");
    m_run.clear();
    m_steps << QStringLiteral("exit-done");
    return 0;
}

BOOL CMainApp::OnIdle(long lCount)
{
    if (CMainFrame* frame = extGetMainFrame())
        frame->UpdateStatusPanes();
    return CWinApp::OnIdle(lCount);
}

UINT CMainApp::MessageBoxStyle(UINT nType) const
{
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_YESNO: return (nType & MB_ICONMASK) == 0 ? nType | MB_ICONWARNING : nType;
    default: return nType;
    }
}

// ---- opening and closing -------------------------------------------------------------------

bool CMainApp::OpenFileByExtension(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("zfm") || ext == QLatin1String("zfc")) {
        // A form opens in the designer (or runs, where it cannot be designed).
        extGetFormManager()->OpenForm2(path, true, true);
        return true;
    }
    if (ext == QLatin1String("zvb")) {
        CDocument* editor = nullptr;
        extGetScriptEditManager()->OpenEditor(path, editor, nullptr, nullptr, 1, nullptr);
        return true;
    }
    if (ext == QLatin1String("zdg")) {
        // A dialog opens in its designer (or runs, where it cannot be designed).
        extGetDialogManager()->OpenDialog(path, 1);
        return true;
    }
    if (ext == QLatin1String("zsh")) {
        // A book opens for editing, shown, beside the open database.
        if (extGetSheetManager()->OpenSheet(path, 1, 1))
            AddToRecentFileList(path);
        return true;
    }
    return false;
}

CDocument* CMainApp::OpenDocumentFile(const QString& path)
{
    if (!m_pWorkArea)
        return nullptr;
    if (OpenFileByExtension(path))
        return nullptr;
    m_pWorkArea->m_bShowOnOpen = false;
    if (!CloseDatabase() || m_pWorkArea->m_bOpen)
        return nullptr;
    m_bOpenFailed = false;
    if (!m_pWorkArea->OnOpenDocument(path))
        return nullptr;
    m_pWorkArea->SetPathName(path);
    m_pWorkArea->SetTitle(QFileInfo(path).fileName());
    AddToRecentFileList(path);
    FinishDatabaseOpen();
    return m_pWorkArea;
}

void CMainApp::FinishDatabaseOpen()
{
    m_pWorkArea->m_bOpen = true;
    CMainFrame* frame = extGetMainFrame();
    if (!frame)
        return;
    if (!m_pWorkArea->m_bKeepLayout) {
        frame->SendMessage(WM_COMMAND, ID_WORKAREA_LOADED);
        frame->SendMessage(WM_COMMAND, ID_SHOW_WORK_LAYOUT);
    } else {
        frame->SendMessage(WM_COMMAND, ID_WORKAREA_LOADED_KEEP);
        m_pWorkArea->UpdateAllViews(nullptr, HINT_WORK_SHOWN);
    }
}

void CMainApp::OnShowWorkLayout()
{
    CMainFrame* frame = extGetMainFrame();
    if (!frame || !m_pWorkArea)
        return;
    m_pWorkArea->UpdateAllViews(nullptr, HINT_LAYOUT_CHANGING);
    if (m_pWorkArea->m_bOpen) {
        frame->SwitchLayout(CMainFrame::LayoutWork);
        m_pWorkArea->UpdateAllViews(nullptr, HINT_WORK_SHOWN);
    } else if (frame->GetLayoutMode() == CMainFrame::LayoutWeb) {
        frame->SwitchLayout(CMainFrame::LayoutEmpty);
    }
    frame->RefreshMenu();
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

bool CMainApp::CloseDatabase()
{
    CWorkArea* area = m_pWorkArea;
    if (!area || !area->m_bOpen)
        return true;
    if (!area->SaveModified())
        return false;
    area->m_bOpen = false;
    area->UpdateAllViews(nullptr, HINT_LAYOUT_CHANGING);
    area->UpdateAllViews(nullptr, HINT_DATABASE_CLOSED);
    area->FireBeforeClose();
    // Its pages are built from the book: nothing is served without one.
    CHttpServer::Stop();
    area->m_period.SaveToRegistry();
    area->ReleaseEngine();
    area->ReleaseTypeInfo();
    area->m_bKeepLayout = false;
    area->DeleteContents();
    area->m_actions.clear();
    area->SetTitle(QString());
    CloseAllOwned();
    CAppData* state = extGetAppData();
    if (CMainFrame* frame = extGetMainFrame()) {
        if (frame->GetLayoutMode() == CMainFrame::LayoutWork)
            frame->SwitchLayout(CMainFrame::LayoutEmpty);
        frame->RefreshMenu();
        frame->UpdateStatusPanes();
    }
    state->m_dwMode = m_bReadOnlySwitch ? (state->m_dwMode | 1) : (state->m_dwMode & ~DWORD(1));
    extGetIDataSource()->SysParams.Clear();
    state->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_ALL, 0);
    return true;
}

bool CMainApp::CloseAllOwned()
{
    if (CMainFrame* frame = extGetMainFrame())
        frame->SendMessage(WM_COMMAND, ID_CLOSE_FLOATING);
    return extGetReportManager()->CloseAllOwned() && extGetSheetManager()->CloseAllOwned()
           && extGetDialogManager()->CloseAllOwned() && extGetFormManager()->CloseAllOwned()
           && extGetHtmlManager()->CloseAllOwned() && CAddInsManager::CloseAllDocuments() != 0
           && extGetScriptEditManager()->CloseAllOwned();
}

bool CMainApp::SaveLibraryDocuments()
{
    return extGetReportManager()->SaveAllModified() && extGetSheetManager()->SaveAllModified()
           && extGetDialogManager()->SaveAllModified() && extGetFormManager()->SaveAllModified()
           && extGetScriptEditManager()->SaveAllModified();
}

bool CMainApp::SaveAllModified()
{
    // The libraries' documents first (each asks about its own), then the work area.
    if (!SaveLibraryDocuments())
        return false;
    return !m_pWorkArea || m_pWorkArea->SaveModified();
}

void CMainApp::Quit(int code)
{
    if (m_pWorkArea && m_pWorkArea->m_bOpen) {
        m_pWorkArea->FireBeforeClose();
        m_pWorkArea->m_period.SaveToRegistry();
        m_pWorkArea->ReleaseCaches();
        m_pWorkArea->m_bOpen = false;
    }
    extGetIDataSource()->Close();
    QCoreApplication::exit(code);
}

bool CMainApp::ExitOnIdle(DWORD limitSeconds)
{
    // Nothing modified is ever dropped: the libraries ask about their documents first, and a
    // question left unanswered keeps the program (and the work) where it is.
    if (!SaveLibraryDocuments())
        return false;
    const QString idleMsg = QCoreApplication::applicationDirPath() + QStringLiteral("/idlemsg");
    if (QFileInfo(idleMsg).isExecutable()) {
        QString text = CResources::LoadString(IDS_IDLE_EXIT);
        text.replace(QLatin1String("%s"), CMainFrame::FormatIdleLimit(limitSeconds));
        startDetached(idleMsg, {text});
    }
    Quit(-1);
    return true;
}

bool CMainApp::Restart()
{
    if (!SaveAllModified())
        return false;
    if (m_pWorkArea)
        m_pWorkArea->m_bNoClosePrompt = true;
    Quit(0);
    // The same switches come back: a read-only session restarts read-only.
    return startDetached(QCoreApplication::applicationFilePath(), m_arguments);
}

void CMainApp::OnOpenStartDatabase()
{
    if (IsEmbedded())
        return;
    if (m_strStartDatabase.isEmpty()) {
        // Without a book named, the option to reopen the last one opens the first recent entry.
        if ((extGetAppData()->m_dwOptions & kOpenLastBookOption) != 0)
            if (CMainFrame* frame = extGetMainFrame())
                frame->PostMessage(WM_COMMAND, ID_FILE_MRU_FIRST);
        return;
    }
    const QString path = m_strStartDatabase;
    OpenDocumentFile(path);
}

void CMainApp::OnOpenStartPageDatabase()
{
    // The web layout comes after the book's work layout, once the command states are up to date.
    OnIdle(0);
    if (CMainFrame* frame = extGetMainFrame())
        frame->PostMessage(WM_COMMAND, ID_WEB_LAYOUT);
}

void CMainApp::OnStartPage()
{
    if (IsEmbedded())
        return;
    if (CMainFrame* frame = extGetMainFrame())
        frame->SwitchLayout(CMainFrame::LayoutWeb);
}

namespace {

// The open dialog of data links, with its read-only box.
class COpenDatabaseDialog final : public CFileDialogEx {
public:
    explicit COpenDatabaseDialog(CWnd* parent)
        : CFileDialogEx(TRUE, QStringLiteral("udl"), QString(), 0, CResources::LoadString(IDS_UDL_FILTER), parent)
    {}
    bool m_bReadOnly = false;

protected:
    void CustomizeDialog(QFileDialog& dlg) override
    {
        m_box = new QCheckBox(CResources::LoadString(IDS_OPEN_READ_ONLY), &dlg);
        m_box->setObjectName(QStringLiteral("readOnly"));
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(m_box, grid->rowCount(), 0, 1, grid->columnCount());
    }
    void ReadBack() override { m_bReadOnly = m_box && m_box->isChecked(); }

private:
    QCheckBox* m_box = nullptr;
};

} // namespace

void CMainApp::BrowseAndOpenDatabase()
{
    COpenDatabaseDialog dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    const QString path = dialog.GetPathName();
    if (!m_pWorkArea || OpenFileByExtension(path))
        return;
    // The box makes this book read-only; a program started read-only stays so whatever it says.
    // The open book is closed first, as its close puts the mode back to the switch.
    if (!CloseDatabase() || m_pWorkArea->m_bOpen)
        return;
    CAppData* state = extGetAppData();
    const auto setReadOnly = [state](bool on) {
        state->m_dwMode = on ? (state->m_dwMode | 1) : (state->m_dwMode & ~DWORD(1));
    };
    if (!m_bReadOnlySwitch)
        setReadOnly(dialog.m_bReadOnly);
    if (!OpenDocumentFile(path)) // nothing opened: the box does not reach the next book
        setReadOnly(m_bReadOnlySwitch);
}

void CMainApp::NewConnection()
{
    if (m_pWorkArea && m_pWorkArea->m_bOpen)
        return;
    QFileDialog dialog(mainWidget());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("udl"));
    dialog.setNameFilter(dialogFilter());
    dialog.setLabelText(QFileDialog::Accept, CResources::LoadString(IDS_CREATE));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString path;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().first();
        if (!QFileInfo::exists(path))
            break;
        AfxMessageBox(CResources::LoadString(IDS_FILE_EXISTS).replace(QLatin1String("%1"), path), MB_OK | MB_ICONERROR,
                      IDS_FILE_EXISTS);
    }
    CWaitCursor wait;
    if (extCreateUDL(mainWidget(), path)) {
        m_strStartDatabase = path;
        OpenDocumentFile(path);
    }
}

void CMainApp::OnUpdateCloseDatabase(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pWorkArea && m_pWorkArea->m_bOpen);
}

void CMainApp::OnUpdateNewConnection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_pWorkArea || !m_pWorkArea->m_bOpen);
}

// ---- recent files --------------------------------------------------------------------------

namespace {

QStringList readList(const QString& section)
{
    QStringList list;
    const CProfileStore& p = GetUserProfile();
    for (int k = 1; k <= kRecentMax; ++k) {
        const QString path = p.GetProfileString(section, QStringLiteral("File%1").arg(k));
        if (!path.isEmpty())
            list << path;
    }
    return list;
}

void writeList(const QString& section, const QStringList& list)
{
    std::vector<std::pair<QString, QString>> values;
    for (int k = 1; k <= kRecentMax; ++k)
        values.emplace_back(QStringLiteral("File%1").arg(k), list.value(k - 1));
    GetUserProfile().WriteProfileStrings(section, values);
}

void enterList(QStringList& list, const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kRecentMax)
        list.removeLast();
}

} // namespace

// The recent lists are read at start and written back at exit (and at each entry).
struct CMainApp::RecentListsOwner {
    CMainApp* app = extGetMainApp();
    RecentListsOwner()
    {
        app->m_recent = readList(kRecentSection);
        app->m_projectRecent = readList(kProjectRecentSection);
    }
    ~RecentListsOwner() { app->writeRecent(); }
};

void CMainApp::writeRecent()
{
    writeList(kRecentSection, m_recent);
    writeList(kProjectRecentSection, m_projectRecent);
}

// Data links enter the books' list; forms, sheets, dialogs, modules and included files the
// project list; nothing else is remembered.
void CMainApp::AddToRecentFileList(const QString& path)
{
    const QString tail = path.right(3);
    if (tail.compare(QLatin1String("udl"), Qt::CaseInsensitive) == 0) {
        enterList(m_recent, path);
    } else {
        static const char* const kProject[] = {"zfm", "zsh", "zdg", "zvb", "inc"};
        if (std::none_of(std::begin(kProject), std::end(kProject), [&tail](const char* ext) {
                return tail.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
            }))
            return;
        enterList(m_projectRecent, path);
    }
    writeRecent();
}

void CMainApp::OnRecentFile(UINT id)
{
    m_bKeepRecent = false;
    const int n = int(id - ID_FILE_MRU_FIRST);
    if (n >= kRecentMax)
        return;
    const QString path = m_recent.value(n);
    if (path.isEmpty())
        return; // an unused entry names no book: the open one stays, and nothing is said
    // Only an entry whose file is gone leaves the list: a refused logon keeps it.
    if (OpenDocumentFile(path) == nullptr && !m_bKeepRecent && !QFileInfo::exists(path)) {
        m_recent.removeAll(path);
        writeRecent();
    }
}

namespace {

// The menu text of entry k (0-based) of the recent list: "&1 path" ... "&9 path", "1&0 path".
QString recentText(int k, const QString& path)
{
    QString shown = path;
    shown.replace(QLatin1Char('&'), QLatin1String("&&")); // not a mnemonic
    return (k < 9 ? QStringLiteral("&%1 ").arg(k + 1) : QStringLiteral("1&0 ")) + shown;
}

} // namespace

// The placeholder item of a menu stands for the whole list: it shows the first entry, and the
// others follow it as items of their own (made once per menu, hidden when the list is shorter).
void CMainApp::OnUpdateRecentFile(CCmdUI* pCmdUI)
{
    const QString first = m_recent.value(0);
    if (!first.isEmpty())
        pCmdUI->SetText(recentText(0, first));
    pCmdUI->Enable(!first.isEmpty());
    auto* menu = pCmdUI->m_pAction ? qobject_cast<QMenu*>(pCmdUI->m_pAction->parent()) : nullptr;
    if (!menu)
        return;
    QAction* previous = pCmdUI->m_pAction;
    for (int k = 1; k < kRecentMax; ++k) {
        const UINT id = ID_FILE_MRU_FIRST + UINT(k);
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == id)
                entry = a;
        if (!entry && k >= m_recent.size())
            break;
        if (!entry) {
            entry = new QAction(menu);
            entry->setData(id);
            QObject::connect(entry, &QAction::triggered, entry, [id] {
                if (CMainFrame* frame = extGetMainFrame())
                    frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
            });
            const auto actions = menu->actions();
            const qsizetype at = actions.indexOf(previous);
            menu->insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, entry);
        }
        entry->setVisible(k < m_recent.size());
        if (k < m_recent.size())
            entry->setText(recentText(k, m_recent[k]));
        previous = entry;
    }
}

void CMainApp::OnAppExit()
{
    if (CMainFrame* frame = extGetMainFrame())
        frame->widget()->close();
}

void CMainApp::OnNewModule()
{
    CDocument* editor = nullptr;
    extGetScriptEditManager()->OpenEditor(QString(), editor, nullptr, nullptr, 1, nullptr);
}

void CMainApp::OnOpenModule()
{
    CFileDialogEx dlg(TRUE, QStringLiteral("zvb"), QString(), 0, CResources::LoadString(IDS_MODULE_FILTER),
                      AfxGetMainWnd());
    if (dlg.DoModal() != IDOK)
        return;
    CDocument* editor = nullptr;
    extGetScriptEditManager()->OpenEditorExists(dlg.GetPathName(), editor, nullptr, nullptr, 1, nullptr);
}

// The script debugger: scripts started from now on run with it (or without it).
void CMainApp::OnScriptDebugging()
{
    CAppData* state = extGetAppData();
    state->m_dwOptions ^= CScriptDebugger::kScriptDebuggingOption;
    state->SaveOptions();
}

void CMainApp::OnUpdateScriptDebugging(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck((extGetAppData()->m_dwOptions & CScriptDebugger::kScriptDebuggingOption) != 0);
}

void CMainApp::OnAppAbout()
{
    extAboutBox();
}

// ---- windows, add-ins and the maker ---------------------------------------------------------

namespace {

// The maker's pages and support address.
const QString kMakerSite = QStringLiteral("https://zemvik.morvat.example/");
const QString kSupportMail = QStringLiteral("mailto:support@morvat.example?subject=Zemvik%207.4");

} // namespace

void CMainApp::OnUpdateCloseAllOwned(CCmdUI* pCmdUI)
{
    extGetAppData()->OnUpdateMenuCommand(ID_WINDOW_LIST, pCmdUI);
}

void CMainApp::OnWindowList()
{
    extGetAppData()->DoWindowList();
}

// The window list's item stands before the open windows: the menu lists them after it.
void CMainApp::OnUpdateWindowList(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    extGetAppData()->OnUpdateWindowsMenu(pCmdUI);
}

void CMainApp::OnWindowsMenu(UINT id)
{
    extGetAppData()->DoMenuCommand(id);
}

bool CMainApp::IsWebInterface() const
{
    return m_bWebUI || !(extGetAppData()->m_dwOptions & 0x80);
}

void CMainApp::OnAddInsDialog()
{
    if (extIsAdminMode())
        CAddInsManager::ShowAddInsDialog();
}

void CMainApp::OnUpdateAddInsDialog(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(extIsAdminMode());
}

void CMainApp::OnMakerSite()
{
    extStartInternetExplorer(kMakerSite, IDS_NO_WEB_SITE);
}

void CMainApp::OnSupportMail()
{
    extStartInternetExplorer(kSupportMail, IDS_NO_MAIL_PROGRAM);
}

void CMainApp::OnNewsHelp()
{
    HtmlHelpOrWinHelp(extCreateAppPathWithName(QStringLiteral("news74.chm")), HELP_FINDER, 0);
}

void CMainApp::OnCheckSecurity()
{
    CIDataSource::CheckSecurityOn();
}
