#pragma once
// CMainFrame: the program's main window. It shows one of three layouts (empty, web, work),
// carries the tool bars and the status bar with its panes, runs the idle guard and the scripts'
// timer, and answers the window messages that the other libraries send to the main window.

#include "base/controls/flatbars.h"
#include "base/ui/menumanager.h"
#include "base/ui/singleframe.h"
#include "platform/core/contextwindow.h"

#include <QPointer>

#include <memory>

class CHLinkWindow;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class CDefaultView;
class CDynamicHelpBar;
class CBrowserSheet;
class CPropertyPage;
class CPropertyPane;
class CIntranetPages;

// What another library asks the main window to choose with message 0x4AA: the element's id (in:
// the one to show chosen, out: the choice), flags (4: an entity's id is preselected) and, for an
// account chosen, its code and name.
struct ELEMENT_SELECT_REQUEST {
    long ID = 0;
    DWORD Flags = 0;
    QString Code;
    QString Name;
};

// What another library asks of the main window with message 0x4B5 (wParam the element's kind):
// Operation 1 makes a page of the element's parameters, 2 a page of its facts, 3 deletes the
// page handed back (the record is then cleared); the element's qualifier and id and the caption
// the page shows; the page made (the caller adds it to its sheet).
struct ELEMENT_PAGE_REQUEST {
    LONG Operation = 0;
    LONG Qualifier = 0;
    LONG ID = 0;
    QString Caption;
    CPropertyPage* Page = nullptr;
};

class CMainFrame : public CSingleFrameWnd {
public:
    enum Layout { LayoutEmpty = 0, LayoutWeb = 1, LayoutWork = 2 };

    CMainFrame();
    ~CMainFrame() override;

    Layout GetLayoutMode() const { return m_layout; }
    // Switches to a layout (a request for the one shown does nothing).
    void SwitchLayout(Layout layout);
    UINT GetCurrentView() const { return m_currentView; }
    // The id of the element selected in the main tree; 0 without a selection or a tree.
    long GetSelectedElement() const;
    DWORD GetIdleLimit() const { return m_idleLimit; }
    bool IsIdleGuardOn() const { return m_idleTimer != nullptr; }
    // The intranet's pages (message WM_ZEM_INTRANET), built on workers of their own.
    CIntranetPages& IntranetPages() { return *m_intranet; }
    bool IsScriptTimerOn() const;

    void RestorePlacementAndShow();
    void SavePlacement();
    // The bars the user hid (bits: 1 main, 2 start, 4 web tool bar) and where the bars stand,
    // kept in the profile from one run to the next.
    DWORD GetHiddenBars() const { return m_hiddenBars; }
    void SaveBarState();
    void ShowProjectButton();
    void ShowActionsButton(bool show);
    // The gear button's menu: the book's menu actions, then the add-ins' actions; false when it
    // has no items.
    bool FillActionsMenu(class QMenu* menu);
    void UpdateCompanyLink();
    bool SetScriptTimer(UINT milliseconds);
    void RefreshMenu();
    void UpdateStatusPanes();
    // The idle guard's tick (public for tests): adds 5 seconds and exits past the limit.
    void OnIdleTick();
    // The duration text of the idle message: "1 ч. 30 мин. 30 сек."
    static QString FormatIdleLimit(DWORD seconds);
    // After the usual routing, the commands that areas above the shell registered.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

    // The pop-up menu of a drop-down button of the frame's bars (806 or 808), brought up to
    // date; false for a button without one.
    bool FillDropDownMenu(UINT command, QMenu* menu);
    // The work period's menu (807) at the status pane's lower right corner.
    void ShowPeriodMenu();
    // The dynamic-help bar (docked right, hidden at first), made on first use; its browser is
    // the costly part of the window, so a book whose Panels leave it off never makes it.
    CDynamicHelpBar* HelpBar();
    bool IsHelpBarVisible() const;
    // The object browser while it exists (command 33258 makes it).
    CBrowserSheet* ObjectBrowser() const { return m_browser; }
    // The property pane while it exists (command 33257 makes it): docked at the right of the
    // window or floating, it shows the properties of the active view's object.
    CPropertyPane* PropertyPane() const { return m_propertyPane; }
    bool IsPropertyPaneVisible() const;

    CFlatToolBar m_mainToolBar, m_startToolBar, m_webToolBar;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_startBar = nullptr;
    QToolBar* m_webBar = nullptr;
    // The own company's link at the bar's right end: a click asks for the company (30855).
    CHLinkWindow* m_companyLink = nullptr;
    QAction* m_companyLinkPlace = nullptr; // its place on the bar, hidden with one own company
    QLabel* m_paneDatabase = nullptr;
    QLabel* m_paneCount = nullptr;
    QLabel* m_paneReadOnly = nullptr;
    QLabel* m_panePeriod = nullptr;
    // The menus' command images, taken from the tool bars.
    CMenuManager m_menuImages;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCreateFrame() override;
    bool PreQtEvent(QEvent* event) override;

    LRESULT OnShowView(WPARAM, LPARAM);
    LRESULT OnViewMenu(WPARAM, LPARAM);
    LRESULT OnFloatState(WPARAM, LPARAM);
    LRESULT OnGetPeriod(WPARAM, LPARAM);
    LRESULT OnSettingChange(WPARAM, LPARAM);
    LRESULT OnNoAction(WPARAM, LPARAM) { return 0; }
    LRESULT OnGetObject(WPARAM, LPARAM);
    LRESULT OnLoadCache(WPARAM, LPARAM);
    LRESULT OnElementText(WPARAM, LPARAM);
    LRESULT OnHyperlink(WPARAM, LPARAM);
    LRESULT OnIntranet(WPARAM, LPARAM);
    LRESULT OnMainRequest(WPARAM, LPARAM);
    LRESULT OnStdReport(WPARAM, LPARAM);
    LRESULT OnRestart(WPARAM, LPARAM);
    LRESULT OnAccountVisible(WPARAM, LPARAM);
    LRESULT OnAccountList(WPARAM, LPARAM);
    LRESULT OnScriptSaveKeyed(WPARAM, LPARAM);
    LRESULT OnCurrentOperation(WPARAM, LPARAM);
    LRESULT OnSelectElement(WPARAM, LPARAM);
    LRESULT OnElementPage(WPARAM, LPARAM);

    void OnViewCommand(UINT id);
    void OnUpdateViewCommand(CCmdUI* pCmdUI);
    void OnWebLayout();
    void OnCloseFloating();
    void OnMenuActions();
    void OnAddInAction(UINT id);
    void OnToggleBar(UINT id);
    void OnUpdateToggleBar(CCmdUI* pCmdUI);
    void OnShowHelpBar();
    void OnObjectBrowser();
    void OnPropertyPane();
    void OnUpdatePropertyPane(CCmdUI* pCmdUI);

private:
    QToolBar* createBar(CFlatToolBar& bar, UINT id, UINT resource, DWORD hiddenBit);
    void loadBarState();
    // The layout's tool bars: each it wants is shown unless the user hid it.
    void showBars(bool main, bool start, bool web);
    void setUserHidden(DWORD bit, bool hidden);
    // A pop-up about to open: command states, then images.
    void initPopup(QMenu* menu);
    void showHelpBar(bool show);
    void startIdleGuard();
    void handleClose(QEvent* event);
    CDefaultView* defaultView() const;

    Layout m_layout = LayoutEmpty;
    UINT m_currentView = 0;
    DWORD m_idleLimit = 3600;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_scriptTimer = nullptr;
    UINT m_menuId = 0;
    bool m_closing = false;
    DWORD m_hiddenBars = 0;
    std::unique_ptr<CIntranetPages> m_intranet;
    std::unique_ptr<CDynamicHelpBar> m_helpBar;
    CBrowserSheet* m_browser = nullptr;
    CPropertyPane* m_propertyPane = nullptr;
    ContextWindow<CMainFrame> m_named;
};

CMainFrame* extGetMainFrame();
