#pragma once
// CDialogRunner: a user dialog run as a modal dialog box. It builds the window from the
// document's size, caption and font, makes one window per item, starts the dialog's program,
// fires its events (load, resize, function keys, popup commands, the close question), routes
// the item windows' notifications to their items and commits the focused bound item before the
// dialog closes. Escape and Alt+F4 click the cancel button; Enter clicks the default button; the
// dialog ends only through Unload, the close box or a script error.

#include "base/ui/hcdialog.h"
#include "dialogs/runsite.h"

class QObject;

class CDialogRunner : public CHCDialog, public CDialogRunSite {
public:
    CDialogRunner();
    ~CDialogRunner() override;

    int m_nDefaultId = 0;

    int DoModal() override;
    // The close request of the document (Unload, the choices after a script error): pending
    // messages first, then the focused item's commit and CanClose; unless the script refuses,
    // the dialog ends with `result`.
    void CloseWithResult(int result) override;
    CWnd* RunWindow() override { return this; }
    bool IsPage() const override { return false; }
    virtual void PressCancelButton();
    // The dialog's client area made `size` pixels by its script (Width and Height): a dialog
    // without a sizing border is fixed against the user only.
    void ResizeClient(QSize size);
    QString GetSnapSection() override { return QStringLiteral("UserDialogs"); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A key of the dialog before its own handling; true when the runner took it.
    bool PreTranslateKey(QKeyEvent* event);

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose() override;
    void OnDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    bool PreQtEvent(QEvent* event) override;

private:
    QObject* m_keyFilter = nullptr;
    bool m_bStarted = false;
    QSize m_lastResize; // the size OnResize reported last, in dialog units
};
