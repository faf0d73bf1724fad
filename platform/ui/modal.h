#pragma once
// The process-wide modal enable bracket, message boxes and the wait cursor.
//
// Every modal loop disables all registered top-level windows before it runs and enables them
// after; each window keeps a 16-bit nesting count so that brackets nest.

#include "platform/ui/wintypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class CEnableMap {
public:
    // A window takes part with count 0 from its creation until its destruction.
    void Add(HWND hWnd);
    void Remove(HWND hWnd);
    bool Contains(HWND hWnd) const { return m_counts.count(hWnd) != 0; }
    WORD Count(HWND hWnd) const;
    // 0 disables (count + 1, disabled when it becomes 1); non-zero enables (count - 1, enabled
    // when it becomes 0). A count of 0 is never wrapped below zero by an unmatched enable.
    void EnableAll(int bEnable);

private:
    std::map<HWND, WORD> m_counts;
};

// The one enable map of the process.
CEnableMap& AfxGetEnableMap();

// Runs EnableAll(0) now and EnableAll(1) when it goes out of scope.
// The widget that had the keyboard before has it again after: disabling its window took the focus
// away, and nothing else gives it back (a window manager may not even re-activate the window).
class CModalBracket {
public:
    CModalBracket();
    ~CModalBracket();
    CModalBracket(const CModalBracket&) = delete;
    CModalBracket& operator=(const CModalBracket&) = delete;

private:
    QPointer<QWidget> m_focus;
};

// Runs a dialog modally inside the bracket and answers exec()'s result. Qt disables the windows
// a widget owns along with it, so a dialog made before the bracket, below a registered window,
// would be disabled by the bracket and could not be answered: it is enabled again first.
int AfxExecModal(class QDialog& dialog);

// A message box inside the enable bracket: the buttons, icon and default button of nType
// (MB_ flags), and a help context id for F1 (0 for none). Returns IDOK, IDCANCEL, IDYES ...
int AfxMessageBox(const QString& text, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same box under a title of the caller's (an empty title is the application's name).
int AfxMessageBoxTitled(const QString& text, const QString& title, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text of a string resource; its id is the help context unless another is given.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

// Replaces the interactive message box, for programs run without a user (and for tests): the hook
// gets the text, the flags and the help id, and returns the button pressed.
using MessageBoxHook = std::function<int(const QString& text, UINT nType, UINT nIDHelp)>;
MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook);

// Shows the wait cursor while it lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_active = false;
};
