#pragma once
// Documents, views, frames, document templates and the application object, with the class
// library's command routing: view, document (and its template), frame, application.

#include "platform/core/contextwindow.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QMainWindow;
class QToolBar;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

// Help commands.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_WM_HELP = 0x000C;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const QString& appName = QString());
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    QString m_pszAppName;
    QString m_pszHelpFilePath;
    QString m_pszExeName;

    // Opens help (HELP_CONTEXT, HELP_FINDER ...) with the application's help file. A program
    // installs its viewer (our HTML help pages) as the help handler.
    using HelpHandler = std::function<void(const QString& file, UINT command, std::uintptr_t data)>;
    void SetHelpHandler(HelpHandler handler) { m_help = std::move(handler); }
    virtual void WinHelp(std::uintptr_t dwData, UINT nCmd = HELP_CONTEXT);
    void HtmlHelpOrWinHelp(const QString& file, UINT nCmd, std::uintptr_t dwData);

    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<CDocTemplate*>& DocTemplates() const { return m_templates; }

    // The idle update: every frame updates its tool bars and status; every other visible window
    // with an object of its own (a floating pane) gets WM_IDLEUPDATECMDUI.
    virtual BOOL OnIdle(long lCount);
    // The style in which every message box of the framework is shown: the application may give
    // boxes of its own look (an icon) what their caller left open.
    virtual UINT MessageBoxStyle(UINT nType) const { return nType; }
    // Runs OnIdle once when the events now queued are handled, however often it is asked before
    // then. Frames ask after each command they route.
    void RequestIdleUpdate();
    // From now on every user input (a key, a click, the focus moving) asks for the idle update
    // too: the moments when the state of commands can change without a command. Menus update
    // themselves as they open.
    void StartIdleUpdates();

private:
    class IdleUpdater;
    std::unique_ptr<IdleUpdater> m_idle;
    HelpHandler m_help;
    std::vector<CDocTemplate*> m_templates;
    // The context's application while this one lives: a second context (a test's) sees its own or none.
    ContextWindow<CWinApp> m_current;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Asks the application, when there is one, for its coalesced idle update: windows call it after
// what may change the state of their commands (a command, a control's change, a page shown).
void AfxRequestIdleUpdate();

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path, BOOL bAddToMRU = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::list<CView*>& Views() const { return m_views; }
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const QString& path);
    virtual BOOL OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();
    // Asks the user about unsaved changes and saves them when asked to; false when the user
    // cancels. A document that holds nothing the user could lose keeps this answer: true.
    virtual bool SaveModified() { return true; }
    // The document's own accelerators, or null to use the frame's.
    virtual const std::vector<ACCEL>* GetDefaultAccelerator() { return nullptr; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

private:
    friend class CDocTemplate;
    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::list<CView*> m_views;
};

class CView : public CWnd {
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    // Makes the view's widget inside the frame.
    virtual BOOL Create(CFrameWnd* pFrame, CDocument* pDoc);
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(CView* pSender, LPARAM lHint) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

protected:
    virtual QWidget* CreateViewWidget(QWidget* parent);

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame window with the menu and accelerators of the resource id (either may be
    // absent) and the caption of the string of that id.
    virtual BOOL LoadFrame(UINT nIDResource, CWnd* pParentWnd = nullptr);
    QMainWindow* mainWindow() const;

    // Tool bars of the neutral library; each button's command is updated at idle time.
    QToolBar* LoadToolBar(UINT nIDToolBar);
    // A bar made elsewhere (a flat tool bar) whose buttons are updated with the frame's.
    void RegisterToolBar(QToolBar* bar);
    BOOL LoadAccelTable(UINT nIDAccel);
    void CreateStatusBar();
    bool HasStatusBar() const { return m_statusBar; }
    void SetMessageText(const QString& text);
    void SetMessageText(UINT nID);
    QString GetMessageText() const;

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pView);
    virtual CDocument* GetActiveDocument();
    // The accelerators in force: the frame's own, or null when keys should reach the focused
    // window untranslated.
    virtual const std::vector<ACCEL>* GetDefaultAccelerator();
    // Runs the command of a key, when the table in force has one and the command is enabled;
    // true when the table has the key.
    bool TranslateAccelerator(const QKeySequence& key);
    // False when the command's update handler disables it now.
    bool IsCommandEnabled(UINT nID);

    // Updates the enable/check/text state of menu items (before a popup opens) and tool buttons.
    void UpdateMenu(class QMenu* menu);
    void UpdateToolBars();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreQtEvent(QEvent* event) override;
    virtual void OnCreateFrame() {}

    std::vector<ACCEL> m_accelTable;
    bool m_hasAccelTable = false;

private:
    friend class CDocTemplate;
    void ConnectActions(const QList<class QAction*>& actions);
    std::unique_ptr<CView> m_ownedView;
    CView* m_pViewActive = nullptr;
    bool m_statusBar = false;
    std::vector<QToolBar*> m_toolBars;
    class QObject* m_keyFilter = nullptr;
};

class CDocTemplate : public CCmdTarget {
public:
    using DocFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    UINT m_nIDResource;
    // Makes a document with its frame and view; opens the file when a path is given. Null when
    // the document refuses.
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bMakeVisible = TRUE);
    // The open documents, in the order they were opened.
    std::vector<CDocument*> Documents() const;
    void RemoveDocument(CDocument* pDoc);
    // Closes every document and its frames without asking.
    void CloseAllDocuments();
    // Asks each open document in turn to save its changes (SaveModified); false, and the rest
    // left unasked, at the first the user cancels.
    bool SaveAllModified();
    // SaveAllModified, then closes every document; false when the user cancelled or a document
    // stayed open.
    bool CloseAllOwned();

private:
    DocFactory m_newDoc;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
    // The template owns its documents and their frames; a document goes after its frames.
    std::list<std::unique_ptr<CDocument>> m_docs;
    std::vector<std::unique_ptr<CFrameWnd>> m_frames;
    bool IsOpen(const CDocument* pDoc) const;
};
