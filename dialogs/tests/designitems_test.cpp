// Items as the designer user meets them: a damaged grid step, the tab strip's headers, pages and
// menus, and how the kinds look and edit in place.
#include "dialogs/tests/designertesting.h"

#include "base/ui/lookfeel.h"
#include "dialogs/designer/captionedit.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/items/griditem.h"
#include "dialogs/items/listviewitem.h"
#include "dialogs/items/meteritem.h"
#include "dialogs/items/olecolor.h"
#include "dialogs/items/pictureitem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/items/tabitem.h"
#include "platform/com/olepicture.h"
#include "platform/ui/resources.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QTest>

namespace {

// A dialog file whose grid steps lie outside 1-20 opens with the nearest allowed steps, and a
// copy pasted over its original still moves off it (a step of 0 pasted for ever).
TEST_F(DesignerTest, ADamagedGridStepOpensInRangeAndAPasteStillMoves)
{
    struct Case {
        QSize stored, read;
    };
    const QString file = dir.filePath(QStringLiteral("grid.zdg"));
    for (const Case& c : {Case{{0, 0}, {1, 1}}, Case{{100, -3}, {20, 1}}}) {
        SCOPED_TRACE(c.stored.width());
        doc->m_sizeGrid = c.stored;
        doc->SetPathName(file, FALSE);
        command(ID_FILE_SAVE);
        extGetDialogManager()->Cleanup();
        doc = extGetDialogManager()->OpenDialog(file, 1);
        ASSERT_TRUE(doc);
        view = dynamic_cast<CDialogView*>(doc->GetFirstView());
        frame = dynamic_cast<CDialogFrame*>(view->GetParentFrame());
        ASSERT_EQ(doc->m_sizeGrid, c.read);
        CDialogItem* original = doc->m_items.front();
        view->SelectItem(original, false);
        command(ID_EDIT_COPY);
        command(ID_EDIT_PASTE);
        DlgRect moved = original->m_rect;
        moved.offset(c.read.width(), c.read.height());
        EXPECT_EQ(doc->m_items.back()->m_rect, moved);
    }
}

class TabStripDesign : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        tabs = dynamic_cast<CDlgTab*>(add(kindTab, {5, 30, 180, 95}, QStringLiteral("tabs")));
        ASSERT_TRUE(tabs);
        view->SelectItem(nullptr, false);
    }
    // The middle of a page's header, in the view's pixels, as the user sees it drawn.
    QPoint header(int page)
    {
        view->Redraw();
        QPixmap shot(view->Canvas()->size());
        view->Canvas()->render(&shot);
        const CDlgTabPage& p = tabs->m_pages.at(size_t(page));
        return view->DialogToClient(tabs->m_rect).topLeft() + p.m_rectPixels.center();
    }
    // The entries of the context menu at a point, choosing `choose` when it is there.
    QStringList rightClick(QPoint at, UINT choose = 0)
    {
        QStringList shown;
        const PopupMenuHook previous = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                shown << QString::number(AfxActionId(a));
                if (choose && AfxActionId(a) == choose)
                    chosen = a;
            }
            return chosen;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->Canvas()->mapToGlobal(at));
        QApplication::sendEvent(view->Canvas(), &event);
        AfxSetPopupMenuHook(previous);
        return shown;
    }
    CDlgTab* tabs = nullptr;
};

// A click on a header designs that page: an edit drawn on page 2 is neither drawn nor hit once
// page 1 is clicked, and comes back with page 2.
TEST_F(TabStripDesign, AClickOnAHeaderChangesTheDesignedPage)
{
    click(header(1));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{tabs});
    EXPECT_EQ(tabs->m_nCurPage, 1);
    CDialogTool::SetCurrentKind(kindEdit);
    drag(px(20, 50), px(80, 62));
    CDialogItem* edit = view->GetFirstSelected();
    ASSERT_NE(edit, tabs);
    EXPECT_EQ(edit->m_strParentTab, QStringLiteral("tabs:2"));

    click(header(0));
    EXPECT_EQ(tabs->m_nCurPage, 0);
    EXPECT_TRUE(edit->m_dwItemFlags & IF_PAGE_HIDDEN);
    click(px(30, 55));
    EXPECT_TRUE(view->Selection().empty()) << "a hidden item is not hit";
    click(header(1));
    EXPECT_FALSE(edit->m_dwItemFlags & IF_PAGE_HIDDEN);
    click(px(30, 55));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{edit});
}

// The strip is hit on its border band: the whole 12-unit header row and 5 units at its other
// edges; inside it a press reaches the page (here nothing).
TEST_F(TabStripDesign, TheStripIsHitOnItsHeaderRowAndBorderBand)
{
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& c :
         {Case{110, 32, true}, Case{110, 40, true}, Case{100, 41, true}, Case{100, 43, false}, Case{7, 60, true},
          Case{12, 60, false}, Case{177, 60, true}, Case{100, 92, true}, Case{100, 88, false}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.x).arg(c.y).toStdString());
        EXPECT_EQ(doc->ItemAt({c.x, c.y}) == tabs, c.hit);
        click(px(c.x, c.y));
        EXPECT_EQ(view->GetFirstSelected() == tabs, c.hit);
    }
}

// The header's menu adds and deletes pages and selects the page's items; below the headers the
// strip has the menu of an item.
TEST_F(TabStripDesign, TheHeaderMenuAddsAndDeletesPages)
{
    click(header(0));
    const QStringList headerMenu = rightClick(header(0), CDlgTab::ID_TAB_ADD_PAGE);
    EXPECT_TRUE(headerMenu.contains(QString::number(CDlgTab::ID_TAB_ADD_PAGE)));
    EXPECT_TRUE(headerMenu.contains(QString::number(CDlgTab::ID_TAB_DELETE_PAGE)));
    EXPECT_TRUE(headerMenu.contains(QString::number(ID_DESIGN_SELECT_PAGE_ITEMS)));
    ASSERT_EQ(tabs->m_pages.size(), 3u);
    EXPECT_EQ(tabs->m_pages[2].m_strText, QStringLiteral("Tab 3"));
    EXPECT_EQ(tabs->m_nCurPage, 0);
    EXPECT_TRUE(doc->IsModified());

    click(header(2));
    rightClick(header(2), CDlgTab::ID_TAB_DELETE_PAGE);
    ASSERT_EQ(tabs->m_pages.size(), 2u);
    EXPECT_EQ(tabs->m_nCurPage, 1);
    rightClick(header(1), CDlgTab::ID_TAB_DELETE_PAGE);
    ASSERT_EQ(tabs->m_pages.size(), 1u);
    EXPECT_FALSE(enabled(CDlgTab::ID_TAB_DELETE_PAGE)) << "a strip keeps one page";

    const QStringList itemMenu = rightClick(px(170, 92));
    EXPECT_FALSE(itemMenu.contains(QString::number(CDlgTab::ID_TAB_ADD_PAGE)));
    EXPECT_TRUE(itemMenu.contains(QString::number(ID_DESIGN_SIZE_TO_CONTENT)));
}

// A double click on a header edits the current page's text in place, over that header.
TEST_F(TabStripDesign, ADoubleClickEditsThePageTextInPlace)
{
    click(header(1));
    const QPoint at = header(1);
    view->OnLButtonDblClk(0, at);
    ASSERT_TRUE(view->IsCaptionEditing());
    CCaptionEdit* editor = view->CaptionEditor();
    EXPECT_EQ(editor->Text(), QStringLiteral("Tab 2"));
    EXPECT_TRUE(editor->widget()->geometry().contains(at));
    QTest::keyClick(editor->widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->widget(), QStringLiteral("General details"));
    QTest::keyClick(editor->widget(), Qt::Key_Return);
    EXPECT_EQ(tabs->m_pages[1].m_strText, QStringLiteral("General details"));
    EXPECT_EQ(tabs->m_pages[0].m_strText, QStringLiteral("Tab 1"));
    EXPECT_TRUE(tabs->m_strCaption.isEmpty());
    // The wider header moves nothing before it and is laid out anew.
    header(1);
    EXPECT_GT(tabs->m_pages[1].m_rectPixels.width(), tabs->m_pages[0].m_rectPixels.width() + 20);
}

// Headers wider than the strip bring two scroll arrows; the right one hides the first header,
// the left one brings it back, and a double click on them scrolls instead of editing.
TEST_F(TabStripDesign, ScrollArrowsShowTheHeadersBeyondTheStrip)
{
    tabs->m_rect = {5, 30, 80, 95};
    tabs->OnRectChanged();
    header(0);
    EXPECT_FALSE(tabs->HasScrollArrows());
    view->SelectItem(tabs, false);
    for (int i = 0; i < 4; ++i)
        command(CDlgTab::ID_TAB_ADD_PAGE);
    header(0);
    ASSERT_TRUE(tabs->HasScrollArrows());
    const auto middle = [this](const DlgRect& r) { return view->DialogToClient(r).center(); };
    click(middle(tabs->RightArrow()));
    EXPECT_EQ(tabs->m_nFirstTab, 1);
    EXPECT_EQ(tabs->m_nCurPage, 0) << "scrolling chooses no page";
    header(1);
    EXPECT_TRUE(tabs->m_pages[0].m_rectPixels.isEmpty());
    view->OnLButtonDblClk(0, middle(tabs->RightArrow()));
    EXPECT_FALSE(view->IsCaptionEditing());
    EXPECT_EQ(tabs->m_nFirstTab, 2);
    click(middle(tabs->LeftArrow()));
    click(middle(tabs->LeftArrow()));
    click(middle(tabs->LeftArrow()));
    EXPECT_EQ(tabs->m_nFirstTab, 0);
}

// ---- how the kinds look and edit in place ----

// What the designer shows of an item: the canvas cut to the item's rectangle.
QImage shown(CDialogView* view, const CDialogItem* item)
{
    view->Redraw();
    const QImage canvas = view->Canvas()->grab().toImage();
    const QRect r = view->DialogToClient(item->m_rect);
    return canvas.copy(QRect(r.topLeft() * canvas.devicePixelRatio(), r.size() * canvas.devicePixelRatio()))
        .convertToFormat(QImage::Format_RGB32);
}

// The columns of a picture that hold a pixel darker than mid-grey: the ink of a text.
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A list view and a tree show no content before they run: the designer draws a sunken box with
// the item's name at its top left, the list in its own colours.
TEST_F(DesignerTest, ListsAndTreesShowTheirNamesInTheDesigner)
{
    auto* list = dynamic_cast<CDlgList*>(add(kindListView, {5, 30, 60, 70}, QStringLiteral("lstRows")));
    ASSERT_NE(list, nullptr);
    list->SetBackColor(LONG(RGB(255, 255, 0)));
    list->SetForeColor(LONG(RGB(255, 0, 0)));
    CDialogItem* tree = add(kindTree, {65, 30, 120, 70}, QStringLiteral("treNodes"));
    view->SelectItem(nullptr, false);
    for (const CDialogItem* item : {static_cast<const CDialogItem*>(list), static_cast<const CDialogItem*>(tree)}) {
        const QImage picture = shown(view, item);
        const QImage inside = picture.copy(picture.rect().adjusted(4, 4, -4, -4));
        const auto [first, last] = inkColumns(inside);
        EXPECT_GE(first, 0) << item->m_strName.toStdString();
        EXPECT_LT(first, 6) << item->m_strName.toStdString();
        EXPECT_LT(last, inside.width() - 10) << item->m_strName.toStdString(); // a name, no edge
    }
    const QImage picture = shown(view, list);
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 6, picture.height() - 6)), QColor(255, 255, 0));
    bool red = false;
    for (int x = 0; x < picture.width() && !red; ++x)
        for (int y = 0; y < picture.height() && !red; ++y)
            red = qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) < 80 && qBlue(picture.pixel(x, y)) < 80;
    EXPECT_TRUE(red) << "the name is written in ForeColor";
}

// An ampersand underlines its letter instead of showing: "&Имя" takes the room of "Имя".
TEST_F(DesignerTest, ALabelsAmpersandUnderlinesTheNextLetter)
{
    CDialogItem* plain = add(kindLabel, {5, 40, 80, 50});
    plain->m_strCaption = QStringLiteral("Имя");
    CDialogItem* marked = add(kindLabel, {5, 55, 80, 65});
    marked->m_strCaption = QStringLiteral("&Имя");
    doc->m_nFlags &= ~DOC_SHOW_GRID; // only the text is ink
    view->SelectItem(nullptr, false);
    const QImage a = shown(view, plain), b = shown(view, marked);
    const auto [plainFirst, plainLast] = inkColumns(a);
    const auto [markedFirst, markedLast] = inkColumns(b);
    ASSERT_GE(plainFirst, 0);
    EXPECT_NEAR(markedFirst, plainFirst, 1); // the underline may start a pixel before the letter
    EXPECT_EQ(markedLast, plainLast) << "no ampersand drawn";
    EXPECT_NE(a, b) << "the letter is underlined";
}

// A label with AutoSize fits its caption whenever the designer user changes the caption, in
// place or through its properties, or its sunken edge; without AutoSize it keeps its size.
TEST_F(DesignerTest, AnAutoSizedLabelFitsItsCaption)
{
    auto* label = dynamic_cast<CDlgStatic*>(add(kindLabel, {5, 40, 30, 50}));
    label->m_strCaption = QStringLiteral("Yes");
    label->SetAutoSize(true);
    const int small = label->m_rect.width();
    EXPECT_LT(small, 25) << "turning AutoSize on fits the label";

    view->SelectItem(label, false);
    view->OnLButtonDblClk(0, view->DialogToClient(label->m_rect).center());
    ASSERT_TRUE(view->IsCaptionEditing());
    QTest::keyClick(view->CaptionEditor()->widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(view->CaptionEditor()->widget(), QStringLiteral("Yes and a much longer caption"));
    QTest::keyClick(view->CaptionEditor()->widget(), Qt::Key_Return);
    const QFontMetrics metrics(doc->GetFont());
    const int wide = label->m_rect.width();
    EXPECT_GE(view->DialogToClient(label->m_rect).width(),
              metrics.horizontalAdvance(QStringLiteral("Yes and a much longer caption")));
    EXPECT_EQ(label->m_rect.left, 5);

    label->SetSunken(true);
    EXPECT_GT(label->m_rect.width(), wide);
    label->SetCaptionAuto(QStringLiteral("Yes"));
    EXPECT_LT(label->m_rect.width(), wide);

    label->SetAutoSize(false);
    label->SetCaptionAuto(QStringLiteral("Yes and a much longer caption"));
    EXPECT_LT(label->m_rect.width(), wide);
}

// The in-place editor covers the caption only: the title line of a group box, and the part of
// a check box or radio right of its box.
TEST_F(DesignerTest, InPlaceEditorsCoverTheCaptionOnly)
{
    CDialogItem* box = add(kindGroupBox, {5, 30, 120, 90});
    box->m_strCaption = QStringLiteral("Вид");
    CDialogItem* check = add(kindCheck, {10, 45, 100, 60});
    check->m_strCaption = QStringLiteral("Действует");
    CDialogItem* radio = add(kindRadio, {10, 65, 100, 75});
    radio->m_strCaption = QStringLiteral("Основной");

    view->SelectItem(box, false);
    view->OnLButtonDblClk(0, px(60, 31));
    ASSERT_TRUE(view->IsCaptionEditing());
    const QRect boxPixels = view->DialogToClient(box->m_rect);
    QRect editor = view->CaptionEditor()->widget()->geometry();
    EXPECT_EQ(view->CaptionEditor()->Text(), QStringLiteral("Вид"));
    EXPECT_LE(editor.height(), boxPixels.height() / 2) << "a line, not the box";
    EXPECT_LE(std::abs(editor.top() - boxPixels.top()), 1);
    EXPECT_GT(editor.left(), boxPixels.left());
    EXPECT_LT(editor.right(), boxPixels.right());
    view->CancelCaptionEdit();

    for (CDialogItem* item : {check, radio}) {
        SCOPED_TRACE(item->m_strCaption.toStdString());
        view->SelectItem(item, false);
        view->OnLButtonDblClk(0, view->DialogToClient(item->m_rect).center());
        ASSERT_TRUE(view->IsCaptionEditing());
        const QRect pixels = view->DialogToClient(item->m_rect);
        editor = view->CaptionEditor()->widget()->geometry();
        EXPECT_EQ(editor.left(), pixels.left() + 14);
        EXPECT_LE(editor.height(), pixels.height());
        view->CancelCaptionEdit();
    }
}

// The designer draws the grid as the grid draws itself without a window: the room right of and
// below its cells in the grid's caption colour.
TEST_F(DesignerTest, TheGridIsDrawnWithoutAWindow)
{
    auto* grid = dynamic_cast<CDlgGrid*>(add(kindGrid, {5, 30, 180, 90}));
    grid->SetColumns(1);
    grid->SetRows(1);
    view->SelectItem(nullptr, false);
    const QImage picture = shown(view, grid);
    const COLORREF caption = grid->m_grid.m_clrCaption;
    const QRgb pixel = picture.pixel(picture.width() - 10, picture.height() - 10);
    EXPECT_EQ(QColor(pixel), QColor(GetRValue(caption), GetGValue(caption), GetBValue(caption)));
}

// The designer's test run (F5) of a dialog whose first item is a grid: the script's cells and
// sizes show while it runs, the focus is in the first cell that can be edited, and afterwards
// the design is as it was: its sizes, no cells, and a saved file that reads back the same.
// RowHeight set in the designer changes nothing.
TEST_F(DesignerTest, ATestRunLeavesTheGridsDesignAsItWas)
{
    doc->SetPathName(dir.filePath(QStringLiteral("grid.zdg")), FALSE); // a test run may save first
    auto* grid = dynamic_cast<CDlgGrid*>(add(kindGrid, {5, 5, 120, 80}, QStringLiteral("grd")));
    ASSERT_NE(grid, nullptr);
    doc->SetTabPosition(grid, 0);
    grid->SetRowHeight(40);
    EXPECT_EQ(grid->GetRowHeight(), -1);
    doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n  grd.Rows = 100\r\n  grd.Columns = 3\r\n"
                                      "  grd.Cell(1, 2).CellType = 2\r\n  grd.ColumnCaption(1) = \"Код\"\r\nEnd Sub\r\n");
    command(ID_FILE_SAVE);
    const QByteArray before = state(doc);
    int rowsShown = 0;
    QPoint focusCell(-1, -1);
    playModal([&](QDialog* modal) {
        rowsShown = int(grid->GetRows());
        if (QTest::qWaitFor([&] { return QApplication::focusWidget() == grid->m_grid.Editor().widget(); }))
            focusCell = grid->m_grid.m_ptEdit;
        modal->done(IDCANCEL);
    });
    frame->mainWindow()->show();
    frame->mainWindow()->activateWindow();
    view->Canvas()->setFocus();
    QTest::keyClick(view->Canvas(), Qt::Key_F5);
    EXPECT_EQ(rowsShown, 100);
    EXPECT_EQ(focusCell, QPoint(1, 0));
    EXPECT_EQ(grid->GetRows(), 10);
    EXPECT_EQ(grid->GetColumns(), 10);
    EXPECT_TRUE(grid->m_grid.m_mapCells.empty());
    EXPECT_EQ(grid->GetColumnCaption(1), QString());
    EXPECT_EQ(state(doc), before);
    command(ID_FILE_SAVE);
    auto* read = new CDialogDoc;
    ASSERT_TRUE(read->OnOpenDocument(dir.filePath(QStringLiteral("grid.zdg"))));
    EXPECT_EQ(state(read), before);
    read->ExternalRelease();
}

// The meter's BarColor takes a system colour; without Smooth its bar is a row of blocks two
// pixels apart.
TEST_F(DesignerTest, TheMeterTakesSystemColoursAndShowsBlocks)
{
    auto* meter = dynamic_cast<CDlgMeter*>(add(kindMeter, {5, 40, 150, 52}));
    meter->SetBarColor(LONG(0x8000000D));
    EXPECT_EQ(meter->m_clrBar, SystemColor(13));
    meter->SetBarColor(LONG(0x80000100)); // no such system colour
    meter->SetBarColor(LONG(0x02000000));
    EXPECT_EQ(meter->m_clrBar, SystemColor(13));

    meter->SetBarColor(RGB(255, 0, 0));
    meter->m_nPos = 100;
    view->SelectItem(nullptr, false);
    const auto runs = [&] {
        const QImage picture = shown(view, meter);
        const int y = picture.height() / 2;
        QList<int> bars, gaps;
        int run = 0;
        bool red = false;
        for (int x = 2; x < picture.width() - 2; ++x) {
            const bool now = picture.pixel(x, y) == qRgb(255, 0, 0);
            if (now != red && run > 0)
                (red ? bars : gaps) << run;
            run = now == red ? run + 1 : 1;
            red = now;
        }
        return std::pair{bars, gaps};
    };
    const auto [blocks, gaps] = runs();
    ASSERT_GT(blocks.size(), 3);
    for (int gap : gaps)
        EXPECT_EQ(gap, 2);
    meter->SetSmooth(true);
    const auto [smoothBars, smoothGaps] = runs();
    EXPECT_TRUE(smoothBars.isEmpty() && smoothGaps.isEmpty()) << "one bar to the end, no gap";
    const QImage smooth = shown(view, meter);
    EXPECT_EQ(smooth.pixel(smooth.width() / 2, smooth.height() / 2), qRgb(255, 0, 0));
}

// A 32 x 32 picture fits its item: 33 x 33 pixels with the border, as the designer shows it.
TEST_F(DesignerTest, FitToPictureSizesTheItemInPixels)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    IDispatch* picture = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleLoadPictureFromBytes(bytes, IID_IDispatch, reinterpret_cast<void**>(&picture))));
    auto* item = dynamic_cast<CDlgPicture*>(add(kindPicture, {8, 40, 100, 90}));
    item->SetPicture(picture);
    picture->Release();
    const QRect pixels = view->DialogToClient(item->m_rect);
    const DialogBaseUnits& units = view->BaseUnits();
    EXPECT_GE(pixels.width(), 33);
    EXPECT_LE(pixels.width(), 33 + units.x / 4 + 1);
    EXPECT_GE(pixels.height(), 33);
    EXPECT_LE(pixels.height(), 33 + units.y / 8 + 1);
}

} // namespace
