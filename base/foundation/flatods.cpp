/*
 * Writes a one-table spreadsheet as a stream of XML into a byte array, with nothing kept for later
 * changes. The constructor leaves the document, body, spreadsheet and table elements open, the row
 * and cell calls add to them in order, and Finish closes them all. Cells therefore belong between
 * BeginRow and EndRow, and Finish comes last. Typed cells share one helper that stores a
 * machine-readable value beside the text shown.
 */
#include "base/foundation/flatods.h"

#include <QDateTime>

namespace {

const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// 17 significant digits let a double be read back exactly, at the price of texts such as
// 0.10000000000000001 for 0.1. The decimal point does not depend on the locale.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

CFlatOdsWriter::CFlatOdsWriter(const QString& table, int columns)
{
    m_xml.setAutoFormatting(true);
    m_xml.writeStartDocument();
    // Declared before the first element, the prefixes land on the root and serve the whole
    // document.
    m_xml.writeNamespace(kOffice, QStringLiteral("office"));
    m_xml.writeNamespace(kTable, QStringLiteral("table"));
    m_xml.writeNamespace(kText, QStringLiteral("text"));
    m_xml.writeStartElement(kOffice, QStringLiteral("document"));
    m_xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    m_xml.writeAttribute(kOffice, QStringLiteral("mimetype"),
                         QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    m_xml.writeStartElement(kOffice, QStringLiteral("body"));
    m_xml.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    m_xml.writeStartElement(kTable, QStringLiteral("table"));
    m_xml.writeAttribute(kTable, QStringLiteral("name"), table);
    if (columns > 0) {
        // The writer keeps an empty element's tag open until the next write, so the repeat count
        // below still becomes its attribute. One element stands for all the columns.
        m_xml.writeEmptyElement(kTable, QStringLiteral("table-column"));
        m_xml.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(columns));
    }
}

void CFlatOdsWriter::BeginRow()
{
    m_xml.writeStartElement(kTable, QStringLiteral("table-row"));
    // Counted so that Finish can tell a table without rows.
    ++m_rows;
}

void CFlatOdsWriter::EndRow()
{
    // Closes the innermost open element, which is the row because each cell call closes its own.
    m_xml.writeEndElement();
}

void CFlatOdsWriter::typed(const char* type, const QString& attribute, const QString& value, const QString& shown)
{
    m_xml.writeStartElement(kTable, QStringLiteral("table-cell"));
    m_xml.writeAttribute(kOffice, QStringLiteral("value-type"), QString::fromLatin1(type));
    // Attributes must precede the paragraph. Text cells pass no attribute name, as their paragraph
    // is itself the value.
    if (!attribute.isEmpty())
        m_xml.writeAttribute(kOffice, attribute, value);
    m_xml.writeTextElement(kText, QStringLiteral("p"), shown);
    m_xml.writeEndElement();
}

void CFlatOdsWriter::Empty()
{
    // Holds the column's place; without it the later cells of the row would move left.
    m_xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
}

void CFlatOdsWriter::Text(const QString& text)
{
    typed("string", QString(), QString(), text);
}

void CFlatOdsWriter::Number(double value)
{
    typed("float", QStringLiteral("value"), number(value), number(value));
}

void CFlatOdsWriter::Money(double value)
{
    // Differs from Number only in the value type; no currency is named.
    typed("currency", QStringLiteral("value"), number(value), number(value));
}

void CFlatOdsWriter::Date(const QDateTime& when)
{
    if (!when.isValid())
        return Empty();
    // The attribute takes the ISO form and the paragraph the day-first form: "2024-03-05T14:07:09"
    // is shown as "05.03.2024 14:07:09".
    typed("date", QStringLiteral("date-value"), when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
          when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void CFlatOdsWriter::Day(const QDate& day)
{
    if (!day.isValid())
        return Empty();
    typed("date", QStringLiteral("date-value"), day.toString(QStringLiteral("yyyy-MM-dd")),
          day.toString(QStringLiteral("dd.MM.yyyy")));
}

void CFlatOdsWriter::Boolean(bool value)
{
    typed("boolean", QStringLiteral("boolean-value"), value ? QStringLiteral("true") : QStringLiteral("false"),
          value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QByteArray CFlatOdsWriter::Finish()
{
    if (m_rows == 0) {
        BeginRow();
        Empty();
        EndRow();
    }
    // Ends every element still open, from the table out to the root, which completes the bytes in
    // m_out.
    m_xml.writeEndDocument();
    return m_out;
}
