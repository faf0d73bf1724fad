#pragma once
// The window that shows a built report, with its commands: print, preview, save as PDF, HTML, CSV
// or a spreadsheet, copy, refresh (the report built again from the same request, as the book
// stands now) and the period; Escape closes it.

#include "outside/reports/reportbuilder.h"

#include <QMainWindow>

class QTextBrowser;

class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    ReportWindow(ReportRequest request, ReportDocument document, QWidget* parent = nullptr);

    const ReportDocument& document() const { return doc_; }
    const ReportRequest& request() const { return request_; }

    // The commands, callable by the automation object as well as from the tool bar.
    void print();
    void preview();
    bool saveAs(const QString& path); // by the file's suffix: .pdf, .htm/.html, .csv or .fods
    void copy();
    bool refresh();
    // The period dialog, opened on the report's own period; a confirmed period builds the report
    // again for it (the old one stays when that fails).
    bool choosePeriod();
    bool setPeriod(const QDate& from, const QDate& to);
    // The report's table to the desktop's spreadsheet program (the menu's command 34002): written
    // as a flat OpenDocument spreadsheet to a temporary file, which the desktop opens; false when
    // the file cannot be written.
    bool exportToSpreadsheet();

private:
    void saveAsAsked();
    void showDocument();

    ReportRequest request_;
    ReportDocument doc_;
    QTextBrowser* view_ = nullptr;
};

// A new top-level report window (deleted when closed), shown.
ReportWindow* showReportWindow(const ReportRequest& request, const ReportDocument& document);
