// The tab splitter over a small tab source, and its pages dialog.
#include "base/controls/tabpages.h"
#include "base/controls/tabsplitter.h"
#include "base/ui/tests/uitest.h"
#include "base/foundation/commandids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Keeps the splitter's tabs in a plain vector that a test can read directly. The overrides index
// it without range checks, so the refusals the tests expect for bad indexes must come from the
// splitter's own methods.
class Source : public CTabSplitter {
public:
    struct Tab {
        QString name;
        bool visible = true;
        int left = 0, right = 0;
    };
    std::vector<Tab> tabs;
    int active = 0;
    std::vector<std::string> log;

    int GetActiveTab() override { return active; }
    void SetActiveTab(int tab) override { active = tab; }
    bool IsTabVisible(int tab) override { return tabs[size_t(tab)].visible; }
    void SetTabVisible(int tab, bool v) override { tabs[size_t(tab)].visible = v; }
    int GetTabCount() override { return int(tabs.size()); }
    QString GetTabText(int tab) override { return tabs[size_t(tab)].name; }
    bool SetTabText(int tab, const QString& text) override
    {
        tabs[size_t(tab)].name = text;
        return true;
    }
    // Just the left and right edges are stored; the height is fixed at 10, which is why the tests
    // click at y = 5.
    QRect GetTabRect(int tab) override
    {
        const Tab& t = tabs[size_t(tab)];
        return QRect(t.left, 0, t.right - t.left, 10);
    }
    void SetTabRect(int tab, int left, int right) override
    {
        tabs[size_t(tab)].left = left;
        tabs[size_t(tab)].right = right;
    }
    // The active index is left alone here, so the new active tab expected after RemoveTab is the
    // splitter's choice.
    bool DeleteTab(int tab) override
    {
        tabs.erase(tabs.begin() + tab);
        return true;
    }
    void AddTab(const QString& name, bool) override { tabs.push_back({name}); }
    // Swapping equals moving only for neighbours, which is what a step of one needs. The active
    // index follows the moved tab.
    bool MoveTab(int tab, int to, bool) override
    {
        std::swap(tabs[size_t(tab)], tabs[size_t(to)]);
        if (active == tab)
            active = to;
        return true;
    }
    void OnTabChanging() override { log.push_back("changing"); }
    void OnTabChanged() override { log.push_back("changed"); }
};

class TabsTest : public UiTest {
protected:
    // The tabs go in before Create, and the closing Update lays them out at the final width of
    // 600, so a test can read their edges straight away.
    void Make(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            source.tabs.push_back({QString::fromUtf8(n)});
        window.resize(600, 300);
        source.Create(&window, new QWidget, 300);
        source.widget()->resize(600, 300);
        source.Update();
    }
    std::vector<int> Visible()
    {
        std::vector<int> out;
        for (size_t i = 0; i < source.tabs.size(); ++i)
            if (source.tabs[i].visible)
                out.push_back(int(i));
        return out;
    }
    // Declared before the source, so it is destroyed after it and the splitter never outlives its
    // parent window.
    QWidget window;
    Source source;
};

} // namespace

TEST_F(TabsTest, LayoutClicksAndScrolling)
{
    Make({"Лист 1", "Лист 2", "Лист 3"});
    const auto& t = source.tabs;
    EXPECT_EQ(t[0].left, source.TabsStart());
    EXPECT_EQ(t[1].left, t[0].right - 2 * CTabSplitter::kSlant) << "neighbours overlap by two slants";
    // The two terms come to one slant: the row ends kSlant before the last tab's right edge.
    EXPECT_EQ(source.TabsEnd(), t[2].right - 2 * CTabSplitter::kSlant + CTabSplitter::kSlant);

    source.log.clear();
    // The middle of the tab keeps the click clear of the slants it shares with its neighbours.
    source.ClickTab(QPoint((t[1].left + t[1].right) / 2, 5));
    EXPECT_EQ(source.active, 1);
    EXPECT_EQ(source.log, (std::vector<std::string>{"changing", "changed"}));
    source.ClickTab(QPoint(source.TabsEnd() + 50, 5));
    EXPECT_EQ(source.active, 1) << "a click beside the tabs does nothing";

    // The row is shorter than the area: nothing to scroll either way.
    EXPECT_FALSE(source.ScrollTabs(13));
    EXPECT_FALSE(source.ScrollTabs(12));
    source.active = 0;
    // At the minimum width the row no longer fits, so scrolling starts to work: 13 takes the
    // offset from 0 to 10 and 12 takes it back. The first tab is made active beforehand so that
    // the offset starts at 0.
    source.SetTabAreaSize(source.MinAreaWidth());
    EXPECT_EQ(source.ScrollOffset(), 0) << "the active first tab is in view";
    EXPECT_TRUE(source.ScrollTabs(13));
    EXPECT_EQ(source.ScrollOffset(), 10);
    EXPECT_TRUE(source.ScrollTabs(12));
    EXPECT_EQ(source.ScrollOffset(), 0);
    // The widget is 600 wide, so a request for all of it is cut down to leave the minimum for the
    // other side.
    source.SetTabAreaSize(600);
    EXPECT_EQ(source.TabAreaSize(), 600 - source.MinAreaWidth()) << "the area leaves the minimum";
    source.SetTabAreaSize(300);
    source.active = 1;
    source.Update();
    SavePicture(source.widget(), QStringLiteral("tabsplitter"));
}

TEST_F(TabsTest, EmptySourceShowsNothingToScrollOrClick)
{
    Make({});
    EXPECT_EQ(source.GetVisibleCount(), 0);
    EXPECT_FALSE(source.ScrollTabs(12));
    EXPECT_FALSE(source.ScrollTabs(13));
    source.ClickTab(QPoint(source.TabsStart() + 5, 5));
    EXPECT_TRUE(source.log.empty());
}

TEST_F(TabsTest, HidingDeletingAddingAndMoving)
{
    Make({"A", "B", "C", "D"});
    source.active = 2;
    // Hiding the active tab 2 activates 1. With 0 hidden as well, hiding 1 finds nothing before it
    // and goes forward to 3, which is then the last one visible and cannot be hidden.
    EXPECT_TRUE(source.ShowTab(2, false));
    EXPECT_EQ(source.active, 1) << "the nearest visible tab before it";
    EXPECT_TRUE(source.ShowTab(0, false));
    EXPECT_TRUE(source.ShowTab(1, false));
    EXPECT_EQ(source.active, 3) << "none before: the first visible after it";
    EXPECT_FALSE(source.ShowTab(3, false)) << "the last visible tab stays";
    EXPECT_FALSE(source.ShowTab(7, true));
    EXPECT_TRUE(source.ShowTab(3, true)) << "already shown";
    for (int tab : {0, 1, 2})
        source.ShowTab(tab, true);

    // All four tabs are visible again and 3 is still active, so removing it must pull the active
    // index back into range.
    EXPECT_TRUE(source.RemoveTab(3, true));
    EXPECT_EQ(source.active, 2) << "the new last tab";
    EXPECT_FALSE(source.RemoveTab(5, true));

    // Index -1 appends, and the empty name is replaced by a generated one: three tabs are left, so
    // the new one gets number 4.
    ASSERT_TRUE(source.NewTab(-1, QString(), true, true, true));
    EXPECT_EQ(source.tabs.back().name, QStringLiteral("Страница 4"));
    EXPECT_EQ(source.active, 3);

    EXPECT_FALSE(source.MoveTabBy(0, false));
    EXPECT_FALSE(source.MoveTabBy(3, true));
    EXPECT_TRUE(source.MoveTabBy(0, true));
    EXPECT_EQ(source.tabs[1].name, QStringLiteral("A"));
    EXPECT_TRUE(source.RenameTab(1, QStringLiteral("Итоги")));
    EXPECT_EQ(source.GetTabName(1), QStringLiteral("Итоги"));
    EXPECT_EQ(source.GetTabName(9), QString());
}

TEST_F(TabsTest, DividerDragStaysInsideAndEscapeOrTheRightButtonRestores)
{
    Make({"A", "B"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* strip = source.Strip()->widget();
    const int was = source.TabAreaSize();
    const QPoint divider(was - 2, 5);
    ASSERT_EQ(source.HitTest(divider), 2);
    QTest::mousePress(strip, Qt::LeftButton, {}, divider);
    // The press was at was - 2, yet the size becomes was + 40 and not was + 42: the area follows
    // the mouse position, not the distance dragged.
    QTest::mouseMove(strip, QPoint(was + 40, 5));
    EXPECT_EQ(source.TabAreaSize(), was + 40);
    // 595 is 5 pixels from the edge of the 600 wide widget. Such a move is ignored, not clamped,
    // so the size from the previous move stays.
    QTest::mouseMove(strip, QPoint(595, 5));
    EXPECT_EQ(source.TabAreaSize(), was + 40) << "closer than the minimum to the edge";
    QTest::keyClick(strip, Qt::Key_Escape);
    EXPECT_EQ(source.TabAreaSize(), was);
    // The drag ended with Escape, so this late release must not bring the dragged size back.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(was + 40, 5));
    EXPECT_EQ(source.TabAreaSize(), was);
    // The right button cancels as Escape does.
    QTest::mousePress(strip, Qt::LeftButton, {}, divider);
    QTest::mouseMove(strip, QPoint(was + 30, 5));
    EXPECT_EQ(source.TabAreaSize(), was + 30);
    QTest::mousePress(strip, Qt::RightButton, {}, QPoint(was + 30, 5));
    EXPECT_EQ(source.TabAreaSize(), was);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(was + 30, 5));
    EXPECT_EQ(source.TabAreaSize(), was);
}

TEST_F(TabsTest, PagesDialogChangesTheSplitterAtOnce)
{
    Make({"A", "B"});
    CTabPagesDialog dlg(&source);
    // DoModal blocks in its own event loop, so the steps are queued first and run inside that
    // loop; EndDialog at their end lets DoModal return.
    QTimer::singleShot(0, [&] {
        QTreeWidget* list = dlg.list();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(dlg.Selected(), 0);
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(source.tabs[0].visible);
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        EXPECT_TRUE(source.tabs[1].visible);
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked) << "the only visible tab stays checked";
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);

        // The new tab goes to the end and is selected, at index 2. Moving it up puts it between A
        // and B with the selection following, so the delete below removes it and leaves A and B.
        dlg.SendMessage(WM_COMMAND, ID_TAB_ADD, 0);
        EXPECT_EQ(source.tabs.size(), 3u);
        EXPECT_EQ(dlg.Selected(), 2);
        dlg.SendMessage(WM_COMMAND, ID_LIST_UP, 0);
        EXPECT_EQ(source.tabs[1].name, QStringLiteral("Страница 3"));
        EXPECT_EQ(dlg.Selected(), 1);
        SavePicture(dlg.dialogWidget(), QStringLiteral("tabpages_rus"));
        dlg.SendMessage(WM_COMMAND, ID_TAB_DELETE, 0);
        EXPECT_EQ(source.tabs.size(), 2u);
        list->topLevelItem(0)->setText(0, QStringLiteral("Итоги"));
        EXPECT_EQ(source.tabs[0].name, QStringLiteral("Итоги"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}

// The list's keys do what the buttons do: Insert adds, Alt+Up and Alt+Down move, F2 opens the
// name for editing, Delete removes; a key whose button is disabled does nothing.
TEST_F(TabsTest, PagesDialogKeys)
{
    Make({"A", "B"});
    CTabPagesDialog dlg(&source);
    // A failed ASSERT returns from the function it stands in. With the steps in a lambda of their
    // own, it leaves just that lambda, and the timer's EndDialog still runs, so DoModal cannot
    // hang.
    const auto keys = [&] {
        QWidget* window = dlg.dialogWidget();
        // Qt gives focus to a widget only in the active window, and the F2 step finds its editor
        // through the focus.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTreeWidget* list = dlg.list();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Insert);
        ASSERT_EQ(source.tabs.size(), 3u);
        EXPECT_EQ(dlg.Selected(), 2);
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); // already the last: nothing
        EXPECT_EQ(source.tabs[2].name, QStringLiteral("Страница 3"));
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(source.tabs[1].name, QStringLiteral("Страница 3"));
        EXPECT_EQ(dlg.Selected(), 1);
        QTest::keyClick(list, Qt::Key_F2);
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(name, nullptr) << "F2 opens the name for editing";
        EXPECT_EQ(name->text(), QStringLiteral("Страница 3"));
        // Closes the editor without renaming, so that Delete then removes the tab and does not
        // edit its name.
        QTest::keyClick(name, Qt::Key_Escape);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(source.tabs.size(), 2u);
        EXPECT_EQ(source.tabs[1].name, QStringLiteral("B"));
    };
    QTimer::singleShot(0, [&] {
        keys();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}
