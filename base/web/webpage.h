#pragma once
// The browser page of the program's HTML windows (views, panes, the help bar). It decides which
// pages may reach the program: only the program's own pages, those of its "res:" scheme (pages
// of the language resource library) and files of the intranet web folder. Those get the web
// channel with the objects the window offers ("Workarea", "external"); any other page, from the
// network above all, gets no channel at all.

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebChannel;
class CDispatchBridge;
struct IDispatch;

// Registers the "res:" scheme and, without a graphics device, chooses the browsers' software
// drawing; called before the first browser is made (the program calls it at start-up, before the
// application object; later calls do nothing).
void AfxInitWebEngine();
// True when `deviceFolder` (/dev/dri) holds no render node: no graphics device to draw with.
bool WebViewNeedsSoftwareRendering(const QString& deviceFolder);
// Sets the environment for drawing without a graphics device (what the user set stands); the
// parts that act as the application starts need it before the application object.
void UseSoftwareWebDrawing();

// True for a page that may receive the program's objects.
bool IsTrustedPageUrl(const QUrl& url);

// "res://<full path of the language library>/<name>": a page of the language resource library.
QString ResourcePageUrl(const QString& name);

class CWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit CWebPage(QObject* parent = nullptr);
    ~CWebPage() override;

    // Offered to trusted pages after every completed load: the object (asked for anew each
    // time; null when there is none) is assigned to the page's global of that name when the
    // page declares one. "external" is the page's external object instead.
    using ObjectSource = std::function<IDispatch*()>; // with a reference for the caller
    void SetObjectSource(const QString& name, ObjectSource source);

    // Asked before the main frame goes to another address; false keeps the page.
    void SetNavigationFilter(std::function<bool(const QUrl&)> filter) { m_filter = std::move(filter); }

    // Shows HTML text that the program's own code composed (a book's script, say): the page it
    // makes gets the objects as a trusted page does, until the page goes elsewhere.
    void ShowOwnHtml(const QString& html);

    // Assigns a value to a global of the page's script, when the page declares it. False when
    // the name is not a script name.
    bool SetGlobal(const QString& name, const QVariant& value);

signals:
    // The objects were offered to the page that finished loading (trusted or not).
    void objectsOffered(bool trusted);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void OfferObjects(bool ok);

    QWebChannel* m_channel;
    std::function<bool(const QUrl&)> m_filter;
    bool m_bOwnHtmlPending = false; // the next main-frame load is the text of ShowOwnHtml
    bool m_bOwnHtml = false; // the main frame shows that text
    std::vector<std::pair<QString, ObjectSource>> m_sources;
    std::vector<CDispatchBridge*> m_published;
};
