#pragma once
// The browsers of the program's HTML windows come from the web module, a shared library of its
// own that the program loads when it makes its first browser: the browser engine is by far the
// largest library the program uses, and loading it cost the start of the program a good part of
// its time before the first window showed. Nothing outside the module links the engine; the
// windows reach their browsers through IWebBrowser, and the module through IWebModule.
//
// The pages of the program's own schemes ("res:", the help's, the work view's) are served by
// the sources declared here. The engine accepts a scheme only before it has started, so the
// module registers every declared scheme as it loads, before it makes anything of the engine's.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class QPoint;
class QPrinter;
class QWidget;

// The bytes of a page of a scheme and their type.
struct WebContent {
    QByteArray bytes;
    QByteArray mimeType;
};

// A scheme of the program's pages and what answers its requests. The source answers nothing for
// a page it does not have; `invalid` for an address it refuses.
struct WebScheme {
    enum class Answer { Found, NotFound, Invalid };
    QByteArray name;
    bool localAccess = false; // its pages may read local files
    std::function<Answer(const QUrl& url, WebContent& content)> source;
};

// Makes an object for a trusted page after it loaded; null when there is none. The object is
// the page's: the browser deletes it before the next load.
using WebObjectFactory = std::function<QObject*(QObject* parent)>;

// What a window wants of its browser. Every part may stay empty.
struct WebBrowserSetup {
    // How the page reaches the program's objects. Program pages (the default) get a web channel
    // whose script the browser adds to every page; after every completed load of a trusted page
    // the objects of `sources` are made anew and assigned to the page's globals of their names.
    // A tab page loads the channel's script itself and gets the lasting object that
    // IWebBrowser::SetPageObject names, while the address is a trusted one.
    enum class Kind { Program, Tab };
    Kind kind = Kind::Program;
    std::function<bool(const QUrl&)> trusted;
    std::vector<std::pair<QString, WebObjectFactory>> sources;
    // Asked before the main frame goes to another address; false keeps the page.
    std::function<bool(const QUrl&)> navigationFilter;
    // True when the window has shown its own context menu at the point.
    std::function<bool(const QPoint&)> contextMenu;
    std::function<void(const QUrl&)> urlChanged;
    std::function<void(bool ok)> loadFinished;
    std::function<void(const QString&)> titleChanged;
    std::function<void(const QString&)> linkHovered;
    // The page asked to close its window.
    std::function<void()> closeRequested;
};

// A browser of the module: its widget owns it (deleting the widget deletes the browser).
class IWebBrowser {
public:
    enum class Action { Back, Forward, Reload, Stop };

    virtual QWidget* Widget() = 0;
    // The engine's page object: it signals objectsOffered(bool trusted) after every load of a
    // program page, once the objects were offered.
    virtual QObject* PageObject() = 0;
    virtual void Load(const QUrl& url) = 0;
    // HTML text that the program's own code composed: the page it makes gets the objects as a
    // trusted page does, until the page goes elsewhere.
    virtual void ShowOwnHtml(const QString& html) = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual void Trigger(Action action) = 0;
    // Assigns a value to a global of the page's script, when the page declares it. False when
    // the name is not a script name.
    virtual bool SetGlobal(const QString& name, const QVariant& value) = 0;
    // Runs script text of the program's own in the page; `done` gets its value.
    virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done = {}) = 0;
    // Script text run in every page as it is made, before the page's own scripts.
    virtual void AddStartScript(const QString& name, const QString& source) = 0;
    // The object a tab page reaches as `name` (null: none); see WebBrowserSetup.
    virtual void SetPageObject(const QString& name, QObject* object) = 0;
    // Whether the page has its web channel now.
    virtual bool HasChannel() const = 0;
    // Prints the page; `done` is called when the printer is no longer used.
    virtual void Print(QPrinter* printer, std::function<void()> done) = 0;

protected:
    ~IWebBrowser() = default;
};

// The module's entry, "zemWebModule", answers this.
class IWebModule {
public:
    // Registers the schemes with the engine: called once, as the module loads.
    virtual void RegisterSchemes(const std::vector<WebScheme>& schemes) = 0;
    virtual IWebBrowser* CreateBrowser(QWidget* parent, WebBrowserSetup setup) = 0;

protected:
    ~IWebModule() = default;
};

// Declares a scheme of the program's pages. The declaration must come before the module loads
// (the first browser): a later one is refused with a warning. Declaring a scheme again does
// nothing.
void DeclareWebScheme(WebScheme scheme);
// Whether the web module has been loaded into this process.
bool WebModuleLoaded();
// A browser inside `parent`, the module loaded on the first call; null when the module cannot be
// loaded (said once, as a warning naming the module's file).
IWebBrowser* CreateWebBrowser(QWidget* parent, WebBrowserSetup setup);
