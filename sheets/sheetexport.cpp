#include "sheets/sheetexport.h"

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/variant.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

constexpr UINT IDS_EXPORT_WRITE = 45809;

const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// One cell: its value with the type a spreadsheet program gives it.
void writeCell(QXmlStreamWriter& xml, const VARIANT* value)
{
    xml.writeStartElement(kTable, QStringLiteral("table-cell"));
    const auto typed = [&](const char* type, const QString& attribute, const QString& text, const QString& shown) {
        xml.writeAttribute(kOffice, QStringLiteral("value-type"), QString::fromLatin1(type));
        if (!attribute.isEmpty())
            xml.writeAttribute(kOffice, attribute, text);
        xml.writeTextElement(kText, QStringLiteral("p"), shown);
    };
    if (!value) {
        typed("string", QString(), QString(), QString());
        xml.writeEndElement();
        return;
    }
    switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
        break;
    case VT_BOOL:
        typed("boolean", QStringLiteral("boolean-value"), value->boolVal ? QStringLiteral("true") : QStringLiteral("false"),
              value->boolVal ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        break;
    case VT_CY: {
        const double amount = COleCurrency(value->cyVal).ToDouble();
        typed("currency", QStringLiteral("value"), number(amount), number(amount));
        break;
    }
    case VT_DATE: {
        const QDateTime when = COleDateTime(value->date).ToQDateTime();
        if (when.isValid())
            typed("date", QStringLiteral("date-value"), when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                  when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        break;
    }
    case VT_BSTR:
        typed("string", QString(), QString(), BstrToQString(value->bstrVal));
        break;
    default: {
        COleVariant real(*value);
        if (SUCCEEDED(VariantChangeType(&real, &real, 0, VT_R8)))
            typed("float", QStringLiteral("value"), number(real.dblVal), number(real.dblVal));
        break;
    }
    }
    xml.writeEndElement();
}

} // namespace

namespace SheetExport {

bool FitsLimits(const CSheetPage& page)
{
    return page.m_nRows <= kMostRows && page.m_nColumns <= kMostColumns;
}

QByteArray Write(const CSheetPage& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeNamespace(kOffice, QStringLiteral("office"));
    xml.writeNamespace(kTable, QStringLiteral("table"));
    xml.writeNamespace(kText, QStringLiteral("text"));
    xml.writeStartElement(kOffice, QStringLiteral("document"));
    xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeAttribute(kOffice, QStringLiteral("mimetype"), QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    xml.writeStartElement(kOffice, QStringLiteral("body"));
    xml.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    xml.writeStartElement(kTable, QStringLiteral("table"));
    xml.writeAttribute(kTable, QStringLiteral("name"), page.m_strCaption.isEmpty() ? page.m_strName : page.m_strCaption);
    // The stored rows and the used columns, limited to the page's own extent.
    const int rows = std::min(static_cast<int>(page.m_rows.size()), page.m_nRows);
    const int columns = std::min(page.m_nUsedColumns, page.m_nColumns);
    if (columns > 0) {
        xml.writeEmptyElement(kTable, QStringLiteral("table-column"));
        xml.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(columns));
    }
    for (int r = 0; r < rows; ++r) {
        xml.writeStartElement(kTable, QStringLiteral("table-row"));
        for (int c = 0; c < columns; ++c) {
            const CCell6* cell = page.GetCell(c, r);
            writeCell(xml, cell ? &static_cast<const VARIANT&>(cell->m_value) : nullptr);
        }
        if (columns == 0)
            xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
        xml.writeEndElement();
    }
    if (rows == 0) {
        xml.writeStartElement(kTable, QStringLiteral("table-row"));
        xml.writeEmptyElement(kTable, QStringLiteral("table-cell"));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

bool WriteFile(const CSheetPage& page, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Write(page)) < 0 || !file.commit()) {
        AfxMessageBox(AfxLoadString(IDS_EXPORT_WRITE).arg(path), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

} // namespace SheetExport
