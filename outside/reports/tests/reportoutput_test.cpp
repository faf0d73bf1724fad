// The renderings of a report: HTML with every text escaped, tab-separated and HTML clipboard
// data, a PDF whose pages follow the report's length, and the report window's commands.

#include "outside/reports/reporthtml.h"
#include "outside/reports/reportoutput.h"
#include "outside/reports/tests/papercheck.h"
#include "outside/reports/reportwindow.h"
#include "outside/reports/reportbuilder.h"
#include "outside/reports/reportstrings.h"
#include "platform/ui/tests/qtapp.h"
#include "platform/ui/tests/testlibs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The application, with the Russian texts that the reports of every test here read.
class ReportTestEnvironment : public QtApplicationEnvironment {
public:
    void SetUp() override
    {
        QtApplicationEnvironment::SetUp();
        ASSERT_TRUE(LoadTestLibraries("rus"));
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ReportTestEnvironment);

// A cash-book-shaped report with `days` groups of three rows each.
ReportDocument sample(int days)
{
    ReportDocument doc;
    doc.kind = ReportKind::CashBook;
    doc.title = QStringLiteral("Кассовая книга");
    doc.company = QStringLiteral("ООО «Ромашка» & <Партнёры>");
    doc.periodFrom = QDate(2026, 1, 1);
    doc.periodTo = QDate(2026, 1, 31);
    doc.parameters = QStringLiteral("Счёт 50 Касса");
    doc.addColumn(QStringLiteral("Документ"), ColumnKind::Text, 30);
    doc.addColumn(QStringLiteral("Приход"), ColumnKind::Money, 13);
    doc.addColumn(QStringLiteral("Расход"), ColumnKind::Money, 13);
    doc.addColumn(QStringLiteral("Кол-во"), ColumnKind::Quantity, 8);
    qint64 total = 0;
    for (int d = 0; d < days; ++d) {
        doc.addRow(RowKind::GroupHeader, 0, {QDate(2026, 1, 1).addDays(d)});
        doc.addRow(RowKind::Detail, 1, {QStringLiteral("ПКО №%1 <script>\t\"x\"").arg(d), qlonglong(1234567), {}, 1.5});
        doc.addRow(RowKind::Subtotal, 0, {QStringLiteral("Итого за день"), qlonglong(1234567), qlonglong(0)});
        total += 1234567;
    }
    doc.addRow(RowKind::Total, 0, {QStringLiteral("Итого"), qlonglong(total), qlonglong(-5)});
    return doc;
}

int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    // Every page object says "/Type /Page"; the page tree says "/Type /Pages".
    return int(pdf.count("/Type /Page")) - int(pdf.count("/Type /Pages"));
}

} // namespace

TEST(ReportText, MoneyAndQuantitiesReadAsInRussian)
{
    const QChar nb(0x00A0);
    struct Case {
        qint64 amount;
        QString text;
    };
    for (const Case& c :
         {Case{0, "0,00"}, Case{1234567, "123,46"}, Case{-49, "0,00"}, Case{50, "0,01"},
          Case{-12345678900, QStringLiteral("-1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,89")}})
        EXPECT_EQ(reportMoneyText(c.amount), c.text) << c.amount;
    // The extreme count has no positive twin: it must not overflow into a wrong sign.
    EXPECT_TRUE(reportMoneyText(std::numeric_limits<qint64>::min()).startsWith(QStringLiteral("-922")));
    EXPECT_EQ(reportQuantityText(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(reportQuantityText(-2000.125), QStringLiteral("-2") + nb + QStringLiteral("000,125"));
    EXPECT_EQ(reportQuantityText(3), QStringLiteral("3"));
}

TEST(ReportTexts, EveryLanguageHasEveryText)
{
    for (const char* lang : {"eng", "ukr", "rus"}) {
        ASSERT_TRUE(LoadTestLibraries(lang));
        for (unsigned id = IDS_REP_FIRST; id <= IDS_REP_LAST; ++id)
            EXPECT_TRUE(CResources::FindString(id).has_value()) << lang << " " << id;
    }
    EXPECT_EQ(reportKindTitle(ReportKind::Balance), QStringLiteral("Оборотно-сальдовая ведомость"));
}

TEST(ReportHtml, EscapesEveryTextAndRepeatsTheCaptionRow)
{
    const QString html = reportToHtml(sample(2));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.contains(QStringLiteral("ПКО №0 &lt;script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("ООО «Ромашка» &amp; &lt;Партнёры&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("за период с 01.01.2026 по 31.01.2026")));
    EXPECT_TRUE(html.contains(QStringLiteral("<thead>")));
    // A group's title alone spans the table; figures are right-aligned.
    EXPECT_TRUE(html.contains(QStringLiteral("<td colspan=\"4\">01.01.2026</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td align=\"right\" style=\"white-space:nowrap\">-0,00")) == false);
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"total\"")));
    const QString empty = reportTableHtml(ReportDocument{});
    EXPECT_TRUE(empty.contains(QStringLiteral("Нет данных")));
}

TEST(ReportClipboard, TabSeparatedTextAndAnHtmlTable)
{
    std::unique_ptr<QMimeData> data(reportMimeData(sample(1)));
    const QStringList lines = data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Документ\tПриход\tРасход\tКол-во"));
    // A tab inside a cell does not split it; figures carry no grouping blanks.
    EXPECT_EQ(lines[2], QStringLiteral("ПКО №0 <script> \"x\"\t123,46\t\t1,5"));
    // Less than half a kopeck below zero shows as a plain zero.
    EXPECT_EQ(lines[4], QStringLiteral("Итого\t123,46\t0,00\t"));
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains(QStringLiteral("<table")));
    EXPECT_FALSE(data->html().contains(QStringLiteral("<h2")));
}

TEST(ReportPdf, PagesFollowTheLengthOfTheReport)
{
    QTemporaryDir dir;
    const QString shortPdf = dir.filePath(QStringLiteral("short.pdf")),
                  longPdf = dir.filePath(QStringLiteral("long.pdf"));
    QString error;
    ASSERT_TRUE(saveReportPdf(sample(3), shortPdf, &error)) << error.toStdString();
    ASSERT_TRUE(saveReportPdf(sample(150), longPdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(shortPdf), 1);
    // 450 rows of about 20 per 10 cm: well past five A4 pages, and not one page per row group.
    const int pages = pdfPages(longPdf);
    EXPECT_GE(pages, 6);
    EXPECT_LE(pages, 20);

    EXPECT_FALSE(saveReportPdf(sample(1), dir.filePath(QStringLiteral("no/such/folder/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

ReportDocument balanceShaped(int accounts, int moneyColumns)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Оборотно-сальдовая ведомость");
    doc.addColumn(QStringLiteral("Счёт"), ColumnKind::Text, 34);
    for (int i = 0; i < moneyColumns; ++i)
        doc.addColumn(QStringLiteral("Обороты, Дт"), ColumnKind::Money, 14);
    for (int a = 0; a < accounts; ++a) {
        // Every fifth name runs over three lines: such a row must move to the next page whole.
        const QString name =
            a % 5 ? QStringLiteral("Расчёты с поставщиками и подрядчиками")
                  : QStringLiteral("Расчёты по долгосрочным кредитам и займам в иностранной валюте ").repeated(4);
        std::vector<QVariant> cells{QStringLiteral("60.%1 ").arg(a) + name};
        for (int i = 0; i < moneyColumns; ++i)
            cells.push_back(qlonglong(123456789012LL));
        doc.addRow(a % 10 ? RowKind::Detail : RowKind::GroupHeader, a % 10 ? 1 : 0, std::move(cells));
    }
    doc.addRow(RowKind::Total, 0, {QStringLiteral("Итого"), qlonglong(1)});
    return doc;
}

} // namespace

TEST(ReportPaperTest, RowsStayWholeOnPagesInTheOrientationTheColumnsNeed)
{
    struct Case {
        const char* name;
        ReportDocument doc;
        bool landscape;
        int minPages, maxPages;
    };
    for (const Case& c :
         {Case{"short cash book", sample(3), false, 1, 1}, Case{"long cash book", sample(150), false, 6, 20},
          Case{"empty", ReportDocument{}, false, 1, 1}, Case{"balance, six figures", balanceShaped(300, 6), true, 8, 40},
          Case{"two figures", balanceShaped(40, 2), false, 1, 6}}) {
        const PaperCheck paper = layOutOnPaper(c.doc);
        EXPECT_EQ(paper.landscape, c.landscape) << c.name;
        expectWholeRows(paper, c.name);
        EXPECT_GE(paper.pages, c.minPages) << c.name;
        EXPECT_LE(paper.pages, c.maxPages) << c.name;
    }
}

// A report of a period offers its period, which a report on a date or without one does not.
TEST(ReportWindowTest, OffersThePeriodOnlyForAReportOfAPeriod)
{
    const auto offers = [](const ReportRequest& request) {
        ReportWindow window(request, sample(1));
        for (QAction* a : window.findChild<QToolBar*>()->actions())
            if (a->text() == QStringLiteral("Период…"))
                return true;
        return false;
    };
    ReportRequest request;
    request.kind = ReportKind::CashBook;
    EXPECT_FALSE(offers(request));
    request.from = QDate(2026, 1, 1);
    request.to = QDate(2026, 1, 31);
    EXPECT_TRUE(offers(request));
}

TEST(ReportWindowTest, ShowsTheReportAndSavesItByTheFileType)
{
    ReportRequest request;
    request.kind = ReportKind::CashBook;
    ReportWindow window(request, sample(2));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Кассовая книга"));
    const QStringList commands = [&] {
        QStringList out;
        for (QAction* a : window.findChild<QToolBar*>()->actions())
            out << a->text();
        return out;
    }();
    EXPECT_EQ(commands, QStringList({"Печать", "Просмотр", "Сохранить как…", "Копировать", "Обновить"}));
    EXPECT_TRUE(window.findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("ПКО №1 <script>")));

    QTemporaryDir dir;
    EXPECT_TRUE(window.saveAs(dir.filePath(QStringLiteral("r.html"))));
    QFile html(dir.filePath(QStringLiteral("r.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains(QStringLiteral("Кассовая книга")));
    EXPECT_TRUE(window.saveAs(dir.filePath(QStringLiteral("r.pdf"))));
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("r.pdf"))), 1);

    // For a spreadsheet program: CSV with ";" (the decimal separator is a comma), fields quoted
    // where they must be, and a flat OpenDocument table with typed cells.
    EXPECT_TRUE(window.saveAs(dir.filePath(QStringLiteral("r.csv"))));
    QFile csv(dir.filePath(QStringLiteral("r.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csv.readAll();
    EXPECT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    const QStringList csvLines = QString::fromUtf8(csvBytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(csvLines.size(), 12); // the report's four heading lines, then its table
    EXPECT_EQ(csvLines[4], QStringLiteral("Документ;Приход;Расход;Кол-во"));
    EXPECT_EQ(csvLines[6], QStringLiteral("\"ПКО №0 <script> \"\"x\"\"\";123,46;;1,5"));
    EXPECT_TRUE(window.saveAs(dir.filePath(QStringLiteral("r.fods"))));
    QFile ods(dir.filePath(QStringLiteral("r.fods")));
    ASSERT_TRUE(ods.open(QIODevice::ReadOnly));
    const QString odsText = QString::fromUtf8(ods.readAll());
    EXPECT_TRUE(odsText.contains(QStringLiteral("office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"")));
    EXPECT_TRUE(odsText.contains(QStringLiteral("office:value-type=\"currency\" office:value=\"123.4567\"")));
    EXPECT_TRUE(odsText.contains(QStringLiteral("office:value-type=\"date\" office:date-value=\"2026-01-02\"")));
    EXPECT_TRUE(odsText.contains(QStringLiteral("office:value-type=\"float\" office:value=\"1.5\"")));
    EXPECT_EQ(odsText.count(QStringLiteral("<table:table-row>")),
              13); // the heading, an empty row, the captions and the seven rows

    // Escape closes the window.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    if (qEnvironmentVariableIsSet("ZEMVIK_REPORT_PICTURES")) {
        window.show();
        QApplication::processEvents();
        window.grab().save(qEnvironmentVariable("ZEMVIK_REPORT_PICTURES") + QStringLiteral("/window.png"));
        saveReportPdf(sample(150), qEnvironmentVariable("ZEMVIK_REPORT_PICTURES") + QStringLiteral("/long.pdf"));
    }
}

namespace {

class OpenedFiles : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { paths << url.toLocalFile(); }

public:
    QStringList paths;
};

} // namespace

// A file for a spreadsheet program opens with the report's heading and an empty line; its dates
// are days, and no cell begins with the indent that sets a group apart on screen.
TEST(ReportSpreadsheet, FilesBeginWithTheHeadingAndHoldDaysWithoutIndents)
{
    ReportDocument doc = sample(1);
    doc.addRow(RowKind::GroupHeader, 1, {QStringLiteral("  Раздел")});
    const QByteArray bytes = reportToCsv(doc);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes.mid(3)); // after the byte-order mark
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{QStringLiteral("Кассовая книга"), QStringLiteral("ООО «Ромашка» & <Партнёры>"),
                           doc.periodText(), QStringLiteral("Счёт 50 Касса"), QString()}));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Документ;"))) << qPrintable(lines[5]);
    EXPECT_TRUE(lines.contains(QStringLiteral("Раздел;;;")));
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^\\s"))).isEmpty());
    const QString ods = QString::fromUtf8(reportToOds(doc));
    EXPECT_LT(ods.indexOf(QStringLiteral(">Кассовая книга</text:p>")), ods.indexOf(QStringLiteral(">Документ</text:p>")));
    EXPECT_TRUE(ods.contains(QStringLiteral("office:date-value=\"2026-01-01\"")));
    EXPECT_FALSE(ods.contains(QStringLiteral("00:00:00")));
    EXPECT_TRUE(ods.contains(QStringLiteral(">Раздел</text:p>")));
}

// The preview is a window beside the report's: it tells its pages in the report window's status
// bar, and its Print closes it and prints from the report window.
TEST(ReportWindowTest, PreviewTellsItsPagesInTheWindowAndPrintsFromIt)
{
    ReportRequest request;
    request.kind = ReportKind::CashBook;
    ReportWindow window(request, sample(2));
    window.show();
    // A modal dialog is answered, so that a preview that would wait for the user fails instead.
    const auto rejectModal = [](QString* seen) {
        QTimer::singleShot(0, [seen] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *seen = QString::fromUtf8(dialog->metaObject()->className());
                dialog->reject();
            }
        });
    };
    QString modal;
    rejectModal(&modal);
    window.preview();
    QApplication::processEvents();
    EXPECT_TRUE(modal.isEmpty()) << qPrintable(modal);
    QPointer<QWidget> preview;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->parentWidget() == &window && w->findChild<QPrintPreviewWidget*>())
            preview = w;
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Страница 1"));

    QAction* print = preview->findChild<QAction*>(QStringLiteral("preview58116"));
    ASSERT_NE(print, nullptr);
    rejectModal(&modal);
    print->trigger();
    EXPECT_EQ(modal, QStringLiteral("QPrintDialog"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

// The report window's menu hands the report to the desktop's spreadsheet program (34002), as a
// flat OpenDocument table.
TEST(ReportWindowTest, MenuExportsTheReportToASpreadsheetProgram)
{
    ReportRequest request;
    request.kind = ReportKind::CashBook;
    ReportWindow window(request, sample(2));
    QAction* exported = nullptr;
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == 34002)
                exported = action;
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->text(), QStringLiteral("Экспорт в электронную таблицу"));
    OpenedFiles opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    exported->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.paths.size(), 1);
    EXPECT_TRUE(opened.paths[0].endsWith(QStringLiteral(".fods")));
    QFile file(opened.paths[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), reportToOds(window.document()));
}

#include "reportoutput_test.moc"
