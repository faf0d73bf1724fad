/*
 * Renders a report document as HTML and as tab-separated text. reportToHtml puts a page frame
 * around the heading and the table, which can also be had separately. Both forms take their cell
 * texts from the document's cellText, so they agree on the wording of numbers and dates and differ
 * only in layout, blanks and escaping. Nothing is kept between calls.
 */
#include "outside/reports/reporthtml.h"
#include "outside/reports/reportstrings.h"

namespace {

bool isFigure(ColumnKind kind)
{
    return kind == ColumnKind::Money || kind == ColumnKind::Quantity;
}

const char* rowClass(RowKind kind)
{
    // A detail row gets null and so no attributes at all. rowStyle must give a style for the same
    // kinds that have a class here, because the table tests only the class before writing both.
    switch (kind) {
    case RowKind::GroupHeader: return "group";
    case RowKind::Subtotal: return "subtotal";
    case RowKind::Total: return "total";
    case RowKind::Detail: break;
    }
    return nullptr;
}

// Backgrounds and weights as attributes and inline styles, which both browsers and Qt's text
// documents (printing, PDF) honour.
const char* rowStyle(RowKind kind)
{
    switch (kind) {
    case RowKind::GroupHeader: return "font-weight:bold;background-color:#eef2f7";
    case RowKind::Subtotal: return "font-weight:bold";
    case RowKind::Total: return "font-weight:bold;background-color:#dde4ee";
    case RowKind::Detail: break;
    }
    return nullptr;
}

QString indent(int level)
{
    // Plain blanks would collapse in HTML. Level 2 gives eight of these, and a negative level
    // counts as 0.
    return QString(qMax(0, level) * 4, QChar(0x00A0));
}

} // namespace

QString reportHeadingHtml(const ReportDocument& doc)
{
    QString html = QStringLiteral("<h2 style=\"margin-bottom:2px\">%1</h2>\n").arg(doc.title.toHtmlEscaped());
    for (const QString& line : {doc.company, doc.periodText(), doc.parameters})
        if (!line.isEmpty())
            html += QStringLiteral("<p style=\"margin:0\">%1</p>\n").arg(line.toHtmlEscaped());
    return html;
}

QString reportTableHtml(const ReportDocument& doc)
{
    const int columns = int(doc.columns.size());
    int widthSum = 0;
    // A column of width 0 or less still counts as 1 here and in its percentage below, so it keeps
    // a share of the page.
    for (const ReportColumn& col : doc.columns)
        widthSum += qMax(1, col.width);
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
        "style=\"border-collapse:collapse;border-color:#8a97a8;margin-top:8px\">\n<thead><tr style=\"background-color:#c9d3e0\">");
    // The shares are rounded down: widths 10, 20 and 15 give 22, 44 and 33 percent, 99 together.
    // The caption goes in after the number, so a "%1" inside it is not taken for a placeholder.
    for (const ReportColumn& col : doc.columns)
        html += QStringLiteral("<th width=\"%1%\">%2</th>")
                    .arg(100 * qMax(1, col.width) / qMax(1, widthSum))
                    .arg(col.caption.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const ReportRow& row : doc.rows) {
        html += QStringLiteral("<tr");
        if (const char* cls = rowClass(row.kind))
            html +=
                QStringLiteral(" class=\"%1\" style=\"%2\"").arg(QLatin1String(cls), QLatin1String(rowStyle(row.kind)));
        html += QLatin1Char('>');
        int filled = 0;
        QString title;
        // Counts the filled cells and keeps the text of the first one, whichever column it stands
        // in. The count goes up only for a text that is not empty.
        for (int i = 0; i < columns; ++i)
            if (const QString text = doc.cellText(row, i); !text.isEmpty() && filled++ == 0)
                title = text;
        // A group header with figures of its own, that is with two or more filled cells, is
        // written cell by cell like the other rows.
        if (row.kind == RowKind::GroupHeader && filled <= 1) {
            // A group's title alone spans the row.
            html +=
                QStringLiteral("<td colspan=\"%1\">%2%3</td>").arg(columns).arg(indent(row.level), title.toHtmlEscaped());
        } else {
            for (int i = 0; i < columns; ++i) {
                // Alignment follows the column, not the value, so a text in a money column also
                // stands to the right.
                const bool figure = isFigure(doc.columns[size_t(i)].kind);
                html += figure ? QStringLiteral("<td align=\"right\" style=\"white-space:nowrap\">")
                               : QStringLiteral("<td>");
                if (i == 0)
                    html += indent(row.level);
                html += doc.cellText(row, i).toHtmlEscaped() + QStringLiteral("</td>");
            }
        }
        html += QStringLiteral("</tr>\n");
    }
    // The document may have no columns either, and the message cell still needs a span of at least
    // 1.
    if (doc.rows.empty())
        html += QStringLiteral("<tr><td colspan=\"%1\" align=\"center\">%2</td></tr>\n")
                    .arg(qMax(1, columns))
                    .arg(repText(IDS_REP_ROW_NO_DATA).toHtmlEscaped());
    html += QStringLiteral("</tbody></table>\n");
    return html;
}

QString reportToHtml(const ReportDocument& doc)
{
    // All the texts go in with one call of arg; in a chain of calls, a "%2" inside the title would
    // be replaced by the next text.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body style=\"font-family:'DejaVu Sans',sans-serif;font-size:9pt\">\n%2%3</body></html>\n")
        .arg(doc.title.toHtmlEscaped(), reportHeadingHtml(doc), reportTableHtml(doc));
}

QString reportToText(const ReportDocument& doc)
{
    // A tab or line break inside a text would split its cell or row when pasted.
    auto flat = [](QString text) {
        return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    QStringList lines;
    QStringList captions;
    for (const ReportColumn& col : doc.columns)
        captions << flat(col.caption);
    lines << captions.join(QLatin1Char('\t'));
    for (const ReportRow& row : doc.rows) {
        QStringList cells;
        for (int i = 0; i < int(doc.columns.size()); ++i) {
            QString text = doc.cellText(row, i);
            // Indexed without a check, unlike in cellText: each row must hold a cell for every
            // column, as addRow leaves it.
            const int type = row.cells[size_t(i)].typeId();
            // Only numbers lose these blanks, so 1 234,50 becomes 1234,50 while a text keeps its
            // own.
            if (type == QMetaType::LongLong || type == QMetaType::Double)
                text.remove(QChar(0x00A0));
            cells << flat(text);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
