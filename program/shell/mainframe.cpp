/*
 * Builds and runs the main window: its tool bars, status panes, menus, layouts, floating windows
 * and idle timer. OnCreateFrame makes the fixed parts once; SwitchLayout then decides which of
 * them show, and sets m_layout first because RefreshMenu reads it. Commands come in through the
 * message map, and the choice made in a pop-up is sent back to the same map as WM_COMMAND. The
 * WM_ZEM_ messages are requests, many with a pointer in a parameter, which the handlers pass to
 * the work area, the default view or a hook, answering 0 when that is absent. The bars the user
 * hid are kept in m_hiddenBars, apart from what a layout shows.
 */
#include "program/shell/mainframe.h"

#include "base/addins/addinsmanager.h"
#include "base/controls/smallctrls.h"
#include "base/foundation/messages.h"
#include "base/properties/objectbrowser.h"
#include "base/properties/propertypane.h"
#include "base/foundation/utilities.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "base/scripteditor/vbeditids.h"
#include "data/access/acl.h"
#include "base/web/helppages.h"
#include "base/web/httpserver.h"
#include "base/web/webpane.h"
#include "dialogs/dialogmanager.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/session/conventions.h"
#include "data/session/datasource.h"
#include "dialogs/formparams.h"
#include "outside/cmlib/cmlib.h"
#include "outside/cmlib/period.h"
#include "outside/forms/formmanager.h"
#include "outside/reports/reportmanager.h"
#include "platform/com/comptr.h"
#include "platform/com/typeinfo.h"
#include "platform/core/contexthook.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "sheets/sheetmanager.h"
#include "program/shell/accounthash.h"
#include "program/shell/commandhooks.h"
#include "program/shell/currentoperation.h"
#include "program/shell/defaultview.h"
#include "program/shell/elementnodes.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/intranetpages.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "platform/ui/userwait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <utility>

// After the book's name in the status bar while its administrator works.
enum : UINT { IDS_ADMIN_MARK = 52209, IDS_IDLE_HOURS = 49292, IDS_IDLE_MINUTES = 49293, IDS_IDLE_SECONDS = 49294 };

namespace {

// Whether the object browser's libraries were loaded in the context.
struct BrowserLibraries {
    // Kept in the context and not in the frame: a browser deleted by OnCloseFloating and made
    // again finds the libraries already loaded.
    bool cached = false;
};

// The position is the rule here: entry k belongs to command ID_VIEW_FIRST + k and to bit k of the
// work area's Items mask. Moving an entry would put another view's caption on the command, and the
// loops over the mask count to 8.
constexpr UINT kViewCaptions[] = {IDS_KIND_FOLDERS, IDS_KIND_ACCOUNTS, IDS_KIND_AGENTS,    IDS_KIND_ENTITIES,
                                  IDS_KIND_MISC,    IDS_KIND_BINDERS,  IDS_KIND_TEMPLATES, IDS_KIND_FAVORITES};

// The main tool bar's window id (the first tool-bar id); the start and web bars carry their
// toggle commands as ids.
constexpr UINT kMainBarId = 0xE800;
// The tool bars whose images the menus show, in order: a command keeps the image of the first
// bar that has it (bars this program does not have are skipped).
constexpr UINT kMenuImageBars[] = {IDR_MAINBAR, 17006, IDR_STARTBAR, IDR_JOURNAL_TAB_BAR, IDR_PRICE_TAB_BAR};
// The user's hidden bars, and where the bars stand (the main window's own state record).
constexpr DWORD kMainBarBit = 0x1, kStartBarBit = 0x2, kWebBarBit = 0x4;
// Given to both saveState and restoreState. Qt refuses a record with another number, so changing
// it drops the bar positions users have saved.
constexpr int kBarStateVersion = 1;
const QString kSettings = QStringLiteral("Settings");
// Pop-up menus of the language library: the lists' menus (view style first), the work period,
// the databases.
constexpr UINT IDR_LIST_MENU = 806, IDR_PERIOD_MENU = 807, IDR_DATABASE_MENU = 808;

// A left click on a status pane posts a command to the frame; a right click opens its menu.
class PaneClickFilter : public QObject {
public:
    // The parent deletes the filter, so it lives as long as the pane it watches. The callbacks
    // capture the frame, which must still be there while the pane gets events.
    PaneClickFilter(QObject* parent, std::function<void()> onClick, std::function<void()> onContext)
        : QObject(parent), m_onClick(std::move(onClick)), m_onContext(std::move(onContext))
    {}
    // A left click is only noticed and goes on to the label. The context menu event is swallowed
    // with true: passed on, it would climb to the main window, which answers with its own menu of
    // tool bars.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_onClick();
        } else if (event->type() == QEvent::ContextMenu) {
            m_onContext();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick, m_onContext;
};

// The status bar owns the label. Permanent widgets line up in the order they are added and are not
// covered by temporary messages, so the order of the calls in OnCreateFrame is the order on the
// screen.
QLabel* makePane(QStatusBar* bar, int minWidth)
{
    auto* pane = new QLabel(bar);
    pane->setMinimumWidth(minWidth);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(pane);
    return pane;
}

} // namespace

// Finds the frame that its constructor registered through m_named and that its destructor
// withdraws.
CMainFrame* extGetMainFrame()
{
    return ContextWindow<CMainFrame>::Get();
}

// Returned by reference so that the part that can build an operation object puts its function
// here; until then OnCurrentOperation answers 0.
std::function<IDispatch*(const FORM_PARAMS_INFO& request)>& extCurrentOperationMaker()
{
    return zemHook<CMainFrame, std::function<IDispatch*(const FORM_PARAMS_INFO& request)>>();
}

// The command range runs to ID_VIEW_EXIT but the state range only to ID_VIEW_LAST:
// OnUpdateViewCommand turns an id into a bit of the Items mask, and the exit has no such bit.
BEGIN_MESSAGE_MAP(CMainFrame, CSingleFrameWnd)
ON_MESSAGE(WM_ZEM_SHOWVIEW, OnShowView)
ON_MESSAGE(WM_ZEM_VIEWMENU, OnViewMenu)
ON_MESSAGE(WM_ZEM_FLOATSTATE, OnFloatState)
ON_MESSAGE(WM_ZEM_GETPERIOD, OnGetPeriod)
ON_MESSAGE(WM_ZEM_SETTINGCHANGE, OnSettingChange)
ON_MESSAGE(WM_ZEM_ELEMCHANGED, OnNoAction)
ON_MESSAGE(WM_ZEM_GETOBJECT, OnGetObject)
ON_MESSAGE(WM_ZEM_LOADCACHE, OnLoadCache)
ON_MESSAGE(WM_ZEM_ELEMTEXT, OnElementText)
ON_MESSAGE(WM_ZEM_HYPERLINK, OnHyperlink)
ON_MESSAGE(WM_ZEM_INTRANET, OnIntranet)
ON_MESSAGE(WM_ZEM_MAINREQUEST, OnMainRequest)
ON_MESSAGE(WM_ZEM_STDREPORT, OnStdReport)
ON_MESSAGE(WM_ZEM_RESTART, OnRestart)
ON_MESSAGE(WM_ZEM_ACCVISIBLE, OnAccountVisible)
ON_MESSAGE(WM_ZEM_ACCOUNTLIST, OnAccountList)
ON_MESSAGE(WM_SCRIPT_SAVE_KEYED, OnScriptSaveKeyed)
ON_MESSAGE(WM_ZEM_CURRENTOPERATION, OnCurrentOperation)
ON_MESSAGE(WM_ZEM_SELECTELEMENT, OnSelectElement)
ON_MESSAGE(WM_ZEM_PARAMSPAGE, OnElementPage)
ON_COMMAND_RANGE(ID_VIEW_FIRST, ID_VIEW_EXIT, OnViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_FIRST, ID_VIEW_LAST, OnUpdateViewCommand)
ON_COMMAND(ID_WEB_LAYOUT, OnWebLayout)
ON_COMMAND(ID_CLOSE_FLOATING, OnCloseFloating)
ON_COMMAND(ID_MENU_ACTIONS, OnMenuActions)
ON_COMMAND_RANGE(ID_ADDIN_ACTION_FIRST, ID_ADDIN_ACTION_LAST, OnAddInAction)
ON_COMMAND(ID_SHOW_HELPBAR, OnShowHelpBar)
ON_COMMAND(ID_VBEDIT_BROWSER, OnObjectBrowser)
ON_COMMAND(ID_PROPERTY_PANE, OnPropertyPane)
ON_UPDATE_COMMAND_UI(ID_PROPERTY_PANE, OnUpdatePropertyPane)
ON_COMMAND_RANGE(ID_VIEW_STARTBAR, ID_VIEW_WEBBAR, OnToggleBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_STARTBAR, ID_VIEW_WEBBAR, OnUpdateToggleBar)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_intranet(std::make_unique<CIntranetPages>())
{
    m_named.Set(this);
}

// The floating windows were created with this frame, so they are deleted while it can still be
// found in the context; its name is withdrawn last.
CMainFrame::~CMainFrame()
{
    OnCloseFloating();
    m_named.Forget();
}

// The ordinary route has the first say, and the shell's hooks see only what it left unhandled.
// State requests take the same path, among them the count that UpdateStatusPanes asks for.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    return CSingleFrameWnd::OnCmdMsg(nID, nCode, pExtra) || extRouteShellCommand(this, nID, nCode, pExtra);
}

// Null when there is no active view or it is of another class, so callers test the result before
// use.
CDefaultView* CMainFrame::defaultView() const
{
    return dynamic_cast<CDefaultView*>(GetActiveView());
}

long CMainFrame::GetSelectedElement() const
{
    CDefaultView* view = defaultView();
    return view ? view->SelectedElement() : 0;
}

// Null when the window or its resource cannot be made; the callers keep that null and later code
// tests for it. The user's choice is taken from the action's triggered signal, which setVisible
// does not raise, so the hiding and showing done by showBars is never recorded as the user's wish.
QToolBar* CMainFrame::createBar(CFlatToolBar& bar, UINT id, UINT resource, DWORD hiddenBit)
{
    QMainWindow* mw = mainWindow();
    if (!bar.Create(mw, id) || !bar.LoadToolBar2(resource))
        return nullptr;
    bar.m_pOwner = this;
    QToolBar* tb = bar.bar();
    // Each bar is a band of its own line.
    if (&bar != &m_mainToolBar)
        mw->addToolBarBreak();
    mw->addToolBar(tb);
    RegisterToolBar(tb);
    // Hidden or shown by the user from the bars' context menu: remembered as the user's choice.
    QObject::connect(tb->toggleViewAction(), &QAction::triggered, tb,
                     [this, hiddenBit](bool on) { setUserHidden(hiddenBit, !on); });
    // The open button's menu is filled anew each time it is about to show, so its items carry the
    // state of that moment.
    if (extToolbarSetDropDownByID(bar, ID_OPEN_DATABASE, true)) {
        QMenu* menu = bar.FindButton(ID_OPEN_DATABASE)->menu();
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { FillDropDownMenu(ID_OPEN_DATABASE, menu); });
    }
    return tb;
}

// The order matters: the bars must exist before their images are loaded for the menus and before
// their saved places are restored, and the panes before UpdateStatusPanes writes into them.
void CMainFrame::OnCreateFrame()
{
    QMainWindow* mw = mainWindow();
    // A size to start from; RestorePlacementAndShow replaces it when a usable placement was saved.
    mw->resize(1024, 700);
    m_mainBar = createBar(m_mainToolBar, kMainBarId, IDR_MAINBAR, kMainBarBit);
    m_startBar = createBar(m_startToolBar, ID_VIEW_STARTBAR, IDR_STARTBAR, kStartBarBit);
    m_webBar = createBar(m_webToolBar, ID_VIEW_WEBBAR, IDR_WEBBAR, kWebBarBit);
    m_menuImages.Install(this);
    m_menuImages.LoadToolbars(kMenuImageBars, int(std::size(kMenuImageBars)));
    if (m_mainBar) {
        // The actions button stays out of sight until ShowActionsButton turns it on.
        for (UINT hidden : {UINT(ID_MENU_ACTIONS), UINT(ID_NO_ACTION_BUTTON)})
            if (QAction* a = m_mainToolBar.FindAction(hidden))
                a->setVisible(false);
        // The company link stands at the bar's right end.
        auto* spacer = new QWidget(m_mainBar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_mainBar->addWidget(spacer);
        m_companyLink = new CHLinkWindow;
        m_companyLink->Create(m_mainBar, QRect(0, 0, 150, 20), ID_MY_COMPANY);
        m_companyLink->DeleteWithWidget();
        m_companyLink->SetTarget(this);
        m_companyLink->SetText(QString());
        m_companyLink->widget()->setObjectName(QStringLiteral("companyLink"));
        // The action is kept because a tool bar's widget is shown and hidden through its action;
        // UpdateCompanyLink does so when there is no company to choose.
        m_companyLinkPlace = m_mainBar->addWidget(m_companyLink->widget());
    }
    if (m_webBar) {
        m_webBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Each button says what its command does (the start page's back, forward and home).
        const std::pair<UINT, UINT> texts[] = {{ID_WEB_BACK, IDS_WEB_BACK},
                                               {ID_WEB_FORWARD, IDS_WEB_FORWARD},
                                               {ID_WEB_HOME, IDS_WEB_HOME}};
        for (const auto& [command, text] : texts)
            if (QAction* a = m_webToolBar.FindAction(command))
                a->setText(CResources::LoadString(text));
        for (QAction* a : m_webBar->actions()) {
            // Buttons with their text beside the image take the width they need.
            if (auto* b = qobject_cast<QToolButton*>(m_webBar->widgetForAction(a))) {
                b->setMinimumWidth(0);
                b->setMaximumWidth(QWIDGETSIZE_MAX);
            }
        }
    }
    CreateStatusBar();
    QStatusBar* bar = mw->statusBar();
    m_paneDatabase = makePane(bar, 120);
    m_paneDatabase->setObjectName(QStringLiteral("paneDatabase"));
    m_paneCount = makePane(bar, 60);
    m_paneCount->setObjectName(QStringLiteral("paneCount"));
    m_paneReadOnly = makePane(bar, 28);
    m_paneReadOnly->setObjectName(QStringLiteral("paneReadOnly"));
    m_panePeriod = makePane(bar, 110);
    m_panePeriod->setObjectName(QStringLiteral("panePeriod"));
    // The click posts its command instead of sending it, so the period chooser opens after the
    // mouse event is finished. Without an open database it does nothing.
    auto* periodClicks = new PaneClickFilter(
        m_panePeriod,
        [this] {
            CWorkArea* area = extGetWorkArea();
            if (area && area->IsDatabaseOpen())
                PostMessage(WM_COMMAND, ID_BROWSE_PERIOD);
        },
        [this] { ShowPeriodMenu(); });
    AfxInstallEventFilter(m_panePeriod, periodClicks);
    startIdleGuard();
    // Comes before showBars because restoreState also brings back which bars were visible;
    // showBars then puts the starting layout's choice over that and leaves only the places.
    loadBarState();
    // Only one bar can show at the start, the web bar for the web interface and the start bar
    // otherwise. The main bar waits for the work layout.
    const bool web = extGetMainApp() && extGetMainApp()->IsWebInterface();
    showBars(false, !web, web);
    // RefreshMenu compares with this id and leaves the menu bar's content alone while it stays the
    // same.
    m_menuId = IDR_MAINFRAME;
    UpdateStatusPanes();
}

// Restores the bars the user hid and the places of the bars. Bits that belong to none of the three
// bars are dropped, so a stray value in the profile is not carried on by the next save.
void CMainFrame::loadBarState()
{
    const CProfileStore& profile = GetUserProfile();
    uint32_t hidden = 0;
    if (profile.GetProfileDWord(kSettings, QStringLiteral("HiddenBars"), hidden))
        m_hiddenBars = hidden & (kMainBarBit | kStartBarBit | kWebBarBit);
    // A record another version wrote, or a damaged one, leaves the bars where they were made.
    QByteArray state;
    if (profile.GetProfileBinary(kSettings, QStringLiteral("BarState"), state))
        mainWindow()->restoreState(state, kBarStateVersion);
}

// The user's choice is written apart from Qt's record, whose visible flags tell just which bars
// the layout at that moment showed. Taking the choice from there would count a bar as hidden by
// the user because another layout was on.
void CMainFrame::SaveBarState()
{
    QMainWindow* mw = mainWindow();
    if (!mw)
        return;
    CProfileStore& profile = GetUserProfile();
    profile.WriteProfileInt(kSettings, QStringLiteral("HiddenBars"), int(m_hiddenBars));
    profile.WriteProfileBinary(kSettings, QStringLiteral("BarState"), mw->saveState(kBarStateVersion));
}

// A bar shows only when the layout asks for it and the user has not hidden it. With m_hiddenBars
// at 0x2, showBars(false, true, false) still leaves the start bar hidden. The user's bits are read
// here and not changed.
void CMainFrame::showBars(bool main, bool start, bool web)
{
    const std::pair<QToolBar*, bool> bars[] = {{m_mainBar, main && !(m_hiddenBars & kMainBarBit)},
                                               {m_startBar, start && !(m_hiddenBars & kStartBarBit)},
                                               {m_webBar, web && !(m_hiddenBars & kWebBarBit)}};
    for (const auto& [bar, shown] : bars)
        if (bar)
            bar->setVisible(shown);
}

// Changes one bar's bit and keeps the others: with 0x1 set, hiding the web bar gives 0x5, and
// showing the main bar again gives 0x4. The value reaches the profile in SaveBarState.
void CMainFrame::setUserHidden(DWORD bit, bool hidden)
{
    m_hiddenBars = hidden ? m_hiddenBars | bit : m_hiddenBars & ~bit;
}

// Run just before a pop-up appears, so that its items are enabled, checked and given images by the
// state of that moment.
void CMainFrame::initPopup(QMenu* menu)
{
    UpdateMenu(menu);
    m_menuImages.PrepareMenu(menu);
}

// The limit in seconds comes from the machine's profile. A missing value or 0 keeps the limit
// m_idleLimit already has, and -1 makes no timer at all, so there is no exit for idleness.
void CMainFrame::startIdleGuard()
{
    uint32_t value = 0;
    if (!GetMachineProfile().GetProfileDWord(QString(), QStringLiteral("IdleGuard"), value))
        value = 0;
    // The profile holds an unsigned number, so -1 is stored as 0xFFFFFFFF; without the cast it
    // would be taken for an enormous limit.
    if (int32_t(value) == -1)
        return;
    if (value != 0)
        m_idleLimit = value;
    m_idleTimer = new QTimer(mainWindow());
    // These five seconds and the 5 that OnIdleTick adds belong together: changing one alone makes
    // the counted seconds wrong.
    m_idleTimer->setInterval(5000);
    QObject::connect(m_idleTimer, &QTimer::timeout, [this] { OnIdleTick(); });
    m_idleTimer->start();
}

// Splits the limit into hours, minutes and seconds and leaves out the parts that are zero. 3725
// gives 1 hour (3725 / 3600), 2 minutes (125 / 60) and 5 seconds (3725 % 60); 7200 gives the hours
// alone, and 0 an empty text.
QString CMainFrame::FormatIdleLimit(DWORD seconds)
{
    QStringList parts;
    if (seconds / 3600)
        parts << CResources::LoadString(IDS_IDLE_HOURS).arg(seconds / 3600);
    if (seconds % 3600 / 60)
        parts << CResources::LoadString(IDS_IDLE_MINUTES).arg(seconds % 3600 / 60);
    if (seconds % 60)
        parts << CResources::LoadString(IDS_IDLE_SECONDS).arg(seconds % 60);
    return parts.join(QLatin1Char(' '));
}

// The count lives in the application, where other code sets it back to 0 on activity, for example
// FlushIdle; this tick only adds to it.
void CMainFrame::OnIdleTick()
{
    CMainApp* app = extGetMainApp();
    if (!app)
        return;
    app->m_idleSeconds += 5;
    // The limit itself is still allowed: with 60 seconds the twelfth tick reaches 60 and returns,
    // and the thirteenth, at 65, asks for the exit.
    if (DWORD(app->m_idleSeconds) <= m_idleLimit)
        return;
    app->ExitOnIdle(m_idleLimit);
}

bool CMainFrame::IsScriptTimerOn() const
{
    return m_scriptTimer && m_scriptTimer->isActive();
}

// Stops the running timer first, so a new interval counts from now. 0 means off and leaves the
// stopped timer for later use; the one timer is made at the first interval other than 0 and reused
// after that.
bool CMainFrame::SetScriptTimer(UINT milliseconds)
{
    if (m_scriptTimer)
        m_scriptTimer->stop();
    if (milliseconds == 0)
        return true;
    if (!m_scriptTimer) {
        m_scriptTimer = new QTimer(mainWindow());
        // The work area is looked up at each tick and not captured, because it may be gone or
        // replaced while the timer runs.
        QObject::connect(m_scriptTimer, &QTimer::timeout, [] {
            if (CWorkArea* area = extGetWorkArea())
                area->FireOnTimer();
        });
    }
    m_scriptTimer->start(int(milliseconds));
    return true;
}

namespace {

// The local files that a drag carries.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

// True says the event was dealt with here; false, or the base class's answer, lets it go on. A
// drag without local files, such as one of web addresses only, is therefore not accepted by the
// frame. Drag moves are accepted like the entry, since Qt asks again as the pointer moves.
bool CMainFrame::PreQtEvent(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        handleClose(event);
        return true;
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The names are copied out now because the drag's data lasts only as long as the event,
        // while the files are opened later.
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Each file opens by its kind (a data link as the book, the others in their libraries),
        // once the drag is over: an open may ask the user.
        QTimer::singleShot(0, widget(), [files] {
            // The application is looked up again for each file, as opening the one before may have
            // run for long and changed what exists.
            for (const QString& file : files)
                if (CMainApp* app = extGetMainApp())
                    app->OpenDocumentFile(file);
        });
        return true;
    }
    return CSingleFrameWnd::PreQtEvent(event);
}

// Placement, bars and floating windows are dealt with before the question, so they are saved and
// closed even when the user then keeps the program open. A refused save leaves the event ignored
// and the window in place.
void CMainFrame::handleClose(QEvent* event)
{
    SavePlacement();
    SaveBarState();
    OnCloseFloating();
    CMainApp* app = extGetMainApp();
    // Once m_closing is set the documents have been asked about, and a further close event goes
    // through without asking again.
    if (!m_closing && app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    // Set before Quit, so that a close event which ending the program may bring finds the question
    // already answered.
    m_closing = true;
    event->accept();
    if (app)
        app->Quit(0);
}

// Writes where the window stands for RestorePlacementAndShow. The tree's width is taken only in
// the work layout; in the others the width saved earlier stays.
void CMainFrame::SavePlacement()
{
    QMainWindow* mw = mainWindow();
    if (!mw)
        return;
    // The pane's own width, as the next start sets it: a border taken off here would narrow the
    // pane at every start.
    if (CDefaultView* view = defaultView(); view && m_layout == LayoutWork && view->TreeWidth() > 0)
        GetUserProfile().WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("TreePaneWidth"), view->TreeWidth());
    // For a maximised window this is the rectangle it returns to, not the full screen; the present
    // geometry serves when Qt has no normal one.
    const QRect r = mw->normalGeometry().isValid() ? mw->normalGeometry() : mw->geometry();
    WindowPlacementFields p;
    p.showCmd = mw->isMaximized() ? 3 : 1; // maximised or normal
    p.flags = mw->isMaximized() ? 2 : 0; // restore to maximised
    // QRect's right and bottom are the last pixel inside, while the record holds the edge just
    // past it. A window at 100 with width 800 has right() 899 and is stored as 900, and the
    // restore gets 900 - 100 = 800 back; without the 1 it would shrink at each start.
    p.left = r.left(), p.top = r.top(), p.right = r.right() + 1, p.bottom = r.bottom() + 1;
    extWriteWindowPlacement(p, QString());
}

// An unread or empty rectangle leaves the size made in OnCreateFrame. The geometry is set before
// the window is maximised, so that leaving the maximised state returns to the saved rectangle.
void CMainFrame::RestorePlacementAndShow()
{
    QMainWindow* mw = mainWindow();
    WindowPlacementFields p;
    if (extReadWindowPlacement(p, QString()) && p.right > p.left && p.bottom > p.top)
        mw->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (p.showCmd == 3)
        mw->showMaximized();
    else
        mw->show();
}

void CMainFrame::ShowProjectButton()
{
    // Design rights: granted in design mode only.
    if (QAction* a = m_mainToolBar.FindAction(ID_PROJECT_WINDOW))
        a->setVisible(extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(0x2)));
}

// The gear button: the book's menu actions in a pop-up under the button; the chosen one runs.
void CMainFrame::OnMenuActions()
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->m_bOpen || !extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(0x20)))
        return;
    QMenu menu(mainWindow());
    if (!FillActionsMenu(&menu))
        return;
    // The window's corner serves as the place when the button or its widget cannot be found.
    QPoint at = mainWindow()->mapToGlobal(QPoint(0, 0));
    if (QAction* button = m_mainToolBar.FindAction(ID_MENU_ACTIONS))
        if (QWidget* w = m_mainBar ? m_mainBar->widgetForAction(button) : nullptr)
            at = w->mapToGlobal(QPoint(0, w->height()));
    QAction* chosen = extExecPopupMenu(&menu, at);
    // A menu closed without a choice, a disabled item and an item without a command all give 0,
    // and nothing is sent.
    if (const UINT id = chosen && chosen->isEnabled() ? AfxActionId(chosen) : 0)
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

// Fills the menu and tells whether there is anything to show; OnMenuActions opens no empty menu.
bool CMainFrame::FillActionsMenu(QMenu* menu)
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !menu)
        return false;
    // The book's own actions first, then the add-ins' from command 6000 on, apart from them.
    area->FillActionsMenu(menu);
    // The separator is added before it is known whether add-ins follow, and only after actions of
    // the book's own. With three book actions and no add-in it would end the menu, so it is taken
    // off again and three items remain.
    QAction* apart = menu->isEmpty() ? nullptr : menu->addSeparator();
    if (CAddInsManager::FillActionsMenu(menu, ID_ADDIN_ACTION_FIRST) == 0 && apart && menu->actions().last() == apart)
        menu->removeAction(apart);
    return !menu->isEmpty();
}

// The manager gets the whole command id, in the same numbering that FillActionsMenu gave it to
// start from, not an offset.
void CMainFrame::OnAddInAction(UINT id)
{
    CAddInsManager::OnActionsMenu(LONG(id));
}

void CMainFrame::ShowActionsButton(bool show)
{
    if (QAction* a = m_mainToolBar.FindAction(ID_MENU_ACTIONS))
        a->setVisible(show);
}

// Fills the menu under a tool button from the first pop-up of its resource. False for a command
// without such a menu, a null menu or a resource that cannot be loaded, and the menu is then left
// as it was.
bool CMainFrame::FillDropDownMenu(UINT command, QMenu* menu)
{
    const UINT id = command == ID_OPEN_DATABASE ? IDR_DATABASE_MENU : command == ID_LIST_VIEW_STYLE ? IDR_LIST_MENU : 0;
    const auto resource = id ? CResources::LoadMenu(id) : std::nullopt;
    if (!menu || !resource || resource->children.empty())
        return false;
    // The same menu object is filled at each opening, so the items of the last time must go first.
    menu->clear();
    AfxBuildMenu(menu, resource->children[0]);
    for (QAction* a : menu->actions()) {
        const UINT cmd = AfxActionId(a);
        // Separators have no command and submenus open by themselves, so neither is connected.
        if (cmd && !a->menu())
            QObject::connect(a, &QAction::triggered, menu,
                             [this, cmd] { SendMessage(WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0); });
    }
    initPopup(menu);
    return true;
}

void CMainFrame::ShowPeriodMenu()
{
    CWorkArea* area = extGetWorkArea();
    if (!m_panePeriod || !area || !area->IsDatabaseOpen())
        return;
    // The pane's lower right corner, matched by TPM_RIGHTALIGN: the menu's right edge lines up
    // with the pane's.
    const QPoint corner = m_panePeriod->mapToGlobal(QPoint(m_panePeriod->width(), m_panePeriod->height()));
    const UINT id = extTrackPopupMenuUpdated(IDR_PERIOD_MENU, 0, mainWindow(), corner, TPM_RIGHTALIGN,
                                             [this](QMenu* menu) { initPopup(menu); });
    if (id)
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

// Shows the company whose books are worked on, or the text for all companies. No open database
// gives an empty text.
void CMainFrame::UpdateCompanyLink()
{
    if (!m_companyLink)
        return;
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->IsDatabaseOpen()) {
        m_companyLink->SetText(QString());
        return;
    }
    // A book of one own company keeps that company's books: there is nothing to choose.
    struct Own : DBC_AGENT_QUERY {
        std::vector<long> ids;
        void OnRow(SHORT_AGENT_INFO& row) override { ids.push_back(row.ID); }
    } own;
    own.QueryMyCompanies();
    // Exactly one own company is made the current one and the link is hidden. With none or several
    // the link shows, and the choice kept in the application data decides its text.
    if (own.ids.size() == 1) {
        extGetAppData()->SetMyCompanyID(own.ids.front());
        m_companyLinkPlace->setVisible(false);
        return;
    }
    m_companyLinkPlace->setVisible(true);
    const long id = extGetAppData()->m_nMyCompanyID;
    QString name;
    // 0 means no single company is chosen. An id whose node is marked missing leaves the name
    // empty too, so both end with the text for all companies.
    if (id) {
        CNode* node = CElementRegistry::GetAgentNode(id);
        if (!node->IsMissing())
            name = node->m_name;
    }
    if (name.isEmpty())
        name = CResources::LoadString(IDS_ALL_COMPANIES);
    m_companyLink->SetText(name);
}

// Rewrites the panes from the present state. Each pane is tested for null, so a call made before
// it exists is harmless. The database pane reads, for example, "demo — anna", followed by the
// administrator's mark in that mode; with an integrated logon the user's name is left out.
void CMainFrame::UpdateStatusPanes()
{
    CIDataSource* ds = extGetIDataSource();
    CWorkArea* area = extGetWorkArea();
    const bool open = area && area->IsDatabaseOpen();
    if (m_paneDatabase) {
        QString name;
        if (open) {
            name = area->GetTitle();
            // Who works: the user who logged on (a book without users has nobody to name).
            if (ds && !ds->Integrated && !ds->UserName.isEmpty())
                name += QStringLiteral(" \u2014 ") + ds->UserName;
            if (extIsAdminMode())
                name += CResources::LoadString(IDS_ADMIN_MARK);
        }
        m_paneDatabase->setText(name);
        m_paneDatabase->setVisible(open);
    }
    if (m_paneCount) {
        // The count belongs to the list or journal shown: it is asked for as a command's state,
        // so that a pane without a count leaves it empty rather than showing an older one.
        struct CountUI final : CCmdUI {
            QString text;
            void Enable(BOOL) override {}
            void SetText(const QString& value) override { text = value; }
        } ui;
        ui.m_nID = ID_INDICATOR_COUNT;
        if (open)
            OnCmdMsg(ID_INDICATOR_COUNT, CN_UPDATE_COMMAND_UI, &ui);
        m_paneCount->setText(ui.text);
    }
    if (m_paneReadOnly)
        m_paneReadOnly->setText(extIsReadOnly() ? CResources::LoadString(ID_INDICATOR_RO) : QString());
    if (m_panePeriod)
        m_panePeriod->setText(open ? area->m_period.GetBarTitle() : CResources::LoadString(ID_INDICATOR_PERIOD));
    (void)ds;
}

// Chooses the menu by layout and work area: none in the web layout, IDR_WORKAREA with an open
// book, IDR_MAINFRAME otherwise. The bar's visibility is set at each call, but the content is
// rebuilt only when the id changes.
void CMainFrame::RefreshMenu()
{
    QMainWindow* mw = mainWindow();
    if (!mw)
        return;
    CWorkArea* area = extGetWorkArea();
    const UINT id = m_layout == LayoutWeb ? 0 : (area && area->m_bOpen ? IDR_WORKAREA : IDR_MAINFRAME);
    mw->menuBar()->setVisible(id != 0);
    if (id == m_menuId)
        return;
    m_menuId = id;
    // The pop-ups of the old menu go with it: left behind, each refresh would connect their
    // items once more. They may be showing the item that led here, so they go once it is done.
    const auto old = mw->menuBar()->findChildren<QMenu*>();
    for (QMenu* m : old)
        m->deleteLater();
    mw->menuBar()->clear();
    if (id == 0)
        return;
    auto menu = CResources::LoadMenu(id);
    if (!menu)
        return;
    AfxBuildMenu(mw->menuBar(), *menu);
    // The project window is there for those who may design the book, and for nobody else.
    const bool designer = extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(0x2));
    const auto menus = mw->menuBar()->findChildren<QMenu*>();
    for (QMenu* m : menus) {
        // The old pop-ups wait for their deferred deletion and are still children of the menu bar,
        // so the search finds them as well; they must not be connected again.
        if (old.contains(m))
            continue;
        QObject::connect(m, &QMenu::aboutToShow, [this, m] { initPopup(m); });
        for (QAction* a : m->actions()) {
            const UINT cmd = AfxActionId(a);
            if (cmd == ID_PROJECT_WINDOW && id == IDR_WORKAREA && !designer) {
                // actions() returned a copy of the list, so taking an item out of the menu does
                // not disturb the loop.
                m->removeAction(a);
                continue;
            }
            if (cmd == 0 || a->menu())
                continue;
            QObject::connect(a, &QAction::triggered, [this, cmd] {
                // The item can be triggered when the frame's window is already gone; the command
                // is sent only while there is one.
                if (m_hWnd)
                    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
            });
        }
    }
}

// Moves the window between the web, empty and work layouts; asking for the layout already on does
// nothing. The view changes before the menu and title, and the status panes are written last, from
// the finished state.
void CMainFrame::SwitchLayout(Layout layout)
{
    if (layout == m_layout)
        return;
    CWorkArea* area = extGetWorkArea();
    const Layout from = m_layout;
    m_layout = layout;
    QStatusBar* status = mainWindow()->statusBar();
    switch (layout) {
    case LayoutWeb:
        showBars(false, false, true);
        // The status bar is hidden only on the way from the empty layout; coming from the work
        // layout it stays as it was.
        if (from == LayoutEmpty)
            status->setVisible(false);
        showHelpBar(false);
        break;
    case LayoutEmpty:
        showBars(false, true, false);
        status->setVisible(true);
        showHelpBar(false);
        break;
    case LayoutWork: {
        // The book's panel bits choose what shows: 0x1 the main bar, 0x2 the status bar, 0x10 the
        // help bar. With 0x12 the main bar stays hidden and the other two show. Without a work
        // area all bits count as set.
        const DWORD panels = area ? area->m_panels : kAllBits;
        showBars(panels & 0x1, false, false);
        status->setVisible(panels & 0x2);
        showHelpBar(panels & 0x10);
        if (area)
            area->UpdateAllViews(nullptr, HINT_TABS_MASK);
        break;
    }
    }
    if (CDefaultView* view = defaultView())
        view->ShowLayout(layout);
    RefreshMenu();
    // The title names the open book: "demo - Земвик 7.4".
    const QString program = CResources::LoadString(IDR_MAINFRAME);
    mainWindow()->setWindowTitle(layout == LayoutWork && area ? area->GetTitle() + QStringLiteral(" - ") + program
                                                              : program);
    if (layout == LayoutWork) {
        // The first view the Items mask allows is selected.
        const DWORD items = area ? area->m_items : 0;
        // With an Items mask of 0x0C bits 0 and 1 are clear, so k = 2 is the first match and
        // ID_VIEW_FIRST + 2 is posted. Posting lets the switch finish before the view is filled;
        // an empty mask selects nothing.
        for (int k = 0; k < 8; ++k)
            if (items & (1u << k)) {
                PostMessage(WM_COMMAND, ID_VIEW_FIRST + UINT(k));
                break;
            }
    } else {
        // No element view is current outside the work layout, so a change of a view's setting
        // finds no match in OnSettingChange.
        m_currentView = 0;
    }
    UpdateStatusPanes();
}

// ---- commands ------------------------------------------------------------------------------

void CMainFrame::OnViewCommand(UINT id)
{
    SendMessage(WM_ZEM_SHOWVIEW, id, 0);
    if (id != ID_VIEW_EXIT)
        m_currentView = id;
}

// A view can be chosen only with an open database and its bit in the Items mask: ID_VIEW_FIRST + 3
// needs bit 0x8.
void CMainFrame::OnUpdateViewCommand(CCmdUI* pCmdUI)
{
    CWorkArea* area = extGetWorkArea();
    const int k = int(pCmdUI->m_nID - ID_VIEW_FIRST);
    pCmdUI->Enable(area && area->IsDatabaseOpen() && (area->m_items & (1u << k)));
    pCmdUI->SetRadio(pCmdUI->m_nID == m_currentView);
}

void CMainFrame::OnWebLayout()
{
    SwitchLayout(LayoutWeb);
    if (CDocument* doc = GetActiveDocument())
        doc->UpdateAllViews(nullptr, HINT_WEB_ENTERED);
}

// Makes the help bar at its first use and keeps it hidden until showHelpBar shows it. When the
// window cannot be created the half-made bar is freed and m_helpBar stays null, so the next call
// tries again.
CDynamicHelpBar* CMainFrame::HelpBar()
{
    if (m_helpBar || !mainWindow())
        return m_helpBar.get();
    auto bar = std::make_unique<CDynamicHelpBar>();
    if (!bar->Create(mainWindow(), QSize(215, 100), ID_HELPBAR_WINDOW))
        return nullptr;
    bar->DockTo(Qt::RightDockWidgetArea);
    bar->dock()->hide();
    // The tips' start page: that page of our help, or its contents.
    bar->NavigateTo(
        HelpLinkUrl(extCreateAppPathWithName(QStringLiteral("tips7.chm")) + QStringLiteral("::/bp_start.htm")).toString());
    m_helpBar = std::move(bar);
    return m_helpBar.get();
}

// isHidden is asked instead of isVisible, so a bar that was shown still counts as shown while the
// main window itself is not on the screen.
bool CMainFrame::IsHelpBarVisible() const
{
    return m_helpBar && m_helpBar->dock() && !m_helpBar->dock()->isHidden();
}

// Hiding never creates the bar; only showing does.
void CMainFrame::showHelpBar(bool show)
{
    if (!show) {
        if (m_helpBar && m_helpBar->dock())
            m_helpBar->dock()->hide();
        return;
    }
    if (CDynamicHelpBar* bar = HelpBar())
        bar->dock()->show();
}

// The members are null before the objects are destroyed, so code run by their destructors finds no
// half-dead window. Closing the frame and its destructor both call this, and a second call deletes
// nothing.
void CMainFrame::OnCloseFloating()
{
    delete std::exchange(m_browser, nullptr);
    delete std::exchange(m_propertyPane, nullptr);
}

// Whether a floating window is shown (1 the property pane, 2 the object browser), for the state
// of the libraries' commands that toggle them.
LRESULT CMainFrame::OnFloatState(WPARAM wParam, LPARAM)
{
    if (wParam == FLOAT_PROPERTY_PANE)
        return IsPropertyPaneVisible() ? 1 : 0;
    if (wParam == FLOAT_OBJECT_BROWSER)
        return m_browser && m_browser->widget() && m_browser->widget()->isVisible() ? 1 : 0;
    return 0;
}

bool CMainFrame::IsPropertyPaneVisible() const
{
    return m_propertyPane && m_propertyPane->widget() && !m_propertyPane->widget()->isHidden();
}

// Makes the pane at the first call and toggles it from then on.
void CMainFrame::OnPropertyPane()
{
    if (!m_propertyPane) {
        m_propertyPane = CPropertyPane::StaticCreate(this);
        if (!m_propertyPane)
            return;
        // A pane of this window: it floats at first and docks at either side.
        if (auto* dock = qobject_cast<QDockWidget*>(m_propertyPane->widget()); dock && mainWindow()) {
            // Taken before docking, because addDockWidget gives the pane a place of its own; the
            // old place is put back once it floats.
            const QRect place = dock->geometry();
            dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            mainWindow()->addDockWidget(Qt::RightDockWidgetArea, dock);
            dock->setFloating(true);
            dock->setGeometry(place);
            // Left hidden, so that the toggle below sees it as not visible and shows it on the
            // very first command.
            dock->hide();
        }
    }
    m_propertyPane->ShowMe(!IsPropertyPaneVisible());
}

void CMainFrame::OnUpdatePropertyPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(IsPropertyPaneVisible() ? 1 : 0);
}

void CMainFrame::OnShowHelpBar()
{
    showHelpBar(true);
}

// Makes the browser when there is none and otherwise brings the existing one to the front.
void CMainFrame::OnObjectBrowser()
{
    if (!m_browser) {
        // Once per context: the libraries the browser lists are loaded, and the add-ins with
        // theirs (the managers that hold them are the context's).
        if (bool& cached = zemState<BrowserLibraries>().cached; !cached) {
            // Set before the loading starts, so a second browser command arriving meanwhile does
            // not load the libraries again.
            cached = true;
            // The Application and work-area classes first.
            if (CWorkArea* area = extGetWorkArea()) {
                ComPtr<ITypeLib> program;
                if (SUCCEEDED(area->GetTypeLib(0, program.put())))
                    RegisterTypeLib(program.get());
            }
            mcmForceCacheTypeLib();
            extGetDialogManager()->ForceCacheTypeLib();
            extGetFormManager()->ForceCacheTypeLib();
            extGetSheetManager()->ForceCacheTypeLib();
            extGetReportManager()->ForceCacheTypeLib();
            CAddInsManager::ForceLoadAddIns();
        }
        m_browser = CBrowserSheet::StaticCreate(this);
        if (!m_browser)
            return;
    }
    m_browser->ShowMe();
    m_browser->widget()->raise();
    m_browser->widget()->activateWindow();
}

// Turns the bar over and records the result as the user's choice here, since setVisible does not
// raise the signal that createBar listens to. Any later layout then respects it through showBars.
void CMainFrame::OnToggleBar(UINT id)
{
    QToolBar* bar = id == ID_VIEW_STARTBAR ? m_startBar : m_webBar;
    if (!bar)
        return;
    const bool show = bar->isHidden();
    bar->setVisible(show);
    setUserHidden(id == ID_VIEW_STARTBAR ? kStartBarBit : kWebBarBit, !show);
}

void CMainFrame::OnUpdateToggleBar(CCmdUI* pCmdUI)
{
    QToolBar* bar = pCmdUI->m_nID == ID_VIEW_STARTBAR ? m_startBar : m_webBar;
    pCmdUI->SetCheck(bar && !bar->isHidden());
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CMainFrame::OnShowView(WPARAM wParam, LPARAM)
{
    // Switches the default view to one kind of element. The exit is tested before the range and
    // posted as the application's own command; the range test then keeps the index into
    // kViewCaptions within its eight entries.
    const UINT id = UINT(wParam);
    if (id == ID_VIEW_EXIT) {
        PostMessage(WM_COMMAND, ID_APP_EXIT);
        return 0;
    }
    if (id < ID_VIEW_FIRST || id > ID_VIEW_LAST)
        return 0;
    CWorkArea* area = extGetWorkArea();
    if (!area)
        return 0;
    const QString caption = CResources::LoadString(kViewCaptions[id - ID_VIEW_FIRST]);
    if (CDefaultView* view = defaultView())
        view->ShowElementView(id, caption);
    // Told after the view has switched, so that the views which react find the new kind in place.
    area->UpdateAllViews(nullptr, HINT_KIND_SWITCHED);
    return 0;
}

// Offers the views the Items mask allows. The number follows the bit and not the place in the
// menu: if only bits 0 and 2 are set, the items read Alt+1 and Alt+3.
LRESULT CMainFrame::OnViewMenu(WPARAM, LPARAM lParam)
{
    CWorkArea* area = extGetWorkArea();
    if (!area)
        return 0;
    QMenu menu;
    for (int k = 0; k < 8; ++k) {
        if (!(area->m_items & (1u << k)))
            continue;
        const UINT id = ID_VIEW_FIRST + UINT(k);
        QAction* a =
            menu.addAction(QStringLiteral("%1\tAlt+%2").arg(CResources::LoadString(kViewCaptions[k])).arg(k + 1));
        QObject::connect(a, &QAction::triggered, [this, id] { PostMessage(WM_COMMAND, id); });
    }
    // The screen position is packed into two 16-bit halves. The cast to short keeps the sign,
    // which a monitor to the left of or above the main one needs.
    if (!menu.isEmpty())
        AfxExecPopupMenu(menu, QPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
    return 0;
}

LRESULT CMainFrame::OnGetPeriod(WPARAM wParam, LPARAM lParam)
{
    // The caller owns the period object and gets a copy of the book's. 1 says it was filled; on 0
    // it is untouched.
    CWorkArea* area = extGetWorkArea();
    auto* period = reinterpret_cast<CPeriod*>(lParam);
    if (wParam != 0 || !period || !area || !area->IsDatabaseOpen())
        return 0;
    *period = area->m_period;
    return 1;
}

LRESULT CMainFrame::OnSettingChange(WPARAM wParam, LPARAM lParam)
{
    // The changed setting names its view, and only the view now shown is refreshed.
    if (wParam == SETTING_VIEW && UINT(lParam) == m_currentView)
        PostMessage(WM_COMMAND, ID_REFRESH);
    if (wParam == SETTING_UI_FONT)
        for (const auto& changed : extAreaEvents().uiFontChanged)
            changed();
    return 0;
}

LRESULT CMainFrame::OnGetObject(WPARAM wParam, LPARAM lParam)
{
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetObjectRequest(wParam, lParam) : 0;
}

// Reads many elements ahead of use. Kinds 1 to 4 go through the registry; the others go to a
// preload function, if their area has one. The answer is 0 in every case, so it tells nothing
// about success.
LRESULT CMainFrame::OnLoadCache(WPARAM wParam, LPARAM lParam)
{
    auto* ids = reinterpret_cast<CSet<long>*>(lParam);
    const long kind = long(wParam);
    if (!ids || !extGetWorkArea())
        return 0;
    if (kind < 1 || kind > 4) {
        if (const auto preload = AreaPreload(kind))
            preload(std::vector<long>(ids->begin(), ids->end()));
        return 0;
    }
    // Each missing element is read once into the registry; those already loaded are skipped.
    CElementRegistry::RemoveLoadedIds(kind, *ids);
    // The nodes returned are not needed: asking for them is what puts them in the registry. The
    // caller's own set has been shortened by the line before.
    for (long id : *ids)
        CElementRegistry::GetNode(id, kind);
    return 0;
}

// Fills the caller's record with texts for one element. Only kinds 1 to 28 are passed on, and
// without a work area nothing is.
LRESULT CMainFrame::OnElementText(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<ELEMENT_TEXT_REQUEST*>(lParam);
    const long kind = long(wParam);
    if (!request || !extGetWorkArea() || kind < 1 || kind > 28)
        return 0;
    return FillElementText(kind, *request) ? 1 : 0;
}

// Request 6 asks where the user is and writes it into the QString at lParam; other requests go to
// the work page. An open page answers for itself. Without one the place is made of the current
// view and the selection, "Main!", the view's keyword and, for element 42, "=42".
LRESULT CMainFrame::OnHyperlink(WPARAM wParam, LPARAM lParam)
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->IsDatabaseOpen())
        return 0;
    CDefaultView* view = defaultView();
    if (CWorkPage* page = view ? view->WorkPage() : nullptr) {
        if (wParam != 6)
            return page->Hyperlink(wParam, lParam);
        // A null output gives an empty text here, so it ends with 0 and is never written to.
        const QString here = lParam ? page->CurrentLocation() : QString();
        if (here.isEmpty())
            return 0;
        *reinterpret_cast<QString*>(lParam) = here;
        return 1;
    }
    if (wParam == 6 && lParam) {
        const long id = view ? view->SelectedElement() : 0;
        if (!id || !m_currentView)
            return 0;
        *reinterpret_cast<QString*>(lParam) =
            QStringLiteral("Main!%1=%2").arg(ElementCommandKeyword(m_currentView)).arg(id);
        return 1;
    }
    return 0;
}

LRESULT CMainFrame::OnIntranet(WPARAM wParam, LPARAM lParam)
{
    // The intranet server's request: the query text, the posted body, the output string, the
    // session's user and where a page built elsewhere goes.
    if (!lParam)
        return 0;
    // The three-field record of wParam 2 is built here as the program's own user; the server's
    // longer one (wParam 3) names the session's user and takes the page when it is built.
    if (wParam == 2)
        return m_intranet->Answer(*reinterpret_cast<const HTTP_INTRANET_REQUEST*>(lParam), nullptr);
    if (wParam == HTTP_INTRANET_FOR_USER) {
        const auto* request = reinterpret_cast<const HTTP_INTRANET_USER_REQUEST*>(lParam);
        return m_intranet->Answer(*request, request);
    }
    return 0;
}

LRESULT CMainFrame::OnMainRequest(WPARAM wParam, LPARAM lParam)
{
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetTextRequest(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnElementPage(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<ELEMENT_PAGE_REQUEST*>(lParam);
    if (!request || request->Operation < 1 || request->Operation > 3)
        return 0;
    // Operation 3 gives the page back. The record is reset after the deletion, so no pointer to
    // the deleted page stays in it and a repeated request deletes nothing.
    if (request->Operation == 3) {
        delete request->Page;
        *request = ELEMENT_PAGE_REQUEST();
        return 1;
    }
    // Operations 1 and 2 make a page that belongs to the record until operation 3. The answer is 1
    // even when no maker is installed, so the caller tells success by Page not being null.
    const auto& make = extAreaHook(&CItemFactories::elementValuePage);
    request->Page =
        make ? make(request->Operation, long(wParam), request->Qualifier, request->ID, request->Caption) : nullptr;
    return 1;
}

LRESULT CMainFrame::OnAccountList(WPARAM wParam, LPARAM lParam)
{
    // Only the low word names the operation (12 + operation).
    const int operation = int(LOWORD(wParam)) - 12;
    auto* list = reinterpret_cast<ACCOUNT_LIST*>(lParam);
    const auto& service = extAreaHook(&CAccountFactories::accountList);
    // The low word must lie between 12 and 17: 14 gives operation 2, while 11 gives -1 and is
    // refused.
    if (operation < 0 || operation > 5 || !list || !service)
        return 0;
    return service(*list, operation) ? 1 : 0;
}

// Knows one report by name, whatever its case, and makes it for today. 1 means the name was known;
// the report itself is in the pointer lParam leads to.
LRESULT CMainFrame::OnStdReport(WPARAM wParam, LPARAM lParam)
{
    const auto* name = reinterpret_cast<const QString*>(wParam);
    auto* out = reinterpret_cast<IDispatch**>(lParam);
    if (!name || !out || name->compare(QLatin1String("RepPriceListEx"), Qt::CaseInsensitive) != 0)
        return 0;
    StdRepDescriptor descriptor;
    descriptor.ReportKind = 12;
    descriptor.Flag = true;
    descriptor.Period.SetDay(COleDateTime::GetCurrentTime());
    *out = extGetReportManager()->CreateStandardReport(descriptor);
    return 1;
}

LRESULT CMainFrame::OnRestart(WPARAM wParam, LPARAM)
{
    // Only wParam 1 asks the user first; any other value restarts without a question.
    if (wParam == 1 && AfxMessageBox(IDS_RESTART, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return 0;
    if (CMainApp* app = extGetMainApp())
        app->Restart();
    return 0;
}

LRESULT CMainFrame::OnAccountVisible(WPARAM wParam, LPARAM lParam)
{
    const long id = long(lParam);
    if (wParam != 1 || id == 0)
        return 0;
    // The answer is turned round: 1 means the account is not visible. 0 stands for a visible one
    // and also for a request not understood.
    return SHORT_ACCOUNT_INFO::IsVisible(id) ? 0 : 1;
}

// A keyed script editor saves: kind 0 is an operation template's program, stored by the
// template area.
LRESULT CMainFrame::OnScriptSaveKeyed(WPARAM, LPARAM lParam)
{
    const auto* request = reinterpret_cast<const SCRIPT_SAVE_REQUEST*>(lParam);
    const auto& save = extAreaHook(&CTemplateFactories::saveTemplateScript);
    if (!request || request->kind != 0 || !request->text || !save)
        return 0;
    return save(request->key, *request->text) ? 1 : 0;
}

// A user dialog's Dialog.CurrentOperation: lParam is the dialog's parameter record.
LRESULT CMainFrame::OnCurrentOperation(WPARAM, LPARAM lParam)
{
    // The object's pointer travels back as the message's result; 0 covers a missing record, a
    // missing maker and a closed database alike.
    const auto* request = reinterpret_cast<const FORM_PARAMS_INFO*>(lParam);
    const auto& make = extCurrentOperationMaker();
    CWorkArea* area = extGetWorkArea();
    if (!request || !make || !area || !area->IsDatabaseOpen())
        return 0;
    return reinterpret_cast<LRESULT>(make(*request));
}

// The element selector for another library: an account of the default chart, or an entity.
LRESULT CMainFrame::OnSelectElement(WPARAM wParam, LPARAM lParam)
{
    // The caller's record gives the starting selection and takes the result. It is changed only
    // when the selector reports a choice.
    auto* record = reinterpret_cast<ELEMENT_SELECT_REQUEST*>(lParam);
    const long kind = long(wParam);
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    CWorkArea* area = extGetWorkArea();
    if (!record || !select || !area || !area->IsDatabaseOpen() || (kind != etAccount && kind != etEntity))
        return 0;
    SELECTOR_PARAMS request;
    // An account starts at the ID given, under the default chart's root. For an entity the ID
    // counts only with flag 0x4; otherwise the selector opens without a selection.
    if (kind == etAccount) {
        request.SelectedID = record->ID;
        request.RootID = extGetDefaultAccountPlan();
    } else if (record->Flags & 0x4) {
        request.SelectedID = record->ID;
    }
    if (!select(request, kind))
        return 0;
    record->ID = request.SelectedID;
    // Code and name are filled for accounts alone; for an entity the caller gets the new ID and
    // those two fields keep what they held.
    if (kind == etAccount)
        if (auto* account = dynamic_cast<CAccount*>(CElementRegistry::GetNode(record->ID, etAccount))) {
            record->Code = account->m_code;
            record->Name = account->m_name;
        }
    return 1;
}
