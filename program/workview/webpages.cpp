#include "program/workview/webpages.h"

#include "base/web/helppages.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// Serves the pages and the web channel's script from the program's resources; nothing else.
class CPageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        QString name = job->requestUrl().path().toLower();
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        // Only plain names: no folders, so no address reaches outside the pages.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String(".."))) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        const QString path = name == QLatin1String("qwebchannel.js") ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                                                     : QStringLiteral(":/zemvik/pages/") + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        buffer->open(QIODevice::ReadOnly);
        const QByteArray type = name.endsWith(QLatin1String(".js"))    ? "text/javascript"
                                : name.endsWith(QLatin1String(".css")) ? "text/css"
                                                                       : "text/html";
        job->reply(type, buffer);
    }
};

CPageSchemeHandler* installHandler()
{
    static CPageSchemeHandler* handler = [] {
        auto* h = new CPageSchemeHandler(QWebEngineProfile::defaultProfile());
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kPageScheme, h);
        return h;
    }();
    return handler;
}

} // namespace

void RegisterPageScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl OwnPageUrl(const QString& name)
{
    QUrl url;
    url.setScheme(QLatin1String(kPageScheme));
    url.setPath(QLatin1Char('/') + name.toLower());
    return url;
}

bool IsOwnPage(const QUrl& url)
{
    return url.scheme() == QLatin1String(kPageScheme);
}

QUrl ResolveWebAddress(const QString& text, const std::function<QString(const QString&)>& findFile)
{
    const QUrl blank(QStringLiteral("about:blank"));
    const QString address = text.toLower();
    if (address.isEmpty())
        return blank;
    // Help files of the other platform's format: the matching page of our help.
    if (address.contains(QLatin1String("chm::")) || address.endsWith(QLatin1String(".chm")))
        return HelpLinkUrl(address);
    if (address.startsWith(QLatin1String("res:")))
        return OwnPageUrl(address.mid(4));
    if (address.startsWith(QLatin1String("http:")) || address.startsWith(QLatin1String("https:")))
        return QUrl(address);
    const QString full = findFile ? findFile(address) : QString();
    if (full.isEmpty() || !QFileInfo::exists(full))
        return blank;
    return QUrl::fromLocalFile(full);
}

// ---- CTabWebPane -------------------------------------------------------------------------------

CTabWebPane::CTabWebPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_channel = new QWebChannel(this);
}

CTabWebPane::~CTabWebPane() = default;

QWebEngineView* CTabWebPane::View()
{
    // The browser starts its engine with the first view, which costs the program's start-up
    // most of its time: a pane makes its view when it is first shown or asked for.
    if (m_view)
        return m_view;
    installHandler();
    InstallHelpSchemeHandler();
    m_view = new QWebEngineView(this);
    layout()->addWidget(m_view);
    QObject::connect(m_view, &QWebEngineView::urlChanged, this, [this](const QUrl& url) { updateChannel(url); });
    QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = true;
        if (onLoaded)
            onLoaded(ok);
    });
    if (!m_pending.isEmpty()) {
        updateChannel(m_pending);
        m_view->setUrl(m_pending);
    }
    return m_view;
}

void CTabWebPane::showEvent(QShowEvent* event)
{
    View();
    QWidget::showEvent(event);
}

void CTabWebPane::SetPageObject(const QString& name, QObject* object)
{
    if (m_object)
        m_channel->deregisterObject(m_object);
    m_objectName = name;
    m_object = object;
    if (object)
        m_channel->registerObject(name, object);
}

void CTabWebPane::updateChannel(const QUrl& url)
{
    // A page from anywhere else gets no object of the program.
    if (m_view)
        m_view->page()->setWebChannel(IsOwnPage(url) && m_object ? m_channel : nullptr);
}

void CTabWebPane::Load(const QUrl& url)
{
    m_pending = url;
    if (!m_view && !isVisible())
        return; // loaded when the pane is first shown
    updateChannel(url);
    View()->setUrl(url);
}

QUrl CTabWebPane::Url() const
{
    return m_view ? m_view->url() : m_pending;
}

void CTabWebPane::CallScript(const QString& function, const QString& argument)
{
    if (!m_view || !IsOwnPage(m_view->url()))
        return;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    m_view->page()->runJavaScript(QStringLiteral("if (typeof %1 === 'function') %1('%2');").arg(function, quoted));
}
