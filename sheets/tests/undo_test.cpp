// Undo and redo: each kind of edit is undone to the exact page it changed and redone to the
// exact page it made; the histories keep ten steps and lose redo on a new edit.
#include "platform/core/archive.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "sheets/sheetclip.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// Everything the page shows: its cells as stored (merges and style keys included) and the sizes
// of its first columns and rows.
QByteArray snapshot(CSheetPage* page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteCount(static_cast<DWORD>(page->m_rows.size()));
    for (CRow* row : page->m_rows)
        ar.WriteObject(row);
    for (int i = 0; i < 10; ++i)
        ar << LONG(page->ColWidth(i)) << LONG(page->RowHeight(i));
    return bytes;
}

// A page with values, a merge, a font and a fill, and holes between them.
void fill(CSheetPage* page)
{
    CSheetDoc* doc = page->m_pDoc;
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("12"));
    page->GetCellGrow(QPoint(1, 1))->SetText(QStringLiteral("text"));
    page->GetCellGrow(QPoint(2, 1))->SetBkColor(0x00FF00, doc);
    page->GetCellGrow(QPoint(3, 3))->SetTextColor(0x0000FF, doc);
    page->GetCellGrow(QPoint(1, 4))->SetEditText(QStringLiteral("=1+1"), nullptr);
    page->MergeCells(4, 0, 2, 2);
    page->SetColWidth(2, 90, false);
}

} // namespace

TEST_F(SheetTest, EveryKindOfEditIsUndoneAndRedoneExactly)
{
    using Edit = std::function<void(CSheetPage*)>;
    const QRect block(1, 1, 3, 3);
    const std::pair<const char*, Edit> edits[] = {
        {"fill colour", [&](CSheetPage* p) { p->SetBkColor(block, 0x123456, true); }},
        {"borders",
         [&](CSheetPage* p) {
             CELL_SET_BORDER request;
             request.flags = 0x3F;
             request.styles.fill(2);
             p->SetBorder(block, request, true);
         }},
        {"clear",
         [&](CSheetPage* p) {
             p->SelectBlock(block);
             SheetClipboard::ClearCells(*p);
         }},
        {"paste cells",
         [&](CSheetPage* p) {
             const QByteArray copied = SheetClipboard::WriteBlock(*p, QRect(0, 0, 3, 2));
             p->SelectBlock(QRect(2, 2, 1, 1));
             SheetClipboard::PasteCells(*p, copied);
         }},
        {"paste text",
         [&](CSheetPage* p) {
             p->SelectBlock(QRect(1, 3, 1, 1));
             SheetClipboard::PasteText(*p, QStringLiteral("5\t\tx\r\n7"));
         }},
        {"typed cell",
         [&](CSheetPage* p) {
             p->m_pDoc->m_undo.RecordEditedCell(p, CSheetUndo::kCells, p->GetCell(1, 1), 1, 1);
             p->GetCellGrow(QPoint(1, 1))->SetEditText(QStringLiteral("99"), nullptr);
         }},
        {"column widths",
         [&](CSheetPage* p) {
             p->m_pDoc->m_undo.RecordSizes(p, CSheetUndo::kWidths, 1, 4);
             for (int c = 1; c < 4; ++c)
                 p->SetColWidth(c, 30, true);
         }},
        {"row heights",
         [&](CSheetPage* p) {
             p->m_pDoc->m_undo.RecordSizes(p, CSheetUndo::kHeights, 0, 2);
             p->SetRowHeight(0, 50, true);
             p->SetRowHeight(1, 0, true);
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        CSheetDoc* doc = NewBook();
        CSheetPage* page = doc->GetCurrentPage();
        fill(page);
        const QByteArray before = snapshot(page);
        edit(page);
        const QByteArray after = snapshot(page);
        ASSERT_NE(before, after);
        ASSERT_TRUE(doc->m_undo.CanUndo());
        doc->m_undo.Undo(doc);
        EXPECT_EQ(snapshot(page), before);
        EXPECT_FALSE(doc->m_undo.CanUndo());
        ASSERT_TRUE(doc->m_undo.CanRedo());
        doc->m_undo.Redo(doc);
        EXPECT_EQ(snapshot(page), after);
        EXPECT_FALSE(doc->m_undo.CanRedo());
        doc->ReleaseEngine();
        doc->DeleteContents();
        doc->ExternalRelease();
        m_doc = nullptr;
    }
}

TEST_F(SheetTest, TheHistoriesKeepTenStepsAndANewEditEndsRedo)
{
    CSheetDoc* doc = NewBook();
    CSheetPage* page = doc->GetCurrentPage();
    CSheetUndo& undo = doc->m_undo;

    // Recording a cell outside any step records nothing.
    undo.RecordCell(nullptr, 0, 0);
    EXPECT_FALSE(undo.CanUndo());

    for (int i = 1; i <= 11; ++i)
        page->SetBkColor(QRect(0, 0, 1, 1), COLORREF(i), true);
    EXPECT_EQ(undo.UndoCount(), 10u);
    for (int i = 0; i < 10; ++i)
        undo.Undo(doc);
    EXPECT_FALSE(undo.CanUndo());
    // The oldest step went: the cell shows the colour of the first change, not none.
    EXPECT_EQ(page->GetCell(0, 0)->GetBkColor(doc), COLORREF(1));
    undo.Undo(doc); // nothing left: nothing happens
    EXPECT_EQ(page->GetCell(0, 0)->GetBkColor(doc), COLORREF(1));

    undo.Redo(doc);
    EXPECT_TRUE(undo.CanRedo());
    page->SetBkColor(QRect(1, 1, 1, 1), 0xFF, true);
    EXPECT_FALSE(undo.CanRedo());

    // An undo of cells on another page brings that page to the front.
    CSheetPage* second = doc->AddPage(-1, doc->PageCaption(2));
    second->SetBkColor(QRect(0, 0, 2, 2), 0xAA, true);
    doc->SetCurrentPage(0);
    undo.Undo(doc);
    EXPECT_EQ(doc->GetCurrentPage(), second);
    EXPECT_EQ(second->GetCell(0, 0), nullptr);

    // Removing a page, saving and deleting the contents empty both histories.
    undo.Redo(doc);
    undo.Undo(doc);
    ASSERT_TRUE(undo.CanUndo() && undo.CanRedo());
    doc->RemovePage(1, false);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    page->SetBkColor(QRect(0, 0, 1, 1), 0xBB, true);
    ASSERT_TRUE(doc->OnSaveDocument(Path(QStringLiteral("saved.zsh"))));
    EXPECT_FALSE(undo.CanUndo());
}

TEST_F(SheetTest, TheUndoCommandUndoesTheEditorsTypingOrTheBooksLastStep)
{
    CSheetManager manager;
    auto* book = static_cast<CSheetDoc*>(manager.OpenSheet2(QString(), 1, nullptr));
    ASSERT_NE(book, nullptr);
    book->m_bReadOnlyCells = false;
    CSheetView* view = book->GetSheetFrame()->View();
    CSheetPage* page = book->GetCurrentPage();

    struct Probe : CCmdUI {
        bool on = false;
        void Enable(BOOL bOn) override { on = bOn; }
    };
    const auto enabled = [&](UINT id) {
        Probe state;
        return book->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && state.on;
    };
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));

    view->MoveCurrentCell(1, 1);
    view->BeginEdit(u'4');
    view->Editor()->insert(QStringLiteral("2"));
    view->EndEdit();
    ASSERT_NE(page->GetCell(1, 1), nullptr);
    EXPECT_EQ(page->GetCell(1, 1)->GetText(), QStringLiteral("42"));
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));

    // While the editor is open the command undoes its typing and redo is off.
    view->BeginEdit(QChar());
    view->Editor()->insert(QStringLiteral("7"));
    EXPECT_FALSE(enabled(ID_EDIT_REDO));
    book->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr);
    EXPECT_EQ(view->Editor()->text(), QStringLiteral("42"));
    view->EndEdit();

    book->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr);
    EXPECT_EQ(page->GetCell(1, 1), nullptr);
    EXPECT_TRUE(enabled(ID_EDIT_REDO));
    book->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr);
    EXPECT_EQ(page->GetCell(1, 1)->GetText(), QStringLiteral("42"));
    manager.Cleanup();
}

// Ctrl+M merges the selection and Ctrl+Z brings back what the merge emptied; on a merged block
// Ctrl+M splits it, and that too is one step.
TEST_F(SheetFrameTest, MergeAndSplitByKeyAreEachOneUndoStep)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("a"));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("b"));
    const QByteArray before = snapshot(page);
    QWidget* sheet = m_view->Widget();
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(sheet, k, Qt::ControlModifier);
        QApplication::processEvents();
    };

    // The menu item names what it will do and is checked on a merged block's master.
    struct Item : CCmdUI {
        bool on = false;
        int check = -1;
        QString text;
        void Enable(BOOL b) override { on = b; }
        void SetCheck(int c) override { check = c; }
        void SetText(const QString& t) override { text = t; }
    };
    const auto item = [&] {
        Item state;
        state.m_nID = 34035;
        state.DoUpdate(m_frame, TRUE);
        return state;
    };
    m_view->MoveCurrentCell(0, 0);
    EXPECT_FALSE(item().on); // one plain cell: nothing to merge or split
    m_view->SetSelection(0, 0, 1, 0, true, CSheetPage::selBlock);
    Item state = item();
    EXPECT_TRUE(state.on);
    EXPECT_EQ(state.check, 0);
    EXPECT_EQ(state.text, AfxLoadString(47401));
    key(Qt::Key_M);
    state = item();
    EXPECT_TRUE(state.on);
    EXPECT_EQ(state.check, 1);
    EXPECT_EQ(state.text, AfxLoadString(47400));
    EXPECT_TRUE(state.text.endsWith(QStringLiteral("\tCtrl+M")));
    ASSERT_TRUE(page->GetCell(0, 0)->IsMaster());
    EXPECT_EQ(page->GetCell(0, 0)->MergeColumns(), 2);
    const QByteArray merged = snapshot(page);
    key(Qt::Key_Z);
    EXPECT_EQ(snapshot(page), before);
    EXPECT_FALSE(page->GetCell(0, 0)->IsMaster());
    EXPECT_EQ(page->GetCell(1, 0)->GetText(), QStringLiteral("b"));
    key(Qt::Key_Y);
    EXPECT_EQ(snapshot(page), merged);

    // Splitting the block from its master cell, then undoing that, merges it again.
    m_view->MoveCurrentCell(0, 0);
    key(Qt::Key_M);
    EXPECT_FALSE(page->GetCell(0, 0)->IsMaster());
    EXPECT_FALSE(page->GetCell(1, 0)->IsCovered());
    key(Qt::Key_Z);
    EXPECT_EQ(snapshot(page), merged);
    key(Qt::Key_Z);
    EXPECT_EQ(snapshot(page), before);
}
