#include "base/web/webpage.h"

#include "base/web/dispatchbridge.h"
#include "base/web/helppages.h"
#include "base/web/httpserver.h"
#include "platform/ui/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const QByteArray kScheme = "res";

// Pages of the resource libraries: "res://" + the language library's full path + "/" + name.
WebScheme::Answer resourcePage(const QUrl& url, WebContent& content)
{
    const QString path = url.path();
    const QString library = CResources::LanguagePath();
    const qsizetype at = library.isEmpty() ? -1 : path.indexOf(library);
    if (at < 0)
        return WebScheme::Answer::NotFound;
    QString name = path.mid(at + library.size());
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    std::optional<QByteArray> bytes = CResources::LoadFile(name);
    if (!bytes)
        return WebScheme::Answer::NotFound;
    static const QMimeDatabase mimes;
    content.bytes = std::move(*bytes);
    content.mimeType = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
    return WebScheme::Answer::Found;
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

namespace {

void writeUnlessNoOpenGL(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("Cannot create platform OpenGL context")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

CQuietWithoutOpenGL::CQuietWithoutOpenGL()
{
    if (qgetenv("QT_XCB_GL_INTEGRATION") != "none")
        return;
    m_previous = qInstallMessageHandler(&writeUnlessNoOpenGL);
    m_installed = true;
}

CQuietWithoutOpenGL::~CQuietWithoutOpenGL()
{
    if (m_installed)
        qInstallMessageHandler(m_previous);
}

void AfxInitWebEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine reports its set-up (the graphics it found, the switches it starts its processes
    // with) at every start, which reads on the terminal as if something were wrong. The rule
    // gives way to the user's own (QT_LOGGING_RULES), which can bring the report back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // A web view draws through OpenGL. Without a graphics device (a server, a virtual display
    // that offers no OpenGL) the program could not draw the start page and its windows went
    // black or it stopped; there both the page's compositor and the view take their software
    // path. What the user set in the environment stands.
    if (WebViewNeedsSoftwareRendering(QStringLiteral("/dev/dri")))
        UseSoftwareWebDrawing();
    DeclareWebScheme({kScheme, false, &resourcePage});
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

WebBrowserSetup ProgramPageSetup()
{
    AfxInitWebEngine();
    WebBrowserSetup setup;
    setup.trusted = &IsTrustedPageUrl;
    return setup;
}

WebObjectFactory DispatchObjectSource(std::function<IDispatch*()> source)
{
    return [source = std::move(source)](QObject* parent) -> QObject* {
        IDispatch* dispatch = source ? source() : nullptr;
        if (!dispatch)
            return nullptr;
        auto* bridge = new CDispatchBridge(dispatch, parent);
        dispatch->Release();
        return bridge;
    };
}
