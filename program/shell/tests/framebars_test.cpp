// The main frame's bars and pop-up menus: the main tool bar's buttons and where their commands
// go, the open-database drop-down, and the work period's menu on the status bar.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/lookfeel.h"
#include "outside/cmlib/period.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

using FrameBars = ShellTest;

std::vector<UINT> shownCommands(QToolBar* bar)
{
    std::vector<UINT> ids;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible() && AfxActionId(a))
            ids.push_back(AfxActionId(a));
    return ids;
}

// The command ids of a menu, its sub-menus' items in place of the sub-menu.
std::vector<UINT> menuCommands(QMenu* menu)
{
    std::vector<UINT> ids;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            for (UINT id : menuCommands(a->menu()))
                ids.push_back(id);
        else if (AfxActionId(a))
            ids.push_back(AfxActionId(a));
    }
    return ids;
}

QAction* findCommand(QMenu* menu, UINT id)
{
    for (QAction* a : menu->actions()) {
        if (QAction* inner = a->menu() ? findCommand(a->menu(), id) : nullptr)
            return inner;
        if (AfxActionId(a) == id)
            return a;
    }
    return nullptr;
}

TEST_F(FrameBars, MainToolBarCarriesTheFramesCommandsAndSendsThemToTheFrame)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    QToolBar* main = frame->m_mainBar;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->objectName(), QStringLiteral("toolbar%1").arg(0xE800));
    EXPECT_FALSE(main->isVisible());   // no book: only the start bar
    EXPECT_TRUE(frame->m_startBar->isVisible());

    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(frame->m_startBar->isVisible());
    // The user actions' button and 30925 stay hidden, the project's outside design mode.
    EXPECT_EQ(shownCommands(main), (std::vector<UINT>{30798, 30799, 30826, 30824, 30830, 30803, 57664}));
    for (UINT id : shownCommands(main))
        EXPECT_FALSE(frame->m_mainToolBar.FindAction(id)->toolTip().isEmpty()) << id;
    ASSERT_NE(frame->m_companyLink, nullptr);
    EXPECT_EQ(frame->m_companyLink->parentWidget(), main);

    // Buttons follow the frame's update handlers and send their commands to the frame.
    frame->UpdateToolBars();
    QAction* close = frame->m_mainToolBar.FindAction(ID_CLOSE_DATABASE);
    EXPECT_TRUE(close->isEnabled());
    m_answers = {IDCANCEL};
    close->trigger();
    ASSERT_EQ(m_messages.size(), 1);   // the close question, declined
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    frame->ShowActionsButton(true);
    EXPECT_TRUE(frame->m_mainToolBar.FindAction(ID_MENU_ACTIONS)->isVisible());
    frame->ShowActionsButton(false);
    EXPECT_FALSE(frame->m_mainToolBar.FindAction(ID_MENU_ACTIONS)->isVisible());

    // Open database drops down the databases' menu on both bars that carry it.
    for (CFlatToolBar* bar : {&frame->m_mainToolBar, &frame->m_startToolBar}) {
        QToolButton* open = bar->FindButton(ID_OPEN_DATABASE);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
        emit open->menu()->aboutToShow();
        EXPECT_EQ(menuCommands(open->menu()), (std::vector<UINT>{30798, 30800, 57616}));
    }
    EXPECT_FALSE(frame->FillDropDownMenu(ID_CLOSE_DATABASE, frame->m_mainToolBar.FindButton(ID_OPEN_DATABASE)->menu()));
}

TEST_F(FrameBars, RightClickOnThePeriodPaneOffersThePeriodsAndSetsTheChosenOne)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    std::vector<UINT> seen;
    std::vector<UINT> checked;
    UINT choose = 0;
    const auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        // Sub-menus are brought up to date as they open.
        for (QAction* a : menu->actions())
            if (a->menu())
                emit a->menu()->aboutToShow();
        seen = menuCommands(menu);
        checked.clear();
        for (UINT id : seen)
            if (findCommand(menu, id)->isChecked())
                checked.push_back(id);
        return findCommand(menu, choose);
    });
    const auto rightClick = [&](UINT command) {
        choose = command;
        seen.clear();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2));
        QApplication::sendEvent(frame->m_panePeriod, &event);
    };
    rightClick(0);
    EXPECT_TRUE(seen.empty()) << "no book, no menu";

    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    CWorkArea* area = extGetWorkArea();
    area->m_period.SetMonthDisp(3);
    rightClick(30844);
    std::vector<UINT> expected{30826};
    for (UINT id = 30831; id <= 30846; ++id)
        expected.push_back(id);
    for (UINT id : {30849, 30850, 30851, 30847, 30848, 30853, 30854, 30852})
        expected.push_back(id);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(checked, std::vector<UINT>{30833});   // March
    EXPECT_EQ(area->m_period.GetKind(), CPeriod::Quarter);
    EXPECT_EQ(area->m_period.GetIndex(), 2);
    AfxSetPopupMenuHook(old);
}

} // namespace
