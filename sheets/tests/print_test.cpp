// Printing a sheet page: the printed pages its breaks and titles make, the PDF of a book, and
// the page commands for breaks, titles and merging.
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetprint.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>

namespace {

// A page of 10 rows of 22 and 6 columns of 72 (rows and columns past them are not printed).
CSheetPage* smallPage(CSheetDoc* doc)
{
    CSheetPage* page = doc->GetCurrentPage();
    page->m_nRows = 10;
    page->m_nColumns = 6;
    return page;
}

std::vector<int> rowStarts(const CSheetPage& page, int height)
{
    CSheetPrintLayout layout;
    layout.Compute(page, 10000, height);
    return layout.m_rowStarts;
}

} // namespace

TEST_F(SheetTest, PrintedPagesFollowAutomaticAndManualBreaks)
{
    NewBook();
    CSheetPage* page = smallPage(m_doc);
    using V = std::vector<int>;
    // Four rows of 22 fit in 100; the fifth begins the next page.
    EXPECT_EQ(rowStarts(*page, 100), (V{0, 4, 8}));
    // A row that ends exactly at the page's end stays on it.
    EXPECT_EQ(rowStarts(*page, 88), (V{0, 4, 8}));
    EXPECT_EQ(rowStarts(*page, 87), (V{0, 3, 6, 9}));
    // A manual break after row 2 starts the next page at row 3 although space remains.
    page->m_rowBreaks.insert(1);
    EXPECT_EQ(rowStarts(*page, 100), (V{0, 2, 6}));
    page->m_rowBreaks.clear();
    // A row taller than the page gets a page of its own.
    page->SetRowHeight(5, 150, false);
    EXPECT_EQ(rowStarts(*page, 100), (V{0, 4, 5, 6}));
    page->SetRowHeight(5, 22, false);
    // Title rows 1..2 are printed on every page and not measured again.
    page->m_rcPrintTitles = QRect(0, 0, 0, 2);
    EXPECT_EQ(rowStarts(*page, 100), (V{0, 4, 6, 8}));
    // Titles that alone fill the page are not repeated.
    EXPECT_EQ(rowStarts(*page, 44), (V{0, 2, 4, 6, 8}));
    page->m_rcPrintTitles = QRect();

    // Pages run down first, then across: 3 down and 2 across make page 4 the top of the
    // second band of columns.
    CSheetPrintLayout layout;
    layout.Compute(*page, 300, 100);
    ASSERT_EQ(layout.m_columnStarts, (V{0, 4}));
    EXPECT_EQ(layout.PageCount(), 6);
    EXPECT_EQ(layout.PageRange(*page, 1), QRect(0, 0, 4, 4));
    EXPECT_EQ(layout.PageRange(*page, 3), QRect(0, 8, 4, 2));
    EXPECT_EQ(layout.PageRange(*page, 4), QRect(4, 0, 2, 4));
    // Manual column breaks stored with a page act the same across.
    page->m_columnBreaks.insert(0);
    layout.Compute(*page, 300, 100);
    EXPECT_EQ(layout.m_columnStarts, (V{0, 1, 5}));

    // The titles' text of the set-up dialog.
    EXPECT_EQ(PrintTitlesText(*page), QStringLiteral("|"));
    page->m_rcPrintTitles = QRect(0, 0, 3, 2);
    EXPECT_EQ(PrintTitlesText(*page), QStringLiteral("1:2|A:C"));
}

TEST_F(SheetTest, ABookPrintsToPdfWithItsEvents)
{
    CSheetManager manager;
    const QString path = Path(QStringLiteral("print.zsh"));
    {
        auto* book = new CSheetDoc;
        ASSERT_TRUE(book->OnNewDocument());
        book->m_strScript =
            QStringLiteral("Dim Log\r\nSub ShtBook_BeforePrint()\r\n  Log = Log & \"before;\"\r\nEnd Sub\r\n"
                           "Sub ShtBook_AfterPrint()\r\n  Log = Log & \"after;\"\r\nEnd Sub\r\n");
        ASSERT_TRUE(book->OnSaveDocument(path));
        book->ExternalRelease();
    }
    auto* book = static_cast<CSheetDoc*>(manager.OpenSheet2(path, 1, nullptr));
    ASSERT_NE(book, nullptr);
    CSheetView* view = book->GetSheetFrame()->View();
    CSheetPage* page = book->GetCurrentPage();
    page->m_nRows = 120;
    page->m_nColumns = 12;
    for (int r = 0; r < 120; ++r)
        page->GetCellGrow(QPoint(r % 12, r))->SetEditText(QStringLiteral("Строка %1").arg(r + 1), page);
    page->m_rcPrintTitles = QRect(0, 0, 0, 1);

    const auto print = [&](const QString& name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path(name));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return PrintSheet(*view, printer);
    };
    // A4 portrait with the default margins: 12 columns of 72 need two bands across.
    const int pages = print(QStringLiteral("sheet.pdf"));
    EXPECT_EQ(pages, 6);
    QFile pdf(Path(QStringLiteral("sheet.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        QFile::copy(Path(QStringLiteral("sheet.pdf")),
                    qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + QStringLiteral(".pdf"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), pages);
    COleVariant log;
    ASSERT_EQ(book->CalcFormula(QStringLiteral("Log"), log), S_OK);
    EXPECT_EQ(BstrToQString(log.bstrVal), QStringLiteral("before;after;"));

    // A printer that cannot start the job prints nothing, and the user is told once.
    m_messages.clear();
    EXPECT_EQ(print(QStringLiteral("no such folder/sheet.pdf")), 0);
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(45840)});

    // Fit to page: everything on one sheet; the designer fires no print events.
    SheetPageSetup(*page).fitToPage = true;
    book->RunCommand(ID_SHEET_ENTER_EDIT);
    EXPECT_EQ(print(QStringLiteral("fit.pdf")), 1);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    manager.CloseAllOwned();
}

TEST_F(SheetTest, PageCommandsSetBreaksTitlesAndMerges)
{
    CSheetManager manager;
    auto* book = static_cast<CSheetDoc*>(manager.OpenSheet2(QString(), 1, nullptr));
    ASSERT_NE(book, nullptr);
    book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetFrame* frame = book->GetSheetFrame();
    CSheetView* view = frame->View();
    CSheetPage* page = book->GetCurrentPage();
    const auto command = [&](UINT id) { frame->SendMessage(WM_COMMAND, id, 0); };

    // The page break of the current row comes and goes.
    view->MoveCurrentCell(0, 4);
    command(34014);
    EXPECT_TRUE(page->m_rowBreaks.count(4));
    command(34014);
    EXPECT_FALSE(page->m_rowBreaks.count(4));

    // Whole rows become the title rows; with whole columns selected hiding rows does nothing.
    view->SetSelection(0, 1, 0, 2, true, 3);
    command(34060);
    EXPECT_EQ(page->m_rcPrintTitles, QRect(0, 1, 0, 2));
    view->SetSelection(1, 0, 2, 0, true, 2);
    command(34060);
    EXPECT_EQ(page->m_rcPrintTitles, QRect(1, 1, 2, 2));
    // With a block selected, clearing takes all titles away.
    view->SetSelection(1, 1, 2, 2, true, 4);
    command(34061);
    EXPECT_EQ(page->m_rcPrintTitles.width(), 0);
    EXPECT_EQ(page->m_rcPrintTitles.height(), 0);

    // Merging a block; a block holding a merged cell is refused with a message; the master
    // current alone unmerges.
    command(34035);
    ASSERT_TRUE(page->GetCell(1, 1) && page->GetCell(1, 1)->IsMaster());
    EXPECT_TRUE(page->GetCell(2, 2)->IsCovered());
    view->SetSelection(0, 0, 1, 1, true, 4);
    command(34035);
    EXPECT_EQ(m_messages.size(), 1);
    view->ClearSelection();
    view->MoveCurrentCell(1, 1);
    command(34035);
    EXPECT_FALSE(page->GetCell(1, 1)->IsMaster());
    EXPECT_FALSE(page->GetCell(2, 2)->IsCovered());

    // Insert and delete rows by the selection's size.
    page->GetCellGrow(QPoint(0, 3))->SetEditText(QStringLiteral("x"), page);
    view->SetSelection(0, 1, 0, 2, true, 3);
    const int rows = page->m_nRows;
    command(34007);
    EXPECT_EQ(page->m_nRows, rows + 2);
    EXPECT_EQ(page->GetCell(0, 5)->GetText(), QStringLiteral("x"));
    view->SetSelection(0, 1, 0, 2, true, 3);
    command(34011);
    EXPECT_EQ(page->m_nRows, rows);
    EXPECT_EQ(page->GetCell(0, 3)->GetText(), QStringLiteral("x"));
    manager.CloseAllOwned();
}
