#include "outside/reports/reportwindow.h"
#include "outside/reports/reportstrings.h"

#include "base/ui/filefolder.h"
#include "outside/reports/reporthtml.h"
#include "outside/reports/reportoutput.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>

ReportWindow::ReportWindow(ReportRequest request, ReportDocument document, QWidget* parent)
    : QMainWindow(parent), request_(std::move(request)), doc_(std::move(document))
{
    setObjectName(QStringLiteral("ReportWindow"));
    view_ = new QTextBrowser(this);
    view_->setOpenLinks(false);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(repText(IDS_REP_CMD_TOOLBAR));
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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

    showDocument();
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 800);
    resize(qMin(reportIsWide(doc_) ? 1200 : 900, screen.width() * 9 / 10), qMin(760, screen.height() * 9 / 10));
}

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
    previewReport(doc_, this);
}

bool ReportWindow::saveAs(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString error;
    bool ok = false;
    if (suffix == QLatin1String("pdf"))
        ok = saveReportPdf(doc_, path, &error);
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        ok = saveReportHtml(doc_, path, &error);
    else
        error = repText(IDS_REP_ERR_SAVE_TYPE);
    if (!ok)
        QMessageBox::warning(this, doc_.title, repText(IDS_REP_ERR_SAVE).arg(path, error));
    return ok;
}

void ReportWindow::saveAsAsked()
{
    QString selected;
    const QString path = QFileDialog::getSaveFileName(this, repText(IDS_REP_CMD_SAVE_TITLE),
                                                      extFileDialogStartPath(doc_.title + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF (*.pdf);;HTML (*.html *.htm)"), &selected);
    if (path.isEmpty())
        return;
    extRememberFileDialogFolder(path);
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        target += selected.startsWith(QLatin1String("HTML")) ? QStringLiteral(".html") : QStringLiteral(".pdf");
    saveAs(target);
}

void ReportWindow::copy()
{
    copyReport(doc_);
}

bool ReportWindow::refresh()
{
    ReportResult result = buildReport(request_);
    if (!result.ok) {
        if (!result.reported)
            QMessageBox::warning(this, doc_.title, result.error);
        return false;
    }
    doc_ = std::move(result.document);
    showDocument();
    return true;
}

ReportWindow* showReportWindow(const ReportRequest& request, const ReportDocument& document)
{
    auto* window = new ReportWindow(request, document);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    return window;
}
