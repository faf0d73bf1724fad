#pragma once
// The panes of the main window's web and work layouts put together: the caption above, the
// element tree with the view bar under it on the left, the tabbed view on the right, and the
// start page. The work page passes the work area's hints between them, keeps the hyperlink
// history, and installs itself into the main window's view (InstallWorkViews).

#include "program/shell/defaultview.h"
#include "program/workview/hyperlinks.h"
#include "program/workview/updatehint.h"

#include <functional>
#include <memory>

class CCaptionView;
class CComTreeView;
class CStartPageView;
class CTabView74;
class CToolbarView;
class CWorkareaBridge;
class QSplitter;

class CWorkViewPage : public CWorkPage {
public:
    explicit CWorkViewPage(QWidget* parent);
    ~CWorkViewPage() override;

    QWidget* WorkWidget() override { return m_work; }
    QWidget* WebWidget() override;
    void ShowLayout(int layout) override;
    void ShowElementView(UINT command, const QString& caption) override;
    void OnUpdate(LPARAM hint) override;
    int TreeWidth() const override;
    QString CurrentLocation() const override;
    LRESULT Hyperlink(WPARAM wParam, LPARAM lParam) override;
    void OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

    // Hands a hint to every pane.
    void Update(long hint, const CUpdateHint* data);
    // Shows the tree pane or hides it (the tabbed view then takes its place).
    void ShowTreePane(bool show);
    bool IsTreePaneShown() const;

    CComTreeView* Tree() const { return m_tree; }
    CCaptionView* Caption() const { return m_caption; }
    CTabView74* Tabs() const { return m_tabs; }
    CToolbarView* ViewBar() const { return m_viewBar; }
    CStartPageView* StartPage() const { return m_startPage; }
    CHyperlinks& Links() { return m_links; }

private:
    void loadStartPage(bool open, const std::function<QString(const QString&)>& find);
    void showPlace(long kind, long id);
    void switchView(UINT command);
    // Command 57680: the focus moves on from the tree to the shown tab's pane, and back.
    void nextPane();

    QWidget* m_parent = nullptr;
    QWidget* m_work = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_left = nullptr;
    CCaptionView* m_caption = nullptr;
    CComTreeView* m_tree = nullptr;
    CToolbarView* m_viewBar = nullptr;
    CTabView74* m_tabs = nullptr;
    CStartPageView* m_startPage = nullptr;
    CWorkareaBridge* m_bridge = nullptr;
    CHyperlinks m_links;
};

// Makes the main window's view build these panes (call before the main window is created).
void InstallWorkViews();
