#pragma once
// CMainApp: the program's application object. It starts the program in a fixed order, reads the
// command line, shows the main window and then posts itself the command that opens the database
// named on the command line; it opens, creates and closes databases and keeps the recent lists.
// Each step of the start that leaves something to end at exit makes an owner in the application's
// run; the exit ends the run, the latest made first.

#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/ui/docview.h"
#include "program/shell/commandline.h"
#include "platform/core/contextwindow.h"

#include <QStringList>

#include <functional>

#include <memory>

class CWorkArea;

class CMainApp : public CWinApp {
public:
    CMainApp();
    ~CMainApp() override;

    // What start-up and exit did, in order (for the tests of their order).
    QStringList m_steps;

    QString m_strStartDatabase;
    QString m_strMissingElement;
    CZemvikCommandLineInfo m_cmdInfo;
    QStringList m_arguments; // as given, kept for a restart
    CDocTemplate* m_pTemplate = nullptr;
    CWorkArea* m_pWorkArea = nullptr;
    bool m_bReadOnlySwitch = false;
    bool m_bWebUI = false;
    bool m_bKeepRecent = false;
    bool m_bOpenFailed = false;
    bool m_bPostOpen = false;
    long m_idleSeconds = 0;
    bool m_bPooledConnections = false;
    bool m_bRegisterFailed = false; // "-Register" or "-Unregister" could not write the record
    COleDateTime m_currentDate;
    QStringList m_recent; // data-link files, most recent first
    QStringList m_projectRecent; // forms, sheets, dialogs and modules, most recent first

    // Start-up with the arguments after the program's name; false ends the program.
    bool InitInstance(const QStringList& arguments);
    // Ends what the start made, the latest made first: the main template leaves the application
    // state, the debugger window is no longer offered, the libraries' windows close, the custom
    // colours, recent lists, areas' choices and options are written to the profile, the add-ins
    // are told and let go, the global object is released and the resource libraries unloaded.
    // What a start that failed half-way made is ended all the same; a second call ends nothing.
    int ExitInstance();
    // The web interface: asked for by the switch, or chosen in the options (bit 7 clear).
    bool IsWebInterface() const;
    bool IsEmbedded() const { return m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated; }
    // Started to record or remove the program's class ("-Register", "-Unregister"): done at start-up.
    bool IsRegistering() const
    {
        return m_cmdInfo.m_nShellCommand == CZemvikCommandLineInfo::AppRegister
               || m_cmdInfo.m_nShellCommand == CZemvikCommandLineInfo::AppUnregister;
    }
    // The work area an automation client asks for: made with its main frame, which stays hidden.
    CWorkArea* CreateAutomationWorkArea();
    // Application.Quit: the libraries' modified documents are asked about first; then the book
    // closes without questions and the message loop ends.
    void QuitMember();
    // The same end without asking about the libraries' documents (the automation server whose
    // last client has gone: nobody is there to answer).
    void QuitWithoutQuestions();

    CDocument* OpenDocumentFile(const QString& path);
    bool OpenFileByExtension(const QString& path);
    void FinishDatabaseOpen();
    // Closes the open database (command 30799); false when the user kept it open.
    bool CloseDatabase();
    bool CloseAllOwned();
    // Asks every library to save what is modified; false when one refused (the user cancelled).
    bool SaveAllModified();
    // The libraries' own documents (reports, sheets, dialogs, forms, modules), in that order; false
    // at the first that the user keeps.
    bool SaveLibraryDocuments();
    void AddToRecentFileList(const QString& path);
    void BrowseAndOpenDatabase();
    void NewConnection();
    // Restarts the program with the switches it was started with.
    bool Restart();
    // Ends the message loop with the code, after the data source is closed.
    void Quit(int code);
    // The idle guard's exit: asks to save what is modified first; false when something is kept.
    bool ExitOnIdle(DWORD limitSeconds);

    BOOL OnIdle(long lCount) override;
    // A box that asks or tells without an icon of its own carries the warning icon.
    UINT MessageBoxStyle(UINT nType) const override;

    // The Application object of scripts (appauto.cpp).
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    // The build number of a version text: its last four characters read as a decimal number.
    static LONG BuildOfVersion(const QString& version);

    // Starts a program detached (the restart, the idle message); tests look at what it is given
    // (in the context; without it: QProcess).
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& args)>;
    static ProcessStarter& StartProcessHook();

protected:
    DECLARE_MESSAGE_MAP()
    void OnOpenDatabase() { BrowseAndOpenDatabase(); }
    void OnCloseDatabase() { CloseDatabase(); }
    void OnNewConnection() { NewConnection(); }
    void OnOpenStartDatabase();
    void OnStartPage();
    void OnOpenStartPageDatabase();
    void OnShowWorkLayout();
    void OnRecentFile(UINT id);
    void OnUpdateRecentFile(CCmdUI* pCmdUI);
    void OnUpdateCloseDatabase(CCmdUI* pCmdUI);
    void OnUpdateNewConnection(CCmdUI* pCmdUI);
    void OnAppExit();
    void OnAppAbout();
    // The Windows menu, the add-ins dialog, the maker's site and support address.
    void OnUpdateCloseAllOwned(CCmdUI* pCmdUI);
    void OnWindowList();
    void OnUpdateWindowList(CCmdUI* pCmdUI);
    void OnWindowsMenu(UINT id);
    void OnAddInsDialog();
    void OnUpdateAddInsDialog(CCmdUI* pCmdUI);
    void OnMakerSite();
    void OnSupportMail();
    void OnNewsHelp();
    void OnCheckSecurity();
    // The script editor and the debugger.
    void OnNewModule();
    void OnOpenModule();
    void OnScriptDebugging();
    void OnUpdateScriptDebugging(CCmdUI* pCmdUI);

private:
    // The owners of the run (mainapp.cpp) that reach the application's own members.
    struct RecentListsOwner;
    struct MainTemplateOwner;
    // ---- automation members of IApplication (appauto.cpp) ----
    bool GetVisible();
    void SetVisible(bool visible);
    IDispatch* GetApplication() { return GetIDispatch(true); }
    IDispatch* GetWorkarea();
    QString GetVersion();
    IDispatch* GetGlobal();
    LONG GetBuild() { return BuildOfVersion(GetVersion()); }
    QString GetAppType() { return QStringLiteral("OLEDB"); }
    void ShowPanel(SHORT, bool) {}
    IDispatch* CreateForm(const COleVariant& form, const COleVariant& docId, const COleVariant& fldId,
                          const COleVariant& tmlId, const COleVariant& flags);
    IDispatch* CreateDialog(const COleVariant& dialog, const COleVariant& docId, const COleVariant& fldId,
                            const COleVariant& tmlId);
    IDispatch* CreateBook(const COleVariant& book, const COleVariant& visible, const COleVariant& param);
    void RunModule(const COleVariant& module, const COleVariant& subName, const COleVariant& argument);
    void OpenURL(const QString& url, const COleVariant& flags);
    void FlushIdle() { m_idleSeconds = 0; }
    IDispatch* AddIn(const QString& name, const COleVariant& param1, const COleVariant& param2);
    IDispatch* DefPattern(SHORT index);
    QString GetProperty(const QString& name);
    void SetProperty(const QString& name, const QString& value);
    SHORT ShowDHTMLDialog(const QString& url, const COleVariant& arguments, const COleVariant& features,
                          const COleVariant& flags);
    IDispatch* CreatePropSheet();
    IDispatch* GetOpenForms();
    COleVariant AppOption(const QString& name, const COleVariant& param);
    QString GetAppName() { return QStringLiteral("zemvik"); }
    void WaitForCloseForm(const QString& guid);
    QString GetLangUI();
    void writeRecent();

    ContextWindow<CMainApp> m_named;
    // The owners the start made, in its order: not installed as the current context, only the
    // same holder, which ends its objects the latest made first.
    ZemContext m_run;
};

CMainApp* extGetMainApp();
