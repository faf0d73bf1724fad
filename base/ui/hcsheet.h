#pragma once
// The base of every property sheet of the system: the enable bracket, the shared colours without
// a desktop theme, context help, idle updates of the pages, the menu manager and flat tabs; and
// the resizable sheet whose tab control and buttons follow its edges and whose size is kept.

#include "base/ui/hcdialog.h"

#include <QPixmap>

class CHCPropertySheet : public CPropertySheet, public CHCDialogSupport {
public:
    CHCPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    CHCPropertySheet(const QString& caption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    // The wizard form: no caption text of its own.
    CHCPropertySheet(const QString& caption, CWnd* pParentWnd, UINT iSelectPage, const QPixmap& watermark,
                     const QPixmap& header);

    QPixmap m_bitmap;
    CSnapManager m_snap;
    CMenuManager m_menuManager;
    QSize m_minTrackSize;
    bool m_bSnap = false;

    virtual QString GetHelpPath();
    virtual QString GetMainHelpFile();
    int DoModal() override;
    BOOL OnInitDialog() override;
    // One idle pass: the active page updates its controls. The application's idle pass
    // (WM_IDLEUPDATECMDUI) runs it; nothing polls.
    virtual void OnKickIdle();

protected:
    DECLARE_MESSAGE_MAP()
    void RegisterSnapControls();
    void OnSize(UINT nType, int cx, int cy) override;
    void OnHelpButton();
    LRESULT OnHelpPromptAddr(WPARAM, LPARAM);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    bool PreQtEvent(QEvent* event) override;
    const DWORD* HelpIDs() override;
    QString HelpPath() override { return GetHelpPath(); }
};

class CHCPropertySheetSnap : public CHCPropertySheet {
public:
    CHCPropertySheetSnap(const QString& caption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    bool m_bSizeRestored = false;
    bool m_bSnapEnabled = false;
    QString m_strSizeEntry;

    virtual bool IsOKEnabled() { return true; }
    virtual QString GetSnapSection() { return QStringLiteral("Settings"); }
    // Called by each page's initialisation; only the first call of each has an effect.
    void EnableSnap2(const QString& sizeEntry);
    void RestoreSize();
    void OnKickIdle() override;

protected:
    void OnDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    // Raises the window's minimum towards the tracking size, never above the window's size.
    void holdMinimum();
    QSize m_minClientSize; // the tracking size as the window's client size
};
