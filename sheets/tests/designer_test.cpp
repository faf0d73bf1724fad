// The designer's menu and keys, the view's commands over the page, its context menus and tool
// tip, the status panes, and the book's script editor, compiled copy and close commands.
#include "sheets/formulabar.h"
#include "sheets/sheetfind.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"
#include "sheets/userbuttons.h"

#include "base/properties/inplace.h"
#include "base/properties/propertypane.h"
#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbclassbar.h"
#include "base/scripteditor/tests/editorbuttons.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditframe.h"
#include "base/scripteditor/vbeditview.h"
#include "platform/script/value.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "base/scripteditor/vbeditids.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

QAction* menuAction(QMenuBar* bar, UINT id)
{
    for (QMenu* menu : bar->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (!a->menu() && AfxActionId(a) == id)
                return a;
    return nullptr;
}

} // namespace

class SheetDesignerTest : public SheetFrameTest {
protected:
    void OpenDesigner(const QString& script = QString(), const QString& name = QStringLiteral("frame.zsh"))
    {
        Open(script, name);
        m_book->RunCommand(ID_SHEET_ENTER_EDIT);
        ASSERT_TRUE(m_book->m_bEditMode);
        m_frame->m_hWnd->show();
        m_frame->m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame->m_hWnd));
        m_view->Widget()->setFocus();
        QApplication::processEvents();
    }
    // The command through its menu item (false when the menu has none), or its key.
    bool Press(bool byMenu, UINT id, QKeyCombination key)
    {
        if (!byMenu) {
            QTest::keyClick(m_view->Widget(), key.key(), key.keyboardModifiers());
            QApplication::processEvents();
            return true;
        }
        QAction* action = menuAction(m_frame->mainWindow()->menuBar(), id);
        if (!action)
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }
    CSheetPage* Page() const { return m_book->GetCurrentPage(); }
    QString CellText(int column, int row) const
    {
        const CCell6* cell = Page()->GetCell(column, row);
        return cell ? cell->GetText() : QString();
    }
    void Select(int column, int row)
    {
        m_view->MoveCurrentCell(column, row);
        Page()->m_nSelType = CSheetPage::selCell;
    }
    COleVariant Value(const QString& expression)
    {
        COleVariant value;
        EXPECT_EQ(m_book->CalcFormula(expression, value), S_OK) << expression.toStdString();
        return value;
    }
};

// Copy, paste, undo, select all and find work from the designer's Edit menu and from their keys.
TEST_F(SheetDesignerTest, EditCommandsRunFromTheMenuAndTheKeys)
{
    OpenDesigner();
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "menu" : "keys");
        Page()->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("абв"));
        Select(0, 0);
        QApplication::clipboard()->clear();
        ASSERT_TRUE(Press(byMenu, ID_EDIT_COPY, Qt::CTRL | Qt::Key_C));
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("абв")));

        Select(1, 0);
        ASSERT_TRUE(Press(byMenu, ID_EDIT_PASTE, Qt::CTRL | Qt::Key_V));
        EXPECT_EQ(CellText(1, 0), QStringLiteral("абв"));
        ASSERT_TRUE(Press(byMenu, ID_EDIT_UNDO, Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(CellText(1, 0), QString());

        ASSERT_TRUE(Press(byMenu, ID_EDIT_SELECT_ALL, Qt::CTRL | Qt::Key_A));
        EXPECT_EQ(Page()->m_nSelType, CSheetPage::selAll);
        EXPECT_EQ(m_view->GetSelectionRect(), QRect(0, 0, Page()->m_nColumns, Page()->m_nRows));

        ASSERT_TRUE(Press(byMenu, ID_EDIT_FIND, Qt::CTRL | Qt::Key_F));
        EXPECT_TRUE(CSheetFind::Instance().IsDialogOpen());
        CSheetFind::Instance().CloseDialog();
        QApplication::processEvents();
    }

    // A field of a bar keeps its own keys: Ctrl+A there selects its text, not the cells.
    Select(0, 0);
    QLineEdit* formula = m_frame->FormulaBar()->FormulaEdit();
    m_frame->m_hWnd->activateWindow(); // the find dialog had the focus
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame->m_hWnd));
    formula->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), formula);
    QTest::keyClick(formula, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Page()->m_nSelType, CSheetPage::selCell);
}

// The view's commands from the designer's menu: freeze panes, decimals, edit the cell.
TEST_F(SheetDesignerTest, ViewCommandsFreezeAndChangeDecimals)
{
    OpenDesigner();
    constexpr UINT kFreeze = 34036, kMore = 34037, kFewer = 34038, kEditCell = 34056;
    const struct {
        QPoint current;
        int fixedColumns, fixedRows;
    } freezes[] = {{{2, 0}, 2, 0}, {{0, 0}, 0, 0}, {{1, 3}, 1, 3}};
    for (const auto& f : freezes) {
        Select(f.current.x(), f.current.y());
        ASSERT_TRUE(Press(true, kFreeze, {}));
        EXPECT_EQ(Page()->m_nFixedColumns, f.fixedColumns) << f.current.x() << "," << f.current.y();
        EXPECT_EQ(Page()->m_nFixedRows, f.fixedRows);
        EXPECT_EQ(Enabled(kFreeze), true);
        // A second press unfreezes.
        ASSERT_TRUE(Press(true, kFreeze, {}));
        EXPECT_EQ(Page()->m_nFixedColumns + Page()->m_nFixedRows, 0);
    }

    // Decimals: cells are made where there were none; the precision moves by one.
    Page()->SelectBlock(QRect(4, 4, 2, 1));
    ASSERT_EQ(Page()->GetCell(5, 4), nullptr);
    const int before = CPattern().GetPrecision();
    ASSERT_TRUE(Press(true, kMore, {}));
    ASSERT_NE(Page()->GetCell(5, 4), nullptr);
    EXPECT_EQ(Page()->GetCell(4, 4)->m_pattern.GetPrecision(), before + 1);
    EXPECT_EQ(Page()->GetCell(5, 4)->m_pattern.GetPrecision(), before + 1);
    ASSERT_TRUE(Press(true, kFewer, {}));
    ASSERT_TRUE(Press(true, kFewer, {}));
    EXPECT_EQ(Page()->GetCell(5, 4)->m_pattern.GetPrecision(), before - 1);
    EXPECT_TRUE(m_book->IsModified());

    Select(0, 0);
    ASSERT_TRUE(Press(true, kEditCell, {}));
    EXPECT_TRUE(m_view->IsEditing());
    m_view->EndEdit();
}

// The selection's money cells are summed at their largest precision, in the tool tip and the
// status pane; the period pane shows the book's period.
TEST_F(SheetDesignerTest, SelectionSumAndPeriodPanes)
{
    Open();
    const auto money = [&](int column, int row, LONGLONG count, int precision) {
        CCell6* cell = Page()->GetCellGrow(QPoint(column, row));
        cell->SetCurrency(COleCurrency::FromInt64(count));
        cell->SetPrecision(precision);
    };
    money(0, 0, 12345000, 3); // 1234.5
    money(0, 1, 100000, 2); // 10
    Page()->GetCellGrow(QPoint(0, 2))->SetValue(COleVariant(LONG(7)));
    Page()->SelectBlock(QRect(0, 0, 1, 3));
    m_view->OnUpdate(nullptr, kHintRedraw);
    const QString sum = m_view->SelectionSumText();
    EXPECT_EQ(sum.left(7), QStringLiteral("Сумма: "));
    EXPECT_EQ(QString(sum.mid(7)).remove(QChar(0xA0)).remove(u' '), QStringLiteral("1244.500"));
    EXPECT_EQ(m_frame->PaneText(52205), sum);

    // The tip holds over the selection only.
    QRect area;
    const QPoint inside = m_view->LogicalToDevice(Page()->CellRect(QPoint(0, 1)).center());
    EXPECT_EQ(m_view->ToolTipAt(inside, area), sum);
    EXPECT_TRUE(m_view->ToolTipAt(m_view->LogicalToDevice(Page()->CellRect(QPoint(3, 1)).center()), area).isEmpty());

    Page()->SelectBlock(QRect(2, 2, 1, 1));
    m_view->OnUpdate(nullptr, kHintRedraw);
    EXPECT_EQ(QString(m_frame->PaneText(52205).mid(7)), QStringLiteral("0.00"));

    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.PeriodText = \"Январь 2026\"")), S_OK);
    m_view->OnUpdate(nullptr, kHintRedraw);
    EXPECT_EQ(m_frame->PaneText(52202), QStringLiteral("Январь 2026"));
}

// Clicks into the period pane fire OnPeriodClick with the button; a double click on a cell
// that cannot be edited runs "what is this" while the script enables it.
TEST_F(SheetDesignerTest, PeriodClickAndDoubleClickFireTheBooksEvents)
{
    Open(QStringLiteral("Dim Heard\r\n"
                        "Sub ShtBook_OnPeriodClick(Buttons)\r\n  Heard = Heard & \"p\" & Buttons & \";\"\r\nEnd Sub\r\n"
                        "Sub ShtBook_OnWhatThis()\r\n  Heard = Heard & \"w;\"\r\nEnd Sub\r\n"));
    m_frame->m_hWnd->show();
    QApplication::processEvents();
    QLabel* period = m_frame->mainWindow()->statusBar()->findChild<QLabel*>(QStringLiteral("indicator52202"));
    ASSERT_NE(period, nullptr);
    QTest::mouseClick(period, Qt::LeftButton);
    QTest::mouseClick(period, Qt::RightButton);

    const QPoint cell = m_view->LogicalToDevice(Page()->CellRect(QPoint(1, 1)).center());
    QTest::mouseDClick(m_view->Widget()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")), Qt::LeftButton,
                       {}, cell);
    QApplication::processEvents();
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Heard"))), QStringLiteral("p1;p2;")); // not enabled yet

    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.EnableButtons 2")), S_OK);
    m_view->OnLButtonDown(cell);
    m_view->OnLButtonUp(cell);
    m_view->OnLButtonDblClk(cell);
    QApplication::processEvents();
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Heard"))), QStringLiteral("p1;p2;w;"));
    EXPECT_FALSE(m_view->IsEditing());
}

// In run mode a page without the standard menu hands the right click to its script in the
// view's coordinates; the designer's menu depends on what is selected.
TEST_F(SheetDesignerTest, ContextMenusFollowTheModeAndTheSelection)
{
    Open(QStringLiteral("Dim Heard\r\nSub Sheet1_OnContextMenu(X, Y)\r\n  Heard = X & \",\" & Y\r\nEnd Sub\r\n"));
    m_frame->m_hWnd->show();
    QApplication::processEvents();
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("Sheet1.StdContextMenu = False")), S_OK);
    m_view->OnContextMenu(m_view->Widget()->mapToGlobal(QPoint(30, 40)));
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Heard"))), QStringLiteral("30,40"));

    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    const struct {
        int kind;
        UINT offered;
    } menus[] = {{CSheetPage::selCell, 34035},
                 {CSheetPage::selRows, 34007},
                 {CSheetPage::selColumns, 34008},
                 {CSheetPage::selAll, 34039}};
    for (const auto& m : menus) {
        Page()->m_nSelType = m.kind;
        Page()->m_rcSel = QRect(0, 0, 1, 1);
        QList<UINT> shown;
        const PopupMenuHook old = AfxSetPopupMenuHook([&shown](QMenu* menu, QPoint) -> QAction* {
            for (QAction* a : menu->actions())
                shown << AfxActionId(a);
            return nullptr;
        });
        m_view->OnContextMenu(m_view->Widget()->mapToGlobal(QPoint(30, 40)));
        AfxSetPopupMenuHook(old);
        EXPECT_TRUE(shown.contains(m.offered)) << m.kind;
    }
}

// The script editor opens on the book's script in the designer; leaving the designer takes its
// text over. A running book whose script changed in the editor says so and restarts.
TEST_F(SheetDesignerTest, TheScriptEditorsTextIsTakenOver)
{
    // Without the option that saves on restart, the taken-over script leaves the book modified.
    extGetAppData()->m_dwOptions &= ~DWORD(0x100);
    OpenDesigner(QStringLiteral("Dim Seen\r\n"));
    ASSERT_TRUE(Press(true, ID_SHEET_SCRIPT, {}));
    auto* editor = dynamic_cast<CVBEditDoc*>(m_book->m_pScriptEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->EditView());
    editor->EditView()->moveCursor(QTextCursor::End);
    editor->EditView()->insertPlainText(QStringLiteral("Seen = 1\r\n"));
    ASSERT_TRUE(Press(true, ID_SHEET_LEAVE_EDIT, {}));
    QApplication::processEvents();
    EXPECT_TRUE(m_book->m_strScript.contains(QStringLiteral("Seen = 1")));
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Seen"))), QStringLiteral("1"));
    EXPECT_FALSE(m_book->TakeOverEditorText()); // nothing left to take

    editor->EditView()->insertPlainText(QStringLiteral("Seen = 2\r\n"));
    m_messages.clear();
    m_book->RestartIfScriptChanged(true);
    QApplication::processEvents();
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_book->IsModified());
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Seen"))), QStringLiteral("2"));
    extGetScriptEditManager()->CloseEditor(m_book->m_pScriptEditor);
}

// Save compiled as proposes the book's own folder and name with the compiled extension, and
// writes a compiled copy; the book keeps its file and its unsaved changes.
TEST_F(SheetDesignerTest, SaveCompiledAsAndClose)
{
    OpenDesigner(QStringLiteral("Dim Kept\r\n"), QStringLiteral("Книги ZSH/Frame.ZSH"));
    const QString own = m_book->GetPathName();
    m_book->SetModifiedFlag(TRUE);
    const QString compiled = Path(QStringLiteral("frame-copy.zsc"));
    whileModal([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedFiles().value(0), Path(QStringLiteral("Книги ZSH/Frame.zsc")));
        dialog->selectFile(compiled);
        static_cast<QDialog*>(dialog)->accept();
    });
    QAction* item = menuAction(m_frame->mainWindow()->menuBar(), ID_SHEET_SAVE_COMPILED);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(m_book->GetPathName(), own);
    EXPECT_TRUE(m_book->IsModified());
    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(compiled));
    EXPECT_TRUE(read->IsCompiled());
    read->DeleteContents();
    read->ExternalRelease();
    // The window closes once the command is done (the save question is answered).
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_manager.OpenBooks().empty(); }, 60000));
    m_book = nullptr;
    m_frame = nullptr;
}

// Closing the book's window closes its script editor: the editor's text goes into the book
// before the save question, and no editor is left writing into a book that is gone.
TEST_F(SheetDesignerTest, ClosingTheBookClosesItsScriptEditor)
{
    OpenDesigner(QStringLiteral("Dim Kept\r\n"));
    ASSERT_TRUE(Press(true, ID_SHEET_SCRIPT, {}));
    CDocument* editor = m_book->m_pScriptEditor;
    auto* edit = dynamic_cast<CVBEditDoc*>(editor);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->EditView());
    edit->EditView()->moveCursor(QTextCursor::End);
    edit->EditView()->insertPlainText(QStringLiteral("Kept = 1\r\n"));
    m_messages.clear();
    ASSERT_TRUE(m_frame->mainWindow()->close());
    EXPECT_EQ(m_messages.size(), 1); // the save question, for the script taken over
    EXPECT_TRUE(QTest::qWaitFor([&] { return !extGetScriptEditManager()->IsEditorOpened(editor); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_manager.OpenBooks().empty(); }, 60000));
    m_book = nullptr;
    m_frame = nullptr;
}

// The run menu offers the exports and Close (57602), which closes the window after asking.
TEST_F(SheetDesignerTest, CloseAndExportAreOnTheRunMenu)
{
    Open(QStringLiteral("Dim Asked\r\nSub ShtBook_OnToExcel(Skip)\r\n  Asked = True\r\n  Skip = True\r\nEnd Sub\r\n"));
    m_frame->m_hWnd->show();
    QApplication::processEvents();
    ASSERT_TRUE(Press(true, ID_SHEET_TO_EXCEL, {}));
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Asked"))), QStringLiteral("True"));
    EXPECT_NE(menuAction(m_frame->mainWindow()->menuBar(), ID_SHEET_SAVE_HTML), nullptr);
    ASSERT_TRUE(Press(true, ID_FILE_CLOSE, {}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_manager.OpenBooks().empty(); }, 60000));
    m_book = nullptr;
    m_frame = nullptr;
}

// Hiding and showing whole rows and columns from the designer's menu acts only on the kind of
// selection it names; the height dialog takes no negative size.
TEST_F(SheetDesignerTest, HideAndShowRowsAndColumnsFromTheMenu)
{
    OpenDesigner();
    constexpr UINT kHideColumns = 34040, kHideRows = 34041, kShowColumns = 34042, kShowRows = 34043;
    Page()->Select(QRect(0, 2, Page()->m_nColumns, 2)); // rows 2 and 3
    ASSERT_TRUE(Press(true, kHideColumns, {}));
    EXPECT_EQ(Page()->ColWidth(0), CSheetPage::kDefColumnWidth);
    ASSERT_TRUE(Press(true, kHideRows, {}));
    EXPECT_EQ(Page()->RowHeight(2), 0);
    EXPECT_EQ(Page()->RowHeight(3), 0);
    ASSERT_TRUE(Press(true, kShowRows, {}));
    EXPECT_EQ(Page()->RowHeight(3), CSheetPage::kDefRowHeight);

    Page()->Select(QRect(1, 0, 1, Page()->m_nRows)); // column 1
    ASSERT_TRUE(Press(true, kHideColumns, {}));
    EXPECT_EQ(Page()->ColWidth(1), 0);
    ASSERT_TRUE(Press(true, kShowColumns, {}));
    EXPECT_EQ(Page()->ColWidth(1), CSheetPage::kDefColumnWidth);

    Page()->Select(QRect(0, 4, Page()->m_nColumns, 1));
    whileModal([] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->intMinimum(), 0);
        dialog->setIntValue(-5); // clamped to the minimum
        dialog->accept();
    });
    ASSERT_TRUE(Press(true, 34017, {}));
    EXPECT_EQ(Page()->RowHeight(4), 0);
}

// The navigation keys reach the view with the focus in it: arrows with Shift held extend from the
// anchor, an arrow alone clears, Ctrl+Right steps by a window of columns and Ctrl+Home goes home.
TEST_F(SheetDesignerTest, NavigationKeysMoveAndExtendFromTheFocusedView)
{
    OpenDesigner();
    QWidget* view = m_view->Widget();
    ASSERT_TRUE(view->hasFocus());
    Select(1, 1);
    // Shift held down over two arrows (a Shift pressed anew starts from the current cell).
    const auto key = [view](bool press, Qt::Key code, Qt::KeyboardModifiers modifiers) {
        QTest::simulateEvent(view, press, code, modifiers, QString(), false);
    };
    key(true, Qt::Key_Shift, {});
    for (const Qt::Key arrow : {Qt::Key_Right, Qt::Key_Down}) {
        key(true, arrow, Qt::ShiftModifier);
        key(false, arrow, Qt::ShiftModifier);
    }
    key(false, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Page()->m_nSelType, CSheetPage::selBlock);
    EXPECT_EQ(Page()->m_rcSel, QRect(1, 1, 2, 2));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(Page()->m_nSelType, CSheetPage::selCell);
    EXPECT_EQ(QPoint(Page()->m_nCurColumn, Page()->m_nCurRow), QPoint(2, 3));
    const int columns = m_view->VisibleColumnCount();
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Page()->m_nCurColumn, 2 + columns);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(Page()->m_nCurRow, 3 + m_view->VisibleRowCount());
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(QPoint(Page()->m_nCurColumn, Page()->m_nCurRow), QPoint(0, 0));
    EXPECT_EQ(QPoint(Page()->m_nLeftColumn, Page()->m_nTopRow), QPoint(0, 0));
}

// A width or height typed in its dialog is a change of the book, so that closing offers to save
// it; a page caption given again unchanged is not, an emptied one is.
TEST_F(SheetDesignerTest, SizeAndRenameDialogsMarkTheBookOnlyWhenTheyChangeIt)
{
    OpenDesigner();
    const auto answer = [this](UINT id, int value) {
        m_book->SetModifiedFlag(FALSE);
        whileModal([value] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setIntValue(value);
            dialog->accept();
        });
        ASSERT_TRUE(Press(true, id, {}));
    };
    constexpr UINT kRowHeight = 34017, kColumnWidth = 34018;
    Page()->Select(QRect(2, 0, 2, Page()->m_nRows)); // columns 2 and 3
    answer(kColumnWidth, 77);
    EXPECT_EQ(Page()->ColWidth(3), 77);
    EXPECT_TRUE(m_book->IsModified());
    answer(kColumnWidth, 77); // the same width again changes nothing
    EXPECT_FALSE(m_book->IsModified());
    Page()->Select(QRect(0, 5, Page()->m_nColumns, 1));
    answer(kRowHeight, 40);
    EXPECT_EQ(Page()->RowHeight(5), 40);
    EXPECT_TRUE(m_book->IsModified());

    const QString caption = Page()->m_strCaption;
    m_book->SetModifiedFlag(FALSE);
    whileModal([] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    m_frame->SendMessage(WM_COMMAND, 34057, 0);
    EXPECT_EQ(Page()->m_strCaption, caption);
    EXPECT_FALSE(m_book->IsModified());
    // An emptied caption is taken: the tab shows the page's name instead.
    whileModal([] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QString());
        dialog->accept();
    });
    m_frame->SendMessage(WM_COMMAND, 34057, 0);
    EXPECT_EQ(Page()->m_strCaption, QString());
    EXPECT_EQ(m_frame->Tabs()->tabText(m_frame->Tabs()->currentIndex()), Page()->m_strName);
    EXPECT_TRUE(m_book->IsModified());
}

// A hit of the project's search opens the designer's script editor at the hit.
TEST_F(SheetDesignerTest, FindInFilesGoesToTheHit)
{
    OpenDesigner(QStringLiteral("' программа\r\nИтого = 1\r\n"));
    FIND_IN_FILES_RESULT hit;
    hit.type = FIND_IN_FILES_RESULT::FIF_TEXT;
    hit.itemKind = 2;
    hit.name = m_book->GetPathName();
    hit.line = 1;
    hit.column = 0;
    hit.length = 5;
    m_manager.FindInFilesGoto(hit);
    QApplication::processEvents();
    auto* editor = dynamic_cast<CVBEditDoc*>(m_book->m_pScriptEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->EditView());
    EXPECT_EQ(editor->EditView()->textCursor().selectedText(), QStringLiteral("Итого"));
    extGetScriptEditManager()->CloseEditor(m_book->m_pScriptEditor);
}

namespace {

void typeIntoEditor(CDocument* editor, const QString& text)
{
    auto* doc = dynamic_cast<CVBEditDoc*>(editor);
    ASSERT_TRUE(doc && doc->EditView());
    doc->EditView()->moveCursor(QTextCursor::End);
    doc->EditView()->insertPlainText(text);
}

} // namespace

// The editor's "run in document" takes the designer back to a running book with the edited
// script; pressed while the book runs, it restarts the book on the changed script.
TEST_F(SheetDesignerTest, RunInDocumentFromTheScriptEditor)
{
    extGetAppData()->m_dwOptions &= ~DWORD(0x100);
    OpenDesigner(QStringLiteral("Dim Seen\r\n"));
    ASSERT_TRUE(Press(true, ID_SHEET_SCRIPT, {}));
    CDocument* editor = m_book->m_pScriptEditor;
    ASSERT_NE(editor, nullptr);
    typeIntoEditor(editor, QStringLiteral("Seen = 1\r\n"));
    ASSERT_TRUE(PressEditorButton(editor, ID_VBEDIT_OWNER));
    EXPECT_FALSE(m_book->m_bEditMode);
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Seen"))), QStringLiteral("1"));

    typeIntoEditor(editor, QStringLiteral("Seen = 2\r\n"));
    m_messages.clear();
    ASSERT_TRUE(PressEditorButton(editor, ID_VBEDIT_OWNER));
    EXPECT_TRUE(m_messages.isEmpty()); // the user asked for it: no message
    EXPECT_TRUE(m_book->IsModified());
    EXPECT_EQ(vbs::toStr(Value(QStringLiteral("Seen"))), QStringLiteral("2"));
    extGetScriptEditManager()->CloseEditor(m_book->m_pScriptEditor);
}

// The program button of a script error opens the designer's editor at the error's line and column.
TEST_F(SheetDesignerTest, GoToErrorOpensTheEditorAtTheError)
{
    m_errorAnswer = CScriptErrorReporter::Program;
    Open(QStringLiteral("Dim Total\r\nSub ShtBook_OnLoad\r\n  Total = 1 / 0\r\nEnd Sub\r\n"));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_EQ(m_errorPlace.y(), 3);
    EXPECT_TRUE(m_book->m_bEditMode);
    auto* editor = dynamic_cast<CVBEditDoc*>(m_book->m_pScriptEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->EditView());
    const QTextCursor caret = editor->EditView()->textCursor();
    EXPECT_EQ(caret.blockNumber(), m_errorPlace.y() - 1);
    EXPECT_EQ(caret.positionInBlock(), m_errorPlace.x() - 1);
    extGetScriptEditManager()->CloseEditor(m_book->m_pScriptEditor);
}

namespace {

int paneRow(CPropertyList& list, const QString& name)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetProperty(i)->m_strName == name)
            return i;
    return -1;
}

// Types a value into a row of the pane's list and leaves the row, as the user does.
void editPaneRow(CPropertyList& list, int row, const QString& text)
{
    list.SetCurSel(row);
    ASSERT_NE(list.Editor(), nullptr);
    list.Editor()->setText(text);
    list.Editor()->setModified(true);
    list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(list.Editor()));
}

} // namespace

// The property pane follows the book's window: it shows the current page, offers the book and
// every page, a page chosen there becomes current and an edit there changes the book.
TEST_F(SheetDesignerTest, PropertyPaneShowsAndChangesTheBookAndItsPages)
{
    OpenDesigner();
    ASSERT_TRUE(Press(true, 34031, {})); // a second page
    m_book->SetCurrentPage(0);
    EXPECT_EQ(extGetActiveWnd(), m_frame); // the activated window is the pane's
    std::unique_ptr<CPropertyPane> pane(CPropertyPane::StaticCreate(nullptr));
    ASSERT_TRUE(pane);
    pane->ShowMe(true);
    const auto idle = [&] { pane->SendMessage(WM_IDLEUPDATECMDUI, TRUE); };
    idle();
    const QString first = m_book->m_pages.at(0)->m_strName, second = m_book->m_pages.at(1)->m_strName;
    EXPECT_EQ(pane->Objects()->currentText(), first + QStringLiteral(" [Page]"));
    const int columns = paneRow(pane->List(), QStringLiteral("Columns"));
    ASSERT_GE(columns, 0);
    editPaneRow(pane->List(), columns, QStringLiteral("30"));
    EXPECT_EQ(Page()->m_nColumns, 30);

    // The object list: the book, then the pages; the second page chosen becomes current.
    pane->Objects()->showPopup();
    QStringList objects;
    for (int i = 0; i < pane->Objects()->count(); ++i)
        objects << pane->Objects()->itemText(i);
    EXPECT_EQ(objects, QStringList({QStringLiteral("[ShtBook]"), first + QStringLiteral(" [Page]"),
                                    second + QStringLiteral(" [Page]")}));
    pane->Objects()->setCurrentIndex(2);
    emit pane->Objects()->activated(2);
    pane->Objects()->hidePopup();
    EXPECT_EQ(m_book->m_nCurrentPage, 1);

    // The book chosen: its properties, until the next click into the sheet.
    pane->Objects()->showPopup();
    pane->Objects()->setCurrentIndex(0);
    emit pane->Objects()->activated(0);
    pane->Objects()->hidePopup();
    idle();
    EXPECT_EQ(pane->Objects()->currentText(), QStringLiteral("[ShtBook]"));
    const int period = paneRow(pane->List(), QStringLiteral("PeriodText"));
    ASSERT_GE(period, 0);
    editPaneRow(pane->List(), period, QStringLiteral("Январь 2026"));
    EXPECT_EQ(m_book->m_strPeriodText, QStringLiteral("Январь 2026"));
    m_view->OnLButtonDown(m_view->ClientRect().center());
    m_view->OnLButtonUp(m_view->ClientRect().center());
    idle();
    EXPECT_EQ(pane->Objects()->currentText(), second + QStringLiteral(" [Page]"));
    extGetAppData()->ActivateView(nullptr, FALSE);

    // The script editor's object list names the book and its pages as the script does.
    ASSERT_TRUE(Press(true, ID_SHEET_SCRIPT, {}));
    ASSERT_NE(m_book->m_pScriptEditor, nullptr);
    auto* editorFrame = dynamic_cast<CVBEditFrame*>(m_book->m_pScriptEditor->GetFirstView()->GetParentFrame());
    ASSERT_NE(editorFrame, nullptr);
    editorFrame->ClassBar()->RefillObjects();
    QStringList names;
    for (int i = 0; i < editorFrame->ClassBar()->Objects()->count(); ++i)
        names << editorFrame->ClassBar()->Objects()->itemText(i);
    EXPECT_EQ(names, QStringList({QStringLiteral("ShtBook"), first, second}));
    extGetScriptEditManager()->CloseEditor(m_book->m_pScriptEditor);
}

// While the user buttons are designed the pane shows the button clicked on the bar: its object list
// offers that button alone, and a caption typed there changes the design as one undo step.
TEST_F(SheetDesignerTest, PropertyPaneShowsTheUserButtonSelectedInDesignMode)
{
    OpenDesigner();
    std::unique_ptr<CPropertyPane> pane(CPropertyPane::StaticCreate(nullptr));
    ASSERT_TRUE(pane);
    pane->ShowMe(true);
    const auto idle = [&] { pane->SendMessage(WM_IDLEUPDATECMDUI, TRUE); };
    m_frame->SendMessage(WM_COMMAND, 34044, 0);
    ASSERT_TRUE(m_view->IsButtonDesign());
    m_frame->SendMessage(WM_COMMAND, 34070, 0);
    m_frame->SendMessage(WM_COMMAND, 34070, 0);
    CUserButtonBar& bar = m_book->m_buttonBar;
    ASSERT_EQ(bar.Buttons().size(), 2u);
    const auto click = [&](int n) {
        QToolBar* buttons = m_frame->UserBar();
        QWidget* button = buttons->widgetForAction(buttons->actions().at(n));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        idle();
    };
    click(1);
    EXPECT_EQ(pane->Objects()->currentText(), QStringLiteral("Button1"));
    const int caption = paneRow(pane->List(), QStringLiteral("Caption"));
    ASSERT_GE(caption, 0);
    EXPECT_EQ(pane->List().GetProperty(caption)->m_varValue, COleVariant(bar.Buttons()[1].caption));
    EXPECT_GE(paneRow(pane->List(), QStringLiteral("Menu")), 0);

    pane->Objects()->showPopup();
    EXPECT_EQ(pane->Objects()->count(), 1) << "the selected button alone";
    pane->Objects()->hidePopup();

    const QString was = bar.Buttons()[1].caption;
    editPaneRow(pane->List(), caption, QStringLiteral("Итог"));
    EXPECT_EQ(bar.Buttons()[1].caption, QStringLiteral("Итог"));
    EXPECT_EQ(m_frame->UserBar()->actions().at(1)->text(), QStringLiteral("Итог"));
    m_book->m_undo.Undo(m_book);
    EXPECT_EQ(bar.Buttons()[1].caption, was) << "one undo step";

    click(0);
    EXPECT_EQ(pane->Objects()->currentText(), QStringLiteral("Button0"));
    // Out of the design mode the pane shows the page again.
    m_frame->SendMessage(WM_COMMAND, 34044, 0);
    idle();
    EXPECT_EQ(pane->Objects()->currentText(), Page()->m_strName + QStringLiteral(" [Page]"));
}
