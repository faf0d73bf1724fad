#include "base/web/webpane.h"

#include "base/web/webpage.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

// The browser with the window's say over its context menu.
class CBrowserView : public QWebEngineView {
public:
    CBrowserView(QWidget* parent, CWebHostEvents* owner) : QWebEngineView(parent), m_owner(owner) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (m_owner->OnShowContextMenu(event->globalPos()) == S_OK) {
            event->accept();
            return;
        }
        QWebEngineView::contextMenuEvent(event);
    }

private:
    CWebHostEvents* m_owner;
};

} // namespace

HRESULT CWebHostEvents::OnGetExternal(IDispatch** ppDispatch)
{
    if (ppDispatch)
        *ppDispatch = nullptr;
    return S_FALSE;
}

// -- the browser of both windows

QWebEngineView* CWebHost::Create(QWidget* parent, CWebHostEvents* owner)
{
    AfxInitWebEngine();
    m_browser = new CBrowserView(parent, owner);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_page = new CWebPage(m_browser);
    m_page->SetObjectSource(QStringLiteral("external"), [owner]() -> IDispatch* {
        IDispatch* external = nullptr;
        return owner->OnGetExternal(&external) == S_OK ? external : nullptr;
    });
    m_page->SetNavigationFilter([owner](const QUrl& url) {
        bool cancel = false;
        owner->OnBeforeNavigate2(url.toString(), cancel);
        return !cancel;
    });
    m_browser->setPage(m_page);
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_browser, [this, owner](const QUrl& url) {
        owner->OnNavigateComplete2(url.toString());
        m_bBack = m_page->history()->canGoBack();
        m_bForward = m_page->history()->canGoForward();
        owner->OnCommandStateChange();
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_browser, [this, owner](bool) {
        m_bBack = m_page->history()->canGoBack();
        m_bForward = m_page->history()->canGoForward();
        owner->OnCommandStateChange();
        owner->OnDownloadComplete2();
        owner->OnDocumentComplete(m_page->url().toString());
    });
    return m_browser;
}

void CWebHost::NavigateTo(const QString& url)
{
    if (!m_page || url.compare(m_strUrl, Qt::CaseInsensitive) == 0)
        return;
    m_strUrl = url;
    m_page->load(QUrl(url));
}

void CWebHost::ShowHtml(const QString& html)
{
    if (!m_page)
        return;
    m_strUrl.clear();
    m_page->ShowOwnHtml(html);
}

int CWebHost::LoadFromResource(const QString& name)
{
    const QString url = ResourcePageUrl(name);
    if (url.isEmpty() || !m_page)
        return 0;
    m_page->load(QUrl(url)); // the address NavigateTo compares with stays as it was
    return 1;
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
    if (QWidget* w = widget()) {
        Detach();
        delete w;
    }
}

BOOL CWebPane::Create(QWidget* parent, bool visible)
{
    SetIsVisible(visible);
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host.Create(pane, this));
    Attach(pane);
    // A click anywhere in the page gives the pane's owner the chance to take the focus.
    QObject::connect(qApp, &QApplication::focusChanged, pane, [this, pane](QWidget*, QWidget* now) {
        if (now && pane->isAncestorOf(now))
            OnChildSetFocus();
    });
    pane->setVisible(visible);
    return TRUE;
}

LRESULT CWebPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IDLEUPDATECMDUI) {
        if (GetIsVisible())
            OnIdleUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWebPane::OnBack()
{
    m_host.Page()->triggerAction(QWebEnginePage::Back);
}
void CWebPane::OnForward()
{
    m_host.Page()->triggerAction(QWebEnginePage::Forward);
}
void CWebPane::OnRefresh()
{
    m_host.Page()->triggerAction(QWebEnginePage::Reload);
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
    OnCommandStateChange();
    return content;
}

void CDynamicHelpBar::OnCommandStateChange()
{
    if (!m_toolBar)
        return;
    for (QAction* action : m_toolBar->actions()) {
        const UINT id = action->data().toUInt();
        if (id == ID_HELPBAR_BACK)
            action->setEnabled(m_host.m_bBack);
        else if (id == ID_HELPBAR_FORWARD)
            action->setEnabled(m_host.m_bForward);
    }
}

void CDynamicHelpBar::SetArgument(const QString& name, const QVariant& value)
{
    if (m_host.Page())
        m_host.Page()->SetGlobal(name, value);
}

void CDynamicHelpBar::OnBack()
{
    m_host.Page()->triggerAction(QWebEnginePage::Back);
}
void CDynamicHelpBar::OnForward()
{
    m_host.Page()->triggerAction(QWebEnginePage::Forward);
}
void CDynamicHelpBar::OnRefresh()
{
    m_host.Page()->triggerAction(QWebEnginePage::Reload);
}

void CDynamicHelpBar::OnHide()
{
    if (QDockWidget* d = dock())
        d->hide();
}
