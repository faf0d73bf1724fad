#pragma once
// CSingleFrameWnd: the base of the application's top-level frames. Each registers itself for the
// enable bracket and the window list, keeps the application state's active window, stays behind
// a running modal dialog, picks its accelerators by where the focus is, and opens the help
// files. CWindowListDialog lists the registered frames to activate one or close several.

#include "base/ui/hcdialog.h"
#include "platform/ui/docview.h"
#include "base/foundation/commandids.h"

class QTreeWidget;

constexpr int IDC_WINDOW_LIST = 11000;
constexpr int IDC_ACTIVATE_WINDOW = 11039;

class CSingleFrameWnd : public CFrameWnd {
public:
    CSingleFrameWnd() = default;
    const std::vector<ACCEL>* GetDefaultAccelerator() override;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnCreateMsg(WPARAM, LPARAM);
    void OnDestroy() override;
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
    bool PreQtEvent(QEvent* event) override;
    // Keeps the frame's normal place and size, and whether it was maximised, in the user's
    // profile under the entry (read back with extReadWindowPlacement).
    void SavePlacement(const QString& entry);
    void OnHelp();
    void OnHelpFinder();
    void OnScriptHelp();
};

class CWindowListDialog : public CHCDialog {
public:
    explicit CWindowListDialog(CWnd* pParent = nullptr) : CHCDialog(5515, pParent) {}

    QTreeWidget* m_list = nullptr;
    std::vector<HWND> m_chosen;
    DWORD m_action = 0; // 0 none, 1 activate, 2 close

    BOOL OnInitDialog() override;
    void FillList();
    // Carries out the chosen action after the modal run.
    void Complete();
    // The idle update of the two buttons.
    void UpdateButtons();

protected:
    DECLARE_MESSAGE_MAP()
    void OnActivateWindow();
    void OnCloseWindows();
    void OnSelectionChanged() { UpdateButtons(); }
};
