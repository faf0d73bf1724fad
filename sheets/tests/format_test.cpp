// The view's format dialogs: the cell-format sheet loaded from the selection's top-left cell and
// applied to the whole selection as one undo step, the font sheet, and the number page's kinds.
#include "base/controls/colorpicker.h"
#include "base/controls/fontpage.h"
#include "base/controls/formatpages.h"
#include "platform/ui/tests/modal.h"
#include "sheets/cell.h"
#include "sheets/sheetdialog.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

namespace {

// The property sheet of the modal loop running now.
CPropertySheet* ActiveSheet()
{
    // Gives null when no modal widget is active or when it is not a property sheet, so callers
    // assert the result before using it.
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// The cast yields null for an unknown id or a control of another class. Callers use the result at
// once, so the id must name a button on a page whose controls already exist.
QAbstractButton* Button(CWnd& page, int id)
{
    return qobject_cast<QAbstractButton*>(page.GetDlgItemWidget(id));
}

QComboBox* Combo(CWnd& page, int id)
{
    return qobject_cast<QComboBox*>(page.GetDlgItemWidget(id));
}

// Chooses an item as the user does.
void Choose(QComboBox* combo, int index)
{
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand for handlers that listen to it.
    emit combo->activated(index);
}

// A missing control counts as not shown. isVisible also needs every ancestor to be visible, so the
// page must be the active one in an open sheet for this to be true.
bool Shown(CWnd& page, int id)
{
    return page.GetDlgItemWidget(id) && page.GetDlgItemWidget(id)->isVisible();
}

} // namespace

TEST_F(SheetFrameTest, FormatSheetLoadsTheTopLeftCellAndAppliesToTheSelectionAsOneStep)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT); // a running book is not marked modified
    CSheetPage* page = m_book->GetCurrentPage();
    // B2 holds money with three decimals, centred and wrapped; C3 does not exist.
    CCell6* b2 = page->GetCellGrow(QPoint(1, 1));
    CY amount;
    // CY counts ten-thousandths, so 125000 is 12.5.
    amount.int64 = 125000;
    b2->SetCurrency(COleCurrency(amount));
    b2->SetPrecision(3);
    b2->SetAlign(3);
    b2->SetMultiline(true);
    const DWORD b2Pattern = b2->m_pattern.GetCode();
    // QRect takes left, top, width and height: columns 1 to 2 and rows 1 to 2, which is B2:C3 with
    // B2 at the top left.
    page->SelectBlock(QRect(1, 1, 2, 2));
    // Cleared after the setup, so that the IsModified check at the end can only be met by what the
    // dialog applied.
    m_book->SetModifiedFlag(FALSE);
    const size_t steps = m_book->m_undo.UndoCount();

    // The steps are handed over before the command is sent, because SendMessage runs the sheet's
    // modal loop and returns only when a button has closed it.
    whileModal([&] {
        CPropertySheet* sheet = ActiveSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetPageCount(), 4);
        auto* number = dynamic_cast<CSheetFormatPP*>(sheet->GetPage(0));
        ASSERT_NE(number, nullptr);
        EXPECT_NE(dynamic_cast<CAlignPage*>(sheet->GetPage(1)), nullptr);
        EXPECT_NE(dynamic_cast<CBorderPage*>(sheet->GetPage(2)), nullptr);
        EXPECT_NE(dynamic_cast<CFontPage*>(sheet->GetPage(3)), nullptr);
        // Money shows the number controls with the cell's precision, not the date ones.
        EXPECT_TRUE(Button(*number, 11011)->isChecked());
        // The list index is the number of decimals: precision 3 selects index 3, and choosing
        // index 1 below ends up as 1 << 8 in the pattern code.
        EXPECT_EQ(Combo(*number, 8304)->currentIndex(), 3);
        EXPECT_TRUE(Shown(*number, 8304));
        EXPECT_FALSE(Shown(*number, 8308));
        EXPECT_FALSE(number->m_bChanged) << "showing the page changes nothing";
        if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
            sheet->m_hWnd->grab().save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + QStringLiteral(".numberpage.png"));

        Button(*number, 11010)->click(); // number
        Choose(Combo(*number, 8304), 1);
        Button(*number, 11042)->click(); // hyperlink
        // The alignment page is made active before its buttons are read and clicked.
        sheet->SetActivePage(1);
        auto* align = static_cast<CAlignPage*>(sheet->GetPage(1));
        EXPECT_TRUE(Button(*align, 11009)->isChecked()) << "centred";
        EXPECT_TRUE(Button(*align, 11040)->isChecked()) << "wrapped";
        Button(*align, 11010)->click(); // right
        sheet->PressButton(IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_FORMAT_CELLS, 0);

    // Covers C3 too, which had no cell before: applying the format has to create it.
    for (QPoint at : {QPoint(1, 1), QPoint(2, 1), QPoint(1, 2), QPoint(2, 2)}) {
        const CCell6* cell = page->GetCell(at.x(), at.y());
        ASSERT_NE(cell, nullptr) << at.x() << ',' << at.y();
        // The whole code is compared, so a money flag or the old precision left behind would fail.
        // The shift binds tighter than the bitwise or.
        EXPECT_EQ(cell->m_pattern.GetCode(), DWORD(CPattern::NumberFlag | CPattern::Grouping | 1 << 8));
        EXPECT_TRUE(cell->CheckAlign(2)) << "right";
        // Wrapping was not touched in the dialog. It was loaded from B2 and is applied with the
        // rest of the page, so it reaches the other three cells as well.
        EXPECT_TRUE(cell->IsMultiline());
        EXPECT_TRUE(cell->m_dwFlags & 1) << "hyperlink";
    }
    // Choosing the number kind converts the stored value from currency to a double, not just its
    // display.
    EXPECT_EQ(page->GetCell(1, 1)->m_value.vt, VT_R8);
    EXPECT_TRUE(m_book->IsModified());
    ASSERT_EQ(m_book->m_undo.UndoCount(), steps + 1) << "both pages in one step";

    m_book->m_undo.Undo(m_book);
    // Looked up again, as undo may put another cell object in place of the one the old pointer
    // named.
    b2 = page->GetCell(1, 1);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->m_value.vt, VT_CY);
    EXPECT_EQ(b2->m_pattern.GetCode(), b2Pattern);
    EXPECT_TRUE(b2->CheckAlign(3));
    // Undo also takes away the cell that applying the format had created.
    EXPECT_EQ(page->GetCell(2, 2), nullptr);
}

TEST_F(SheetFrameTest, NumberPageShowsDatesAndResetsThePatternWithTheKind)
{
    Open();
    CSheetPage* page = m_book->GetCurrentPage();
    CCell6* a1 = page->GetCellGrow(QPoint(0, 0));
    a1->SetDate(COleDateTime(2024, 3, 5, 0, 0, 0));
    // Packs language 2 and date format 5 into one code; the page must show them as index 2 of
    // control 8309 and index 5 of control 8308. Set after SetDate so that this pattern is the one
    // that stays.
    a1->m_pattern.SetCode(CPattern::DateFlag | 2 << CPattern::DateLanguageShift | 5);
    page->SelectBlock(QRect(0, 0, 1, 1));
    const size_t steps = m_book->m_undo.UndoCount();

    whileModal([&] {
        CPropertySheet* sheet = ActiveSheet();
        ASSERT_NE(sheet, nullptr);
        auto* number = static_cast<CSheetFormatPP*>(sheet->GetPage(0));
        EXPECT_TRUE(Button(*number, 11012)->isChecked());
        EXPECT_TRUE(Shown(*number, 8308));
        EXPECT_FALSE(Shown(*number, 8304));
        EXPECT_EQ(Combo(*number, 8308)->currentIndex(), 5);
        EXPECT_EQ(Combo(*number, 8309)->currentIndex(), 2);
        EXPECT_EQ(Combo(*number, 8308)->count(), CPattern::DateFormatCount);

        Button(*number, 11011)->click(); // money: a date pattern gives way to the new number pattern
        EXPECT_EQ(number->m_pattern.GetCode(), DWORD(CPattern::NewNumberPattern));
        EXPECT_TRUE(Shown(*number, 8304));
        EXPECT_FALSE(Shown(*number, 8308));
        Button(*number, 11012)->click(); // and back: the new date pattern
        // Going back does not restore language 2 and format 5: each change of kind starts from
        // that kind's new pattern.
        EXPECT_EQ(number->m_pattern.GetCode(), DWORD(CPattern::NewDatePattern));
        EXPECT_TRUE(number->m_bChanged);
        sheet->PressButton(IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_FORMAT_CELLS, 0);

    // The page had changed its own m_pattern by then, so this shows that it edits a copy which
    // Cancel drops.
    EXPECT_EQ(a1->m_pattern.GetCode(), DWORD(CPattern::DateFlag | 2 << CPattern::DateLanguageShift | 5));
    EXPECT_EQ(m_book->m_undo.UndoCount(), steps) << "Cancel changes nothing";
}

TEST_F(SheetFrameTest, FontSheetAppliesBoldToTheSelection)
{
    Open();
    CSheetPage* page = m_book->GetCurrentPage();
    // Two columns by one row, A1:B1; C1 stays outside and is checked below as the cell that must
    // not turn bold.
    page->SelectBlock(QRect(0, 0, 2, 1));
    const size_t steps = m_book->m_undo.UndoCount();

    whileModal([&] {
        CPropertySheet* sheet = ActiveSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->GetPageCount(), 1);
        auto* font = dynamic_cast<CFontPage*>(sheet->GetPage(0));
        ASSERT_NE(font, nullptr);
        QComboBox* styles = Combo(*font, 11024);
        ASSERT_NE(styles, nullptr);
        // Found by its data, not by position, so the order of the list does not matter; findData
        // gives -1 when there is no such item.
        const int bold = styles->findData(kStyleBold);
        ASSERT_GE(bold, 0);
        Choose(styles, bold);
        EXPECT_TRUE(font->m_bChanged);
        sheet->PressButton(IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_FONT_DIALOG, 0);

    EXPECT_TRUE(m_book->GetCellFont(0, 0).dwEffects & CCharFormat::CFE_BOLD);
    EXPECT_TRUE(m_book->GetCellFont(1, 0).dwEffects & CCharFormat::CFE_BOLD);
    EXPECT_FALSE(m_book->GetCellFont(2, 0).dwEffects & CCharFormat::CFE_BOLD);
    EXPECT_EQ(m_book->m_undo.UndoCount(), steps + 1);
    m_book->m_undo.Undo(m_book);
    EXPECT_FALSE(m_book->GetCellFont(0, 0).dwEffects & CCharFormat::CFE_BOLD);
}

// Bold taken off again and the fill set to none leave the cell with no style entries: it is
// blank again, as a cell that never had them.
TEST_F(SheetFrameTest, StylesTakenOffLeaveNoEntry)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    m_view->MoveCurrentCell(1, 1);
    m_frame->SendMessage(WM_COMMAND, 33100, 0); // bold
    // COLORREF keeps red in the lowest byte, then green, then blue, so this is yellow.
    m_frame->OnColourPicked(33114, 0x00FFFF); // fill
    QApplication::processEvents();
    const CCell6* cell = page->GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    // Both entries must exist at this point, or the checks after their removal would pass without
    // proving anything.
    ASSERT_NE(cell->m_wFont, kNoStyle);
    ASSERT_NE(cell->m_wInterior, kNoStyle);
    // The same command works as a toggle: sent a second time, it takes bold off.
    m_frame->SendMessage(WM_COMMAND, 33100, 0);
    m_frame->OnColourPicked(33114, COLORREF(-1)); // no fill
    QApplication::processEvents();
    cell = page->GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_wFont, kNoStyle);
    EXPECT_EQ(cell->m_wInterior, kNoStyle);
    EXPECT_TRUE(cell->IsBlank());
}

// A size chosen on the format bar grows the rows to show the new text whole; bold from the
// menu fits them as well.
TEST_F(SheetFrameTest, FontCommandsFitTheRowsToTheText)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    page->GetCellGrow(QPoint(1, 1))->SetText(QStringLiteral("Итого"));
    m_view->MoveCurrentCell(1, 1);
    // Measured with the text already in place, so the growth found later comes from the font size
    // alone.
    const int before = page->RowHeight(1);
    CFormatBar& bar = m_frame->FormatBar();
    // Setting the edit text applies nothing by itself; ApplySize reads it and changes the cell.
    bar.sizes()->setEditText(QStringLiteral("28"));
    ASSERT_TRUE(bar.ApplySize());
    // yHeight is in twips, twenty to a point, so 28 points are 560.
    EXPECT_EQ(m_book->GetCellFont(1, 1).yHeight, 28 * 20);
    const int fitted = page->RowHeight(1);
    EXPECT_GT(fitted, before);
    EXPECT_GE(fitted, QFontMetrics(SheetCellFont(m_book->GetCellFont(1, 1))).height());
    // Row 2 began at the same height as row 1 and must keep it: only the row of the changed cell
    // is fitted.
    EXPECT_EQ(page->RowHeight(2), before);
}

TEST_F(SheetFrameTest, FormatDialogsDoNothingForAnEmptySelection)
{
    Open();
    CSheetPage* page = m_book->GetCurrentPage();
    page->m_nSelType = CSheetPage::selBlock;
    // A default QRect has zero width and height, so the selection is of the block kind but covers
    // no cell.
    page->m_rcSel = QRect();
    for (UINT id : {ID_FORMAT_CELLS, ID_FONT_DIALOG}) {
        bool shown = false;
        // No dialog is expected here. Should one open, the timer fires inside its modal loop,
        // records it and rejects it, so the test fails instead of hanging.
        QTimer::singleShot(0, [&shown] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        m_frame->SendMessage(WM_COMMAND, id, 0);
        // With no dialog the timer is still pending. It must fire before the next pass, because it
        // holds a reference to shown, which ends with this one.
        QApplication::processEvents();
        EXPECT_FALSE(shown) << id;
    }
    EXPECT_FALSE(m_book->m_undo.CanUndo());
}

// Red picked on the font page colours the selection; a size chosen on the format bar later
// keeps that colour.
TEST_F(SheetFrameTest, ColourPickedOnTheFontPageColoursTheCells)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    m_book->GetCurrentPage()->SelectBlock(QRect(0, 0, 2, 1));
    constexpr COLORREF red = 0x0000FF;
    whileModal([&] {
        CPropertySheet* sheet = ActiveSheet();
        ASSERT_NE(sheet, nullptr);
        // The font page is the last one of the cell-format sheet.
        auto* font = dynamic_cast<CFontPage*>(sheet->GetPage(sheet->GetPageCount() - 1));
        ASSERT_NE(font, nullptr);
        sheet->SetActivePage(font);
        QWidget* colour = font->GetDlgItemWidget(11026);
        ASSERT_NE(colour, nullptr);
        // Queued before the click, since the colour has to be picked while the click is still
        // being handled: m_bChanged is checked as soon as mouseClick returns.
        QTimer::singleShot(0, [] {
            auto* picker = dynamic_cast<CColorPicker*>(CWnd::FromHandlePermanent(QApplication::activePopupWidget()));
            ASSERT_NE(picker, nullptr);
            // Entry 17 must be the palette's red; the text colour checks after the sheet closes
            // depend on it.
            const QPoint cell = picker->EntryRect(17).center();
            QTest::mousePress(picker->widget(), Qt::LeftButton, {}, cell);
            QTest::mouseRelease(picker->widget(), Qt::LeftButton, {}, cell);
        });
        QTest::mouseClick(colour, Qt::LeftButton);
        EXPECT_TRUE(font->m_bChanged);
        sheet->PressButton(IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_FORMAT_CELLS, 0);
    EXPECT_EQ(m_book->GetCellFont(0, 0).crTextColor, red);
    EXPECT_EQ(m_book->GetCellFont(1, 0).crTextColor, red);

    m_frame->FormatBar().sizes()->setEditText(QStringLiteral("14"));
    ASSERT_TRUE(m_frame->FormatBar().ApplySize());
    // 14 points at 20 twips each.
    EXPECT_EQ(m_book->GetCellFont(0, 0).yHeight, 280);
    EXPECT_EQ(m_book->GetCellFont(0, 0).crTextColor, red);
}
