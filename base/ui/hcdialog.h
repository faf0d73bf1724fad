#pragma once
// The base classes of every dialog and property page of the system: modal runs inside the enable
// bracket, resizing with anchored controls and a kept size, the shared background without a
// desktop theme, context help from a table of help ids, tool tips from string resources, menu
// images, a bold caption control, CancelToClose and DisableControls.

#include "base/ui/menumanager.h"
#include "base/ui/snapmanager.h"
#include "platform/ui/logfont.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/wintypes.h"

#include <QSize>
#include <QString>

#include <vector>

class QSizeGrip;
class QMenu;

constexpr int IDC_BOLD_CAPTION = 0xFFFE;

// The shared behaviour of dialogs and pages: help, colours, tool tips and popup updates.
class CHCDialogSupport {
public:
    virtual ~CHCDialogSupport() = default;
    std::vector<HWND> m_lockList;
    DWORD m_nHelpPromptContext = 0;
    bool m_bToolTips = false;

    void LockWhatThis(CWnd* pWnd) { m_lockList.push_back(pWnd ? pWnd->m_hWnd : nullptr); }
    // Runs each item of a popup through the command-state update of the dialog.
    void UpdatePopupMenu(QMenu* menu);

protected:
    // Help for a control: F1 (HELP_WM_HELP) or right click (HELP_CONTEXTMENU). The prompt
    // context, when set, wins for F1.
    void HelpForControl(QWidget* control, bool contextMenu);
    void InstallSupport(CWnd* dlg, bool askStatics);
    virtual const DWORD* HelpIDs() = 0;
    virtual QString HelpPath() = 0;

private:
    CWnd* m_dlg = nullptr;
    friend class CHCSupportFilter;
};

// Makes a dialog read-only: edits become read-only (still selectable), buttons other than OK and
// Cancel are disabled, other controls are left as they are.
void AfxDisableControls(CWnd* pDlg);

class CHCDialog : public CDialog, public CHCDialogSupport {
public:
    CHCDialog();
    explicit CHCDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    CSnapManager m_snap;
    CMenuManager m_menuManager;
    QSize m_minTrackSize; // pixels of the whole window, after SetupSnap
    QSize m_minSizeDlu; // as given to EnableSnap
    QString m_strSizeEntry;
    bool m_bSnap = false;

    virtual void OnAddSnapControls() {}
    virtual QString GetSnapSection() { return QStringLiteral("Settings"); }
    virtual const DWORD* GetHelpIDs() { return nullptr; }
    virtual QString GetHelpPath();

    void EnableSnap(const QString& sizeEntry, QSize minSize);
    void AddSnap(UINT nID, UINT nFlags) { m_snap.Add(nID, nFlags); }
    void CancelToClose();
    int DoModal() override;
    int DoModal2() { return CDialog::DoModal(); }
    BOOL OnInitDialog() override;
    bool HasSizeGrip() const { return m_grip != nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    void SetupSnap();
    void SetDlgItemBold(UINT nID);
    void DisableControls() { AfxDisableControls(this); }
    void OnClose() override;
    void OnCloseCommand();
    void OnDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    LRESULT OnHelpPromptAddr(WPARAM, LPARAM);
    const DWORD* HelpIDs() override { return GetHelpIDs(); }
    QString HelpPath() override { return GetHelpPath(); }

private:
    QSizeGrip* m_grip = nullptr;
};

// Buttons Yes, No, Abort, Retry and Ignore each end the dialog with their own id.
class CHCDialogYesNo : public CHCDialog {
public:
    using CHCDialog::CHCDialog;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAnswer(UINT nID) { EndDialog(int(nID)); }
};

class CHCPropertyPage : public CPropertyPage, public CHCDialogSupport {
public:
    explicit CHCPropertyPage(UINT nIDTemplate = 0, UINT nIDCaption = 0);

    CSnapManager m_snap;
    CMenuManager m_menuManager;
    bool m_bSnap = false;

    // Every page gives its table of help ids (null for none).
    virtual const DWORD* GetHelpIDs() = 0;
    virtual QString GetHelpPath();
    BOOL OnInitDialog() override;
    void AddSnap(UINT nID, UINT nFlags) { m_snap.Add(nID, nFlags); }

protected:
    DECLARE_MESSAGE_MAP()
    void DisableControls() { AfxDisableControls(this); }
    void OnSize(UINT nType, int cx, int cy) override;
    LRESULT OnHelpPromptAddr(WPARAM, LPARAM);
    const DWORD* HelpIDs() override { return GetHelpIDs(); }
    QString HelpPath() override { return GetHelpPath(); }
};

// The common dialogs of the desktop, run inside the enable bracket.
class CColorDialogEx {
public:
    explicit CColorDialogEx(COLORREF initial = 0, CWnd* pParent = nullptr) : m_color(initial), m_pParent(pParent) {}
    int DoModal();
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color;
    CWnd* m_pParent;
};

class CFontDialogEx {
public:
    explicit CFontDialogEx(const LOGFONT* initial = nullptr, CWnd* pParent = nullptr);
    bool m_bHideColor = false;
    int DoModal();
    LOGFONT m_lf;

private:
    CWnd* m_pParent;
};

class CFileDialogEx {
public:
    CFileDialogEx(BOOL bOpenFileDialog, const QString& defExt = QString(), const QString& fileName = QString(),
                  DWORD dwFlags = 0, const QString& filter = QString(), CWnd* pParent = nullptr);
    virtual ~CFileDialogEx() = default;
    virtual int DoModal();
    QString GetPathName() const { return m_paths.isEmpty() ? QString() : m_paths.front(); }
    QStringList GetPathNames() const { return m_paths; }

protected:
    // Adds controls of a derived dialog; the check boxes are read back after OK.
    virtual void CustomizeDialog(class QFileDialog& dlg) {}
    virtual void ReadBack() {}
    BOOL m_bOpen;
    QString m_defExt, m_fileName, m_filter;
    DWORD m_dwFlags;
    CWnd* m_pParent;
    QStringList m_paths;
};

constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;

// The file dialog with the check box 11039 of template 5502 (and 11040 of 5512 for the multi
// form); the members hold the check boxes' states after OK.
class CFileDialogExWithFullPath : public CFileDialogEx {
public:
    using CFileDialogEx::CFileDialogEx;
    bool m_bFullPath = false;

protected:
    void CustomizeDialog(QFileDialog& dlg) override;
    void ReadBack() override;
    virtual UINT TemplateId() const { return 5502; }
    std::vector<class QCheckBox*> m_boxes;
};

class CFileDialogExWithFullPathMulti : public CFileDialogExWithFullPath {
public:
    using CFileDialogExWithFullPath::CFileDialogExWithFullPath;
    bool m_bSecond = false;

protected:
    void ReadBack() override;
    UINT TemplateId() const override { return 5512; }
};
