/*
 * Converts report requests between their structure, name=value parameters and saved files. Reading
 * and writing both walk the same two tables of numeric and flag parameters, so a name added there
 * is understood in both directions. The kind, the dates and the file's title are handled apart
 * from the tables. A saved file is the written parameters under a header line, and opening one
 * passes them through the same checks as any other parameters. Failures are reported by a false
 * result and a text in the error argument.
 */
#include "outside/reports/reportparams.h"

#include "outside/reports/reportstrings.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Numeric parameters: where each one lands in the request.
struct NumberParam {
    const char* name;
    // A pointer to member: request.*field reaches the field in whichever request is being read or
    // written.
    long ReportRequest::*field;
};
constexpr NumberParam kNumbers[] = {
    {"acc", &ReportRequest::account},  {"chart", &ReportRequest::chart}, {"cur", &ReportRequest::currency},
    {"an", &ReportRequest::analytic},  {"el", &ReportRequest::element},  {"corr", &ReportRequest::corrAccount},
    {"grp", &ReportRequest::grouping},
};

struct FlagParam {
    const char* name;
    bool ReportRequest::*field;
};
constexpr FlagParam kFlags[] = {
    {"bymonth", &ReportRequest::byMonth}, {"tmpl", &ReportRequest::template_}, {"merge", &ReportRequest::mergeSubs},
    {"qty", &ReportRequest::quantities},  {"drafts", &ReportRequest::drafts},
};

// Points into the map, so the result holds only as long as the entry does; null means the name is
// absent, which callers tell apart from a blank value. Names must match in case.
const QString* find(const ReportParams& params, const char* name)
{
    const auto it = params.find(QLatin1String(name));
    return it == params.end() ? nullptr : &it->second;
}

// Returns false in every case so that a caller can report and leave in one statement. With two
// values, arg() fills both places in one pass, so a "%2" inside the first value is not itself
// replaced.
bool fail(QString& error, unsigned id, const QString& a, const QString& b = {})
{
    error = b.isNull() ? repText(id).arg(a) : repText(id).arg(a, b);
    return false;
}

// Tries 2026-01-31 first, then 31.01.2026; the result is an invalid date when neither form fits.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return date;
}

} // namespace

const std::vector<ReportKindName>& reportKindNames()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<ReportKindName> names = {
        {ReportKind::Balance, QStringLiteral("RepBalance")},   {ReportKind::Chess, QStringLiteral("RepChess")},
        {ReportKind::Synth, QStringLiteral("RepSynth")},       {ReportKind::Turn, QStringLiteral("RepTurn")},
        {ReportKind::SubList, QStringLiteral("RepSubList")},   {ReportKind::GLedger, QStringLiteral("RepGLedger")},
        {ReportKind::Common, QStringLiteral("RepCommon")},     {ReportKind::BankList, QStringLiteral("RepBankList")},
        {ReportKind::CashBook, QStringLiteral("RepCashBook")}, {ReportKind::Journal, QStringLiteral("RepJournal")},
        {ReportKind::DocList, QStringLiteral("RepDocList")},   {ReportKind::Cross, QStringLiteral("RepCross")},
        {ReportKind::Tax, QStringLiteral("RepTax")},           {ReportKind::PriceList, QStringLiteral("RepPriceList")},
        {ReportKind::Wizard, QStringLiteral("RepWizard")},     {ReportKind::Wizard2, QStringLiteral("RepWizard2")},
    };
    return names;
}

// Text that reads as an integer is compared by number only, and must still be the number of a
// listed kind. Blank text or a number too large for an int is tried as a name and matches nothing.
std::optional<ReportKind> reportKindFromText(const QString& text)
{
    const QString t = text.trimmed();
    bool numeric = false;
    const int number = t.toInt(&numeric);
    for (const auto& entry : reportKindNames()) {
        if (numeric ? int(entry.kind) == number : entry.name.compare(t, Qt::CaseInsensitive) == 0)
            return entry.kind;
    }
    return std::nullopt;
}

QString reportKindName(ReportKind kind)
{
    for (const auto& entry : reportKindNames()) {
        if (entry.kind == kind)
            return entry.name;
    }
    return QString::number(int(kind));
}

QString reportParamDate(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Fields are set as their parameters are read, so a failure midway leaves the earlier ones
// changed; a caller that must keep its request reads into a copy, as readReportFile() does.
bool readReportParams(const ReportParams& params, ReportRequest& request, QString& error)
{
    if (const QString* rep = find(params, "rep")) {
        const auto kind = reportKindFromText(*rep);
        if (!kind)
            return fail(error, IDS_REP_UNKNOWN_KIND, *rep);
        request.kind = *kind;
    }
    for (const char* name : {"from", "to"}) {
        const QString* text = find(params, name);
        // A blank date counts as absent, as from a form field left empty, and the request keeps
        // the date it had.
        if (!text || text->trimmed().isEmpty())
            continue;
        const QDate date = parseDate(*text);
        if (!date.isValid())
            return fail(error, IDS_REP_BAD_DATE, QLatin1String(name), *text);
        (name[0] == 'f' ? request.from : request.to) = date;
    }
    // Checked on the request and not on the parameters, so a new first day is also compared with a
    // last day the request already held. A period of one day is allowed, and one with an open end
    // is not checked.
    if (request.from.isValid() && request.to.isValid() && request.from > request.to)
        return fail(error, IDS_REP_BAD_PERIOD, request.from.toString(QStringLiteral("dd.MM.yyyy")),
                    request.to.toString(QStringLiteral("dd.MM.yyyy")));
    for (const auto& number : kNumbers) {
        const QString* text = find(params, number.name);
        if (!text || text->trimmed().isEmpty())
            continue;
        bool ok = false;
        const long value = text->trimmed().toLong(&ok);
        // Signs, fractions and values too large for a long are not all treated alike by toLong():
        // "+5" reads as 5, while "1.5" and an overflow fail. Negative values are refused here.
        if (!ok || value < 0)
            return fail(error, IDS_REP_BAD_NUMBER, QLatin1String(number.name), *text);
        request.*number.field = value;
    }
    for (const auto& flag : kFlags) {
        const QString* text = find(params, flag.name);
        if (!text)
            continue;
        // Unlike a blank date or number, a blank flag is an error; only an absent one keeps its
        // value.
        const QString t = text->trimmed();
        if (t != QLatin1String("0") && t != QLatin1String("1"))
            return fail(error, IDS_REP_BAD_FLAG, QLatin1String(flag.name), *text);
        request.*flag.field = t == QLatin1String("1");
    }
    // Comes last because it needs the final kind and account, either of which may come from the
    // parameters or from the request as passed in. Account 0 stands for none chosen.
    if (request.account == 0 && reportNeedsAccount(request.kind))
        return fail(error, IDS_REP_NEEDS_ACCOUNT, reportKindTitle(request.kind), QStringLiteral("acc"));
    return true;
}

bool reportNeedsAccount(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Synth:
    case ReportKind::Turn:
    case ReportKind::SubList:
    case ReportKind::GLedger:
    case ReportKind::BankList:
    case ReportKind::CashBook:
    case ReportKind::Common:
    case ReportKind::Cross: return true;
    default: return false;
    }
}

ReportParams writeReportParams(const ReportRequest& request)
{
    // A fresh request supplies the defaults to compare with. Values left out are restored only
    // when the text is read over a fresh request too.
    const ReportRequest defaults;
    ReportParams params;
    params[QStringLiteral("rep")] = reportKindName(request.kind);
    if (request.from.isValid())
        params[QStringLiteral("from")] = reportParamDate(request.from);
    if (request.to.isValid())
        params[QStringLiteral("to")] = reportParamDate(request.to);
    for (const auto& number : kNumbers) {
        if (request.*number.field != defaults.*number.field)
            params[QLatin1String(number.name)] = QString::number(request.*number.field);
    }
    for (const auto& flag : kFlags) {
        // Compared with the default rather than with false, so a flag that is on by default would
        // be written as 0 when switched off.
        if (request.*flag.field != defaults.*flag.field)
            params[QLatin1String(flag.name)] = request.*flag.field ? QStringLiteral("1") : QStringLiteral("0");
    }
    return params;
}

namespace {
const QString kFileHeader = QStringLiteral("[Report]");
constexpr qint64 kFileLimit = 64 * 1024; // a request is a few lines; anything larger is not one
} // namespace

bool writeReportFile(const QString& path, const ReportRequest& request, const QString& title, QString& error)
{
    QString text = kFileHeader + QLatin1Char('\n');
    for (const auto& [name, value] : writeReportParams(request))
        text += name + QLatin1Char('=') + value + QLatin1Char('\n');
    // A line break in the title would start a new line in the file and cut the title short on
    // reading, so it becomes a space.
    if (!title.isEmpty())
        text +=
            QStringLiteral("title=") + QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = repText(IDS_REP_CANNOT_WRITE).arg(path);
        return false;
    }
    return true;
}

// Request and title change only on success; the error may be set on any failure.
bool readReportFile(const QString& path, ReportRequest& request, QString& title, QString& error)
{
    const QString bad = repText(IDS_REP_BAD_FILE).arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kFileLimit) {
        error = bad;
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.front().trimmed() != kFileHeader) {
        error = bad;
        return false;
    }
    ReportParams params;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Trimming also drops the carriage return of files saved with Windows line ends.
        const QString line = lines[i].trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first "=", so "title=a=b" gives the title "a=b". Lines without "=" or
        // without a name are skipped, and the last of repeated names wins.
        if (eq > 0)
            params[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    // Without this check a file with no kind would quietly open as the default kind.
    if (!params.count(QStringLiteral("rep"))) {
        error = bad;
        return false;
    }
    ReportRequest read;
    if (!readReportParams(params, read, error)) {
        error = bad + QLatin1Char('\n') + error;
        return false;
    }
    request = read;
    // The parameter reader ignores this name; a file without a title gives an empty one.
    title = params[QStringLiteral("title")];
    return true;
}
