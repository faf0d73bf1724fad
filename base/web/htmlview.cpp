/*
 * Opens HTML pages in frame windows, each shown by an embedded browser. Navigate turns a page name
 * into a URL and passes it as text through the document template; the document merely stores it,
 * and the view loads it in OnInitialUpdate. The view's widget, and with it the browser, has to be
 * created before that load. The browser may be missing, so the view's commands test for it and
 * then do nothing.
 */
#include "base/web/htmlview.h"

#include "base/ui/lockkeys.h"
#include "base/foundation/messages.h"
#include "base/storage/redirect.h"
#include "base/web/helppages.h"
#include "base/web/webpage.h"
#include "platform/core/context.h"
#include "base/foundation/commandids.h"

#include <QFrame>
#include <QStatusBar>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

QUrl HtmlPageAddress(const QString& name, bool& isAddress)
{
    isAddress = false;
    // This is only a cheap filter; the parsed scheme and host decide. "http:page.htm" has no host
    // and an "mk:@" name has another scheme, so both return an empty URL with isAddress false, and
    // the caller must treat them as something else.
    const QString lower = name.toLower();
    if (!lower.contains(QLatin1String("http")) && !lower.contains(QLatin1String("mk:@")))
        return QUrl();
    const QUrl url(name.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        isAddress = true;
        return url;
    }
    return QUrl();
}

IDispatch* AfxGetWorkareaObject()
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return nullptr;
    // SendMessage returns after the handler has run, so the record may live on the stack. The
    // caller must release the reference that comes with a non-null result.
    HTML_OBJECT_REQUEST request;
    return reinterpret_cast<IDispatch*>(
        main->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, reinterpret_cast<LPARAM>(&request)));
}

// -- document and frame

BOOL CAHtmlDoc::OnOpenDocument(const QString& path)
{
    // The "path" is the URL text built by Navigate. Nothing is read here, so a page that fails to
    // load does not make opening the document fail.
    m_strUrl = path;
    return TRUE;
}

void CAHtmlFrame::OnCreateFrame()
{
    CSingleFrameWnd::OnCreateFrame();
    LoadToolBar(IDR_HTMLFRAME);
    // The status bar is set up before the lock-key panes, which are built on it.
    CreateStatusBar();
    m_lockKeys = new CLockKeyPanes(mainWindow()->statusBar(), true);
}

// -- view

BEGIN_MESSAGE_MAP(CAHtmlView, CView)
ON_COMMAND(ID_HTML_BACK, OnBack)
ON_COMMAND(ID_HTML_FORWARD, OnForward)
ON_COMMAND(ID_HTML_REFRESH, OnRefresh)
ON_COMMAND(ID_HTML_STOP, OnStop)
ON_COMMAND(ID_FILE_PRINT, OnPrint)
ON_UPDATE_COMMAND_UI(ID_HTML_BACK, OnUpdateBack)
ON_UPDATE_COMMAND_UI(ID_HTML_FORWARD, OnUpdateForward)
END_MESSAGE_MAP()

CAHtmlView::~CAHtmlView() = default;

QWidget* CAHtmlView::CreateViewWidget(QWidget* parent)
{
    // The page sits inside a thin border: 2 pixels left, 1 top, 2 right and 2 bottom.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(2, 1, 2, 2);
    auto* edge = new QFrame(holder);
    edge->setFrameShape(QFrame::StyledPanel);
    edge->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(edge);
    inner->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(edge);
    WebBrowserSetup setup = ProgramPageSetup();
    // The function itself is handed over, not its present result, so the setup does not hold on to
    // a work-area object obtained now.
    setup.sources.emplace_back(QStringLiteral("Workarea"), DispatchObjectSource(&AfxGetWorkareaObject));
    // An empty title is ignored so that the document keeps the one it has. Both callbacks capture
    // this view and must not be called after it is gone.
    setup.titleChanged = [this](const QString& title) {
        if (GetDocument() && !title.isEmpty())
            GetDocument()->SetTitle(title);
    };
    setup.linkHovered = [this](const QString& link) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetMessageText(link);
    };
    // The setup is moved away here, so sources and callbacks must be in place before this call. On
    // null the border stays empty.
    m_browser = CreateWebBrowser(edge, std::move(setup));
    if (m_browser)
        inner->addWidget(m_browser->Widget());
    return holder;
}

void CAHtmlView::OnInitialUpdate()
{
    // A document of another class gives null and is handled like an empty address.
    const auto* doc = dynamic_cast<CAHtmlDoc*>(GetDocument());
    const QString url = doc ? doc->Url() : QString();
    // No home page of its own: an empty document shows an empty page.
    if (m_browser)
        m_browser->Load(url.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl(url));
}

void CAHtmlView::Trigger(IWebBrowser::Action action)
{
    if (m_browser)
        m_browser->Trigger(action);
}

void CAHtmlView::OnBack()
{
    Trigger(IWebBrowser::Action::Back);
}
void CAHtmlView::OnForward()
{
    Trigger(IWebBrowser::Action::Forward);
}
void CAHtmlView::OnRefresh()
{
    Trigger(IWebBrowser::Action::Reload);
}
void CAHtmlView::OnStop()
{
    Trigger(IWebBrowser::Action::Stop);
}

void CAHtmlView::OnPrint()
{
    if (!m_browser)
        return;
    // The printer is on the heap because it must outlive this method: once the dialog is accepted,
    // the callback given to Print owns it and deletes it. A cancelled dialog leaves the deletion
    // to this method.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, m_browser->Widget());
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    m_browser->Print(printer, [printer] { delete printer; });
}

void CAHtmlView::OnUpdateBack(CCmdUI* pCmdUI)
{
    // Without a browser the command is disabled.
    pCmdUI->Enable(m_browser && m_browser->CanGoBack());
}
void CAHtmlView::OnUpdateForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_browser && m_browser->CanGoForward());
}

// -- manager

CAHtmlManager* extGetHtmlManager()
{
    return &zemState<CAHtmlManager>();
}

CAHtmlManager::CAHtmlManager()
    : m_pages(
        IDR_HTMLFRAME, [] { return new CAHtmlDoc; }, [] { return new CAHtmlFrame; }, [] { return new CAHtmlView; })
{}

CDocument* CAHtmlManager::Navigate(const QString& name, BOOL)
{
    CDocTemplate* pages = m_pages.Get();
    bool isAddress = false;
    QUrl url = HtmlPageAddress(name, isAddress);
    // Help addresses are tested first, ahead of isAddress. An "mk:@MSITStore:" name is not an
    // address to HtmlPageAddress and would otherwise go to name redirection, and a web address
    // containing ".chm" also ends up at a help page.
    if (IsHelpAddress(name)) {
        url = HelpLinkUrl(name); // our help pages stand for the compiled help files
    } else if (!isAddress) {
        QString path;
        CRedirect redirect;
        if (!redirect.GetFullName(name, path, true))
            return nullptr; // the resolver has shown its warning
        url = QUrl::fromLocalFile(path);
    }
    // The URL travels as text, a local file in its "file:" form, and the view parses it again.
    return pages->OpenDocumentFile(url.toString(), TRUE);
}
