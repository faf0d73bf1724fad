// HTML windows with a real browser, headless: page names, the work-area object for trusted pages
// only, panes and the help bar.

#include "base/web/htmlview.h"
#include "base/web/httpserver.h"
#include "base/web/tests/browsertesting.h"
#include "base/web/tests/httpclient.h"
#include "base/web/webpage.h"
#include "base/web/webpane.h"

#include "base/foundation/tests/profilefixture.h"
#include "base/storage/redirect.h"
#include "platform/core/bstr.h"
#include "platform/ui/docview.h"

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace htmlview_test {

// A small automation object: "Name" reads a text, "Twice" doubles a number.
class FakeWorkarea : public IDispatch {
public:
    // Hands out itself for whatever interface is asked, with a reference added for the caller as
    // COM requires.
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    // The count is kept but nothing is deleted at zero, because the object is a member of the
    // fixture and ends with it.
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    // There is no type information, so callers have to find members by name through GetIDsOfNames.
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is looked up, without regard to case. A name other than these two gets
    // DISP_E_UNKNOWNNAME, which is how a test can ask for a member that is missing.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(names[0]));
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            ids[0] = 1;
        else if (name.compare(QLatin1String("Twice"), Qt::CaseInsensitive) == 0)
            ids[0] = 2;
        else
            return DISP_E_UNKNOWNNAME;
        return S_OK;
    }
    // Id 1 answers without looking at the arguments; any other id is taken as "Twice", as
    // GetIDsOfNames gives out no ids but 1 and 2. With the argument 21 the result is 42.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (id == 1) {
            result->vt = VT_BSTR;
            // The string passes to the caller with the result, and the caller frees it.
            result->bstrVal = SysAllocString(u"Книга 2026");
            return S_OK;
        }
        if (params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        result->vt = VT_I4;
        result->lVal = params->rgvarg[0].lVal * 2;
        return S_OK;
    }
    int refs = 1;
};

// Plays the program's main window: it answers the request for the work-area object and the one for
// the intranet page, and leaves other messages to CWnd.
class FakeMainWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Without a workarea the message goes on to CWnd, as do requests for another object kind.
        if (message == WM_ZEM_GETOBJECT && wParam == 1 && reinterpret_cast<HTML_OBJECT_REQUEST*>(lParam)->Kind == 11
            && workarea) {
            // Counts the times the object was handed out, so that tests can see both one request
            // per load and none at all.
            ++asked;
            // The pointer travels as a plain LRESULT, so the reference for the receiver has to be
            // added before it is returned.
            workarea->AddRef();
            return reinterpret_cast<LRESULT>(workarea);
        }
        if (message == WM_ZEM_INTRANET) {
            *reinterpret_cast<HTTP_INTRANET_REQUEST*>(lParam)->Page = QStringLiteral("<HTML><BODY>Отчёты</BODY></HTML>");
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    FakeWorkarea* workarea = nullptr;
    int asked = 0;
};

// Keeps the ids of warnings in order instead of showing them. The list is mutable because Warn is
// const.
class RecordingHost : public CRedirectHost {
public:
    void Warn(UINT id, const QString&) const override { warnings.push_back(id); }
    mutable std::vector<UINT> warnings;
};

// Each test gets its own web folder, main window, work-area object and warning host. They are
// plain members, so the program's pointers to them are set in SetUp and have to be cleared in
// TearDown.
class HtmlViewTest : public TempProfileTest {
protected:
    // Runs once before the first test of the suite. The variable has to be in the environment
    // before the engine starts, and a value already set is kept.
    static void SetUpTestSuite()
    {
        // As root the browser runs without its sandbox (the CI runs as root).
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        AfxInitWebEngine();
    }
    void SetUp() override
    {
        TempProfileTest::SetUp();
        ASSERT_TRUE(web.isValid());
        // Makes the temporary folder the web folder, so that pages written there count as trusted
        // when opened from disk.
        GetMachineProfile().WriteProfileString(QStringLiteral("Http"), QStringLiteral("WebDir"), web.path());
        app.m_pMainWnd = &main;
        main.Attach(&mainWidget);
        main.workarea = &workarea;
        CRedirect::SetHost(&host);
    }
    void TearDown() override
    {
        // HTML windows are closed first, while the main window, the server and the warning host
        // they may still use are there; the global host pointer is cleared before the fixture's
        // host ends.
        extGetHtmlManager()->Cleanup();
        CHttpServer::Stop();
        CRedirect::SetHost(nullptr);
        main.Detach();
        TempProfileTest::TearDown();
    }
    // Writes a page titled with its file name, which tests compare with document.title, and
    // returns its full path. The file is closed on return, so the browser finds the whole text.
    QString page(const QString& name, const QString& body)
    {
        const QString path = web.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Both texts go into one arg call, so a "%1" or "%2" inside the body would not be replaced
        // in turn.
        f.write(QStringLiteral(
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>%2</body></html>")
                    .arg(name, body)
                    .toUtf8());
        return path;
    }
    static QVariant eval(IWebBrowser* p, const QString& script) { return webtesting::Eval(p, script); }
    static bool waitFor(IWebBrowser* p, const QString& script) { return webtesting::WaitFor(p, script); }
    // Sees only an offer that comes after the call, so it belongs directly behind what starts the
    // load. A null browser gives false.
    static bool waitLoaded(IWebBrowser* p) { return p && webtesting::WaitOffered(p); }

    QTemporaryDir web;
    CWinApp app;
    FakeMainWnd main;
    QWidget mainWidget;
    FakeWorkarea workarea;
    RecordingHost host;
};

TEST(HtmlPageAddressTest, OnlyNamesThatParseAreAddresses)
{
    struct Case {
        const char* name;
        bool address;
    };
    // An address needs the http or https scheme, in either case, and a host: "http:no-host" has
    // the scheme but no host. A path that merely contains "http" stays a file name.
    const Case cases[] = {
        {"http://intranet/zemvik.host?a=1", true}, {"HTTPS://Example.com/x", true},
        {"C:/pages/http docs/start.htm", false}, // merely contains "http"
        {"/srv/httpd/start.htm", false},           {"http:no-host", false},
        {"mk:@MSITStore:help.chm::/a.htm", false}, {"start.htm", false},
    };
    for (const Case& c : cases) {
        // Starts as true, so a call that leaves it untouched fails on the names that are no
        // addresses.
        bool isAddress = true;
        const QUrl url = HtmlPageAddress(QString::fromUtf8(c.name), isAddress);
        EXPECT_EQ(isAddress, c.address) << c.name;
        EXPECT_EQ(url.isValid(), c.address) << c.name;
    }
}

// Both pages declare an empty Workarea variable that the object has to fill. The test follows it
// from the main window through the channel into the page and back, then loads a second page in the
// same window.
TEST_F(HtmlViewTest, TrustedPageReceivesTheWorkareaAfterEveryLoad)
{
    const QString first =
        page(QStringLiteral("first.htm"),
             QStringLiteral("<script>var Workarea;</script><h1>Земвик</h1><p>Страница из папки веб-страниц.</p>"));
    page(QStringLiteral("second.htm"), QStringLiteral("<script>var Workarea;</script>"));
    CDocument* doc = extGetHtmlManager()->Navigate(first);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CAHtmlView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(view->Browser()));
    // The variable is polled, as the page's side of the channel sets it in its own time.
    ASSERT_TRUE(waitFor(view->Browser(), QStringLiteral("!!Workarea")));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("first.htm"));
    // A picture of what the window shows, for a person to look at.
    if (!qEnvironmentVariableIsEmpty("ZEMVIK_SCREENSHOTS")) {
        QMainWindow* window = view->GetParentFrame()->mainWindow();
        window->resize(640, 420);
        // Gives the browser time to lay out and draw at the new size before the picture is taken.
        QTest::qWait(1000);
        window->grab().save(qEnvironmentVariable("ZEMVIK_SCREENSHOTS") + QStringLiteral("/htmlview.png"));
    }

    // The page calls the object through the channel.
    eval(view->Browser(), QStringLiteral("window.got = null; Workarea.get('Name', function (v) { window.got = v; });"
                                         "Workarea.call('Twice', [21], function (v) { window.twice = v; });"));
    // The answers reach the page's callbacks after the script itself has returned. Until then got
    // is null and twice is undefined, so these two values mean "not yet".
    ASSERT_TRUE(waitFor(view->Browser(), QStringLiteral("window.got !== null && window.twice !== undefined")));
    EXPECT_EQ(eval(view->Browser(), QStringLiteral("window.got")).toString(), QStringLiteral("Книга 2026"));
    EXPECT_EQ(eval(view->Browser(), QStringLiteral("window.twice")).toInt(), 42);
    // An unknown member does not break the page: the same callback receives an error object with a
    // description.
    eval(view->Browser(), QStringLiteral("Workarea.get('Missing', function (v) { window.failed = v; });"));
    ASSERT_TRUE(waitFor(view->Browser(), QStringLiteral("window.failed !== undefined")));
    EXPECT_FALSE(eval(view->Browser(), QStringLiteral("window.failed.description")).toString().isEmpty());

    // Back is off on a fresh window; another page gets the object anew.
    const int asked = main.asked;
    view->Browser()->Load(QUrl::fromLocalFile(web.filePath(QStringLiteral("second.htm"))));
    ASSERT_TRUE(waitLoaded(view->Browser()));
    ASSERT_TRUE(waitFor(view->Browser(), QStringLiteral("!!Workarea")));
    // Exactly one more request: the object is fetched anew for the second page, and only once for
    // it.
    EXPECT_EQ(main.asked, asked + 1);

    // The windows are closed while the test still runs, to see that the template keeps no document
    // of them.
    extGetHtmlManager()->CloseAllOwned();
    EXPECT_TRUE(extGetHtmlManager()->Template()->Documents().empty());
}

// The same kind of page in the same folder is loaded over http. Trust depends on how a page is
// reached: neither the object nor the channel may appear in it.
TEST_F(HtmlViewTest, PagesFromTheNetworkGetNoObjects)
{
    // The same page, served by the intranet server over http, is not trusted.
    page(QStringLiteral("net.htm"), QStringLiteral("<script>var Workarea; var external2 = 1;</script>"));
    GetMachineProfile().WriteProfileInt(QStringLiteral("Http"), QStringLiteral("Enabled"), 1);
    // Port 0 lets the system pick a free port, so the address below asks the running server for
    // the real one.
    GetMachineProfile().WriteProfileInt(QStringLiteral("Http"), QStringLiteral("Port"), 0);
    ASSERT_TRUE(CHttpServer::Start());
    const QString url = QStringLiteral("http://127.0.0.1:%1/net.htm").arg(CHttpServer::Instance().Port());
    CDocument* doc = extGetHtmlManager()->Navigate(url);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CAHtmlView*>(doc->GetFirstView());
    ASSERT_NE(view->Browser(), nullptr);
    // Starts as true, so that false can only come from the signal.
    bool trusted = true;
    ASSERT_TRUE(webtesting::WaitOffered(view->Browser(), &trusted));
    EXPECT_FALSE(trusted);
    EXPECT_EQ(main.asked, 0);
    // Besides the object, the channel's transport must be absent, or the page's script could open
    // the channel itself.
    EXPECT_TRUE(eval(view->Browser(), QStringLiteral("typeof qt === 'undefined' || !qt.webChannelTransport")).toBool());
    EXPECT_TRUE(eval(view->Browser(), QStringLiteral("Workarea === undefined")).toBool());
    // The title shows that the page itself was loaded; an error page would also have passed the
    // checks for missing objects.
    EXPECT_EQ(eval(view->Browser(), QStringLiteral("document.title")).toString(), QStringLiteral("net.htm"));

    // A link in the web folder that leads out of it is no file of it.
    QTemporaryDir elsewhere;
    QFile outsidePage(elsewhere.filePath(QStringLiteral("x.htm")));
    // The file is created so that the link leads to something real.
    ASSERT_TRUE(outsidePage.open(QIODevice::WriteOnly));
    outsidePage.close();
    ASSERT_TRUE(QFile::link(outsidePage.fileName(), web.filePath(QStringLiteral("out.htm"))));
    // The page that got nothing over http is trusted from disk. The link also lies in the web
    // folder, but its target decides, so it is refused like the target itself.
    EXPECT_TRUE(IsTrustedPageUrl(QUrl::fromLocalFile(web.filePath(QStringLiteral("net.htm")))));
    EXPECT_FALSE(IsTrustedPageUrl(QUrl::fromLocalFile(web.filePath(QStringLiteral("out.htm")))));
    EXPECT_FALSE(IsTrustedPageUrl(QUrl::fromLocalFile(outsidePage.fileName())));
    EXPECT_FALSE(IsTrustedPageUrl(QUrl(QStringLiteral("https://example.com/"))));
}

// A link into a compiled help file is turned into an address of the zemhelp scheme before it is
// loaded, so no such file has to exist and no warning is given.
TEST_F(HtmlViewTest, CompiledHelpLinksOpenOurHelpPages)
{
    CDocument* doc =
        extGetHtmlManager()->Navigate(QStringLiteral("mk:@MSITStore:/opt/zemvik/guide74.chm::/accounts.htm"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CAHtmlView*>(doc->GetFirstView());
    ASSERT_TRUE(waitLoaded(view->Browser()));
    EXPECT_EQ(view->Browser()->Url(), QUrl(QStringLiteral("zemhelp:/accounts.htm")));
    EXPECT_EQ(eval(view->Browser(), QStringLiteral("document.title")).toString(), QStringLiteral("План счетов"));
    EXPECT_TRUE(host.warnings.empty());
    // A generated page of the script language, reached by its link.
    eval(view->Browser(), QStringLiteral("location.href = 'script/mid.htm'"));
    ASSERT_TRUE(waitLoaded(view->Browser()));
    // The relative link is resolved against zemhelp:/accounts.htm and so leads to
    // zemhelp:/script/mid.htm.
    EXPECT_EQ(eval(view->Browser(), QStringLiteral("document.title")).toString(), QStringLiteral("Mid"));
    extGetHtmlManager()->CloseAllOwned();
}

TEST_F(HtmlViewTest, UnresolvedNamesOpenNothing)
{
    EXPECT_EQ(extGetHtmlManager()->Navigate(QStringLiteral("no-such-page.htm")), nullptr);
    ASSERT_EQ(host.warnings.size(), 1u);
    // Either warning will do; what matters is that there is exactly one and that no document was
    // made.
    EXPECT_TRUE(host.warnings[0] == CRedirect::IDS_FILE_NOT_FOUND
                || host.warnings[0] == CRedirect::IDS_FILE_NOT_FOUND_IN_FOLDERS);
    // An empty document shows an empty page.
    CDocument* doc = extGetHtmlManager()->Template()->OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CAHtmlView*>(doc->GetFirstView());
    // The result is not checked here: the browser's address below decides.
    waitLoaded(view->Browser());
    EXPECT_EQ(view->Browser()->Url(), QUrl(QStringLiteral("about:blank")));
}

// A pane whose owner supplies the external object and has a say in each navigation.
class ExternalPane : public CWebPane {
public:
    HRESULT OnGetExternal(IDispatch** pp) override
    {
        // Without an object the pane behaves like a plain CWebPane.
        if (!object)
            return CWebPane::OnGetExternal(pp);
        object->AddRef();
        *pp = object;
        return S_OK;
    }
    void OnBeforeNavigate2(const QString& url, bool& cancel) override
    {
        // Counted before the decision, so a refused navigation counts too.
        ++navigations;
        cancel = url.contains(QLatin1String("blocked"));
    }
    IDispatch* object = nullptr;
    int navigations = 0;
};

TEST_F(HtmlViewTest, PanesNavigateOnceAndOfferTheirExternalObject)
{
    const QString a = page(QStringLiteral("pane.htm"), QStringLiteral("<p>pane</p>"));
    page(QStringLiteral("other.htm"), QStringLiteral("<p>other</p>"));
    QWidget holder;
    holder.resize(400, 300);
    ExternalPane pane;
    pane.object = &workarea;
    ASSERT_TRUE(pane.Create(&holder));
    // The pane takes addresses, not paths, so the file's path is turned into a file: URL.
    const QString url = QUrl::fromLocalFile(a).toString();
    pane.NavigateTo(url);
    ASSERT_TRUE(waitLoaded(pane.Browser()));
    EXPECT_FALSE(pane.Browser()->CanGoBack());
    // Only the scheme is put back to lower case, so the address differs from the first in the case
    // of its path alone. It counts as the page already shown, and the owner is not asked again.
    pane.NavigateTo(url.toUpper().replace(QLatin1String("FILE:"), QLatin1String("file:"))); // same, another case
    EXPECT_EQ(pane.navigations, 1);
    // A browser has a window.external of its own, so the test looks for the get function that the
    // offered object brings.
    ASSERT_TRUE(waitFor(pane.Browser(), QStringLiteral("window.external && typeof window.external.get === 'function'")));
    eval(pane.Browser(), QStringLiteral("external.get('Name', function (v) { window.got = v; });"));
    ASSERT_TRUE(waitFor(pane.Browser(), QStringLiteral("window.got !== undefined")));
    EXPECT_EQ(eval(pane.Browser(), QStringLiteral("window.got")).toString(), QStringLiteral("Книга 2026"));

    // Back follows the history; the owner can stop a navigation.
    pane.NavigateTo(QUrl::fromLocalFile(web.filePath(QStringLiteral("other.htm"))).toString());
    ASSERT_TRUE(waitLoaded(pane.Browser()));
    EXPECT_TRUE(pane.Browser()->CanGoBack());
    // Read before the navigation: the owner may be asked only later, from the event loop, and the
    // wait below ends when the count has risen past this value.
    const int asked = pane.navigations;
    pane.NavigateTo(QUrl::fromLocalFile(web.filePath(QStringLiteral("blocked.htm"))).toString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.navigations > asked; }, 60000)) << "the owner is asked";
    // The refused navigation leaves the earlier page in place.
    EXPECT_TRUE(pane.Browser()->Url().toString().endsWith(QLatin1String("other.htm")));

    // A page of the resource library: its address names the library, and NavigateTo's address
    // stays as it was.
    const QString before = pane.CurrentUrl();
    // Both outcomes are valid, depending on the machine: with a language library the page is found
    // and 1 is returned, without one there is nothing to load and the result is 0.
    if (!CResources::LanguagePath().isEmpty()) {
        EXPECT_EQ(pane.LoadFromResource2(QStringLiteral("start.htm")), 1);
        EXPECT_EQ(pane.CurrentUrl(), before);
    } else {
        EXPECT_EQ(pane.LoadFromResource2(QStringLiteral("start.htm")), 0);
    }
}

TEST_F(HtmlViewTest, HelpBarSetsPageGlobalsAndFollowsHistory)
{
    page(QStringLiteral("help.htm"), QStringLiteral("<script>var Topic = 'none';</script>"));
    QMainWindow frame;
    frame.resize(600, 400);
    CDynamicHelpBar bar;
    ASSERT_TRUE(bar.Create(&frame, QSize(200, 300), 59421));
    QAction* back = nullptr;
    // The button is found by the command id kept in its action's data.
    for (QAction* action : bar.ToolBar()->actions())
        if (action->data().toUInt() == ID_HELPBAR_BACK)
            back = action;
    // The bar may come without this button; then there is nothing to check.
    if (back) {
        EXPECT_FALSE(back->isEnabled());
    }
    bar.NavigateTo(QUrl::fromLocalFile(web.filePath(QStringLiteral("help.htm"))).toString());
    ASSERT_TRUE(waitLoaded(bar.Browser()));
    // The value holds quotes and a closing script tag, which would end a string or a script if put
    // in raw. It has to arrive in the page unchanged.
    bar.SetArgument(QStringLiteral("Topic"), QStringLiteral("Счета \"и\" </script>"));
    // The page sets Topic to 'none' itself, so any other value shows that the argument has
    // arrived.
    ASSERT_TRUE(waitFor(bar.Browser(), QStringLiteral("Topic !== 'none'")));
    EXPECT_EQ(eval(bar.Browser(), QStringLiteral("Topic")).toString(), QStringLiteral("Счета \"и\" </script>"));
    bar.SetArgument(QStringLiteral("Unknown"), 5); // the page has no such global: nothing made
    bar.SetArgument(QStringLiteral("x; alert(1)"), 5);
    // typeof is used because reading an undeclared name directly would throw.
    EXPECT_TRUE(eval(bar.Browser(), QStringLiteral("typeof Unknown === 'undefined'")).toBool());
}

// The browsers draw in software where no graphics device offers a render node.
TEST(WebViewDrawing, SoftwareWithoutARenderNode)
{
    // The folder takes the place of the system's device folder and is filled step by step:
    // missing, empty, with card0 alone, then with renderD128. Empty files are enough, and only the
    // last one changes the answer.
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    EXPECT_TRUE(WebViewNeedsSoftwareRendering(devices.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(WebViewNeedsSoftwareRendering(devices.path()));
    QFile card(devices.filePath(QStringLiteral("card0")));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.close();
    EXPECT_TRUE(WebViewNeedsSoftwareRendering(devices.path())); // a display device alone
    QFile node(devices.filePath(QStringLiteral("renderD128")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_FALSE(WebViewNeedsSoftwareRendering(devices.path()));
}

// The engine's report of its set-up stays off the terminal; its warnings do not.
TEST(WebViewDrawing, TheEnginesSetUpReportIsNotPrinted)
{
    // Called here as well, since this test has no fixture and may run without the suite that
    // starts the engine.
    AfxInitWebEngine();
    // A category object made here takes up the logging rules in force under its name, so it shows
    // what the engine's own category would print.
    const QLoggingCategory context("qt.webenginecontext");
    EXPECT_FALSE(context.isInfoEnabled());
    EXPECT_TRUE(context.isWarningEnabled());
}

// Drawn in software, the page's compositor, the view and the windows go without OpenGL, so that
// the start does not make an OpenGL context that nothing uses; what the user set stands.
TEST(WebViewDrawing, SoftwareDrawingEnvironmentKeepsTheUsersChoice)
{
    // The order matters: the values of each case below are matched to these names by index.
    const char* const names[] = {"QT_QUICK_BACKEND", "QTWEBENGINE_CHROMIUM_FLAGS", "QT_XCB_GL_INTEGRATION"};
    // An optional keeps a variable that is unset apart from one set to an empty text, so both can
    // be put back as they were.
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : names)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    struct Case {
        const char* quick;
        const char* flags;
        const char* gl;
        QByteArray wantQuick, wantFlags, wantGl;
    };
    // Unset variables get the software values. A value the user set stays, except that the flags
    // gain --disable-gpu at the end; where that flag is already present it is not added twice.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "software", "--disable-gpu", "none"},
        {"rhi", "--lang=ru", "xcb_glx", "rhi", "--lang=ru --disable-gpu", "xcb_glx"},
        {nullptr, "--disable-gpu --lang=ru", nullptr, "software", "--disable-gpu --lang=ru", "none"},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.quick, c.flags, c.gl};
        for (int k = 0; k < 3; ++k) {
            // A null pointer in a case means the variable is unset, not empty.
            if (values[k])
                qputenv(names[k], values[k]);
            else
                qunsetenv(names[k]);
        }
        UseSoftwareWebDrawing();
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), c.wantQuick);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.wantFlags);
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), c.wantGl);
    }
    // The checks above are EXPECTs, so the loop goes on after a failure and the environment is put
    // back all the same.
    for (int k = 0; k < 3; ++k) {
        if (saved[k])
            qputenv(names[k], *saved[k]);
        else
            qunsetenv(names[k]);
    }
}

// Where the program turned OpenGL off, the X11 platform's notice that it makes no context goes
// unsaid while the application object is made; any other warning is written as always.
TEST(WebViewDrawing, NoNoticeOfTheOpenGLTurnedOff)
{
    // Standard error is sent to a file for a while, so that the test can read what really gets
    // written there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath(QStringLiteral("stderr.txt")).toLocal8Bit();
    const std::optional<QByteArray> saved = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")
                                                ? std::optional(qgetenv("QT_XCB_GL_INTEGRATION"))
                                                : std::nullopt;
    // Text still in the buffer belongs to the old target and would otherwise end up in the file.
    std::fflush(stderr);
    // Keeps the real standard error open under another number while descriptor 2 points to the
    // file.
    const int stderrCopy = ::dup(2);
    std::FILE* file = std::fopen(path.constData(), "w");
    // Checked before descriptor 2 is redirected, so a failure here is still seen on the terminal.
    ASSERT_NE(file, nullptr);
    ::dup2(::fileno(file), 2);
    // Set before the quiet object is made, because it stands for the program having turned OpenGL
    // off.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    {
        // Works for as long as it lives; the block ends it before standard error is put back.
        CQuietWithoutOpenGL quiet;
        qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled");
        qWarning("Something else");
    }
    // Flushed while descriptor 2 still leads to the file, or the last text would go to the
    // terminal and be missing from the check.
    std::fflush(stderr);
    ::dup2(stderrCopy, 2);
    ::close(stderrCopy);
    std::fclose(file);
    // Put back before the checks, as a failing ASSERT below would leave the test early.
    if (saved)
        qputenv("QT_XCB_GL_INTEGRATION", *saved);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");
    QFile written(QString::fromLocal8Bit(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(written.readAll());
    // This line proves that the capture worked; without it, an empty file would pass the next
    // check.
    EXPECT_TRUE(text.contains(QStringLiteral("Something else"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("OpenGL"))) << qPrintable(text);
}

} // namespace htmlview_test
