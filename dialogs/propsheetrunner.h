#pragma once
// User dialogs as the pages of one property sheet or wizard. `DlgPropSheet` (CDlgPropertySheet)
// is the script's object: it collects page files, a caption and options and runs the sheet;
// each page (CPropertyPageRunner) runs its dialog as the dialog runner does and adds the page
// and wizard events. While the sheet runs, the pages reach the object as their dialog's Parent
// and share values through its Map.

#include "base/ui/hcdialog.h"
#include "base/ui/hcsheet.h"
#include "dialogs/runsite.h"

#include <memory>
#include <vector>

class CDialogDoc;
class CRunPropertySheet;

// {B678AA5C-EB3E-4080-8622-4F87D92226E2}
inline constexpr CLSID CLSID_DlgPropSheet{0xb678aa5c, 0xeb3e, 0x4080, {0x86, 0x22, 0x4f, 0x87, 0xd9, 0x22, 0x26, 0xe2}};
// {C6528482-A41F-41AC-AD33-34B7457C7ABF}
inline constexpr IID IID_IDlgPropertySheet{0xc6528482, 0xa41f, 0x41ac, {0xad, 0x33, 0x34, 0xb7, 0x45, 0x7c, 0x7a, 0xbf}};

// At most this many pages: their templates are 803-818.
constexpr int kMaxSheetPages = 16;
constexpr UINT kFirstPageTemplate = 803;

class CPropertyPageRunner : public CHCPropertyPage, public CDialogRunSite {
public:
    explicit CPropertyPageRunner(int index);

    // Ends the whole sheet with 2 (after a script error).
    void CancelSheet();
    // Dispatches the waiting messages, then ends the whole sheet with `result` (Unload).
    void EndSheetAfterPending(int result);
    void CloseWithResult(int result) override { EndSheetAfterPending(result); }
    CWnd* RunWindow() override { return this; }
    bool IsPage() const override { return true; }
    const DWORD* GetHelpIDs() override;
    bool PreTranslateKey(QKeyEvent* event);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnQueryCancel() override;
    BOOL OnApply() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy() override;
    void OnNothing() {}
    // OnWizardNext/OnWizardBack: RetVal 0 moves on, -1 stays, 1..count jumps to that page.
    LRESULT wizardMove(DISPID event);
};

class CRunPropertySheet : public CHCPropertySheet {
public:
    CRunPropertySheet(const QString& caption, CWnd* parent);
    CWnd* m_pPrevActive = nullptr;
    BOOL OnInitDialog() override;

protected:
    void OnDestroy() override;
};

class CDlgPropertySheet : public CCmdTarget {
public:
    CDlgPropertySheet();
    ~CDlgPropertySheet() override;

    QStringList m_arrFiles;
    QString m_strCaption;
    bool m_bWizardMode = false;
    bool m_bHideApply = false;
    CRunPropertySheet* m_pRunningSheet = nullptr;
    IDispatch* m_pMap = nullptr;

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** lib) override;
    void OnFinalRelease() override;

    LONG DoModal();
    QString GetCaption() { return m_strCaption; }
    void SetCaption(const QString& caption) { m_strCaption = caption; }
    bool AddPage(const QString& fileName);
    bool GetWizardMode() { return m_bWizardMode; }
    void SetWizardMode(bool on) { m_bWizardMode = on; }
    void SetWizardButtons(LONG flags);
    void SetFinishText(const QString& text);
    IDispatch* GetMap();
    void HideApply() { m_bHideApply = true; }
    void ActivatePage(LONG page);
    void CancelToClose();

private:
    void requireRunning() const;
};

// Runs the named dialogs as the pages of one sheet; nothing is shown when a name does not
// resolve or a page does not open.
void RunDialogPropertySheet(const QStringList& paths, const QString& caption, CWnd* parent);
