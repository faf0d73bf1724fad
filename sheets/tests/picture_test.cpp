// Pictures on a page: inserted from files at the selection's cell, replaced, edited and deleted
// with undo, drawn behind or over the cells, printed only with the cells they are anchored at;
// and the export of a page's values to a spreadsheet program.
#include "sheets/sheetexport.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// A PNG file of one colour.
QString imageFile(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "PNG");
    return path;
}

// Runs `fill` on the next modal dialog, then accepts it.
void answerDialog(std::function<void(QDialog&)> fill)
{
    QTimer::singleShot(0, [fill] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            fill(*dialog);
            dialog->accept();
        }
    });
}

} // namespace

TEST_F(SheetTest, PicturesAreAddedReplacedAndDeletedWithUndo)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    const QString red = imageFile(Path(QStringLiteral("red.png")), QSize(30, 20), Qt::red);
    const QString blue = imageFile(Path(QStringLiteral("blue.png")), QSize(10, 10), Qt::blue);
    QFile text(Path(QStringLiteral("not.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    page->SelectBlock(QRect(2, 3, 1, 1));
    EXPECT_FALSE(page->HasPicture());
    EXPECT_FALSE(page->InsertPicture(text.fileName()));
    EXPECT_FALSE(page->InsertPicture(Path(QStringLiteral("missing.png"))));
    EXPECT_FALSE(page->DeletePicture());
    EXPECT_FALSE(m_doc->m_undo.CanUndo());

    // The picture's own size unless one is given; bit 0 of the flags puts it behind the cells.
    ASSERT_TRUE(page->InsertPicture(red));
    const CPagePicture* placed = page->PictureAt(2, 3);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(QSize(placed->width, placed->height), QSize(30, 20));
    EXPECT_FALSE(placed->behind);
    EXPECT_TRUE(page->HasPicture());

    // A second picture at the same cell replaces the first; undo brings the first back.
    ASSERT_TRUE(page->InsertPicture(blue, 50, 60, 1));
    placed = page->PictureAt(2, 3);
    EXPECT_EQ(std::tie(placed->width, placed->height, placed->behind), std::make_tuple(50, 60, true));
    EXPECT_EQ(page->m_pictures.size(), 1u);
    m_doc->m_undo.Undo(m_doc);
    EXPECT_EQ(page->PictureAt(2, 3)->width, 30);
    m_doc->m_undo.Redo(m_doc);
    EXPECT_EQ(page->PictureAt(2, 3)->width, 50);

    EXPECT_TRUE(page->DeletePicture());
    EXPECT_FALSE(page->HasPicture());
    m_doc->m_undo.Undo(m_doc);
    EXPECT_EQ(page->PictureAt(2, 3)->width, 50);
    m_doc->m_undo.Undo(m_doc);
    m_doc->m_undo.Undo(m_doc);
    EXPECT_TRUE(page->m_pictures.empty());
    EXPECT_FALSE(m_doc->m_undo.CanUndo());
}

TEST_F(SheetTest, ScriptsInsertPicturesAtTheSelection)
{
    NewBook();
    const QString red = imageFile(Path(QStringLiteral("red.png")), QSize(30, 20), Qt::red);
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.EnableButtons 4\nSheet1.Range(2, 3, 2, 3).Select")));
    const CSheetPage* page = m_doc->GetCurrentPage();
    const struct {
        const char* arguments;
        bool inserted;
        QSize size;
        bool behind;
    } cases[] = {
        {"\"%1\"", true, QSize(30, 20), false},
        {"\"%1\", 50, 60, 1", true, QSize(50, 60), true},
        {"\"%1\", 40", true, QSize(40, 20), false},
        {"\"%1\", -1, 7, 2", true, QSize(30, 7), false},
        {"\"%1.missing\", 5, 5, 1", false, QSize(30, 7), false}, // nothing changes
    };
    for (const auto& c : cases) {
        m_doc->SetModifiedFlag(FALSE);
        const QString call = QStringLiteral("Sheet1.InsertPicture(%1)").arg(QString::fromUtf8(c.arguments).arg(red));
        EXPECT_EQ(Text(call), c.inserted ? QStringLiteral("True") : QStringLiteral("False")) << c.arguments;
        EXPECT_EQ(m_doc->IsModified(), c.inserted) << c.arguments;
        const CPagePicture* placed = page->PictureAt(1, 2);
        ASSERT_NE(placed, nullptr) << c.arguments;
        EXPECT_EQ(std::tie(placed->width, placed->height, placed->behind),
                  std::make_tuple(c.size.width(), c.size.height(), c.behind))
            << c.arguments;
    }
}

TEST_F(SheetFrameTest, PictureCommandsUseThePictureDialog)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    const QString red = imageFile(Path(QStringLiteral("red.png")), QSize(36, 24), Qt::red);
    m_view->MoveCurrentCell(1, 1);
    EXPECT_TRUE(Enabled(ID_PICTURE_INSERT));
    EXPECT_FALSE(Enabled(ID_PICTURE_DELETE));

    // A path typed by hand: the picture comes in its own size.
    answerDialog([&](QDialog& d) {
        auto* path = d.findChild<QLineEdit*>(QStringLiteral("path"));
        path->setText(red);
        emit path->editingFinished();
    });
    m_frame->SendMessage(WM_COMMAND, ID_PICTURE_INSERT, 0);
    ASSERT_NE(page->PictureAt(1, 1), nullptr);
    EXPECT_EQ(QSize(page->PictureAt(1, 1)->width, page->PictureAt(1, 1)->height), QSize(36, 24));
    EXPECT_TRUE(m_book->IsModified());
    EXPECT_FALSE(Enabled(ID_PICTURE_INSERT));
    EXPECT_TRUE(Enabled(ID_PICTURE_PROPERTIES));
    Picture(QStringLiteral("picture"));

    // The properties: the size and the place behind the cells, without the path.
    answerDialog([&](QDialog& d) {
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("path"))->isEnabled());
        d.findChild<QSpinBox*>(QStringLiteral("width"))->setValue(80);
        d.findChild<QCheckBox*>(QStringLiteral("behind"))->setChecked(true);
    });
    m_frame->SendMessage(WM_COMMAND, ID_PICTURE_PROPERTIES, 0);
    EXPECT_EQ(std::tie(page->PictureAt(1, 1)->width, page->PictureAt(1, 1)->behind), std::make_tuple(80, true));
    m_frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(std::tie(page->PictureAt(1, 1)->width, page->PictureAt(1, 1)->behind), std::make_tuple(36, false));

    // A file that is no picture: the message, nothing added.
    m_view->MoveCurrentCell(3, 3);
    answerDialog([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("path"))->setText(Path(QStringLiteral("none.png")));
    });
    m_frame->SendMessage(WM_COMMAND, ID_PICTURE_INSERT, 0);
    EXPECT_EQ(page->PictureAt(3, 3), nullptr);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], AfxLoadString(IDS_SHEET_BADPICTURE));

    m_view->MoveCurrentCell(1, 1);
    m_frame->SendMessage(WM_COMMAND, ID_PICTURE_DELETE, 0);
    EXPECT_EQ(page->PictureAt(1, 1), nullptr);
}

TEST_F(SheetFrameTest, PicturesAreDrawnBehindOrOverTheCellsAndPrintedWithTheirCells)
{
    Open();
    CSheetPage* page = m_book->GetCurrentPage();
    page->m_nFlags &= ~(CSheetPage::kFlagHeadings | CSheetPage::kFlagGrid);
    // Red over the filled cell B2, blue behind the filled cell D2.
    page->SetBkColor(QRect(1, 1, 1, 1), 0x00FF00);
    page->SetBkColor(QRect(3, 1, 1, 1), 0x00FF00);
    page->SelectBlock(QRect(1, 1, 1, 1));
    ASSERT_TRUE(page->InsertPicture(imageFile(Path(QStringLiteral("red.png")), QSize(20, 10), Qt::red)));
    page->SelectBlock(QRect(3, 1, 1, 1));
    ASSERT_TRUE(page->InsertPicture(imageFile(Path(QStringLiteral("blue.png")), QSize(20, 10), Qt::blue), -1, -1, 1));
    // The current cell and the selection away from the pictures.
    page->SelectBlock(QRect(0, 6, 1, 1));
    m_view->MoveCurrentCell(0, 6);
    const QPoint b2 = page->CellRect(QPoint(1, 1)).topLeft() + QPoint(5, 5);
    const QPoint d2 = page->CellRect(QPoint(3, 1)).topLeft() + QPoint(5, 5);

    QImage screen(500, 200, QImage::Format_RGB32);
    {
        QPainter dc(&screen);
        m_view->PaintPage(dc, screen.rect());
    }
    EXPECT_EQ(screen.pixelColor(b2), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(d2), QColor(Qt::green)); // the fill covers the picture behind

    // Printed: a block with B2 prints its picture; one that starts right of it does not.
    const auto print = [&](QRect block) {
        QImage paper(500, 200, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter dc(&paper);
        m_view->PrintCellBlock(dc, block, QPoint(0, 0), false);
        return paper;
    };
    EXPECT_EQ(print(QRect(0, 0, 3, 3)).pixelColor(QPoint(72 + 5, 22 + 5)), QColor(Qt::red));
    EXPECT_EQ(print(QRect(2, 0, 3, 3)).pixelColor(QPoint(5, 22 + 5)), QColor(Qt::white));
    // Without printed fills the picture behind D2 shows on paper.
    EXPECT_EQ(print(QRect(2, 0, 3, 3)).pixelColor(QPoint(72 + 5, 22 + 5)), QColor(Qt::blue));
}

TEST_F(SheetTest, TheExportWritesThePagesValues)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->m_strCaption = QStringLiteral("Итоги");
    page->GetCellGrow(QPoint(0, 0))->m_value = COleVariant(QStringLiteral("текст <&>"));
    page->GetCellGrow(QPoint(1, 0))->m_value = COleVariant(2.5);
    page->GetCellGrow(QPoint(2, 0))->m_value = COleVariant(COleCurrency(12, 3400));
    page->GetCellGrow(QPoint(3, 0))->m_value = COleVariant(COleDateTime(2026, 12, 15, 10, 30, 0));
    page->GetCellGrow(QPoint(1, 2))->m_value = COleVariant(LONG(-7));
    page->GetCellGrow(QPoint(2, 2))->SetBkColor(0xFF, m_doc); // a cell without a value

    QXmlStreamReader xml(SheetExport::Write(*page));
    QStringList table; // type:value|shown per cell, rows joined by "/"
    QString row, name;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("table"))
            name = xml.attributes().value(QStringLiteral("table:name")).toString();
        if (xml.isStartElement() && xml.name() == QStringLiteral("table-cell")) {
            const auto a = xml.attributes();
            QString value = a.value(QStringLiteral("office:value")).toString()
                            + a.value(QStringLiteral("office:date-value")).toString();
            row += a.value(QStringLiteral("office:value-type")).toString() + u':' + value + u'|'
                   + xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed() + u';';
        }
        if (xml.isEndElement() && xml.name() == QStringLiteral("table-row")) {
            table << row;
            row.clear();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(name, QStringLiteral("Итоги"));
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0],
              QStringLiteral(
                  "string:|текст <&>;float:2.5|2.5;currency:12.34|12.34;date:2026-12-15T10:30:00|15.12.2026 10:30:00;"));
    // Missing cells inside the used area are empty texts; an empty value is an empty cell.
    EXPECT_EQ(table[1], QStringLiteral("string:|;string:|;string:|;string:|;"));
    EXPECT_EQ(table[2], QStringLiteral("string:|;float:-7|-7;:|;string:|;"));

    // The limits of the page's extent.
    page->m_nRows = SheetExport::kMostRows;
    page->m_nColumns = SheetExport::kMostColumns;
    EXPECT_TRUE(SheetExport::FitsLimits(*page));
    page->m_nRows = SheetExport::kMostRows + 1;
    EXPECT_FALSE(SheetExport::FitsLimits(*page));
    page->m_nRows = 10;
    page->m_nColumns = SheetExport::kMostColumns + 1;
    EXPECT_FALSE(SheetExport::FitsLimits(*page));
}

TEST_F(SheetTest, AScriptSkipsTheExport)
{
    NewBook(QStringLiteral("Dim Asked\r\nSub ShtBook_OnToExcel(Skip)\r\n  Asked = True\r\n  Skip = True\r\nEnd Sub\r\n"));
    const QStringList before = QDir::temp().entryList({QStringLiteral("XHT*.fods")});
    EXPECT_TRUE(m_doc->RunEditCommand(ID_SHEET_TO_EXCEL));
    EXPECT_EQ(Text(QStringLiteral("Asked")), QStringLiteral("True"));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("XHT*.fods")}), before);
}
