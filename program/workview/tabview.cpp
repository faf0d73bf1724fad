/*
 * Shows one pane at a time below a tab strip and a tool bar, and keeps all three in step with the
 * tree's selection. OnUpdate() stores the selection, passes hints to the panes made so far and
 * lets chooseTabs() decide which tabs exist; showPane() then makes the pane on first use, picks
 * its bar and calls adjustBars(). Commands reach the shown pane through RouteCommand(). While the
 * tabs are being replaced m_rebuilding is set, so that the strip's own signals do not switch
 * panes.
 */
#include "program/workview/tabview.h"

#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/session/sysparams.h"
#include "platform/core/context.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/shell/columns.h"
#include "program/shell/ids.h"
#include "program/shell/elementnodes.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/workview/complistctrl.h"
#include "program/workview/webpages.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One tab; setBit is its bit in m_shownSet, which chooseTabs() compares with the set it wants.
struct TabRow {
    int id;
    UINT caption;
    int image;
    unsigned setBit;
};

// insertTab() indexes this table by slot(id), so the rows must stand in the order of the tab ids.
constexpr TabRow kTabs[] = {
    {CTabView74::TabDocuments, IDS_DOCUMENTS, 0, CTabView74::SetDocuments},
    {CTabView74::TabJournal, IDS_JOURNAL, 1, CTabView74::SetJournal},
    {CTabView74::TabReports, IDS_REPORTS, 2, CTabView74::SetReports},
    {CTabView74::TabFiles, IDS_FILES, 3, CTabView74::SetFiles},
    {CTabView74::TabPrice, IDS_PRICE_LIST, 4, CTabView74::SetPrice},
    {CTabView74::TabWeb, IDS_WEB_PAGE, 5, CTabView74::SetWeb},
};

// One tool bar. m_toolbars runs parallel to kBars: the same index names a bar's description here
// and its widget there.
struct BarRow {
    UINT id;
    std::initializer_list<std::pair<UINT, UINT>> buttons; // command, text
};

// A text of 0: the button shows the tip of its command's string.
const BarRow kBars[] = {
    {IDR_DOCUMENTS_TAB_BAR, {{ID_DOC_NEW, IDS_CREATE}, {ID_REFRESH, IDS_BUTTON_REFRESH}, {ID_LIST_VIEW_STYLE, 0}}},
    {IDR_JOURNAL_TAB_BAR, {{ID_JRN_NEW, IDS_CREATE}}},
    {IDR_REPORTS_TAB_BAR, {{ID_REP_NEW, IDS_CREATE}, {ID_REP_DELETE, IDS_BUTTON_DELETE}, {ID_LIST_VIEW_STYLE, 0}}},
    {IDR_FILES_TAB_BAR,
     {{ID_ATTACH_ADD, IDS_BUTTON_OPEN}, {ID_ATTACH_DELETE, IDS_BUTTON_DELETE}, {ID_LIST_VIEW_STYLE, 0}}},
    {IDR_DOCUMENTS_TRASH_TAB_BAR,
     {{ID_TRASH_RESTORE, IDS_BUTTON_RESTORE}, {ID_DOC_DELETE, IDS_BUTTON_DELETE}, {ID_LIST_VIEW_STYLE, 0}}},
    {IDR_JOURNAL_TRASH_TAB_BAR, {{ID_TRASH_RESTORE, IDS_BUTTON_RESTORE}, {ID_JRN_DELETE, IDS_BUTTON_DELETE}}},
    {IDR_PRICE_TAB_BAR, {{ID_REFRESH, IDS_BUTTON_RELOAD}}},
    {IDR_WEB_TAB_BAR, {{ID_REFRESH, IDS_BUTTON_RELOAD}}},
};
// The menus of the buttons' drop-downs.
enum : UINT { kNewDocumentMenu = 800, kJournalMenus = 805, kListMenus = 806, kNewReportMenu = 811 };

// Without a text of its own the button takes the second part of the command's string, which is
// split at line breaks: "a\nb" gives "b". A string without a line break is used whole.
QString buttonText(UINT command, UINT text)
{
    if (text)
        return CResources::LoadString(text);
    const QString whole = CResources::LoadString(command);
    return whole.contains(u'\n') ? whole.section(u'\n', 1, 1) : whole;
}

// The folder's "New" offers its kinds of documents only for a folder of the cache that neither a
// template nor a form fixes; the root offers them too.
bool folderOffersKinds(long id)
{
    if (id == 0)
        return true;
    // The cast gives null both for a missing node and for one that is not a folder, and either
    // offers no kinds.
    const auto* folder = dynamic_cast<const CFolder*>(CElementRegistry::GetNode(id, etFolder));
    return folder && folder->m_templateId == 0 && folder->m_formId == 0;
}

// The place of a tab id in m_pane and kTabs, 0 for TabDocuments. It checks no range; callers such
// as showPane() and Pane() do that first.
int slot(int id)
{
    return id - CTabView74::TabDocuments;
}

// A registered factory makes the list entirely by itself; the columns, widths and order passed
// here then go unused, as they only set up the plain list.
CComListCtrl* makeList(const std::function<CComListCtrl*(QWidget*)>& factory, QWidget* parent,
                       std::span<const ColumnDescriptor> columns, const QString& widths, const QString& order)
{
    if (factory)
        return factory(parent);
    auto* list = new CComListCtrl(parent);
    list->SetupColumns(columns, widths, order);
    return list;
}

// The panes that areas above the views make, as they registered in the current context.
struct PaneFactories {
    std::function<QWidget*(QWidget*)> journal, price;
};

} // namespace

// Returned by reference, so an area registers its pane by assigning to it. While it is empty,
// makePane() puts a plain widget in the tab.
std::function<QWidget*(QWidget* parent)>& extJournalPaneFactory()
{
    return zemState<PaneFactories>().journal;
}

std::function<QWidget*(QWidget* parent)>& extPricePaneFactory()
{
    return zemState<PaneFactories>().price;
}

CTabListFactories& extTabListFactories()
{
    return zemState<CTabListFactories>();
}

CTabView74::CTabView74(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setFont(extGetAppData()->GetUIFont());
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    m_bars = new QStackedWidget(this);
    m_panes = new QStackedWidget(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_bars);
    layout->addWidget(m_panes, 1);

    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // The strip reports index -1 when its last tab goes, and there is no pane to show for
        // that.
        if (m_rebuilding || index < 0)
            return;
        const int id = m_tabs->tabData(index).toInt();
        // Has to be read before showPane(), which makes the pane and would turn the answer true in
        // each case.
        const bool made = id >= TabDocuments && id <= TabWeb && m_pane[size_t(slot(id))];
        showPane(id);
        // Back on the journal it is filled again for the tree's selection: what the other tabs
        // changed meanwhile shows (a pane made just now fills itself as it shows).
        if (auto* journal = dynamic_cast<CTabViewPane*>(m_pane[size_t(slot(TabJournal))]);
            made && id == TabJournal && journal) {
            CUpdateHint hint;
            hint.command = TabJournal;
            journal->OnViewUpdate(HINT_FILL_LIST, &hint);
        }
    });
    // Comes last, because it already uses the strip, the bars, the panes and the connection made
    // above.
    rebuild(m_tabsMask);
}

// The lists are descendants of this widget and are deleted only by the base class's destructor, so
// here they still exist and can save their layouts.
CTabView74::~CTabView74()
{
    for (CComListCtrl* list : madeLists())
        list->SaveLayout();
}

// A list is made when its tab is first needed, so these pointers can still be null; callers get
// only the lists that exist.
std::vector<CComListCtrl*> CTabView74::madeLists() const
{
    std::vector<CComListCtrl*> lists;
    for (CComListCtrl* list : {m_documents, m_reports, m_files})
        if (list)
            lists.push_back(list);
    return lists;
}

// Makes a pane at the first request and returns the same one afterwards. `place` refers into
// m_pane, so assigning to it also records the pane.
QWidget* CTabView74::makePane(int id)
{
    QWidget*& place = m_pane[size_t(slot(id))];
    if (place)
        return place;
    const CTabListFactories& factories = extTabListFactories();
    switch (id) {
    case TabDocuments:
        m_documents = makeList(factories.documents, this, DocumentListColumns(), QStringLiteral("DocColWidths"),
                               QStringLiteral("DocListOrder"));
        m_documents->setObjectName(QStringLiteral("documentList"));
        m_documents->m_usesFirstHeaderSubmenu = true;
        place = m_documents;
        break;
    case TabJournal: place = extJournalPaneFactory() ? extJournalPaneFactory()(this) : new QWidget(this); break;
    case TabReports:
        m_reports = makeList(factories.reports, this, ReportListColumns(), QStringLiteral("RepColWidths"),
                             QStringLiteral("RepListOrder"));
        m_reports->setObjectName(QStringLiteral("reportList"));
        place = m_reports;
        break;
    case TabFiles:
        m_files = makeList(factories.files, this, AttachedFilesColumns(), QStringLiteral("ExtColWidths"),
                           QStringLiteral("ExtListOrder"));
        m_files->setObjectName(QStringLiteral("fileList"));
        place = m_files;
        break;
    case TabPrice: place = extPricePaneFactory() ? extPricePaneFactory()(this) : new QWidget(this); break;
    // Only TabWeb is left here, as the callers pass an id within the range of the tabs.
    default:
        m_web = new CTabWebPane(this);
        m_web->setObjectName(QStringLiteral("webPane"));
        place = m_web;
        break;
    }
    m_panes->addWidget(place);
    // The pane starts where the panes made with the view stand now.
    if (m_selection) {
        if (auto* list = dynamic_cast<CComListCtrl*>(place)) {
            // Between HINT_SELECTION_CHANGING and the next HINT_SELECTION the existing lists have
            // been emptied, so a new list is not given the old selection either. The journal and
            // the price grid do receive it.
            if (!m_listsCleared)
                list->OnViewNotify(HINT_SELECTION, &*m_selection);
        } else if (auto* pane = dynamic_cast<CTabViewPane*>(place)) {
            pane->OnViewUpdate(HINT_SELECTION, &*m_selection);
        }
    }
    return place;
}

std::vector<int> CTabView74::TabIds() const
{
    std::vector<int> ids;
    for (int k = 0; k < m_tabs->count(); ++k)
        ids.push_back(m_tabs->tabData(k).toInt());
    return ids;
}

void CTabView74::SetPane(int id, QWidget* pane)
{
    QWidget*& place = m_pane[size_t(slot(id))];
    if (place) {
        // The new pane goes in at the old one's index before the old one is removed, so it takes
        // over that position.
        const int index = m_panes->indexOf(place);
        m_panes->insertWidget(index, pane);
        m_panes->removeWidget(place);
        // Taking a widget out of the stack does not delete it. The view's own lists and web pane
        // are spared because m_documents, m_reports, m_files and m_web still point to them, and
        // madeLists() goes on handing the lists out.
        if (place != m_documents && place != m_reports && place != m_files && place != m_web)
            place->deleteLater();
    } else {
        m_panes->addWidget(pane);
    }
    place = pane;
}

// Asking for a pane makes it when it does not exist yet; HasPane() answers without making one.
QWidget* CTabView74::Pane(int id)
{
    return id >= TabDocuments && id <= TabWeb ? makePane(id) : nullptr;
}

bool CTabView74::HasPane(int id) const
{
    return id >= TabDocuments && id <= TabWeb && m_pane[size_t(slot(id))];
}

void CTabView74::insertTab(int id)
{
    const TabRow& row = kTabs[slot(id)];
    const int index = m_tabs->addTab(CResources::LoadString(row.caption));
    // Adding to an empty strip already makes the tab current and signals before its id is set
    // here. Callers therefore keep m_rebuilding set around this method.
    m_tabs->setTabData(index, id);
    m_shownSet |= row.setBit;
}

void CTabView74::SelectTab(int id)
{
    for (int k = 0; k < m_tabs->count(); ++k)
        if (m_tabs->tabData(k).toInt() == id) {
            m_tabs->setCurrentIndex(k);
            // The strip signals only when its index changes, so the pane is shown directly as
            // well; this covers a tab that was already current.
            showPane(id);
        }
}

void CTabView74::showToolBar(UINT id)
{
    for (size_t k = 0; k < std::size(kBars); ++k)
        if (kBars[k].id == id) {
            // A bar is built at its first showing and kept, so toolBar() returns null for one that
            // has not been shown yet.
            if (!m_toolbars[k]) {
                auto* bar = new QToolBar(this);
                bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                bar->setIconSize(QSize(16, 16));
                for (const auto& [command, text] : kBars[k].buttons) {
                    QAction* action = bar->addAction(buttonText(command, text));
                    action->setData(command); // the command the button sends, for who looks at the bar
                    QObject::connect(action, &QAction::triggered, [command = command] {
                        if (CMainFrame* frame = extGetMainFrame())
                            frame->PostMessage(WM_COMMAND, command);
                    });
                }
                m_toolbars[k] = bar;
                m_bars->addWidget(bar);
                // The list style and the journal's new operation have their arrows from the start.
                setArrow(bar, ID_LIST_VIEW_STYLE, true);
                // On a bar without the command setArrow() finds no button and does nothing, so
                // both calls can be made whichever bar was built.
                setArrow(bar, ID_JRN_NEW, true);
            }
            m_bars->setCurrentWidget(m_toolbars[k]);
        }
    // adjustBars() and ButtonAction() go by this id, so it has to be set before showPane() adjusts
    // the buttons.
    m_shownBar = id;
}

QToolBar* CTabView74::toolBar(UINT id) const
{
    for (size_t k = 0; k < std::size(kBars); ++k)
        if (kBars[k].id == id)
            return m_toolbars[k];
    return nullptr;
}

QToolBar* CTabView74::shownBar() const
{
    return toolBar(m_shownBar);
}

// Several bars carry the same command, ID_REFRESH for one, so only the shown bar is searched. A
// button on a hidden bar gives null.
QAction* CTabView74::ButtonAction(UINT command) const
{
    if (QToolBar* bar = shownBar())
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == command)
                return a;
    return nullptr;
}

QToolButton* CTabView74::Button(UINT command) const
{
    QAction* action = ButtonAction(command);
    // A found action proves that there is a shown bar, so shownBar() is not null in the first
    // branch.
    return action ? qobject_cast<QToolButton*>(shownBar()->widgetForAction(action)) : nullptr;
}

void CTabView74::setArrow(QToolBar* bar, UINT command, bool on)
{
    if (!bar)
        return;
    for (QAction* a : bar->actions()) {
        if (a->data().toUInt() != command)
            continue;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (!button)
            continue;
        if (!on) {
            // This only detaches the menu. It remains a child of the button and is found again by
            // its object name when the arrow returns.
            button->setMenu(nullptr);
            button->setPopupMode(QToolButton::DelayedPopup);
            continue;
        }
        // One menu per button, kept while the arrow comes and goes; it is filled each time it
        // opens, from the selection of that moment.
        auto* menu = button->findChild<QMenu*>(QStringLiteral("dropDown"), Qt::FindDirectChildrenOnly);
        if (!menu) {
            menu = new QMenu(button);
            menu->setObjectName(QStringLiteral("dropDown"));
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, command, menu] { FillDropDown(command, menu); });
        }
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// The switch chooses a menu resource, the submenu `sub` within it and the index `preferred` of the
// default item. Each way of returning false comes before anything is added, so the menu is then
// left empty.
bool CTabView74::FillDropDown(UINT command, QMenu* menu)
{
    // Cleared before any test, so that items made for an earlier selection do not remain when this
    // one allows none.
    menu->clear();
    const long view = m_selection ? m_selection->command : 0;
    const long id = m_selection ? m_selection->value : 0;
    UINT resource = 0;
    int sub = 0, preferred = 0;
    switch (command) {
    case ID_LIST_VIEW_STYLE: resource = kListMenus; break;
    case ID_JRN_NEW: {
        resource = kJournalMenus;
        // A folder or template that brings its own template makes the new operation by it first.
        const CNode* node = !m_selection || id == 0     ? nullptr
                            : view == ID_VIEW_FOLDERS   ? CElementRegistry::GetNode(id, etFolder)
                            : view == ID_VIEW_TEMPLATES ? CElementRegistry::GetNode(id, etTemplate)
                                                        : nullptr;
        // A folder is judged by its template id, a template by its m_type. The value 1 makes the
        // second command of the menu the default, 0 the first.
        if (const auto* folder = dynamic_cast<const CFolder*>(node); folder && folder->m_templateId != 0)
            preferred = 1;
        else if (node && view == ID_VIEW_TEMPLATES && node->m_type != 0)
            preferred = 1;
        break;
    }
    case ID_DOC_NEW:
        if (!m_selection || view == ID_VIEW_TEMPLATES || (view == ID_VIEW_FOLDERS && !folderOffersKinds(id)))
            return false;
        resource = kNewDocumentMenu;
        break;
    case ID_REP_NEW: {
        if (!m_selection || view < ID_VIEW_FOLDERS || view > ID_VIEW_BINDERS)
            return false;
        resource = kNewReportMenu;
        // The first submenu serves the root of a view, the second a selected element; accounts
        // decide anew below.
        sub = id != 0 ? 1 : 0;
        if (view == ID_VIEW_ACCOUNTS) {
            // An account has reports of its own; a chart of accounts (type -1) those of a kind.
            const long account = id != 0 ? id : (extGetSysParams() ? extGetSysParams()->DefaultPlan : 0);
            // At the root of the accounts DefaultPlan stands in for the missing id. With id 0 and
            // DefaultPlan 5 node 5 is looked up, and its type -1 gives submenu 0, another type
            // submenu 1. Without a default there is no node and no menu.
            const CNode* node = account ? CElementRegistry::GetNode(account, etAccount) : nullptr;
            if (!node)
                return false;
            sub = node->m_type != -1 ? 1 : 0;
        }
        break;
    }
    default: return false;
    }
    const auto tree = CResources::LoadMenu(resource);
    if (!tree || int(tree->children.size()) <= sub)
        return false;
    AfxBuildMenu(menu, tree->children[size_t(sub)]);
    QList<QAction*> items;
    for (QAction* a : menu->actions()) {
        // Entries without a command id and those that open a submenu are passed over, so
        // `preferred` counts commands only.
        if (const UINT item = AfxActionId(a); item && !a->menu()) {
            items << a;
            QObject::connect(a, &QAction::triggered, menu, [item] {
                if (CMainFrame* frame = extGetMainFrame())
                    frame->PostMessage(WM_COMMAND, item);
            });
        }
    }
    // The list style menu gets no default item. Where `preferred` is 1 but there is a single
    // command, value() falls back to the first.
    if (command != ID_LIST_VIEW_STYLE && !items.isEmpty())
        menu->setDefaultAction(items.value(preferred, items.first()));
    // The shown list marks its style and greys what it cannot do.
    for (QAction* a : items) {
        CCmdUI ui;
        ui.m_nID = AfxActionId(a);
        ui.m_pAction = a;
        RouteCommand(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
    }
    return true;
}

void CTabView74::adjustBars()
{
    // The bars follow the tree's selection; without one they stay as they are.
    if (!m_selection)
        return;
    const long view = m_selection->command;
    const long id = m_selection->value;
    const bool favorites = view == ID_VIEW_FAVORITES;
    const auto showButton = [](QToolBar* bar, UINT command, bool on) {
        if (bar)
            for (QAction* a : bar->actions())
                if (a->data().toUInt() == command)
                    a->setVisible(on);
    };
    switch (m_shownTab) {
    case TabDocuments:
        // In the trash another bar is shown for this tab, and the ordinary one is left untouched
        // until it comes back.
        if (QToolBar* bar = toolBar(IDR_DOCUMENTS_TAB_BAR); bar && m_shownBar == IDR_DOCUMENTS_TAB_BAR) {
            showButton(bar, ID_DOC_NEW, !favorites);
            // Refresh takes the place of New among the favourites; elsewhere it is hidden and New
            // returns.
            showButton(bar, ID_REFRESH, favorites);
            setArrow(bar, ID_DOC_NEW, view != ID_VIEW_TEMPLATES && (view != ID_VIEW_FOLDERS || folderOffersKinds(id)));
        }
        break;
    case TabJournal:
        if (QToolBar* bar = toolBar(IDR_JOURNAL_TAB_BAR); bar && m_shownBar == IDR_JOURNAL_TAB_BAR)
            showButton(bar, ID_JRN_NEW, !favorites);
        break;
    case TabReports: {
        QToolBar* bar = toolBar(IDR_REPORTS_TAB_BAR);
        if (!bar)
            break;
        showButton(bar, ID_REP_NEW, !favorites);
        UINT text = 0; // 0: the text stays
        bool arrow = false;
        if (favorites || view < ID_VIEW_FIRST || view > ID_VIEW_LAST) {
            arrow = false;
        } else if (view == ID_VIEW_FOLDERS || view == ID_VIEW_TEMPLATES) {
            text = IDS_BUTTON_OPEN;
        } else if (view == ID_VIEW_ACCOUNTS) {
            // Arrow and text go together: with the arrow the button reads IDS_CREATE, without it
            // IDS_BUTTON_OPEN. A default plan counts like a selected account, in agreement with
            // FillDropDown().
            arrow = id != 0 || (extGetSysParams() && extGetSysParams()->DefaultPlan != 0);
            text = arrow ? IDS_CREATE : IDS_BUTTON_OPEN;
        } else {
            arrow = id != 0;
            text = arrow ? IDS_CREATE : IDS_BUTTON_OPEN;
        }
        setArrow(bar, ID_REP_NEW, arrow);
        // The present text is compared first, so the bar is redrawn only when the text really
        // changes.
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == ID_REP_NEW && text && a->text() != CResources::LoadString(text)) {
                a->setText(CResources::LoadString(text));
                bar->update();
            }
        break;
    }
    default: break;
    }
}

// The order of the steps matters: adjustBars() reads m_shownTab and the bar that showToolBar() has
// just set, so it comes last. An id outside the tabs changes nothing.
void CTabView74::showPane(int id)
{
    if (id < TabDocuments || id > TabWeb)
        return;
    m_shownTab = id;
    m_panes->setCurrentWidget(makePane(id));
    switch (id) {
    case TabDocuments: showToolBar(m_trashView ? IDR_DOCUMENTS_TRASH_TAB_BAR : IDR_DOCUMENTS_TAB_BAR); break;
    case TabJournal: showToolBar(m_trashView ? IDR_JOURNAL_TRASH_TAB_BAR : IDR_JOURNAL_TAB_BAR); break;
    case TabReports: showToolBar(IDR_REPORTS_TAB_BAR); break;
    case TabFiles: showToolBar(IDR_FILES_TAB_BAR); break;
    case TabPrice: showToolBar(IDR_PRICE_TAB_BAR); break;
    default: showToolBar(IDR_WEB_TAB_BAR); break;
    }
    adjustBars();
}

// Fills the strip from a mask whose bits 0 to 3 stand for documents, journal, reports and files,
// so mask 5 gives documents and reports. The web and price tabs come only through chooseTabs(),
// once there is a selection to judge by.
void CTabView74::rebuild(DWORD tabs)
{
    m_rebuilding = true;
    m_tabsMask = tabs;
    // insertTab() only adds bits, so the set has to start again from nothing.
    m_shownSet = 0;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    static constexpr int kOrder[] = {TabDocuments, TabJournal, TabReports, TabFiles};
    for (int k = 0; k < 4; ++k)
        if (tabs & (1u << k))
            insertTab(kOrder[k]);
    m_rebuilding = false;
    const bool empty = m_tabs->count() == 0;
    setVisible(!empty);
    if (onEmpty)
        onEmpty(empty);
    if (!empty) {
        // The first tab became current while signals were being ignored, so this call may change
        // nothing; showPane() after it makes sure that the pane and its bar appear.
        m_tabs->setCurrentIndex(0);
        showPane(m_tabs->tabData(0).toInt());
    } else {
        // With -1 RouteCommand() refuses commands and adjustBars() finds no tab to adjust.
        m_shownTab = -1;
    }
}

void CTabView74::chooseTabs(const CUpdateHint& hint)
{
    // `d` stands for documents and journal together, `r` for reports, `x` for files, `p` for the
    // price list, `w` for the element's web page and `f` for the favourites' own page. `s` asks
    // for the first tab instead of the one open before.
    bool d = true, r = true, x = true, w = true, f = false, s = false;
    const bool p = hint.command == ID_VIEW_ENTITIES;
    if (hint.command >= ID_VIEW_UNTEMPLATED && hint.command <= ID_VIEW_ALL_DOCUMENTS)
        r = x = false;
    if (hint.command == ID_VIEW_FAVORITES) {
        x = false;
        // The favourite's kind: its group's image (12 documents, 97 reports) or the root (96).
        switch (hint.image) {
        case 12:
            s = true;
            r = false;
            break;
        case 96:
            d = false;
            r = false;
            w = f = true;
            break;
        case 97:
            d = false;
            s = true;
            break;
        default: break;
        }
    }
    // Without a callback or an address for the element there is no web tab, unless the favourites'
    // page below brings it back.
    QString address = webAddress ? webAddress(hint.elementType, hint.value) : QString();
    if (address.isEmpty())
        w = false;
    if (f) {
        w = true;
        address = QStringLiteral("res:favorites.htm");
    }
    // The web tab is inserted first, so asking for the first tab opens the page when that tab is
    // admitted.
    if (!address.isEmpty())
        s = true;
    unsigned wanted = 0;
    for (const auto& [on, bits] :
         {std::pair{d, unsigned(SetDocuments | SetJournal)}, std::pair{r, unsigned(SetReports)},
          std::pair{x, unsigned(SetFiles)}, std::pair{p, unsigned(SetPrice)}, std::pair{w || f, unsigned(SetWeb)}})
        if (on)
            wanted |= bits;
    const int before = m_shownTab;
    // The strip is built again only when the wanted set differs from the tabs inserted last. With
    // equal sets the current tab stays, whatever `s` says.
    if (wanted != m_shownSet) {
        m_rebuilding = true;
        setUpdatesEnabled(false);
        while (m_tabs->count())
            m_tabs->removeTab(0);
        m_shownSet = 0;
        // An element's page needs bit 0x10 of the mask; the favourites' page is inserted
        // regardless of it.
        if ((w || f) && ((m_tabsMask & 0x10) || f))
            insertTab(TabWeb);
        static constexpr int kOrder[] = {TabDocuments, TabJournal, TabReports, TabFiles};
        // Runs parallel to kOrder; `d` stands twice because it governs both documents and journal.
        const bool flags[] = {d, d, r, x};
        for (int k = 0; k < 4; ++k)
            if (flags[k] && (m_tabsMask & (1u << k)))
                insertTab(kOrder[k]);
        if (p && priceAllowed && priceAllowed())
            insertTab(TabPrice);
        m_rebuilding = false;
        int keep = -1;
        for (int k = 0; k < m_tabs->count(); ++k)
            if (m_tabs->tabData(k).toInt() == before)
                keep = k;
        // Signals are ignored again while the index is set, so the pane is shown once, by the call
        // below, also when the index did not change. A journal open before stays open if it is
        // among the new tabs and `s` is not set.
        m_rebuilding = true;
        if (keep >= 0 && !s) {
            m_tabs->setCurrentIndex(keep);
        } else if (m_tabs->count()) {
            m_tabs->setCurrentIndex(0);
        }
        m_rebuilding = false;
        if (m_tabs->count())
            showPane(m_tabs->tabData(m_tabs->currentIndex()).toInt());
        else
            m_shownTab = -1;
        setUpdatesEnabled(true);
    }
    const bool trash = hint.command == ID_VIEW_TRASH;
    // The tabs above were still shown with the old state, so the tab is shown once more to
    // exchange its bar. Only documents and journal have a separate bar for the trash.
    if (trash != m_trashView) {
        m_trashView = trash;
        if (m_shownTab == TabDocuments || m_shownTab == TabJournal)
            showPane(m_shownTab);
    }
    adjustBars();
    // Comes after the tabs are settled, since the page is loaded only when the web tab is the one
    // shown.
    if (m_shownTab == TabWeb && !address.isEmpty())
        WebPane()->Load(ResolveWebAddress(address, findFile));
}

void CTabView74::OnOptionsChanged(long what)
{
    // A list made later reads the options as it is made.
    for (CComListCtrl* list : madeLists())
        list->OnAppOptionsChanged(what);
}

// Offers the command in turn to a name editor, the find bar, the count pane, the web page and at
// last the pane's own command target. The first to take it ends the search; FALSE tells the caller
// that nobody here did.
BOOL CTabView74::RouteCommand(UINT id, int code, void* extra)
{
    if (m_shownTab < TabDocuments || m_shownTab > TabWeb)
        return FALSE;
    // The casts below turn a null pane into null, so a tab without a pane simply takes no command
    // but the count.
    QWidget* pane = m_pane[size_t(slot(m_shownTab))];
    // A name being edited in a list takes Cut, Copy and Paste before the list's rows do.
    if (auto* list = dynamic_cast<CComListCtrl*>(pane); list && list->EditorCmdMsg(id, code, extra))
        return TRUE;
    // Every list of the view has the find bar.
    if (auto* list = dynamic_cast<CComListCtrl*>(pane); list && id == ID_EDIT_FIND) {
        // `extra` is used as a CCmdUI only under the update code, so the code has to be tested
        // before the cast.
        if (code == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(extra)->Enable(TRUE);
        else if (code == CN_COMMAND)
            list->OpenFindBar();
        return TRUE;
    }
    // The status bar's count pane tells the shown list's rows (or the pane's own count).
    if (id == ID_INDICATOR_COUNT && code == CN_UPDATE_COMMAND_UI) {
        QString text;
        if (auto* list = dynamic_cast<CComListCtrl*>(pane))
            text = list->CountText();
        else if (auto* own = dynamic_cast<CTabViewPane*>(pane))
            text = own->CountText();
        // A pane that keeps no count sets an empty text, which wipes the number of the tab shown
        // before.
        static_cast<CCmdUI*>(extra)->SetText(text);
        return TRUE;
    }
    // The web tab's "Refresh" loads its page again.
    if (auto* web = dynamic_cast<CTabWebPane*>(pane); web && id == ID_REFRESH) {
        if (code == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(extra)->Enable(web->HasLoaded());
        else if (code == CN_COMMAND && web->HasLoaded())
            web->View()->Trigger(IWebBrowser::Action::Reload);
        return TRUE;
    }
    // A pane that is a command target itself gets the command directly; only otherwise is a
    // CTabViewPane asked to name one.
    auto* target = dynamic_cast<CCmdTarget*>(pane);
    if (auto* own = dynamic_cast<CTabViewPane*>(pane); !target && own)
        target = own->CommandTarget();
    return target && target->OnCmdMsg(id, code, extra);
}

void CTabView74::OnUpdate(long hint, const CUpdateHint* data)
{
    // What a pane made later starts from: the journal and the price grid keep the last selection
    // until the book closes; the lists empty themselves while the selection is changing as well.
    if (hint == HINT_SELECTION && data) {
        // A copy is kept, because makePane() and adjustBars() need the selection long after this
        // hint has been handled.
        m_selection = *data;
        m_listsCleared = false;
    } else if (hint == HINT_DATABASE_CLOSED) {
        // Without a selection makePane() has nothing to replay, and adjustBars() leaves the
        // buttons as they are.
        m_selection.reset();
    } else if (hint == HINT_SELECTION_CHANGING) {
        m_listsCleared = true;
    }
    // The panes made while this hint is handled start from it already.
    std::vector<CTabViewPane*> panes;
    // Collected before the switch and used after it: chooseTabs() may make one of these panes,
    // which would otherwise take the same selection twice.
    for (int id : {int(TabJournal), int(TabPrice)})
        if (auto* pane = dynamic_cast<CTabViewPane*>(m_pane[size_t(slot(id))]))
            panes.push_back(pane);
    // The existing lists hear the hint before the tabs change. A list made by chooseTabs()
    // afterwards gets the selection from makePane() instead.
    for (CComListCtrl* list : madeLists())
        list->OnViewNotify(hint, data);
    switch (hint) {
    case HINT_SELECTION:
        if (data)
            chooseTabs(*data);
        break;
    case HINT_KIND_SWITCHED: adjustBars(); break;
    // Without data the mask stays the same and the tabs are only built anew.
    case HINT_TABS_MASK: rebuild(data ? DWORD(data->value) : m_tabsMask); break;
    case HINT_DATABASE_CLOSED: SelectTab(TabDocuments); break;
    default: break;
    }
    // The journal and the price grid come last, when the tabs and the shown pane already fit the
    // selection.
    for (CTabViewPane* pane : panes)
        pane->OnViewUpdate(hint, data);
}
