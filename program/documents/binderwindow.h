#pragma once
// The binder window: a floating tool window that lists the documents of one binder. Documents
// dragged onto it from any document list are filed in the binder (its add right checked); it
// takes documents out of the binder (its remove right checked). The main window makes it once
// and switches it between binders; closing hides it.

#include "platform/ui/wnd.h"
#include "program/documents/doclistctrl.h"
#include "platform/core/contextwindow.h"

#include <QWidget>

class QAction;
class QToolBar;

enum : UINT {
    ID_BINDER_WINDOW_PIN = 30150,
    ID_BINDER_WINDOW_REMOVE = 31053,
    IDS_BINDER_WINDOW = 23191,
    IDS_CONFIRM_UNFILE = 28520,
    IDS_BINDER_WINDOW_HELP = 48201,
    IDR_LIST_STYLE_MENU = 806, // sub-menu 0: the lists' view styles
};

// The list of the binder window: a document list whose documents are not dragged out.
class CBinderListCtrl : public CDocListCtrl {
public:
    explicit CBinderListCtrl(QWidget* parent);
    void Reload() override;
    long m_binder = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Delete (the key and the command) takes the selected documents out of the shown binder: in
    // a binder window it never sends them to the recycle bin.
    void OnRemoveFromBinder();
    void OnUpdateRemove(CCmdUI* ui);
};

class CBinderWindow : public QWidget, public CWnd {
public:
    // The one window, made on first use under the main window.
    static CBinderWindow* CreateWindowFrame();
    static CBinderWindow* Instance();

    void ShowBinder(long binder);
    long ShownBinder() const { return m_binder; }
    CBinderListCtrl* List() const { return m_list; }
    // Documents of a list dropped on the window: filed in the shown binder, then listed.
    bool DropDocuments(CDocListCtrl* source);
    void OnRemove();
    void OnPin();
    bool IsOnTop() const { return m_onTop; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit CBinderWindow(QWidget* parent);
    void addStyleButton(QToolBar* bar);
    ~CBinderWindow() override;

    CBinderListCtrl* m_list = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_remove = nullptr; // enabled while documents are selected
    long m_binder = 0;
    bool m_onTop = false;
    ContextWindow<CBinderWindow> m_named;
};
