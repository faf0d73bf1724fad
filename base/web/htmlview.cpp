#include "base/web/htmlview.h"

#include "base/foundation/messages.h"
#include "base/storage/redirect.h"
#include "base/web/helppages.h"
#include "base/web/webpage.h"
#include "platform/core/context.h"

#include <QFrame>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

QUrl HtmlPageAddress(const QString& name, bool& isAddress)
{
    isAddress = false;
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
    HTML_OBJECT_REQUEST request;
    return reinterpret_cast<IDispatch*>(main->SendMessage(WM_ZEM_GETOBJECT, 1, reinterpret_cast<LPARAM>(&request)));
}

// -- document and frame

BOOL CAHtmlDoc::OnOpenDocument(const QString& path)
{
    m_strUrl = path;
    return TRUE;
}

void CAHtmlFrame::OnCreateFrame()
{
    CSingleFrameWnd::OnCreateFrame();
    LoadToolBar(IDR_HTMLFRAME);
    CreateStatusBar();
}

// -- view

BEGIN_MESSAGE_MAP(CAHtmlView, CView)
ON_COMMAND(ID_HTML_BACK, OnBack)
ON_COMMAND(ID_HTML_FORWARD, OnForward)
ON_COMMAND(ID_HTML_REFRESH, OnRefresh)
ON_COMMAND(ID_HTML_STOP, OnStop)
ON_COMMAND(ID_HTML_PRINT, OnPrint)
ON_UPDATE_COMMAND_UI(ID_HTML_BACK, OnUpdateBack)
ON_UPDATE_COMMAND_UI(ID_HTML_FORWARD, OnUpdateForward)
END_MESSAGE_MAP()

CAHtmlView::~CAHtmlView() = default;

QWidget* CAHtmlView::CreateViewWidget(QWidget* parent)
{
    AfxInitWebEngine();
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
    m_browser = new QWebEngineView(edge);
    m_page = new CWebPage(m_browser);
    m_page->SetObjectSource(QStringLiteral("Workarea"), &AfxGetWorkareaObject);
    m_browser->setPage(m_page);
    inner->addWidget(m_browser);
    QObject::connect(m_page, &QWebEnginePage::titleChanged, holder, [this](const QString& title) {
        if (GetDocument() && !title.isEmpty())
            GetDocument()->SetTitle(title);
    });
    QObject::connect(m_page, &QWebEnginePage::linkHovered, holder, [this](const QString& link) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetMessageText(link);
    });
    return holder;
}

void CAHtmlView::OnInitialUpdate()
{
    const auto* doc = dynamic_cast<CAHtmlDoc*>(GetDocument());
    const QString url = doc ? doc->Url() : QString();
    // No home page of its own: an empty document shows an empty page.
    m_page->load(url.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl(url));
}

void CAHtmlView::OnBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}
void CAHtmlView::OnForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}
void CAHtmlView::OnRefresh()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}
void CAHtmlView::OnStop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void CAHtmlView::OnPrint()
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, m_browser);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    QObject::connect(
        m_browser, &QWebEngineView::printFinished, m_browser, [printer](bool) { delete printer; },
        Qt::SingleShotConnection);
    m_browser->print(printer);
}

void CAHtmlView::OnUpdateBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_page->history()->canGoBack());
}
void CAHtmlView::OnUpdateForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_page->history()->canGoForward());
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
    if (IsHelpAddress(name)) {
        url = HelpLinkUrl(name); // our help pages stand for the compiled help files
    } else if (!isAddress) {
        QString path;
        CRedirect redirect;
        if (!redirect.GetFullName(name, path, true))
            return nullptr; // the resolver has shown its warning
        url = QUrl::fromLocalFile(path);
    }
    return pages->OpenDocumentFile(url.toString(), TRUE);
}
