// The intranet server with the program around it: it runs while a book is open, and the reserved
// path brings the main frame's page, with the report library's body, to the browser.
#include "program/shell/tests/shellfixture.h"

#include "base/web/httpserver.h"
#include "base/web/tests/httpclient.h"
#include "data/session/datasource.h"
#include "platform/core/ansi.h"
#include "platform/core/profilestore.h"

#include <QDir>

namespace {

using Intranet = ShellTest;

TEST_F(Intranet, ServesTheIntranetPageWhileABookIsOpen)
{
    CProfileStore& machine = GetMachineProfile();
    const QString section = QStringLiteral("Http");
    const QString webDir = TestFolder() + QStringLiteral("/WebPages");
    ASSERT_TRUE(QDir().mkpath(webDir));
    ASSERT_TRUE(machine.WriteProfileInt(section, QStringLiteral("Enabled"), 1));
    ASSERT_TRUE(machine.WriteProfileInt(section, QStringLiteral("Port"), 0));
    ASSERT_TRUE(machine.WriteProfileString(section, QStringLiteral("WebDir"), webDir));

    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(CHttpServer::Instance().IsListening());
    const int port = CHttpServer::Instance().Port();
    const HttpAnswer a = Fetch(port, "GET /zemvik.host?rep=1&x=%D0%B0 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.value("content-type"), "text/html");
    const QString page = AnsiToQString(a.body);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML> <HEAD> <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">")))
        << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>Земвик-Intranet</TITLE>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</HTML>")));
    EXPECT_EQ(Fetch(port, "GET /missing.htm HTTP/1.0\r\n\r\n").status, 404);

    // A book without users of its own logs nobody on from elsewhere, whatever is typed.
    EXPECT_FALSE(extGetIDataSource()->CheckLogon(QStringLiteral("admin"), QString()));
    EXPECT_FALSE(extGetIDataSource()->CheckLogon(QString(), QString()));

    // Closing the book stops the server.
    Stop();
    EXPECT_FALSE(CHttpServer::Instance().IsListening());
    EXPECT_EQ(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").status, 0);
}

}  // namespace
