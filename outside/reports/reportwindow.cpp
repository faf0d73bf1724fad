/*
 * Shows a built report as HTML in a main window and hands its commands to the functions that
 * paint, write, copy or build reports. The window keeps the request next to the document built
 * from it; printing, saving and copying read that document, not the text in the view. A new period
 * goes through refresh(), which builds from the stored request and replaces the document only when
 * the build succeeds. Both the save dialog and the spreadsheet export end in saveAs(), which picks
 * the format by suffix and does the warning.
 */
#include "outside/reports/reportwindow.h"
#include "outside/reports/reportstrings.h"

#include "base/preview/previewview.h"
#include "base/ui/filefolder.h"
#include "outside/reports/reporthtml.h"
#include "outside/reports/reportoutput.h"
#include "outside/cmlib/period.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace {
// The menu's command that hands the report to a spreadsheet program, as the sheets' one.
constexpr unsigned kExportCommand = 34002;
} // namespace

ReportWindow::ReportWindow(ReportRequest request, ReportDocument document, QWidget* parent)
    : QMainWindow(parent), request_(std::move(request)), doc_(std::move(document))
{
    setObjectName(QStringLiteral("ReportWindow"));
    view_ = new QTextBrowser(this);
    // With links opened by the browser itself, a click could replace the report in the view with
    // another page.
    view_->setOpenLinks(false);
    // As on paper: lines break between words, never inside a date or a caption.
    view_->setWordWrapMode(QTextOption::WordWrap);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(repText(IDS_REP_CMD_TOOLBAR));
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The slot's type is deduced per call, so commands returning bool connect as well as those
    // returning void. An empty key sequence leaves the command without a shortcut.
    auto add = [&](const char* icon, const QString& text, QKeySequence key, auto slot) {
        QAction* action = bar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("document-print", repText(IDS_REP_CMD_PRINT), QKeySequence::Print, &ReportWindow::print);
    add("document-print-preview", repText(IDS_REP_CMD_PREVIEW), QKeySequence(), &ReportWindow::preview);
    add("document-save-as", repText(IDS_REP_CMD_SAVE), QKeySequence::SaveAs, &ReportWindow::saveAsAsked);
    add("edit-copy", repText(IDS_REP_CMD_COPY), QKeySequence::Copy, &ReportWindow::copy);
    add("view-refresh", repText(IDS_REP_CMD_REFRESH), QKeySequence::Refresh, &ReportWindow::refresh);
    // Only reports of a period can be built for another one.
    if (request_.from.isValid() && request_.to.isValid())
        add("x-office-calendar", repText(IDS_REP_CMD_PERIOD), QKeySequence(), &ReportWindow::choosePeriod);
    // The menu offers the bar's commands and the export to a spreadsheet program.
    QMenu* menu = menuBar()->addMenu(repText(IDS_REP_CMD_TOOLBAR));
    // The menu shares the bar's action objects, so this must come after the last add(); the
    // export, created later, appears in the menu alone.
    menu->addActions(bar->actions());
    menu->addSeparator();
    QAction* exported =
        menu->addAction(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")), repText(IDS_REP_CMD_EXPORT));
    exported->setData(kExportCommand);
    connect(exported, &QAction::triggered, this, &ReportWindow::exportToSpreadsheet);
    // Escape has no button or menu entry: adding the action to the window itself is what makes its
    // shortcut work.
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    showDocument();
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 800);
    // At most nine tenths of the screen: on 1280 x 800 a wide report gets 1152 x 720 instead of
    // 1200 x 760, and a narrow one keeps its 900 width.
    resize(qMin(reportIsWide(doc_) ? 1200 : 900, screen.width() * 9 / 10), qMin(760, screen.height() * 9 / 10));
}

// Must follow each change of doc_, or the title and the view would still show the previous
// document.
void ReportWindow::showDocument()
{
    setWindowTitle(doc_.title);
    view_->setHtml(reportToHtml(doc_));
}

void ReportWindow::print()
{
    printReport(doc_, this);
}

void ReportWindow::preview()
{
    // The preview tells its pages in this window's status bar, and its Print prints from here.
    const ReportDocument shown = doc_;
    // The painter holds its own copy of the document, so a refresh while the preview is open does
    // not change the pages under it.
    if (CPreviewViewEx2* preview = CPreviewViewEx2::StartPreview(
            this, [shown](QPrinter* p) { paintReport(shown, *p); },
            [this](const QString& text) { statusBar()->showMessage(text); }, [this] { print(); }))
        preview->widget()->show();
}

bool ReportWindow::saveAs(const QString& path)
{
    // Lower-cased, so "Balance.PDF" is written as a PDF; an unknown suffix writes nothing and
    // leaves ok false.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString error;
    bool ok = false;
    if (suffix == QLatin1String("pdf"))
        ok = saveReportPdf(doc_, path, &error);
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        ok = saveReportHtml(doc_, path, &error);
    else if (suffix == QLatin1String("csv"))
        ok = saveReportCsv(doc_, path, &error);
    else if (suffix == QLatin1String("fods"))
        ok = saveReportOds(doc_, path, &error);
    else
        error = repText(IDS_REP_ERR_SAVE_TYPE);
    // The one warning for a failed save; callers get false and need not tell the user again.
    if (!ok)
        QMessageBox::warning(this, doc_.title, repText(IDS_REP_ERR_SAVE).arg(path, error));
    return ok;
}

void ReportWindow::saveAsAsked()
{
    // Each filter with the suffix a name typed without one gets.
    const std::pair<QString, const char*> kinds[] = {
        {QStringLiteral("PDF (*.pdf)"), ".pdf"},
        {QStringLiteral("HTML (*.html *.htm)"), ".html"},
        {repText(IDS_REP_FILTER_ODS) + QStringLiteral(" (*.fods)"), ".fods"},
        {repText(IDS_REP_FILTER_CSV) + QStringLiteral(" (*.csv)"), ".csv"},
    };
    QStringList filters;
    for (const auto& kind : kinds)
        filters << kind.first;
    QString selected;
    const QString path = QFileDialog::getSaveFileName(this, repText(IDS_REP_CMD_SAVE_TITLE),
                                                      extFileDialogStartPath(doc_.title + QStringLiteral(".pdf")),
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    extRememberFileDialogFolder(path);
    // A typed suffix wins over the chosen filter: "balance" under the HTML filter becomes
    // "balance.html", while "balance.csv" stays as it is.
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        for (const auto& kind : kinds)
            if (kind.first == selected)
                target += QLatin1String(kind.second);
    saveAs(target);
}

bool ReportWindow::exportToSpreadsheet()
{
    // The files stay until the program ends: the spreadsheet program may still be reading them.
    static QTemporaryDir exports;
    if (!exports.isValid())
        return false;
    QString name = doc_.title;
    // A title may hold characters that file names cannot, and a slash would point into another
    // folder: "A/B: C" becomes "A_B_ C".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString path = exports.filePath((name.isEmpty() ? QStringLiteral("report") : name) + QStringLiteral(".fods"));
    if (!saveAs(path))
        return false;
    // The result is not looked at: true means that the file was written, not that a program opened
    // it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

void ReportWindow::copy()
{
    copyReport(doc_);
}

bool ReportWindow::choosePeriod()
{
    CPeriod period;
    period.SetRange(COleDateTime(request_.from.year(), request_.from.month(), request_.from.day(), 0, 0, 0),
                    COleDateTime(request_.to.year(), request_.to.month(), request_.to.day(), 0, 0, 0));
    // A dialog that is not confirmed leaves the request and the document as they were.
    if (!period.Browse(this))
        return false;
    return setPeriod(period.GetStartOf().ToQDateTime().date(), period.GetEndOf().ToQDateTime().date());
}

bool ReportWindow::setPeriod(const QDate& from, const QDate& to)
{
    // refresh() reads request_, so the new dates go in first and are taken back on failure;
    // otherwise the request would name a period the shown document does not cover.
    const ReportRequest before = request_;
    request_.from = from;
    request_.to = to;
    if (refresh())
        return true;
    request_ = before;
    return false;
}

bool ReportWindow::refresh()
{
    ReportResult result = buildReport(request_);
    if (!result.ok) {
        // When reported is set the user has already seen the message, so a box here would repeat
        // it.
        if (!result.reported)
            QMessageBox::warning(this, doc_.title, result.error);
        return false;
    }
    doc_ = std::move(result.document);
    showDocument();
    return true;
}

// The window has no parent and deletes itself on closing, so the returned pointer is good only
// until then.
ReportWindow* showReportWindow(const ReportRequest& request, const ReportDocument& document)
{
    auto* window = new ReportWindow(request, document);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    return window;
}
