// The web module: the program's browsers on the browser engine (browser.h says why they live in
// a library of their own). It links nothing of the program's: what it needs of the program (the
// pages of its schemes, which pages are trusted, the objects pages get) comes through the setup
// of each browser and the declared schemes.
#include "base/web/browser.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <utility>

namespace {

class CSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    CSchemeHandler(WebScheme scheme, QObject* parent) : QWebEngineUrlSchemeHandler(parent), m_scheme(std::move(scheme))
    {}
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        WebContent content;
        const WebScheme::Answer answer =
            m_scheme.source ? m_scheme.source(job->requestUrl(), content) : WebScheme::Answer::NotFound;
        if (answer != WebScheme::Answer::Found) {
            job->fail(answer == WebScheme::Answer::Invalid ? QWebEngineUrlRequestJob::UrlInvalid
                                                           : QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(content.bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(content.mimeType, buffer);
    }

private:
    WebScheme m_scheme;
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

// The page of the program's HTML windows (views, panes, the help bar, the dialog of scripts): only
// trusted pages get the web channel with the objects the window offers; any other page, from the
// network above all, gets no channel at all.
class CProgramPage : public QWebEnginePage {
    Q_OBJECT
public:
    CProgramPage(const WebBrowserSetup& setup, QObject* parent)
        : QWebEnginePage(parent), m_channel(new QWebChannel(this)), m_trusted(setup.trusted), m_sources(setup.sources),
          m_filter(setup.navigationFilter)
    {
        static const QString client = channelScript();
        QWebEngineScript script;
        script.setName(QStringLiteral("zemvik-channel"));
        script.setSourceCode(client);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        scripts().insert(script);
        connect(this, &QWebEnginePage::loadFinished, this, &CProgramPage::OfferObjects);
    }

    void ShowOwnHtml(const QString& html)
    {
        m_bOwnHtmlPending = true;
        setHtml(html);
    }

    QWebChannel* Channel() const { return m_channel; }

signals:
    // The objects were offered to the page that finished loading (trusted or not).
    void objectsOffered(bool trusted);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Only the load that ShowOwnHtml started shows the program's own text (and reloads of
        // it): a page that goes to a data address of its own making is no more trusted than any other.
        if (isMainFrame) {
            const bool reload = m_bOwnHtml && type == NavigationTypeReload && url == this->url();
            m_bOwnHtml = (std::exchange(m_bOwnHtmlPending, false) && url.scheme() == QLatin1String("data")) || reload;
            if (m_filter && !m_filter(url))
                return false;
            // The channel is there only while the main frame shows a trusted page.
            setWebChannel(m_bOwnHtml || isTrusted(url) ? m_channel : nullptr);
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    bool isTrusted(const QUrl& url) const { return m_trusted && m_trusted(url); }

    void OfferObjects(bool ok)
    {
        const bool trusted = ok && (m_bOwnHtml || isTrusted(url())) && webChannel() == m_channel;
        for (QObject* old : m_published) {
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
            QObject* object = source ? source(this) : nullptr;
            if (!object)
                continue; // no database open: the page is left as it is
            m_channel->registerObject(name, object);
            m_published.push_back(object);
            names << name;
        }
        if (names.isEmpty()) {
            emit objectsOffered(true);
            return;
        }
        runJavaScript(offerScript(names), QWebEngineScript::MainWorld,
                      [this](const QVariant&) { emit objectsOffered(true); });
    }

    QWebChannel* m_channel;
    std::function<bool(const QUrl&)> m_trusted;
    std::vector<std::pair<QString, WebObjectFactory>> m_sources;
    std::function<bool(const QUrl&)> m_filter;
    bool m_bOwnHtmlPending = false; // the next main-frame load is the text of ShowOwnHtml
    bool m_bOwnHtml = false; // the main frame shows that text
    std::vector<QObject*> m_published;
};

namespace {

class CBrowser : public QWebEngineView, public IWebBrowser {
public:
    CBrowser(QWidget* parent, WebBrowserSetup setup) : QWebEngineView(parent), m_setup(std::move(setup))
    {
        if (m_setup.kind == WebBrowserSetup::Kind::Program) {
            m_program = new CProgramPage(m_setup, this);
            setPage(m_program);
        } else {
            m_channel = new QWebChannel(this);
        }
        QWebEnginePage* p = page();
        connect(p, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            updateChannel(url);
            if (m_setup.urlChanged)
                m_setup.urlChanged(url);
        });
        connect(p, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (m_setup.loadFinished)
                m_setup.loadFinished(ok);
        });
        connect(p, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
            if (m_setup.titleChanged)
                m_setup.titleChanged(title);
        });
        connect(p, &QWebEnginePage::linkHovered, this, [this](const QString& link) {
            if (m_setup.linkHovered)
                m_setup.linkHovered(link);
        });
        connect(p, &QWebEnginePage::windowCloseRequested, this, [this] {
            if (m_setup.closeRequested)
                m_setup.closeRequested();
        });
    }

    QWidget* Widget() override { return this; }
    QObject* PageObject() override { return page(); }

    void Load(const QUrl& url) override
    {
        updateChannel(url);
        page()->load(url);
    }

    void ShowOwnHtml(const QString& html) override
    {
        if (m_program)
            m_program->ShowOwnHtml(html);
        else
            page()->setHtml(html);
    }

    QUrl Url() const override { return page()->url(); }
    QString Title() const override { return page()->title(); }
    bool CanGoBack() const override { return page()->history()->canGoBack(); }
    bool CanGoForward() const override { return page()->history()->canGoForward(); }

    void Trigger(Action action) override
    {
        static constexpr QWebEnginePage::WebAction kActions[] = {QWebEnginePage::Back, QWebEnginePage::Forward,
                                                                 QWebEnginePage::Reload, QWebEnginePage::Stop};
        page()->triggerAction(kActions[int(action)]);
    }

    bool SetGlobal(const QString& name, const QVariant& value) override
    {
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
        if (!identifier.match(name).hasMatch())
            return false;
        // Name and value travel as JSON, so that neither can become script text of its own.
        const QString args = QString::fromUtf8(
            QJsonDocument(QJsonArray{name, QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
        page()->runJavaScript(QStringLiteral("(function (a) { if (a[0] in window) window[a[0]] = a[1]; })(%1)").arg(args),
                              QWebEngineScript::MainWorld);
        return true;
    }

    void RunScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        if (done)
            page()->runJavaScript(script, QWebEngineScript::MainWorld, std::move(done));
        else
            page()->runJavaScript(script, QWebEngineScript::MainWorld);
    }

    void AddStartScript(const QString& name, const QString& source) override
    {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        page()->scripts().insert(script);
    }

    void SetPageObject(const QString& name, QObject* object) override
    {
        if (!m_channel)
            return;
        if (m_object)
            m_channel->deregisterObject(m_object);
        m_object = object;
        if (object)
            m_channel->registerObject(name, object);
        updateChannel(Url());
    }

    bool HasChannel() const override { return page()->webChannel() != nullptr; }

    void Print(QPrinter* printer, std::function<void()> done) override
    {
        connect(
            this, &QWebEngineView::printFinished, this,
            [done = std::move(done)](bool) {
                if (done)
                    done();
            },
            Qt::SingleShotConnection);
        print(printer);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (m_setup.contextMenu && m_setup.contextMenu(event->globalPos())) {
            event->accept();
            return;
        }
        QWebEngineView::contextMenuEvent(event);
    }

private:
    // A tab page from anywhere else gets no object of the program.
    void updateChannel(const QUrl& url)
    {
        if (m_channel)
            page()->setWebChannel(m_object && m_setup.trusted && m_setup.trusted(url) ? m_channel : nullptr);
    }

    WebBrowserSetup m_setup;
    CProgramPage* m_program = nullptr;
    QWebChannel* m_channel = nullptr; // a tab page's
    QObject* m_object = nullptr;
};

class CWebModule : public IWebModule {
public:
    void RegisterSchemes(const std::vector<WebScheme>& schemes) override
    {
        for (const WebScheme& s : schemes) {
            QWebEngineUrlScheme scheme(s.name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            QWebEngineUrlScheme::Flags flags = QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme;
            if (s.localAccess)
                flags |= QWebEngineUrlScheme::LocalAccessAllowed;
            scheme.setFlags(flags);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        m_schemes = schemes;
    }

    IWebBrowser* CreateBrowser(QWidget* parent, WebBrowserSetup setup) override
    {
        // The default profile starts the engine: its handlers are installed with the first browser.
        if (!m_handlersInstalled) {
            m_handlersInstalled = true;
            QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
            for (const WebScheme& s : m_schemes)
                profile->installUrlSchemeHandler(s.name, new CSchemeHandler(s, profile));
        }
        return new CBrowser(parent, std::move(setup));
    }

private:
    std::vector<WebScheme> m_schemes;
    bool m_handlersInstalled = false;
};

} // namespace

extern "C" Q_DECL_EXPORT IWebModule* zemWebModule()
{
    static CWebModule module;
    return &module;
}

#include "webengine.moc"
