// Tool bars, status bars, the caption-plus-buttons strip, the result bar and the small controls.
#include "base/controls/flatbars.h"
#include "base/controls/sizingbar.h"
#include "base/controls/smallctrls.h"
#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "base/controls/tests/recorder.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/context.h"
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the tool bar, status bar, buttons strip, result bar, list header, link and shell icon
// code against real Qt widgets and checks what they show and which commands they send. A test that
// looks at commands attaches a CommandRecorder to the owning window, acts on the control, reads
// the recorder back and detaches it before the window goes. The result bar and link tests run
// AfxPumpPostedMessages before reading, because those commands arrive as posted messages. The
// shell icon test needs no window and opens its own ScopedContext.
class BarsTest : public UiTest {};

} // namespace

TEST_F(BarsTest, ToolBarLoadsItsButtonsAndSendsCommandsToItsOwner)
{
    QWidget window;
    CommandRecorder owner;
    owner.Attach(&window);
    CFlatToolBar bar;
    bar.Create(&window);
    EXPECT_FALSE(bar.LoadToolBar2(4242)) << "no such resource";
    ASSERT_TRUE(bar.LoadToolBar2(7001));
    // The bar holds eleven actions but counts eight buttons: separators take an action too, and
    // this count leaves them out.
    EXPECT_EQ(bar.GetButtonCountNoSep(), 8);
    EXPECT_EQ(bar.bar()->actions().size(), 11);
    // Nothing is pumped between the trigger and the check, so the command has to reach the owner
    // within this call.
    bar.FindAction(57601)->trigger();
    EXPECT_EQ(owner.Ids(), std::vector<UINT>{57601});

    // The drop-down arrow changes only when asked for another state, and not for a missing id.
    EXPECT_TRUE(extToolbarSetDropDownByID(bar, 57600, true));
    EXPECT_EQ(bar.FindButton(57600)->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_FALSE(extToolbarSetDropDownByID(bar, 57600, true));
    EXPECT_FALSE(extToolbarSetDropDownByID(bar, 4242, true));
    EXPECT_TRUE(extToolbarSetDropDownByID(bar, 57600, false));
    owner.Detach();
}

TEST_F(BarsTest, StatusBarPanesAndIdleMessage)
{
    QMainWindow frame;
    CStatusBarEx bar;
    bar.Create(&frame);
    frame.setStatusBar(bar.statusBar());
    EXPECT_EQ(bar.GetStatusText(), AfxLoadString(CFlatStatusBar::kIdleMessage));
    const QString text = QStringLiteral("Открытие базы");
    bar.SetStatusText2(&text);
    EXPECT_EQ(bar.GetStatusText(), text);
    // The text is passed by pointer so that null can mean "no text of my own", which brings the
    // idle message back.
    bar.SetStatusText2(nullptr);
    EXPECT_EQ(bar.GetStatusText(), QStringLiteral("Готово"));
    const UINT panes[] = {ID_INDICATOR_DESIGN_POS, ID_INDICATOR_DESIGN_SIZE};
    ASSERT_TRUE(bar.SetIndicators(panes, 2));
    // Pane looks up by command id, not by position: with two indicators set, 52201 could not be an
    // index.
    EXPECT_NE(bar.Pane(52201), nullptr);
    EXPECT_EQ(bar.statusBar()->height(), bar.FixedHeight());
    QFont big = frame.font();
    big.setPointSize(30);
    bar.statusBar()->setFont(big);
    EXPECT_EQ(bar.statusBar()->height(), bar.FixedHeight()) << "the font plays no part";
}

TEST_F(BarsTest, ButtonsStripOverADialogsStatic)
{
    CDialog dlg;
    dlg.InitModalIndirect(*CResources::ParseDialog(QStringLiteral("DIALOG 0 159 116\nFONT 8 \"MS Shell Dlg\"\nSTYLE CAPTION\n"
                                                                  "LTEXT 11001 7 7 145 14 \"\" \" Список страниц:\"\n"
                                                                  "LISTVIEW 11000 7 22 145 70 \"BORDER\" \"\"\n")));
    ASSERT_TRUE(dlg.Create(0));
    CButtonsCtrl buttons(7000);
    // The strip takes over the static together with its text, leading space included, so the
    // dialog must be created first for item 11001 to exist.
    ASSERT_TRUE(buttons.SubclassDlgItem(11001, &dlg));
    EXPECT_EQ(buttons.Caption(), QStringLiteral(" Список страниц:"));
    EXPECT_EQ(buttons.ToolBar().GetButtonCountNoSep(), 5);
    EXPECT_EQ(buttons.ToolBar().FindAction(33233)->text(), QStringLiteral("Добавить элемент (Ins)"));
    EXPECT_FALSE(buttons.GetItemRect(33235).isEmpty());
    buttons.SetWindowText2(QStringLiteral(" Список листов:"));
    EXPECT_EQ(buttons.Caption(), QStringLiteral(" Список листов:"));
    // No handlers in the dialog: every button is disabled by the update.
    buttons.OnUpdateCommandUI(&dlg);
    EXPECT_FALSE(buttons.ToolBar().FindAction(33233)->isEnabled());
    dlg.dialogWidget()->show();
    SavePicture(dlg.dialogWidget(), QStringLiteral("buttonsctrl_rus"));
    dlg.DestroyWindow();
}

TEST_F(BarsTest, ResultBarLinesAndTheirData)
{
    QMainWindow frame;
    CommandRecorder owner;
    owner.Attach(&frame);
    CResultBar bar;
    // Set before Create; the dock that Create makes is then expected to lack DockWidgetMovable.
    bar.m_bMovable = false;
    ASSERT_TRUE(bar.Create(&frame, QSize(200, 120), 0xE810, QStringLiteral("Результаты")));
    // The bottom area counts as horizontal, which is why the length limit at the end of the test
    // is worked out from m_szHorz.
    bar.DockTo(Qt::BottomDockWidgetArea);
    EXPECT_TRUE(bar.IsHorz());
    EXPECT_FALSE(bar.dock()->features() & QDockWidget::DockWidgetMovable);
    // An empty list answers 0, the same value as a line that leads nowhere, so CanGoto is false in
    // both cases.
    EXPECT_EQ(bar.GetData(), 0u);
    EXPECT_FALSE(bar.CanGoto());

    // The new line becomes the current one, so GetData and CanGoto speak of the line written last:
    // 0 after this call, 77 after the next.
    bar.WriteLog(QStringLiteral("Найдено в модуле 1"), 0);
    EXPECT_EQ(bar.list()->currentRow(), 0);
    EXPECT_FALSE(bar.CanGoto()) << "a line with data 0 goes nowhere";
    const int narrow = bar.HorizontalExtent();
    bar.WriteLog(QStringLiteral("Найдено в очень длинном названии модуля, строка 42"), 77);
    EXPECT_GT(bar.HorizontalExtent(), narrow);
    EXPECT_EQ(bar.GetData(), 77u);
    EXPECT_TRUE(bar.CanGoto());

    // A double click with no go-to command does nothing; with one, the frame gets it.
    QListWidgetItem* line = bar.list()->item(1);
    emit bar.list()->itemDoubleClicked(line);
    // The pump matters although nothing is expected: a command posted by mistake would otherwise
    // still sit in the queue and the check would pass.
    AfxPumpPostedMessages();
    EXPECT_TRUE(owner.commands.empty());
    bar.m_nGotoCmd = 32999;
    emit bar.list()->itemDoubleClicked(line);
    AfxPumpPostedMessages();
    EXPECT_EQ(owner.Ids(), std::vector<UINT>{32999});

    // The measured extent has to go with the lines, or an empty list would keep the width of the
    // long line just removed.
    bar.Clear();
    EXPECT_EQ(bar.list()->count(), 0);
    EXPECT_EQ(bar.HorizontalExtent(), 0);
    // The length is held between 32 and the bar's horizontal height plus the frame's height: 5 is
    // raised to the lower bound, 100000 is cut to the upper one.
    EXPECT_EQ(bar.ClampLength(5), 32);
    EXPECT_EQ(bar.ClampLength(100000), bar.m_szHorz.height() + frame.height());
    owner.Detach();
}

TEST_F(BarsTest, SortArrowsAndHeaderWidths)
{
    QTreeWidget tree;
    CListCtrlWithArrows list;
    list.Attach(&tree);
    // The captions are split at each bar, and the empty piece between two bars still makes a
    // column, number 2 of the four.
    list.SetCaptions(QStringLiteral("Код|Наименование||Сумма"));
    EXPECT_EQ(tree.columnCount(), 4);
    list.SetSortMode(2, true);
    // The second call replaces the first: one column carries the arrow at a time, and false means
    // descending.
    list.SetSortMode(0, false);
    EXPECT_EQ(tree.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(tree.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Column 2 has an empty caption and column 9 does not exist; both answer 0.
    EXPECT_EQ(list.GetHeaderWidth(2), 0);
    EXPECT_EQ(list.GetHeaderWidth(9), 0);
    // Measured while column 0 carries the arrow. Moving the arrow to column 1 then takes the 16
    // pixels reserved for it off this width.
    const int sorted = list.GetHeaderWidth(0);
    list.SetSortMode(1, true);
    EXPECT_EQ(sorted, list.GetHeaderWidth(0) + 16);

    auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("1")});
    a->setData(0, Qt::UserRole, 0);
    auto* b = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("2")});
    b->setData(0, Qt::UserRole, 15);
    // With nothing selected the answer is 0, which is also the data of the first item, so the
    // result alone cannot tell the two apart. The second item has 15 to make its selection
    // visible.
    EXPECT_EQ(_get_list_selection_id(&tree), 0);
    b->setSelected(true);
    EXPECT_EQ(_get_list_selection_id(&tree), 15);
    list.Detach();
}

TEST_F(BarsTest, LinkLabelSendsOnlyWhenHot)
{
    QWidget window;
    CommandRecorder owner;
    owner.Attach(&window);
    CHLinkWindow link;
    link.Create(&window, QRect(5, 5, 160, 20), 1300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(link.Text(), QStringLiteral("Мое предприятие"));
    QTest::mouseClick(link.widget(), Qt::LeftButton);
    AfxPumpPostedMessages();
    EXPECT_TRUE(owner.commands.empty()) << "a click without a preceding move sends nothing";
    // The move makes the link hot, and the click that sent nothing before now sends the link's id.
    QTest::mouseMove(link.widget(), QPoint(10, 10));
    EXPECT_TRUE(link.IsHot());
    QTest::mouseClick(link.widget(), Qt::LeftButton, {}, QPoint(10, 10));
    AfxPumpPostedMessages();
    EXPECT_EQ(owner.Ids(), std::vector<UINT>{1300});
    SavePicture(link.widget(), QStringLiteral("hlink"));
    owner.Detach();

    CPopupTip tip;
    ASSERT_TRUE(tip.CreatePopupTip(&window, QStringLiteral("Подсказка"), QPoint(100, 100)));
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it:
    // the tip stands wholly above the given point, with its left edge on it.
    EXPECT_EQ(tip.widget()->geometry().bottom() + 1, 100);
    EXPECT_EQ(tip.widget()->x(), 100);
    const QSize small = tip.Size();
    tip.SetText(QStringLiteral("Подсказка подлиннее\nв две строки"));
    EXPECT_GT(tip.Size().height(), small.height());
    tip.DestroyPopupTip();
    EXPECT_EQ(tip.widget(), nullptr);
}

TEST(ShellIcons, FixedKindsAndOneIconPerExtension)
{
    ScopedContext context;
    CHashedImageList lists;
    lists.first.Create(32, 32);
    lists.second.Create(16, 16);
    // One picture goes into each list first, so index 0 is taken and the first extension added by
    // the function gets 1.
    lists.first.Add(QPixmap(32, 32));
    lists.second.Add(QPixmap(16, 16));
    // The answer is 4 although each list holds one picture, so it comes from a fixed table and not
    // from the place of an added icon.
    EXPECT_EQ(extAddShellIcon(QStringLiteral("/tmp/module.zvb"), lists), 4);
    EXPECT_EQ(lists.first.GetImageCount(), 1) << "the fixed kinds touch no list";
    const int text = extAddShellIcon(QStringLiteral("/tmp/a.txt"), lists);
    EXPECT_EQ(text, 1);
    // The second .txt file finds the icon stored for the first, whatever the rest of its name, and
    // the lists do not grow.
    EXPECT_EQ(extAddShellIcon(QStringLiteral("/tmp/other.txt"), lists), text);
    EXPECT_EQ(lists.second.GetImageCount(), 2) << "one icon per extension";
    EXPECT_EQ(extAddShellIcon(QStringLiteral("/tmp/MODULE.ZVB"), lists), 0)
        << "the upper-case spelling is not in the fixed table and has no icon of its own";
}
