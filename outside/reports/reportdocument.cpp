/*
 * Holds a report's columns and rows and words its values for showing. Columns must be added before
 * rows, since addRow fits a row to the columns present at that moment. Numbers are split into
 * digits as unsigned integers and get their sign last.
 */
#include "outside/reports/reportdocument.h"
#include "outside/reports/reportstrings.h"

namespace {

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Digits grouped by three with non-breaking spaces, as the Russian locale writes them.
QString grouped(quint64 whole)
{
    QString digits = QString::number(whole);
    // Works from the right, so that an inserted blank does not shift the places still to come:
    // "1234567" is cut at 4, then at 1. Three digits start at 0 and get no leading blank.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

} // namespace

QString reportMoneyText(qint64 tenThousandths)
{
    // Rounded half away from zero to kopecks on the integer count, never through a double.
    const bool negative = tenThousandths < 0;
    // Subtracting as unsigned also gives the right magnitude for the lowest qint64, which has no
    // positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    // 12345678 becomes 123457 kopecks, shown as 1 234,57.
    const quint64 kopecks = (magnitude + 50) / 100;
    QString text =
        grouped(kopecks / 100) + QLatin1Char(',') + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
    // -49 rounds to no kopecks and loses its minus; -50 gives -0,01.
    return negative && kopecks ? QLatin1Char('-') + text : text;
}

QString reportQuantityText(double quantity)
{
    const qint64 thousandths = qRound64(quantity * 1000);
    const bool negative = thousandths < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(thousandths) : quint64(thousandths);
    QString text = grouped(magnitude / 1000);
    if (const quint64 fraction = magnitude % 1000) {
        // Padded first, because 1.05 leaves the fraction 50, which must read "050" before its last
        // zero is cut to give 1,05.
        QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

int ReportDocument::addColumn(const QString& caption, ColumnKind kind, int width)
{
    columns.push_back({caption, kind, width});
    return int(columns.size()) - 1;
}

ReportRow& ReportDocument::addRow(RowKind kind, int level, std::vector<QVariant> cells)
{
    cells.resize(columns.size());
    rows.push_back({kind, level, std::move(cells)});
    // The reference holds only until the next row is added, which may move the vector's storage.
    return rows.back();
}

QString ReportDocument::periodText() const
{
    if (periodFrom.isValid() && periodTo.isValid())
        return periodFrom == periodTo ? repText(IDS_REP_PER_DAY).arg(dateText(periodFrom))
                                      : repText(IDS_REP_PER_RANGE).arg(dateText(periodFrom), dateText(periodTo));
    if (periodTo.isValid())
        return repText(IDS_REP_PER_AT).arg(dateText(periodTo));
    return {};
}

QString ReportDocument::cellText(const ReportRow& row, int column) const
{
    if (column < 0 || size_t(column) >= row.cells.size())
        return {};
    const QVariant& v = row.cells[size_t(column)];
    // The value's own type decides, so that a quantity row may stand in money columns.
    switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    // Only a 64-bit integer is taken as money; a plain int falls to the default and shows its
    // digits unchanged.
    case QMetaType::LongLong: return reportMoneyText(v.toLongLong());
    case QMetaType::Double: return reportQuantityText(v.toDouble());
    case QMetaType::QDate: return dateText(v.toDate());
    default: return v.toString();
    }
}
