#include "program/workview/startpage.h"

void CWorkareaBridge::Navigate(const QString& link)
{
    if (navigate)
        navigate(link);
}

void CWorkareaBridge::ShowView(int command)
{
    if (showView && command >= 30815 && command <= 30822)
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
    if (!startup.isEmpty() && !database.isEmpty()) {
        Load(QUrl::fromLocalFile(databaseOpen ? database : startup));
        return;
    }
    Load(OwnPageUrl(QStringLiteral("res1.htm")));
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
    if (what < 2 || what > 4)
        return;
    CallScript(QStringLiteral("doc_callback"), QStringLiteral("%1:%2").arg(QLatin1String(kWhat[what - 2])).arg(id));
}
