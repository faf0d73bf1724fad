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
