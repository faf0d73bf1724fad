// The intranet server over loopback: static files, the reserved path, limits, traversal, slow and
// malformed requests, logins, and a bounded load of concurrent requests.

#include "base/web/httpserver.h"
#include "base/web/httpsettings.h"
#include "base/web/tests/httpclient.h"

#include "base/foundation/tests/profilefixture.h"
#include "platform/core/ansi.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// The main window of the test: answers the intranet request as the main frame does.
class FakeMainWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_ZEM_INTRANET || wParam != HTTP_INTRANET_FOR_USER)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* request = reinterpret_cast<HTTP_INTRANET_USER_REQUEST*>(lParam);
        ++calls;
        query = *request->Query;
        post = *request->PostData;
        user = request->User;
        const QString page = QStringLiteral("<HTML><BODY>Отчёт %1</BODY></HTML>").arg(query);
        if (!later)
            *request->Page = page;
        else if (request->Done) {
            // Built elsewhere: the page comes back with a later turn of the window's loop.
            QTimer::singleShot(later, [target = request->Page, done = request->Done, page, a = answer] {
                *target = page;
                done(a);
            });
            return HTTP_PAGE_PENDING;
        }
        return answer;
    }
    int calls = 0;
    LRESULT answer = 1;
    int later = 0; // ms after which a page built elsewhere comes back; 0: built at once
    QString query, post;
    CHttpUser* user = nullptr;
};

class NamedUser : public CHttpUser {
public:
    explicit NamedUser(QString name) : Name(std::move(name)) {}
    QString Name;
};

class HttpServerTest : public TempProfileTest {
protected:
    void SetUp() override
    {
        TempProfileTest::SetUp();
        ASSERT_TRUE(web.isValid() && outside.isValid());
        write(QStringLiteral("index.htm"), "<html>start</html>");
        write(QStringLiteral("page.htm"), "<html>page</html>");
        write(QStringLiteral("a b+c%.txt"), "spaced");
        write(QStringLiteral("prog.exe"), "MZ-not-run");
        write(QStringLiteral(".hidden"), "hidden");
        write(QStringLiteral("style.css"), "body{}");
        QDir(web.path()).mkpath(QStringLiteral("empty"));
        QDir(web.path()).mkpath(QStringLiteral("sub"));
        write(QStringLiteral("sub/index.htm"), "sub");
        QFile secret(outside.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        secret.close();
        QFile::link(outside.filePath(QStringLiteral("secret.txt")), web.filePath(QStringLiteral("link.txt")));
        setting(QStringLiteral("WebDir"), web.path());
        setting(QStringLiteral("Port"), 0);
        setting(QStringLiteral("Enabled"), 1);
        mainHolder.m_pMainWnd = &main;
        main.Attach(&mainWidget);
        HTTP_LIMITS limits;
        limits.ReadTimeoutMs = 400;
        limits.MaxLine = 512;
        limits.MaxHeaders = 10;
        limits.MaxBody = 1024;
        CHttpServer::Instance().SetLimits(limits);
    }
    void TearDown() override
    {
        CHttpServer::Stop();
        main.Detach();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(web.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static void setting(const QString& name, const QVariant& value)
    {
        if (value.typeId() == QMetaType::Int)
            GetMachineProfile().WriteProfileInt(QStringLiteral("Http"), name, value.toInt());
        else
            GetMachineProfile().WriteProfileString(QStringLiteral("Http"), name, value.toString());
    }
    int start()
    {
        EXPECT_TRUE(CHttpServer::Start());
        return CHttpServer::Instance().Port();
    }
    HttpAnswer get(const QByteArray& target, const QByteArray& extra = QByteArray())
    {
        return Fetch(port, "GET " + target + " HTTP/1.0\r\n" + extra + "\r\n");
    }

    QTemporaryDir web, outside;
    CWinApp mainHolder;
    FakeMainWnd main;
    QWidget mainWidget;
    int port = 0;
};

TEST_F(HttpServerTest, ServesFilesOfTheWebFolder)
{
    port = start();
    HttpAnswer a = get("/page.htm");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "<html>page</html>");
    EXPECT_EQ(a.headers.value("content-type"), "text/html");
    EXPECT_EQ(a.headers.value("content-length"), "17");
    EXPECT_TRUE(a.headers.contains("last-modified"));
    EXPECT_TRUE(a.headers.value("date").endsWith("GMT"));
    EXPECT_TRUE(a.raw.startsWith("HTTP/1.0 200 OK\r\n"));

    a = Fetch(port, "HEAD /page.htm HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.value("content-length"), "17");
    EXPECT_TRUE(a.body.isEmpty());

    // Escapes are decoded once: %20 is a blank, "+" stays, "%%" is one "%".
    EXPECT_EQ(get("/a%20b+c%%.txt").body, "spaced");
    // No version, then an empty line: answered like HTTP/1.0. Header names ignore case.
    EXPECT_EQ(Fetch(port, "GET /page.htm\r\nIF-MODIFIED-SINCE: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n").status, 200);
    // A path below an existing program names the program itself, which is sent, never run.
    a = get("/prog.exe/more/below");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "MZ-not-run");

    struct Case {
        const char* request;
        int status;
    };
    const Case cases[] = {
        {"GET /missing.htm HTTP/1.0\r\n\r\n", 404},
        {"GET /empty/ HTTP/1.0\r\n\r\n", 403}, // folder without default document
        {"GET /.hidden HTTP/1.0\r\n\r\n", 403},
        {"GET /page.htm?x=1 HTTP/1.0\r\n\r\n", 400}, // a query to a page
        {"GET /prog.exe?x=1 HTTP/1.0\r\n\r\n", 501}, // a query to a program
        {"GET /empty?x=1 HTTP/1.0\r\n\r\n", 501},
        {"POST /prog.exe HTTP/1.0\r\nContent-Length: 2\r\n\r\nab", 501},
        {"PUT /page.htm HTTP/1.0\r\n\r\n", 501},
        {"GET /page.htm HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", 501},
        {"POST /zemvik.host HTTP/1.0\r\n\r\n", 501}, // POST without a body
    };
    for (const Case& c : cases) {
        a = Fetch(port, c.request);
        EXPECT_TRUE(a.ok) << c.request;
        EXPECT_EQ(a.status, c.status) << c.request;
        EXPECT_TRUE(a.body.isEmpty()) << c.request;
    }
}

TEST_F(HttpServerTest, FolderRedirectsToItsDefaultDocument)
{
    port = start();
    HttpAnswer a = get("/");
    EXPECT_EQ(a.status, 302);
    // A path on the server the browser reached, whatever name it reached it by; what the client
    // puts in "Host" is never copied into the answer.
    EXPECT_EQ(a.headers.value("location"), "/index.htm");
    for (const QByteArray& host : {QByteArray("intranet.example:8080"), QByteArray("evil.example/\"><script>")}) {
        a = get("/sub", "Host: " + host + "\r\n");
        EXPECT_EQ(a.headers.value("location"), "/sub/index.htm") << host.constData();
    }
}

// Every answer forbids guessing at its type; the program's pages carry their content policy and
// are kept by no cache. A method is a method in any case, and a client that ends its side after
// the request still gets the whole answer.
TEST_F(HttpServerTest, AnswersCarryTheirRulesAndReachHalfClosedClients)
{
    write(QStringLiteral("big.txt"), QByteArray(300000, 'b'));
    port = start();
    struct Case {
        const char* request;
        bool halfClose;
        int status;
        int bodySize; // -1: the page of the main window
        bool ownPage;
    };
    const Case cases[] = {
        {"GET /page.htm HTTP/1.0\r\n\r\n", false, 200, 17, false},
        {"head /page.htm HTTP/1.0\r\n\r\n", false, 200, 0, false},
        {"head /zemvik.host?a=1 HTTP/1.0\r\n\r\n", false, 200, 0, true},
        {"Head /zemvik.host?a=1 HTTP/1.0\r\n\r\n", false, 200, 0, true},
        {"GET /zemvik.host?a=1 HTTP/1.0\r\n\r\n", false, 200, -1, true},
        {"GET /zemvik.host?a=1 HTTP/1.0\r\n\r\n", true, 200, -1, true},
        {"GET /page.htm HTTP/1.0\r\n\r\n", true, 200, 17, false},
        {"GET /big.txt HTTP/1.0\r\n\r\n", true, 200, 300000, false},
        {"GET /missing.htm HTTP/1.0\r\n\r\n", true, 404, 0, false},
        {"GET /page.htm HTTP/1.0\r\n", true, 0, 0, false}, // cut short: no answer
    };
    const QByteArray page = QStringToAnsi(QStringLiteral("<HTML><BODY>Отчёт a=1</BODY></HTML>"));
    for (const Case& c : cases) {
        const HttpAnswer a = Fetch(port, c.request, {c.halfClose});
        const std::string what = std::string(c.request).substr(0, 30) + (c.halfClose ? " (half-closed)" : "");
        EXPECT_TRUE(a.ok) << what;
        EXPECT_EQ(a.status, c.status) << what;
        if (c.status == 0)
            continue;
        EXPECT_EQ(a.body.size(), c.bodySize < 0 ? page.size() : c.bodySize) << what;
        EXPECT_EQ(a.headers.value("x-content-type-options"), "nosniff") << what;
        EXPECT_EQ(a.headers.value("cache-control"), c.ownPage ? "no-store" : "") << what;
        const QByteArray policy = a.headers.value("content-security-policy");
        EXPECT_EQ(policy.contains("default-src 'self'") && policy.contains("script-src 'none'"), c.ownPage) << what;
    }
}

TEST_F(HttpServerTest, IfModifiedSinceInItsThreeForms)
{
    port = start();
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    QFile f(web.filePath(QStringLiteral("page.htm")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    const QLocale c = QLocale::c();
    auto forms = [&](const QDateTime& t) {
        return QList<QString>{c.toString(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")),
                              c.toString(t, QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'")),
                              c.toString(t, QStringLiteral("ddd MMM d HH:mm:ss yyyy"))
                                  .replace(8, 0, QString(t.date().day() < 10 ? 1 : 0, QLatin1Char(' ')))};
    };
    for (const QString& same : forms(when)) {
        EXPECT_EQ(get("/page.htm", "If-Modified-Since: " + same.toLatin1() + "\r\n").status, 304) << same.toStdString();
    }
    for (const QString& before : forms(when.addSecs(-1))) {
        EXPECT_EQ(get("/page.htm", "If-Modified-Since: " + before.toLatin1() + "\r\n").status, 200)
            << before.toStdString();
    }
    EXPECT_EQ(get("/page.htm", "If-Modified-Since: Tue, 05 Xyz 2024 07:08:09 GMT\r\n").status, 200);
    EXPECT_EQ(get("/page.htm", "If-Modified-Since: garbage\r\n").status, 200);
}

TEST_F(HttpServerTest, PathsOutOfTheWebFolderAreRefused)
{
    port = start();
    const QByteArray attempts[] = {
        "/../" + QFileInfo(outside.path()).fileName().toUtf8() + "/secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/sub/..%2f..%2fsecret.txt",
        "/..\\..\\etc\\passwd",
        "/link.txt", // a symbolic link that leads out
        "//etc/passwd",
        "/%00page.htm",
        "/%c0%ae%c0%ae/etc/passwd", // overlong UTF-8 dots are not text
    };
    for (const QByteArray& path : attempts) {
        const HttpAnswer a = get(path);
        EXPECT_TRUE(a.ok) << path.constData();
        EXPECT_TRUE(a.status == 400 || a.status == 404) << path.constData() << " " << a.status;
        EXPECT_FALSE(a.raw.contains("SECRET")) << path.constData();
        EXPECT_FALSE(a.raw.contains("root:")) << path.constData();
    }
    EXPECT_EQ(get("/../page.htm").status, 400);
}

TEST_F(HttpServerTest, MalformedAndOversizedRequestsGet400)
{
    port = start();
    const QByteArray cases[] = {
        "GARBAGE\r\n\r\n",
        "GET nopath HTTP/1.0\r\n\r\n",
        "GET / FTP/1.0\r\n\r\n",
        "G(T / HTTP/1.0\r\n\r\n",
        "GET /page.htm HTTP/1.0\r\nno colon here\r\n\r\n",
        "POST /zemvik.host HTTP/1.0\r\nContent-Length: 12abc\r\n\r\n",
        "POST /zemvik.host HTTP/1.0\r\nContent-Length: -5\r\n\r\n",
        "POST /zemvik.host HTTP/1.0\r\nContent-Length: 5000\r\n\r\n", // over the body limit
        "GET /" + QByteArray(600, 'a') + " HTTP/1.0\r\n\r\n", // over the line limit
        "GET / HTTP/1.0\r\n" + QByteArray("X: 1\r\n").repeated(11) + "\r\n", // too many headers
        "GET /page.htm HTTP/1.0\r\nX: \x01\r\n\r\n",
    };
    for (const QByteArray& request : cases) {
        const HttpAnswer a = Fetch(port, request);
        EXPECT_TRUE(a.ok) << request.left(60).constData();
        EXPECT_EQ(a.status, 400) << request.left(60).constData();
    }
    EXPECT_EQ(main.calls, 0);
}

TEST_F(HttpServerTest, SlowClientsAreServedAndSilentOnesCut)
{
    port = start();
    // Pieces well inside the read timeout each: answered.
    HttpAnswer a = RunWithEvents<HttpAnswer>([p = port] {
        return HttpExchange(p, {"GE", "T /page", ".htm HTTP/1.0\r\n", "\r\n"}, 100);
    });
    EXPECT_EQ(a.status, 200);
    // A request that stops half way: the server closes without an answer after the timeout.
    a = RunWithEvents<HttpAnswer>([p = port] { return HttpExchange(p, {"GET /page.htm HTTP/1.0\r\n"}); });
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.raw.isEmpty());
}

TEST_F(HttpServerTest, ReservedPathAsksTheMainWindow)
{
    port = start();
    HttpAnswer a = get("/zemvik.host?rep=1&x=%41");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.value("content-type"), "text/html");
    EXPECT_FALSE(a.headers.contains("content-length"));
    EXPECT_EQ(main.query, QStringLiteral("rep=1&x=%41")); // the query as it came, not decoded
    EXPECT_TRUE(main.post.isEmpty());
    EXPECT_EQ(a.body, QStringToAnsi(QStringLiteral("<HTML><BODY>Отчёт rep=1&x=%41</BODY></HTML>")));

    // POST: the body, cut to its length, is the posted data.
    a = Fetch(port, "POST /ZEMVIK.HOST HTTP/1.0\r\nContent-Length: 7\r\n\r\nb=2&c=3EXTRA");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(main.post, QStringLiteral("b=2&c=3"));
    EXPECT_TRUE(main.query.isEmpty());

    // HEAD builds the page too but sends only the head.
    const int before = main.calls;
    a = Fetch(port, "HEAD /zemvik.host?a=1 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(a.body.isEmpty());
    EXPECT_EQ(main.calls, before + 1);

    // A page that says why a request was refused or failed goes out with that status and its
    // body; a status that is no error does not turn a page into something else.
    for (const int status : {400, 500, 302}) {
        main.answer = status;
        a = get("/zemvik.host?a=1");
        EXPECT_EQ(a.status, status == 302 ? 200 : status);
        EXPECT_EQ(a.body, QStringToAnsi(QStringLiteral("<HTML><BODY>Отчёт a=1</BODY></HTML>")));
    }

    // A page that failed to build is no success.
    main.answer = 0;
    a = get("/zemvik.host?a=1");
    EXPECT_EQ(a.status, 500);
    EXPECT_TRUE(a.body.isEmpty());

    // A page built elsewhere is sent when it comes back, with its status, even past the read
    // timeout (the silence is the server's); without a logon it carries no user.
    main.later = 600;
    for (const LRESULT answer : {LRESULT(1), LRESULT(400), LRESULT(0)}) {
        main.answer = answer;
        a = get("/zemvik.host?b=2");
        EXPECT_EQ(a.status, answer == 1 ? 200 : answer == 0 ? 500 : int(answer));
        EXPECT_EQ(a.body, answer ? QStringToAnsi(QStringLiteral("<HTML><BODY>Отчёт b=2</BODY></HTML>")) : QByteArray());
        EXPECT_EQ(main.user, nullptr);
    }
}

TEST_F(HttpServerTest, StartFollowsTheMachineSettings)
{
    int shown = 0;
    QString text;
    AfxSetMessageBoxHook([&](const QString& t, UINT, UINT) {
        ++shown;
        text = t;
        return IDOK;
    });
    // Not enabled, or enabled by anything but the number 1: not started, nothing shown.
    setting(QStringLiteral("Enabled"), 2);
    EXPECT_FALSE(CHttpServer::Start());
    GetMachineProfile().DeleteEntry(QStringLiteral("Http"), QStringLiteral("Enabled"));
    EXPECT_FALSE(CHttpServer::Start());
    EXPECT_EQ(shown, 0);

    // A port held by another program: message 45795 with the port, and the server stays stopped.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    setting(QStringLiteral("Enabled"), 1);
    setting(QStringLiteral("Port"), other.serverPort());
    EXPECT_FALSE(CHttpServer::Start());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(text.contains(QString::number(other.serverPort()))) << text.toStdString();
    EXPECT_FALSE(CHttpServer::Instance().IsListening());

    // Once the port is free, a second start listens on the port read the first time, although
    // the setting has changed since; the default address is loopback.
    const int held = other.serverPort();
    other.close();
    setting(QStringLiteral("Port"), 1);
    EXPECT_TRUE(CHttpServer::Start());
    EXPECT_EQ(CHttpServer::Instance().Port(), held);
    EXPECT_EQ(Fetch(CHttpServer::Instance().Port(), "GET /page.htm HTTP/1.0\r\n\r\n").status, 200);
    EXPECT_EQ(CHttpServer::Instance().Address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_FALSE(CHttpServer::Instance().LoginRequired());
    AfxSetMessageBoxHook(nullptr);
}

TEST_F(HttpServerTest, StopLetsConnectionsFinish)
{
    write(QStringLiteral("big.bin"), QByteArray(8 << 20, 'z'));
    // The idle limit is not what this test is about: a client thread starved on a busy machine
    // must not be cut off as a silent peer.
    HTTP_LIMITS limits;
    limits.ReadTimeoutMs = 30000;
    CHttpServer::Instance().SetLimits(limits);
    port = start();
    // The client asks, then takes its time to read: the answer is still on its way when the
    // server stops.
    auto future = std::async(std::launch::async, [p = port] {
        return HttpExchange(p, {"GET /big.bin HTTP/1.0\r\n\r\n", QByteArray()}, 300);
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CHttpServer::Stop();
    EXPECT_FALSE(CHttpServer::Instance().IsListening());
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const HttpAnswer a = future.get();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.size(), 8 << 20);
    EXPECT_EQ(Fetch(port, "GET / HTTP/1.0\r\n\r\n").status, 0); // nobody listens any more
}

TEST_F(HttpServerTest, OtherAddressesNeedALogin)
{
    setting(QStringLiteral("Address"), QStringLiteral("0.0.0.0"));
    int checks = 0;
    CHttpServer::Instance().SetLoginCheck([&](const QString& user, const QString& password) -> std::shared_ptr<CHttpUser> {
        ++checks;
        if (user == QStringLiteral("Иванов") && password == QStringLiteral("пароль 1"))
            return std::make_shared<NamedUser>(user);
        return nullptr;
    });
    port = start();
    ASSERT_TRUE(CHttpServer::Instance().LoginRequired());

    HttpAnswer a = get("/page.htm");
    EXPECT_EQ(a.status, 401);
    EXPECT_TRUE(a.body.contains("<form"));
    EXPECT_EQ(get("/zemvik.host?a=1").status, 401);
    EXPECT_EQ(main.calls, 0);

    auto login = [&](const QByteArray& form) {
        return Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: " + QByteArray::number(form.size())
                               + "\r\n\r\n" + form);
    };
    const QByteArray right = "user=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2&password=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C+1";
    a = login(right);
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(a.headers.value("location"), "/zemvik.host"); // the report list, on this server
    const QByteArray cookie = a.headers.value("set-cookie");
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    const QByteArray token = cookie.left(cookie.indexOf(';'));
    EXPECT_EQ(get("/page.htm", "Cookie: other=1; " + token + "\r\n").status, 200);
    EXPECT_EQ(get("/page.htm", "Cookie: zemvik_session=forged\r\n").status, 401);
    // The pages of the session are the logged-on user's.
    EXPECT_EQ(get("/zemvik.host?a=1", "Cookie: " + token + "\r\n").status, 200);
    ASSERT_NE(dynamic_cast<NamedUser*>(main.user), nullptr);
    EXPECT_EQ(static_cast<NamedUser*>(main.user)->Name, QStringLiteral("Иванов"));

    // Failed tries are limited: after five, even the right password is not checked.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login("user=x&password=wrong").status, 401);
    const int checked = checks;
    a = login(right);
    EXPECT_EQ(a.status, 429);
    EXPECT_EQ(checks, checked);
    // The session made before still works.
    EXPECT_EQ(get("/page.htm", "Cookie: " + token + "\r\n").status, 200);

    // Tries are counted per user as well: another address gets no more tries at a user whose
    // tries are used up, while other users may still log on from there.
    const auto loginFrom = [&](const char* from, const QByteArray& form) {
        return Fetch(port,
                     "POST /zemvik.login HTTP/1.0\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n"
                         + form,
                     {false, from});
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loginFrom("127.0.0.3", "user=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2&password=wrong").status, 401);
    const int before = checks;
    EXPECT_EQ(loginFrom("127.0.0.4", right).status, 429);
    EXPECT_EQ(checks, before);
    EXPECT_EQ(loginFrom("127.0.0.4", "user=other&password=x").status, 401);
    EXPECT_EQ(checks, before + 1);

    // Sessions end with the server: a login belongs to the book that was open.
    CHttpServer::Stop();
    port = start();
    EXPECT_EQ(get("/page.htm", "Cookie: " + token + "\r\n").status, 401);
}

// Failed logons keep nothing of names no user can have, nor of tries refused while locked out:
// hundreds of logons with names of a megabyte leave the program's memory where it was, and the
// address's lock still holds.
TEST_F(HttpServerTest, FailedLogonsWithHugeNamesKeepNothing)
{
    setting(QStringLiteral("Address"), QStringLiteral("0.0.0.0"));
    HTTP_LIMITS limits;
    limits.MaxBody = 2 << 20;
    CHttpServer::Instance().SetLimits(limits);
    int checks = 0;
    CHttpServer::Instance().SetLoginCheck([&](const QString&, const QString&) -> std::shared_ptr<CHttpUser> {
        ++checks;
        return nullptr;
    });
    port = start();
    const auto residentKb = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return 0L;
    };
    const long before = residentKb();
    QMap<int, int> statuses;
    for (int i = 0; i < 200; ++i) {
        const QByteArray form = "user=" + QByteArray::number(i) + QByteArray(1'000'000, 'a' + i % 26) + "&password=x";
        ++statuses[Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: " + QByteArray::number(form.size())
                                   + "\r\n\r\n" + form)
                       .status];
    }
    EXPECT_EQ(statuses.value(401), CHttpSettings::MaxFailedTries);
    EXPECT_EQ(statuses.value(429), 200 - CHttpSettings::MaxFailedTries);
    EXPECT_EQ(checks, 0); // no such user: no password is checked
    EXPECT_LT(residentKb() - before, 64 * 1024); // kept, the names would take 400 MB
}

// A logon is checked off the window's thread; a user's sessions beyond the cap end the oldest,
// and a session nobody uses ends by itself, letting go of what the program keeps for it.
TEST_F(HttpServerTest, LogonsAreCheckedOffTheWindowAndHoldBoundedSessions)
{
    setting(QStringLiteral("Address"), QStringLiteral("0.0.0.0"));
    HTTP_LIMITS limits;
    limits.MaxSessionsPerUser = 2;
    limits.SessionIdleMs = 1500;
    CHttpServer::Instance().SetLimits(limits);
    // What the program keeps for a user, counted while it lives.
    struct CountedUser : NamedUser {
        CountedUser(QString name, std::shared_ptr<std::atomic<int>> live)
            : NamedUser(std::move(name)), Live(std::move(live))
        {
            ++*Live;
        }
        ~CountedUser() override { --*Live; }
        std::shared_ptr<std::atomic<int>> Live;
    };
    auto live = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> checks{0}, onWindowThread{0};
    const std::thread::id window = std::this_thread::get_id();
    CHttpServer::Instance().SetLoginCheck([&, live](const QString& user, const QString&) -> std::shared_ptr<CHttpUser> {
        ++checks;
        onWindowThread += std::this_thread::get_id() == window;
        return std::make_shared<CountedUser>(user, live);
    });
    port = start();
    const auto login = [&](const QByteArray& user) {
        const QByteArray form = "user=" + user + "&password=x";
        const HttpAnswer a = Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: "
                                             + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        EXPECT_EQ(a.status, 302) << user.constData();
        const QByteArray cookie = a.headers.value("set-cookie");
        return "Cookie: " + cookie.left(cookie.indexOf(';')) + "\r\n";
    };
    const QByteArray first = login("anna"), other = login("boris"), second = login("anna"), third = login("anna");
    EXPECT_EQ(checks.load(), 4);
    EXPECT_EQ(onWindowThread.load(), 0);
    EXPECT_EQ(get("/page.htm", first).status, 401); // the oldest of her three
    for (const QByteArray& cookie : {second, third, other})
        EXPECT_EQ(get("/page.htm", cookie).status, 200);
    EXPECT_EQ(live->load(), 3);
    // Nobody comes back: the sessions end without a request, and what they held goes.
    QElapsedTimer clock;
    clock.start();
    while (live->load() > 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(live->load(), 0);
    EXPECT_EQ(get("/page.htm", second).status, 401);
}

// At the cap, connections that have sent no request give way, oldest first, to a new one whose
// request comes whole: an idle flood keeps nobody out. A request that trickles in, each byte
// inside the read timeout, is cut at its deadline.
TEST_F(HttpServerTest, IdleConnectionsGiveWayAtTheCapAndARequestHasADeadline)
{
    HTTP_LIMITS limits;
    limits.ReadTimeoutMs = 30000;
    limits.MaxConnections = 3;
    CHttpServer::Instance().SetLimits(limits);
    port = start();
    const auto connected = [](int p) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(p));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    };
    std::vector<int> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(connected(port));
    // The request makes room by closing the oldest idle connection; the others stay.
    const HttpAnswer a = get("/page.htm");
    EXPECT_EQ(a.status, 200) << a.raw.constData();
    const auto closedByServer = [](int fd) {
        char byte = 0;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    EXPECT_TRUE(closedByServer(held[0]));
    EXPECT_FALSE(closedByServer(held[1]));
    EXPECT_FALSE(closedByServer(held[2]));
    for (int fd : held)
        ::close(fd);

    limits.ReadTimeoutMs = 1000;
    limits.RequestDeadlineMs = 1500;
    CHttpServer::Instance().SetLimits(limits);
    const QByteArray slow = "GET /page.htm HTTP/1.0\r\nX-Slow: " + QByteArray(200, 'a');
    const qsizetype sent = RunWithEvents<qsizetype>([&, p = port] {
        const int fd = connected(p);
        qsizetype i = 0;
        for (; i < slow.size(); ++i) {
            char byte = 0;
            if (::send(fd, slow.constData() + i, 1, MSG_NOSIGNAL) != 1 || ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a byte well inside the read timeout
        }
        ::close(fd);
        return i;
    });
    EXPECT_LT(sent, slow.size()) << "the trickle was never cut";
}

// Long deadlines, so that only the caps on connections decide who is answered.
void setCaps(int connections, int perAddress)
{
    HTTP_LIMITS limits;
    limits.ReadTimeoutMs = 30000;
    limits.RequestDeadlineMs = 30000;
    limits.MaxConnections = connections;
    limits.MaxConnectionsPerAddress = perAddress;
    CHttpServer::Instance().SetLimits(limits);
}

// A connection to the server on loopback from the given IPv4 address; -1 (and a failure) when
// it cannot be made.
int connectFrom(quint32 address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(address);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ADD_FAILURE() << "no connection from " << address << ": " << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// One address that holds its connections open takes no more than its share, loopback's addresses
// as any other: the others are still answered.
TEST_F(HttpServerTest, OneAddressTakesOnlyItsShareOfTheConnections)
{
    setCaps(6, 2);
    port = start();
    std::vector<int> held;
    for (int i = 0; i < 10; ++i) {
        const int fd = connectFrom(0x7F000002u, port); // 127.0.0.2
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    const HttpAnswer a = get("/page.htm");
    EXPECT_EQ(a.status, 200) << a.raw.constData();
    for (int fd : held)
        ::close(fd);
}

// Clients that send a whole request and read nothing keep nobody out: answered, a connection no
// longer counts against the caps, and loopback's many addresses are one peer.
TEST_F(HttpServerTest, AnsweredConnectionsThatReadNothingKeepNobodyOut)
{
    setCaps(8, 4);
    port = start();
    std::vector<int> held;
    int answered = 0;
    for (int i = 0; i < 30; ++i) {
        const int fd = connectFrom(0x7F000002u + quint32(i % 10), port); // 127.0.0.2 to .11
        ASSERT_GE(fd, 0);
        const QByteArray request = "GET /page.htm HTTP/1.0\r\n\r\n";
        ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        held.push_back(fd);
        // Its answer waits unread in its buffer (or the link was closed at once).
        char byte;
        ssize_t peeked = -1;
        QElapsedTimer clock;
        clock.start();
        while ((peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT)) < 0 && errno == EAGAIN && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        answered += peeked == 1;
    }
    EXPECT_EQ(answered, 30);
    const HttpAnswer a = get("/page.htm");
    EXPECT_EQ(a.status, 200) << a.raw.constData();
    for (int fd : held)
        ::close(fd);
}

TEST_F(HttpServerTest, ManyConcurrentRequestsAllAnsweredRightly)
{
    QByteArray big(100000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    write(QStringLiteral("big.txt"), big);
    port = start();
    constexpr int threads = 8, each = 25;
    const int wrong = RunWithEvents<int>([&, p = port] {
        std::atomic<int> bad{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int i = 0; i < each; ++i) {
                    const bool large = (t + i) % 3 == 0;
                    const HttpAnswer a = HttpExchange(p, {large ? "GET /big.txt HTTP/1.0\r\n\r\n"
                                                                : "GET /zemvik.host?n=" + QByteArray::number(t * 100 + i)
                                                                      + " HTTP/1.0\r\n\r\n"});
                    const QByteArray expected =
                        large ? big
                              : QStringToAnsi(QStringLiteral("<HTML><BODY>Отчёт n=%1</BODY></HTML>").arg(t * 100 + i));
                    if (!a.ok || a.status != 200 || a.body != expected)
                        ++bad;
                }
            });
        for (auto& th : pool)
            th.join();
        return bad.load();
    });
    EXPECT_EQ(wrong, 0);
    int pages = 0;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < each; ++i)
            pages += (t + i) % 3 != 0;
    EXPECT_EQ(main.calls, pages);
}

} // namespace
