#pragma once
// A sheet page as one HTML file in the dialect spreadsheet programs read as a worksheet: the
// cells with their merges, sizes, fonts, fills, borders and number formats.

#include <QByteArray>
#include <QString>

class CSheetPage;

namespace SheetHtml {

// The whole document for the page's data extent, in the ANSI code page. `dpiX` and `dpiY` turn
// pixels into points.
QByteArray Write(const CSheetPage& page, double dpiX, double dpiY);
// Writes the page to `path` at the screen's resolution; a file that cannot be created or
// written is reported to the user and gives false.
bool WriteFile(const CSheetPage& page, const QString& path);
// Asks for the file to write a page to; empty when the user cancels.
QString AskPath();
// A new temporary file for handing a page to another program; removed at the library's clean-up.
QString TemporaryPath(const QString& suffix = QStringLiteral(".htm"));
void DeleteTemporaryFiles();

} // namespace SheetHtml
