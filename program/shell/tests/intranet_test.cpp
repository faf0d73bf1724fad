// The intranet server with the program around it: it runs while a book is open, and the reserved
// path brings the main frame's page, with the report library's body, to the browser.
#include "program/shell/tests/shellfixture.h"

#include "base/web/httpserver.h"
#include "base/web/tests/httpclient.h"
#include "data/session/datasource.h"
#include "platform/core/ansi.h"
#include "platform/core/profilestore.h"

#include "data/values/prices.h"
#include "outside/reports/reportmanager.h"
#include "platform/com/dispatchdriver.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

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
    const HttpAnswer a = Fetch(port, "GET /zemvik.host?x=%D0%B0 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.value("content-type"), "text/html");
    const QString page = AnsiToQString(a.body);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML> <HEAD> <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">")))
        << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>Земвик-Intranet</TITLE>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</HTML>")));
    EXPECT_EQ(Fetch(port, "GET /missing.htm HTTP/1.0\r\n\r\n").status, 404);

    // The index of reports, a report of the book, and a request the library refuses.
    EXPECT_TRUE(AnsiToQString(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").body).contains(QStringLiteral("?rep=RepBalance")));
    const HttpAnswer balance = Fetch(port, "GET /zemvik.host?rep=RepBalance&from=2024-01-01&to=2024-12-31 HTTP/1.0\r\n\r\n");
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

    // Closing the book stops the server.
    Stop();
    EXPECT_FALSE(CHttpServer::Instance().IsListening());
    EXPECT_EQ(Fetch(port, "GET /zemvik.host HTTP/1.0\r\n\r\n").status, 0);
}

// The report library asks the frame for the price-list report of today by name; the object it
// gets back opens in a report window that the library closes with its owned windows.
TEST_F(Intranet, TheFrameMakesThePriceListReportForTheLibrary)
{
    ASSERT_TRUE(Start({DemoUdl()}));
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
    // The demo book has no price list of its own: the report says so, as an automation error.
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

}  // namespace
