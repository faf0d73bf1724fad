// The main frame's bars and pop-up menus: the main tool bar's buttons and where their commands
// go, the open-database drop-down with the recent books, the work period's menu on the status
// bar, the menus' images from the tool bars, and the bars the user hid kept from run to run.
#include "program/shell/tests/shellfixture.h"

#include "base/controls/smallctrls.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/reference/agents.h"
#include "outside/cmlib/period.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTest>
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
    EXPECT_FALSE(main->isVisible()); // no book: only the start bar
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
    EXPECT_EQ(frame->m_companyLink->widget()->parentWidget(), main);

    // Buttons follow the frame's update handlers and send their commands to the frame.
    frame->UpdateToolBars();
    QAction* close = frame->m_mainToolBar.FindAction(ID_CLOSE_DATABASE);
    EXPECT_TRUE(close->isEnabled());
    m_answers = {IDCANCEL};
    close->trigger();
    ASSERT_EQ(m_messages.size(), 1); // the close question, declined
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
        // Then one item per recent book (the placeholder stands for the first, or for none).
        std::vector<UINT> expected{ID_OPEN_DATABASE, ID_NEW_CONNECTION, ID_FILE_MRU_FIRST};
        for (qsizetype k = 1; k < m_app->m_recent.size(); ++k)
            expected.push_back(ID_FILE_MRU_FIRST + UINT(k));
        EXPECT_EQ(menuCommands(open->menu()), expected);
    }
    EXPECT_FALSE(frame->FillDropDownMenu(ID_CLOSE_DATABASE, frame->m_mainToolBar.FindButton(ID_OPEN_DATABASE)->menu()));
}

// With one own company in the book the program keeps the books of that company and hides the
// company link; with a second the link names the chosen one, and a click on it asks for the choice.
TEST_F(FrameBars, TheCompanyLinkShowsOnlyWhenThereIsAChoiceAndAClickAsksForIt)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);
    const auto companies = [] {
        struct Own : DBC_AGENT_QUERY {
            std::vector<long> ids;
            void OnRow(SHORT_AGENT_INFO& row) override { ids.push_back(row.ID); }
        } own;
        own.QueryMyCompanies();
        return own.ids;
    };
    const std::vector<long> own = companies();
    ASSERT_EQ(own.size(), 1u) << "the demo keeps the books of one company";
    CHLinkWindow* link = frame->m_companyLink;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetDlgCtrlID(), int(ID_MY_COMPANY));
    const auto shown = [&] {
        for (QAction* a : frame->m_mainBar->actions())
            if (frame->m_mainBar->widgetForAction(a) == link->widget())
                return a->isVisible();
        return false;
    };
    EXPECT_FALSE(shown());
    EXPECT_EQ(extGetAppData()->m_nMyCompanyID, own[0]);

    extGetAppData()->SetMyCompanyID(0);
    const long second = SHORT_AGENT_INFO::DB_CreateNew(0, 5, QStringLiteral("Вторая фирма"), GUID_NULL);
    ASSERT_NE(second, 0);
    frame->UpdateCompanyLink();
    EXPECT_TRUE(shown());
    EXPECT_EQ(extGetAppData()->m_nMyCompanyID, 0);
    EXPECT_EQ(link->Text(), CResources::LoadString(IDS_ALL_COMPANIES));
    extGetAppData()->SetMyCompanyID(second);
    frame->UpdateCompanyLink();
    EXPECT_EQ(link->Text(), QStringLiteral("Вторая фирма"));

    int asked = 0;
    extRegisterShellCommand(ID_MY_COMPANY, {[&] { ++asked; }, {}});
    QTRY_VERIFY(link->widget()->isVisible());
    QTest::mouseMove(link->widget(), QPoint(20, 10));
    EXPECT_TRUE(link->IsHot());
    QTest::mouseClick(link->widget(), Qt::LeftButton, {}, QPoint(20, 10));
    Pump();
    EXPECT_EQ(asked, 1);
    extRegisterShellCommand(ID_MY_COMPANY, {});
}

TEST_F(FrameBars, TheWebBarsButtonsAreTheStartPagesBackForwardAndHome)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    ASSERT_NE(frame->m_webBar, nullptr);
    std::vector<UINT> commands;
    for (QAction* a : frame->m_webBar->actions())
        if (!a->isSeparator() && AfxActionId(a))
            commands.push_back(AfxActionId(a));
    EXPECT_EQ(commands, (std::vector<UINT>{ID_WEB_BACK, ID_WEB_FORWARD, ID_WEB_HOME}));
    for (const auto& [command, text] : {std::pair{ID_WEB_BACK, IDS_WEB_BACK}, std::pair{ID_WEB_FORWARD, IDS_WEB_FORWARD},
                                        std::pair{ID_WEB_HOME, IDS_WEB_HOME}}) {
        QAction* a = frame->m_webToolBar.FindAction(command);
        ASSERT_NE(a, nullptr) << command;
        EXPECT_EQ(a->text(), CResources::LoadString(text)) << command;
        EXPECT_FALSE(a->text().isEmpty()) << command;
    }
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
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), frame->m_panePeriod->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(frame->m_panePeriod, &event);
    };
    rightClick(0);
    EXPECT_TRUE(seen.empty()) << "no book, no menu";

    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    CWorkArea* area = extGetWorkArea();
    area->m_period.SetMonthDisp(3);
    rightClick(ID_PERIOD_MONTH_LAST + 2); // the second quarter
    std::vector<UINT> expected{ID_BROWSE_PERIOD};
    for (UINT id = ID_PERIOD_FIRST; id <= ID_PERIOD_QUARTER_LAST; ++id)
        expected.push_back(id);
    for (UINT id : {ID_PERIOD_HALF_FIRST, ID_PERIOD_HALF_LAST, ID_PERIOD_NINE_MONTHS, ID_PERIOD_YEAR, ID_PERIOD_NOW,
                    ID_PERIOD_LAST_30, ID_PERIOD_LAST_60, ID_PERIOD_ALL_DATA})
        expected.push_back(id);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(checked, std::vector<UINT>{ID_PERIOD_FIRST + 2}); // March
    EXPECT_EQ(area->m_period.GetKind(), CPeriod::Quarter);
    EXPECT_EQ(area->m_period.GetIndex(), 2);
    AfxSetPopupMenuHook(old);
}

// The command's item in the menu bar's menus, after its menu was brought up to date.
QAction* openMenuBarCommand(CMainFrame* frame, UINT id)
{
    for (QMenu* menu : frame->mainWindow()->menuBar()->findChildren<QMenu*>())
        if (QAction* a = findCommand(menu, id)) {
            emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
            return a;
        }
    return nullptr;
}

QImage pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(FrameBars, MenusShowTheImagesOfTheirCommandsToolBarButtons)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    const CMenuManager& images = frame->m_menuImages;
    EXPECT_EQ(images.Installed(), frame);
    // Ten commands of the main bar, then the start bar's: a command keeps its first image.
    EXPECT_EQ(images.ImageOf(ID_OPEN_DATABASE), 0);
    EXPECT_EQ(images.ImageOf(ID_CLOSE_DATABASE), 1);
    EXPECT_EQ(images.ImageOf(ID_NEW_CONNECTION), 11);
    EXPECT_EQ(images.ImageOf(ID_VIEW_FIRST), -1);

    const auto expectImage = [&](QAction* action, UINT id) {
        ASSERT_NE(action, nullptr) << id;
        ASSERT_FALSE(action->icon().isNull()) << id;
        EXPECT_EQ(pixels(action->icon().pixmap(images.ImageSize())), pixels(images.Images().GetImage(images.ImageOf(id))))
            << id;
    };
    // The databases' drop-down, the menu bar without a book and the one of an open book.
    QMenu* drop = frame->m_startToolBar.FindButton(ID_OPEN_DATABASE)->menu();
    emit drop->aboutToShow();
    expectImage(findCommand(drop, ID_NEW_CONNECTION), ID_NEW_CONNECTION);
    expectImage(openMenuBarCommand(frame, ID_OPEN_DATABASE), ID_OPEN_DATABASE);
    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    expectImage(openMenuBarCommand(frame, ID_CLOSE_DATABASE), ID_CLOSE_DATABASE);
}

TEST_F(FrameBars, RecentBooksAreListedEachAsItsOwnItem)
{
    const QStringList books{TestFolder() + QStringLiteral("/gone-a.udl"), TestFolder() + QStringLiteral("/R&D.udl"),
                            DemoUdl()};
    ASSERT_TRUE(Start({}));
    m_app->m_recent.clear(); // books of earlier tests in this process
    for (const QString& book : books)
        m_app->AddToRecentFileList(book);
    CMainFrame* frame = extGetMainFrame();
    QMenu* drop = frame->m_startToolBar.FindButton(ID_OPEN_DATABASE)->menu();
    const auto texts = [&] {
        emit drop->aboutToShow();
        QStringList shown;
        for (QAction* a : drop->actions())
            if (AfxActionId(a) >= ID_FILE_MRU_FIRST && AfxActionId(a) <= ID_FILE_MRU_LAST && a->isVisible())
                shown << QStringLiteral("%1 %2").arg(AfxActionId(a)).arg(a->text());
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("57616 &1 ") + books[2],
                                    QStringLiteral("57617 &2 ") + TestFolder() + QStringLiteral("/R&&D.udl"),
                                    QStringLiteral("57618 &3 ") + books[0]}));
    EXPECT_EQ(menuCommands(drop), (std::vector<UINT>{ID_OPEN_DATABASE, ID_NEW_CONNECTION, ID_FILE_MRU_FIRST,
                                                     ID_FILE_MRU_FIRST + 1, ID_FILE_MRU_FIRST + 2}));

    // Opening again keeps one item per book; the third opens its book, which is gone: it leaves
    // the list, and the menu follows.
    EXPECT_EQ(texts().size(), 3);
    findCommand(drop, ID_FILE_MRU_FIRST + 2)->trigger();
    Pump();
    EXPECT_EQ(m_app->m_recent, (QStringList{books[2], books[1]}));
    EXPECT_EQ(texts().size(), 2);
    // The second opens the demo book itself.
    findCommand(drop, ID_FILE_MRU_FIRST)->trigger();
    Pump();
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    m_app->m_recent.clear();
}

TEST_F(FrameBars, BarsTheUserHidAndWhereTheyStandAreKeptFromRunToRun)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    EXPECT_EQ(frame->GetHiddenBars(), 0u);
    frame->SendMessage(WM_COMMAND, ID_VIEW_STARTBAR); // hidden by its command
    EXPECT_TRUE(frame->m_startBar->isHidden());
    frame->m_mainBar->toggleViewAction()->trigger(); // the main bar from the bars' menu:
    EXPECT_EQ(frame->GetHiddenBars(), 0x2u); // shown,
    frame->m_mainBar->toggleViewAction()->trigger(); // then hidden
    EXPECT_EQ(frame->GetHiddenBars(), 0x3u);
    frame->mainWindow()->addToolBar(Qt::LeftToolBarArea, frame->m_webBar);
    frame->SaveBarState(); // as the window closes
    Stop();

    ASSERT_TRUE(Start({}));
    frame = extGetMainFrame();
    EXPECT_EQ(frame->GetHiddenBars(), 0x3u);
    EXPECT_TRUE(frame->m_startBar->isHidden()) << "the empty layout leaves it hidden";
    EXPECT_EQ(frame->mainWindow()->toolBarArea(frame->m_webBar), Qt::LeftToolBarArea);
    m_app->OpenDocumentFile(DemoUdl());
    Pump();
    EXPECT_TRUE(frame->m_mainBar->isHidden()) << "nor does the work layout show the main bar";
    m_app->CloseDatabase();
    Pump();
    // Shown again by its command, it stays shown.
    frame->SendMessage(WM_COMMAND, ID_VIEW_STARTBAR);
    EXPECT_FALSE(frame->m_startBar->isHidden());
    EXPECT_EQ(frame->GetHiddenBars(), 0x1u);
    frame->SaveBarState();
    Stop();
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(extGetMainFrame()->GetHiddenBars(), 0x1u);
    EXPECT_FALSE(extGetMainFrame()->m_startBar->isHidden());

    CProfileStore& profile = GetUserProfile();
    profile.DeleteEntry(QStringLiteral("Settings"), QStringLiteral("HiddenBars"));
    profile.DeleteEntry(QStringLiteral("Settings"), QStringLiteral("BarState"));
}

} // namespace
