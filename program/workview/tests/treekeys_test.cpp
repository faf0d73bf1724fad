// The keys and drags that pass between the element tree and the lists of the work view: Tab to
// the next pane, Space during a drag, rows dropped back on the tree's selected item, and the
// paste keys and command while a name is edited in place.
#include "program/workview/tests/workviewfixture.h"

#include "base/foundation/commandids.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/wnd.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/workview/complistctrl.h"
#include "program/workview/comtreeview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Rows of one kind (1 documents, 2 reports, 3 attached files) shown for one element, as the
// lists of the work view show them; the drops that reach it are kept.
class RowsList : public CComListCtrl {
public:
    static constexpr ColumnDescriptor kColumns[] = {{0, 20, 0, true}, {22975, 120, 0, true}};
    RowsList(int kind, long element) : m_kind(kind), m_element(element)
    {
        Model()->dragMime = QStringLiteral("application/x-zemvik-test-rows");
        SetupColumns(kColumns, QString(), QString());
        CListModel::Row row;
        row.key = 7;
        row.texts = {QString(), QStringLiteral("Строка")};
        Model()->SetRows({row});
        SelectRow(0);
    }
    // The data of a drag of the selected row.
    std::unique_ptr<QMimeData> Drag() const
    {
        return std::unique_ptr<QMimeData>(Model()->mimeData({Model()->index(0, 0)}));
    }

    int GetDragKind() const override { return m_kind; }
    bool CanDropOnElement(long, long element) override { return element != m_element; }
    bool DropOnElement(long, long element, bool) override
    {
        drops.push_back(element);
        return true;
    }
    std::vector<long> drops;

private:
    int m_kind;
    long m_element;
};

class TreeKeys : public WorkViewTest {
protected:
    // The list of the tab shown for the first element under the root, once its selection is
    // announced.
    CComListCtrl* ShowFirst(CComTreeView* tree)
    {
        tree->setCurrentItem(tree->Root()->child(0));
        WaitAnnounced(tree);
        CTabView74* tabs = Page()->Tabs();
        return tabs->ShownTab() >= 0 ? dynamic_cast<CComListCtrl*>(tabs->Pane(tabs->ShownTab())) : nullptr;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int k = 0; k < parent->childCount(); ++k)
            if (parent->child(k)->text(0) == text)
                return parent->child(k);
        return nullptr;
    }
    // The drag's data moved over an item of the tree (entering it first when it has not yet);
    // whether the tree takes it there.
    static bool Over(CComTreeView* tree, const QMimeData* data, QTreeWidgetItem* item)
    {
        const QPoint at = tree->visualItemRect(item).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        return move.isAccepted();
    }
    static bool Drop(CComTreeView* tree, const QMimeData* data, QTreeWidgetItem* item)
    {
        if (!Over(tree, data, item))
            return false;
        QDropEvent drop(QPointF(tree->visualItemRect(item).center()), Qt::CopyAction | Qt::MoveAction, data,
                        Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        Pump();
        return drop.isAccepted();
    }
};

TEST_F(TreeKeys, TabMovesOnBetweenTheTreeAndTheShownListOnlyWithTheTreeShown)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    ASSERT_GT(tree->Root()->childCount(), 0);
    CComListCtrl* list = ShowFirst(tree);
    ASSERT_NE(list, nullptr);
    QWidget* window = tree->window();
    const auto press = [](QWidget* where, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(where, key, modifiers);
        Pump(); // the next-pane command is posted to the main window
    };

    tree->setFocus();
    press(tree, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), list->ReportView());
    press(list->ReportView(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), tree);
    press(tree, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), list->ReportView()) << "the panes are walked forward only";

    // Without the tree the list keeps the focus, and Tab is not passed on to the next control.
    Page()->ShowTreePane(false);
    press(list->ReportView(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), list->ReportView());
    Page()->ShowTreePane(true);
    press(list->ReportView(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), tree);
}

// The main window's keys work with the focus in the tree: Ctrl+O asks for the book to open.
TEST_F(TreeKeys, CtrlOInTheTreeAsksForABookToOpen)
{
    CComTreeView* tree = Show(ID_VIEW_FOLDERS);
    tree->window()->activateWindow();
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([tree] { return QApplication::focusWidget() == tree; }));
    ModalWatch watch;
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(watch.m_titles.size(), 1);
}

TEST_F(TreeKeys, SpaceDuringADragOpensAndClosesTheItemUnderIt)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* buyers = Child(tree->Root(), QStringLiteral("Покупатели"));
    ASSERT_NE(buyers, nullptr);
    ASSERT_FALSE(buyers->isExpanded());
    RowsList list(2, -1); // shown for no element of the tree
    const auto data = list.Drag();
    const size_t filters = AfxInstalledEventFilters();

    ASSERT_TRUE(Over(tree, data.get(), buyers));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(buyers->isExpanded());
    EXPECT_GT(buyers->childCount(), 0) << "opened by a drag, the level is read as by a click";
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_FALSE(buyers->isExpanded());
    // The root stays open.
    ASSERT_TRUE(Over(tree, data.get(), tree->Root()));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(tree->Root()->isExpanded());

    // Once the drag has left, Space is the tree's own key again.
    ASSERT_TRUE(Over(tree, data.get(), buyers));
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    EXPECT_EQ(AfxInstalledEventFilters(), filters);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_FALSE(buyers->isExpanded());
}

TEST_F(TreeKeys, RowsDroppedOnTheSelectedItemStayWhereTheyAre)
{
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* shown = Child(tree->Root(), QStringLiteral("Покупатели"));
    QTreeWidgetItem* other = Child(tree->Root(), QStringLiteral("Поставщики"));
    ASSERT_TRUE(shown && other);
    tree->setCurrentItem(shown);
    RowsList reports(2, tree->ItemId(shown));
    const auto data = reports.Drag();

    // The selected element takes the drag as the others do; the drop there does nothing.
    EXPECT_TRUE(Drop(tree, data.get(), shown));
    EXPECT_TRUE(reports.drops.empty());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(tree->currentItem(), shown);
    EXPECT_TRUE(Drop(tree, data.get(), other));
    EXPECT_EQ(reports.drops, std::vector<long>{tree->ItemId(other)});

    // Documents belong to the folders only: not even over the selected item of another tree.
    tree->setCurrentItem(tree->Root());
    RowsList agentsDocuments(1, 0);
    EXPECT_FALSE(Over(tree, agentsDocuments.Drag().get(), tree->Root()));
}

TEST_F(TreeKeys, TheNameBeingEditedTakesThePaste)
{
    QApplication::clipboard()->setText(QStringLiteral("Вставлено"));
    const auto pasted = [](QLineEdit* edit, const std::function<void()>& paste) {
        edit->clear();
        paste();
        Pump();
        return edit->text();
    };
    const QString expected = QStringLiteral("Вставлено");

    // In the tree, with an element marked by Cut that a paste of elements would move.
    CComTreeView* tree = Show(ID_VIEW_AGENTS);
    QTreeWidgetItem* buyers = Child(tree->Root(), QStringLiteral("Покупатели"));
    ASSERT_NE(buyers, nullptr);
    buyers->setExpanded(true);
    ASSERT_GT(buyers->childCount(), 0);
    QTreeWidgetItem* cut = buyers->child(0);
    tree->setCurrentItem(cut);
    tree->Cut();
    ASSERT_EQ(tree->CutItem(), cut);
    QTreeWidgetItem* named = Child(tree->Root(), QStringLiteral("Поставщики"));
    ASSERT_NE(named, nullptr);
    tree->setCurrentItem(named);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    Pump();
    auto* edit = tree->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << "no editor is open";
    EXPECT_EQ(pasted(edit, [edit] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }), expected);
    EXPECT_EQ(pasted(edit, [edit] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }), expected);
    EXPECT_EQ(pasted(edit, [tree] { tree->Paste(); }), expected);
    EXPECT_EQ(cut->parent(), buyers) << "no element was moved";
    QTest::keyClick(edit, Qt::Key_Escape);
    Pump();

    // In the shown list, the paste command of the main window reaches its editor.
    CComListCtrl* list = ShowFirst(tree);
    ASSERT_NE(list, nullptr);
    CListModel::Row row;
    row.key = 1;
    row.texts.assign(size_t(list->Model()->columnCount()), QStringLiteral("Документ"));
    list->Model()->SetRows({row});
    list->Model()->onRename = [](int, const QString&) { return true; };
    list->SelectRow(0);
    list->RenameSelected();
    Pump();
    QLineEdit* name = list->InPlaceEditor();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(pasted(name, [name] { QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier); }), expected);
    EXPECT_EQ(pasted(name, [name] { QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier); }), expected);
    EXPECT_EQ(pasted(name, [] { extGetMainFrame()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); }), expected);
    QTest::keyClick(name, Qt::Key_Escape);
    Pump();
    EXPECT_EQ(list->InPlaceEditor(), nullptr);
}

} // namespace
