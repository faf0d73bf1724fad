// What the main window offers besides its views, as a user and the other libraries reach it: the
// dynamic-help bar (the book's Panels, the View menu, Workarea.Assistant), the object browser,
// the messages that hand out a period object and run the element selector, and the book's answer
// to its module's script editor.
#include "program/shell/tests/scriptprobe.h"
#include "program/shell/tests/shellfixture.h"

#include "base/addins/addinsmanager.h"
#include "base/foundation/elementtype.h"
#include "base/properties/objectbrowser.h"
#include "base/properties/propertypane.h"
#include "base/web/webpane.h"
#include "base/ui/appdata.h"
#include "platform/com/dispatchdriver.h"
#include "platform/com/typeinfo.h"
#include "platform/core/bstr.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "base/scripteditor/vbeditids.h"
#include "program/shell/elementkinds.h"

#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <tuple>

namespace {

using FrameServices = ShellTest;

// The menu bar's item of the command, after its menu was brought up to date.
QAction* updatedMenuCommand(UINT id)
{
    QAction* a = MainMenuAction(id);
    if (auto* menu = a ? qobject_cast<QMenu*>(a->parent()) : nullptr)
        extGetMainFrame()->UpdateMenu(menu);
    return a;
}

} // namespace

TEST_F(FrameServices, HelpBarFollowsThePanelsAndIsTheWorkareasAssistant)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMainFrame* frame = extGetMainFrame();
    CWorkArea* area = extGetWorkArea();
    ASSERT_TRUE(frame && area);
    // The program's options leave the bar out by default; a book whose Panels keep bit 4 shows it.
    EXPECT_EQ(frame->IsHelpBarVisible(), (area->m_panels & 0x10) != 0);
    area->m_panels |= 0x10;
    frame->SwitchLayout(CMainFrame::LayoutEmpty);
    frame->SwitchLayout(CMainFrame::LayoutWork);
    ASSERT_TRUE(frame->IsHelpBarVisible());
    EXPECT_EQ(frame->HelpBar()->dock()->parentWidget(), frame->mainWindow());
    EXPECT_EQ(frame->mainWindow()->dockWidgetArea(frame->HelpBar()->dock()), Qt::RightDockWidgetArea);

    ScriptProbe probe;
    probe.Add(QStringLiteral("Workarea"), area->GetIDispatch(true));
    ASSERT_EQ(probe.Run(QStringLiteral("Set a = Workarea.Assistant : a.Visible = False : a.Caption = \"Подсказки\"")),
              "");
    EXPECT_FALSE(frame->IsHelpBarVisible());
    EXPECT_EQ(frame->HelpBar()->dock()->windowTitle(), QStringLiteral("Подсказки"));
    // View, "Assistant bar" brings it back.
    QAction* show = updatedMenuCommand(ID_SHOW_HELPBAR);
    ASSERT_NE(show, nullptr);
    show->trigger();
    Pump();
    EXPECT_TRUE(frame->IsHelpBarVisible());
    EXPECT_EQ(probe.Eval(QStringLiteral("Workarea.Assistant.Visible & \" \" & (Workarea.Assistant Is a)")), "True True");

    // A book whose Panels leave bit 4 off shows its work without the bar; without a book, no bar.
    area->m_panels &= ~DWORD(0x10);
    frame->SwitchLayout(CMainFrame::LayoutEmpty);
    EXPECT_FALSE(frame->IsHelpBarVisible());
    frame->SwitchLayout(CMainFrame::LayoutWork);
    EXPECT_FALSE(frame->IsHelpBarVisible());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(FrameServices, ObjectBrowserOpensFromTheMainWindowAndClosesWithTheFloatingWindows)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMainFrame* frame = extGetMainFrame();
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_OBJECT_BROWSER, 0), 0);
    QAction* browse = updatedMenuCommand(ID_VBEDIT_BROWSER);
    ASSERT_NE(browse, nullptr);
    browse->trigger();
    Pump();
    CBrowserSheet* browser = frame->ObjectBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->widget()->isVisible());
    // Every library of the program's objects is listed, each by its name.
    QStringList listed;
    for (int k = 0; k < browser->Libraries()->count(); ++k)
        listed << browser->Libraries()->itemText(k);
    for (const char* name :
         {"OLE Automation", "Zemvik 7.4", "Morvat Common 7.4", "Morvat Dialog 7.4", "MorvatSheet7", "ZemvikReports"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(name))) << name << " in " << qPrintable(listed.join(u'|'));
    EXPECT_FALSE(listed.contains(QString())) << qPrintable(listed.join(u'|'));
    const auto classesOf = [&](const QString& library) {
        QStringList names;
        for (const ComPtr<ITypeLib>& lib : LoadedTypeLibs()) {
            BSTR doc = nullptr;
            if (SUCCEEDED(lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr)) && BstrToQString(doc) == library)
                for (const BrowserItem& item : extBrowseObjects(lib.get()))
                    names << item.name;
            SysFreeString(doc);
        }
        return names;
    };
    EXPECT_TRUE(classesOf(QStringLiteral("Zemvik 7.4")).contains(QStringLiteral("Application")));
    EXPECT_TRUE(classesOf(QStringLiteral("Zemvik 7.4")).contains(QStringLiteral("Workarea")));
    EXPECT_EQ(classesOf(QStringLiteral("Morvat Common 7.4")), (QStringList{"Assistant", "Map", "Pattern"}));
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_OBJECT_BROWSER, 0), 1);
    // Asked again (the script editor's button sends the same command), the same window.
    frame->SendMessage(WM_COMMAND, ID_VBEDIT_BROWSER, 0);
    EXPECT_EQ(frame->ObjectBrowser(), browser);

    frame->SendMessage(WM_COMMAND, ID_CLOSE_FLOATING, 0);
    EXPECT_EQ(frame->ObjectBrowser(), nullptr);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_OBJECT_BROWSER, 0), 0);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// An add-in that provides actions shows the gear button of a book without menu actions, and its
// actions follow in the button's menu from command 6000; the command chosen goes to the add-ins.
TEST_F(FrameServices, GearMenuOffersTheAddInsActions)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMainFrame* frame = extGetMainFrame();
    if (extGetWorkArea()->m_actions.empty()) {
        EXPECT_FALSE(frame->m_mainToolBar.FindAction(ID_MENU_ACTIONS)->isVisible());
    }
    QMenu before;
    frame->FillActionsMenu(&before);
    const qsizetype own = before.actions().size();

    ASSERT_EQ(CAddInsManager::GetManager().RegisterAddIn(QStringLiteral(ZEM_TEST_ADDIN_A)), ADDIN_REGISTERED);
    m_answers.push_back(IDOK);
    ASSERT_TRUE(m_app->CloseDatabase());
    ASSERT_NE(m_app->OpenDocumentFile(DemoUdl()), nullptr);
    m_messages.clear(); // the question before the book closed
    EXPECT_TRUE(frame->m_mainToolBar.FindAction(ID_MENU_ACTIONS)->isVisible());
    QMenu menu;
    ASSERT_TRUE(frame->FillActionsMenu(&menu));
    QStringList added;
    for (QAction* a : menu.actions().mid(own))
        if (!a->isSeparator())
            added << QStringLiteral("%1 %2").arg(AfxActionId(a)).arg(a->text());
    EXPECT_EQ(added, QStringList({"6000 Действие A1", "6001 Действие A2", "6002 Действие A3"}));

    frame->SendMessage(WM_COMMAND, 6001, 0);
    COleDispatchDriver addIn(CAddInsManager::GetManager().GetAddIn(0));
    QString calls;
    addIn.GetProperty(100, VT_BSTR, &calls); // the test add-in's record of its calls
    EXPECT_TRUE(calls.endsWith(QStringLiteral("9(6001);"))) << qPrintable(calls);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The View menu's property pane: a pane of the main window, shown and hidden by the command,
// which the libraries ask about (0x498 with 1) and which closes with the floating windows.
TEST_F(FrameServices, PropertyPaneIsShownAndHiddenFromTheViewMenu)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMainFrame* frame = extGetMainFrame();
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0), 0);
    QAction* pane = updatedMenuCommand(ID_PROPERTY_PANE);
    ASSERT_NE(pane, nullptr);
    pane->trigger();
    Pump();
    ASSERT_NE(frame->PropertyPane(), nullptr);
    auto* dock = qobject_cast<QDockWidget*>(frame->PropertyPane()->widget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parentWidget(), frame->mainWindow());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0), 1);
    EXPECT_TRUE(updatedMenuCommand(ID_PROPERTY_PANE)->isChecked());
    // Docked in the window, it still follows the active view on every idle pass.
    frame->mainWindow()->addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->setFloating(false);
    EXPECT_EQ(frame->mainWindow()->dockWidgetArea(dock), Qt::LeftDockWidgetArea);

    updatedMenuCommand(ID_PROPERTY_PANE)->trigger();
    Pump();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0), 0);
    frame->SendMessage(WM_COMMAND, ID_PROPERTY_PANE, 0);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0), 1);
    frame->SendMessage(WM_COMMAND, ID_CLOSE_FLOATING, 0);
    EXPECT_EQ(frame->PropertyPane(), nullptr);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE, 0), 0);
}

// Message 0x4AE names the references whose caches live above the shell through the names their
// areas register for their kinds (an enumeration's value with its enumeration in the request's
// second field); a kind no area names answers 0 and leaves the text. The shell knows no kind: a
// name registered here is reached as the area's would be.
TEST_F(FrameServices, ReferenceNamesComeFromTheAreasThatKeepThem)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    auto& names = extRegisterElementKind(etEnumValue).name;
    const auto saved = names;
    names = [](long id, long enumId) { return QStringLiteral("%1 из %2").arg(id).arg(enumId); };
    const auto ask = [](long kind, long id, long extra, QString& text) {
        CMainWndRequest request;
        request.id = id;
        request.word = extra;
        request.text = text;
        const LRESULT answer =
            extGetMainFrame()->SendMessage(WM_ZEM_MAINREQUEST, WPARAM(kind), reinterpret_cast<LPARAM>(&request));
        text = request.text;
        return answer;
    };
    QString text;
    EXPECT_EQ(ask(17, 5, 3, text), 1);
    EXPECT_EQ(text, QStringLiteral("5 из 3"));
    text = QStringLiteral("как было");
    EXPECT_EQ(ask(26, 5, 0, text), 0);
    EXPECT_EQ(text, QStringLiteral("как было"));
    names = saved;
}

// Message 0x4B5: another library's sheet gets an element's parameters or facts page, made by the
// area that has them, and hands it back to be deleted.
TEST_F(FrameServices, ElementPagesAreMadeAndDeletedForOtherLibraries)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMainFrame* frame = extGetMainFrame();
    auto& make = extRegisterArea<CItemFactories>().elementValuePage;
    const auto saved = make;
    std::vector<std::tuple<long, long, long, long, QString>> asked;
    make = [&asked](long operation, long kind, long qualifier, long id, const QString& caption) {
        asked.emplace_back(operation, kind, qualifier, id, caption);
        return new CPropertyPage(0);
    };
    ELEMENT_PAGE_REQUEST request;
    request.Operation = 2;
    request.Qualifier = 7;
    request.ID = 42;
    request.Caption = QStringLiteral("Склад");
    EXPECT_EQ(frame->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, LPARAM(&request)), 1);
    ASSERT_NE(request.Page, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_tuple(2L, long(etEntity), 7L, 42L, QStringLiteral("Склад")));
    request.Operation = 3;
    EXPECT_EQ(frame->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, LPARAM(&request)), 1);
    EXPECT_EQ(request.Page, nullptr);
    EXPECT_EQ(request.ID, 0);
    request.Operation = 4;
    EXPECT_EQ(frame->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, LPARAM(&request)), 0);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, 0), 0);
    EXPECT_EQ(asked.size(), 1u);
    make = saved;
}

// Message 0x4A1 kind 12: a period object of its own, starting as the work period.
TEST_F(FrameServices, PeriodObjectIsACopyOfTheWorkPeriod)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    area->m_period.SetMonth(2026, 3);
    CObjectRequest request{12, 0};
    auto* period = reinterpret_cast<IDispatch*>(
        extGetMainFrame()->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, reinterpret_cast<LPARAM>(&request)));
    ASSERT_NE(period, nullptr);
    ScriptProbe probe;
    probe.Add(QStringLiteral("p"), period);
    EXPECT_EQ(probe.Eval(QStringLiteral("Year(p.StartOf) & \"-\" & Month(p.StartOf) & \" \" & p.Kind")), "2026-3 0");
    ASSERT_EQ(probe.Run(QStringLiteral("p.SetYear 2025")), "");
    EXPECT_EQ(probe.Eval(QStringLiteral("p.Kind & \" \" & Year(p.EndOf)")), "5 2025");
    EXPECT_EQ(area->m_period.GetKind(), CPeriod::Month) << "the work period stays";
    // Without a work area, or with another wParam, nothing.
    EXPECT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_GETOBJECT, 2, reinterpret_cast<LPARAM>(&request)), 0);
}

// Message 0x4AA: the selector of accounts (of the default chart) or entities for another library.
TEST_F(FrameServices, SelectElementMessageRunsTheSelectorOfTheKind)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    auto& select = extRegisterArea<CDocumentFactories>().selectElement;
    const auto saved = select;
    std::vector<std::tuple<long, long, long>> asked; // kind, preselected, root
    long choice = 0;
    select = [&](SELECTOR_PARAMS& request, long kind) {
        asked.emplace_back(kind, request.SelectedID, request.RootID);
        if (!choice)
            return false;
        request.SelectedID = choice;
        return true;
    };
    ScriptProbe probe;
    probe.Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
    const long account = std::stol(probe.Eval(QStringLiteral("Workarea.GetAccID(\"01\")")));
    ASSERT_NE(account, 0);
    const auto send = [](long kind, ELEMENT_SELECT_REQUEST& record) {
        return extGetMainFrame()->SendMessage(WM_ZEM_SELECTELEMENT, WPARAM(kind), reinterpret_cast<LPARAM>(&record));
    };

    ELEMENT_SELECT_REQUEST record;
    record.ID = 77;
    EXPECT_EQ(send(etAccount, record), 0); // cancelled
    EXPECT_EQ(record.ID, 77);
    choice = account;
    EXPECT_EQ(send(etAccount, record), 1);
    EXPECT_EQ(record.ID, account);
    EXPECT_EQ(record.Code, QStringLiteral("01"));
    EXPECT_FALSE(record.Name.isEmpty());

    // An entity is preselected only with flag 4.
    ELEMENT_SELECT_REQUEST entity;
    entity.ID = 5;
    choice = 0;
    send(etEntity, entity);
    entity.Flags = 0x4;
    send(etEntity, entity);
    EXPECT_EQ(send(etAgent, entity), 0) << "only accounts and entities";
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], std::make_tuple(long(etAccount), 77L, long(extGetDefaultAccountPlan())));
    EXPECT_EQ(asked[2], std::make_tuple(long(etEntity), 0L, 0L));
    EXPECT_EQ(asked[3], std::make_tuple(long(etEntity), 5L, 0L));
    select = saved;
}

// The work-area module's script editor, once the module is saved (or run in the document), has
// the book offer to open it again so that the module takes effect.
TEST_F(FrameServices, SavedWorkareaModuleOffersToReopenTheBook)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    const DWORD opened = area->m_panels; // what an open of the book sets
    const QString question = CResources::LoadString(IDS_RECONNECT);
    ASSERT_FALSE(question.isEmpty());
    for (UINT command : {UINT(ID_VBEDIT_MODULE_SAVED), UINT(ID_VBEDIT_OWNER)}) {
        // Cancelled: the book stays as it is.
        ASSERT_NE(opened, 0x3u);
        area->m_panels = 0x3;
        m_answers = {IDCANCEL};
        extGetMainFrame()->PostMessage(WM_COMMAND, command, 0);
        Pump();
        EXPECT_EQ(m_messages, QStringList{question});
        EXPECT_EQ(area->m_panels, 0x3u);
        // Agreed: closed without its own question and opened again (the masks start anew).
        m_messages.clear();
        m_answers = {IDOK};
        extGetMainFrame()->PostMessage(WM_COMMAND, command, 0);
        Pump();
        EXPECT_EQ(m_messages, QStringList{question});
        m_messages.clear();
        area = extGetWorkArea();
        ASSERT_TRUE(area && area->IsDatabaseOpen());
        EXPECT_EQ(area->m_panels, opened);
        EXPECT_EQ(QFileInfo(area->GetPathName()).canonicalFilePath(), QFileInfo(DemoUdl()).canonicalFilePath());
    }
}

// Application.ShowDHTMLDialog shows the page, which has the argument and answers the call;
// Application.DefPattern gives the library's patterns.
TEST_F(FrameServices, HtmlDialogAnswersWithThePagesValueAndDefPatternGivesPatterns)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const QString page = TestFolder() + QStringLiteral("/answer.htm");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<html><head><title>Question</title></head><body><script>"
               "window.returnValue = dialogArguments * 2; window.close();</script></body></html>");
    file.close();
    ScriptProbe probe;
    probe.Add(QStringLiteral("Application"), m_app->GetIDispatch(true));
    std::string answer;
    {
        // The page closes the dialog itself; the watch only waits for that (and rejects it after
        // a minute, failing the test rather than hanging it).
        ModalWatch watch([](QWidget* dialog) {
            QElapsedTimer waited;
            waited.start();
            while (dialog->isVisible() && waited.elapsed() < 60000)
                QTest::qWait(20);
        });
        answer = probe.Eval(QStringLiteral("Application.ShowDHTMLDialog(\"%1\", 21, \"dialogWidth:300px\")").arg(page));
        EXPECT_EQ(watch.m_titles.size(), 1);
    }
    EXPECT_EQ(answer, "42");
    EXPECT_EQ(probe.Eval(QStringLiteral("Application.DefPattern(1).Text & \"|\" & Application.DefPattern(2).Variant")),
              "%Code %Name|2");
    EXPECT_EQ(probe.Eval(QStringLiteral("E(\"Set p = Application.DefPattern(3)\")")), "29002");
}
