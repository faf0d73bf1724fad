#pragma once
// A report request as text: the kind by its name and the parameters as name=value pairs. The
// intranet pages take a request from their query, a saved report file holds one, and the report
// automation object uses the same names, so that a report is named the same way everywhere:
//   rep=RepBalance&from=2026-01-01&to=2026-01-31&chart=100
//
// Names (unknown names are ignored; absent ones keep the request's defaults):
//   rep     the kind: "RepBalance" ... (any case) or its number
//   from,to the period's first and last days: 2026-01-31 or 31.01.2026
//   acc     account id         chart  chart id          cur    currency id
//   an      analytic (1-4)     el     element id        corr   corresponding account id
//   grp     the wizard report's grouping (0-4)
//   bymonth, tmpl, merge, qty, drafts   flags: 1 or 0
// The caller's own procedure of a request is never taken from text: outside input does not name
// what the book runs.

#include "outside/reports/reportbuilder.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

using ReportParams = std::map<QString, QString>;

struct ReportKindName {
    ReportKind kind;
    QString name;
};

// Every standard kind with its name ("RepBalance" ...), in the order the index page lists them.
const std::vector<ReportKindName>& reportKindNames();
// The kind of a name (any case) or of its number; none for anything else.
std::optional<ReportKind> reportKindFromText(const QString& text);
QString reportKindName(ReportKind kind);

// The kinds that are made for one account and cannot be built without it.
bool reportNeedsAccount(ReportKind kind);
// Reads `params` over `request` (kind included). On a bad value the request is left partly read
// and `error` says which parameter is wrong and why (an account missing where the kind needs
// one included).
bool readReportParams(const ReportParams& params, ReportRequest& request, QString& error);
// The request's text form: the kind, the period and every parameter that differs from its default.
ReportParams writeReportParams(const ReportRequest& request);

// A date as the parameters write it (2026-01-31); empty for a null date.
QString reportParamDate(const QDate& date);

// A saved report (extension ".zrp"): a UTF-8 text whose first line is "[Report]", then one
// "name=value" line per parameter as above, and "title=..." when the report has a title of its
// own. Opening it builds the report again from the book.
bool writeReportFile(const QString& path, const ReportRequest& request, const QString& title, QString& error);
bool readReportFile(const QString& path, ReportRequest& request, QString& title, QString& error);
