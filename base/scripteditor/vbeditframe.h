#pragma once
// The window of one script editor: the tool bar, the class bar, the view and a status bar with
// the caret's position and the overtype, Num Lock and Caps Lock panes. It opens where the last editor window was closed
// ("ModuleWindowPos"), hides the buttons that do not apply to the editor's binding, tells the owner about unsaved edits
// when it is left, and asks the document before it closes.

#include "base/ui/singleframe.h"

class CLockKeyPanes;
class CVBClassBar;
class CVBEditDoc;
class QLabel;
class QToolBar;

class CVBEditFrame : public CSingleFrameWnd {
public:
    // Tool-bar modes: 0 module file, 1 owner's text, 2 owner's module file, 3 and 4 keyed script.
    void ApplyToolbarMode(int mode);
    // Shows the frame: maximised when the application's option says so.
    void ShowEditor();

    CVBEditDoc* Doc();
    QToolBar* ToolBar() const { return m_toolBar; }
    CVBClassBar* ClassBar() const { return m_classBar; }
    QLabel* PositionPane() const { return m_position; }
    // The status bar's pane 52204 (nothing fills it) and the overtype pane: its text only while
    // the editor overtypes.
    QLabel* OvertypePane() const { return m_overtype; }
    // The Num Lock and Caps Lock panes after it.
    CLockKeyPanes* LockKeyPanes() const { return m_lockKeys; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnCreateFrame() override;
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
    bool PreQtEvent(QEvent* event) override;
    LRESULT OnGoto(WPARAM wParam, LPARAM lParam);
    void OnInsertButton();

private:
    QToolBar* m_toolBar = nullptr;
    CVBClassBar* m_classBar = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_spare = nullptr;
    QLabel* m_overtype = nullptr;
    CLockKeyPanes* m_lockKeys = nullptr;
    bool m_closing = false;
};
