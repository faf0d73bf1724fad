// The grid's layout: cell rectangles and hit tests with fixed and scrolled columns, sizes and
// their limits, the scroll bars' units, moving off disabled cells, records of several rows, and
// fitting column widths.
#include "base/grids/tests/gridfixture.h"

#include "platform/core/oleexception.h"

#include <QScrollBar>

// SampleGrid is declared in the global namespace, so its map has to stand outside the unnamed one.
// It must be defined once in the whole test program.
BEGIN_MESSAGE_MAP(SampleGrid, CGridControl2)
ON_CONTROL(GN_TEXTCHANGED, IDC_GRID_EDIT, OnTextChanged)
END_MESSAGE_MAP()

namespace {

class GridGeometryTest : public GridTest {};

TEST_F(GridGeometryTest, CellRectanglesAndHitTestsFollowFixedAndScrolledColumns)
{
    SampleGrid grid;
    // Every column gets a different width below, so a mix-up of columns shows as a wrong left edge
    // or width.
    grid.m_nFixedColumns = 1;
    Show(grid);
    grid.SetNewSize({8, 30});
    for (int c = 0; c < 8; ++c)
        grid.SetColumnWidth(c, 60 + c);
    const int lw = grid.m_nLeftHeaderWidth, h = grid.GetHeaderHeight(), rh = grid.m_nRowHeight;
    ASSERT_GT(lw, 0);
    ASSERT_GT(h, 0);

    EXPECT_EQ(grid.GetCellRect({0, 0}), QRect(lw + 1, h, 60, rh));
    // Cells start one pixel right of the left header, then the widths of columns 0 and 1 add up:
    // 60 + 61. Rows start right at the header's height, with no such pixel.
    EXPECT_EQ(grid.GetCellRect({2, 3}), QRect(lw + 1 + 60 + 61, h + 3 * rh, 62, rh));
    EXPECT_FALSE(grid.GetCellRect({8, 0}).isValid()); // outside the grid

    struct Case {
        QPoint point;
        QPoint cell;
    };
    const Case cases[] = {
        {{lw + 5, h + 2}, {0, 0}},
        {{lw + 60 + 5, h + 2 * rh + 1}, {1, 2}},
        {{lw + 30, 3}, {0, 0}}, // a caption off a divider hits the top visible row
        {{lw - 2, h + 1}, {-1, -1}}, // the left header is no cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.CellFromPoint(c.point), c.cell) << c.point.x() << "," << c.point.y();
    }
    // Right of the last column: the last column of that row.
    grid.SetNewSize({3, 30});
    EXPECT_EQ(grid.CellFromPoint({340, h + rh + 1}), QPoint(2, 1));
    // Below the last row: nothing.
    grid.SetNewSize({3, 2});
    EXPECT_EQ(grid.CellFromPoint({lw + 5, h + 3 * rh}), QPoint(-1, -1));

    // Scrolled: the fixed column stays, the scrolled ones start at the first column.
    grid.SetNewSize({8, 30});
    // With one fixed column scrolling starts at column 1, so two steps make column 3 the first
    // scrolled one. It then stands right after column 0, where column 1 was.
    grid.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    grid.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    ASSERT_EQ(grid.m_nFirstColumn, 3);
    EXPECT_EQ(grid.CellFromPoint({lw + 5, h + 1}), QPoint(0, 0));
    EXPECT_EQ(grid.CellFromPoint({lw + 60 + 5, h + 1}), QPoint(3, 0));
    // INT_MIN marks a column or row that is scrolled out. It is no coordinate: test for it before
    // calculating, as subtracting from it overflows.
    EXPECT_EQ(grid.GetColumnLeft(1), INT_MIN);
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(grid.CellFromPoint({lw + 5, h + 1}), QPoint(0, 1));
    EXPECT_EQ(grid.GetRowTop(0), INT_MIN);
}

TEST_F(GridGeometryTest, NewSizesAreClampedToTheGridsLimits)
{
    SampleGrid grid;
    Show(grid);
    // At least one column is kept, but no rows are allowed. There is then no cell to edit and the
    // editor is empty.
    grid.SetNewSize({0, 0});
    EXPECT_EQ(grid.m_sizeGrid.cx, 1);
    EXPECT_EQ(grid.m_sizeGrid.cy, 0);
    EXPECT_EQ(grid.m_arrColumnWidths.size(), 1u);
    EXPECT_TRUE(Edit(grid)->text().isEmpty());

    grid.SetNewSize({300, 40000});
    EXPECT_EQ(grid.m_sizeGrid.cx, 256);
    EXPECT_EQ(grid.m_sizeGrid.cy, 32767);
    EXPECT_EQ(grid.m_arrColumnWidths.size(), 256u);

    // The current cell stays inside a shrinking grid.
    grid.MoveEditTo({200, 30000}, true);
    // Column 200 and row 30000 are brought back to the last cell, column 4 and row 3.
    grid.SetNewSize({5, 4});
    EXPECT_EQ(grid.m_ptEdit, QPoint(4, 3));

    // Column indexes outside 0 to 4 throw here, whereas sizes out of range are clamped.
    EXPECT_THROW(grid.GetColumnWidth(5), COleException);
    EXPECT_THROW(grid.SetColumnWidth(-1, 10), COleException);
    // Both calls return the new count, not the new index: 4 rows become 5 and 5 columns become 6.
    // The added column has index 5, which threw above, and the default width of 50.
    EXPECT_EQ(grid.AppendRow(), 5);
    EXPECT_EQ(grid.AppendColumn(), 6);
    EXPECT_EQ(grid.GetColumnWidth(5), 50);
}

TEST_F(GridGeometryTest, VerticalBarCountsPixelsUpTo200RowsAndRowsAbove)
{
    SampleGrid grid;
    Show(grid);
    // 200 is the last row count at which the bar works in pixels, header included. One row more
    // switches range, page and position to rows.
    grid.SetNewSize({3, 200});
    const GridScrollInfo pixels = grid.GetScrollInfo(true);
    EXPECT_EQ(pixels.nMax, 200 * grid.m_nRowHeight + grid.GetHeaderHeight());
    EXPECT_EQ(pixels.nPage, grid.GetClientRect().height());

    grid.SetNewSize({3, 201});
    const GridScrollInfo rows = grid.GetScrollInfo(true);
    EXPECT_EQ(rows.nMax, 201);
    EXPECT_EQ(rows.nPage, grid.GetClientRect().height() / grid.m_nRowHeight);

    // A resized window gets a page of its new height.
    grid.ScrollArea()->resize(grid.ScrollArea()->width(), grid.ScrollArea()->height() - 60);
    EXPECT_EQ(grid.GetScrollInfo(true).nPage, grid.GetClientRect().height() / grid.m_nRowHeight);

    grid.SendMessage(WM_VSCROLL, SB_BOTTOM);
    // Whole rows that fit under the header. The page size above divides the full client height,
    // header included, so the two numbers can differ.
    const int fit = (grid.GetClientRect().height() - grid.GetHeaderHeight()) / grid.m_nRowHeight;
    EXPECT_EQ(grid.m_nTopRow, 201 - fit);
    EXPECT_EQ(grid.GetScrollInfo(true).nPos, 201 - fit);
    // The position travels in the high word of wParam and is a row number here, as the grid has
    // more than 200 rows.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 17));
    EXPECT_EQ(grid.m_nTopRow, 17);
    grid.SendMessage(WM_VSCROLL, SB_PAGEUP);
    // A page up moves by the bar's page and stops at row 0.
    EXPECT_EQ(grid.m_nTopRow, std::max(0, 17 - grid.GetClientRect().height() / grid.m_nRowHeight));
}

TEST_F(GridGeometryTest, LineDownWithEveryRowVisibleChangesNothing)
{
    SampleGrid grid;
    Show(grid);
    // Three rows fit in the window, so neither a line nor a page down may move the top row.
    grid.SetNewSize({3, 3});
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(grid.m_nTopRow, 0);
    grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(grid.m_nTopRow, 0);
}

TEST_F(GridGeometryTest, FitPosLeavesDisabledCellsInItsDirection)
{
    SampleGrid grid;
    // With labels as the default, the four cells set below are the only enabled ones. The grid is
    // not shown: FitPos works without a window.
    grid.m_defaultType = gctLabel;
    grid.SetKind(5, 5, gctEditor);
    grid.SetKind(0, 0, gctEditor);
    grid.SetKind(12, 0, gctEditor);
    grid.SetKind(19, 19, gctEditor);
    grid.SetNewSize({20, 20});

    struct Case {
        QPoint from;
        CGridControl::FitDireciton direction;
        QPoint to;
        bool found;
    };
    // A failed search sets the point to (-1, -1) and does not leave it where it was. From {10, 10}
    // the cell {5, 5} is not found, though it is just five columns and five rows away; from {19,
    // 10} the cell nine rows below still is.
    const Case cases[] = {
        {{5, 5}, CGridControl::fdLeft, {5, 5}, true}, // an enabled cell stays
        {{9, 5}, CGridControl::fdLeft, {5, 5}, true},
        {{1, 5}, CGridControl::fdRight, {5, 5}, true},
        {{5, 9}, CGridControl::fdUp, {5, 5}, true},
        {{5, 0}, CGridControl::fdDown, {5, 5}, true},
        {{4, 7}, CGridControl::fdLeft, {-1, -1}, false},
        {{8, 5}, CGridControl::fdNearest, {5, 5}, true},
        {{3, 0}, CGridControl::fdNearest, {0, 0}, true},
        {{2, 0}, CGridControl::fdNearest, {0, 0}, true}, // two left before ten right
        {{10, 10}, CGridControl::fdNearest, {-1, -1}, false}, // nine rings find nothing
        {{19, 10}, CGridControl::fdNearest, {19, 19}, true}, // the search reaches the last row
    };
    for (const Case& c : cases) {
        // FitPos writes its answer into the argument, so it gets a copy of the start.
        QPoint pt = c.from;
        EXPECT_EQ(grid.FitPos(pt, c.direction), c.found) << c.from.x() << "," << c.from.y();
        EXPECT_EQ(pt, c.to) << c.from.x() << "," << c.from.y();
    }
    // A column of width 0 disables its cells.
    grid.SetColumnWidth(5, 0);
    // The cell is still of kind gctEditor, so it is the width that disables it.
    EXPECT_TRUE(grid.IsCellDisabled({5, 5}));
}

TEST_F(GridGeometryTest, RecordsOfTwoRowsAreNumberedAndSelectedTogether)
{
    SampleGrid grid;
    grid.m_nRowsPerRecord = 2;
    Show(grid);
    grid.SetNewSize({3, 10});
    const int h = grid.GetHeaderHeight(), rh = grid.m_nRowHeight;
    // Row 3 belongs to record 3 / 2 = 1; the point lies in the left header, where x is 2.
    EXPECT_EQ(grid.RecordFromPoint({2, h + 3 * rh + 1}), 1);
    // The selection counts records, not rows: ten rows make records 0 to 4. While a record is
    // selected the editor is hidden.
    grid.SetRowSelection(4);
    EXPECT_EQ(grid.m_rcRowSelection.top, 4);
    EXPECT_EQ(grid.m_rcRowSelection.bottom, 4);
    EXPECT_FALSE(Edit(grid)->isVisible());
    grid.SetRowSelection(99); // clamped to the last record
    EXPECT_EQ(grid.m_rcRowSelection.top, 4);
    grid.ClearRowSelection(true);
    // -1 means that no record is selected; the editor is then shown again.
    EXPECT_EQ(grid.m_rcRowSelection.top, -1);
    EXPECT_TRUE(Edit(grid)->isVisible());
}

TEST_F(GridGeometryTest, EditorParksOffScreenAndEnsureVisibleBringsItBack)
{
    SampleGrid grid;
    Show(grid);
    grid.SetNewSize({3, 100});
    grid.MoveEditTo({1, 2}, true);
    for (int i = 0; i < 10; ++i)
        grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // Scrolling leaves the current cell at row 2, now above the window.
    ASSERT_EQ(grid.m_nTopRow, 10);
    EXPECT_EQ(Edit(grid)->geometry().x(), -1000);

    // The answer is 0 although the grid scrolls up to row 2, so 0 does not mean that nothing
    // moved.
    EXPECT_EQ(grid.SendMessage(WM_GRID_ENSUREVISIBLE), 0);
    EXPECT_EQ(grid.m_nTopRow, 2);

    // A cell below the window: the grid scrolls and answers 1.
    grid.MoveEditTo({1, 60}, true);
    EXPECT_EQ(grid.SendMessage(WM_GRID_ENSUREVISIBLE), 1);
    EXPECT_TRUE(grid.GetClientRect().contains(grid.GetCellRect({1, 60})));
    // The cell is in view by now, so a second request has nothing to do.
    EXPECT_EQ(grid.SendMessage(WM_GRID_ENSUREVISIBLE), 0);
}

TEST_F(GridGeometryTest, ColumnsFitTheirWidestTextOrCaption)
{
    SampleGrid grid;
    Show(grid);
    grid.SetNewSize({3, 3});
    const QString longText = QStringLiteral("Длинный текст ячейки");
    grid.SetCellText({0, 1}, longText);
    grid.SetCellText({0, 2}, QStringLiteral("к"));
    // Measured with the grid's own font, so the expected widths hold whatever font the machine
    // has.
    const int textWidth = GridTextWidth(grid.GetGridFont(), longText);

    grid.FitColumnWidth(0);
    // The widest text counts, not the last: row 2 holds a single letter. 8 pixels are added to it.
    EXPECT_EQ(grid.GetColumnWidth(0), textWidth + 8);
    grid.FitColumnWidth(1); // no text: the width stays
    EXPECT_EQ(grid.GetColumnWidth(1), 50);

    grid.m_captions[1] = QStringLiteral("Сумма в валюте");
    grid.FitColumnWidthByHeader(1);
    EXPECT_EQ(grid.GetColumnWidth(1), GridTextWidth(grid.GetGridFont(), grid.m_captions[1]) + 8);

    grid.SetCellText({2, 0}, QStringLiteral("x"));
    grid.m_captions[2] = QStringLiteral("Наименование товара");
    // The wider of caption and contents wins, here the caption over a single x, and this way of
    // fitting adds 4 pixels more than the other two.
    grid.FitColumnWidthByHeaderOrContents(2);
    EXPECT_EQ(grid.GetColumnWidth(2), GridTextWidth(grid.GetGridFont(), grid.m_captions[2]) + 8 + 4);

    // The style stops the fitting by a double click on the divider, which would widen column 0 to
    // its long text. SetColumnWidth still works, as the 20 shows.
    grid.m_nGridStyle |= GS_NOCOLUMNSIZING;
    grid.SetColumnWidth(0, 20);
    grid.OnDblClickHeaderDivider(0);
    EXPECT_EQ(grid.GetColumnWidth(0), 20);
}

TEST_F(GridGeometryTest, TextGridKeepsCellsOutsideItsSize)
{
    // The plain class is used because SampleGrid would make its cells editor cells.
    CGridControl2 grid;
    Show(grid);
    grid.SetNewSize({2, 2});
    // The cell lies outside the 2 x 2 grid; its text is kept by position and appears once the grid
    // has grown over it.
    grid.SetCellText({5, 7}, QStringLiteral("далеко"));
    grid.SetNewSize({10, 10});
    EXPECT_EQ(grid.GetCellText({5, 7}), QStringLiteral("далеко"));
    EXPECT_EQ(grid.GetCellText({1, 1}), QString());
    // Every cell is a label: no cell can become current.
    EXPECT_TRUE(grid.IsCellDisabled({5, 7}));
    EXPECT_EQ(grid.m_ptEdit, QPoint(-1, -1));
}

} // namespace
