// Multi-level headers: an indented text becomes merged, framed and shaded captions, each over
// the captions below it.
#include "sheets/tests/sheetfixture.h"

namespace {

// "A@0,0 2x1" for each master or single cell of the page's first rows, in row order.
QStringList layout(const CSheetPage* page)
{
    QStringList out;
    for (int r = 0; r < static_cast<int>(page->m_rows.size()); ++r)
        for (int c = 0; c < page->GetRowCellCount(r); ++c)
            if (const CCell6* cell = page->GetCell(c, r); cell && !cell->IsCovered())
                out << QStringLiteral("%1@%2,%3 %4x%5")
                           .arg(cell->GetText())
                           .arg(c)
                           .arg(r)
                           .arg(cell->IsMaster() ? cell->MergeColumns() : 1)
                           .arg(cell->IsMaster() ? cell->MergeRows() : 1);
    return out;
}

} // namespace

TEST_F(SheetTest, IndentedTextsBecomeHeadersOfSeveralLevels)
{
    struct Case {
        const char* name;
        LONG row, column;
        const char16_t* text;
        QStringList cells;
    };
    const Case cases[] = {
        {"two levels", 1, 1, u"1:A\n2:B\n2:C\n1:D", {"A@0,0 2x1", "D@2,0 1x2", "B@0,1 1x1", "C@1,1 1x1"}},
        {"blanks and line ends", 3, 2, u" 1 : A \r\n 2:B\r\n", {"A@1,2 1x1", "B@1,3 1x1"}},
        {"three levels",
         0,
         0,
         u"1:T\n2:L\n3:x\n3:y\n2:R\n1:S",
         {"T@0,0 3x1", "S@3,0 1x3", "L@0,1 2x1", "R@2,1 1x2", "x@0,2 1x1", "y@1,2 1x1"}},
        {"an empty caption ends it", 1, 1, u"1:A\n1:\n1:B", {"A@0,0 1x1"}},
        {"a missing colon ends it", 1, 1, u"1:A\nB\n1:C", {"A@0,0 1x1"}},
        {"two levels deeper ends it", 1, 1, u"1:A\n3:X\n1:B", {"A@0,0 1x1"}},
        {"a first item below the top", 1, 1, u"2:A\n1:B", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBook();
        CSheetPage* page = m_doc->GetCurrentPage();
        page->MakeHeader(c.row, c.column, QString::fromUtf16(c.text), COleVariant());
        EXPECT_EQ(layout(page), c.cells);
        m_doc->DeleteContents();
        m_doc->ExternalRelease();
        m_doc = nullptr;
    }
}

TEST_F(SheetTest, HeadersAreFramedShadedAndGrowThePage)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.MakeHeader 100, 100, \"1:Доход|чистый\" & vbLf & \"1:B\" & vbLf & \"2:C\"")));
    const CCell6* income = page->GetCell(99, 99);
    ASSERT_NE(income, nullptr);
    EXPECT_EQ(income->GetText(), QStringLiteral("Доход\r\nчистый"));
    EXPECT_TRUE(income->IsMultiline());
    EXPECT_EQ(income->MergeRows(), 2);
    // Every cell of a block is shaded; each caption is framed on its four sides.
    EXPECT_EQ(page->GetCell(99, 100)->GetBkColor(m_doc), 0xF0F0F0u);
    const CInterior* frame = m_doc->GetInterior(income->m_wInterior);
    ASSERT_NE(frame, nullptr);
    for (const CBorder& side : frame->sides)
        EXPECT_EQ(side.style, 1);
    EXPECT_FALSE(page->GetCell(100, 99)->IsMultiline());
    // The page grew to hold the header.
    EXPECT_EQ(page->m_nRows, 101);
    EXPECT_EQ(page->m_nColumns, 101);

    // Flags 3: the captions and merges alone.
    page->MakeHeader(1, 1, QStringLiteral("1:A\n2:B\n2:C"), COleVariant(LONG(3)));
    EXPECT_TRUE(page->GetCell(0, 0)->IsMaster());
    EXPECT_EQ(page->GetCell(0, 0)->m_wInterior, kNoStyle);
    EXPECT_EQ(page->GetCell(1, 1)->m_wInterior, kNoStyle);
    // An empty text does nothing.
    const size_t rows = page->m_rows.size();
    EXPECT_TRUE(Run(QStringLiteral("Sheet1.MakeHeader 200, 1, \"\"")));
    EXPECT_EQ(page->m_rows.size(), rows);
}

// A caption over more captions than a merged block can span is merged over the first 127 and
// shaded over all; the merge words never wrap round into blocks of a wrong size.
TEST_F(SheetTest, AHeaderWiderThanAMergedBlockSpansWhatItCan)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    ASSERT_TRUE(Run(QStringLiteral("Dim t, i\nt = \"1:Wide\"\nFor i = 1 To 130\n  t = t & vbLf & \"2:c\" & i\nNext\n"
                                   "Sheet1.MakeHeader 1, 1, t")));
    const CCell6* wide = page->GetCell(0, 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetText(), QStringLiteral("Wide"));
    EXPECT_EQ(wide->MergeColumns(), 127);
    for (int c = 1; c < 130; ++c) {
        const CCell6* cell = page->GetCell(c, 0);
        ASSERT_NE(cell, nullptr) << c;
        if (c < 127)
            EXPECT_TRUE(cell->IsCovered() && cell->MergeColumns() == c) << c;
        else
            EXPECT_FALSE(cell->IsCovered() || cell->IsMaster()) << c;
        EXPECT_EQ(page->GetCell(c, 1)->GetText(), QStringLiteral("c%1").arg(c + 1)) << c;
    }
    EXPECT_EQ(page->GetCell(129, 0)->GetBkColor(m_doc), 0xF0F0F0u); // shaded all the way
    EXPECT_EQ(page->m_nColumns, 130);
}
