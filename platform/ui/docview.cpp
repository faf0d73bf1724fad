/*
 * Implements the application, document, view, frame and document template objects over Qt's main
 * window, and the routing of commands among them. Menu items, tool bar buttons and accelerator
 * keys are checked with the update handlers, then reach the frame as WM_COMMAND. The frame's
 * OnCmdMsg asks the active view first, which passes on to its document and that document's
 * template, then the frame itself, then the application. Menus refresh when they open, tool bars
 * in a queued idle pass. The template owns documents and frames, and takes a document out of its
 * list before destroying the frames that show it.
 */
#include "platform/ui/docview.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// --- application ----------------------------------------------------------------------------

// Coalesces the requests for the idle update into one pass after the events queued now; as the
// application's event filter it also asks for one after each user input.
class CWinApp::IdleUpdater : public QObject {
public:
    explicit IdleUpdater(CWinApp* app) : m_app(app) {}

    void Request()
    {
        // Further requests join the pass already queued, so a burst of input costs one update.
        if (m_pending)
            return;
        m_pending = true;
        // With this object as the context, Qt drops the queued call if the updater is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the pass runs, so that a request made during OnIdle queues
                // another pass instead of being lost.
                m_pending = false;
                m_app->OnIdle(0);
            },
            Qt::QueuedConnection);
    }

    // Watches without consuming: the base class returns false and the event goes on to its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate: Request(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CWinApp* m_app;
    // True from a request until its pass begins.
    bool m_pending = false;
};

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName), m_idle(std::make_unique<IdleUpdater>(this))
{
    m_current.Set(this);
}

// Defined here because deleting m_idle needs the complete IdleUpdater, which is private to these
// sources.
CWinApp::~CWinApp() = default;

CWinApp* AfxGetApp()
{
    return ContextWindow<CWinApp>::Get();
}

void AfxRequestIdleUpdate()
{
    if (CWinApp* app = AfxGetApp())
        app->RequestIdleUpdate();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

void CWinApp::WinHelp(std::uintptr_t dwData, UINT nCmd)
{
    HtmlHelpOrWinHelp(m_pszHelpFilePath, nCmd, dwData);
}

// Does nothing until a help handler has been set in m_help.
void CWinApp::HtmlHelpOrWinHelp(const QString& file, UINT nCmd, std::uintptr_t dwData)
{
    if (m_help)
        m_help(file, nCmd, dwData);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    m_templates.push_back(pTemplate);
}

void CWinApp::RequestIdleUpdate()
{
    m_idle->Request();
}

// Needs the QApplication to exist; called earlier, it installs no filter, and passes then come
// from explicit requests alone.
void CWinApp::StartIdleUpdates()
{
    if (qApp)
        AfxInstallEventFilter(qApp, m_idle.get());
}

// Refreshes frames and panes. A floating dock is a top-level widget and is met by the outer loop;
// a docked one is not, so it is looked up among its frame's children, and the test for floating
// keeps it from being refreshed twice. Frames have their tool bars updated even while hidden,
// other windows must be visible. Returning FALSE asks for no further idle work.
BOOL CWinApp::OnIdle(long)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        CWnd* wnd = CWnd::FromHandlePermanent(w);
        if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) {
            frame->UpdateToolBars();
            // Panes docked in the frame refresh themselves as the floating ones do.
            for (QDockWidget* dock : w->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
                if (CWnd* pane = CWnd::FromHandlePermanent(dock); pane && !dock->isFloating() && dock->isVisible())
                    pane->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        } else if (wnd && w->isVisible())
            wnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE); // floating panes refresh themselves
    }
    return FALSE;
}

// --- document -------------------------------------------------------------------------------

CDocument::~CDocument()
{
    // Views may outlive the document; without this, the CView destructor would call RemoveView on
    // a destroyed document.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame())
            f->SetWindowText(title);
}

// Stores the full path and titles the frames with the part after the last slash: "maps/plan.txt"
// gives "plan.txt", and a path without a slash is used whole.
void CDocument::SetPathName(const QString& path, BOOL)
{
    m_strPathName = path;
    int slash = path.lastIndexOf(QLatin1Char('/'));
    SetTitle(slash >= 0 ? path.mid(slash + 1) : path);
}

void CDocument::AddView(CView* pView)
{
    // Adding a view twice keeps one entry, so UpdateAllViews does not call it twice.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    m_views.remove(pView);
    // A view that already belongs to another document keeps that link.
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
}

// Skips the sender, which has made the change itself; a null sender updates every view. An
// OnUpdate must not remove its view from the document, as the loop walks the live list.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint)
{
    for (CView* v : m_views)
        if (v != pSender)
            v->OnUpdate(pSender, lHint);
}

BOOL CDocument::OnNewDocument()
{
    m_strPathName.clear();
    m_bModified = FALSE;
    return TRUE;
}

// The base class reads nothing and just refuses an empty path. The path is stored afterwards by
// OpenDocumentFile, once opening has succeeded.
BOOL CDocument::OnOpenDocument(const QString& path)
{
    m_bModified = FALSE;
    return !path.isEmpty();
}

// Writes nothing itself; it marks the document as unmodified and reports success.
BOOL CDocument::OnSaveDocument(const QString&)
{
    m_bModified = FALSE;
    return TRUE;
}

// When the template owns this document, RemoveDocument destroys it, so nothing may use the object
// after this call.
void CDocument::OnCloseDocument()
{
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

// The document's own handlers win over those of its template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra);
}

// --- view -----------------------------------------------------------------------------------

CView::~CView()
{
    // Unlinks both ways, so that neither the document nor the frame keeps a pointer to a destroyed
    // view. Another view that has become the active one is left alone.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    if (m_pFrame && m_pFrame->GetActiveView() == this)
        m_pFrame->SetActiveView(nullptr);
}

CFrameWnd* CView::GetParentFrame() const
{
    return m_pFrame;
}

QWidget* CView::CreateViewWidget(QWidget* parent)
{
    return new QWidget(parent);
}

// Makes the view's widget the central widget, which the QMainWindow then owns, and links the
// document before the view becomes active, so the frame's active document is right from the start.
BOOL CView::Create(CFrameWnd* pFrame, CDocument* pDoc)
{
    m_pFrame = pFrame;
    QWidget* w = CreateViewWidget(pFrame->mainWindow());
    Attach(w);
    pFrame->mainWindow()->setCentralWidget(w);
    if (pDoc)
        pDoc->AddView(this);
    pFrame->SetActiveView(this);
    return TRUE;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra);
}

// --- frame ----------------------------------------------------------------------------------

namespace {

// Translates keys of the frame's window through its accelerator table before they reach the
// focused control, as the platform's message loop does.
class AcceleratorFilter : public QObject {
public:
    explicit AcceleratorFilter(CFrameWnd* frame) : m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride ahead of the KeyPress for the same key; both are needed here.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sits on the whole application, so it also sees keys meant for dialogs,
        // floating panes and other frames; those have a different window and pass through.
        if (!w || !m_frame->m_hWnd || w->window() != m_frame->m_hWnd)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // A modifier pressed alone is not a command key; the combination comes with the key that
        // follows.
        if (ke->key() == Qt::Key_unknown || ke->key() == Qt::Key_Control || ke->key() == Qt::Key_Shift
            || ke->key() == Qt::Key_Alt || ke->key() == Qt::Key_Meta)
            return false;
        QKeySequence key(ke->keyCombination());
        if (event->type() == QEvent::ShortcutOverride) {
            const std::vector<ACCEL>* table = m_frame->GetDefaultAccelerator();
            if (table)
                for (const ACCEL& a : *table)
                    if (a.key == key) {
                        // Accepting tells Qt that the key is wanted as an ordinary key press, so
                        // it arrives below as KeyPress instead of triggering a Qt shortcut.
                        event->accept();
                        return true;
                    }
            return false;
        }
        // True consumes the key, and the focused control does not see it.
        return m_frame->TranslateAccelerator(key);
    }
    CFrameWnd* m_frame;
};

} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The order matters: the filter goes first because it points at this frame, then the view,
    // whose destructor still calls into the frame, and last the window.
    if (m_keyFilter) {
        AfxRemoveEventFilter(qApp, m_keyFilter);
        delete m_keyFilter;
    }
    m_ownedView.reset();
    if (m_hWnd) {
        // Kept aside so that the widget can be deleted after the frame has detached from it.
        QWidget* w = m_hWnd;
        Detach();
        delete w;
    }
}

QMainWindow* CFrameWnd::mainWindow() const
{
    return qobject_cast<QMainWindow*>(m_hWnd);
}

// One resource id names the caption string, the menu and the accelerator table. A frame that
// already has a window refuses a second load. A missing caption or menu is skipped and does not
// make the load fail.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    auto* mw = new QMainWindow(pParentWnd ? pParentWnd->m_hWnd : nullptr);
    if (pParentWnd)
        mw->setWindowFlags(Qt::Window);
    Attach(mw);
    QString caption = AfxLoadString(nIDResource);
    // The string may hold several lines; the first is the title, so "Editor\nText" shows "Editor".
    if (!caption.isEmpty())
        mw->setWindowTitle(caption.section(QLatin1Char('\n'), 0, 0));
    if (auto menu = CResources::LoadMenu(nIDResource)) {
        AfxBuildMenu(mw->menuBar(), *menu);
        // The search goes through nested menus as well, so submenus are also refreshed as they
        // open.
        const auto menus = mw->menuBar()->findChildren<QMenu*>();
        for (QMenu* m : menus)
            QObject::connect(m, &QMenu::aboutToShow, [this, m] { UpdateMenu(m); });
        ConnectActions(mw->menuBar()->actions());
        for (QMenu* m : menus)
            ConnectActions(m->actions());
    }
    LoadAccelTable(nIDResource);
    m_keyFilter = new AcceleratorFilter(this);
    AfxInstallEventFilter(qApp, m_keyFilter);
    // Sent once the menu, accelerators and key filter are in place, so that handlers find a
    // complete frame.
    SendMessage(WM_CREATE, 0, 0);
    OnCreateFrame();
    return TRUE;
}

void CFrameWnd::ConnectActions(const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        UINT id = AfxActionId(a);
        // Skips actions without a command and those that merely open a submenu.
        if (id == 0 || a->menu())
            continue;
        QObject::connect(a, &QAction::triggered, [this, id] {
            // The item may show a state older than the command's (tool bars update at idle time).
            if (m_hWnd && IsCommandEnabled(id))
                SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        });
    }
}

// Returns null when the resource is not found or the frame has no main window yet. A zero in the
// command list stands for a separator.
QToolBar* CFrameWnd::LoadToolBar(UINT nIDToolBar)
{
    auto tb = CResources::LoadToolBar(nIDToolBar);
    if (!tb || !mainWindow())
        return nullptr;
    auto* bar = mainWindow()->addToolBar(QString::number(nIDToolBar));
    bar->setObjectName(QStringLiteral("toolbar%1").arg(nIDToolBar));
    bar->setIconSize(QSize(tb->cx, tb->cy));
    QList<QAction*> actions;
    for (UINT cmd : tb->commands) {
        if (cmd == 0) {
            bar->addSeparator();
            continue;
        }
        // The string holds the status text, then the tool tip: "Save the file\nSave" gives the
        // status tip "Save the file" and the text "Save". Without a second line the text is empty.
        QString tip = AfxLoadString(cmd);
        auto* a = bar->addAction(QIcon(CResources::CommandImage(cmd)), tip.section(QLatin1Char('\n'), 1, 1));
        a->setData(cmd);
        a->setStatusTip(tip.section(QLatin1Char('\n'), 0, 0));
        actions << a;
    }
    ConnectActions(actions);
    m_toolBars.push_back(bar);
    // Gives the new buttons their right state at once instead of at the next idle pass.
    UpdateToolBars();
    return bar;
}

// Adds a bar made elsewhere to those that UpdateToolBars refreshes; its actions are not connected
// here. Null and repeated bars are ignored. The bar must live as long as it is listed.
void CFrameWnd::RegisterToolBar(QToolBar* bar)
{
    if (bar && std::find(m_toolBars.begin(), m_toolBars.end(), bar) == m_toolBars.end())
        m_toolBars.push_back(bar);
}

// Replaces the previous table even when nothing is found; the frame then has no accelerators of
// its own.
BOOL CFrameWnd::LoadAccelTable(UINT nIDAccel)
{
    m_accelTable = CResources::LoadAccelerators(nIDAccel);
    m_hasAccelTable = !m_accelTable.empty();
    return m_hasAccelTable;
}

void CFrameWnd::CreateStatusBar()
{
    if (!mainWindow())
        return;
    mainWindow()->statusBar();
    // Must be set before SetMessageText, which ignores text until then. The flag also keeps that
    // method from creating a bar by accident, since QMainWindow makes one on the first call to
    // statusBar().
    m_statusBar = true;
    SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CFrameWnd::SetMessageText(const QString& text)
{
    if (m_statusBar && mainWindow())
        mainWindow()->statusBar()->showMessage(text);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SetMessageText(AfxLoadString(nID));
}

QString CFrameWnd::GetMessageText() const
{
    return m_statusBar && mainWindow() ? mainWindow()->statusBar()->currentMessage() : QString();
}

void CFrameWnd::SetActiveView(CView* pView)
{
    m_pViewActive = pView;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

// The active document's table replaces the frame's and is not merged with it, so a key missing
// from it is not looked up in the frame's.
const std::vector<ACCEL>* CFrameWnd::GetDefaultAccelerator()
{
    if (CDocument* doc = GetActiveDocument())
        if (const std::vector<ACCEL>* own = doc->GetDefaultAccelerator())
            return own;
    return m_hasAccelTable ? &m_accelTable : nullptr;
}

bool CFrameWnd::TranslateAccelerator(const QKeySequence& key)
{
    const std::vector<ACCEL>* table = GetDefaultAccelerator();
    if (!table)
        return false;
    for (const ACCEL& a : *table) {
        // The first entry for a key wins. The method returns right after sending, without going on
        // through a table that the command may have changed.
        if (a.key == key) {
            // A disabled command's key is taken and does nothing, as its grey menu item would.
            if (IsCommandEnabled(a.cmd))
                SendMessage(WM_COMMAND, MAKEWPARAM(WORD(a.cmd), 1), 0);
            return true;
        }
    }
    return false;
}

bool CFrameWnd::IsCommandEnabled(UINT nID)
{
    // Asks the update handlers only: a command that has none is left to whoever handles it.
    struct Probe : CCmdUI {
        // Stays true when no update handler answers.
        bool enabled = true;
        void Enable(BOOL bOn) override
        {
            enabled = bOn;
            m_bEnableChanged = true;
        }
        // Check marks and text are ignored, so the probe changes no menu item or button.
        void SetCheck(int) override {}
        void SetText(const QString&) override {}
    } probe;
    probe.m_nID = nID;
    probe.DoUpdate(this, FALSE);
    return probe.enabled;
}

void CFrameWnd::UpdateMenu(QMenu* menu)
{
    // Counts the command items; separators and items without an id take no index.
    UINT index = 0;
    for (QAction* a : menu->actions()) {
        UINT id = AfxActionId(a);
        if (id == 0 || a->isSeparator())
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = index++;
        ui.m_pAction = a;
        // Asks for a command without a handler to be disabled when its id is below 0xF000; ids
        // from there up keep their state.
        ui.DoUpdate(this, id < 0xF000);
    }
}

void CFrameWnd::UpdateToolBars()
{
    for (QToolBar* bar : m_toolBars) {
        UINT index = 0;
        for (QAction* a : bar->actions()) {
            UINT id = AfxActionId(a);
            if (id == 0)
                continue;
            CCmdUI ui;
            ui.m_nID = id;
            ui.m_nIndex = index++;
            ui.m_pAction = a;
            ui.DoUpdate(this, TRUE);
        }
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The view passes the command on to its document and template, so these are asked before the
    // frame itself.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default handling, used when the message map has no entry of its own. A nonzero lParam points
    // at a QString that must stay valid during the call, and it wins over the string id in wParam.
    if (message == WM_SETMESSAGESTRING && !FindMessageEntry(message)) {
        if (lParam)
            SetMessageText(*reinterpret_cast<const QString*>(lParam));
        else
            SetMessageText(UINT(wParam));
        return 0;
    }
    if (message == WM_COMMAND) {
        // A command may change what every other command allows: the bars follow once it is over.
        // The application is asked first, as the command may end this frame.
        AfxRequestIdleUpdate();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

bool CFrameWnd::PreQtEvent(QEvent*)
{
    return false;
}

// --- document template ----------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(nIDResource), m_newDoc(std::move(doc)), m_newFrame(std::move(frame)), m_newView(std::move(view))
{}

CDocTemplate::~CDocTemplate()
{
    // Closes while the template is still whole, as the documents call back into it.
    CloseAllDocuments();
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, BOOL bMakeVisible)
{
    // Both objects stay in local owners until success, so an early return destroys them. The
    // frame, declared later, goes first, while the document its view refers to still exists.
    std::unique_ptr<CDocument> doc(m_newDoc());
    doc->m_pDocTemplate = this;
    std::unique_ptr<CFrameWnd> frame(m_newFrame ? m_newFrame() : new CFrameWnd);
    if (!frame->LoadFrame(m_nIDResource))
        return nullptr;
    if (m_newView) {
        frame->m_ownedView.reset(m_newView());
        frame->m_ownedView->Create(frame.get(), doc.get());
    }
    // An empty path means a new document. The view is already attached, so updates sent while
    // loading reach it.
    BOOL ok = path.isEmpty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!ok)
        return nullptr;
    // Comes after a successful open and after the view is linked, because the title reaches the
    // frame through the document's views.
    if (!path.isEmpty())
        doc->SetPathName(path);
    // The view prepares itself with the document loaded and before the frame is shown.
    if (frame->m_pViewActive)
        frame->m_pViewActive->OnInitialUpdate();
    if (bMakeVisible)
        frame->mainWindow()->show();
    // Taken before the move, which leaves doc empty.
    CDocument* raw = doc.get();
    m_docs.push_back(std::move(doc));
    m_frames.push_back(std::move(frame));
    return raw;
}

// Returns a snapshot, so callers can loop while documents open and close; each pointer must be
// checked with IsOpen before use.
std::vector<CDocument*> CDocTemplate::Documents() const
{
    std::vector<CDocument*> docs;
    docs.reserve(m_docs.size());
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    return docs;
}

// Compares addresses without following the pointer, so it may be asked about a document that is
// already gone.
bool CDocTemplate::IsOpen(const CDocument* pDoc) const
{
    return std::any_of(m_docs.begin(), m_docs.end(), [pDoc](const auto& d) { return d.get() == pDoc; });
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    auto it = std::find_if(m_docs.begin(), m_docs.end(), [pDoc](const auto& d) { return d.get() == pDoc; });
    // A document not in the list is ignored, which lets CloseAllDocuments call this again after a
    // normal close.
    if (it == m_docs.end())
        return;
    // Out of the list first, so that whatever the frames' WM_DESTROY does no longer finds it.
    std::unique_ptr<CDocument> doc = std::move(*it);
    // The local owner keeps the document alive to the end of the method, so the views destroyed
    // with their frames can still unlink from it.
    m_docs.erase(it);
    // The frames that show the document go with it.
    for (auto f = m_frames.begin(); f != m_frames.end();) {
        CView* v = (*f)->GetActiveView();
        // A frame is matched through its active view; one without an active view stays in the
        // list.
        if (v && v->GetDocument() == pDoc) {
            (*f)->DestroyWindow(); // the frame's WM_DESTROY runs while it is whole
            f = m_frames.erase(f);
        } else
            ++f;
    }
}

void CDocTemplate::CloseAllDocuments()
{
    for (CDocument* d : Documents()) {
        if (!IsOpen(d))
            continue; // closing an earlier one took it along
        d->OnCloseDocument();
        // The pointer may be stale here, but RemoveDocument uses it for comparison alone unless it
        // is still listed.
        RemoveDocument(d); // in case a derived document did not close through its template
    }
    // Closes the frames left over, such as those without an active view.
    for (auto& f : m_frames)
        f->DestroyWindow();
    m_frames.clear();
}

// Stops at the first refusal and returns false; documents saved before it stay saved.
bool CDocTemplate::SaveAllModified()
{
    // Saving one document may open or close others: each of those open now is asked once,
    // unless it has gone meanwhile.
    for (CDocument* doc : Documents())
        if (IsOpen(doc) && !doc->SaveModified())
            return false;
    return true;
}

// Asks about every open document before closing the first, so a refusal leaves them open. The
// result is also false if closing has left or opened a document.
bool CDocTemplate::CloseAllOwned()
{
    if (!SaveAllModified())
        return false;
    CloseAllDocuments();
    return m_docs.empty();
}
