#pragma once
// CSheetFrame: the window of one book: its view above a tab row of the pages, and the bars of
// both modes: in run mode the run tool bar with the zoom; in edit mode (the designer) the edit
// zoom bar, the formula bar and the edit tool bar, with the designer's menu. It runs the page tab
// commands, hands the formula bar's notifications to the view and script popup menus' choices
// to the book. Closing it asks the book (the script's CanClose and the save question) first.

#include "platform/ui/docview.h"

#include <map>
#include <memory>

class CSheetDoc;
class CSheetView;
class QComboBox;
class QLabel;
class QTabBar;
class QToolBar;
class CFormulaBar;

class CSheetFrame : public CFrameWnd {
public:
    CSheetFrame();
    ~CSheetFrame() override;

    // Makes the window and its view for the book (the book keeps the frame through its view).
    bool Create(CSheetDoc* doc, QWidget* parent);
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
    // The bars of run mode or of edit mode.
    void SetModeLayout(bool edit);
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
    // Width of the tab row: at least 40 pixels, at most the window's width less 40.
    void SetTabAreaWidth(int width);

    // Called when the window is asked to close and the book agreed.
    std::function<void(CSheetDoc*)> onClosed;

protected:
    bool PreQtEvent(QEvent* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSheetDoc* m_doc = nullptr;
    std::unique_ptr<CSheetView> m_view;
    QTabBar* m_tabs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_zoom = nullptr;
    QComboBox* m_editZoom = nullptr;
    QToolBar* m_editZoomBar = nullptr;
    QToolBar* m_editBar = nullptr;
    CFormulaBar* m_formulaBar = nullptr;
    UINT m_menuId = 0;
    const std::map<long, int>* m_popupDisabled = nullptr;   // while a script's popup is open
    void LoadModeMenu(UINT id);
    QComboBox* AddZoom(QToolBar* bar);
    QToolBar* BarOf(UINT id) const;
    QLabel* m_cellLabel = nullptr;
    std::vector<int> m_tabPages;   // page index of each tab
    bool m_refreshing = false;
};
