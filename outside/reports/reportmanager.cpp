#include "outside/reports/reportmanager.h"

#include "platform/ui/resources.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr unsigned IDS_REPORTS_UNAVAILABLE = 46201;
}

CReportManager* extGetReportManager()
{
    static CReportManager manager;
    return &manager;
}

void CRepHTML::ParseGet(const QString& query)
{
    QString text = query;
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery q(text);
    for (const auto& [name, value] : q.queryItems(QUrl::FullyDecoded))
        Params[name] = value;
}

IDispatch* CReportManager::CreateStandardReport(const StdRepDescriptor&)
{
    return nullptr;
}

bool CReportManager::DoHTML(CRepHTML& page)
{
    if (!page.Output)
        return false;
    QString text = CResources::LoadString(IDS_REPORTS_UNAVAILABLE);
    if (text.isEmpty())
        text = QStringLiteral("Reports are not available yet.");
    *page.Output += QStringLiteral("<BODY><P>") + text.toHtmlEscaped() + QStringLiteral("</P></BODY>");
    return true;
}
