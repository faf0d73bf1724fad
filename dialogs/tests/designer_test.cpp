// The dialog designer: undo of every command, the tools and the tracker, the keyboard, the
// layout commands, the clipboard, the property pane, in-place captions, and a dialog designed,
// saved, reopened and run.
#include "dialogs/tests/designertesting.h"

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "base/properties/propertylist.h"
#include "base/properties/propertypane.h"
#include "base/properties/singleproperty.h"
#include "base/script/scripterror.h"
#include "base/scripteditor/tests/editorbuttons.h"
#include "base/scripteditor/vbclassbar.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditframe.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditview.h"
#include "base/ui/lookfeel.h"
#include "dialogs/designer/captionedit.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/itemclipboard.h"
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/edititem.h"
#include "dialogs/items/staticitems.h"
#include "base/scripteditor/vbeditids.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

// ---- undo ----

TEST_F(DesignerTest, EveryCommandUndoesAndRedoes)
{
    CDialogItem* label = add(kindLabel, {10, 10, 60, 20}, QStringLiteral("lblA"));
    CDialogItem* edit = add(kindEdit, {10, 30, 80, 42}, QStringLiteral("txtB"));
    doc->m_undo.ClearUndo();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"insert by a tool",
         [&] {
             CDialogTool::SetCurrentKind(kindCheck);
             drag(px(10, 60), px(70, 70));
         }},
        {"move by the tracker",
         [&] {
             view->SelectItem(edit, false);
             drag(px(30, 35), px(40, 45));
         }},
        {"arrow keys",
         [&] {
             view->SelectItem(label, false);
             view->OnKeyDown(Qt::Key_Right, Qt::ShiftModifier);
         }},
        {"align",
         [&] {
             view->SelectItem(label, false);
             view->SelectItem(edit, true);
             command(ID_DESIGN_ALIGN_RIGHT);
         }},
        {"centre",
         [&] {
             view->SelectItem(ok, false);
             command(ID_DESIGN_CENTER_VERT);
         }},
        {"buttons at the bottom",
         [&] {
             view->SelectItem(ok, false);
             view->SelectItem(cancel, true);
             command(ID_DESIGN_BUTTONS_BOTTOM);
         }},
        {"font property", [&] { doc->SetFontName(QStringLiteral("Arial")); }},
        {"width property", [&] { doc->SetWidth(230); }},
        {"caption property", [&] { doc->SetCaption(QStringLiteral("Новый")); }},
        {"dialog frame drag",
         [&] {
             view->SelectItem(nullptr, false);
             const QRect f = view->FrameRect();
             drag(QPoint(f.right() + 3, f.bottom() + 3), QPoint(f.right() + 40, f.bottom() + 30));
         }},
        {"auto-size", [&] { command(ID_DESIGN_AUTO_SIZE); }},
        {"paste",
         [&] {
             view->SelectItem(label, false);
             command(ID_EDIT_COPY);
             doc->m_undo.ClearUndo();
             command(ID_EDIT_PASTE);
         }},
        // Last: after its redo the two items are gone.
        {"delete",
         [&] {
             view->SelectItem(label, false);
             view->SelectItem(edit, true);
             command(ID_EDIT_CLEAR);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the items as they are and leaves one step to undo.
        view->SelectItem(nullptr, false);
        doc->m_undo.ClearUndo();
        const QByteArray before = state(doc);
        c.act();
        const QByteArray after = state(doc);
        ASSERT_NE(after, before);
        ASSERT_EQ(doc->m_undo.UndoCount(), 1u);
        command(ID_EDIT_UNDO);
        EXPECT_EQ(state(doc), before);
        EXPECT_TRUE(enabled(ID_EDIT_REDO));
        command(ID_EDIT_REDO);
        EXPECT_EQ(state(doc), after);
        // Re-inserted items are new objects: find them again.
        label = doc->FindItemByName(QStringLiteral("lblA"));
        edit = doc->FindItemByName(QStringLiteral("txtB"));
    }
}

TEST_F(DesignerTest, HistoryKeepsTenStepsAndANewChangeEndsRedo)
{
    view->SelectItem(ok, false);
    const DlgRect start = ok->m_rect;
    for (int i = 0; i < 11; ++i)
        view->OnKeyDown(Qt::Key_Down, {});
    EXPECT_EQ(doc->m_undo.UndoCount(), 10u);
    for (int i = 0; i < 12; ++i)
        command(ID_EDIT_UNDO);
    EXPECT_EQ(ok->m_rect.top, start.top + 1); // the first move is gone for good
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    view->OnKeyDown(Qt::Key_Up, {});
    EXPECT_FALSE(doc->m_undo.CanRedo());
}

TEST_F(DesignerTest, DeletedItemsComeBackSelectedAtTheEndInReverseOrder)
{
    CDialogItem* a = add(kindLabel, {5, 50, 40, 60}, QStringLiteral("A"));
    CDialogItem* b = add(kindLabel, {5, 62, 40, 72}, QStringLiteral("B"));
    CDialogItem* c = add(kindLabel, {5, 74, 40, 84}, QStringLiteral("C"));
    view->SelectItem(a, false);
    view->SelectItem(b, true);
    view->SelectItem(c, true);
    command(ID_EDIT_CLEAR);
    EXPECT_EQ(names(doc->m_items), QStringList({QStringLiteral("cmdOk"), QStringLiteral("cmdCancel")}));
    command(ID_EDIT_UNDO);
    EXPECT_EQ(names(doc->m_items), QStringList({"cmdOk", "cmdCancel", "C", "B", "A"}));
    EXPECT_EQ(names(view->Selection()), QStringList({"C", "B", "A"}));
    EXPECT_EQ(doc->m_items.back()->m_nTabIndex, 4);
}

TEST_F(DesignerTest, AMoveStepFindsTheItemAgainAfterDeleteAndUndo)
{
    view->SelectItem(ok, false);
    const DlgRect start = ok->m_rect;
    view->OnKeyDown(Qt::Key_Left, {});
    command(ID_EDIT_CLEAR);
    command(ID_EDIT_UNDO);
    CDialogItem* again = doc->FindItemByName(QStringLiteral("cmdOk"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_rect.left, start.left - 1);
    command(ID_EDIT_UNDO);
    EXPECT_EQ(again->m_rect, start);
}

// ---- tools and tracker ----

TEST_F(DesignerTest, CreationToolsMakeAnItemFromADraggedRectangle)
{
    CDialogTool::SetCurrentKind(kindEdit);
    click(px(10, 10));
    EXPECT_EQ(doc->m_items.size(), 2u); // a click without a drag makes nothing
    drag(px(10, 10), px(70, 22));
    ASSERT_EQ(doc->m_items.size(), 3u);
    CDialogItem* edit = doc->m_items.front(); // new items go to the back
    EXPECT_EQ(edit->m_nKind, kindEdit);
    EXPECT_EQ(edit->m_rect, (DlgRect{10, 10, 70, 22}));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{edit});
    EXPECT_EQ(CDialogTool::CurrentKind(), 0);

    CDialogTool::SetCurrentKind(kindButton);
    drag(px(10, 40), px(50, 54), MK_SHIFT_);
    EXPECT_EQ(CDialogTool::CurrentKind(), kindButton); // Shift keeps the tool
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DesignerTest, TheSelectToolMovesResizesAndSelects)
{
    CDialogItem* label = add(kindLabel, {10, 10, 50, 20}, QStringLiteral("lbl"));
    doc->m_nFlags |= DOC_SNAP;
    doc->m_sizeGrid = {5, 5};
    // With nothing selected a band selects only the items wholly inside it.
    view->SelectItem(nullptr, false);
    drag(px(5, 5), px(55, 30));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{label});
    drag(px(125, 2), px(160, 30));
    EXPECT_TRUE(view->Selection().empty()); // the buttons reach past the band's right

    // A resize handle snaps to the grid.
    view->SelectItem(label, false);
    const QRect r = view->DialogToClient(label->m_rect);
    drag(QPoint(r.right() + 3, r.bottom() + 3), px(62, 27));
    EXPECT_EQ(label->m_rect, (DlgRect{10, 10, 60, 25}));

    // Two selected items move together, without snapping.
    view->SelectItem(ok, true);
    const DlgRect okBefore = ok->m_rect;
    drag(px(20, 15), px(23, 16));
    EXPECT_EQ(label->m_rect, (DlgRect{13, 11, 63, 26}));
    EXPECT_EQ(ok->m_rect.left, okBefore.left + 3);
    // A press outside their outline picks the item under it.
    click(px(150, 30));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{cancel});
}

TEST_F(DesignerTest, AHandleTheItemDoesNotOfferSwallowsThePress)
{
    CDialogItem* date = add(kindDate, {10, 10, 60, 22});
    view->SelectItem(date, false);
    const DlgRect before = date->m_rect;
    const QRect r = view->DialogToClient(date->m_rect);
    drag(QPoint(r.left() - 3, r.top() - 3), QPoint(r.left() - 30, r.top() - 20)); // top-left: not offered
    EXPECT_EQ(date->m_rect, before);
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{date});
    EXPECT_FALSE(doc->m_undo.CanUndo() && doc->m_undo.LastKind() == CDialogUndo::Change);
}

TEST_F(DesignerTest, TheDialogFrameResizesByDragAndKeysNeverBelowTwentyUnits)
{
    const QRect f = view->FrameRect();
    drag(QPoint(f.right() + 3, f.bottom() + 3), QPoint(f.left() + 2, f.top() + 2));
    EXPECT_EQ(doc->m_size, QSize(20, 20));
    view->OnKeyDown(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(doc->m_size, QSize(21, 20));
    view->OnKeyDown(Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(doc->m_size, QSize(21, 20));
    command(ID_EDIT_UNDO);
    command(ID_EDIT_UNDO);
    EXPECT_EQ(doc->m_size, QSize(187, 98));
}

TEST_F(DesignerTest, ArrowKeysMoveOrGrowWithoutSnappingAndALockFreezesThem)
{
    doc->m_nFlags |= DOC_SNAP;
    doc->m_sizeGrid = {4, 6};
    view->SelectItem(ok, false);
    const DlgRect start = ok->m_rect;
    // Real key presses on the view.
    QTest::keyClick(view->Canvas(), Qt::Key_Right);
    QTest::keyClick(view->Canvas(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ok->m_rect.left, start.left + 1);
    EXPECT_EQ(ok->m_rect.top, start.top + 6);
    QTest::keyClick(view->Canvas(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(ok->m_rect.width(), start.width() - 1);
    command(ID_DESIGN_LOCK);
    const DlgRect locked = ok->m_rect;
    QTest::keyClick(view->Canvas(), Qt::Key_Right);
    EXPECT_EQ(ok->m_rect, locked);
}

TEST_F(DesignerTest, TabWalksTheItemsAndTabOrderModeRenumbersThem)
{
    QTest::keyClick(view->Canvas(), Qt::Key_Tab);
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{ok});
    QTest::keyClick(view->Canvas(), Qt::Key_Tab);
    QTest::keyClick(view->Canvas(), Qt::Key_Tab);
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{ok}); // after the last comes the first
    QTest::keyClick(view->Canvas(), Qt::Key_Backtab);
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{cancel});

    CDialogItem* label = add(kindLabel, {5, 5, 40, 15}); // at the back: tab index 0
    command(ID_DESIGN_TAB_ORDER);
    EXPECT_TRUE(view->IsTabOrderMode());
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    click(px(150, 30)); // cancel first, then ok, then the label
    click(px(150, 12));
    click(px(10, 10));
    EXPECT_EQ(cancel->m_nTabIndex, 0);
    EXPECT_EQ(ok->m_nTabIndex, 1);
    EXPECT_EQ(label->m_nTabIndex, 2);
    QTest::keyClick(view->Canvas(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsTabOrderMode());
}

// Every key that the designer's menus and prompts name works with the focus where the user has
// it, on the drawing area inside the view's scroll area, not only from the menu.
TEST_F(DesignerTest, TheDesignersKeysWorkWithTheFocusOnTheDrawingArea)
{
    doc->SetPathName(dir.filePath(QStringLiteral("keys.zdg")), FALSE); // a test run may save first
    doc->m_size = {200, 100};
    doc->NotifyViews(CDialogDoc::HintSize);
    frame->mainWindow()->show();
    frame->mainWindow()->activateWindow();
    view->Canvas()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == view->Canvas(); }));
    CDialogItem* label = add(kindLabel, {3, 3, 43, 13}, QStringLiteral("lblWide"));
    label->m_strCaption = QStringLiteral("Довольно длинная надпись метки");
    const auto both = [this] {
        view->SelectItem(ok, false);
        view->SelectItem(cancel, true);
    };
    const auto only = [this](CDialogItem* item) { return [this, item] { view->SelectItem(item, false); }; };
    const auto modalSeen = [this](bool& seen) {
        seen = false;
        playModal([&seen](QDialog* modal) {
            seen = true;
            modal->done(IDCANCEL);
        });
    };
    bool gridDialog = false, testRun = false;
    struct Case {
        const char* key;
        std::function<void()> before;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Ctrl+B", both, [this] { return ok->m_rect.right == 193 && cancel->m_rect.right == 193; }},
        {"Ctrl+Shift+B", both, [this] { return ok->m_rect.bottom == 93 && cancel->m_rect.bottom == 93; }},
        {"Ctrl+Shift+F9", only(label), [label] { return label->m_rect.left == 80; }},
        {"Ctrl+F9", only(label), [label] { return label->m_rect.top == 45; }},
        {"Ctrl+PgUp", only(label), [this, label] { return doc->m_items.back() == label; }},
        {"Ctrl+PgDown", only(label), [this, label] { return doc->m_items.front() == label; }},
        {"Shift+F7", only(label), [label] { return label->m_rect.width() != 40; }},
        {"Ctrl+D", {}, [this] { return view->IsTabOrderMode(); }},
        {"Ctrl+D", {}, [this] { return !view->IsTabOrderMode(); }},
        {"Ctrl+L", {}, [this] { return view->IsLocked(); }},
        {"Ctrl+L", {}, [this] { return !view->IsLocked(); }},
        {"Ctrl+G", [&] { modalSeen(gridDialog); }, [&] { return gridDialog; }},
        {"F5", [&] { modalSeen(testRun); }, [&] { return testRun; }},
        {"F7", {}, [this] { return doc->m_pScriptEditor != nullptr; }},
        // Last: items brought back by undo are new objects.
        {"Ctrl+A", [this] { view->ClearSelection(); }, [this] { return view->GetSelectionCount() == 3; }},
        {"Del", {}, [this] { return doc->m_items.empty(); }},
        {"Ctrl+Z", {}, [this] { return doc->m_items.size() == 3; }},
        {"Ctrl+Y", {}, [this] { return doc->m_items.empty(); }},
        {"Ctrl+Z", {}, [this] { return doc->m_items.size() == 3; }},
    };
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        // The script editor opened by F7 takes the focus; the user clicks back into the dialog.
        frame->mainWindow()->activateWindow();
        view->Canvas()->setFocus();
        const QKeySequence key(QString::fromLatin1(c.key));
        QTest::keySequence(view->Canvas(), key);
        EXPECT_TRUE(c.done()) << c.key;
    }
}

// ---- layout commands ----

TEST_F(DesignerTest, LayoutCommandsPlaceTheSelection)
{
    doc->m_size = {200, 100};
    doc->NotifyViews(CDialogDoc::HintSize);
    // Buttons at the bottom: two 50-unit buttons in a 200 x 100 dialog.
    view->SelectItem(ok, false);
    view->SelectItem(cancel, true);
    command(ID_DESIGN_BUTTONS_BOTTOM);
    EXPECT_EQ(ok->m_rect.left, 46);
    EXPECT_EQ(cancel->m_rect.left, 103);
    EXPECT_EQ(ok->m_rect.bottom, 93);
    // Aligning two items that already agree leaves nothing to undo.
    doc->m_undo.ClearUndo();
    command(ID_DESIGN_ALIGN_TOP);
    EXPECT_FALSE(doc->m_undo.CanUndo());
    // Centre a 40-unit-wide selection in a 100-unit-wide dialog.
    doc->m_size = {100, 100};
    CDialogItem* label = add(kindLabel, {3, 3, 43, 13});
    view->SelectItem(label, false);
    command(ID_DESIGN_CENTER_HORZ);
    EXPECT_EQ(label->m_rect.left, 30);
    // Space evenly with too little room moves nothing; with room, equal gaps.
    CDialogItem* a = add(kindLabel, {0, 50, 30, 60});
    CDialogItem* b = add(kindLabel, {10, 50, 40, 60});
    CDialogItem* c = add(kindLabel, {20, 50, 50, 60});
    view->SelectItem(a, false);
    view->SelectItem(c, true);
    view->SelectItem(b, true);
    command(ID_DESIGN_SPACE_HORZ);
    EXPECT_EQ(b->m_rect.left, 10);
    c->m_rect = {90, 50, 120, 60};
    command(ID_DESIGN_SPACE_HORZ);
    EXPECT_EQ(b->m_rect.left, 45);
    // Same size follows the primary item.
    command(ID_DESIGN_SAME_SIZE);
    EXPECT_EQ(c->m_rect.width(), 30);
    EXPECT_FALSE(enabled(ID_DESIGN_SPACE_VERT) && view->GetSelectionCount() < 3);
}

// ---- clipboard ----

// The right-click menu is brought up to date by the designer's own command states: with nothing
// to paste Вставить is grey and choosing it pastes nothing; once items are copied it is offered and
// pastes. Авторазмер follows the dialog too (grey while the dialog is locked).
TEST_F(DesignerTest, ContextMenuFollowsTheDesignersCommandStates)
{
    QApplication::clipboard()->clear();
    CDialogItem* a = add(kindLabel, {5, 50, 40, 60}, QStringLiteral("A"));
    view->SelectItem(nullptr, false);
    QMap<UINT, bool> offered;
    UINT choose = 0;
    const PopupMenuHook previous = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* item : menu->actions())
            if (const UINT id = AfxActionId(item)) {
                offered[id] = item->isEnabled();
                if (id == choose)
                    chosen = item;
            }
        return chosen;
    });
    const auto rightClick = [this](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->Canvas()->mapToGlobal(at));
        QApplication::sendEvent(view->Canvas(), &event);
    };
    const size_t before = doc->m_items.size();
    choose = ID_EDIT_PASTE;
    rightClick(px(150, 90)); // the dialog's own menu, on an empty place
    ASSERT_TRUE(offered.contains(ID_EDIT_PASTE));
    EXPECT_FALSE(offered[ID_EDIT_PASTE]);
    EXPECT_EQ(doc->m_items.size(), before) << "a grey entry runs nothing";
    EXPECT_TRUE(!offered.contains(ID_DESIGN_AUTO_SIZE) || offered[ID_DESIGN_AUTO_SIZE]);

    view->SelectItem(a, false);
    command(ID_EDIT_COPY);
    view->SelectItem(nullptr, false);
    rightClick(px(150, 90));
    EXPECT_TRUE(offered[ID_EDIT_PASTE]);
    EXPECT_EQ(doc->m_items.size(), before + 1);
    AfxSetPopupMenuHook(previous);
}

TEST_F(DesignerTest, CopyAndPasteKeepSelectionOrderAndFreeNamesAndPlaces)
{
    CDialogItem* a = add(kindLabel, {5, 50, 40, 60}, QStringLiteral("A"));
    CDialogItem* b = add(kindEdit, {5, 62, 40, 74}, QStringLiteral("B"));
    CDialogItem* c = add(kindCheck, {5, 76, 40, 86}, QStringLiteral("C"));
    view->SelectItem(nullptr, false);
    EXPECT_FALSE(enabled(ID_EDIT_COPY)); // nothing selected
    view->SelectItem(b, false);
    view->SelectItem(a, true);
    view->SelectItem(c, true);
    command(ID_EDIT_COPY);
    ASSERT_TRUE(enabled(ID_EDIT_PASTE));
    command(ID_EDIT_PASTE);
    ASSERT_EQ(doc->m_items.size(), 8u);
    const std::vector<CDialogItem*> pasted(doc->m_items.end() - 3, doc->m_items.end());
    EXPECT_EQ(view->Selection(), pasted);
    EXPECT_EQ(pasted[0]->m_nKind, kindEdit);
    EXPECT_EQ(pasted[1]->m_nKind, kindLabel);
    EXPECT_EQ(names(pasted), QStringList({"", "", ""})); // names stay unique
    EXPECT_EQ(pasted[1]->m_rect, (DlgRect{10, 55, 45, 65}));
    EXPECT_NE(pasted[1]->m_guid, a->m_guid);
    command(ID_EDIT_PASTE);
    EXPECT_EQ(doc->m_items[doc->m_items.size() - 2]->m_rect, (DlgRect{15, 60, 50, 70})); // two steps away

    // Into another dialog names and places are kept when free there.
    CDialogDoc* other = extGetDialogManager()->OpenDialog(QString(), 0);
    auto* otherView = dynamic_cast<CDialogView*>(other->GetFirstView());
    otherView->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    CDialogItem* pastedB = other->FindItemByName(QStringLiteral("B"));
    ASSERT_TRUE(pastedB);
    EXPECT_EQ(pastedB->m_rect, b->m_rect);
}

TEST_F(DesignerTest, CutThenPasteIsTwoStepsOfUndo)
{
    view->SelectItem(ok, false);
    command(ID_EDIT_CUT);
    EXPECT_EQ(doc->FindItemByName(QStringLiteral("cmdOk")), nullptr);
    command(ID_EDIT_PASTE);
    CDialogItem* back = doc->FindItemByName(QStringLiteral("cmdOk"));
    ASSERT_TRUE(back);
    command(ID_EDIT_UNDO);
    EXPECT_EQ(doc->FindItemByName(QStringLiteral("cmdOk")), nullptr);
    command(ID_EDIT_UNDO);
    EXPECT_TRUE(doc->FindItemByName(QStringLiteral("cmdOk")));
}

TEST_F(DesignerTest, DamagedClipboardDataPastesWhatCameBeforeTheDamage)
{
    CDialogItem* a = add(kindLabel, {5, 50, 40, 60}, QStringLiteral("A"));
    const QByteArray good = WriteDialogItems({a, ok}, 1);
    struct Case {
        const char* what;
        QByteArray data;
        size_t items;
    };
    QByteArray hugeCount = good.left(4);
    hugeCount += QByteArray::fromHex("ffffffffff7f"); // 0x7fffffff items claimed
    const Case cases[] = {
        {"whole", good, 2},
        {"cut inside the second item", good.left(good.size() - 10), 1},
        {"a count no input could hold", hugeCount + good.mid(6), 0},
        {"no data", QByteArray(), 0},
        {"an unknown class", good.left(6) + QByteArray::fromHex("ffff0600 0400") + "CBad" + good.mid(20), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CDialogItem*> items = ReadDialogItems(c.data);
        EXPECT_EQ(items.size(), c.items);
        for (CDialogItem* item : items)
            item->ExternalRelease();
    }
    // Through the clipboard: the damaged data pastes one item and records one step.
    auto* mime = new QMimeData;
    mime->setData(DialogItemsClipboardFormat(), good.left(good.size() - 10));
    QApplication::clipboard()->setMimeData(mime);
    const size_t count = doc->m_items.size();
    command(ID_EDIT_PASTE);
    EXPECT_EQ(doc->m_items.size(), count + 1);
    EXPECT_EQ(doc->m_undo.LastKind(), int(CDialogUndo::Insert));
}

// ---- property pane ----

TEST_F(DesignerTest, ThePropertyPaneShowsTheDialogOneItemOrNothing)
{
    QComboBox combo;
    CPropertyList list;
    list.Create(nullptr, IDC_PROPPANE_LIST);
    const auto refresh = [&] { return view->SendMessage(WM_PROPPANE_REFRESH, WPARAM(&combo), LPARAM(&list)); };
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("[Dialog]"));
    EXPECT_GT(list.GetCount(), 5);
    view->SelectItem(ok, false);
    refresh();
    EXPECT_EQ(combo.currentText(), ok->GetDisplayName());
    int captionRow = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetProperty(i)->m_strName == QStringLiteral("Caption"))
            captionRow = i;
    ASSERT_GE(captionRow, 0);
    EXPECT_EQ(list.GetProperty(captionRow)->m_varValue.bstrVal, QStringLiteral("OK"));
    // An edit in the pane is written to the item and can be undone.
    CSingleProperty* row = list.GetProperty(captionRow);
    row->SetFromText(QStringLiteral("Принять"));
    view->SendMessage(WM_PROPERTY_CHANGED, WPARAM(row->m_dispid), LPARAM(row));
    EXPECT_EQ(ok->m_strCaption, QStringLiteral("Принять"));
    command(ID_EDIT_UNDO);
    EXPECT_EQ(ok->m_strCaption, QStringLiteral("OK"));
    view->SelectItem(cancel, true);
    refresh();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    // The combo offers the dialog and its items; picking the dialog's entry changes nothing.
    view->SendMessage(WM_PROPPANE_FILLOBJECTS, WPARAM(&combo), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Dialog"));
    EXPECT_EQ(combo.count(), 3);
    view->SendMessage(WM_PROPPANE_SELECTOBJECT, WPARAM(static_cast<CCmdTarget*>(doc)), LPARAM(&list));
    EXPECT_EQ(view->GetSelectionCount(), 2);
    view->SendMessage(WM_PROPPANE_SELECTOBJECT, WPARAM(static_cast<CCmdTarget*>(ok)), LPARAM(&list));
    EXPECT_EQ(view->Selection(), std::vector<CDialogItem*>{ok});
}

// ---- in-place captions ----

TEST_F(DesignerTest, ADoubleClickEditsTheCaptionInPlace)
{
    view->SelectItem(ok, false);
    view->OnLButtonDblClk(0, px(150, 12));
    ASSERT_TRUE(view->IsCaptionEditing());
    CCaptionEdit* editor = view->CaptionEditor();
    EXPECT_FALSE(editor->IsMultiLine());
    EXPECT_EQ(editor->Text(), QStringLiteral("OK"));
    // Delete and the commands act on the text, not on the items.
    command(ID_EDIT_CLEAR);
    QTest::keyClick(editor->widget(), Qt::Key_Delete);
    EXPECT_EQ(doc->m_items.size(), 2u);
    EXPECT_TRUE(editor->Text().isEmpty());
    QTest::keyClicks(editor->widget(), QStringLiteral("Yes"));
    QTest::keyClick(editor->widget(), Qt::Key_Return);
    EXPECT_FALSE(view->IsCaptionEditing());
    EXPECT_EQ(ok->m_strCaption, QStringLiteral("Yes"));
    EXPECT_FALSE(doc->m_undo.LastKind() == CDialogUndo::Change); // not recorded

    view->OnLButtonDblClk(0, px(150, 12));
    QTest::keyClicks(editor->widget(), QStringLiteral("No"));
    QTest::keyClick(editor->widget(), Qt::Key_Escape);
    EXPECT_EQ(ok->m_strCaption, QStringLiteral("Yes"));

    // With Shift the double click asks for the program instead.
    view->OnLButtonDblClk(MK_SHIFT_, px(150, 12));
    EXPECT_FALSE(view->IsCaptionEditing());
}

// ---- status panes, frame ----

TEST_F(DesignerTest, TheFrameCarriesTheBarsAndTheirMenu)
{
    EXPECT_EQ(frame->SizePane()->text(), QStringLiteral("187 x 98"));
    view->SelectItem(ok, false);
    EXPECT_EQ(frame->PositionPane()->text(), QStringLiteral("130 , 7"));
    EXPECT_EQ(frame->SizePane()->text(), QStringLiteral("50 x 14"));
    // Each pane shows its icon beside its text.
    for (QLabel* pane : {frame->PositionPane(), frame->SizePane()}) {
        const auto* icon = pane->findChild<QLabel*>(QStringLiteral("paneIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        EXPECT_GE(pane->contentsRect().left(), icon->geometry().right());
    }

    ASSERT_TRUE(frame->Palette());
    EXPECT_EQ(frame->Palette()->actions().size(), 19);
    command(ID_DESIGN_PALETTE_BAR);
    EXPECT_TRUE(frame->Palette()->isHidden());
    command(ID_DESIGN_PALETTE_BAR);
    EXPECT_FALSE(frame->Palette()->isHidden());
    EXPECT_EQ(frame->mainWindow()->toolBarArea(frame->Palette()), Qt::LeftToolBarArea);

    // The tool buttons check the current tool.
    command(ID_DESIGN_TOOL_FIRST + UINT(kindEdit));
    frame->UpdateToolBars();
    EXPECT_TRUE(frame->Palette()->actions().at(kindEdit)->isChecked());
    EXPECT_FALSE(frame->Palette()->actions().at(0)->isChecked());

    QStringList shown;
    const PopupMenuHook previous = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            shown << a->text();
        return nullptr;
    });
    frame->ShowBarsMenu(QPoint(10, 10));
    EXPECT_EQ(shown.size(), 2);
    // The user's way there: a right click on the status bar or on a tool bar.
    const QStringList barsMenu = shown;
    for (QWidget* bar :
         {static_cast<QWidget*>(frame->mainWindow()->statusBar()), static_cast<QWidget*>(frame->Palette())}) {
        shown.clear();
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bar, &right);
        EXPECT_EQ(shown, barsMenu) << bar->metaObject()->className();
    }
    shown.clear();
    view->OnContextMenu(px(150, 12), QPoint(10, 10)); // the view's own menu, for one item
    EXPECT_GT(shown.size(), 2);
    AfxSetPopupMenuHook(previous);

    frame->SendMessage(WM_DIALOG_SET_ITEM_ID, 0, 77);
    EXPECT_EQ(doc->m_params.FormItemID, 77);

    // With the program's "maximise windows" option a new designer window opens maximised.
    const DWORD options = extGetAppData()->m_dwOptions;
    extGetAppData()->m_dwOptions |= 0x8;
    CDialogDoc* other = extGetDialogManager()->OpenDialog(QString(), 1);
    extGetAppData()->m_dwOptions = options;
    ASSERT_TRUE(other);
    auto* otherFrame = dynamic_cast<CDialogFrame*>(other->GetFirstView()->GetParentFrame());
    EXPECT_TRUE(otherFrame->mainWindow()->isMaximized());
}

TEST_F(DesignerTest, ADesignedDialogIsSavedReopenedAndRun)
{
    CDialogTool::SetCurrentKind(kindLabel);
    drag(px(10, 10), px(100, 22));
    CDialogItem* label = view->GetFirstSelected();
    label->m_strName = QStringLiteral("lblName");
    label->m_strCaption = QStringLiteral("Иван");
    view->SelectItem(ok, false);
    command(ID_EDIT_COPY);
    command(ID_EDIT_PASTE);
    const QString file = dir.filePath(QStringLiteral("design.zdg"));
    doc->SetPathName(file, FALSE);
    command(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->m_undo.CanUndo());
    const QByteArray saved = state(doc);
    extGetDialogManager()->Cleanup();

    // Opening the file again shows it in the designer, once.
    doc = extGetDialogManager()->OpenDialog(file, 1);
    ASSERT_TRUE(doc);
    EXPECT_EQ(state(doc), saved);
    EXPECT_EQ(extGetDialogManager()->OpenDialog2(file.toUpper() == file ? file : file, 1), doc);
    EXPECT_EQ(extGetDialogManager()->OpenDocuments().size(), 1u);

    // The saved dialog runs; what the run changes does not reach the design.
    QString seen;
    playModal([&](QDialog* modal) {
        for (QWidget* w : modal->findChildren<QWidget*>())
            if (CDialogItem* item = CDialogItem::FromWidget(w); item && item->m_strName == QStringLiteral("lblName"))
                seen = CWnd::FromHandle(w)->GetWindowText();
        modal->done(IDOK);
    });
    doc->OnTestRun();
    EXPECT_EQ(seen, QStringLiteral("Иван"));
    EXPECT_EQ(state(doc), saved);
    EXPECT_EQ(doc->m_pItems, &doc->m_items);
}

// The main window's property pane steps aside while the designer runs the dialog and comes back
// afterwards; a pane the user had closed stays closed.
TEST_F(DesignerTest, ATestRunHidesThePropertyPaneForItsDuration)
{
    struct MainWindow final : CWnd {
        bool paneShown = true;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
        {
            if (message == WM_ZEM_FLOATSTATE && wParam == FLOAT_PROPERTY_PANE)
                return paneShown ? 1 : 0;
            if (message == WM_COMMAND && LOWORD(wParam) == ID_PROPERTY_PANE)
                paneShown = !paneShown;
            return 0;
        }
    } main;
    QWidget host;
    main.Attach(&host);
    CWinApp app;
    app.m_pMainWnd = &main;
    for (const bool shownBefore : {true, false}) {
        main.paneShown = shownBefore;
        bool shownDuring = true;
        playModal([&](QDialog* modal) {
            shownDuring = main.paneShown;
            modal->done(IDCANCEL);
        });
        command(ID_DESIGN_TEST_RUN);
        EXPECT_FALSE(shownDuring);
        EXPECT_EQ(main.paneShown, shownBefore);
    }
    app.m_pMainWnd = nullptr;
    main.Detach();
}

// ---- the program in the script editor ----

// Types at the end of the script editor's text.
void typeInto(CDocument* editor, const QString& text)
{
    auto* doc = dynamic_cast<CVBEditDoc*>(editor);
    ASSERT_TRUE(doc && doc->EditView());
    doc->EditView()->moveCursor(QTextCursor::End);
    doc->EditView()->insertPlainText(text);
}

TEST_F(DesignerTest, TheProgramBeingEditedIsWhatRunsAndWhatIsSaved)
{
    const QString file = dir.filePath(QStringLiteral("edited.zdg"));
    doc->SetPathName(file, FALSE); // a run may save first
    command(ID_DESIGN_SHOW_PROGRAM);
    CDocument* editor = doc->m_pScriptEditor;
    ASSERT_TRUE(editor);
    typeInto(editor, QStringLiteral("\nSub Dialog_OnLoad\n  Dialog.Caption = \"из редактора\"\nEnd Sub\n"));
    QString caption;
    playModal([&caption](QDialog* modal) {
        caption = modal->windowTitle();
        modal->done(IDCANCEL);
    });
    doc->OnTestRun();
    EXPECT_EQ(caption, QStringLiteral("из редактора"));

    // Saving the dialog takes the editor's latest text; the editor then has nothing unsaved.
    typeInto(editor, QStringLiteral("' сохранено\n"));
    command(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(dynamic_cast<CVBEditDoc*>(editor)->IsTextModified());
    auto* read = new CDialogDoc;
    ASSERT_TRUE(read->OnOpenDocument(file));
    EXPECT_TRUE(read->m_strScript.endsWith(QStringLiteral("' сохранено\n")));
    EXPECT_TRUE(read->m_strScript.contains(QStringLiteral("из редактора")));
    read->ExternalRelease();
}

// The editor's "run in document" runs the dialog with the program as the editor has it.
TEST_F(DesignerTest, RunInDocumentFromTheScriptEditor)
{
    doc->SetPathName(dir.filePath(QStringLiteral("from-editor.zdg")), FALSE); // a run may save first
    command(ID_DESIGN_SHOW_PROGRAM);
    CDocument* editor = doc->m_pScriptEditor;
    ASSERT_TRUE(editor);
    typeInto(editor, QStringLiteral("\nSub Dialog_OnLoad\n  Dialog.Caption = \"запуск из редактора\"\nEnd Sub\n"));
    QString caption;
    playModal([&caption](QDialog* modal) {
        caption = modal->windowTitle();
        modal->done(IDCANCEL);
    });
    ASSERT_TRUE(PressEditorButton(editor, ID_VBEDIT_OWNER));
    EXPECT_EQ(caption, QStringLiteral("запуск из редактора"));
}

// The class bar inserts each handler with the parameters the dialog's event interface declares,
// so the handlers it writes are the ones the running dialog can call.
TEST_F(DesignerTest, TheClassBarInsertsHandlersTheDialogCanCall)
{
    doc->SetPathName(dir.filePath(QStringLiteral("handlers.zdg")), FALSE); // a run may save first
    command(ID_DESIGN_SHOW_PROGRAM);
    auto* editor = dynamic_cast<CVBEditDoc*>(doc->m_pScriptEditor);
    ASSERT_NE(editor, nullptr);
    auto* bar = dynamic_cast<CVBEditFrame*>(editor->GetFirstView()->GetParentFrame())->ClassBar();
    bar->RefillObjects();
    // Chosen as the user chooses: the entry becomes current and the list reports it activated.
    const auto choose = [](QComboBox* list, const QString& text) {
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    choose(bar->Objects(), QStringLiteral("Dialog"));
    for (const char* event : {"BeforeRecalc", "OnUser", "CanClose", "OnLoad"})
        choose(bar->Events(), QString::fromLatin1(event));
    const QString text = editor->Text();
    for (const char* head : {"Sub Dialog_BeforeRecalc(ByRef Cancel)\n", "Sub Dialog_OnUser(Kind, Param)\n",
                             "Sub Dialog_CanClose(ByRef Cancel)\n", "Sub Dialog_OnLoad\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(head))) << head << "\n" << text.toStdString();

    struct Reporter final : CScriptErrorReporter {
        QStringList errors;
        int ShowScriptError(const ScriptErrorReport& report) override
        {
            errors << report.description;
            return Continue; // a stop would close the dialog and ask CanClose again
        }
    } reporter;
    CScriptErrorReporter* previous = SetScriptErrorReporter(&reporter);
    playModal([](QDialog* modal) { modal->done(IDCANCEL); });
    ASSERT_TRUE(PressEditorButton(editor, ID_VBEDIT_OWNER));
    SetScriptErrorReporter(previous);
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join(u'\n').toStdString();
}

// The program button of a script error ends the run and opens the program at the error.
TEST_F(DesignerTest, GoToErrorOpensTheProgramAtTheError)
{
    struct Reporter final : CScriptErrorReporter {
        QPoint place; // column and line, from 1
        int ShowScriptError(const ScriptErrorReport& report) override
        {
            place = QPoint(report.column, report.line);
            return Program;
        }
    } reporter;
    CScriptErrorReporter* previous = SetScriptErrorReporter(&reporter);
    doc->m_strScript =
        QStringLiteral("Option Explicit\r\n\r\nSub Dialog_OnLoad\r\n  Dim x\r\n  x = 1 / 0\r\nEnd Sub\r\n");
    playModal([](QDialog* modal) { modal->done(IDCANCEL); });
    command(ID_DESIGN_TEST_RUN);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    SetScriptErrorReporter(previous);
    EXPECT_EQ(reporter.place.y(), 5);
    auto* editor = dynamic_cast<CVBEditDoc*>(doc->m_pScriptEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->EditView());
    const QTextCursor caret = editor->EditView()->textCursor();
    EXPECT_EQ(caret.blockNumber(), reporter.place.y() - 1);
    EXPECT_EQ(caret.positionInBlock(), reporter.place.x() - 1);
}

TEST_F(DesignerTest, ADialogClosesItsScriptEditorBeforeItGoes)
{
    CVBEditManager* editors = extGetScriptEditManager();
    command(ID_DESIGN_SHOW_PROGRAM);
    CDocument* editor = doc->m_pScriptEditor;
    ASSERT_TRUE(editor);
    typeInto(editor, QStringLiteral("' правка\n"));
    // Closing the designer asks about the edited program as about any change (the answer is
    // No), then the editor goes first: it writes into the dialog's program.
    frame->mainWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(editors->IsEditorOpened(editor));
    EXPECT_TRUE(extGetDialogManager()->OpenDocuments().empty());

    // A dialog closed by the manager (as at the program's exit) takes its editor along too.
    doc = extGetDialogManager()->OpenDialog(QString(), 1);
    ASSERT_TRUE(doc);
    doc->OnShowProgram();
    editor = doc->m_pScriptEditor;
    ASSERT_TRUE(editor);
    typeInto(editor, QStringLiteral("' ещё\n"));
    extGetDialogManager()->Cleanup();
    QApplication::processEvents();
    EXPECT_FALSE(editors->IsEditorOpened(editor));
    doc = nullptr;
}

TEST_F(DesignerTest, OpenRunsWhatCannotBeDesigned)
{
    const QString source = dir.filePath(QStringLiteral("one.zdg"));
    const QString compiled = dir.filePath(QStringLiteral("one.zdc"));
    ASSERT_TRUE(doc->SaveCopy(source, false));
    ASSERT_TRUE(doc->SaveCopy(compiled, true));
    int runs = 0;
    const auto closeRuns = [&] {
        playModal([&](QDialog* modal) {
            ++runs;
            modal->done(IDCANCEL);
        });
    };
    closeRuns();
    EXPECT_EQ(extGetDialogManager()->OpenDialog(compiled, 1), nullptr);
    EXPECT_EQ(runs, 1);
    // The project window opens compiled files in the designer too, outside project mode.
    EXPECT_TRUE(extGetDialogManager()->OpenDialog3(compiled, 1, 5));
    extGetAppData()->m_strProjectName = QStringLiteral("project.zpr");
    closeRuns();
    EXPECT_EQ(extGetDialogManager()->OpenDialog(source, 1), nullptr);
    extGetAppData()->m_strProjectName.clear();
    EXPECT_EQ(runs, 2);
}

TEST_F(DesignerTest, ThePictureOfTheDesigner)
{
    add(kindLabel, {7, 9, 60, 18}, QStringLiteral("lblName"))->m_strCaption = QStringLiteral("Имя:");
    add(kindEdit, {62, 7, 120, 19}, QStringLiteral("txtName"))->m_strCaption = QStringLiteral("Иван Петров");
    add(kindCheck, {7, 26, 120, 36}, QStringLiteral("chkActive"))->m_strCaption = QStringLiteral("Действует");
    add(kindGroupBox, {5, 42, 122, 90})->m_strCaption = QStringLiteral("Вид");
    add(kindRadio, {12, 54, 110, 64})->m_strCaption = QStringLiteral("Основной");
    add(kindRadio, {12, 68, 110, 78})->m_strCaption = QStringLiteral("Дополнительный");
    view->SelectItem(doc->FindItemByName(QStringLiteral("txtName")), false);
    view->SelectItem(ok, true);
    frame->mainWindow()->resize(640, 420);
    frame->mainWindow()->show();
    QApplication::processEvents();
    const QImage picture = frame->mainWindow()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    SavePicture(frame->mainWindow(), QStringLiteral("dialog_designer"));
}

} // namespace
