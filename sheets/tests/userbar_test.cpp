// The designer's bars: the user button bar (its buttons designed, kept and undone, pressed in
// run mode), the format bar with its colours (applied, undone and kept across restarts), and the
// pages dialog of the tab row.
#include "base/controls/tabpages.h"
#include "base/ui/appdata.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetsplitter.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

QStringList captions(const CUserButtonBar& bar)
{
    QStringList out;
    for (const CUserButton& b : bar.Buttons())
        out << b.caption;
    return out;
}

QStringList tabCaptions(const CSheetDoc* doc)
{
    QStringList out;
    for (const CSheetPage* page : doc->m_pages)
        out << page->m_strCaption;
    return out;
}

} // namespace

TEST_F(SheetFrameTest, UserButtonsAreDesignedUndoneAndPressed)
{
    Open(QStringLiteral(
        "Dim Heard\r\nSub ShtBook_OnBarClick(Command)\r\n  Heard = Heard & \"c\" & Command & \";\"\r\nEnd Sub\r\n"
        "Sub ShtBook_OnBarDropDown(Command)\r\n  Heard = Heard & \"d\" & Command & \";\"\r\nEnd Sub\r\n"));
    CUserButtonBar& bar = m_book->m_buttonBar;
    // A bar without buttons stays hidden in run mode.
    EXPECT_TRUE(m_frame->UserBar()->isHidden());

    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    EXPECT_FALSE(Enabled(34070));
    m_frame->SendMessage(WM_COMMAND, 34044, 0);
    ASSERT_TRUE(m_view->IsButtonDesign());
    EXPECT_TRUE(bar.IsDesignMode());
    EXPECT_FALSE(m_frame->UserBar()->isHidden());
    EXPECT_TRUE(m_frame->FormatBar().bar()->isHidden());
    EXPECT_FALSE(Enabled(34072));

    m_frame->SendMessage(WM_COMMAND, 34070, 0);
    m_frame->SendMessage(WM_COMMAND, 34070, 0);
    ASSERT_EQ(bar.Buttons().size(), 2u);
    EXPECT_EQ(bar.Buttons()[0].command, 4000u);
    EXPECT_EQ(bar.Buttons()[1].command, 4001u);
    EXPECT_TRUE(Enabled(34072));
    CUserButton first = bar.Buttons()[0];
    first.caption = QStringLiteral("Печать");
    first.dropDown = true;
    ASSERT_TRUE(bar.ChangeButton(first));
    bar.Select(bar.Buttons()[1].id);
    m_frame->SendMessage(WM_COMMAND, 34072, 0);
    EXPECT_EQ(captions(bar), QStringList{QStringLiteral("Печать")});
    EXPECT_EQ(m_frame->UserBar()->actions().size(), 1);
    Picture(QStringLiteral("buttons"));

    // Undo takes back the removal, the change and both insertions, in that order; redo again.
    const QString added = bar.Buttons()[0].caption == QStringLiteral("Печать") ? first.caption : QString();
    m_book->m_undo.Undo(m_book);
    ASSERT_EQ(bar.Buttons().size(), 2u);
    EXPECT_EQ(bar.Buttons()[1].command, 4001u);
    m_book->m_undo.Undo(m_book);
    EXPECT_NE(bar.Buttons()[0].caption, added);
    EXPECT_FALSE(bar.Buttons()[0].dropDown);
    m_book->m_undo.Undo(m_book);
    m_book->m_undo.Undo(m_book);
    EXPECT_TRUE(bar.IsEmpty());
    for (int i = 0; i < 4; ++i)
        m_book->m_undo.Redo(m_book);
    EXPECT_EQ(captions(bar), QStringList{QStringLiteral("Печать")});
    EXPECT_TRUE(bar.Buttons()[0].dropDown);

    // A click in the sheet ends the design mode; the format bar comes back.
    m_view->OnLButtonDown(QPoint(100, 60));
    m_view->OnLButtonUp(QPoint(100, 60));
    EXPECT_FALSE(m_view->IsButtonDesign());
    EXPECT_FALSE(bar.IsDesignMode());
    EXPECT_FALSE(m_frame->FormatBar().bar()->isHidden());

    // Run mode shows the bar with its button; pressing it and its drop-down tell the script.
    m_book->RunCommand(ID_SHEET_LEAVE_EDIT);
    QApplication::processEvents();
    EXPECT_FALSE(m_frame->UserBar()->isHidden());
    ASSERT_EQ(m_frame->UserBar()->actions().size(), 1);
    m_frame->UserBar()->actions()[0]->trigger();
    m_frame->OnUserButtonDropDown(4000);
    COleVariant heard;
    ASSERT_EQ(m_book->CalcFormula(QStringLiteral("Heard"), heard), S_OK);
    EXPECT_EQ(BstrToQString(heard.bstrVal), QStringLiteral("c0;d0;"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SheetFrameTest, FormatBarColoursAreAppliedUndoneAndKept)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    EXPECT_FALSE(m_frame->FormatBar().bar()->isHidden());
    CSheetPage* page = m_book->GetCurrentPage();
    m_view->SetSelection(1, 1, 2, 2, true, CSheetPage::selBlock);
    Picture(QStringLiteral("formatbar"));

    m_frame->OnColourPicked(33114, 0x00FFFF);
    m_frame->OnColourPicked(33115, 0x0000FF);
    m_frame->OnColourPicked(33116, 0xFF0000);
    QApplication::processEvents();
    CAppData* app = extGetAppData();
    EXPECT_EQ(app->m_crFill, 0x00FFFFu);
    EXPECT_EQ(app->m_crText, 0x0000FFu);
    EXPECT_EQ(app->m_crBorder, 0xFF0000u);
    for (QPoint p : {QPoint(1, 1), QPoint(2, 2)}) {
        ASSERT_NE(page->GetCell(p.x(), p.y()), nullptr);
        EXPECT_EQ(page->GetCell(p.x(), p.y())->GetBkColor(m_book), 0x00FFFFu);
        EXPECT_EQ(page->GetCell(p.x(), p.y())->GetTextColor(m_book), 0x0000FFu);
    }
    EXPECT_EQ(page->GetCell(3, 3), nullptr);
    // The border colour draws the outline.
    m_frame->SendMessage(WM_COMMAND, 33002, 0);
    const CInterior* interior = m_book->GetInterior(page->GetCell(1, 1)->m_wInterior);
    ASSERT_NE(interior, nullptr);
    EXPECT_EQ(interior->sides[0].colour, 0xFF0000u);

    // Bold follows the top-left cell; undo takes back the outline, the text colour, the fill.
    m_frame->SendMessage(WM_COMMAND, 33100, 0);
    EXPECT_TRUE(m_book->GetCellFont(2, 2).dwEffects & CCharFormat::CFE_BOLD);
    m_frame->SendMessage(WM_COMMAND, 33100, 0);
    EXPECT_FALSE(m_book->GetCellFont(2, 2).dwEffects & CCharFormat::CFE_BOLD);
    for (int i = 0; i < 3; ++i)
        m_book->m_undo.Undo(m_book);
    EXPECT_EQ(page->GetCell(1, 1), nullptr);

    // The colours are the user's: written at exit, read at the next start.
    app->ExitInstance();
    CAppData again;
    again.InitInstance();
    EXPECT_EQ(again.m_crFill, 0x00FFFFu);
    EXPECT_EQ(again.m_crText, 0x0000FFu);
    EXPECT_EQ(again.m_crBorder, 0xFF0000u);
}

TEST_F(SheetFrameTest, ThePagesDialogAddsRenamesReordersHidesAndDeletes)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetSplitter pages(m_book);
    CTabPagesDialog dialog(&pages);
    QTimer::singleShot(0, [&] {
        dialog.Fill(0);
        dialog.OnAdd();
        dialog.OnAdd();
        EXPECT_EQ(dialog.list()->topLevelItemCount(), 3);
        if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
            dialog.m_hWnd->grab().save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + QStringLiteral(".pages.png"));
        dialog.EndDialog(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(tabCaptions(m_book),
              (QStringList{m_book->PageCaption(1), QStringLiteral("Лист 2"), QStringLiteral("Лист 3")}));
    EXPECT_EQ(m_book->m_pages[2]->m_strName, QStringLiteral("Sheet3"));

    EXPECT_TRUE(pages.RenameTab(1, QStringLiteral("Итоги")));
    EXPECT_TRUE(pages.MoveTabBy(1, false));
    EXPECT_EQ(tabCaptions(m_book)[0], QStringLiteral("Итоги"));
    EXPECT_EQ(m_book->m_nCurrentPage, 0);
    EXPECT_TRUE(pages.ShowTab(2, false));
    EXPECT_FALSE(m_book->m_pages[2]->m_nFlags & CSheetPage::kFlagVisible);
    pages.InsertTab(0, QStringLiteral("нет"), true); // pages are only appended
    EXPECT_EQ(m_book->m_pages.size(), 3u);

    // Deleting asks first and takes the undo history with it.
    m_book->GetCurrentPage()->SetBkColor(QRect(0, 0, 1, 1), 0xFF, true);
    ASSERT_TRUE(m_book->m_undo.CanUndo());
    m_messages.clear();
    EXPECT_TRUE(pages.RemoveTab(0, true));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(m_book->m_undo.CanUndo());
    EXPECT_EQ(m_book->m_pages.size(), 2u);
    // The last visible page stays.
    EXPECT_FALSE(pages.RemoveTab(0, true));
    EXPECT_TRUE(m_book->IsModified());

    m_frame->RefreshTabs();
    EXPECT_EQ(m_frame->Tabs()->count(), 2); // the designer shows hidden pages too
    EXPECT_THROW(pages.GetTabText(5), std::out_of_range);
}
