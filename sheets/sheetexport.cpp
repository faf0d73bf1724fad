/*
 * Turns one page's stored cells into a spreadsheet document in memory and saves it to disk. Write
 * walks the page row by row and gives each cell's variant to writeCell, which picks the writer
 * call for its type; WriteFile then saves the finished bytes. Neither of them calls FitsLimits, so
 * a caller that wants the size limits kept has to ask it first.
 */
#include "sheets/sheetexport.h"

#include "base/foundation/flatods.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/variant.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr UINT IDS_EXPORT_WRITE = 45809;

// One cell: its value with the type a spreadsheet program gives it.
void writeCell(CFlatOdsWriter& ods, const VARIANT* value)
{
    // A missing cell becomes an empty text, while a cell that exists but holds nothing becomes an
    // empty cell.
    if (!value)
        return ods.Text(QString());
    switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: ods.Empty(); break;
    case VT_BOOL: ods.Boolean(value->boolVal); break;
    case VT_CY: ods.Money(COleCurrency(value->cyVal).ToDouble()); break;
    case VT_DATE: ods.Date(COleDateTime(value->date).ToQDateTime()); break;
    case VT_BSTR: ods.Text(BstrToQString(value->bstrVal)); break;
    default: {
        // The conversion works in place, so it is done on a copy and the page's own value keeps
        // its type. A VT_I4 of 7, for example, goes out as the double 7.0.
        COleVariant real(*value);
        if (SUCCEEDED(VariantChangeType(&real, &real, 0, VT_R8)))
            ods.Number(real.dblVal);
        else
            ods.Empty();
        break;
    }
    }
}

} // namespace

namespace SheetExport {

bool FitsLimits(const CSheetPage& page)
{
    return page.m_nRows <= kMostRows && page.m_nColumns <= kMostColumns;
}

QByteArray Write(const CSheetPage& page)
{
    // The stored rows and the used columns, limited to the page's own extent.
    const int rows = std::min(static_cast<int>(page.m_rows.size()), page.m_nRows);
    const int columns = std::min(page.m_nUsedColumns, page.m_nColumns);
    CFlatOdsWriter ods(page.m_strCaption.isEmpty() ? page.m_strName : page.m_strCaption, columns);
    for (int r = 0; r < rows; ++r) {
        ods.BeginRow();
        for (int c = 0; c < columns; ++c) {
            const CCell6* cell = page.GetCell(c, r);
            writeCell(ods, cell ? &static_cast<const VARIANT&>(cell->m_value) : nullptr);
        }
        // With no used columns the inner loop writes nothing, so one empty cell keeps the row from
        // having none.
        if (columns == 0)
            ods.Empty();
        ods.EndRow();
    }
    return ods.Finish();
}

bool WriteFile(const CSheetPage& page, const QString& path)
{
    QSaveFile file(path);
    // The tests stop at the first failure. QSaveFile replaces the target only in commit, so a
    // failed write leaves an existing file at this path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(Write(page)) < 0 || !file.commit()) {
        AfxMessageBox(AfxLoadString(IDS_EXPORT_WRITE).arg(path), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

} // namespace SheetExport
