#pragma once
// CTabView74: the tabbed work view to the right of the tree. Its tabs show the documents, the
// journal, the reports, the attached files, the price list and a web page of the element
// selected in the tree; which of them exist follows the work area's Tabs mask and the selection.
// Each tab has a tool bar of its own above its pane. A pane and its tool bar are made when the
// tab is first shown or the pane first asked for, not with the view: the first screen shows one
// tab, and the other panes (lists that load rows, the journal, the price grid, the browser) would
// only slow it down. A pane made later starts at the selection the view last announced.

#include "program/workview/updatehint.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The commands of the tabs' tool bars; the pane of the shown tab handles them (the documents,
// reports and attached-files lists, the journal). The recycle bin's documents and journal share
// one restore command.
enum : UINT {
    ID_DOC_NEW = 30974,
    ID_DOC_DELETE = 30996,
    ID_TRASH_RESTORE = 31046,
    ID_REP_NEW = 30976,
    ID_REP_DELETE = 31033,
    ID_ATTACH_ADD = 30971,
    ID_ATTACH_DELETE = 31024,
    ID_JRN_NEW = 30939,
    ID_JRN_DELETE = 30977,
};

class CCmdTarget;
class CComListCtrl;
class CTabWebPane;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QAction;

// A tab's pane that follows the view's hints (the journal).
class CTabViewPane {
public:
    virtual ~CTabViewPane() = default;
    virtual void OnViewUpdate(long hint, const CUpdateHint* data) = 0;
    // Where the view's commands go while the pane is shown; none by default.
    virtual CCmdTarget* CommandTarget() { return nullptr; }
    // What the status bar's count pane says while the pane is shown; empty says nothing.
    virtual QString CountText() const { return QString(); }
};

// Makes the journal tab's pane; the journal area sets it at start-up, before a view is built.
// Unset: the tab shows an empty pane.
std::function<QWidget*(QWidget* parent)>& extJournalPaneFactory();
// Makes the price tab's pane likewise (the items area sets it).
std::function<QWidget*(QWidget* parent)>& extPricePaneFactory();

// The lists of the documents, reports and attached-files tabs come from the areas that know their
// rows (set once at start-up); without a factory the tab shows an empty list of its columns.
struct CTabListFactories {
    std::function<CComListCtrl*(QWidget*parent)> documents, reports, files;
};
CTabListFactories& extTabListFactories();

class CTabView74 : public QWidget {
public:
    enum TabId { TabDocuments = 22, TabJournal = 23, TabReports = 24, TabFiles = 25, TabPrice = 26, TabWeb = 27 };
    // The bits of the wanted set of tabs.
    enum : unsigned { SetWeb = 1, SetDocuments = 2, SetJournal = 4, SetReports = 8, SetFiles = 0x10, SetPrice = 0x20 };

    explicit CTabView74(QWidget* parent = nullptr);
    ~CTabView74() override;

    // The web address a script gives for an element (kind, id); empty: no web tab.
    std::function<QString(long kind, long id)> webAddress;
    // Whether the user may see the price list (database area 3, right 0x10).
    std::function<bool()> priceAllowed;
    // Resolves a file name through the name redirection; empty when not found.
    std::function<QString(const QString&)> findFile;
    // Hides or shows the view's place (a Tabs mask of 0 hides it).
    std::function<void(bool empty)> onEmpty;

    void OnUpdate(long hint, const CUpdateHint* data);
    // The list options changed (message WM_ZEM_SETTINGCHANGE, wParam 2).
    void OnOptionsChanged(long what);
    // Offers a command (or its update) to the pane of the shown tab.
    BOOL RouteCommand(UINT id, int code, void* extra);

    // The ids of the tabs shown, in order, and the selected one (-1 none).
    std::vector<int> TabIds() const;
    int ShownTab() const { return m_shownTab; }
    unsigned ShownSet() const { return m_shownSet; }
    bool IsTrashView() const { return m_trashView; }
    // The tool bar of the shown tab (IDR_DOCUMENTS_TAB_BAR ...).
    UINT ShownToolBar() const { return m_shownBar; }
    void SelectTab(int id);
    // The button of the command on the shown tab's bar (null when it has none), and its action.
    class QToolButton* Button(UINT command) const;
    QAction* ButtonAction(UINT command) const;
    // Fills the drop-down menu of a button for the selection; false when it has none there.
    bool FillDropDown(UINT command, class QMenu* menu);
    // Puts another window in a tab's place (the journal, the price grid ...).
    void SetPane(int id, QWidget* pane);
    // A tab's pane, made on the first call.
    QWidget* Pane(int id);
    // Whether a tab's pane has been made (it is made on first use).
    bool HasPane(int id) const;
    CComListCtrl* DocumentList() { return makePane(TabDocuments), m_documents; }
    CComListCtrl* ReportList() { return makePane(TabReports), m_reports; }
    CComListCtrl* FileList() { return makePane(TabFiles), m_files; }
    CTabWebPane* WebPane() { return makePane(TabWeb), m_web; }

private:
    void rebuild(DWORD tabs);
    void chooseTabs(const CUpdateHint& hint);
    void insertTab(int id);
    void showPane(int id);
    void showToolBar(UINT id);
    QToolBar* toolBar(UINT id) const;
    QToolBar* shownBar() const;
    // Gives a button of the bar its drop-down arrow (with the menu that fills itself) or takes it away.
    void setArrow(QToolBar* bar, UINT command, bool on);
    // The buttons of the shown tab's bar as the selection wants them.
    void adjustBars();
    QWidget* makePane(int id);
    // The lists made so far.
    std::vector<CComListCtrl*> madeLists() const;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_panes = nullptr;
    QStackedWidget* m_bars = nullptr;
    std::array<QWidget*, 6> m_pane{}; // null until made
    std::array<QToolBar*, 8> m_toolbars{};
    CComListCtrl* m_documents = nullptr;
    CComListCtrl* m_reports = nullptr;
    CComListCtrl* m_files = nullptr;
    CTabWebPane* m_web = nullptr;
    DWORD m_tabsMask = 0xFFFFFFFF;
    unsigned m_shownSet = 0;
    int m_shownTab = -1;
    UINT m_shownBar = 0;
    bool m_trashView = false;
    bool m_rebuilding = false;
    // The last selection announced, for the panes made after it (none after a close).
    std::optional<CUpdateHint> m_selection;
    bool m_listsCleared = false; // the selection is changing: the lists stand empty
};
