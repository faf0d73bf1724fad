/*
 * Builds the caption, tree, view bar and tabs once, joins them by callbacks, and turns the main
 * window's layouts, hints, commands and broadcasts into calls on them. The tree's announcements
 * come in through its onUpdate and go out through Update to the caption and the tabs. The last of
 * them also serves as the current place: CurrentLocation turns it into link text for the hyperlink
 * history, and showPlace goes the other way, from a link's kind and id to a view and a selection.
 * The start page and its bridge exist only after the first WebWidget call, so m_startPage is
 * tested elsewhere before use. The main frame and the work area are looked up at each use and
 * checked for null.
 */
#include "program/workview/workpage.h"

#include "base/foundation/messages.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "outside/forms/formmanager.h"
#include "platform/core/profilestore.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/captionview.h"
#include "program/workview/comtreeview.h"
#include "program/workview/hparser.h"
#include "program/workview/startpage.h"
#include "program/workview/tabview.h"
#include "program/workview/toolbarview.h"
#include "program/workview/treekinds.h"

#include <QMainWindow>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The result of GetFullName decides: when it fails, whatever it left in `full` is dropped and the
// caller gets an empty name, which ResolveWebAddress takes as not found.
QString findFile(const QString& name)
{
    CRedirect redirect;
    QString full;
    return redirect.GetFullName(name, full, false) ? full : QString();
}

// Also false while there is no work area at all, so callers need no null check of their own.
bool databaseOpen()
{
    CWorkArea* area = extGetWorkArea();
    return area && area->IsDatabaseOpen();
}

} // namespace

// The links get their actions before the body has made any pane. CurrentLocation and showPlace use
// m_tree, so neither action may run until the constructor is through.
CWorkViewPage::CWorkViewPage(QWidget* parent)
    : m_parent(parent),
      m_links(CHyperlinks::Actions{[this] { return CurrentLocation(); },
                                   [] {
                                       if (CMainFrame* frame = extGetMainFrame(); frame && frame->mainWindow()) {
                                           frame->mainWindow()->raise();
                                           frame->mainWindow()->activateWindow();
                                       }
                                   },
                                   [this](long kind, long id) { showPlace(kind, id); },
                                   [](const QString& file, const FORM_PARAMS_INFO& params) {
                                       if (CFormManager* forms = extGetFormManager())
                                           forms->RunFormWithParams(file, params);
                                   }})
{
    m_work = new QWidget(parent);
    auto* column = new QVBoxLayout(m_work);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_caption = new CCaptionView(m_work);
    column->addWidget(m_caption);
    m_split = new QSplitter(Qt::Horizontal, m_work);
    column->addWidget(m_split, 1);
    auto* left = new QSplitter(Qt::Vertical, m_split);
    m_left = left;
    m_tree = new CComTreeView(left);
    m_viewBar = new CToolbarView(left);
    left->setStretchFactor(0, 1);
    // Keeps the user from dragging the tree or the view bar down to nothing. The stretch factors
    // give spare height to the tree and spare width to the tabs.
    left->setChildrenCollapsible(false);
    m_tabs = new CTabView74(m_split);
    m_split->setStretchFactor(1, 1);

    m_tree->onUpdate = [this](long hint, const CUpdateHint* data) { Update(hint, data); };
    // The web tab's page is whatever the work area's script names for the element.
    m_tabs->webAddress = [](long kind, long id) {
        CWorkArea* area = extGetWorkArea();
        return area ? area->FireOnShowWebTab(kind, id) : QString();
    };
    m_caption->treeShown = [this] { return IsTreePaneShown(); };
    m_caption->kindCommand = [this] { return m_tree->KindCommand(); };
    // The point travels as two 16-bit words in one LPARAM. On a screen left of the main one x can
    // be negative: -10 is sent as 65526 and becomes -10 again only if the word is read as signed.
    m_caption->onButton = [](const QPoint& global) {
        if (CMainFrame* frame = extGetMainFrame())
            frame->SendMessage(WM_ZEM_VIEWMENU, 0, MAKELPARAM(WORD(global.x()), WORD(global.y())));
    };
    m_viewBar->onView = [](UINT command) {
        if (CMainFrame* frame = extGetMainFrame())
            frame->SendMessage(WM_COMMAND, command, 0);
    };
    m_tabs->findFile = findFile;
    // Asked anew at each call, not remembered here, so the answer follows the rights as they stand
    // at that moment.
    m_tabs->priceAllowed = [] { return extAclIsItemFlagSimple(etDatabase, 3, ACL_COMMON_FLAGS(0x10)); };
    m_tabs->onEmpty = [this](bool empty) {
        m_split->setStyleSheet(empty ? QStringLiteral("QSplitter { background: palette(dark); }") : QString());
    };
}

// Deletes no pane itself: the widgets belong to their Qt parents. Their callbacks hold `this`, so
// none of them may be called once the page is gone.
CWorkViewPage::~CWorkViewPage() = default;

// Needs m_startPage and does not check it: ShowLayout calls WebWidget first, and OnUpdate tests
// the pointer.
void CWorkViewPage::loadStartPage(bool open, const std::function<QString(const QString&)>& find)
{
    // The page's side of the channel keeps copies of the bridge's properties.
    if (m_bridge)
        emit m_bridge->Changed();
    m_startPage->LoadStartPage(open, find);
}

QWidget* CWorkViewPage::WebWidget()
{
    // Later calls return the same page, so its bridge is wired only once.
    if (!m_startPage) {
        m_startPage = new CStartPageView(m_parent);
        m_bridge = new CWorkareaBridge(m_startPage);
        m_bridge->navigate = [this](const QString& link) { m_links.Navigate(link); };
        m_bridge->showView = [](int command) {
            CMainFrame* frame = extGetMainFrame();
            // A view asked for by the page is ignored while no database is open, and the layout
            // then stays as it is.
            if (!frame || !databaseOpen())
                return;
            frame->SendMessage(WM_COMMAND, ID_SHOW_WORK_LAYOUT, 0);
            // After the first view that the work layout posts for itself.
            frame->PostMessage(WM_COMMAND, UINT(command), 0);
        };
        m_bridge->title = [] {
            CWorkArea* area = extGetWorkArea();
            return area && area->IsDatabaseOpen() ? area->GetTitle() : QString();
        };
        m_bridge->isOpen = databaseOpen;
        // Handed over last, when all the callbacks are set, because from here on the page may
        // reach the bridge.
        m_startPage->SetPageObject(QStringLiteral("Workarea"), m_bridge);
    }
    return m_startPage;
}

void CWorkViewPage::ShowLayout(int layout)
{
    if (layout == 1) {
        WebWidget();
        loadStartPage(databaseOpen(), findFile);
        return;
    }
    // Layouts other than 1 and 2 leave the panes untouched.
    if (layout != 2)
        return;
    CWorkArea* area = extGetWorkArea();
    m_viewBar->Fill(area ? area->m_items : 0);
    m_viewBar->setVisible(!area || area->m_panels != 0);
    int width = GetUserProfile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("TreePaneWidth"), 240);
    width = std::max(width, 80);
    // The tree gets at least 80 and the tabs at least 300. A stored width of 50 in a splitter 1000
    // wide gives 80 and 920; a stored 240 in one 400 wide gives 240 and 300, and the splitter
    // scales such a sum down to the room it has.
    m_split->setSizes({width, std::max(m_split->width() - width, 300)});
    CUpdateHint tabs;
    // With no work area all 32 bits of the mask are set, so no tab is masked out for want of one.
    tabs.value = long(area ? area->m_tabs : 0xFFFFFFFF);
    Update(HINT_TABS_MASK, &tabs);
}

void CWorkViewPage::ShowElementView(UINT command, const QString& caption)
{
    m_viewBar->SetCurrent(command);
    // A tree already of this kind is not switched again, but the hint below still goes out, so the
    // caption and the tabs get the command and its title either way.
    if (command != m_tree->KindCommand())
        m_tree->SwitchKind(command, caption);
    CUpdateHint hint;
    hint.command = long(command);
    hint.text = caption;
    Update(HINT_KIND_SWITCHED, &hint);
}

// The caption hears of a hint before the tabs do. The tree is not called, being itself a source of
// hints through onUpdate. `data` may be null, as it is for a closed database or a change of the
// tree pane.
void CWorkViewPage::Update(long hint, const CUpdateHint* data)
{
    m_caption->OnUpdate(hint, data);
    m_tabs->OnUpdate(hint, data);
}

void CWorkViewPage::OnUpdate(LPARAM hint)
{
    switch (hint) {
    case HINT_DATABASE_CLOSED:
        m_tree->Clear();
        // The history goes with the database, since its places name elements by id and those ids
        // mean nothing in the next one.
        m_links.Clear();
        Update(hint, nullptr);
        if (m_startPage)
            loadStartPage(false, findFile);
        break;
    case HINT_REPAINT: m_tree->viewport()->update(); break;
    case HINT_TABS_MASK: {
        // Only the hint's number arrives here, so the mask is read afresh from the work area.
        CWorkArea* area = extGetWorkArea();
        CUpdateHint tabs;
        tabs.value = long(area ? area->m_tabs : 0xFFFFFFFF);
        Update(hint, &tabs);
        break;
    }
    case HINT_WEB_ENTERED:
        if (m_startPage)
            loadStartPage(databaseOpen(), findFile);
        break;
    case HINT_LAYOUT_CHANGING:
        if (m_startPage)
            m_startPage->LoadBlank();
        break;
    default: break;
    }
}

int CWorkViewPage::TreeWidth() const
{
    // A hidden tree counts as 0, whatever size the splitter still keeps for it.
    return IsTreePaneShown() ? m_split->sizes().value(0) : 0;
}

void CWorkViewPage::ShowTreePane(bool show)
{
    m_left->setVisible(show);
    Update(HINT_TREE_PANE, nullptr);
}

bool CWorkViewPage::IsTreePaneShown() const
{
    // Asks for the pane's own hidden state, not isVisible(), which would also be false while the
    // window around it is not on screen.
    return !m_left->isHidden();
}

QString CWorkViewPage::CurrentLocation() const
{
    // Empty when nothing has been announced yet or the command has no keyword. Otherwise an
    // announced value of 12 gives "Main!", the keyword and "=12".
    const CUpdateHint& here = m_tree->LastAnnounced();
    if (here.command == 0)
        return QString();
    const QString keyword = ElementCommandKeyword(UINT(here.command));
    if (keyword.isEmpty())
        return QString();
    return QStringLiteral("Main!%1=%2").arg(keyword).arg(here.value);
}

LRESULT CWorkViewPage::Hyperlink(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case 1: m_links.Back(); return 0;
    case 2: m_links.Forward(); return 0;
    case 3: return m_links.HasPrevious() ? 1 : 0;
    case 4: return m_links.HasNext() ? 1 : 0;
    case 5:
        // Links inside the book only: a target outside it is not opened from here.
        if (const auto* request = reinterpret_cast<const CHyperlinkRequest*>(lParam);
            request && request->target.isEmpty())
            m_links.Navigate(request->location);
        return 0;
    default: return 0;
    }
}

void CWorkViewPage::nextPane()
{
    // Between the tree and the shown tab's pane, always forward; not while the tree is hidden.
    if (!IsTreePaneShown())
        return;
    QWidget* focus = m_work->window()->focusWidget();
    // Focus on a child of the tree counts as the tree's. From anywhere else the tree gets the
    // focus, so repeated calls go to and fro.
    if (!focus || (focus != m_tree && !m_tree->isAncestorOf(focus))) {
        m_tree->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget* pane = m_tabs->ShownTab() >= 0 ? m_tabs->Pane(m_tabs->ShownTab()) : nullptr;
    if (!pane)
        return;
    // The pane's first control that takes the focus by Tab gets it.
    QWidget* w = pane;
    // The focus chain is a ring through the whole window, so widgets outside the pane are met and
    // skipped. The walk ends on coming back to the pane; if nothing in it qualifies, the focus
    // stays in the tree.
    do {
        if ((w == pane || pane->isAncestorOf(w)) && w->isEnabled() && w->isVisibleTo(m_work)
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    } while (w && w != pane);
}

BOOL CWorkViewPage::OnCmdMsg(UINT id, int code, void* extra)
{
    // The main window's next pane (Tab in the tree, the lists and the journal).
    if (id == ID_NEXT_PANE && !m_work->isHidden()) {
        if (code == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(extra)->Enable(IsTreePaneShown());
        else if (code == CN_COMMAND && !extra)
            nextPane();
        return code == CN_UPDATE_COMMAND_UI || code == CN_COMMAND;
    }
    // Find while the tree has the focus searches the tree's elements, else the shown list.
    if (id == ID_EDIT_FIND && m_tree->hasFocus()) {
        if (code == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(extra)->Enable(m_tree->CanFind());
        else if (code == CN_COMMAND)
            m_tree->Find();
        return TRUE;
    }
    // While the work layout is hidden its tabs get no commands, and the caller learns that the
    // command was not handled.
    return !m_work->isHidden() && m_tabs->RouteCommand(id, code, extra);
}

void CWorkViewPage::OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ZEM_DOCSCHANGED:
        if (m_startPage)
            m_startPage->OnDocumentsChanged(long(wParam), long(lParam));
        break;
    case WM_ZEM_SETTINGCHANGE:
        m_tree->OnSettingsChanged(long(wParam), long(lParam));
        // The tree hears of every changed setting, the tabs only of the list options.
        if (wParam == SETTING_LIST_OPTIONS)
            m_tabs->OnOptionsChanged(long(lParam));
        break;
    case WM_ZEM_ELEMCHANGED:
        // A change to elements of a type the tree is not showing needs no repaint.
        if (long(wParam) == m_tree->KindType())
            m_tree->RepaintItems();
        break;
    default: break;
    }
}

// The work layout comes first, then the view command. SendMessage returns only when the command is
// done, so the check after it sees the result: if the tree is still of another kind, or there is
// no main frame, the view is shown directly.
void CWorkViewPage::switchView(UINT command)
{
    if (CMainFrame* frame = extGetMainFrame()) {
        if (frame->GetLayoutMode() != CMainFrame::LayoutWork)
            frame->SwitchLayout(CMainFrame::LayoutWork);
        frame->SendMessage(WM_COMMAND, command, 0);
    }
    if (m_tree->KindCommand() != command)
        ShowElementView(command, QString());
}

// Each case switches the view before it selects, because the selection is made in the tree of that
// view. The recycle bin, for one, is selected in the folders view.
void CWorkViewPage::showPlace(long kind, long id)
{
    switch (kind) {
    case CHParser::KindIncomplete:
        switchView(ID_VIEW_FOLDERS);
        m_tree->SelectVirtual(ID_VIEW_INCOMPLETE);
        return;
    case CHParser::KindUntemplated:
        switchView(ID_VIEW_TEMPLATES);
        m_tree->SelectVirtual(ID_VIEW_UNTEMPLATED);
        return;
    case CHParser::KindTrash:
        switchView(ID_VIEW_FOLDERS);
        m_tree->SelectVirtual(ID_VIEW_TRASH);
        return;
    case CHParser::KindAllDocuments:
        switchView(ID_VIEW_FOLDERS);
        m_tree->SelectVirtual(ID_VIEW_ALL_DOCUMENTS);
        return;
    case CHParser::KindFavorites: {
        switchView(ID_VIEW_FAVORITES);
        m_tree->setCurrentItem(m_tree->Root());
        m_tree->AnnounceNow();
        return;
    }
    default: break;
    }
    const long command = ElementTypeToCommand(kind);
    // Beyond the special places above, only element types 0 to 6 that have a view command lead
    // anywhere; any other kind leaves the view as it was.
    if (kind < 0 || kind > 6 || command < 0)
        return;
    switchView(UINT(command));
    CTreePath path;
    // An id of 0 skips the lookup and selects with an empty path. If the path of another id cannot
    // be collected, the view has already changed but the selection is left alone.
    if (id != 0 && !iDBCollectPath(id, ElementType(kind), path))
        return;
    m_tree->SelectPath(path);
    m_tree->AnnounceNow();
}

void InstallWorkViews()
{
    // Each call of the hook makes a new page and gives its ownership to the caller.
    CDefaultView::WorkPageFactoryHook() = [](QWidget* parent) { return std::make_unique<CWorkViewPage>(parent); };
    RegisterStartPageCommands();
}
