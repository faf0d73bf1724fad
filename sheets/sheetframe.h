#pragma once
// CSheetFrame: the window of one book: its view above a tab row of the visible pages, a run-time
// tool bar with the zoom and a status bar with the current cell. Closing it asks the book (the
// script's CanClose and the save question) first.

#include "platform/ui/docview.h"

#include <memory>

class CSheetDoc;
class CSheetView;
class QComboBox;
class QLabel;
class QTabBar;
class QToolBar;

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
    // Width of the tab row: at least 40 pixels, at most the window's width less 40.
    void SetTabAreaWidth(int width);

    // Called when the window is asked to close and the book agreed.
    std::function<void(CSheetDoc*)> onClosed;

protected:
    bool PreQtEvent(QEvent* event) override;

private:
    CSheetDoc* m_doc = nullptr;
    std::unique_ptr<CSheetView> m_view;
    QTabBar* m_tabs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_zoom = nullptr;
    QLabel* m_cellLabel = nullptr;
    std::vector<int> m_tabPages;   // page index of each tab
    bool m_refreshing = false;
};
