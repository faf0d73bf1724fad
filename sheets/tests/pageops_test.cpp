// Page operations: selection kinds, equalising and fitting sizes, hiding and showing rows and
// columns, user data, outline bits, data types, merging checks, and what clearing a page frees.
#include "sheets/sheetpicture.h"
#include "sheets/tests/sheetfixture.h"

#include <QFontMetrics>

namespace {
struct UserData : CObject {};
} // namespace

class SheetPageOpsTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        NewBook();
        m_doc->m_nButtonFlags = 4; // the running book may take changes
        page = m_doc->GetCurrentPage();
    }
    CSheetPage* page = nullptr;
};

TEST_F(SheetPageOpsTest, SelectGivesTheKindOfTheBlock)
{
    const int columns = page->m_nColumns, rows = page->m_nRows;
    const struct {
        QRect block;
        int kind;
        QRect selection;
    } cases[] = {
        {QRect(0, 3, columns, 2), CSheetPage::selRows, QRect(0, 3, columns, 2)},
        {QRect(2, 0, 3, rows), CSheetPage::selColumns, QRect(2, 0, 3, rows)},
        {QRect(0, 0, columns, rows), CSheetPage::selAll, QRect(0, 0, columns, rows)},
        {QRect(4, 5, 1, 1), CSheetPage::selCell, QRect(4, 5, 1, 1)},
        {QRect(1, 1, 2, 3), CSheetPage::selBlock, QRect(1, 1, 2, 3)},
    };
    for (const auto& c : cases) {
        page->Select(c.block);
        EXPECT_EQ(page->m_nSelType, c.kind) << c.kind;
        EXPECT_EQ(page->GetSelRect(), c.selection) << c.kind;
    }
    // A script's Range.Select of a whole row selects the row.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 4, Sheet1.Columns, 4).Select")));
    EXPECT_EQ(page->m_nSelType, CSheetPage::selRows);
    EXPECT_EQ(page->GetSelRect(), QRect(0, 3, columns, 1));
}

TEST_F(SheetPageOpsTest, EqualizeTakesTheLargestSize)
{
    const int widths[] = {0, 50, 80};
    for (int c = 0; c < 3; ++c)
        page->SetColWidth(c, widths[c], false);
    page->Equalize(QRect(0, 0, 3, 1), 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(page->ColWidth(c), 80) << c;
    EXPECT_TRUE(m_doc->IsModified());

    const int heights[] = {30, 10, 0};
    for (int r = 0; r < 3; ++r)
        page->SetRowHeight(r, heights[r], false);
    page->Equalize(QRect(0, 0, 1, 3), 1);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(page->RowHeight(r), 30) << r;
}

// AutoFit measures each cell with its own font and widens a merged block until its text fits.
TEST_F(SheetPageOpsTest, AutoFitUsesEachCellsFontAndMergedCells)
{
    const QString text = QStringLiteral("Сравнительно длинный текст ячейки");
    page->GetCellGrow(QPoint(0, 0))->SetString(text);
    page->GetCellGrow(QPoint(1, 0))->SetString(text);
    m_doc->SetCellTextEffects(0, 1, 24, 1); // column 1: 24 points, bold
    page->AutoFit(QRect(0, 0, 2, 1), 3);
    EXPECT_GT(page->ColWidth(1), page->ColWidth(0));
    const QFontMetrics big(SheetCellFont(m_doc->GetCellFont(1, 0)));
    EXPECT_EQ(page->ColWidth(1), big.horizontalAdvance(text) + 10);
    EXPECT_GE(page->RowHeight(0), big.height());

    page->MergeCells(3, 2, 2, 1);
    page->GetCell(3, 2)->SetString(text + text);
    page->AutoFit(QRect(3, 2, 2, 1), 2);
    const QFontMetrics plain(SheetCellFont(m_doc->GetCellFont(3, 2)));
    EXPECT_GE(page->CellWidth(QPoint(3, 2)), plain.horizontalAdvance(text + text) + 10);
    EXPECT_EQ(page->ColWidth(3), page->ColWidth(4)); // both columns grew alike
}

// Through the script: a wrapping cell takes the height of its words broken in its width, a
// multi-line text asks only for its longest line, and a merged block shares its lines among its rows.
TEST_F(SheetPageOpsTest, AutoFitMeasuresWrappedLinesAndMergedRows)
{
    const QString words =
        QStringLiteral("один два три четыре пять шесть семь восемь девять десять одиннадцать двенадцать");
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(7, 4, 7, 4).Value = \"%1\"").arg(words)));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(7, 4, 7, 4).Multiline = True")));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(7, 4, 7, 4).ColumnWidth = 60")));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(7, 4, 7, 4).AutoFit 1")));
    const QFontMetrics plain(SheetCellFont(m_doc->GetCellFont(6, 3)));
    const int wrapped = plain.boundingRect(QRect(0, 0, 54, 1 << 20), Qt::TextWordWrap, words).height();
    EXPECT_GT(wrapped, 3 * plain.height());
    EXPECT_EQ(page->RowHeight(3), wrapped + 4);
    // Across, a wrapping cell in a column not sized by hand asks for at most 280.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(7, 4, 7, 4).AutoFit 2")));
    EXPECT_EQ(page->ColWidth(6), 280);

    const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюяABCD");
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 1, 1, 1).Value = \"ab\" & vbCrLf & \"%1\"").arg(letters)));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(2, 1, 2, 1).Value = \"%1\"").arg(letters)));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 1, 2, 1).AutoFit 2")));
    EXPECT_EQ(page->ColWidth(0), plain.horizontalAdvance(letters) + 10);
    EXPECT_EQ(page->ColWidth(1), page->ColWidth(0));

    // Three lines over three merged rows: one line for the master's row.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(3, 6, 3, 8).MergeCells = True")));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(3, 6, 3, 6).Value = \"a\" & vbCrLf & \"b\" & vbCrLf & \"c\"")));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(3, 6, 3, 8).AutoFit 1")));
    EXPECT_EQ(page->RowHeight(5), plain.height() + 4);
    EXPECT_EQ(page->RowHeight(6), CSheetPage::kDefRowHeight); // covered cells ask for nothing
}

TEST_F(SheetPageOpsTest, HideAndShowRowsAndColumns)
{
    page->HideRow(4);
    EXPECT_EQ(page->RowHeight(4), 0);
    page->ShowRow(4, 0);
    EXPECT_EQ(page->RowHeight(4), CSheetPage::kDefRowHeight);
    page->HideRow(4);
    page->ShowRow(4, 40);
    EXPECT_EQ(page->RowHeight(4), 40);
    page->SetRowHeight(5, 30, false);
    page->ShowRow(5, 40); // a visible row keeps its height
    EXPECT_EQ(page->RowHeight(5), 30);
    page->HideRow(page->m_nRows); // outside the page: nothing
    EXPECT_EQ(page->RowHeight(page->m_nRows - 1), CSheetPage::kDefRowHeight);
}

TEST_F(SheetPageOpsTest, UserDataOutlineBitsTypesAndMerging)
{
    auto* data = new UserData;
    page->SetCellUserData(QPoint(0, 2), data);
    page->m_nCurColumn = 3;
    page->m_nCurRow = 2;
    EXPECT_EQ(page->GetCurrentCellUserData(), nullptr);
    page->m_nFlags |= CSheetPage::kFlagUserDataRow; // taken from the row's first cell
    EXPECT_EQ(page->GetCurrentCellUserData(), data);

    page->LeftGroup(2, 3, 2);
    ASSERT_GE(page->m_leftGroups.size(), 5u);
    EXPECT_EQ(page->m_leftGroups[2], 1u << 2);
    EXPECT_EQ(page->m_leftGroups[3], 2u << 2);
    EXPECT_EQ(page->m_leftGroups[4], 3u << 2);
    EXPECT_EQ(page->m_nGroupLevels, 2);
    page->LeftGroup(9, 1, 1); // a group of one row is none
    EXPECT_EQ(page->m_leftGroups.size(), 5u);

    page->SetDataType(QRect(0, 6, 2, 1), VT_CY, 0x88300);
    EXPECT_EQ(page->GetCell(1, 6)->m_pattern.GetCode(), 0x88300u);
    EXPECT_TRUE(m_doc->IsModified());

    EXPECT_TRUE(page->CanMerge(0, 8, 2, 2));
    page->MergeCells(1, 9, 2, 1);
    EXPECT_FALSE(page->CanMerge(0, 8, 2, 2));
    EXPECT_FALSE(page->CanMerge(2, 9, 1, 1));
}

// The page's last release empties it, its pictures too.
TEST_F(SheetPageOpsTest, ClearRemovesCellsAndPictures)
{
    page->GetCellGrow(QPoint(0, 0))->SetString(QStringLiteral("x"));
    page->m_pictures[0] = CPagePicture();
    page->Clear();
    EXPECT_EQ(page->GetCell(0, 0), nullptr);
    EXPECT_TRUE(page->m_pictures.empty());
}
