#pragma once
// The export of a sheet page to a spreadsheet program. There is no spreadsheet program to drive
// by automation here; instead the page's values (numbers, money, dates, text and truth values,
// formulas as their calculated values, no formats) are written as a flat OpenDocument
// spreadsheet (".fods", one XML file that the common spreadsheet programs open) and the file is
// handed to the desktop, which opens it with the program it associates with such files.

#include <QByteArray>
#include <QString>

class CSheetPage;

namespace SheetExport {

// At most this many rows and columns are exported; a larger page is not exported at all.
constexpr int kMostRows = 16384;
constexpr int kMostColumns = 256;

bool FitsLimits(const CSheetPage& page);
// The document: one table named after the page, with the values of the stored rows and the used
// columns; a missing cell inside that area is an empty text.
QByteArray Write(const CSheetPage& page);
// Writes it to `path`; false (after telling the user) when the file cannot be written.
bool WriteFile(const CSheetPage& page, const QString& path);

} // namespace SheetExport
