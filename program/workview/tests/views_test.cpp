// The caption, the tabbed view's choice of tabs, the web tab's addresses, and the start page in
// the browser with the object only the program's own pages get.
#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/workview/tests/workviewfixture.h"

#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/shell/ids.h"
#include "program/workview/captionview.h"
#include "program/workview/complistctrl.h"
#include "program/workview/comtreeview.h"
#include "base/web/tests/browsertesting.h"
#include "program/workview/startpage.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

using Caption = WorkViewTest;

// Sends the caption one selection hint per case and compares the text it builds, then makes the
// widget narrow and checks where the title ends.
TEST_F(Caption, NamesTheElementOrTheKindAndBothWithoutTheTree)
{
    ASSERT_TRUE(Open());
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_AGENTS, 0);
    CComTreeView* tree = Page()->Tree();
    // The id comes from the tree and the expected name from the registry, so the test holds for
    // whichever element stands first under the root. It needs at least one element there.
    const long id = tree->ItemId(tree->Root()->child(0));
    const QString name = CElementRegistry::FindNode(etAgent, id)->m_name;
    bool shown = true;
    CCaptionView caption;
    // The callback reads the local flag by reference, so each case switches the tree on or off
    // without making another caption.
    caption.treeShown = [&] { return shown; };
    const auto select = [&](long value, const QString& title) {
        CUpdateHint hint;
        hint.command = ID_VIEW_AGENTS;
        hint.value = value;
        hint.text = title;
        caption.OnUpdate(HINT_SELECTION, &hint);
    };
    // Each row gives the element id, the view's title, whether the tree is shown, and the caption
    // expected. Id 0 stands for no element, so the title is used. With the tree hidden the title,
    // a colon and the name are joined without a space.
    const struct {
        long id;
        const char16_t* title;
        bool tree;
        QString caption;
    } cases[] = {
        {id, u"Контрагенты", true, name},
        {0, u"Контрагенты", true, QStringLiteral("Контрагенты")},
        {id, u"Контрагенты", false, QStringLiteral("Контрагенты:") + name},
        {id, u"", false, name}, // no colon without a title
        {987654, u"Контрагенты", true, QString()}, // not in the cache: both texts go
    };
    for (const auto& c : cases) {
        // Set before the hint goes out, so the caption gets this case's answer whenever it asks
        // whether the tree is shown.
        shown = c.tree;
        select(c.id, QString::fromUtf16(c.title));
        EXPECT_EQ(caption.Caption(), c.caption) << c.id;
    }
    // A long caption stops before the button.
    shown = true;
    // Eighty letters in 160 pixels would leave two pixels a letter, so the text cannot fit and has
    // to be cut.
    caption.resize(160, CCaptionView::kHeight);
    select(0, QString(80, u'Ж'));
    const QImage shot = caption.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), AfxColor(extGetCaptionColor())) << "the captions' colour fills it";
    // QRect::right() is the last column inside the rectangle, so a strict "less" means no shared
    // column: for a button starting at 140 the title may end at 139 at the latest.
    EXPECT_LT(caption.TitleRect().right(), caption.ButtonRect().left());
    EXPECT_EQ(caption.HitTest(caption.ButtonRect().center()), CCaptionView::PartButton);
}

using TabbedView = WorkViewTest;

// Leaves the element id (hint.value) at its default; a test that depends on the element sets it
// afterwards. The image tells the favourites' pages apart.
CUpdateHint selection(long command, long type, int image = 0)
{
    CUpdateHint hint;
    hint.command = command;
    hint.elementType = type;
    hint.image = image;
    return hint;
}

// One view goes through all the steps, so their order matters: the tab chosen for the trash is the
// one expected to stay shown at the entities.
TEST_F(TabbedView, ChoosesTheTabsAndToolBarsForTheSelection)
{
    CTabView74 view;
    bool price = false;
    // The right is read through a reference to the local, so changing the local and sending the
    // same hint again is enough to bring the price tab in.
    view.priceAllowed = [&] { return price; };
    CUpdateHint hint = selection(ID_VIEW_AGENTS, etAgent);
    view.OnUpdate(HINT_SELECTION, &hint);
    using V = std::vector<int>;
    // The extra parentheses keep the macro from splitting the braced list at its commas; a list of
    // one value does without them.
    EXPECT_EQ(view.TabIds(), (V{22, 23, 24, 25}));
    EXPECT_EQ(view.ShownToolBar(), 17010u);

    hint = selection(ID_VIEW_TRASH, etTrash); // the trash keeps documents and journal, with their own bars
    view.OnUpdate(HINT_SELECTION, &hint);
    EXPECT_EQ(view.TabIds(), (V{22, 23}));
    EXPECT_TRUE(view.IsTrashView());
    EXPECT_EQ(view.ShownToolBar(), 17104u);
    // Besides changing the bar, this leaves tab 23 shown for the check after the next selection,
    // whose set also contains 23.
    view.SelectTab(23);
    EXPECT_EQ(view.ShownToolBar(), 17106u);

    hint = selection(ID_VIEW_ENTITIES, etEntity); // the price list needs its right
    view.OnUpdate(HINT_SELECTION, &hint);
    EXPECT_EQ(view.TabIds(), (V{22, 23, 24, 25}));
    EXPECT_EQ(view.ShownTab(), 23); // the tab shown before stays
    price = true;
    view.OnUpdate(HINT_SELECTION, &hint);
    EXPECT_EQ(view.TabIds(), (V{22, 23, 24, 25, 26}));

    // Same command and element type as the next step but a different image: 96 gives the page tab
    // alone, 97 the reports tab alone.
    hint = selection(ID_VIEW_FAVORITES, etFavorites, 96); // the favourites' root: its page alone
    view.OnUpdate(HINT_SELECTION, &hint);
    EXPECT_EQ(view.TabIds(), V{27});
    hint = selection(ID_VIEW_FAVORITES, etFavorites, 97); // reports' favourites: no web tab without a page
    view.OnUpdate(HINT_SELECTION, &hint);
    EXPECT_EQ(view.TabIds(), V{24});

    bool empty = false;
    // The flag starts as false, so finding it true proves that the view made the call and passed
    // true.
    view.onEmpty = [&](bool e) { empty = e; };
    CUpdateHint mask;
    mask.value = 0;
    view.OnUpdate(HINT_TABS_MASK, &mask);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(view.TabIds().empty());
    // Bit n stands for tab 22 + n: 0x5 has bits 0 and 2 set, which gives 22 and 24. The last
    // selection offered 24 alone, so the mask sets the tabs itself and does not just narrow the
    // ones there.
    mask.value = 0x5;
    view.OnUpdate(HINT_TABS_MASK, &mask);
    EXPECT_EQ(view.TabIds(), (V{22, 24}));
}

// The bars' buttons follow the selection: which show, their texts and arrows, and the drop-down
// menus the arrows open.
TEST_F(TabbedView, BarsFollowTheSelectionWithTheirDropDowns)
{
    ASSERT_TRUE(Open());
    CTabView74 view;
    // Unlike the bare helper this also sets the element id, since some buttons depend on whether
    // an element is selected (id 0 means none).
    const auto select = [&](long command, long type, long id, int image = 0) {
        CUpdateHint hint = selection(command, type, image);
        hint.value = id;
        view.OnUpdate(HINT_SELECTION, &hint);
    };
    // True when the bar has the button, its arrow is a separate part of it, and a menu hangs on
    // it. A missing button gives false.
    const auto arrow = [&](UINT command) {
        QToolButton* b = view.Button(command);
        return b && b->popupMode() == QToolButton::MenuButtonPopup && b->menu();
    };
    // Holds the commands in menu order and the default one. The defaulted comparison lets a single
    // check cover both.
    struct Menu {
        std::vector<UINT> ids;
        UINT preferred = 0;
        bool operator==(const Menu&) const = default;
    };
    // Asks the view to fill a fresh menu, as opening the arrow would, without showing it. A
    // refused command gives an empty list and a default of 0; separators are left out.
    const auto dropDown = [&](UINT command) {
        QMenu menu;
        Menu got;
        if (!view.FillDropDown(command, &menu))
            return got;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                got.ids.push_back(AfxActionId(a));
        got.preferred = menu.defaultAction() ? AfxActionId(menu.defaultAction()) : 0;
        return got;
    };

    // Documents: "New" with its kinds, but not for templates; the favourites refresh instead.
    select(ID_VIEW_FOLDERS, etFolder, 0);
    ASSERT_EQ(view.ShownToolBar(), UINT(IDR_DOCUMENTS_TAB_BAR));
    EXPECT_TRUE(arrow(ID_DOC_NEW));
    EXPECT_TRUE(arrow(ID_LIST_VIEW_STYLE));
    EXPECT_EQ(dropDown(ID_DOC_NEW), (Menu{{30974, 30987, 30988, 30989}, 30974}));
    // Compares the commands alone; the default entry of this menu is not checked.
    EXPECT_EQ(dropDown(ID_LIST_VIEW_STYLE).ids, (std::vector<UINT>{59408, 59410, 59411}));
    select(ID_VIEW_TEMPLATES, etTemplate, 0);
    // For templates the button itself stays visible; what goes is its arrow, and the view refuses
    // to fill the menu.
    EXPECT_FALSE(arrow(ID_DOC_NEW));
    EXPECT_TRUE(dropDown(ID_DOC_NEW).ids.empty());
    EXPECT_TRUE(view.ButtonAction(ID_DOC_NEW)->isVisible());
    EXPECT_FALSE(view.ButtonAction(ID_REFRESH)->isVisible());
    select(ID_VIEW_FAVORITES, etFavorites, 0, 12);
    EXPECT_FALSE(view.ButtonAction(ID_DOC_NEW)->isVisible());
    EXPECT_TRUE(view.ButtonAction(ID_REFRESH)->isVisible());

    // The journal's new operation.
    select(ID_VIEW_AGENTS, etAgent, 0);
    view.SelectTab(CTabView74::TabJournal);
    EXPECT_TRUE(arrow(ID_JRN_NEW));
    EXPECT_EQ(dropDown(ID_JRN_NEW), (Menu{{30939, 30989}, 30939}));

    // Reports: "Create" with the kinds where an element is selected, else "Open".
    view.SelectTab(CTabView74::TabReports);
    // The expected texts are read from the loaded resources, so the test does not depend on the
    // interface language.
    const QString create = CResources::LoadString(IDS_CREATE), open = CResources::LoadString(IDS_BUTTON_OPEN);
    // The arrow and the menu are separate answers: the first row has no arrow, yet its menu can
    // still be filled with two commands. The two agent rows differ in the id alone, and id 1 turns
    // "Open" into "Create" with five entries.
    const struct {
        long command, type, id;
        QString text;
        bool arrow;
        std::vector<UINT> menu;
    } cases[] = {
        {ID_VIEW_FOLDERS, etFolder, 0, open, false, {30976, 30978}},
        {ID_VIEW_AGENTS, etAgent, 1, create, true, {30976, 30984, 30985, 30986, 30978}},
        {ID_VIEW_AGENTS, etAgent, 0, open, false, {30976, 30978}},
        {ID_VIEW_TEMPLATES, etTemplate, 1, open, false, {}},
    };
    for (const auto& c : cases) {
        select(c.command, c.type, c.id);
        // The reports tab was chosen once before the loop and has to survive each selection. If it
        // did not, the checks below would be about another tab's bar, so the test stops here.
        ASSERT_EQ(view.ShownTab(), CTabView74::TabReports) << c.command;
        EXPECT_EQ(view.ButtonAction(ID_REP_NEW)->text(), c.text) << c.command << " " << c.id;
        EXPECT_EQ(arrow(ID_REP_NEW), c.arrow) << c.command << " " << c.id;
        EXPECT_EQ(dropDown(ID_REP_NEW).ids, c.menu) << c.command << " " << c.id;
    }
    select(ID_VIEW_FAVORITES, etFavorites, 0, 97);
    EXPECT_FALSE(view.ButtonAction(ID_REP_NEW)->isVisible());
}

// A list and a pane that note the selections they are told of (their element ids).
void noteSelection(std::vector<long>& seen, long hint, const CUpdateHint* data)
{
    // Other hints, such as the one sent while the selection changes, leave no trace, and a
    // selection hint without data is skipped before its value is read.
    if (hint == HINT_SELECTION && data)
        seen.push_back(data->value);
}

// The list hears of selections through OnViewNotify, the pane below through OnViewUpdate; both
// record them with the same function, so their results can be compared directly.
class NotingList : public CComListCtrl {
public:
    using CComListCtrl::CComListCtrl;
    std::vector<long> seen;
    void OnViewNotify(long code, const CUpdateHint* hint) override { noteSelection(seen, code, hint); }
};

class NotingPane : public QWidget, public CTabViewPane {
public:
    using QWidget::QWidget;
    std::vector<long> seen;
    void OnViewUpdate(long hint, const CUpdateHint* data) override { noteSelection(seen, hint, data); }
};

// Checks that panes are made late without losing the current selection, both when a tab is chosen
// and when its pane is fetched by an accessor.
TEST_F(TabbedView, MakesAPaneAndItsBarOnFirstUseAtTheSelectionItFollowed)
{
    const auto list = [](QWidget* parent) -> CComListCtrl* { return new NotingList(parent); };
    // The factories have to be in place before a view is constructed, because the first tab's pane
    // is made together with the view.
    extTabListFactories() = {list, list, list};
    extJournalPaneFactory() = [](QWidget* parent) { return new NotingPane(parent); };
    extPricePaneFactory() = [](QWidget* parent) { return new NotingPane(parent); };
    // Pane() hands back a plain widget, so its real type is looked up here. A pane of neither
    // noting type, such as the browser, gives an empty list.
    const auto seen = [](QWidget* pane) {
        if (auto* l = dynamic_cast<NotingList*>(pane))
            return l->seen;
        auto* p = dynamic_cast<NotingPane*>(pane);
        return p ? p->seen : std::vector<long>{};
    };
    // Ids 1 and 2 are sent before the pane exists and 3 after. A new pane is told just the latest
    // selection, so it sees 2 when made and then 3; the 1 is gone.
    const struct {
        int tab;
        bool bySelecting; // else through its accessor
        UINT bar; // the tool bar shown with it
        std::vector<long> seen; // what the pane was told by the end
    } cases[] = {
        {CTabView74::TabJournal, true, IDR_JOURNAL_TAB_BAR, {2, 3}},
        {CTabView74::TabReports, true, IDR_REPORTS_TAB_BAR, {2, 3}},
        {CTabView74::TabFiles, false, IDR_DOCUMENTS_TAB_BAR, {2, 3}},
        {CTabView74::TabPrice, true, IDR_PRICE_TAB_BAR, {2, 3}},
        {CTabView74::TabWeb, false, IDR_DOCUMENTS_TAB_BAR, {}}, // the browser follows only the address it is given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        // Each case has its own view, since a pane made for one case would spoil the "not yet
        // made" checks of the next.
        CTabView74 view;
        view.priceAllowed = [] { return true; };
        const auto select = [&](long id) {
            CUpdateHint hint = selection(ID_VIEW_ENTITIES, etEntity);
            hint.value = id;
            view.OnUpdate(HINT_SELECTION, &hint);
        };
        // The first tab's pane and bar come with the view, the others wait.
        EXPECT_TRUE(view.HasPane(CTabView74::TabDocuments));
        EXPECT_FALSE(view.HasPane(c.tab));
        EXPECT_EQ(view.findChildren<QToolBar*>().size(), 1);
        select(1);
        select(2);
        // Two selections have passed and the pane is still missing: a hint alone does not make
        // one.
        EXPECT_FALSE(view.HasPane(c.tab));
        QWidget* pane = nullptr;
        if (c.bySelecting) {
            // Choosing the tab makes both the pane and its bar, hence two bars. Fetching the pane,
            // as in the other branch, makes no bar and leaves the documents' bar shown.
            view.SelectTab(c.tab);
            EXPECT_EQ(view.findChildren<QToolBar*>().size(), 2);
        } else {
            pane = view.Pane(c.tab);
            EXPECT_EQ(view.findChildren<QToolBar*>().size(), 1);
        }
        EXPECT_TRUE(view.HasPane(c.tab));
        EXPECT_EQ(view.ShownToolBar(), c.bar);
        select(3);
        // Fetched again for the cases that went through SelectTab, where the pointer is still
        // null.
        pane = view.Pane(c.tab);
        EXPECT_EQ(seen(pane), c.seen);
    }
}

// A pane that takes the one command a price list takes from its bar, as the price pane does.
class RefreshingPane : public QWidget, public CTabViewPane {
public:
    using QWidget::QWidget;
    // Claims the refresh command for whatever code it comes with but counts it for CN_COMMAND
    // alone, so a query about the button's state does not look like a refresh.
    struct Target : CCmdTarget {
        int refreshed = 0;
        BOOL OnCmdMsg(UINT id, int code, void*) override
        {
            if (id != ID_REFRESH)
                return FALSE;
            refreshed += code == CN_COMMAND;
            return TRUE;
        }
    } target;
    void OnViewUpdate(long, const CUpdateHint*) override {}
    // The target is a member of the pane, so the pointer handed out is valid as long as the pane
    // lives.
    CCmdTarget* CommandTarget() override { return &target; }
};

TEST_F(TabbedView, ThePriceBarsRefreshReachesThePriceList)
{
    extPricePaneFactory() = [](QWidget* parent) { return new RefreshingPane(parent); };
    CTabView74 view;
    view.priceAllowed = [] { return true; };
    CUpdateHint hint = selection(ID_VIEW_ENTITIES, etEntity);
    hint.value = 1;
    view.OnUpdate(HINT_SELECTION, &hint);
    view.SelectTab(CTabView74::TabPrice);
    ASSERT_EQ(view.ShownToolBar(), UINT(IDR_PRICE_TAB_BAR));
    QToolBar* bar = nullptr;
    // The view is not shown in this test, so isVisible() would be false for its bars.
    // isVisibleTo() asks whether a bar would appear if the view did, which picks out the bar of
    // the chosen tab.
    for (QToolBar* b : view.findChildren<QToolBar*>())
        if (b->isVisibleTo(&view))
            bar = b;
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), 1);
    // The action carries its command id as data. Routing that id through the view tests the whole
    // way from the bar's button to the pane's target.
    EXPECT_TRUE(view.RouteCommand(bar->actions()[0]->data().toUInt(), CN_COMMAND, nullptr));
    auto* pane = dynamic_cast<RefreshingPane*>(view.Pane(CTabView74::TabPrice));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->target.refreshed, 1);
}

// Each pane here is fetched for the first time after the hint under test, so what it has seen
// shows which selection the view still remembered at that moment.
TEST_F(TabbedView, APaneMadeAfterTheSelectionEmptiedOrTheBookClosedStartsEmpty)
{
    const auto list = [](QWidget* parent) -> CComListCtrl* { return new NotingList(parent); };
    extTabListFactories() = {list, list, list};
    extJournalPaneFactory() = [](QWidget* parent) { return new NotingPane(parent); };
    CTabView74 view;
    CUpdateHint hint = selection(ID_VIEW_AGENTS, etAgent);
    hint.value = 5;
    view.OnUpdate(HINT_SELECTION, &hint);
    // While the selection changes the lists stand empty; the journal keeps the last one.
    view.OnUpdate(HINT_SELECTION_CHANGING, nullptr);
    EXPECT_EQ(dynamic_cast<NotingList*>(view.ReportList())->seen, std::vector<long>{});
    EXPECT_EQ(dynamic_cast<NotingPane*>(view.Pane(CTabView74::TabJournal))->seen, std::vector<long>{5});
    // Selects the element again, so that the emptiness checked next comes from closing the book
    // and not from the changing selection before it.
    view.OnUpdate(HINT_SELECTION, &hint);
    view.OnUpdate(HINT_DATABASE_CLOSED, nullptr);
    EXPECT_EQ(dynamic_cast<NotingList*>(view.FileList())->seen, std::vector<long>{});
}

TEST(WebAddress, OwnPagesOnlyByTheirPrefix)
{
    // Stands in for the search for a file: it knows a single name and gives a path at which no
    // file exists. So progress.htm is found by name and still ends as a blank page, while
    // address.htm is not found at all.
    const auto find = [](const QString& name) {
        return name == QStringLiteral("progress.htm") ? QStringLiteral("/nonexistent/progress.htm") : QString();
    };
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"RES:Favorites.htm", "zemvik:/favorites.htm"},
        {"res:res1.htm", "zemvik:/res1.htm"},
        {"http://Example.org/A", "http://example.org/a"},
        {"https://example.org/", "https://example.org/"},
        // A name that merely holds "res" is a file, and one that is not there shows nothing.
        {"progress.htm", "about:blank"},
        {"address.htm", "about:blank"},
        // Help links land on our help pages: the page of that name, or the contents.
        {"help.chm::/page.htm", "zemhelp:/index.htm"},
        {"mk:@MSITStore:guide74.chm::/Accounts.htm", "zemhelp:/accounts.htm"},
        {"", "about:blank"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveWebAddress(QString::fromLatin1(c.text), find).toString(), QString::fromLatin1(c.url)) << c.text;
}

// Waits for the page to finish loading; false after ten seconds.
bool waitLoaded(CTabWebPane& pane, const QUrl& url)
{
    bool done = false, ok = false;
    pane.onLoaded = [&](bool result) {
        done = true;
        ok = result;
    };
    // The callback is set before loading starts, so even a load that ends at once is noticed.
    pane.Load(url);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Stays false both when the load fails and when the time runs out; a caller cannot tell the
    // two apart.
    return ok;
}

QVariant runScript(CTabWebPane& pane, const QString& script)
{
    // Without a browser view the result is an invalid QVariant, which reads as an empty text or
    // false, so a check fails instead of crashing.
    return pane.View() ? webtesting::Eval(pane.View(), script) : QVariant();
}

using StartPage = WorkViewTest;

TEST_F(StartPage, RendersOffscreenAndHandsTheObjectOnlyToOwnPages)
{
    CStartPageView page;
    CWorkareaBridge bridge;
    // Each property the page reads has its notify signal: the channel warns of one without.
    for (int i = bridge.metaObject()->propertyOffset(); i < bridge.metaObject()->propertyCount(); ++i)
        EXPECT_TRUE(bridge.metaObject()->property(i).hasNotifySignal()) << bridge.metaObject()->property(i).name();
    QString navigated;
    bridge.navigate = [&](const QString& link) { navigated = link; };
    bridge.title = [] { return QStringLiteral("demo"); };
    bridge.isOpen = [] { return true; };
    // The object and its callbacks are set up before the page loads, because the page's script
    // reads the title as soon as it connects.
    page.SetPageObject(QStringLiteral("Workarea"), &bridge);
    page.resize(800, 600);
    page.show();
    page.LoadStartPage(true, {});
    ASSERT_TRUE(waitLoaded(page, OwnPageUrl(QStringLiteral("res1.htm"))));
    // The page's script reaches the object over the channel once it has connected.
    QVariant title;
    // A finished load does not mean that the channel is connected, so the text is read up to 50
    // times until the title appears.
    for (int attempt = 0; attempt < 50 && title.toString() != QStringLiteral("demo"); ++attempt)
        title = runScript(page, QStringLiteral("document.getElementById('book').textContent"));
    EXPECT_EQ(title.toString(), QStringLiteral("demo"));
    runScript(page, QStringLiteral("Workarea.Navigate('Main!agent=7')"));
    // The script's call arrives through the event loop after runScript has returned, so events are
    // handled until the link is there, for 20 turns at most.
    for (int k = 0; k < 20 && navigated.isEmpty(); ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(navigated, QStringLiteral("Main!agent=7"));
    page.OnDocumentsChanged(2, 15);
    // The notice also travels to the page over the channel; these turns let it arrive before the
    // log is read.
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(runScript(page, QStringLiteral("document.getElementById('log').textContent")).toString(),
              QStringLiteral("new:15"));
    EXPECT_FALSE(page.grab().isNull());

    // A page from anywhere else has no channel to the program.
    ASSERT_TRUE(waitLoaded(page, QUrl(QStringLiteral("data:text/html,<p>outside</p>"))));
    // Using typeof keeps the script from throwing where qt is not defined at all; either a missing
    // object or a missing transport counts as no channel.
    EXPECT_EQ(runScript(page, QStringLiteral("typeof qt === 'undefined' || typeof qt.webChannelTransport === 'undefined'"))
                  .toBool(),
              true);
    ASSERT_NE(page.View(), nullptr);
    // Asks the program's side as well, since the script above shows only what the page can see.
    EXPECT_FALSE(page.View()->HasChannel());

    // The start page's bar: back once there is a page before, home always, on the page shown.
    RegisterStartPageCommands();
    // Catches what a command's update handler says through Enable. It starts as false, so a
    // handler that says nothing counts as disabled.
    struct Probe : CCmdUI {
        bool enabled = false;
        void Enable(BOOL on) override { enabled = on; }
    };
    // A command that is not registered, or has no update handler, also reads as disabled.
    const auto enabled = [](UINT id) {
        Probe probe;
        const CShellCommand* command = extFindShellCommand(id);
        if (!command || !command->update)
            return false;
        command->update(&probe);
        return probe.enabled;
    };
    // The outside page was loaded after res1.htm, so there is a page to go back to and none ahead.
    EXPECT_TRUE(enabled(ID_WEB_BACK));
    EXPECT_FALSE(enabled(ID_WEB_FORWARD));
    EXPECT_TRUE(enabled(ID_WEB_HOME));
    extFindShellCommand(ID_WEB_HOME)->run(); // home: the start page loaded last
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.Url() == OwnPageUrl(QStringLiteral("res1.htm")); }, 60000))
        << page.Url().toString().toStdString();
    // With the page hidden there is no shown page for the commands to act on, so even home,
    // enabled a moment ago, is off.
    page.hide();
    EXPECT_FALSE(enabled(ID_WEB_HOME));
}

// The program's own pages speak the interface language, whichever is loaded.
TEST_F(StartPage, SpeaksTheInterfaceLanguage)
{
    // The paths are read when the object is made, before the loop loads other libraries. Restoring
    // them in the destructor also covers an ASSERT that leaves the test early.
    struct Loaded { // the language the fixture loaded comes back after the test
        QString neutral = CResources::NeutralPath(), language = CResources::LanguagePath();
        ~Loaded() { CResources::LoadLibraries(neutral, language); }
    } loaded;
    const struct {
        const char* lang;
        const char* start; // the page's language, title and the first view's link
        const char* favorites;
    } cases[] = {
        {"rus", "ru|Земвик 7.4|Папки", "ru|Избранное|Избранное"},
        {"ukr", "uk|Земвік 7.4|Теки", "uk|Обране|Обране"},
        {"eng", "en|Zemvik 7.4|Folders", "en|Favorites|Favorites"},
    };
    // Joins three texts with bars, for example "en|Zemvik 7.4|Folders". The selector takes the
    // first match in the page: the first link inside main, or a heading directly under the body.
    const QString read = QStringLiteral(
        "document.documentElement.lang + '|' + document.title + '|' + document.querySelector('main a, body > h1').textContent");
    // One pane serves all the languages, so a text kept from an earlier load would show up as a
    // mismatch in the next case.
    CTabWebPane page;
    page.resize(800, 600);
    page.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const QString rll = QStringLiteral(ZEM_RLL_DIR);
        // The language and "74.rll" go in as separate arguments because "%174" would be read as
        // place marker 17. For "rus" the result is "lngrus74.rll".
        ASSERT_TRUE(CResources::LoadLibraries(rll + QStringLiteral("/lngneu74.rll"),
                                              rll + QStringLiteral("/lng%1%2").arg(QLatin1String(c.lang), "74.rll")));
        ASSERT_TRUE(waitLoaded(page, OwnPageUrl(QStringLiteral("res1.htm"))));
        EXPECT_EQ(runScript(page, read).toString(), QString::fromUtf8(c.start));
        const QString all = runScript(page, QStringLiteral("document.body.innerText")).toString();
        // Double braces left in the visible text would mean that a placeholder in the page was not
        // filled in.
        EXPECT_FALSE(all.contains(QStringLiteral("{{"))) << all.toStdString();
        ASSERT_TRUE(waitLoaded(page, OwnPageUrl(QStringLiteral("favorites.htm"))));
        EXPECT_EQ(runScript(page, read).toString(), QString::fromUtf8(c.favorites));
    }
}

} // namespace
