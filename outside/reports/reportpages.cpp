#include "outside/reports/reportpages.h"

#include "base/foundation/messages.h"
#include "outside/cmlib/period.h"
#include "outside/reports/reporthtml.h"
#include "outside/reports/reportstrings.h"
#include "data/reference/accounts.h"
#include "data/session/sysparams.h"
#include "data/session/threaduser.h"
#include "platform/core/ansi.h"
#include "platform/ui/docview.h"
#include "platform/ui/wnd.h"

namespace reportpages {

const QString kPage = QStringLiteral("/zemvik.host");
// The program's window waits while a page is built: a page covers a period of at most this many
// years and shows at most this many rows of its table, and says so when a request goes past.
constexpr int kMaxPeriodYears = 10;
constexpr size_t kMaxPageRows = 5000;

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString label(int index)
{
    return repText(IDS_REP_FORM_LABELS).split(QLatin1Char('|')).value(index);
}

QDate dayOf(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()) : QDate();
}

// The account a page names by its code, as a user types it ("acc=51"): the code in the chart the
// page names (chart=), else in the book's default chart. 0 when no account bears it, -1 when the
// book could not be read (the data layer has said why).
long accountByCode(const QString& code, long chart)
{
    struct Codes : DBC_ACCOUNT_QUERY {
        QString code;
        long found = 0;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            if (!found && row.Code.toQString() == code)
                found = row.ID;
        }
    } codes;
    codes.code = code.trimmed();
    if (!chart)
        if (const CDBSysParams* sys = extGetSysParams())
            chart = sys->DefaultPlan;
    return codes.QueryHash(chart) ? codes.found : -1;
}

// The page's parameters with the accounts (acc=, corr=) turned from codes into ids; false with
// `error` set when a code names no account.
bool accountsByCode(ReportParams& params, QString& error)
{
    const auto chart = params.find(QStringLiteral("chart"));
    const long chartId = chart == params.end() ? 0 : chart->second.trimmed().toLong();
    for (const char* name : {"acc", "corr"}) {
        const auto it = params.find(QLatin1String(name));
        if (it == params.end() || it->second.trimmed().isEmpty())
            continue;
        const long id = accountByCode(it->second, chartId);
        if (id <= 0) {
            error = repText(IDS_REP_UNKNOWN_ACCOUNT).arg(it->second.trimmed(), QLatin1String(name));
            return false;
        }
        it->second = QString::number(id);
    }
    return true;
}

const QString kStyle =
    QStringLiteral("<STYLE>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
                   "td,th{border:1px solid #999;padding:2px 6px}.error{color:#a00}form label{margin-right:1em}</STYLE>");

QString backLink()
{
    return QStringLiteral("<P><A HREF=\"%1\">%2</A></P>").arg(kPage, esc(label(5)));
}

int errorPage(int status, const QString& message, QString& body)
{
    body = QStringLiteral("<BODY>") + kStyle
           + QStringLiteral("<H1>%1</H1><P CLASS=\"error\">%2</P>")
                 .arg(esc(repText(IDS_REP_NOT_BUILT)), esc(message).replace(QLatin1Char('\n'), QStringLiteral("<BR>")))
           + backLink() + QStringLiteral("</BODY>");
    return status;
}

int indexPage(const CPeriod& period, QString& body)
{
    const QString from = reportParamDate(dayOf(period.GetStartOf()));
    const QString to = reportParamDate(dayOf(period.GetEndOf()));
    QString options, links;
    for (const auto& [kind, name] : reportKindNames()) {
        const QString title = esc(reportKindTitle(kind));
        options += QStringLiteral("<OPTION VALUE=\"%1\">%2</OPTION>").arg(name, title);
        links +=
            QStringLiteral("<LI><A HREF=\"%1?rep=%2&amp;from=%3&amp;to=%4\">%5</A></LI>").arg(kPage, name, from, to, title);
    }
    body = QStringLiteral("<BODY>") + kStyle + QStringLiteral("<H1>%1</H1>").arg(esc(repText(IDS_REP_INDEX_TITLE)))
           + QStringLiteral("<FORM METHOD=\"get\" ACTION=\"%1\">"
                            "<LABEL>%2 <SELECT NAME=\"rep\">%3</SELECT></LABEL>"
                            "<LABEL>%4 <INPUT TYPE=\"date\" NAME=\"from\" VALUE=\"%5\"></LABEL>"
                            "<LABEL>%6 <INPUT TYPE=\"date\" NAME=\"to\" VALUE=\"%7\"></LABEL>"
                            "<LABEL>%8 <INPUT TYPE=\"text\" NAME=\"acc\" SIZE=\"8\"></LABEL>"
                            "<BUTTON TYPE=\"submit\">%9</BUTTON></FORM>")
                 .arg(kPage, esc(label(0)), options, esc(label(1)), from, esc(label(2)), to, esc(label(3)), esc(label(4)))
           + QStringLiteral("<UL>") + links + QStringLiteral("</UL></BODY>");
    return 200;
}

// The page goes out in windows-1251: a character that the code page lacks (a name in another
// script) is sent as a character reference, so that it is not lost on the way.
QString ansiSafe(const QString& html)
{
    if (IsAnsiRepresentable(html))
        return html;
    QString out;
    out.reserve(html.size() + 64);
    for (qsizetype i = 0; i < html.size(); ++i) {
        const qsizetype n = html.at(i).isHighSurrogate() && i + 1 < html.size() ? 2 : 1;
        const QString one = html.mid(i, n);
        i += n - 1;
        out += IsAnsiRepresentable(one) ? one : QStringLiteral("&#%1;").arg(one.toUcs4().value(0));
    }
    return out;
}

int buildPage(const ReportParams& params, const CPeriod& period, QString& body)
{
    if (!params.count(QStringLiteral("rep")))
        return indexPage(period, body);
    ReportRequest request;
    request.from = dayOf(period.GetStartOf());
    request.to = dayOf(period.GetEndOf());
    QString error;
    ReportParams byId = params;
    if (!accountsByCode(byId, error) || !readReportParams(byId, request, error))
        return errorPage(400, error, body);
    if (request.from.isValid() && request.to.isValid() && request.from.addYears(kMaxPeriodYears) <= request.to)
        return errorPage(400,
                         repText(IDS_REP_PERIOD_TOO_LONG)
                             .arg(kMaxPeriodYears)
                             .arg(request.from.toString(QStringLiteral("dd.MM.yyyy")),
                                  request.to.toString(QStringLiteral("dd.MM.yyyy"))),
                         body);
    // A grouping outside the wizard's list is the request's fault, not the book's.
    if ((request.kind == ReportKind::Wizard || request.kind == ReportKind::Wizard2)
        && (request.grouping < 0 || request.grouping > 4))
        return errorPage(400, repText(IDS_REP_ERR_GROUPING), body);
    if (!reportRequestAllowed(request, error))
        return errorPage(403, error, body);
    // The report alone, without an automation object: pages may be built off the window's thread.
    const ReportResult report = buildReport(request);
    if (!report.ok) {
        // A page built for a user of its own shows no box: what the book said goes on the page.
        QString message = report.error;
        if (const CThreadUser* user = CThreadUser::Current())
            for (const QString& said : user->Messages)
                message += QLatin1Char('\n') + said;
        // A request the book cannot answer is refused; only a failure is the server's error.
        return errorPage(report.refused ? 403 : 500, message, body);
    }
    const ReportDocument& doc = report.document;
    QString table, cut;
    if (doc.rows.size() > kMaxPageRows) {
        ReportDocument shown;
        shown.kind = doc.kind;
        shown.columns = doc.columns;
        shown.rows.assign(doc.rows.begin(), doc.rows.begin() + ptrdiff_t(kMaxPageRows));
        table = reportTableHtml(shown);
        cut = QStringLiteral("<P CLASS=\"error\">%1</P>")
                  .arg(esc(repText(IDS_REP_PAGE_CUT).arg(kMaxPageRows).arg(doc.rows.size())));
    } else {
        table = reportTableHtml(doc);
    }
    body = QStringLiteral("<BODY>") + kStyle + backLink() + reportHeadingHtml(doc) + cut + table + cut
           + QStringLiteral("</BODY>");
    return 200;
}

} // namespace reportpages

CPeriod reportWorkPeriod()
{
    CPeriod period;
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_ZEM_GETPERIOD, 0, reinterpret_cast<LPARAM>(&period));
    return period;
}

int writeReportPage(const ReportParams& params, const CPeriod& workPeriod, QString& body)
{
    const int status = reportpages::buildPage(params, workPeriod, body);
    body = reportpages::ansiSafe(body);
    return status;
}
