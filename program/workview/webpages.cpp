#include "program/workview/webpages.h"

#include "base/web/helppages.h"
#include "platform/ui/resources.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pages speak the interface language: a mark {{id}} in a page stands for the text of that
// string id in the loaded language library, made safe for the page.
QByteArray withTexts(const QByteArray& page)
{
    const QRegularExpression mark(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    const QString text = QString::fromUtf8(page);
    QString out;
    qsizetype done = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        out += CResources::LoadString(m.captured(1).toUInt()).toHtmlEscaped();
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out.toUtf8();
}

// Serves the pages and the web channel's script from the program's resources; nothing else.
WebScheme::Answer ownPage(const QUrl& url, WebContent& content)
{
    QString name = url.path().toLower();
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    // Only plain names: no folders, so no address reaches outside the pages.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return WebScheme::Answer::Invalid;
    const QString path = name == QLatin1String("qwebchannel.js") ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                                                 : QStringLiteral(":/zemvik/pages/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return WebScheme::Answer::NotFound;
    content.bytes = file.readAll();
    content.mimeType = name.endsWith(QLatin1String(".js"))    ? "text/javascript"
                       : name.endsWith(QLatin1String(".css")) ? "text/css"
                                                              : "text/html";
    if (content.mimeType == QByteArrayLiteral("text/html"))
        content.bytes = withTexts(content.bytes);
    return WebScheme::Answer::Found;
}

} // namespace

void RegisterPageScheme()
{
    DeclareWebScheme({kPageScheme, true, &ownPage});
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
    RegisterPageScheme();
}

CTabWebPane::~CTabWebPane() = default;

IWebBrowser* CTabWebPane::View()
{
    // The browser starts its engine with the first view, which costs the program's start-up
    // most of its time: a pane makes its view when it is first shown or asked for.
    if (m_made)
        return m_view;
    m_made = true;
    WebBrowserSetup setup;
    setup.kind = WebBrowserSetup::Kind::Tab;
    setup.trusted = &IsOwnPage;
    setup.loadFinished = [this](bool ok) {
        m_loaded = true;
        if (onLoaded)
            onLoaded(ok);
    };
    m_view = CreateWebBrowser(this, std::move(setup));
    if (!m_view)
        return nullptr;
    layout()->addWidget(m_view->Widget());
    if (m_object)
        m_view->SetPageObject(m_objectName, m_object);
    if (!m_pending.isEmpty())
        m_view->Load(m_pending);
    return m_view;
}

void CTabWebPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window shows first, the browser (and with the first one its engine) comes after: a
    // pane shown with the program's first window does not hold that window back.
    if (!m_made)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                View();
        });
}

void CTabWebPane::SetPageObject(const QString& name, QObject* object)
{
    m_objectName = name;
    m_object = object;
    if (m_view)
        m_view->SetPageObject(name, object);
}

void CTabWebPane::Load(const QUrl& url)
{
    m_pending = url;
    if (m_made) {
        if (m_view)
            m_view->Load(url);
    } else if (isVisible()) {
        View(); // which loads the address; a hidden pane loads it when first shown
    }
}

QUrl CTabWebPane::Url() const
{
    return m_view ? m_view->Url() : m_pending;
}

void CTabWebPane::CallScript(const QString& function, const QString& argument)
{
    if (!m_view || !IsOwnPage(m_view->Url()))
        return;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    m_view->RunScript(QStringLiteral("if (typeof %1 === 'function') %1('%2');").arg(function, quoted));
}
