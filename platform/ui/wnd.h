#pragma once
// CWnd: the window side of the message protocol. A CWnd is attached to a Qt widget (its handle);
// SendMessage runs the object's WindowProc at once, PostMessage queues the message through the Qt
// event queue. Qt events that the system cares about (resize, activation, focus, destruction)
// arrive as the corresponding window messages.
//
// Each window object has one owner. A temporary object (FromHandle of a widget without a
// permanent one) belongs to the protocol and goes with its widget. A permanent object belongs to
// whoever made it (a member, a unique_ptr, a document template) unless it is handed to its widget
// with DeleteWithWidget: then it goes when the widget is destroyed, and nobody deletes it by hand.

#include "platform/ui/cmdtarget.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

class QWidget;
class CWndHook;

// Counts a window object in the tally of the context it was made in, while it lives (see
// AfxLiveWindowObjects); the count goes down in that tally even when another context is current.
class CWndTally {
public:
    CWndTally();
    CWndTally(const CWndTally&);
    CWndTally& operator=(const CWndTally&) { return *this; }
    ~CWndTally();

private:
    std::shared_ptr<std::atomic<long>> m_live;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // The permanent object attached to a widget, or a temporary one made for it (kept until the
    // widget dies). Null for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Hands this object to its widget: it is deleted when the widget is destroyed (after its
    // handle is cleared). For windows that close themselves, whose owner is their widget alone.
    void DeleteWithWidget();
    HWND GetSafeHwnd() const { return m_hWnd; }
    QWidget* widget() const { return m_hWnd; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends the message to every descendant window, all levels.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL DestroyWindow();

    // Control ids and children.
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    CWnd* GetDlgItem(int nID) const;
    QWidget* GetDlgItemWidget(int nID) const;
    CWnd* GetParent() const;
    // The window class the platform would give this control: "EDIT", "BUTTON", "STATIC",
    // "COMBOBOX", "LISTBOX", "SysListView32", "SysTreeView32", "SysTabControl32" or "#32770".
    QString GetClassName() const;

    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    void SetDlgItemText(int nID, const QString& text);
    QString GetDlgItemText(int nID) const;
    void SetFont(const QFont& font, BOOL bRedraw = TRUE);
    QFont GetFont() const;

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void SetFocus();
    void BringWindowToTop();
    void Invalidate(BOOL bErase = TRUE);

    // Rectangles as the platform gives them: the window rectangle in screen coordinates
    // (frame included for top-level windows), the client rectangle from (0, 0).
    void GetWindowRect(QRect& rect) const;
    void GetClientRect(QRect& rect) const;
    void ScreenToClient(QRect& rect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const QRect& rect, BOOL bRepaint = TRUE);

protected:
    // Handlers of the standard messages, called when the class's tables have no entry.
    virtual void OnSize(UINT nType, int cx, int cy) {}
    virtual void OnDestroy() {}
    virtual void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {}
    virtual void OnSetFocus(CWnd* pOldWnd) {}
    virtual void OnClose();

    // Hooks into Qt's events before the default handling; true stops the event.
    friend class CWndHook;
    virtual bool PreQtEvent(class QEvent* event) { return false; }

private:
    CWndHook* m_hook = nullptr;
    QMetaObject::Connection m_destroyConnection;
    bool m_temporary = false;
    bool m_deleteWithWidget = false;
    CWndTally m_tally;
};

// Free forms of the protocol.
BOOL IsWindow(HWND hWnd);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers every message posted so far (the class library's pump of pending messages).
void AfxPumpPostedMessages();

// Marks a widget as known to the protocol so that IsWindow answers for it while it lives.
void AfxRegisterWindow(QWidget* w);

// Installs `filter` on `watched` (the application object or a widget) and keeps it in the current
// context's count of event filters while it is in place: until AfxRemoveEventFilter (in the same
// context), or until either object is destroyed. The program's code installs and removes its filters through these.
void AfxInstallEventFilter(QObject* watched, QObject* filter);
void AfxRemoveEventFilter(QObject* watched, QObject* filter);

// For tests that look for leaks (a book opened and closed many times): the window objects made
// in the current context that are alive, with a widget or without one, and the event filters
// installed in it that are still in place.
long AfxLiveWindowObjects();
size_t AfxInstalledEventFilters();
