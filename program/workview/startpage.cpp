/*
 * Connects the start page with the program: calls from its scripts leave through the bridge's
 * callbacks, the page is chosen from found files or the program's resource, and the web bar's
 * commands are registered with the shell. The commands hold no view; they look for the visible
 * start page whenever they run or are updated, so views may come and go after the registration.
 */
#include "program/workview/startpage.h"

#include "base/foundation/messages.h"
#include "platform/ui/cmdtarget.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"

#include <QApplication>

void CWorkareaBridge::Navigate(const QString& link)
{
    if (navigate)
        navigate(link);
}

void CWorkareaBridge::ShowView(int command)
{
    // The number comes from a script, so one outside the range from folders to favorites is
    // dropped before the callback sees it.
    if (showView && command >= int(ID_VIEW_FOLDERS) && command <= int(ID_VIEW_FAVORITES))
        showView(command);
}

CStartPageView::CStartPageView(QWidget* parent) : CTabWebPane(parent)
{
    setObjectName(QStringLiteral("startPage"));
}

void CStartPageView::LoadStartPage(bool databaseOpen, const std::function<QString(const QString&)>& findFile)
{
    const QString startup = findFile ? findFile(QStringLiteral("$startup$.htm")) : QString();
    const QString database = findFile ? findFile(QStringLiteral("$database$.htm")) : QString();
    // Both files have to be found, whichever is wanted now; with one missing, res1.htm is shown
    // whether a database is open or not.
    m_home = !startup.isEmpty() && !database.isEmpty() ? QUrl::fromLocalFile(databaseOpen ? database : startup)
                                                       : OwnPageUrl(QStringLiteral("res1.htm"));
    Load(m_home);
}

// Until a page has loaded there is no history to walk (and the view may not have its page yet).
bool CStartPageView::CanGoBack()
{
    return HasLoaded() && View() && View()->CanGoBack();
}

bool CStartPageView::CanGoForward()
{
    return HasLoaded() && View() && View()->CanGoForward();
}

void CStartPageView::GoBack()
{
    if (CanGoBack())
        View()->Trigger(IWebBrowser::Action::Back);
}

void CStartPageView::GoForward()
{
    if (CanGoForward())
        View()->Trigger(IWebBrowser::Action::Forward);
}

void CStartPageView::GoHome()
{
    // The address is empty until LoadStartPage() has run. LoadBlank() does not change it, so home
    // still leads back from the blank page.
    Load(m_home.isEmpty() ? OwnPageUrl(QStringLiteral("res1.htm")) : m_home);
}

namespace {

// The start page the user sees, if any.
CStartPageView* shownStartPage()
{
    // By its name and a dynamic cast: the class has no meta-object of its own for findChildren.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> named = top->findChildren<QWidget*>(QStringLiteral("startPage"));
        // findChildren() does not return the widget it is called on, so the top window is added
        // for the case that it is the start page itself.
        named.prepend(top);
        for (QWidget* widget : named)
            if (auto* page = dynamic_cast<CStartPageView*>(widget); page && page->isVisible())
                return page;
    }
    return nullptr;
}

// Both functions look the page up at the time of the call. A null `can` means enabled whenever a
// start page is shown, as for home.
CShellCommand startPageCommand(void (CStartPageView::*go)(), bool (CStartPageView::*can)())
{
    return {[go] {
                if (CStartPageView* page = shownStartPage())
                    (page->*go)();
            },
            [can](CCmdUI* ui) {
                CStartPageView* page = shownStartPage();
                ui->Enable(page && (!can || (page->*can)()));
            }};
}

} // namespace

void RegisterStartPageCommands()
{
    if (!FirstRegistration(&RegisterStartPageCommands))
        return;
    extRegisterShellCommand(ID_WEB_BACK, startPageCommand(&CStartPageView::GoBack, &CStartPageView::CanGoBack));
    extRegisterShellCommand(ID_WEB_FORWARD, startPageCommand(&CStartPageView::GoForward, &CStartPageView::CanGoForward));
    extRegisterShellCommand(ID_WEB_HOME, startPageCommand(&CStartPageView::GoHome, nullptr));
}

void CStartPageView::LoadBlank()
{
    Load(QUrl(QStringLiteral("about:blank")));
}

void CStartPageView::OnDocumentsChanged(long what, long id)
{
    if (!isVisible())
        return;
    static constexpr const char* kWhat[] = {"new", "change", "delete"};
    // Has to come before the table is used, as `what` less DOCS_NEW is its index. A changed
    // document with id 15 sends "change:15".
    if (what < DOCS_NEW || what > DOCS_DELETED)
        return;
    CallScript(QStringLiteral("doc_callback"),
               QStringLiteral("%1:%2").arg(QLatin1String(kWhat[what - DOCS_NEW])).arg(id));
}
