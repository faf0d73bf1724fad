#include "outside/reports/reportoutput.h"

#include "outside/reports/reporthtml.h"
#include "outside/reports/reportpaper.h"

#include "base/foundation/flatods.h"
#include "platform/ui/userwait.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {

// Written beside the target and renamed over it, so that a failed write leaves no half file.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool reportIsWide(const ReportDocument& doc)
{
    QPdfWriter probe(QStringLiteral("/dev/null"));
    probe.setResolution(300);
    return ReportPaper::needsLandscape(doc, probe);
}

void paintReport(const ReportDocument& doc, QPagedPaintDevice& device)
{
    ReportPaper(doc, device).paint();
}

bool printReport(const ReportDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc.title);
    // Laying the report out sets the page the dialog then offers: A4 in the orientation needed.
    ReportPaper(doc, printer);
    QPrintDialog dialog(&printer, parent);
    if (!AfxMayWaitForUser(QStringLiteral("%1: %2").arg(dialog.windowTitle(), doc.title)))
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paintReport(doc, printer);
    return true;
}

bool saveReportPdf(const ReportDocument& doc, const QString& path, QString* error)
{
    // Written beside the target and renamed over it, so that a failed write leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(doc.title);
        pdf.setCreator(QStringLiteral("Zemvik"));
        pdf.setResolution(300);
        paintReport(doc, pdf);
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool saveReportHtml(const ReportDocument& doc, const QString& path, QString* error)
{
    return writeWhole(path, reportToHtml(doc).toUtf8(), error);
}

namespace {

// The lines above the table, as the report shows them: the title, the company, the period and the
// parameters, those the report has.
QStringList headingLines(const ReportDocument& doc)
{
    QStringList lines;
    for (const QString& line : {doc.title, doc.company, doc.periodText(), doc.parameters})
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// A cell's text in a spreadsheet: the indent that sets groups apart on screen would only stand
// before the value there.
QString unindented(const QString& text)
{
    qsizetype k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    return text.mid(k);
}

// A field holding ';', a quote or a line break quoted.
QString csvField(const QString& text)
{
    QString f = unindented(text);
    if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\r')))
        f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return f;
}

} // namespace

QByteArray reportToCsv(const ReportDocument& doc)
{
    // The heading, an empty line, then the tab-separated table.
    QString out;
    for (const QString& line : headingLines(doc))
        out += csvField(line) + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
    const QString tabbed = reportToText(doc);
    for (const QStringView line : QStringView(tabbed).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList fields;
        for (const QStringView field : line.split(QLatin1Char('\t')))
            fields << csvField(field.toString());
        out += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The byte-order mark, or spreadsheet programs take the file for the ANSI code page.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray reportToOds(const ReportDocument& doc)
{
    CFlatOdsWriter ods(doc.title, int(doc.columns.size()));
    for (const QString& line : headingLines(doc)) {
        ods.BeginRow();
        ods.Text(line);
        ods.EndRow();
    }
    ods.BeginRow();
    ods.Empty();
    ods.EndRow();
    ods.BeginRow();
    for (const ReportColumn& col : doc.columns)
        ods.Text(col.caption);
    ods.EndRow();
    for (const ReportRow& row : doc.rows) {
        ods.BeginRow();
        for (const QVariant& cell : row.cells) {
            switch (cell.typeId()) {
            case QMetaType::LongLong: ods.Money(double(cell.toLongLong()) / 10000.0); break;
            case QMetaType::Double: ods.Number(cell.toDouble()); break;
            case QMetaType::QDate: ods.Day(cell.toDate()); break;
            case QMetaType::QString: ods.Text(unindented(cell.toString())); break;
            default: ods.Empty(); break;
            }
        }
        ods.EndRow();
    }
    return ods.Finish();
}

bool saveReportCsv(const ReportDocument& doc, const QString& path, QString* error)
{
    return writeWhole(path, reportToCsv(doc), error);
}

bool saveReportOds(const ReportDocument& doc, const QString& path, QString* error)
{
    return writeWhole(path, reportToOds(doc), error);
}

QMimeData* reportMimeData(const ReportDocument& doc)
{
    auto* data = new QMimeData;
    data->setText(reportToText(doc));
    data->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + reportTableHtml(doc)
                  + QStringLiteral("</body></html>"));
    return data;
}

void copyReport(const ReportDocument& doc)
{
    QApplication::clipboard()->setMimeData(reportMimeData(doc));
}
