// The intranet server with the program around it: it runs while a book is open, and the reserved
// path brings the main frame's page, with the report library's body, to the browser.
#include "program/shell/tests/shellfixture.h"

#include "base/web/httpserver.h"
#include "base/web/tests/httpclient.h"
#include "data/session/datasource.h"
#include "platform/core/ansi.h"
#include "platform/core/profilestore.h"

#include "data/access/acl.h"
#include "data/access/users.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/reference/accounts.h"
#include "data/values/prices.h"
#include "outside/reports/reportmanager.h"
#include "platform/com/dispatchdriver.h"
#include "program/shell/accounthash.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/intranetpages.h"
#include "program/shell/mainframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <tuple>
#include <vector>

namespace {

using Intranet = ShellTest;

// The intranet on in the machine profile, on a port the system chooses, with an empty web folder;
// `address` is the address to listen on (any other than loopback asks for a logon).
void enableIntranet(const QString& address = QString())
{
    CProfileStore& machine = GetMachineProfile();
    const QString section = QStringLiteral("Http");
    const QString webDir = TestFolder() + QStringLiteral("/WebPages");
    ASSERT_TRUE(QDir().mkpath(webDir));
    ASSERT_TRUE(machine.WriteProfileInt(section, QStringLiteral("Enabled"), 1));
    ASSERT_TRUE(machine.WriteProfileInt(section, QStringLiteral("Port"), 0));
    ASSERT_TRUE(machine.WriteProfileString(section, QStringLiteral("WebDir"), webDir));
    if (!address.isEmpty()) {
        ASSERT_TRUE(machine.WriteProfileString(section, QStringLiteral("Address"), address));
    }
    // The server keeps what it read first; each test's profile is new.
    CHttpServer::Instance().ForgetSettings();
}

QByteArray pageRequest(const QByteArray& query, const QByteArray& cookie = QByteArray())
{
    return "GET /zemvik.host?" + query + " HTTP/1.0\r\n"
           + (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// The program logs on to the secured book as its administrator while this lives (the pages of
// other users log on through the form).
struct BossLogon {
    BossLogon()
    {
        CIDataSource* ds = extGetIDataSource();
        ds->CredentialsGiven = true;
        ds->LogonUser = QStringLiteral("boss");
        ds->LogonPassword = QStringLiteral("boss-pass");
    }
    ~BossLogon() { extGetIDataSource()->CredentialsGiven = false; }
};

// The session cookie of a logon through the form; empty when it was refused.
QByteArray logOn(int port, const QByteArray& user, const QByteArray& password)
{
    const QByteArray form = "user=" + user + "&password=" + password;
    const HttpAnswer a = Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: " + QByteArray::number(form.size())
                                         + "\r\n\r\n" + form);
    const QByteArray cookie = a.headers.value("set-cookie");
    return a.status == 302 ? cookie.left(cookie.indexOf(';')) : QByteArray();
}

// A headless Chromium driven through its DevTools protocol on a pair of pipes (descriptors 3
// and 4 of the browser): one page, whose script the test runs, while the test's thread keeps
// serving the intranet's event loop.
class HeadlessBrowser {
public:
    HeadlessBrowser()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (program.isEmpty() || ::pipe2(m_to, O_CLOEXEC) != 0 || ::pipe2(m_from, O_CLOEXEC) != 0)
            return;
        const int in = m_to[0], out = m_from[1];
        m_process.setChildProcessModifier([in, out] {
            // Above the descriptors being placed first, so that neither is overwritten early.
            const int a = ::fcntl(in, F_DUPFD, 10), b = ::fcntl(out, F_DUPFD, 10);
            ::dup2(a, 3);
            ::dup2(b, 4);
        });
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                  QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                                  QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                                  QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                  QStringLiteral("--user-data-dir=") + FreshTestFolder(QStringLiteral("chromium")),
                                  QStringLiteral("--remote-debugging-pipe"), QStringLiteral("about:blank")});
        ::close(m_to[0]);
        ::close(m_from[1]);
        m_to[0] = m_from[1] = -1;
        ::fcntl(m_from[0], F_SETFL, ::fcntl(m_from[0], F_GETFL) | O_NONBLOCK);
        m_started = m_process.waitForStarted();
    }
    ~HeadlessBrowser()
    {
        if (m_started) {
            call(QStringLiteral("Browser.close"), {});
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }
        for (int fd : {m_to[0], m_to[1], m_from[0], m_from[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    bool Started() const { return m_started; }

    // Opens a page at `url`; false when the browser did not give one.
    bool Open(const QString& url)
    {
        const QJsonObject target = call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}});
        const QString id = target.value(QStringLiteral("targetId")).toString();
        if (id.isEmpty())
            return false;
        const QJsonObject attached = call(QStringLiteral("Target.attachToTarget"),
                                          {{QStringLiteral("targetId"), id}, {QStringLiteral("flatten"), true}});
        m_session = attached.value(QStringLiteral("sessionId")).toString();
        return !m_session.isEmpty();
    }
    // The value of a script run in the page (as the browser's console would run it).
    QJsonValue Evaluate(const QString& expression)
    {
        const QJsonObject result =
            call(QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}}, m_session);
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }
    // Waits until the script gives true in the page: the page has loaded what it should.
    bool WaitFor(const QString& condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (Evaluate(QStringLiteral("(function(){try{return !!(%1);}catch(e){return false;}})()").arg(condition))
                    .toBool())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }

private:
    // Sends one command and serves the event loop until its answer comes (a minute at most).
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = QString())
    {
        QJsonObject message{{QStringLiteral("id"), ++m_id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(m_to[1], bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n <= 0)
                return {};
            sent += n;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && m_process.state() != QProcess::NotRunning) {
            char buffer[65536];
            const ssize_t n = ::read(m_from[0], buffer, sizeof buffer);
            if (n > 0)
                m_pending.append(buffer, n);
            for (qsizetype end; (end = m_pending.indexOf('\0')) >= 0;) {
                const QJsonObject answer = QJsonDocument::fromJson(m_pending.left(end)).object();
                m_pending.remove(0, end + 1);
                if (answer.value(QStringLiteral("id")).toInt() == m_id)
                    return answer.value(QStringLiteral("result")).toObject();
            }
            if (n <= 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return {};
    }

    QProcess m_process;
    int m_to[2] = {-1, -1}, m_from[2] = {-1, -1};
    bool m_started = false;
    int m_id = 0;
    QString m_session;
    QByteArray m_pending;
};

TEST_F(Intranet, ServesTheIntranetPageWhileABookIsOpen)
{
    enableIntranet();

    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(CHttpServer::Instance().IsListening());
    const int port = CHttpServer::Instance().Port();
    const HttpAnswer a = Fetch(port, "GET /zemvik.host?x=%D0%B0 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.value("content-type"), "text/html");
    const QString page = AnsiToQString(a.body);
    EXPECT_TRUE(page.startsWith(
        QStringLiteral("<HTML> <HEAD> <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">")))
        << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>Земвик-Intranet</TITLE>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</HTML>")));
    EXPECT_EQ(Fetch(port, "GET /missing.htm HTTP/1.0\r\n\r\n").status, 404);
    // The page carries its style; a stylesheet of the site's own is linked only when it is there.
    EXPECT_FALSE(page.contains(QStringLiteral("base.css"))) << qPrintable(page);
    {
        QFile css(CHttpServer::Instance().WebDir() + QStringLiteral("/base.css"));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("body { color: navy }\n");
    }
    EXPECT_TRUE(
        AnsiToQString(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").body).contains(QStringLiteral("href=\"base.css\"")));
    const HttpAnswer css = Fetch(port, "GET /base.css HTTP/1.0\r\n\r\n");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.headers.value("content-type"), "text/css");
    QFile::remove(CHttpServer::Instance().WebDir() + QStringLiteral("/base.css"));

    // The index of reports, a report of the book, and a request the library refuses.
    EXPECT_TRUE(
        AnsiToQString(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").body).contains(QStringLiteral("?rep=RepBalance")));
    const HttpAnswer balance =
        Fetch(port, "GET /zemvik.host?rep=RepBalance&from=2024-01-01&to=2024-12-31 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(balance.status, 200);
    EXPECT_TRUE(AnsiToQString(balance.body).contains(QStringLiteral("<table"), Qt::CaseInsensitive));
    const HttpAnswer refused = Fetch(port, "GET /zemvik.host?rep=RepBalance&from=2024-31-01 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(AnsiToQString(refused.body).contains(QStringLiteral("2024-31-01")));
    EXPECT_TRUE(AnsiToQString(refused.body).endsWith(QStringLiteral("</HTML>")));
    // A period past the limit is refused before anything is built, and the page says why.
    const struct {
        const char* query;
        int status;
    } periods[] = {
        {"rep=RepGLedger&acc=51&from=0001-01-01&to=9999-12-31&bymonth=1", 400},
        {"rep=RepBalance&from=2016-01-01&to=2026-01-01", 400},
        {"rep=RepBalance&from=2016-01-02&to=2026-01-01", 200},
    };
    for (const auto& p : periods) {
        const HttpAnswer a = Fetch(port, QByteArray("GET /zemvik.host?") + p.query + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(a.status, p.status) << p.query;
        EXPECT_EQ(AnsiToQString(a.body).contains(QStringLiteral("не более чем за 10 лет")), p.status == 400) << p.query;
    }

    // A book without users of its own logs nobody on from elsewhere, whatever is typed.
    EXPECT_FALSE(extGetIDataSource()->CheckLogon(QStringLiteral("admin"), QString()));
    EXPECT_FALSE(extGetIDataSource()->CheckLogon(QString(), QString()));

    // Closing the book stops the server, while the program goes on without a book.
    ASSERT_TRUE(m_app->CloseDatabase());
    EXPECT_FALSE(CHttpServer::Instance().IsListening());
    EXPECT_EQ(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").status, 0);
}

// Each page is the logged-on user's: the book's logon rules hold, and the journal leaves out the
// documents of a folder the user may not see, as the program's lists do; asking for that folder
// is refused. Nothing a page does writes to the book.
// The pages speak the program's interface language: their title, the program's name at their foot,
// and the index's own texts (the book's data aside).
TEST_F(Intranet, PagesSpeakTheInterfaceLanguage)
{
    const struct {
        int options; // the options word: the same but for its language bits
        const char* title;
        const char* program;
        const char* report; // the index's first report
    } cases[] = {
        {2171264, "Земвик-Intranet", "Земвик 7.4", "Оборотно-сальдовая ведомость"},
        {10559872, "Земвік-Intranet", "Земвік 7.4", "Оборотно-сальдова відомість"},
        {18948480, "Zemvik Intranet", "Zemvik 7.4", "Trial balance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        enableIntranet();
        GetUserProfile().WriteProfileInt(QStringLiteral("Options"), QStringLiteral("Generic"), c.options);
        ASSERT_TRUE(Start({DemoUdl()}));
        const QString page = AnsiToQString(Fetch(CHttpServer::Instance().Port(), pageRequest("")).body);
        EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>%1</TITLE>").arg(QString::fromUtf8(c.title))));
        EXPECT_TRUE(page.contains(QStringLiteral("<P CLASS=\"COPYRIGHT\">%1</P>").arg(QString::fromUtf8(c.program))))
            << qPrintable(page);
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.report))) << qPrintable(page);
        Stop();
    }
}

TEST_F(Intranet, PagesAreBuiltWithTheLoggedOnUsersRights)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    enableIntranet(QStringLiteral("0.0.0.0"));
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    ASSERT_TRUE(Start({udl})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ds->CredentialsGiven = false;
    ASSERT_TRUE(CHttpServer::Instance().IsListening());
    const int port = CHttpServer::Instance().Port();

    // The demo's folders are made in this order: the cash desk, the bank, purchases, sales, the
    // accountant's notes.
    const QDate today = QDate::currentDate();
    const long hidden = 5, shown = 3;
    // The clerk sees every folder but that one, and every account of the chart: without accounts
    // she would see no transaction at all, only the headings of her folders' documents.
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("clerk"), etFolder, 0, aclVisible, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("clerk"), etFolder, hidden, DWORD(aclVisible) << 16, 0));
    const long chart = SHORT_ACCOUNT_INFO::DB_GetPlanID(AccountIdByCode(QStringLiteral("51"), 0));
    ASSERT_NE(chart, 0);
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("clerk"), etAccount, chart, aclPlanOpen | aclVisible, 0));

    const auto login = [&](const QByteArray& user) {
        const QByteArray form = "user=" + user + "&password=" + user + "-pass";
        const HttpAnswer a = Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: "
                                             + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        const QByteArray cookie = a.headers.value("set-cookie");
        return a.status == 302 ? cookie.left(cookie.indexOf(';')) : QByteArray();
    };
    // A user whose logon is forbidden is refused here as at the program's logon.
    EXPECT_TRUE(login("barred").isEmpty());
    const QByteArray clerk = login("clerk"), boss = login("boss");
    ASSERT_FALSE(clerk.isEmpty());
    ASSERT_FALSE(boss.isEmpty());

    const QByteArray period = "&from=" + today.addYears(-1).toString(Qt::ISODate).toLatin1()
                              + "&to=" + today.addYears(1).toString(Qt::ISODate).toLatin1();
    const QByteArray hiddenFolder = "&el=" + QByteArray::number(qlonglong(hidden));
    const QByteArray shownFolder = "&el=" + QByteArray::number(qlonglong(shown));
    const struct {
        QByteArray query;
        const QByteArray& cookie;
        int status;
    } cases[] = {
        {"rep=RepJournal" + period, clerk, 200},
        {"rep=RepJournal" + period + shownFolder, clerk, 200},
        {"rep=RepJournal" + period + hiddenFolder, boss, 200},
        {"rep=RepJournal" + period + hiddenFolder, clerk, 403},
        {"rep=RepDocList" + period + hiddenFolder, clerk, 403},
    };
    for (const auto& c : cases) {
        const HttpAnswer a = Fetch(port, pageRequest(c.query, c.cookie));
        const QString page = AnsiToQString(a.body);
        EXPECT_EQ(a.status, c.status) << (c.cookie == boss ? "boss " : "clerk ") << c.query.constData();
        EXPECT_EQ(page.contains(QStringLiteral("Доступ запрещен")), c.status == 403) << qPrintable(page);
    }
    // The clerk's journal of every folder is the boss's without the rows of the hidden folder (a
    // page's rows but its heading and its total).
    const auto rows = [&](const QByteArray& query, const QByteArray& cookie) {
        const QString page = AnsiToQString(Fetch(port, pageRequest(query, cookie)).body);
        return int(page.count(QStringLiteral("<tr"), Qt::CaseInsensitive)) - 2;
    };
    const int hiddenRows = rows("rep=RepJournal" + period + hiddenFolder, boss);
    EXPECT_GT(hiddenRows, 0);
    EXPECT_EQ(rows("rep=RepJournal" + period, clerk), rows("rep=RepJournal" + period, boss) - hiddenRows);
    // The window's own user is still the administrator, and no box came up for the pages.
    EXPECT_TRUE(extIsAdminMode());
    EXPECT_EQ(ds->UserName, QStringLiteral("boss"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// A clerk with no access entries at all sees no folder: the book refuses her its turnovers, and the
// intranet refuses them first with its own page, as for a clerk whose lists deny a folder; the
// journal, which the book filters, still answers.
TEST_F(Intranet, AClerkWithoutAccessEntriesIsRefusedTurnoversAsTheBookRefusesThem)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    enableIntranet(QStringLiteral("0.0.0.0"));
    {
        const BossLogon boss;
        ASSERT_TRUE(Start({udl})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    }
    const int port = CHttpServer::Instance().Port();
    const QByteArray clerk = logOn(port, "clerk", "clerk-pass");
    ASSERT_FALSE(clerk.isEmpty());
    const QDate today = QDate::currentDate();
    const QByteArray period = "&from=" + today.addMonths(-1).toString(Qt::ISODate).toLatin1()
                              + "&to=" + today.addMonths(1).toString(Qt::ISODate).toLatin1();
    for (const char* kind : {"RepBalance&acc=51", "RepChess", "RepGLedger&acc=51", "RepWizard"}) {
        const HttpAnswer a = Fetch(port, pageRequest(QByteArray("rep=") + kind + period, clerk));
        EXPECT_EQ(a.status, 403) << kind;
        EXPECT_TRUE(AnsiToQString(a.body).contains(QStringLiteral("Списки доступа скрывают"))) << kind;
    }
    EXPECT_EQ(Fetch(port, pageRequest("rep=RepJournal" + period, clerk)).status, 200);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// A session lasts as long as its logon holds: once the clerk's password was changed, or another
// user removed, that session's next page is the logon form and its cookie serves nothing more;
// the new password logs the clerk on again.
TEST_F(Intranet, ASessionEndsWhenItsPasswordChangesOrItsUserGoes)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    enableIntranet(QStringLiteral("0.0.0.0"));
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    ASSERT_TRUE(Start({udl})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ds->CredentialsGiven = false;
    const int port = CHttpServer::Instance().Port();
    ASSERT_TRUE(DB_CreateUserWithPassword(QStringLiteral("temp"), QStringLiteral("temp-pass")));

    const auto login = [&](const QByteArray& user, const QByteArray& password) { return logOn(port, user, password); };
    const QDate today = QDate::currentDate();
    const QByteArray journal = "rep=RepJournal&from=" + today.addYears(-1).toString(Qt::ISODate).toLatin1()
                               + "&to=" + today.addYears(1).toString(Qt::ISODate).toLatin1();
    // "page" for the journal, "logon" for the logon form.
    const auto fetch = [&](const QByteArray& cookie) {
        const HttpAnswer a = Fetch(port, pageRequest(journal, cookie));
        if (a.body.contains("name=\"password\""))
            return std::string("logon");
        return a.status == 200 ? std::string("page") : "status " + std::to_string(a.status);
    };
    const QByteArray clerk = login("clerk", "clerk-pass"), temp = login("temp", "temp-pass");
    ASSERT_FALSE(clerk.isEmpty());
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(fetch(clerk), "page");
    EXPECT_EQ(fetch(temp), "page");

    ASSERT_TRUE(DB_User_ChangePWD(QStringLiteral("clerk"), QStringLiteral("clerk-pass"), QStringLiteral("clerk-new")));
    ASSERT_TRUE(DB_DeleteUser(QStringLiteral("temp")));
    for (const QByteArray* cookie : {&clerk, &temp}) {
        EXPECT_EQ(fetch(*cookie), "logon");
        EXPECT_EQ(fetch(*cookie), "logon") << "the session ended";
    }
    EXPECT_TRUE(login("clerk", "clerk-pass").isEmpty());
    const QByteArray again = login("clerk", "clerk-new");
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(fetch(again), "page");
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Every report kind a clerk asks for leaves out the document of the folder hidden from her and
// the account she may not see (or refuses the request); the administrator's pages show both, and
// the clerk's lists still show the document she may see, so that the comparison means something.
TEST_F(Intranet, EveryReportKindKeepsHiddenFoldersAndAccountsFromTheClerk)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    const long hiddenFolder = 5, shownFolder = 3;
    const QString secretDocument = QStringLiteral("Тайная записка"), openDocument = QStringLiteral("Открытая записка");
    const QString secretCode = QStringLiteral("08.7"), secretName = QStringLiteral("Приобретение взрослых животных");
    ASSERT_TRUE(AsSecuredBookAdministrator(udl, [&] {
        const long bank = AccountIdByCode(QStringLiteral("51"), 0), cash = AccountIdByCode(QStringLiteral("50.1"), 0),
                   secret = AccountIdByCode(secretCode, 0);
        if (!bank || !cash || !secret)
            return false;
        // One document in the hidden folder between visible accounts, one in a visible folder
        // with the hidden account, and one the clerk may see whole.
        for (auto [name, folder, credit] : {std::tuple{secretDocument, hiddenFolder, cash},
                                            std::tuple{QStringLiteral("Покупка стада"), shownFolder, secret},
                                            std::tuple{openDocument, shownFolder, cash}}) {
            OPERATION_SAVE_INFO op;
            op.Date = COleVariant(COleDateTime::GetCurrentTime());
            op.Name = name;
            op.NewFolderID = folder;
            op.DoneState = osDone; // the reports show done documents
            TRANSACTION_INFO t;
            t.Sum = COleVariant(COleCurrency(1234, 0));
            t.AccDbID = bank;
            t.AccCrID = credit;
            t.Date = op.Date;
            op.Trans.push_back(t);
            if (!DB_Operation_Save(op))
                return false;
        }
        CAccountHash::Invalidate(); // read again by the application, as its user
        const QString clerk = QStringLiteral("clerk");
        return ACL_INFO::SetFlags(clerk, etFolder, 0, aclVisible, 0)
               && ACL_INFO::SetFlags(clerk, etFolder, hiddenFolder, DWORD(aclVisible) << 16, 0)
               && ACL_INFO::SetFlags(clerk, etAccount, SHORT_ACCOUNT_INFO::DB_GetPlanID(bank), aclPlanOpen | aclVisible, 0)
               && ACL_INFO::SetFlags(clerk, etAccount, secret, DWORD(aclVisible) << 16, 0);
    }));
    enableIntranet(QStringLiteral("0.0.0.0"));
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    ASSERT_TRUE(Start({udl})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ds->CredentialsGiven = false;
    const int port = CHttpServer::Instance().Port();
    const auto login = [&](const QByteArray& user) {
        const QByteArray form = "user=" + user + "&password=" + user + "-pass";
        const HttpAnswer a = Fetch(port, "POST /zemvik.login HTTP/1.0\r\nContent-Length: "
                                             + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        const QByteArray cookie = a.headers.value("set-cookie");
        return cookie.left(cookie.indexOf(';'));
    };
    const QByteArray clerk = login("clerk"), boss = login("boss");
    ASSERT_FALSE(clerk.isEmpty());
    ASSERT_FALSE(boss.isEmpty());

    const QDate today = QDate::currentDate();
    const QByteArray period = "&from=" + today.addMonths(-1).toString(Qt::ISODate).toLatin1()
                              + "&to=" + today.addMonths(1).toString(Qt::ISODate).toLatin1();
    const char* kinds[] = {"RepBalance&acc=51",
                           "RepChess",
                           "RepSynth&acc=51",
                           "RepTurn&acc=51",
                           "RepSubList&acc=51",
                           "RepGLedger&acc=51",
                           "RepBankList&acc=51",
                           "RepCashBook&acc=51",
                           "RepDocList",
                           "RepJournal",
                           "RepPriceList",
                           "RepCross&acc=51&an=2",
                           "RepWizard",
                           "RepWizard&acc=51",
                           "RepWizard2&grp=4",
                           "RepCommon&acc=51",
                           "RepTax"};
    const auto secrets = [&](const QString& page) {
        QStringList found;
        for (const QString& secret : {secretDocument, secretCode, secretName})
            if (page.contains(secret))
                found << secret;
        return found;
    };
    QStringList shownToBoss, shownToClerk;
    for (const char* kind : kinds) {
        const QByteArray query = QByteArray("rep=") + kind + period;
        const HttpAnswer asBoss = Fetch(port, pageRequest(query, boss));
        const HttpAnswer asClerk = Fetch(port, pageRequest(query, clerk));
        ASSERT_NE(asClerk.status, 0) << kind;
        const QString page = AnsiToQString(asClerk.body);
        // A refusal is a refusal, never a server error.
        EXPECT_NE(asClerk.status, 500) << kind;
        // Turnovers and balances come from totals of every document: the clerk, whose lists hide
        // some, is refused them with a page that says why.
        const bool fromDocuments = QByteArray(kind).startsWith("RepJournal") || QByteArray(kind).startsWith("RepDocList")
                                   || QByteArray(kind).startsWith("RepPriceList");
        EXPECT_EQ(asClerk.status == 403 && page.contains(QStringLiteral("Списки доступа скрывают")), !fromDocuments)
            << kind << " " << asClerk.status;
        EXPECT_TRUE(secrets(page).isEmpty()) << kind << ": " << qPrintable(secrets(page).join(QStringLiteral(", ")));
        if (!secrets(AnsiToQString(asBoss.body)).isEmpty())
            shownToBoss << QString::fromLatin1(kind);
        if (page.contains(openDocument))
            shownToClerk << QString::fromLatin1(kind);
    }
    for (const char* kind : {"RepChess", "RepWizard", "RepWizard2&grp=4", "RepCommon&acc=51", "RepBankList&acc=51"})
        EXPECT_TRUE(shownToBoss.contains(QString::fromLatin1(kind))) << kind << " shows the boss nothing to hide";
    for (const char* kind : {"RepJournal", "RepDocList"})
        EXPECT_TRUE(shownToClerk.contains(QString::fromLatin1(kind))) << kind << " hides from the clerk what she may see";
    // A grouping the wizard does not know is the request's fault.
    EXPECT_EQ(Fetch(port, pageRequest("rep=RepWizard2&grp=99" + period, boss)).status, 400);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// A user on another machine logs on through the form in a real browser and reaches a report:
// the logon leads to the report list on the server the browser talks to, which the page's own
// rules let it follow, and "/" is that list too.
TEST_F(Intranet, ABrowserLogsOnThroughTheFormAndReachesAReport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "no chromium: the logon is not tried in a browser here";
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    // The clerk sees every folder: a balance counts every document, and is made only for a user
    // from whom none is hidden.
    ASSERT_TRUE(AsSecuredBookAdministrator(udl, [] {
        return ACL_INFO::SetFlags(QStringLiteral("clerk"), etFolder, 0, aclVisible, 0);
    }));
    enableIntranet(QStringLiteral("0.0.0.0"));
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    ASSERT_TRUE(Start({udl})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ds->CredentialsGiven = false;
    const int port = CHttpServer::Instance().Port();

    HeadlessBrowser browser;
    ASSERT_TRUE(browser.Started());
    ASSERT_TRUE(browser.Open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(browser.WaitFor(QStringLiteral("document.querySelector('input[name=password]')")));
    browser.Evaluate(QStringLiteral("document.querySelector('input[name=user]').value = 'clerk';"
                                    "document.querySelector('input[name=password]').value = 'clerk-pass';"
                                    "document.querySelector('form').requestSubmit(); true"));
    EXPECT_TRUE(browser.WaitFor(QStringLiteral("document.querySelector('a[href*=\"rep=RepBalance\"]')")))
        << qPrintable(browser.Evaluate(QStringLiteral("location.href + ' ' + document.body.innerText")).toString());
    browser.Evaluate(QStringLiteral("document.querySelector('a[href*=\"rep=RepBalance\"]').click(); true"));
    EXPECT_TRUE(browser.WaitFor(QStringLiteral("location.search.includes('RepBalance') && document.querySelector('table')")))
        << qPrintable(browser.Evaluate(QStringLiteral("location.href + ' ' + document.body.innerText")).toString());
    // "/" of a logged-on user is the report list too.
    browser.Evaluate(QStringLiteral("location.href = '/'; true"));
    EXPECT_TRUE(browser.WaitFor(QStringLiteral("location.pathname == '/' && "
                                               "document.querySelector('a[href*=\"rep=RepBalance\"]')")))
        << qPrintable(browser.Evaluate(QStringLiteral("location.href + ' ' + document.body.innerText")).toString());
}

// A page is built on a worker thread: the window's thread goes on serving while it is built. The
// worker waits for a timer of the window's thread to fire, which could never happen if the page
// were built on that thread.
TEST_F(Intranet, TheWindowKeepsServingWhileAPageIsBuilt)
{
    enableIntranet();
    ASSERT_TRUE(Start({DemoUdl()}));
    const int port = CHttpServer::Instance().Port();
    std::promise<void> ticked;
    std::shared_future<void> tick = ticked.get_future().share();
    std::atomic<int> waited{0}, onWindowThread{0};
    QThread* windowThread = QThread::currentThread();
    extGetMainFrame()->IntranetPages().SetBeforeBuild([&, tick] {
        onWindowThread += QThread::currentThread() == windowThread;
        waited += tick.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    });
    QTimer timer;
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!fired)
            ticked.set_value();
        fired = true;
    });
    timer.start(50);
    const HttpAnswer a = Fetch(port, pageRequest("rep=RepGLedger&acc=51&from=2016-01-02&to=2026-01-01&bymonth=1"));
    timer.stop();
    extGetMainFrame()->IntranetPages().SetBeforeBuild(nullptr);
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(AnsiToQString(a.body).endsWith(QStringLiteral("</HTML>")));
    EXPECT_EQ(waited.load(), 1);
    EXPECT_EQ(onWindowThread.load(), 0);
    // The limits still hold and say so.
    const HttpAnswer refused = Fetch(port, pageRequest("rep=RepGLedger&acc=51&from=0001-01-01&to=9999-12-31&bymonth=1"));
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(AnsiToQString(refused.body).contains(QStringLiteral("не более чем за 10 лет")));
}

// The report library asks the frame for the price-list report of today by name; the object it
// gets back opens in a report window that the library closes with its owned windows.
TEST_F(Intranet, TheFrameMakesThePriceListReportForTheLibrary)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    // The demo book's price list goes first: the report is tried without any.
    struct Lists : DBC_PRICE_LISTS {
        std::vector<long> ids;
        void OnRow(PRICE_LIST_INFO& row) override { ids.push_back(row.ID); }
    } lists;
    ASSERT_TRUE(lists.QueryAll());
    for (long id : lists.ids)
        ASSERT_TRUE(PRICE_LIST_INFO::DB_Delete(id));
    CWnd* frame = extGetMainFrame();
    IDispatch* raw = nullptr;
    const QString other = QStringLiteral("RepBalance");
    EXPECT_EQ(frame->SendMessage(WM_ZEM_STDREPORT, reinterpret_cast<WPARAM>(&other), reinterpret_cast<LPARAM>(&raw)), 0);
    EXPECT_EQ(raw, nullptr);
    const QString name = QStringLiteral("repPriceListEx");
    ASSERT_EQ(frame->SendMessage(WM_ZEM_STDREPORT, reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&raw)), 1);
    ASSERT_NE(raw, nullptr);

    COleDispatchDriver report(raw, true); // takes over the reference the frame handed out
    LONG kind = -1;
    report.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &kind, nullptr);
    EXPECT_EQ(kind, 12);
    DATE from = 0, to = 0;
    report.InvokeHelper(3, DISPATCH_PROPERTYGET, VT_DATE, &from, nullptr);
    report.InvokeHelper(4, DISPATCH_PROPERTYGET, VT_DATE, &to, nullptr);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(from, COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0).operator DATE());
    EXPECT_EQ(to, from);

    const auto reportWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->inherits("ReportWindow");
        return n;
    };
    // Without a price list the report says so, as an automation error.
    BOOL shown = FALSE;
    try {
        report.InvokeHelper(30, DISPATCH_METHOD, VT_BOOL, &shown, nullptr);
        ADD_FAILURE() << "shown without a price list";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 10000);
        EXPECT_TRUE(e.m_strDescription.contains(QStringLiteral("прайс"))) << e.what();
    }

    PRICE_LIST_INFO list;
    list.Name = QStringLiteral("Розница");
    ASSERT_TRUE(list.DB_Update());
    const int before = reportWindows();
    report.InvokeHelper(33, DISPATCH_METHOD, VT_BOOL, &shown, nullptr); // Refresh
    report.InvokeHelper(30, DISPATCH_METHOD, VT_BOOL, &shown, nullptr); // Show
    EXPECT_TRUE(shown);
    EXPECT_EQ(reportWindows(), before + 1);
    EXPECT_TRUE(extGetReportManager()->CloseAllOwned());
    Pump();
    EXPECT_EQ(reportWindows(), before);
    EXPECT_TRUE(PRICE_LIST_INFO::DB_Delete(list.ID));
}

} // namespace
