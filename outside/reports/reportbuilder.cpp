#include "outside/reports/reportbuilder.h"

#include "outside/reports/reportkinds.h"

namespace {

const QDate kOleEpoch(1899, 12, 30);

struct KindInfo {
    ReportKind kind;
    const char16_t* title;
    bool (*build)(BuildContext&);
    bool needsAccount;
    bool needsPeriod;
};

const KindInfo kKinds[] = {
    {ReportKind::Balance, u"Оборотно-сальдовая ведомость", buildBalance, false, true},
    {ReportKind::Chess, u"Шахматная ведомость", buildChess, false, true},
    {ReportKind::Synth, u"Анализ счёта", buildSynth, true, true},
    {ReportKind::Turn, u"Обороты счёта", buildTurn, true, true},
    {ReportKind::SubList, u"Оборотная ведомость по аналитике", buildSubList, true, true},
    {ReportKind::GLedger, u"Главная книга", buildGLedger, true, true},
    {ReportKind::BankList, u"Выписка по банковскому счёту", buildCashOrBank, true, true},
    {ReportKind::CashBook, u"Кассовая книга", buildCashOrBank, true, true},
    {ReportKind::DocList, u"Реестр документов", buildDocList, false, true},
    {ReportKind::Journal, u"Журнал операций", buildJournal, false, true},
    {ReportKind::PriceList, u"Прайс-лист", buildPriceList, false, false},
    {ReportKind::Cross, u"Анализ счёта по аналитике", buildCross, true, true},
    {ReportKind::Wizard, u"Отчёт по проводкам", buildWizard, false, true},
    {ReportKind::Wizard2, u"Отчёт по проводкам", buildWizard, false, true},
    {ReportKind::Common, u"Карточка счёта", buildCommon, true, true},
    {ReportKind::Tax, u"Налоговый отчёт", buildTax, false, false},
};

const KindInfo* kindInfo(ReportKind kind)
{
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

bool BuildContext::dataFailed()
{
    error = QStringLiteral("Не удалось прочитать данные отчёта.");
    reported = true;
    return false;
}

bool BuildContext::refuse(const QString& message)
{
    error = message;
    return false;
}

qint64 amountOf(const COleCurrency& value)
{
    return value.GetStatus() == COleCurrency::valid ? CY(value).int64 : 0;
}

qint64 amountOf(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return 0;
    return amountOf(COleCurrency(value));
}

QDate dateOf(const COleDateTime& date)
{
    return kOleEpoch.addDays(qint64(std::floor(DATE(date))));
}

COleDateTime oleDate(const QDate& date)
{
    return COleDateTime(DATE(kOleEpoch.daysTo(date)));
}

QString monthTitle(int year, int month)
{
    static const char16_t* const names[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                            u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    return QStringLiteral("%1 %2").arg(QString::fromUtf16(names[(month - 1) % 12])).arg(year);
}

QString reportKindTitle(ReportKind kind)
{
    const KindInfo* info = kindInfo(kind);
    return info ? QString::fromUtf16(info->title) : QString();
}

ReportResult buildReport(const ReportRequest& request)
{
    ReportResult result;
    const KindInfo* info = kindInfo(request.kind);
    if (!info) {
        result.error = QStringLiteral("Отчёт вида %1 не строится библиотекой отчётов.").arg(int(request.kind));
        return result;
    }
    if (info->needsAccount && request.account == 0) {
        result.error = QStringLiteral("Для отчёта «%1» не выбран счёт.").arg(QString::fromUtf16(info->title));
        return result;
    }
    if (info->needsPeriod && (!request.from.isValid() || !request.to.isValid())) {
        result.error = QStringLiteral("Для отчёта «%1» не задан период.").arg(QString::fromUtf16(info->title));
        return result;
    }
    if (request.from.isValid() && request.to.isValid() && request.from > request.to) {
        result.error = QStringLiteral("Начало периода позже его конца.");
        return result;
    }
    ReportDocument& doc = result.document;
    doc.kind = request.kind;
    doc.title = QString::fromUtf16(info->title);
    doc.periodFrom = request.from;
    doc.periodTo = request.to;
    BuildContext c{request, doc, {}, oleDate(request.from), oleDate(request.to), {}, false};
    doc.company = c.names.company();
    result.ok = info->build(c);
    if (!result.ok) {
        result.error = c.error;
        result.reported = c.reported;
        result.document = ReportDocument();
    }
    return result;
}
