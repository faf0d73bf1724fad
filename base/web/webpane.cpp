/*
 * Puts a browser inside two kinds of window, a pane and a docking help bar, and passes its events
 * to the window that holds it. CWebHost makes the browser with callbacks that turn navigation,
 * loads and context menus into virtual calls on the owner, a CWebHostEvents. The callbacks also
 * copy the browser's history state into m_bBack and m_bForward, from which both windows enable
 * their Back and Forward commands. Create must come first: without a browser, loading and
 * triggering do nothing.
 */
#include "base/web/webpane.h"

#include "base/web/webpage.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QDockWidget>
#include <QToolBar>
#include <QVBoxLayout>

HRESULT CWebHostEvents::OnGetExternal(IDispatch** ppDispatch)
{
    if (ppDispatch)
        *ppDispatch = nullptr;
    return S_FALSE;
}

// -- the browser of both windows

QWidget* CWebHost::Create(QWidget* parent, CWebHostEvents* owner)
{
    // The callbacks below keep plain pointers to this host and its owner, so both must outlive the
    // browser.
    WebBrowserSetup setup = ProgramPageSetup();
    // Only S_OK yields an object. S_FALSE, the default answer, also counts as success in COM, so a
    // SUCCEEDED test would not tell the two apart.
    setup.sources.emplace_back(QStringLiteral("external"), DispatchObjectSource([owner]() -> IDispatch* {
                                   IDispatch* external = nullptr;
                                   return owner->OnGetExternal(&external) == S_OK ? external : nullptr;
                               }));
    setup.navigationFilter = [owner](const QUrl& url) {
        bool cancel = false;
        owner->OnBeforeNavigate2(url.toString(), cancel);
        return !cancel;
    };
    setup.contextMenu = [owner](const QPoint& at) { return owner->OnShowContextMenu(at) == S_OK; };
    // The flags are renewed before OnCommandStateChange because the help bar's override reads
    // them; OnNavigateComplete2 still sees the old ones.
    setup.urlChanged = [this, owner](const QUrl& url) {
        owner->OnNavigateComplete2(url.toString());
        m_bBack = m_browser->CanGoBack();
        m_bForward = m_browser->CanGoForward();
        owner->OnCommandStateChange();
    };
    setup.loadFinished = [this, owner](bool) {
        m_bBack = m_browser->CanGoBack();
        m_bForward = m_browser->CanGoForward();
        owner->OnCommandStateChange();
        owner->OnDownloadComplete2();
        owner->OnDocumentComplete(m_browser->Url().toString());
    };
    m_browser = CreateWebBrowser(parent, std::move(setup));
    // Without a browser a plain widget takes its place, so the callers' layouts need no special
    // case.
    QWidget* widget = m_browser ? m_browser->Widget() : new QWidget(parent);
    widget->setObjectName(QStringLiteral("browser"));
    return widget;
}

void CWebHost::NavigateTo(const QString& url)
{
    if (!m_browser || url.compare(m_strUrl, Qt::CaseInsensitive) == 0)
        return;
    m_strUrl = url;
    m_browser->Load(QUrl(url));
}

void CWebHost::ShowHtml(const QString& html)
{
    if (!m_browser)
        return;
    m_strUrl.clear();
    m_browser->ShowOwnHtml(html);
}

int CWebHost::LoadFromResource(const QString& name)
{
    const QString url = ResourcePageUrl(name);
    // 0 means that nothing was started; 1 says only that the load was requested, not that it
    // succeeded.
    if (url.isEmpty() || !m_browser)
        return 0;
    m_browser->Load(QUrl(url)); // the address NavigateTo compares with stays as it was
    return 1;
}

void CWebHost::Trigger(IWebBrowser::Action action)
{
    if (m_browser)
        m_browser->Trigger(action);
}

// -- pane

BEGIN_MESSAGE_MAP(CWebPane, CWnd)
ON_COMMAND(ID_PANE_BACK, OnBack)
ON_COMMAND(ID_PANE_FORWARD, OnForward)
ON_COMMAND(ID_REFRESH, OnRefresh)
ON_UPDATE_COMMAND_UI(ID_PANE_BACK, OnUpdateBack)
ON_UPDATE_COMMAND_UI(ID_PANE_FORWARD, OnUpdateForward)
END_MESSAGE_MAP()

CWebPane::~CWebPane()
{
    // The widget goes here, while m_host still exists, because the browser's callbacks write to
    // it.
    if (QWidget* w = widget()) {
        Detach();
        delete w;
    }
}

BOOL CWebPane::Create(QWidget* parent, bool visible)
{
    // Runs before the pane has a widget, so an override may record the state but cannot rely on
    // widget().
    SetIsVisible(visible);
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host.Create(pane, this));
    Attach(pane);
    // A click anywhere in the page gives the pane's owner the chance to take the focus.
    QObject::connect(qApp, &QApplication::focusChanged, pane, [this, pane](QWidget*, QWidget* now) {
        // focusChanged reports the whole application: `now` is null when the focus leaves it, and
        // the ancestor test drops widgets outside this pane. With `pane` as context, the
        // connection ends with the widget.
        if (now && pane->isAncestorOf(now))
            OnChildSetFocus();
    });
    pane->setVisible(visible);
    return TRUE;
}

LRESULT CWebPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message stops here and does not reach CWnd. As the default GetIsVisible returns false, a
    // derived pane must override it to get OnIdleUpdate calls.
    if (message == WM_IDLEUPDATECMDUI) {
        if (GetIsVisible())
            OnIdleUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWebPane::OnBack()
{
    m_host.Trigger(IWebBrowser::Action::Back);
}
void CWebPane::OnForward()
{
    m_host.Trigger(IWebBrowser::Action::Forward);
}
void CWebPane::OnRefresh()
{
    m_host.Trigger(IWebBrowser::Action::Reload);
}
void CWebPane::OnUpdateBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_host.m_bBack);
}
void CWebPane::OnUpdateForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_host.m_bForward);
}

// -- help bar

BEGIN_MESSAGE_MAP(CDynamicHelpBar, CSizingControlBar)
ON_COMMAND(ID_HELPBAR_BACK, OnBack)
ON_COMMAND(ID_HELPBAR_FORWARD, OnForward)
ON_COMMAND(ID_HELPBAR_REFRESH, OnRefresh)
ON_COMMAND(ID_HELPBAR_HIDE, OnHide)
END_MESSAGE_MAP()

CDynamicHelpBar::~CDynamicHelpBar() = default;

QWidget* CDynamicHelpBar::CreateContent(QWidget* parent)
{
    auto* content = new QWidget(parent);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(1, 3, 3, 4);
    layout->setSpacing(2);
    m_toolBar = new QToolBar(content);
    m_toolBar->setIconSize(QSize(16, 16));
    if (const auto bar = CResources::LoadToolBar(IDR_HELPBAR)) {
        for (UINT id : bar->commands) {
            if (id == 0) {
                m_toolBar->addSeparator();
                continue;
            }
            // The string holds the status text, a line feed, then the button's text: "Go
            // back\nBack" gives the status tip "Go back" and the label "Back".
            const QString text = CResources::LoadString(id);
            QAction* action =
                m_toolBar->addAction(QIcon(CResources::CommandImage(id)), text.section(QLatin1Char('\n'), 1));
            action->setStatusTip(text.section(QLatin1Char('\n'), 0, 0));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, content, [this, id] { SendMessage(WM_COMMAND, id, 0); });
        }
    }
    layout->addWidget(m_toolBar);
    layout->addWidget(m_host.Create(content, this), 1);
    // Both flags are still false before the first page, so Back and Forward start disabled.
    OnCommandStateChange();
    return content;
}

void CDynamicHelpBar::OnCommandStateChange()
{
    if (!m_toolBar)
        return;
    for (QAction* action : m_toolBar->actions()) {
        // Separators carry no data and give 0, which matches neither command.
        const UINT id = action->data().toUInt();
        if (id == ID_HELPBAR_BACK)
            action->setEnabled(m_host.m_bBack);
        else if (id == ID_HELPBAR_FORWARD)
            action->setEnabled(m_host.m_bForward);
    }
}

void CDynamicHelpBar::SetArgument(const QString& name, const QVariant& value)
{
    if (m_host.Browser())
        m_host.Browser()->SetGlobal(name, value);
}

void CDynamicHelpBar::OnBack()
{
    m_host.Trigger(IWebBrowser::Action::Back);
}
void CDynamicHelpBar::OnForward()
{
    m_host.Trigger(IWebBrowser::Action::Forward);
}
void CDynamicHelpBar::OnRefresh()
{
    m_host.Trigger(IWebBrowser::Action::Reload);
}

void CDynamicHelpBar::OnHide()
{
    if (QDockWidget* d = dock())
        d->hide();
}
