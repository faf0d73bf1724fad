// The book's setters for program code (a derived book fills its report sheet cell by cell) and
// the hooks a derived book overrides.
#include "sheets/tests/sheetfixture.h"

#include "base/ui/charformat.h"

namespace {

COleCurrency money(LONGLONG tenThousandths)
{
    return COleCurrency::FromInt64(tenThousandths);
}

} // namespace

class SheetSettersTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        NewBook();
        // A running book takes changes only when its script allows them.
        m_doc->m_nButtonFlags = 4;
        page = m_doc->GetCurrentPage();
    }
    const CCell6* Cell(int column, int row) const { return page->GetCell(column, row); }
    CSheetPage* page = nullptr;
};

// The money setters: which make a cell, what they store, which pattern they give.
TEST_F(SheetSettersTest, MoneySettersStoreTheAmountWithTheirPattern)
{
    m_doc->m_qtyPattern = CPattern(0x88300);
    m_doc->m_pricePattern = CPattern(0x88400);
    m_doc->m_altMoneyPattern = CPattern(0x88100);
    using Setter = void (CSheetDoc::*)(int, int, const COleCurrency&);
    const struct {
        const char* name;
        Setter setter;
        LONGLONG amount;
        bool made;
        DWORD pattern;
    } cases[] = {
        {"money zero", &CSheetDoc::SetCellCurrency, 0, true, 0},
        {"money", &CSheetDoc::SetCellCurrency, 12345, true, 0},
        {"alternative", &CSheetDoc::SetCellCurrencyAlt, 12345, true, 0x88100},
        {"quantity zero", &CSheetDoc::SetCellCurrencyQ, 0, false, 0},
        {"quantity", &CSheetDoc::SetCellCurrencyQ, 25000, true, 0x88300},
        {"price zero", &CSheetDoc::SetCellCurrencyP, 0, false, 0},
        {"price", &CSheetDoc::SetCellCurrencyP, 25000, true, 0x88400},
    };
    int row = 0;
    for (const auto& c : cases) {
        (m_doc->*c.setter)(row, 1, money(c.amount));
        const CCell6* cell = Cell(1, row);
        ASSERT_EQ(cell != nullptr, c.made) << c.name;
        if (cell) {
            EXPECT_EQ(cell->m_value.vt, VT_CY) << c.name;
            EXPECT_EQ(cell->m_value.cyVal.int64, c.amount) << c.name;
            EXPECT_EQ(cell->m_pattern.GetCode(), c.pattern ? c.pattern : m_doc->m_moneyPattern.GetCode()) << c.name;
            EXPECT_TRUE(cell->CheckAlign(2)) << c.name;
        }
        ++row;
    }
    EXPECT_FALSE(m_doc->SetCellCurrencyNoZero(20, 0, money(0)));
    EXPECT_EQ(Cell(0, 20), nullptr);
    EXPECT_TRUE(m_doc->SetCellCurrencyNoZero(20, 0, money(5)));
    EXPECT_EQ(Cell(0, 20)->m_value.cyVal.int64, 5);
    EXPECT_FALSE(m_doc->IsModified()); // filling cells does not mark the book
}

// The application's sum, quantity and price formats become number patterns: precision from
// bits 0-2, the delimiter from bits 3-4, grouping from bit 5.
TEST_F(SheetSettersTest, PatternsComeFromTheApplicationsFormats)
{
    const struct {
        DWORD code;
        DWORD word;
    } cases[] = {{98, 0x88200}, {0, 0x80000}, {0x0B, 0x81300}, {0x1F, 0x83700}};
    for (const auto& c : cases)
        EXPECT_EQ(SheetPatternFromFormat(c.code).GetCode(), c.word) << c.code;
}

TEST_F(SheetSettersTest, TextDateAndWrapSetters)
{
    m_doc->SetCellText(0, 0, QStringLiteral("123"));
    ASSERT_NE(Cell(0, 0), nullptr);
    EXPECT_EQ(Cell(0, 0)->m_value.vt, VT_BSTR); // a string, not a parsed number
    m_doc->SetCellTextAndTip(1, 2, QStringLiteral("текст"), QStringLiteral("подсказка"));
    EXPECT_EQ(Cell(2, 1)->GetText(), QStringLiteral("текст"));
    EXPECT_EQ(Cell(2, 1)->m_strTip, QStringLiteral("подсказка"));

    m_doc->SetCellDate(3, 0, COleDateTime(2026, 1, 31, 0, 0, 0));
    EXPECT_EQ(Cell(0, 3)->m_value.vt, VT_DATE);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    m_doc->SetCellDate(3, 0, null);
    EXPECT_EQ(Cell(0, 3)->m_value.vt, VT_EMPTY);

    const WORD before = page->GetCellGrow(QPoint(4, 4))->m_wFormat;
    m_doc->SetCellWrap(4, 4);
    EXPECT_TRUE(Cell(4, 4)->IsMultiline());
    m_doc->SetCellWrap(4, 4);
    EXPECT_EQ(Cell(4, 4)->m_wFormat, before);
}

// Alignment: the paragraph codes, the centre and right setters and the whole format word.
TEST_F(SheetSettersTest, AlignmentSetters)
{
    m_doc->SetCellCenter(0, 0);
    EXPECT_TRUE(Cell(0, 0)->CheckAlign(3));
    m_doc->SetCellRight(0, 1);
    EXPECT_TRUE(Cell(1, 0)->CheckAlign(2));
    EXPECT_TRUE(m_doc->IsModified());

    // Code 1 makes no cell; the others do.
    m_doc->SetParaFormat(QRect(0, 5, 2, 1), 1);
    EXPECT_EQ(Cell(0, 5), nullptr);
    m_doc->SetParaFormat(QRect(0, 5, 2, 1), 3);
    EXPECT_TRUE(Cell(1, 5)->CheckAlign(3));

    const struct {
        int horizontal, vertical;
        bool wrap;
        WORD word;
    } formats[] = {{1, 0, false, 0x01}, {2, 2, false, 0x0A}, {0, 1, true, 0x34}, {5, 5, false, 0}};
    for (const auto& f : formats) {
        m_doc->SetAlign(QRect(2, 2, 2, 2), f.horizontal, f.vertical, f.wrap);
        EXPECT_EQ(Cell(3, 3)->m_wFormat, f.word) << f.horizontal << " " << f.vertical << " " << f.wrap;
    }
}

// Font effects are only added; the text-effects setter also sets the size.
TEST_F(SheetSettersTest, FontSettersAddEffects)
{
    m_doc->SetCellBold(0, 0);
    m_doc->SetCellFontEffects(0, 0, 2);
    EXPECT_EQ(m_doc->GetCellFont(0, 0).dwEffects & 7, 3u);
    m_doc->SetCellFontEffects(0, 0, 4);
    EXPECT_EQ(m_doc->GetCellFont(0, 0).dwEffects & 7, 7u);

    m_doc->SetCellTextEffects(1, 1, 14, 2);
    EXPECT_EQ(m_doc->GetCellFont(1, 1).yHeight, 280);
    EXPECT_EQ(m_doc->GetCellFont(1, 1).dwEffects & 7, 2u);
}

// Colours: with undo one step holds the whole block; the standard colours by index; borders.
TEST_F(SheetSettersTest, ColourAndBorderSettersAndOneUndoStep)
{
    const QRect block(1, 1, 3, 2);
    m_doc->SetBkColor(block, 0x112233, false);
    m_doc->SetBkColor(block, 0x445566, true);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r)
            ASSERT_EQ(Cell(c, r)->GetBkColor(m_doc), 0x445566u);
    m_doc->m_undo.Undo(m_doc);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(Cell(c, r)->GetBkColor(m_doc), 0x112233u) << c << "," << r;
    EXPECT_FALSE(m_doc->m_undo.CanUndo());

    m_doc->SetTxtColor(block, 0x0000FF, false);
    EXPECT_EQ(Cell(3, 2)->GetTextColor(m_doc), 0x0000FFu);

    const COLORREF standard[] = {0xF0F0F0, 0xE0FFFF, 0xFFFFFF, 0xFFFFE0};
    for (int i = 0; i < 4; ++i) {
        m_doc->SetStdBkColor(QRect(0, 8, 1, 1), i);
        EXPECT_EQ(Cell(0, 8)->GetBkColor(m_doc), standard[i]) << i;
    }

    m_doc->SetBorder(QRect(5, 5, 1, 1), 0x1000000F);
    const CInterior* interior = m_doc->GetInterior(Cell(5, 5)->m_wInterior);
    ASSERT_NE(interior, nullptr);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(SheetSettersTest, JoinAndSplitCells)
{
    m_doc->JoinCells(QPoint(1, 1), QSize(2, 3));
    ASSERT_TRUE(Cell(1, 1)->IsMaster());
    EXPECT_EQ(Cell(1, 1)->MergeColumns(), 2);
    EXPECT_EQ(Cell(1, 1)->MergeRows(), 3);
    EXPECT_TRUE(Cell(2, 3)->IsCovered());
    // Only the block's first cell splits it.
    m_doc->SplitCells(2, 2);
    EXPECT_TRUE(Cell(1, 1)->IsMaster());
    m_doc->SplitCells(1, 1);
    EXPECT_FALSE(Cell(1, 1)->IsMaster());
    EXPECT_FALSE(Cell(2, 3)->IsCovered());
}

TEST_F(SheetSettersTest, HeaderTextsAndTheEventMap)
{
    const struct {
        int column;
        const char* text;
    } columns[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& c : columns)
        EXPECT_EQ(m_doc->TopHeaderText(c.column), QString::fromLatin1(c.text));
    EXPECT_EQ(m_doc->LeftHeaderText(0), QStringLiteral("1"));
    const DispatchMap* events = m_doc->GetEventMap();
    ASSERT_NE(events, nullptr);
    ASSERT_NE(events->findByName(QStringLiteral("OnPeriodClick")), nullptr);
    EXPECT_EQ(events->findByName(QStringLiteral("OnPeriodClick"))->dispid, kEvOnPeriodClick);
}

// The default hooks: a period click fires the book's event with the buttons.
TEST_F(SheetSettersTest, PeriodClickHookFiresTheEvent)
{
    m_doc->ReleaseEngine();
    m_doc->m_strScript =
        QStringLiteral("Dim Heard\r\nSub ShtBook_OnPeriodClick(Buttons)\r\n  Heard = Heard & Buttons\r\nEnd Sub\r\n");
    m_doc->OnRunScript(false, false);
    EXPECT_FALSE(m_doc->OnPeriodClickPrevious(1, QPoint()));
    m_doc->OnPeriodClick(2);
    m_doc->OnPeriodClick(1);
    EXPECT_EQ(Text(QStringLiteral("Heard")), QStringLiteral("21"));
}
