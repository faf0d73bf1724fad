// The sheet view under the mouse and the keys: what a point hits, drags that resize and select,
// moves of the current cell, scrolling, and the headers and band that show the selection.
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {

// A shown book of one page at 100 %, its view 600 x 400 pixels inside the window.
class SheetMouseTest : public SheetFrameTest {
protected:
    void Open(const QString& script = QString())
    {
        SheetFrameTest::Open(script);
        m_page = m_book->GetCurrentPage();
        m_frame->m_hWnd->resize(700, 520);
        QApplication::processEvents();
        m_viewport = static_cast<QAbstractScrollArea*>(m_view->Widget())->viewport();
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(m_viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(m_viewport, to);
        QTest::mouseRelease(m_viewport, Qt::LeftButton, {}, to);
    }
    QPoint CellCentre(int column, int row) const { return m_page->CellRect(QPoint(column, row)).center(); }

    CSheetPage* m_page = nullptr;
    QWidget* m_viewport = nullptr;
};

} // namespace

TEST_F(SheetMouseTest, HitTestFindsBordersHeadersAndCells)
{
    Open();
    // Column A spans 44..116 and row 1 spans 20..42 at 100 %.
    struct Case {
        QPoint at;
        int kind, index;
    } cases[] = {
        {{119, 10}, CSheetView::hitColumnBorder, 0}, // 3 right of A's border: still A's border
        {{114, 10}, CSheetView::hitColumnHeader, 0}, // 2 left of it: inside A
        {{120, 10}, CSheetView::hitColumnHeader, 1}, // 4 away: inside B
        {{113, 10}, CSheetView::hitColumnHeader, 0}, {{10, 45}, CSheetView::hitRowBorder, 0},
        {{10, 30}, CSheetView::hitRowHeader, 0},     {{10, 10}, CSheetView::hitCorner, -1},
        {{200, 200}, CSheetView::hitCells, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_view->HitTest(c.at), c.kind) << c.at.x() << "," << c.at.y();
        if (c.index >= 0) {
            EXPECT_EQ(m_view->m_nHitIndex, c.index) << c.at.x() << "," << c.at.y();
        }
    }
    // Past the last column the header zone hits nothing.
    m_page->m_nColumns = 2;
    EXPECT_EQ(m_view->HitTest({400, 10}), CSheetView::hitNothing);
}

TEST_F(SheetMouseTest, DraggingBordersResizesColumnsAndRows)
{
    Open();
    // One column: its old width plus the drag.
    Drag({116, 10}, {146, 10});
    EXPECT_EQ(m_page->ColWidth(0), 72 + 30);
    EXPECT_TRUE(m_page->m_setHandSized.count(0));

    // Whole columns B..C selected: dragging A's border sizes the selected ones, not A.
    const int b = m_page->ColumnX(1) + 20, c = m_page->ColumnX(2) + 20;
    Drag({b, 10}, {c, 10});
    ASSERT_EQ(m_page->m_nSelType, CSheetPage::selColumns);
    EXPECT_EQ(m_page->m_rcSel, QRect(1, 0, 2, m_page->m_nRows));
    Drag({146, 10}, {156, 10});
    EXPECT_EQ(m_page->ColWidth(0), 102);
    EXPECT_EQ(m_page->ColWidth(1), 112);
    EXPECT_EQ(m_page->ColWidth(2), 112);
    EXPECT_EQ(m_page->ColWidth(3), 72);

    // A row: the same downwards; rows are not marked as sized by hand.
    m_view->ClearSelection();
    Drag({10, 42}, {10, 30});
    EXPECT_EQ(m_page->RowHeight(0), 22 - 12);

    // A press and release in place changes nothing.
    Drag({10, 30 + 22}, {10, 30 + 22});
    EXPECT_EQ(m_page->RowHeight(1), 22);
}

// Each drag on a border and each double click that fits is one undo step of the sizes it
// changed; undoing it leaves the value typed before it alone.
TEST_F(SheetMouseTest, ResizesByMouseAreUndoneOneAtATime)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    m_page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("a rather long text for column A"));
    m_book->m_undo.RecordEditedCell(m_page, CSheetUndo::kCells, nullptr, 3, 3);
    m_page->GetCellGrow(QPoint(3, 3))->SetText(QStringLiteral("typed"));
    const auto undo = [&] { QTest::keyClick(m_view->Widget(), Qt::Key_Z, Qt::ControlModifier); };

    Drag({116, 10}, {146, 10});
    ASSERT_EQ(m_page->ColWidth(0), 102);
    Drag({10, 42}, {10, 60});
    ASSERT_EQ(m_page->RowHeight(0), 40);
    QTest::mouseDClick(m_viewport, Qt::LeftButton, {}, {m_page->ColumnX(1) - 1, 10});
    const int fitted = m_page->ColWidth(0);
    ASSERT_NE(fitted, 102);

    undo();
    EXPECT_EQ(m_page->ColWidth(0), 102);
    undo();
    EXPECT_EQ(m_page->RowHeight(0), 22);
    undo();
    EXPECT_EQ(m_page->ColWidth(0), 72);
    ASSERT_NE(m_page->GetCell(3, 3), nullptr);
    EXPECT_EQ(m_page->GetCell(3, 3)->GetText(), QStringLiteral("typed"));
    undo();
    EXPECT_EQ(m_page->GetCell(3, 3), nullptr);
}

TEST_F(SheetMouseTest, EscEndsASelectionDragButNotAResize)
{
    Open();
    QTest::mousePress(m_viewport, Qt::LeftButton, {}, {150, 10});
    EXPECT_TRUE(m_view->IsTracking());
    QTest::keyClick(m_view->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(m_view->IsTracking());
    QTest::mouseRelease(m_viewport, Qt::LeftButton, {}, {150, 10});

    QTest::mousePress(m_viewport, Qt::LeftButton, {}, {116, 10});
    QTest::keyClick(m_view->Widget(), Qt::Key_Escape);
    EXPECT_TRUE(m_view->IsTracking());
    QTest::mouseMove(m_viewport, {126, 10});
    QTest::mouseRelease(m_viewport, Qt::LeftButton, {}, {126, 10});
    EXPECT_FALSE(m_view->IsTracking());
    // Column B stayed selected: the drag sized it.
    EXPECT_EQ(m_page->ColWidth(1), 82);
}

TEST_F(SheetMouseTest, DragsSelectBlocksRowsAndTheSheet)
{
    Open();
    // C5:D6 merged; a drag from B4 to C5 takes the whole merged block.
    m_page->MergeCells(2, 4, 2, 2);
    Drag(CellCentre(1, 1), CellCentre(3, 3));
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selBlock);
    EXPECT_EQ(m_page->m_rcSel, QRect(1, 1, 3, 3));
    EXPECT_EQ(QPoint(m_page->m_nCurColumn, m_page->m_nCurRow), QPoint(1, 1));
    Drag(CellCentre(1, 3), CellCentre(2, 4));
    EXPECT_EQ(m_page->m_rcSel, QRect(1, 3, 3, 3));

    // A click alone leaves only the current cell.
    Drag(CellCentre(0, 0), CellCentre(0, 0));
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selCell);

    // Row headers 2..4, then the corner.
    Drag({10, m_page->RowY(1) + 5}, {10, m_page->RowY(3) + 5});
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selRows);
    EXPECT_EQ(m_page->m_rcSel, QRect(0, 1, m_page->m_nColumns, 3));
    Drag({10, 10}, {10, 10});
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selAll);
}

// The status pane of the selection's sum follows a drag, not only a move of the current cell.
TEST_F(SheetMouseTest, TheSumPaneFollowsADragSelection)
{
    Open();
    m_page->GetCellGrow(QPoint(0, 0))->SetCurrency(COleCurrency::FromInt64(12345000)); // 1 234.50
    m_page->GetCellGrow(QPoint(0, 1))->SetCurrency(COleCurrency::FromInt64(100000)); // 10.00
    m_page->GetCellGrow(QPoint(0, 2))->SetValue(COleVariant(LONG(7)));
    Drag(CellCentre(0, 0), CellCentre(0, 2));
    ASSERT_EQ(m_page->m_rcSel, QRect(0, 0, 1, 3));
    const QString sum = m_frame->PaneText(52205);
    EXPECT_EQ(sum, m_view->SelectionSumText());
    EXPECT_EQ(QString(sum.mid(7)).remove(QChar(0xA0)).remove(u' '), QStringLiteral("1244.50"));
    // A click on the header corner selects the sheet: the pane follows that too.
    m_page->GetCellGrow(QPoint(5, 9))->SetCurrency(COleCurrency::FromInt64(10000)); // 1.00
    Drag({10, 10}, {10, 10});
    ASSERT_EQ(m_page->m_nSelType, CSheetPage::selAll);
    EXPECT_EQ(QString(m_frame->PaneText(52205).mid(7)).remove(QChar(0xA0)).remove(u' '), QStringLiteral("1245.50"));
}

TEST_F(SheetMouseTest, ADragPastTheWindowScrollsAndSelectsOn)
{
    Open();
    QTest::mousePress(m_viewport, Qt::LeftButton, {}, CellCentre(0, 2));
    QTest::mouseMove(m_viewport, {m_viewport->width() + 20, CellCentre(0, 2).y()});
    EXPECT_EQ(m_page->m_nLeftColumn, 1);
    // The timer goes on scrolling while the mouse rests outside.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_page->m_nLeftColumn >= 3; }, 60000)) << m_page->m_nLeftColumn;
    QTest::mouseRelease(m_viewport, Qt::LeftButton, {}, {m_viewport->width() + 20, CellCentre(0, 2).y()});
    // Releasing the button stops the scrolling: no timer of the view runs, and the view stays.
    const QList<QTimer*> timers = m_view->Widget()->findChildren<QTimer*>();
    EXPECT_TRUE(std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); }));
    const int left = m_page->m_nLeftColumn;
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->m_nLeftColumn, left);
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selBlock);
    EXPECT_EQ(m_page->m_rcSel.left(), 0);
    EXPECT_GE(m_page->m_rcSel.width(), 8);
}

TEST_F(SheetMouseTest, KeysMoveAndExtend)
{
    Open();
    // Shift + arrows extend from the anchor; an arrow without Shift then clears.
    m_view->MoveCurrentCell(1, 1);
    m_view->OnKeyDown(Qt::Key_Shift, Qt::ShiftModifier);
    m_view->OnKeyDown(Qt::Key_Right, Qt::ShiftModifier);
    m_view->OnKeyDown(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(m_page->m_rcSel, QRect(1, 1, 2, 2));
    m_view->OnKeyDown(Qt::Key_Down);
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selCell);
    EXPECT_EQ(QPoint(m_page->m_nCurColumn, m_page->m_nCurRow), QPoint(2, 3));

    // Shift pressed and released alone: the next arrow still extends from the anchor.
    m_view->OnKeyDown(Qt::Key_Shift, Qt::ShiftModifier);
    m_view->OnKeyDown(Qt::Key_Left);
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selBlock);
    EXPECT_EQ(m_page->m_rcSel, QRect(1, 3, 2, 1));
    m_view->OnKeyDown(Qt::Key_Up); // a key without Shift ends it
    m_view->OnKeyDown(Qt::Key_Up);
    EXPECT_EQ(m_page->m_nSelType, CSheetPage::selCell);

    // Moving onto a covered cell makes its master current; Right steps over the merged span.
    m_page->MergeCells(4, 4, 3, 2);
    m_view->MoveCurrentCell(5, 5);
    EXPECT_EQ(QPoint(m_page->m_nCurColumn, m_page->m_nCurRow), QPoint(4, 4));
    m_view->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(m_page->m_nCurColumn, 7);
    // A covered cell whose master is gone is mended when it would become current.
    m_page->GetCellGrow(QPoint(9, 9))->SetMerge(false, 1, 1);
    m_view->MoveCurrentCell(9, 9);
    EXPECT_EQ(QPoint(m_page->m_nCurColumn, m_page->m_nCurRow), QPoint(9, 9));
    EXPECT_EQ(m_page->GetCell(9, 9)->m_wMerge, 0);

    // Hidden columns are stepped over; Home, End and Ctrl+Home.
    m_page->HideColumn(10);
    m_view->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(m_page->m_nCurColumn, 11);
    m_view->OnKeyDown(Qt::Key_End);
    EXPECT_EQ(m_page->m_nCurColumn, m_page->m_nColumns - 1);
    EXPECT_GT(m_page->m_nLeftColumn, 0); // brought into view
    m_view->OnKeyDown(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(QPoint(m_page->m_nCurColumn, m_page->m_nCurRow), QPoint(0, 0));
    EXPECT_EQ(m_page->m_nLeftColumn, 0);

    // From inside the fixed rows to below them the scrolled rows start again at the top.
    m_page->m_nFixedRows = 2;
    m_page->m_nTopRow = 30;
    m_view->MoveCurrentCell(0, 1);
    m_view->OnKeyDown(Qt::Key_Down);
    EXPECT_EQ(m_page->m_nCurRow, 2);
    EXPECT_EQ(m_page->m_nTopRow, 2);
    // Page Down moves by the rows that fit wholly, the fixed ones counted.
    const int rows = m_view->VisibleRowCount();
    EXPECT_EQ(rows, (m_viewport->height() - 20) / 22);
    m_view->OnKeyDown(Qt::Key_PageDown);
    EXPECT_EQ(m_page->m_nCurRow, 2 + rows);
}

TEST_F(SheetMouseTest, ScrollBarsCountPixelsOrColumnsAndScrollByOne)
{
    Open();
    QScrollBar* bar = static_cast<QAbstractScrollArea*>(m_view->Widget())->horizontalScrollBar();
    // 44 for the row headers and 444 columns of 72 less 12 make a total width of 32000: pixels.
    m_page->m_nColumns = 444;
    m_page->SetColWidth(443, 60, true);
    m_view->UpdateScrollBars();
    EXPECT_EQ(m_page->m_nTotalWidth, 32000);
    EXPECT_EQ(bar->minimum(), 44);
    m_page->SetColWidth(443, 61, true);
    m_view->UpdateScrollBars();
    EXPECT_EQ(bar->minimum(), 0); // one more: the bar counts columns
    EXPECT_EQ(bar->pageStep(), m_view->VisibleColumnCount());

    // Line right scrolls one column; the thumb picks the first column at or past its place.
    m_view->OnHScroll(CSheetView::SB_LINERIGHT);
    EXPECT_EQ(m_page->m_nLeftColumn, 1);
    EXPECT_EQ(bar->value(), 1);
    m_view->OnHScroll(CSheetView::SB_THUMBTRACK, 100);
    EXPECT_EQ(m_page->m_nLeftColumn, 100);
    m_view->OnHScroll(CSheetView::SB_PAGERIGHT);
    EXPECT_EQ(m_page->m_nLeftColumn, 100 + m_view->VisibleColumnCount());
    m_view->OnHScroll(CSheetView::SB_PAGELEFT);
    EXPECT_EQ(m_page->m_nLeftColumn, 100);

    // When the last column already shows, line right moves nothing, not even the bar.
    m_page->m_nColumns = 3;
    m_page->m_nLeftColumn = 0;
    m_view->UpdateScrollBars();
    bar->setValue(bar->minimum());
    m_view->OnHScroll(CSheetView::SB_LINERIGHT);
    EXPECT_EQ(m_page->m_nLeftColumn, 0);

    // The wheel scrolls one row per message, whatever its amount.
    QWheelEvent wheel(QPointF(100, 100), m_viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_viewport, &wheel);
    EXPECT_EQ(m_page->m_nTopRow, 1);
    QWheelEvent up(QPointF(100, 100), m_viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_viewport, &up);
    EXPECT_EQ(m_page->m_nTopRow, 0);
}

TEST_F(SheetMouseTest, RunModeClicksTellTheScript)
{
    Open(QStringLiteral(
        "Dim Log\r\n"
        "Sub Sheet1_OnClick()\r\n  Log = Log & \"click;\"\r\nEnd Sub\r\n"
        "Sub Sheet1_OnCellNavigate(Row, Column)\r\n  Log = Log & Row & \",\" & Column & \";\"\r\nEnd Sub\r\n"));
    m_page->GetCellGrow(QPoint(1, 2))->SetEditText(QStringLiteral("ссылка"), m_page);
    m_page->GetCell(1, 2)->SetHyperlink(true);
    Drag(CellCentre(0, 0), CellCentre(0, 0));
    Drag(CellCentre(1, 2), CellCentre(1, 2));
    COleVariant log;
    ASSERT_EQ(m_book->CalcFormula(QStringLiteral("Log"), log), S_OK);
    EXPECT_EQ(BstrToQString(log.bstrVal), QStringLiteral("click;click;3,2;"));

    // In edit mode neither event fires.
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    Drag(CellCentre(1, 2), CellCentre(1, 2));
    EXPECT_EQ(m_page->m_nCurRow, 2);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SheetMouseTest, GroupBandOpensAndClosesGroupsAndHeadersShowTheSelection)
{
    Open();
    // Rows 3..6 grouped: the band shows; a click on the group's mark closes it.
    m_page->GroupRows(2, 4, 0);
    m_book->UpdateAllViews(nullptr, kHintSizes);
    ASSERT_EQ(m_page->LeftAreaWidth(), 32 + 44);
    const QPoint mark(8, m_page->RowY(2) + 10);
    EXPECT_EQ(m_view->HitTest(mark), CSheetView::hitGroupButton);
    Drag(mark, mark);
    EXPECT_EQ(m_page->RowHeight(3), 0);
    EXPECT_EQ(m_page->RowHeight(5), 0);
    EXPECT_EQ(m_page->RowHeight(2), 22);
    // Level button 2 shows the first level's groups open again, button 1 closes them.
    Drag({20, 5}, {20, 5});
    EXPECT_EQ(m_page->RowHeight(4), 22);
    Drag({4, 5}, {4, 5});
    EXPECT_EQ(m_page->RowHeight(4), 0);

    // Headers: the corner is inverted with the whole sheet selected, a column's header with its
    // column; the picture of the band and headers is kept for a look.
    const auto grab = [&] { return m_viewport->grab().toImage(); };
    const QPoint corner(32 + 30, 6), header(m_page->ColumnX(1) + 6, 6);
    const QImage plain = grab();
    Drag({32 + 10, 10}, {32 + 10, 10});
    ASSERT_EQ(m_page->m_nSelType, CSheetPage::selAll);
    const QImage all = grab();
    EXPECT_NE(all.pixelColor(corner), plain.pixelColor(corner));
    EXPECT_EQ(all.pixelColor(header), plain.pixelColor(header));
    Drag(header, header);
    ASSERT_EQ(m_page->m_nSelType, CSheetPage::selColumns);
    const QImage column = grab();
    EXPECT_NE(column.pixelColor(header), plain.pixelColor(header));
    EXPECT_EQ(column.pixelColor(corner), plain.pixelColor(corner));
    column.save(Path(QStringLiteral("band.png")));
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        column.save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + QStringLiteral(".band.png"));
}
