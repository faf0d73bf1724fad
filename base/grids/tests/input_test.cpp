// The grid under the user's keys and mouse: moving between cells, committing and restoring the
// editor's text, scrolling with the current cell, clicks on cells and headers, resizing columns
// and selecting records.
#include "base/grids/tests/gridfixture.h"

#include <QDialog>
#include <QScrollBar>

namespace {

// Each test starts on a shown grid of 6 columns and 40 rows whose cells hold "column:row", so the
// text in the editor tells which cell it was loaded from. Cell (2, 5), for example, holds "2:5".
class GridInputTest : public GridTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since Show below relies on the fixture.
        GridTest::SetUp();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 6; ++c)
                m_grid.SetCellText({c, r}, QStringLiteral("%1:%2").arg(c).arg(r));
        m_grid.SetNewSize({6, 40});
        Show(m_grid);
    }
    SampleGrid m_grid;
};

TEST_F(GridInputTest, ArrowKeysSkipDisabledCellsAndStopAtTheEdges)
{
    // With column 1 a label, column 2 of zero width and columns 3 to 5 labels, (0, 0) is the one
    // cell in row 0 that can become current.
    m_grid.SetKind(1, 0, gctLabel);
    m_grid.SetColumnWidth(2, 0);
    m_grid.SetKind(0, 1, gctLabel);
    for (int c = 3; c < 6; ++c)
        m_grid.SetKind(c, 0, gctLabel);
    m_grid.MoveEditTo({0, 0}, true);
    ASSERT_TRUE(Edit(m_grid)->hasFocus());

    struct Step {
        Qt::Key key;
        QPoint to;
    };
    // The steps form one path: each starts in the cell where the step before it ended, so changing
    // one changes the meaning of those after it.
    const Step steps[] = {
        {Qt::Key_Right, {0, 0}}, // every cell to the right is disabled: stay
        {Qt::Key_Down, {0, 2}}, // (0, 1) is a label
        {Qt::Key_Right, {1, 2}}, {Qt::Key_Right, {3, 2}}, // column 2 has width 0
        {Qt::Key_End, {5, 2}},   {Qt::Key_Home, {0, 2}},
        {Qt::Key_Up, {0, 0}},    {Qt::Key_Up, {0, 0}}, // row 0: nothing above
        {Qt::Key_Left, {0, 0}},
    };
    for (const Step& s : steps) {
        Key(m_grid, s.key);
        EXPECT_EQ(m_grid.m_ptEdit, s.to) << "key " << s.key;
        // The editor has to carry the text of the cell it moved to, also after a key that leaves
        // the current cell where it was.
        EXPECT_EQ(Edit(m_grid)->text(), m_grid.GetCellText(s.to));
    }
}

TEST_F(GridInputTest, EnterCommitsEscRestoresAndEnterCanMoveRight)
{
    m_grid.MoveEditTo({1, 1}, true);
    Type(m_grid, QStringLiteral("Новое"));
    // Without GS_ENTERMOVESRIGHT, Return stores the text and stays in the cell. Clearing the
    // modified flag marks the text as already committed.
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(m_grid.GetCellText({1, 1}), QStringLiteral("Новое"));
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(1, 1));
    EXPECT_FALSE(Edit(m_grid)->isModified());

    Type(m_grid, QStringLiteral("забыть"));
    // Escape takes back only what was typed since the last commit, so the cell returns to the text
    // stored by Return and not to its first text "1:1".
    Key(m_grid, Qt::Key_Escape);
    EXPECT_EQ(m_grid.GetCellText({1, 1}), QStringLiteral("Новое"));
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("Новое"));

    // Moving away commits too.
    Type(m_grid, QStringLiteral("x"));
    Key(m_grid, Qt::Key_Down);
    EXPECT_EQ(m_grid.GetCellText({1, 1}), QStringLiteral("x"));

    // The Down key above left (1, 2) current, so "y" is stored there and Return then goes one
    // column right, to (2, 2).
    m_grid.m_nGridStyle |= GS_ENTERMOVESRIGHT;
    Type(m_grid, QStringLiteral("y"));
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(m_grid.GetCellText({1, 2}), QStringLiteral("y"));
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 2));
}

TEST_F(GridInputTest, LeftAndRightMoveTheCaretUntilTheTextEnds)
{
    m_grid.MoveEditTo({1, 1}, true);
    QLineEdit* edit = Edit(m_grid);
    // The text "1:1" has three characters. From caret position 1, Right only moves the caret to 2;
    // from the end, position 3, it leaves for the next cell.
    edit->setCursorPosition(1);
    Key(m_grid, Qt::Key_Right);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(1, 1));
    EXPECT_EQ(edit->cursorPosition(), 2);
    edit->setCursorPosition(int(edit->text().size()));
    Key(m_grid, Qt::Key_Right);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 1));
    // Leaving to the left needs the caret at position 0: the first Left moves it from 1 to 0, the
    // second changes the cell.
    Edit(m_grid)->setCursorPosition(1);
    Key(m_grid, Qt::Key_Left);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 1));
    Key(m_grid, Qt::Key_Left);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(1, 1));
}

TEST_F(GridInputTest, MovingPastTheWindowScrollsWithTheCurrentCell)
{
    // The number of whole rows below the header; integer division drops a row that is cut off at
    // the bottom. The page steps below need 2 * fit - 1 to be at most 39, the last row.
    const int fit = (m_grid.GetClientRect().height() - m_grid.GetHeaderHeight()) / m_grid.m_nRowHeight;
    // Row fit - 1 is the last one wholly visible while the top row is 0, so one Down must scroll
    // by exactly one row.
    m_grid.MoveEditTo({0, fit - 1}, true);
    Key(m_grid, Qt::Key_Down);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(0, fit));
    EXPECT_EQ(m_grid.m_nTopRow, 1);
    EXPECT_TRUE(m_grid.GetClientRect().contains(Edit(m_grid)->geometry()));

    // A page is fit - 1 rows. If 10 rows fit, Page Down goes from row 10 to row 19 and Page Up
    // returns to row 10.
    Key(m_grid, Qt::Key_PageDown);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(0, fit + fit - 1));
    EXPECT_TRUE(m_grid.GetClientRect().contains(Edit(m_grid)->geometry()));
    // A scroll area left with updates disabled would stop repainting, so they must be on again
    // once the move is done.
    EXPECT_TRUE(m_grid.ScrollArea()->updatesEnabled());
    Key(m_grid, Qt::Key_PageUp);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(0, fit));

    // Columns: Right scrolls a column that ends outside the window into view.
    m_grid.SetColumnWidth(4, 200);
    // The widened column 4 lies between the start and column 5, so End can show column 5 whole
    // only by moving the first visible column on from 0.
    m_grid.MoveEditTo({3, 1}, true);
    Key(m_grid, Qt::Key_End);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(5, 1));
    EXPECT_GT(m_grid.m_nFirstColumn, 0);
    EXPECT_TRUE(m_grid.GetClientRect().contains(Edit(m_grid)->geometry()));
    Key(m_grid, Qt::Key_Home);
    EXPECT_EQ(m_grid.m_nFirstColumn, 0);
}

TEST_F(GridInputTest, ClicksMakeCellsCurrent)
{
    const int h = m_grid.GetHeaderHeight(), rh = m_grid.m_nRowHeight;
    Click(m_grid, Centre(m_grid, {2, 3}));
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 3));
    EXPECT_TRUE(Edit(m_grid)->hasFocus());

    // Right of the last column: the last column of that row.
    m_grid.SetNewSize({3, 40});
    // The point is 3 pixels inside the right edge and 2 pixels into row 4, beyond the three
    // remaining columns, so the nearest cell is (2, 4).
    Click(m_grid, {m_grid.GetClientRect().width() - 3, h + 4 * rh + 2});
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 4));

    // A caption away from a divider: the column's top visible row.
    m_grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // One line down made row 1 the top row, so a click in the middle of the caption of column 1
    // selects (1, 1) and not (1, 0).
    Click(m_grid, {Centre(m_grid, {1, 1}).x(), h / 2});
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(1, 1));

    Click(m_grid, Centre(m_grid, {0, 2}), Qt::RightButton);
    EXPECT_EQ(m_grid.m_rightClicks, 1);
    QTest::mouseDClick(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, Centre(m_grid, {0, 2}));
    EXPECT_GE(m_grid.m_doubleClicks, 1);
}

TEST_F(GridInputTest, DraggingADividerResizesTheColumn)
{
    const int h = m_grid.GetHeaderHeight();
    const int divider = m_grid.GetColumnLeft(1) + m_grid.GetColumnWidth(1);
    // Drags along the middle of the header. The pointer is moved onto the start point before the
    // press, as m_nDividerColumn follows mouse moves, and pending events are run before the caller
    // reads the width.
    auto drag = [&](int from, int to) {
        QTest::mouseMove(m_grid.Viewport(), {from, h / 2});
        QTest::mousePress(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {from, h / 2});
        QTest::mouseMove(m_grid.Viewport(), {to, h / 2});
        QTest::mouseRelease(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {to, h / 2});
        QApplication::processEvents();
    };
    drag(divider, divider + 30);
    // The column was 50 pixels wide, and the drag of 30 pixels to the right adds to that.
    EXPECT_EQ(m_grid.GetColumnWidth(1), 80);
    // Past the left edge: refused, the width stays.
    const int wide = m_grid.GetColumnLeft(1) + 80;
    // The new width is the pointer's distance from the column's left edge, which would be -10
    // here.
    drag(wide, m_grid.GetColumnLeft(1) - 10);
    EXPECT_EQ(m_grid.GetColumnWidth(1), 80);
    // Exactly to the left edge: width 0, the column's cells are disabled.
    drag(wide, m_grid.GetColumnLeft(1));
    EXPECT_EQ(m_grid.GetColumnWidth(1), 0);
    EXPECT_TRUE(m_grid.IsCellDisabled({1, 0}));

    // A double click on a divider fits the column to its texts.
    const int d0 = m_grid.GetColumnLeft(0) + m_grid.GetColumnWidth(0);
    QTest::mouseMove(m_grid.Viewport(), {d0, h / 2});
    // The message is sent straight to the grid, with x and y packed into its last argument.
    m_grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(d0, h / 2));
    // Column 0 holds "0:0" to "0:39", and "0:10" stands for its longest texts, four characters
    // each. The 8 is the extra width in pixels around the text.
    EXPECT_EQ(m_grid.GetColumnWidth(0), GridTextWidth(m_grid.GetGridFont(), QStringLiteral("0:10")) + 8);

    // Without sizing no divider is offered.
    m_grid.m_nGridStyle |= GS_NOCOLUMNSIZING;
    QTest::mouseMove(m_grid.Viewport(), {d0 + 1, h / 2});
    EXPECT_EQ(m_grid.m_nDividerColumn, -1);
}

// A right press during a divider drag ends the drag where it is and opens no menu; keys typed
// meanwhile are dropped, and the next left release starts nothing.
TEST_F(GridInputTest, ARightPressEndsADividerDragWithoutTheMenu)
{
    const int h = m_grid.GetHeaderHeight();
    const int divider = m_grid.GetColumnLeft(1) + m_grid.GetColumnWidth(1);
    const int width = m_grid.GetColumnWidth(1);
    const QPoint edit = m_grid.m_ptEdit;
    QTest::mouseMove(m_grid.Viewport(), {divider, h / 2});
    QTest::mousePress(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {divider, h / 2});
    QTest::mouseMove(m_grid.Viewport(), {divider + 20, h / 2});
    // The key goes to the viewport's parent widget while the left button is still down.
    QTest::keyClick(m_grid.Viewport()->parentWidget(), Qt::Key_Down);
    EXPECT_EQ(m_grid.m_ptEdit, edit) << "keys wait while the divider is dragged";
    QTest::mousePress(m_grid.Viewport(), Qt::RightButton, Qt::NoModifier, {divider + 20, h / 2});
    EXPECT_EQ(m_grid.m_rightClicks, 0);
    // The width comes from the last move, 20 pixels to the right, which the right press makes
    // final.
    EXPECT_EQ(m_grid.GetColumnWidth(1), width + 20);
    // The release is 20 pixels further on; had the drag still been active, the column would have
    // become width + 40.
    QTest::mouseRelease(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {divider + 40, h / 2});
    QApplication::processEvents();
    EXPECT_EQ(m_grid.GetColumnWidth(1), width + 20);
}

TEST_F(GridInputTest, LeftHeaderSelectsRecordsUntilTheNextClick)
{
    const int h = m_grid.GetHeaderHeight(), rh = m_grid.m_nRowHeight;
    const int x = m_grid.m_nLeftHeaderWidth / 2;
    // The press falls 2 pixels into row 1 and the release 2 pixels into row 3. Both ends belong to
    // the selection, which therefore runs from 1 to 3, and the editor is hidden while it lasts.
    QTest::mousePress(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {x, h + rh + 2});
    QTest::mouseMove(m_grid.Viewport(), {x, h + 3 * rh + 2});
    QTest::mouseRelease(m_grid.Viewport(), Qt::LeftButton, Qt::NoModifier, {x, h + 3 * rh + 2});
    QApplication::processEvents();
    EXPECT_EQ(m_grid.m_rcRowSelection.top, 1);
    EXPECT_EQ(m_grid.m_rcRowSelection.bottom, 3);
    EXPECT_FALSE(Edit(m_grid)->isVisible());

    Click(m_grid, Centre(m_grid, {2, 5}));
    // Posted messages are run before the checks, so work the click has queued is finished. A top
    // of -1 means that no rows are selected.
    AfxPumpPostedMessages();
    QApplication::processEvents();
    EXPECT_EQ(m_grid.m_rcRowSelection.top, -1);
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 5));
    EXPECT_TRUE(Edit(m_grid)->isVisible());

    m_grid.m_nGridStyle |= GS_NOROWSELECT;
    // The same spot on the left header that began a selection above must now leave it empty.
    Click(m_grid, {x, h + rh + 2});
    EXPECT_EQ(m_grid.m_rcRowSelection.top, -1);
}

TEST_F(GridInputTest, CtrlKeypadPlusOnTheGridFitsEveryColumn)
{
    QTest::keyClick(m_grid.ScrollArea(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    const int expected = GridTextWidth(m_grid.GetGridFont(), QStringLiteral("0:10")) + 8;
    EXPECT_EQ(m_grid.GetColumnWidth(0), expected);
    // Column 5 is measured with its own text, as the digit before the colon may differ in width.
    // The first and the last column stand for the whole grid.
    EXPECT_EQ(m_grid.GetColumnWidth(5), GridTextWidth(m_grid.GetGridFont(), QStringLiteral("5:10")) + 8);
}

} // namespace

namespace {

TEST_F(GridTest, TabLeavesAGridInADialogForTheNextControl)
{
    QDialog dialog;
    // Qt's default tab order follows the order in which the children are created, so the grid must
    // be created after this edit and before the next one. Being declared after the dialog, the
    // controls are also destroyed before it, and the dialog never deletes an object on the stack.
    QLineEdit before(&dialog);
    SampleGrid grid;
    grid.SetNewSize({3, 3});
    ASSERT_TRUE(grid.Create(&dialog, 1001, QRect(0, 30, 300, 150)));
    QLineEdit after(&dialog);
    after.move(0, 200);
    dialog.resize(320, 240);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Keyboard focus takes effect only in an active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Focus given to the scroll area is handed on to the editor, which is where the Tab key then
    // arrives.
    grid.ScrollArea()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Edit(grid)->hasFocus());

    Key(grid, Qt::Key_Tab);
    // The focus is checked only after the posted messages have run.
    AfxPumpPostedMessages();
    EXPECT_TRUE(after.hasFocus());

    grid.ScrollArea()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Edit(grid)->hasFocus());
    // Qt reports Shift+Tab as its own key, Key_Backtab, together with the Shift modifier.
    Key(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    AfxPumpPostedMessages();
    EXPECT_TRUE(before.hasFocus());
}

} // namespace
