#include "program/shell/intranetpages.h"

#include "data/access/bookuser.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportpages.h"
#include "base/web/httpserver.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

// Pages built at the same time; each has a connection to the book.
constexpr int kBuilders = 2;

} // namespace

std::shared_ptr<CHttpUser> IntranetLogon(const QString& user, const QString& password)
{
    std::shared_ptr<CBookUser> bookUser = CBookUser::Logon(user, password);
    return bookUser ? std::make_shared<CIntranetUser>(std::move(bookUser)) : nullptr;
}

CIntranetPages::CIntranetPages()
{
    m_pool.setMaxThreadCount(kBuilders);
}

CIntranetPages::~CIntranetPages()
{
    m_pool.waitForDone();
}

CIntranetPages::Frame CIntranetPages::PageFrame()
{
    // The pages carry their own style; a site's stylesheet in the web folder is linked over it.
    const QString web = CHttpServer::Instance().WebDir();
    return {CResources::LoadString(IDS_INTRANET_TITLE), CResources::LoadString(IDR_MAINFRAME),
            !web.isEmpty() && QFileInfo(QDir(web).filePath(QStringLiteral("base.css"))).isFile()};
}

LRESULT CIntranetPages::Write(CRepHTML& page, QString& out, const Frame& frame)
{
    out = QStringLiteral("<HTML> <HEAD> <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                         "charset=windows-1251\">  <TITLE>%1</TITLE> %2</HEAD> ")
              .arg(frame.title.toHtmlEscaped(),
                   frame.siteStyle ? QStringLiteral("<LINK rel=\"stylesheet\" type=\"text/css\" href=\"base.css\"> ")
                                   : QString());
    page.Output = &out;
    if (!extGetReportManager()->DoHTML(page))
        return 0;
    out += QStringLiteral("<P CLASS=\"COPYRIGHT\">%1</P></HTML>").arg(frame.program.toHtmlEscaped());
    // A page saying why a request was refused or failed goes out with its HTTP status.
    return page.Status == 200 ? 1 : page.Status;
}

LRESULT CIntranetPages::Answer(const HTTP_INTRANET_REQUEST& request, const HTTP_INTRANET_USER_REQUEST* forUser)
{
    if (!request.Page)
        return 0;
    CRepHTML page;
    if (request.Query)
        page.ParseGet(*request.Query);
    // What belongs to the window is read here, on its thread.
    page.WorkPeriod = reportWorkPeriod();
    const Frame frame = PageFrame();
    if (!forUser || !forUser->Done)
        return Write(page, *request.Page, frame);

    // A session's page is its user's; only where nobody logs on is it the program's own user's.
    const auto* loggedOn = dynamic_cast<const CIntranetUser*>(forUser->User);
    if (forUser->User && !loggedOn)
        return 0;
    std::shared_ptr<CBookUser> user = loggedOn ? loggedOn->User : CBookUser::Program();
    if (!user)
        return 0;
    QString* target = request.Page;
    std::function<void(LRESULT)> done = forUser->Done;
    std::function<void()> before = m_beforeBuild;
    m_pool.start([this, page, user, target, done, before, frame]() mutable {
        if (before)
            before();
        auto out = std::make_shared<QString>();
        LRESULT result = 0;
        {
            // One page at a time on a user's connection; a second page of the session waits.
            std::lock_guard busy(user->Busy);
            if (!user->EnsureConnected()) {
                result = 0;
            } else if (!user->LogonHolds()) {
                result = HTTP_SESSION_ENDED; // the password changed or the user went meanwhile
            } else {
                CThreadUser::Scope scope(*user);
                user->Messages.clear();
                result = Write(page, *out, frame);
            }
            user->LeaveThread(); // the session's next page may be built on another worker
        }
        QMetaObject::invokeMethod(
            &m_receiver,
            [target, done, out, result] {
                *target = *out;
                done(result);
            },
            Qt::QueuedConnection);
    });
    return HTTP_PAGE_PENDING;
}
