// Cells: what typed text becomes and shows, merge words, and borders set over a block.
#include "base/ui/appdata.h"
#include "sheets/tests/sheetfixture.h"

namespace {

struct Typed {
    const char16_t* typed;
    VARTYPE vt;
    const char16_t* shown;
};

} // namespace

TEST_F(SheetTest, TypedTextBecomesTheValueItReads)
{
    const Typed cases[] = {
        {u"007", VT_I4, u"7"},
        {u"123456789", VT_I4, u"123456789"},
        {u"1234567890", VT_CY, u"1 234 567 890.00"},
        {u"1,5", VT_CY, u"1.50"},
        {u"-", VT_I4, u""}, // 0, shown empty while zeros are shown empty
        {u"'007", VT_BSTR, u"'007"}, // the apostrophe stays in the value; painting drops it
        {u"", VT_EMPTY, u""},
        {u"abc", VT_BSTR, u"abc"},
        {u"25.12.2026", VT_DATE, u"25/12/2026"},
    };
    for (const Typed& c : cases) {
        CCell6 cell;
        cell.SetText(QString::fromUtf16(c.typed));
        EXPECT_EQ(cell.m_value.vt, c.vt) << QString::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(cell.GetText(), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.typed).toStdString();
    }
    CCell6 zero;
    zero.SetText(QStringLiteral("0"));
    EXPECT_EQ(zero.GetText(), QString());
    extGetAppData()->m_dwOptions &= ~DWORD(0x2000);
    EXPECT_EQ(zero.GetText(), QStringLiteral("0"));
}

TEST_F(SheetTest, ANewCellIsBlankAndErrorsShowTheirTexts)
{
    CCell6 cell;
    EXPECT_TRUE(cell.IsBlank());
    EXPECT_EQ(cell.GetAlign(), 0);
    EXPECT_EQ(cell.m_wFormat, 0x20);
    const std::pair<quint32, const char*> errors[] = {{0x800A000B, "#DIV/0!"}, {0x800A03EA, "#SYNTAX!"},
                                                      {0x800A0006, "#OVRFL!"}, {0x800A0009, "#INDEX!"},
                                                      {0x800A000D, "#TYPE!"},  {0x80020009, "#ERR!"}};
    for (const auto& [code, text] : errors) {
        cell.m_value.Clear();
        cell.m_value.vt = VT_ERROR;
        cell.m_value.scode = static_cast<SCODE>(code);
        EXPECT_EQ(cell.GetText(), QString::fromLatin1(text));
    }
    // A date keeps a date pattern it has; money turns right, dates centred.
    CCell6 date;
    date.m_pattern.SetCode(CPattern::NewDatePattern | 5);
    date.SetDate(COleDateTime(2026, 12, 25, 0, 0, 0));
    EXPECT_EQ(date.m_pattern.GetCode(), CPattern::NewDatePattern | 5);
    CCell6 other;
    other.SetDate(COleDateTime(2026, 12, 25, 0, 0, 0));
    EXPECT_EQ(other.m_pattern.GetCode(), 130u);
    EXPECT_EQ(other.GetAlign(), 1);
}

TEST_F(SheetTest, MergingWritesMasterAndCoveredWords)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(4, 6))->SetText(QStringLiteral("gone"));
    page->MergeCells(2, 5, 3, 2);
    EXPECT_EQ(page->GetCell(2, 5)->m_wMerge, 0x8203);
    EXPECT_EQ(page->GetCell(4, 6)->m_wMerge, 0x0182);
    EXPECT_EQ(page->GetCell(4, 6)->m_value.vt, VT_EMPTY);
    QPoint p(4, 6);
    EXPECT_EQ(page->GetMasterCell(p), page->GetCell(2, 5));
    EXPECT_EQ(p, QPoint(2, 5));
    EXPECT_EQ(page->CellWidth(QPoint(2, 5)), 3 * 72);
    page->InsertRow(5); // rows move with their merge words
    EXPECT_EQ(page->GetCell(2, 6)->m_wMerge, 0x8203);
    page->DeleteRow(6); // a merge touching the row is dissolved first
    EXPECT_EQ(page->GetCell(2, 6)->m_wMerge, 0);
}

// A merged block is drawn by its master alone: a frame round the block gives the master all
// four lines, and round a wider block the lines the master's span reaches.
TEST_F(SheetTest, BordersRoundAMergedBlockReachItsMaster)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(2, 2, 3, 3).MergeCells = True\n"
                                   "Sheet1.Range(2, 2, 3, 3).SetBorder 15, 1, 0\n"
                                   "Sheet1.Range(6, 2, 7, 3).MergeCells = True\n"
                                   "Sheet1.Range(5, 2, 7, 4).SetBorder 15, 1, 0")));
    const auto sides = [&](int column, int row) {
        const CInterior* interior = m_doc->GetInterior(page->GetCell(column, row)->m_wInterior);
        QString lines;
        for (int side = 0; side < 4; ++side)
            lines += interior && interior->sides[side].style ? u"LTRB"[side] : u'-';
        return lines;
    };
    EXPECT_EQ(sides(1, 1), QStringLiteral("LTRB"));
    // F2:G3 inside E2:G4 reaches the right edge but not the bottom.
    EXPECT_EQ(sides(5, 1), QStringLiteral("-TR-"));
}

TEST_F(SheetTest, BordersFollowTheEdgesOfTheBlock)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    CELL_SET_BORDER request;
    request.flags = 1 | 16; // left, inside horizontal
    request.colours.fill(0x0000FF);
    request.styles.fill(3);
    page->SetBorder(QRect(1, 1, 2, 2), request);
    const CInterior* topLeft = m_doc->GetInterior(page->GetCell(1, 1)->m_wInterior);
    const CInterior* topRight = m_doc->GetInterior(page->GetCell(2, 1)->m_wInterior);
    const CInterior* bottomRight = m_doc->GetInterior(page->GetCell(2, 2)->m_wInterior);
    ASSERT_TRUE(topLeft && topRight && bottomRight);
    EXPECT_EQ(topLeft->sides[0].style, 3); // on the left edge
    EXPECT_EQ(topRight->sides[0].style, 0); // the left line applies to the edge only
    EXPECT_EQ(topRight->sides[3].style, 3); // inside horizontal: below the top row
    EXPECT_EQ(topRight->sides[1].style, 0);
    EXPECT_EQ(bottomRight->sides[1].style, 3); // and above the bottom row
    EXPECT_EQ(topRight->sides[3].colour, 0x0000FFu);
    // Equal interiors share one entry of the table.
    page->SetBkColor(QRect(5, 5, 1, 2), 0xFFFFE0);
    EXPECT_EQ(page->GetCell(5, 5)->m_wInterior, page->GetCell(5, 6)->m_wInterior);
    EXPECT_EQ(m_doc->m_interiors.size(), 5u);
}

TEST_F(SheetTest, SizesAndGrid)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    EXPECT_EQ(page->ColWidth(99), 72);
    EXPECT_EQ(page->RowHeight(99), 22);
    EXPECT_TRUE(page->m_rows.empty());
    page->GetCellGrow(QPoint(5, 40));
    EXPECT_EQ(page->m_nUsedColumns, 6);
    page->SetActualSize();
    EXPECT_EQ(page->m_nColumns, 6);
    EXPECT_EQ(page->m_nRows, 41);
    page->SetRowHeight(10, 30, false);
    EXPECT_EQ(page->m_rowHeights.size(), 11u);
    page->SetRowHeight(10, 22, false);
    EXPECT_EQ(page->m_rowHeights.size(), 10u);
    page->HideColumn(2);
    EXPECT_EQ(page->ColWidth(2), 0);
    page->ShowColumn(2);
    EXPECT_EQ(page->ColWidth(2), 72);
    page->GroupRows(2, 4, 0);
    EXPECT_EQ(page->m_rows[2]->m_groups & 0xF, 0x5u);
    EXPECT_EQ(page->m_rows[3]->m_groups & 0xF, 0x6u);
    EXPECT_EQ(page->m_rows[5]->m_groups & 0xF, 0x7u);
    EXPECT_EQ(page->m_rows[3]->m_groupRest[0], 3);
    EXPECT_EQ(page->m_nLeftBandWidth, 32);
    page->GroupRows(0, 1, 16); // outside the sixteen levels: nothing
    EXPECT_EQ(page->m_nGroupLevels, 1);
}
