#pragma once
// Putting a report on paper, into files and on the clipboard. Printing and PDF lay the report out
// on A4 pages as reportpaper.h describes: landscape when the measured columns need it, whole
// rows, the caption row on every page, numbered pages.

#include "outside/reports/reportdocument.h"

#include <QString>

class QMimeData;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Lays the report out on the device's pages and paints them; the device's page layout is set
// to A4 with the report's orientation first.
void paintReport(const ReportDocument& doc, QPagedPaintDevice& device);
// True when the table's columns, measured with the printing font, are too wide for a portrait page.
bool reportIsWide(const ReportDocument& doc);

// The printer dialog, then printing; false when the user cancelled.
bool printReport(const ReportDocument& doc, QWidget* parent);

// Writes the file; on failure false with the reason in `error`.
bool saveReportPdf(const ReportDocument& doc, const QString& path, QString* error = nullptr);
bool saveReportHtml(const ReportDocument& doc, const QString& path, QString* error = nullptr);
// The table for a spreadsheet program: a CSV file (UTF-8, ";" between fields, since the decimal
// separator is a comma; figures without group separators), or a flat OpenDocument spreadsheet with
// typed cells (money, quantities, dates without a time), in both the report's heading lines
// (title, company, period, parameters) and an empty line before the caption row.
QByteArray reportToCsv(const ReportDocument& doc);
QByteArray reportToOds(const ReportDocument& doc);
bool saveReportCsv(const ReportDocument& doc, const QString& path, QString* error = nullptr);
bool saveReportOds(const ReportDocument& doc, const QString& path, QString* error = nullptr);

// The table as text/plain (tab-separated) and text/html; the caller owns the object.
QMimeData* reportMimeData(const ReportDocument& doc);
void copyReport(const ReportDocument& doc);
