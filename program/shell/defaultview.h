#pragma once
// CDefaultView: the main window's client area. It holds the three layouts as pages: the empty
// layout (no database), the web layout's place and the work layout: the view bar with the
// element kinds the user may see, and a simple element tree of the chosen kind. The full element
// tree, lists and tabbed view take this place when they are built.

#include "platform/ui/docview.h"

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The panes of the web and work layouts when the program installs them (the element tree, the
// caption, the view bar, the tabbed view and the start page); without them the view shows the
// simple pages below.
class CWorkPage {
public:
    virtual ~CWorkPage() = default;
    virtual QWidget* WorkWidget() = 0;
    virtual QWidget* WebWidget() = 0;
    virtual void ShowLayout(int layout) = 0;
    virtual void ShowElementView(UINT command, const QString& caption) = 0;
    virtual void OnUpdate(LPARAM hint) = 0;
    virtual int TreeWidth() const = 0;
    // The place the tree shows as a link text ("Main!agent=7"); empty when nothing is selected.
    virtual QString CurrentLocation() const = 0;
    // The hyperlink requests of message WM_ZEM_HYPERLINK, wParam 1-5.
    virtual LRESULT Hyperlink(WPARAM wParam, LPARAM lParam) = 0;
    // The messages broadcast to every window: documents changed (WM_ZEM_DOCSCHANGED), settings changed
    // (WM_ZEM_SETTINGCHANGE), an element renamed or changed (WM_ZEM_ELEMCHANGED).
    virtual void OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Commands (and their updates) reach the panes before the view's own routing.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra) { return FALSE; }
};

class CDefaultView : public CView {
public:
    using WorkPageFactory = std::function<std::unique_ptr<CWorkPage>(QWidget* parent)>;
    // The work page, made by the area that builds it (in the context; without it: none).
    static WorkPageFactory& WorkPageFactoryHook();
    CWorkPage* WorkPage() const { return m_page.get(); }

    void OnUpdate(CView* pSender, LPARAM lHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // Shows the page of a layout (0 empty, 1 web, 2 work).
    void ShowLayout(int layout);
    // Shows the elements of a view command with its caption.
    void ShowElementView(UINT command, const QString& caption);
    // The width of the tree column, 0 when it is not shown.
    int TreeWidth() const;
    long SelectedElement() const;
    QTreeWidget* Tree() const { return m_tree; }
    QListWidget* ViewBar() const { return m_viewBar; }

protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateViewWidget(QWidget* parent) override;
    LRESULT OnDocumentsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnElementChanged(WPARAM wParam, LPARAM lParam);

private:
    void fillViewBar();
    void fillLevel(QTreeWidgetItem* parent);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_emptyHint = nullptr;
    QSplitter* m_split = nullptr;
    QListWidget* m_viewBar = nullptr;
    QLabel* m_caption = nullptr;
    QTreeWidget* m_tree = nullptr;
    UINT m_command = 0;
    std::unique_ptr<CWorkPage> m_page;
};
