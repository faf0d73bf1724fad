#pragma once
// CSheetFrame: the window of one book: its view above a tab row of the pages, and the bars of
// both modes: in run mode the run tool bar with the zoom and the book's user buttons; in edit
// mode (the designer) the edit zoom bar, the format bar with its colour drop-downs, the formula
// bar and the edit tool bar, with the designer's menu; a help bar docks at the right. It runs the page tab
// commands, hands the formula bar's notifications to the view and script popup menus' choices
// to the book. Closing it asks the book (the script's CanClose and the save question) first.

#include "base/controls/zoombars.h"
#include "platform/ui/docview.h"

#include <map>
#include <memory>

class CLockKeyPanes;
class CSheetDoc;
class CSheetView;
class QLabel;
class QTabBar;
class QToolBar;
class CFormulaBar;
class CSheetHelpBar;

class CSheetFrame : public CFrameWnd {
public:
    CSheetFrame();
    ~CSheetFrame() override;

    // Makes the window and its view for the book (the book keeps the frame through its view); the
    // view is of `viewClass`, a class derived from CSheetView, or a CSheetView for none.
    bool Create(CSheetDoc* doc, QWidget* parent, const CRuntimeClass* viewClass = nullptr);
    CSheetView* View() const { return m_view.get(); }
    CSheetDoc* Document() const { return m_doc; }

    void RefreshTabs();
    void UpdateLayout();
    void UpdateTitle();
    void UpdateStatus();
    bool IsToolbarVisible() const;
    void ShowToolbar(bool on);
    bool IsStatusBarVisible() const;
    void ShowStatusBar(bool on);
    void SetTopmost(bool on);
    // Shows the run tool bar's save button, hidden until a script asks for it.
    void ShowSaveButton();
    // The bars of run mode or of edit mode.
    void SetModeLayout(bool edit);
    // The user button bar in place of the format bar while its buttons are designed.
    void SetButtonDesignLayout(bool design);
    CFormatBar& FormatBar() { return m_formatBar; }
    QToolBar* UserBar() const { return m_userBar; }
    // Shows the book's user buttons again (after a change of the bar).
    void RefreshUserBar();
    // The drop-down of a colour button of the format bar: the picker opens at the button.
    void OnColourDropDown(UINT cmd);
    // A colour chosen for one of the three buttons: kept as the user's current colour and
    // applied through the button's command.
    void OnColourPicked(UINT cmd, COLORREF colour);
    // The drop-down part of a user button: its menu, or the script is asked.
    void OnUserButtonDropDown(UINT command);
    // The pages dialog of the tab row.
    void SetupPages();
    // The help bar (made when first shown).
    bool IsHelpBarVisible() const;
    void ShowHelpBar(bool show);
    void HideHelpBar() { ShowHelpBar(false); }
    // The help bar, made (hidden) when first asked for; null when it cannot be made.
    CSheetHelpBar* HelpBar();
    // The help bar's assistant for scripts, with a reference for the caller.
    IDispatch* GetAssistant();
    CFormulaBar* FormulaBar() const { return m_formulaBar; }
    QToolBar* RunBar() const { return m_toolBar; }
    QToolBar* EditZoomBar() const { return m_editZoomBar; }
    QToolBar* EditBar() const { return m_editBar; }
    QTabBar* Tabs() const { return m_tabs; }
    // Page tabs: the visible ones, and the commands over the current one.
    int VisibleTabCount() const;
    void AddPage();
    void RemoveCurrentPage();
    void HideCurrentPage();
    void RenameCurrentPage();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    const std::vector<ACCEL>* GetDefaultAccelerator() override;
    // A click into the period pane (buttons 1 left, 2 right): the book's hooks.
    void OnPeriodPaneClick(int buttons);
    // The text of status pane 52205 (the selection's sum) or 52202 (the period).
    QString PaneText(UINT indicator) const;
    // Width of the tab row: at least 40 pixels, at most the window's width less 40.
    void SetTabAreaWidth(int width);

    // Called when the window is asked to close and the book agreed.
    std::function<void(CSheetDoc*)> onClosed;

protected:
    // An activated book's window is the program's active window: the property pane and the
    // menus' images follow its view.
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
    bool PreQtEvent(QEvent* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSheetDoc* m_doc = nullptr;
    std::unique_ptr<CSheetView> m_view;
    QTabBar* m_tabs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_editZoomBar = nullptr;
    CZoomBar m_runZoom; // the run tool bar, m_toolBar
    CZoomBar m_editZoom; // the edit zoom bar, m_editZoomBar
    QToolBar* m_editBar = nullptr;
    CFormulaBar* m_formulaBar = nullptr;
    UINT m_menuId = 0;
    const std::map<long, int>* m_popupDisabled = nullptr; // while a script's popup is open
    void LoadModeMenu(UINT id);
    QToolBar* CreateZoomBar(CZoomBar& bar, UINT id, UINT resource);
    // The zoom bars ask for the view's zoom and apply the one chosen.
    LRESULT OnZoomNotify(NMZOOM& nm);
    QToolBar* BarOf(UINT id) const;
    QLabel* m_cellLabel = nullptr;
    QLabel* m_sumLabel = nullptr;
    QLabel* m_periodLabel = nullptr;
    CLockKeyPanes* m_lockKeys = nullptr; // Caps Lock and Num Lock, between the sum and the period
    CFormatBar m_formatBar;
    QToolBar* m_userBar = nullptr;
    std::unique_ptr<CSheetHelpBar> m_helpBar;
    bool m_bDesignLayout = false;
    CCharFormat m_barFormat; // the current cell's font, as the format bar asks for it
    void CreateFormatBar();
    void CreateUserBar();
    bool RunUserBarShown() const;
    void OnUserButtonProperties();
    std::vector<int> m_tabPages; // page index of each tab
    bool m_refreshing = false;
};
