#pragma once
// The window that shows a built report, with its commands: print, preview, save as PDF or HTML,
// copy, and refresh (the report built again from the same request, as the book stands now).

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
    bool saveAs(const QString& path); // by the file's suffix: .pdf or .htm/.html
    void copy();
    bool refresh();

private:
    void saveAsAsked();
    void showDocument();

    ReportRequest request_;
    ReportDocument doc_;
    QTextBrowser* view_ = nullptr;
};

// A new top-level report window (deleted when closed), shown.
ReportWindow* showReportWindow(const ReportRequest& request, const ReportDocument& document);
