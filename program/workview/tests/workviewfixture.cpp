#include "program/workview/tests/workviewfixture.h"

#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/defaultview.h"
#include "program/shell/mainframe.h"
#include "program/workview/comtreeview.h"
#include "program/workview/webpages.h"
#include "program/workview/workpage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Before any application object: the page scheme, and the browser's sandbox off (tests may run
// as the superuser).
const bool g_early = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterPageScheme();
    return true;
}();

} // namespace

void WorkViewTest::SetUp()
{
    ShellTest::SetUp();
    InstallWorkViews();
    // The texts are there before the program starts (it unloads them when it ends).
    if (CResources::LanguagePath().isEmpty()) {
        const QString rll = QStringLiteral(ZEM_RLL_DIR);
        CResources::LoadLibraries(rll + QStringLiteral("/lngneu74.rll"), rll + QStringLiteral("/lngrus74.rll"));
    }
}

bool WorkViewTest::Open()
{
    return Start({DemoUdl()}) && Page() != nullptr;
}

CComTreeView* WorkViewTest::Show(UINT command)
{
    EXPECT_TRUE(Open());
    extGetMainFrame()->SendMessage(WM_COMMAND, command, 0);
    Pump();
    CComTreeView* tree = Page()->Tree();
    tree->show();
    tree->resize(400, 600);
    return tree;
}

void WorkViewTest::WaitAnnounced(const CComTreeView* tree)
{
    QElapsedTimer timer;
    timer.start();
    do { // a minute only catches a hang
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        AfxPumpPostedMessages();
    } while (tree->AnnouncePending() && timer.elapsed() < 60000);
}

CWorkViewPage* WorkViewTest::Page() const
{
    CMainFrame* frame = extGetMainFrame();
    auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
    return view ? static_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
}
