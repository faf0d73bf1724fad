/*
 * Turns a wizard's choice into a stored definition and back, and makes a startable request out of
 * a stored definition. writeDefinition and readDefinition are a pair: both must agree on which
 * parameters stay out of the text and on what the first number means. definitionRequest builds on
 * readDefinition and takes from the descriptor only what the definition leaves open. The choice
 * and the request are handed over at the very end, so a failed read leaves the caller's values as
 * they were.
 */
#include "outside/reports/reportdefinition.h"

#include "data/reports/reportdefs.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportparams.h"
#include "outside/reports/reportstrings.h"

namespace {

// The parameters that live elsewhere in the definition: the kind in its kind field, the account
// or chart in its first number.
bool keptElsewhere(const QString& name)
{
    return name == QLatin1String("rep") || name == QLatin1String("acc") || name == QLatin1String("chart");
}

ReportParams parseText(const QString& text)
{
    ReportParams params;
    // Pieces without a name or without '=' are dropped, and the first of two equal names wins:
    // "corr=60&=5&grp&corr=70" gives only corr=60. The first '=' separates, so a value may hold
    // more of them.
    for (const QString& piece : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq > 0)
            params.try_emplace(piece.left(eq), piece.mid(eq + 1));
    }
    return params;
}

} // namespace

std::optional<ReportKind> definedReportKind(short kind)
{
    switch (kind) {
    case rtWizard: return ReportKind::Wizard;
    case rtCross: return ReportKind::Cross;
    case rtJournal: return ReportKind::Journal;
    case rtChess: return ReportKind::Chess;
    default: return std::nullopt;
    }
}

short definitionKindOf(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Wizard: return rtWizard;
    case ReportKind::Cross: return rtCross;
    case ReportKind::Journal: return rtJournal;
    case ReportKind::Chess: return rtChess;
    default: return 0;
    }
}

bool writeDefinition(const ReportDefinition& choice, FULL_REPORT_INFO& definition)
{
    const ReportRequest& r = choice.request;
    const short kind = definitionKindOf(r.kind);
    if (!kind)
        return false;
    definition.Type = kind;
    // One field serves both meanings; readDefinition tells them apart by the same test of the
    // kind.
    definition.Long1 = r.kind == ReportKind::Chess ? r.chart : r.account;
    ReportRequest stored = r;
    // readDefinition takes two valid dates for a fixed period, so a period that is not fixed must
    // not leave its dates in the text.
    if (!choice.fixedPeriod)
        stored.from = stored.to = QDate();
    QStringList pieces;
    for (const auto& [name, value] : writeReportParams(stored))
        if (!keptElsewhere(name))
            pieces << name + QLatin1Char('=') + value;
    definition.String1 = pieces.join(QLatin1Char('&'));
    return true;
}

bool readDefinition(const FULL_REPORT_INFO& definition, ReportDefinition& choice, QString& error)
{
    const std::optional<ReportKind> kind = definedReportKind(definition.Type);
    if (!kind) {
        error = repText(IDS_REP_ERR_KIND);
        return false;
    }
    ReportRequest request;
    request.kind = *kind;
    (request.kind == ReportKind::Chess ? request.chart : request.account) = definition.Long1;
    ReportParams params = parseText(definition.String1.toQString());
    // The kind field and the first number win over such names in the text.
    std::erase_if(params, [](const auto& param) { return keptElsewhere(param.first); });
    // A cross report is checked for its account when it is started, where the element may give it.
    const long account = request.account;
    // The 1 only gets a cross definition without an account past the reader's check; the stored
    // value, perhaps 0, is put back below.
    if (request.kind == ReportKind::Cross)
        request.account = 1;
    if (!readReportParams(params, request, error))
        return false;
    request.account = account;
    choice.request = request;
    choice.fixedPeriod = request.from.isValid() && request.to.isValid();
    return true;
}

bool definitionRequest(const FULL_REPORT_INFO& definition, const StdRepDescriptor& descriptor, ReportRequest& request,
                       QString& error)
{
    ReportDefinition choice;
    if (!readDefinition(definition, choice, error))
        return false;
    ReportRequest r = choice.request;
    if (!choice.fixedPeriod) {
        const ReportRequest period = CReportManager::RequestOf(descriptor);
        r.from = period.from;
        r.to = period.to;
    }
    const long id = descriptor.ElementId;
    // The element fills a gap only where the kind can use it and the definition names none of its
    // own.
    switch (descriptor.ElementKind) {
    case 1: // an account's report without an account of its own is about that account
        if (r.kind != ReportKind::Chess && !r.account)
            r.account = id;
        break;
    case 2:
        if (r.kind == ReportKind::Wizard && !r.element)
            r.element = id;
        break;
    case 0:
    case 6:
        if (r.kind == ReportKind::Journal && !r.element) {
            r.element = id;
            r.template_ = descriptor.ElementKind == 6;
        }
        break;
    default: break;
    }
    // Checked only now, after the element had its chance: a cross definition with account 0
    // started on account 51 runs for 51, but started on an agent it is refused.
    if (r.kind == ReportKind::Cross && !r.account) {
        error = repText(IDS_REP_NEEDS_ACCOUNT).arg(reportKindTitle(r.kind), QStringLiteral("acc"));
        return false;
    }
    request = r;
    return true;
}
