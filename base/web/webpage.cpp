#include "base/web/webpage.h"

#include "base/web/dispatchbridge.h"
#include "base/web/helppages.h"
#include "base/web/httpserver.h"
#include "platform/ui/resources.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <utility>
#include <QWebEngineUrlSchemeHandler>

namespace {

const QByteArray kScheme = "res";

// Pages of the resource libraries: "res://" + the language library's full path + "/" + name.
class CResourceSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString path = job->requestUrl().path();
        const QString library = CResources::LanguagePath();
        const qsizetype at = library.isEmpty() ? -1 : path.indexOf(library);
        std::optional<QByteArray> bytes;
        QString name;
        if (at >= 0) {
            name = path.mid(at + library.size());
            while (name.startsWith(QLatin1Char('/')))
                name.remove(0, 1);
            bytes = CResources::LoadFile(name);
        }
        if (!bytes) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        static const QMimeDatabase mimes;
        auto* buffer = new QBuffer(job);
        buffer->setData(*bytes);
        job->reply(mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1(), buffer);
    }
};

QString channelScript()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs in the page once the channel's objects are registered: each object goes to the page's
// global of its name when the page declares one ("external" always replaces the page's own).
QString offerScript(const QStringList& names)
{
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function (names) {"
               "  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined')"
               "    return false;"
               "  new QWebChannel(qt.webChannelTransport, function (channel) {"
               "    names.forEach(function (name) {"
               "      var object = channel.objects[name];"
               "      if (!object) return;"
               "      if (name === 'external')"
               "        Object.defineProperty(window, 'external', {value: object, configurable: true, writable: true});"
               "      else if (name in window)"
               "        window[name] = object;"
               "    });"
               "  });"
               "  return true;"
               "})(%1)")
        .arg(list);
}

} // namespace

bool WebViewNeedsSoftwareRendering(const QString& deviceFolder)
{
    return QDir(deviceFolder).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
}

void UseSoftwareWebDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    // The browser engine makes a shared OpenGL context as the application object starts, used
    // or not. Drawn in software, nothing uses it, and on a software rasteriser making it (the
    // rasteriser's compiler loaded and started) took a third of the program's start before its
    // window showed. The X11 windows then go without OpenGL: the context is not made.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void AfxInitWebEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A web view draws through OpenGL. Without a graphics device (a server, a virtual display
    // that offers no OpenGL) the program could not draw the start page and its windows went
    // black or it stopped; there both the page's compositor and the view take their software
    // path. What the user set in the environment stands.
    if (WebViewNeedsSoftwareRendering(QStringLiteral("/dev/dri")))
        UseSoftwareWebDrawing();
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    RegisterHelpScheme();
}

QString ResourcePageUrl(const QString& name)
{
    const QString library = CResources::LanguagePath();
    if (library.isEmpty())
        return QString();
    return QStringLiteral("res://%1/%2").arg(QFileInfo(library).absoluteFilePath(), name);
}

bool IsTrustedPageUrl(const QUrl& url)
{
    if (url.scheme() == QLatin1String(kScheme))
        return true;
    if (!url.isLocalFile())
        return false;
    // A file of the web folder, links resolved, so that no link leads a page of elsewhere in.
    const QString root = QFileInfo(CHttpServer::Instance().WebDir()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

CWebPage::CWebPage(QObject* parent) : QWebEnginePage(parent), m_channel(new QWebChannel(this))
{
    static CResourceSchemeHandler* handler = [] {
        auto* h = new CResourceSchemeHandler(QWebEngineProfile::defaultProfile());
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kScheme, h);
        return h;
    }();
    (void)handler;
    InstallHelpSchemeHandler();
    static const QString client = channelScript();
    QWebEngineScript script;
    script.setName(QStringLiteral("zemvik-channel"));
    script.setSourceCode(client);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
    connect(this, &QWebEnginePage::loadFinished, this, &CWebPage::OfferObjects);
}

CWebPage::~CWebPage() = default;

void CWebPage::SetObjectSource(const QString& name, ObjectSource source)
{
    m_sources.emplace_back(name, std::move(source));
}

void CWebPage::ShowOwnHtml(const QString& html)
{
    m_bOwnHtmlPending = true;
    setHtml(html);
}

bool CWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Only the load that ShowOwnHtml started shows the program's own text (and reloads of it): a
    // page that goes to a data address of its own making is no more trusted than any other.
    if (isMainFrame) {
        const bool reload = m_bOwnHtml && type == NavigationTypeReload && url == this->url();
        m_bOwnHtml = (std::exchange(m_bOwnHtmlPending, false) && url.scheme() == QLatin1String("data")) || reload;
        if (m_filter && !m_filter(url))
            return false;
    }
    // The channel is there only while the main frame shows a trusted page.
    if (isMainFrame)
        setWebChannel(m_bOwnHtml || IsTrustedPageUrl(url) ? m_channel : nullptr);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void CWebPage::OfferObjects(bool ok)
{
    const bool trusted = ok && (m_bOwnHtml || IsTrustedPageUrl(url())) && webChannel() == m_channel;
    for (CDispatchBridge* old : m_published) {
        m_channel->deregisterObject(old);
        old->deleteLater();
    }
    m_published.clear();
    if (!trusted) {
        emit objectsOffered(false);
        return;
    }
    QStringList names;
    for (const auto& [name, source] : m_sources) {
        IDispatch* dispatch = source ? source() : nullptr;
        if (!dispatch)
            continue; // no database open: the page is left as it is
        auto* bridge = new CDispatchBridge(dispatch, this);
        dispatch->Release();
        m_channel->registerObject(name, bridge);
        m_published.push_back(bridge);
        names << name;
    }
    if (names.isEmpty()) {
        emit objectsOffered(true);
        return;
    }
    runJavaScript(offerScript(names), QWebEngineScript::MainWorld,
                  [this](const QVariant&) { emit objectsOffered(true); });
}

bool CWebPage::SetGlobal(const QString& name, const QVariant& value)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        return false;
    // Name and value travel as JSON, so that neither can become script text of its own.
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{name, QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
    runJavaScript(QStringLiteral("(function (a) { if (a[0] in window) window[a[0]] = a[1]; })(%1)").arg(args),
                  QWebEngineScript::MainWorld);
    return true;
}
