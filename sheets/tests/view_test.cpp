// The manager opens books into windows; a shown book paints its cells where the page puts them.
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace {

const char kShown[] = R"(
Dim Seen
Seen = ShtBook.StartParam
Sub ShtBook_OnLoad()
  With Sheet1
    .Cell(1, 1).Value = "Отчёт за декабрь"
    .Range(1, 1, 3, 1).MergeCells = True
    .Cell(1, 1).Alignment = 2
    .Range(1, 2, 3, 2).BackColor = &HFFE0E0
    .Cell(2, 1).Value = "Приход"
    .Cell(2, 2).Value = 1234.5
    .Cell(3, 1).Value = "Расход"
    .Cell(3, 2).Value = -200
    .Cell(4, 2).Formula = "=B2+B3"
    .Range(1, 2, 3, 4).SetBorder 15, 1, 0
    .Cell(2, 2).SetNumFormat 2
  End With
End Sub
)";

} // namespace

TEST_F(SheetTest, OpenedBooksRunShowAndPaint)
{
    CSheetManager manager;
    // A new book opened hidden runs its script; its parameter is there from the first line.
    const COleVariant param(QStringLiteral("p1"));
    auto* hidden = static_cast<CSheetDoc*>(manager.OpenSheet2(QString(), 0, &param));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->GetVisible());
    COleVariant value;
    ASSERT_EQ(hidden->CalcFormula(QStringLiteral("ShtBook.StartParam"), value), S_OK);
    EXPECT_EQ(BstrToQString(value.bstrVal), QStringLiteral("p1"));

    // A stored book, opened shown.
    auto* book = new CSheetDoc;
    ASSERT_TRUE(book->OnNewDocument());
    book->m_strScript = QString::fromUtf8(kShown);
    const QString path = Path(QStringLiteral("shown.zsh"));
    ASSERT_TRUE(book->OnSaveDocument(path));
    book->ExternalRelease();
    auto* shown = static_cast<CSheetDoc*>(manager.OpenSheet2(path, 1, nullptr));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->GetVisible());
    EXPECT_EQ(shown->GetCurrentPage()->GetCell(1, 3)->GetText(), QStringLiteral("1 034.50"));
    // The same book under its name in other letters is the open one, not opened again.
    EXPECT_EQ(manager.OpenSheetExists(path.left(path.size() - 9) + QStringLiteral("SHOWN.ZSH"), 1), shown);
    EXPECT_EQ(manager.OpenBooks().size(), 2u);

    CSheetFrame* frame = shown->GetSheetFrame();
    ASSERT_NE(frame, nullptr);
    QWidget* window = frame->m_hWnd;
    window->resize(520, 260);
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    picture.save(Path(QStringLiteral("sheet.png")));
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        picture.save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE"));
    // The filled cell B2 shows its colour (0xFFE0E0 is blue-ish white: red E0, green E0, blue FF).
    QWidget* view = frame->View()->m_hWnd;
    const CSheetPage* page = shown->GetCurrentPage();
    const QRect b2 = page->CellRect(QPoint(1, 1));
    const QPoint inView = b2.topLeft() + QPoint(3, b2.height() - 3);
    const QImage viewPicture = view->grab().toImage();
    EXPECT_EQ(viewPicture.pixelColor(inView + QPoint(view->contentsRect().topLeft())), QColor(0xE0, 0xE0, 0xFF));

    // A click picks the cell under the mouse.
    frame->View()->OnLButtonDown(page->CellRect(QPoint(1, 2)).center());
    EXPECT_EQ(page->m_nCurColumn, 1);
    EXPECT_EQ(page->m_nCurRow, 2);
    frame->View()->OnKeyDown(Qt::Key_Down);
    EXPECT_EQ(page->m_nCurRow, 3);

    // Typing into a cell: only where the script allowed it; Esc discards, Enter commits as input.
    CSheetView* view2 = frame->View();
    EXPECT_FALSE(view2->IsEditingAllowed());
    shown->m_bReadOnlyCells = false;
    ASSERT_EQ(shown->CalcExpression(QStringLiteral("Dim Changed\nSub Sheet1_OnCellChanged(Row, Column)\n"
                                                   "  Changed = Changed & Row & \",\" & Column & \";\"\nEnd Sub")),
              S_OK);
    view2->MoveCurrentCell(0, 5);
    view2->BeginEdit(u'x');
    QTest::keyClick(view2->Editor(), Qt::Key_Escape);
    view2->EndEdit();
    EXPECT_EQ(page->GetCell(0, 5), nullptr);
    view2->BeginEdit(u'=');
    view2->Editor()->insert(QStringLiteral("B2*2"));
    view2->EndEdit();
    ASSERT_NE(page->GetCell(0, 5), nullptr);
    EXPECT_EQ(page->GetCell(0, 5)->m_strFormula, QStringLiteral("=B2*2"));
    EXPECT_EQ(page->GetCell(0, 5)->GetText(), QStringLiteral("2 469.00"));
    view2->BeginEdit(QChar()); // opened on a formula cell it shows the formula
    EXPECT_EQ(view2->Editor()->text(), QStringLiteral("=B2*2"));
    view2->EndEdit(); // nothing typed: nothing changes
    ASSERT_EQ(shown->CalcFormula(QStringLiteral("Changed"), value), S_OK);
    EXPECT_EQ(BstrToQString(value.bstrVal), QStringLiteral("6,1;"));

    // Edit mode shows headings and formula texts; closing asks nothing of an unmodified book.
    shown->RunCommand(ID_SHEET_ENTER_EDIT);
    EXPECT_TRUE(shown->m_bEditMode);
    EXPECT_TRUE(page->m_nFlags & CSheetPage::kFlagHeadings);
    EXPECT_FALSE(shown->HasEngine());
    manager.CloseAllOwned();
    EXPECT_TRUE(manager.OpenBooks().empty());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The cell editor grows by whole columns while the user types: rightwards for a cell aligned
// left, leftwards for one aligned right and both ways for a centred one.
TEST_F(SheetFrameTest, TheCellEditorGrowsByWholeColumnsAsTheUserTypes)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    struct Case {
        int align; // 1 left, 2 right, 3 centred
        bool leftMoves, rightMoves;
    } cases[] = {{1, false, true}, {2, true, false}, {3, true, true}};
    const QString typed(20, u'W');
    // Within a pixel of a column border (A starts at 44; columns are 72 wide).
    const auto onBorder = [](int x) {
        const int off = (x + 1 - 44) % 72;
        return off <= 1 || off >= 71;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        const QPoint at(3, 1 + c.align);
        if (c.align != 1)
            page->SetAlign(QRect(at, QSize(1, 1)), c.align);
        m_view->MoveCurrentCell(at.x(), at.y());
        QTest::keyClick(m_view->Widget(), Qt::Key_W);
        QLineEdit* editor = m_view->Editor();
        ASSERT_TRUE(m_view->IsEditing());
        const QRect opened = editor->geometry();
        QTest::keyClicks(editor, typed);
        const QRect grown = editor->geometry();
        EXPECT_EQ(grown.left() != opened.left(), c.leftMoves);
        EXPECT_EQ(grown.right() != opened.right(), c.rightMoves);
        EXPECT_EQ(grown.top(), opened.top());
        EXPECT_EQ(grown.height(), opened.height());
        EXPECT_GE(grown.width(), editor->fontMetrics().horizontalAdvance(editor->text()));
        // Its moved sides lie on column borders.
        if (c.rightMoves) {
            EXPECT_TRUE(onBorder(grown.right())) << grown.right();
        }
        if (c.leftMoves) {
            EXPECT_TRUE(onBorder(grown.left())) << grown.left();
        }
        QTest::keyClick(editor, Qt::Key_Escape);
        m_view->EndEdit();
    }
}

// What the painter draws besides the cells: a blue line under a row with a page break, the
// dividers of frozen panes, and text running into view from a column scrolled out of it.
TEST_F(SheetFrameTest, PaintingShowsBreaksDividersAndTextFromColumnsOutOfView)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    QWidget* view = m_view->m_hWnd;
    const auto pixel = [&](QPoint at) {
        QApplication::processEvents();
        return view->grab().toImage().pixelColor(at + view->contentsRect().topLeft());
    };

    m_view->MoveCurrentCell(2, 3);
    m_frame->SendMessage(WM_COMMAND, 34014, 0); // page break after row 4
    const QRect d4 = page->CellRect(QPoint(3, 3));
    Picture(QStringLiteral("pagebreak"));
    EXPECT_EQ(pixel(QPoint(d4.center().x(), d4.bottom())), QColor(0, 0, 0xFF));
    const QRect d3 = page->CellRect(QPoint(3, 2));
    EXPECT_NE(pixel(QPoint(d3.center().x(), d3.bottom())), QColor(0, 0, 0xFF));

    // A long text in A2, with columns A and B scrolled out of view, still shows in C2.
    page->GetCellGrow(QPoint(0, 1))->SetText(QStringLiteral("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"));
    page->m_nLeftColumn = 2;
    m_view->OnUpdate(nullptr, kHintScroll);
    const QRect c2 = page->CellRect(QPoint(2, 1));
    const QImage shown = (QApplication::processEvents(), view->grab().toImage());
    int dark = 0;
    for (int x = c2.left() + 1; x < c2.right(); ++x)
        for (int y = c2.top() + 1; y < c2.bottom(); ++y)
            dark += shown.pixelColor(QPoint(x, y) + view->contentsRect().topLeft()).lightness() < 128;
    EXPECT_GT(dark, 20);
    page->m_nLeftColumn = 0;
    m_view->OnUpdate(nullptr, kHintScroll);

    // Frozen panes: a dark line between the fixed rows and the rest.
    page->m_nFixedRows = 2;
    m_view->OnUpdate(nullptr, kHintLayout);
    const QRect e2 = page->CellRect(QPoint(4, 1));
    EXPECT_LT(pixel(QPoint(e2.center().x(), e2.bottom())).lightness(), 64);
}

// In a running book a hyperlink under the mouse takes the book's active-link colour.
TEST_F(SheetFrameTest, AHoveredLinkTakesTheLinkColour)
{
    Open();
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.ALinkColor = &HFF\n"
                                                    "Sheet1.Cell(2, 2).Value = \"ЖЖЖЖЖ\"\n"
                                                    "Sheet1.Cell(2, 2).HLink = True")),
              S_OK);
    CSheetPage* page = m_book->GetCurrentPage();
    QWidget* view = m_view->m_hWnd;
    QWidget* viewport = view->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    const QRect b2 = page->CellRect(QPoint(1, 1));
    const auto redPixels = [&] {
        QApplication::processEvents();
        const QImage shown = view->grab().toImage();
        int red = 0;
        for (int x = b2.left() + 1; x < b2.right(); ++x)
            for (int y = b2.top() + 1; y < b2.bottom(); ++y) {
                const QColor c = shown.pixelColor(QPoint(x, y) + view->contentsRect().topLeft());
                red += c.red() > 160 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    QTest::mouseMove(viewport, m_view->LogicalToDevice(b2.center()));
    EXPECT_GT(redPixels(), 10);
    QTest::mouseMove(viewport, m_view->LogicalToDevice(page->CellRect(QPoint(4, 4)).center()));
    EXPECT_EQ(redPixels(), 0);
}

// A merged block whose first cell is scrolled out of view keeps its fill, outline and grid
// lines in the part that shows.
TEST_F(SheetFrameTest, AMergedBlockScrolledPastItsFirstCellIsStillPainted)
{
    Open();
    for (const char* statement :
         {"Sheet1.Range(1, 2, 2, 2).MergeCells = True", "Sheet1.Range(1, 2, 2, 2).SetBorder 15, 1, 0",
          "Sheet1.Range(3, 4, 4, 4).MergeCells = True", "Sheet1.Range(3, 4, 4, 4).BackColor = 42495",
          "Sheet1.Range(2, 6, 2, 7).MergeCells = True", "Sheet1.Range(2, 6, 2, 7).BackColor = 42495"})
        ASSERT_EQ(m_book->CalcExpression(QString::fromLatin1(statement)), S_OK) << statement;
    CSheetPage* page = m_book->GetCurrentPage();
    QWidget* view = m_view->m_hWnd;
    const auto shot = [&](const QString& statement) {
        EXPECT_EQ(m_book->CalcExpression(statement), S_OK) << statement.toStdString();
        QApplication::processEvents();
        return view->grab().toImage();
    };
    const auto pixel = [&](const QImage& image, QPoint at) {
        return image.pixelColor(at + view->contentsRect().topLeft());
    };
    const QColor orange(0xFF, 0xA5, 0x00), white(Qt::white);

    // B2 with A scrolled away: the outline's top, right and bottom edges.
    QImage shown = shot(QStringLiteral("Sheet1.HScroll = 2"));
    const QRect b2 = page->CellRect(QPoint(1, 1));
    ASSERT_GT(b2.width(), 0);
    for (QPoint edge : {QPoint(b2.center().x(), b2.top() - 1), QPoint(b2.left() + b2.width() - 1, b2.center().y()),
                        QPoint(b2.center().x(), b2.top() + b2.height() - 1)})
        EXPECT_LT(pixel(shown, edge).lightness(), 64) << edge.x() << "," << edge.y();

    // D4 with C scrolled away: the fill, and the grid line at its right.
    shown = shot(QStringLiteral("Sheet1.HScroll = 4"));
    const QRect d4 = page->CellRect(QPoint(3, 3));
    ASSERT_GT(d4.width(), 0);
    EXPECT_EQ(pixel(shown, d4.center()), orange);
    EXPECT_NE(pixel(shown, QPoint(d4.left() + d4.width() - 1, d4.center().y())), orange);
    EXPECT_NE(pixel(shown, QPoint(d4.left() + d4.width() - 1, d4.center().y())), white);

    // B7 with row 6 scrolled away: the fill.
    shown = shot(QStringLiteral("Sheet1.HScroll = 1\nSheet1.VScroll = 7"));
    const QRect b7 = page->CellRect(QPoint(1, 6));
    ASSERT_GT(b7.height(), 0);
    EXPECT_EQ(pixel(shown, b7.center()), orange);
}
