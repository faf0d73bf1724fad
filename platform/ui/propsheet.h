#pragma once
// Property sheets (tabs of pages, with or without Apply) and wizards (pages one after another
// with Back, Next and Finish), behaving as the class library's: a page is validated when it is
// left, OK and Apply let every created page save itself, Cancel lets them undo.

#include "platform/ui/dialog.h"

#include <vector>

class CPropertySheet;
class QTabWidget;
class QStackedWidget;
class QPushButton;

constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
constexpr int ID_WIZNEXT_RESULT = ID_WIZNEXT;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT nIDTemplate = 0, UINT nIDCaption = 0);

    UINT m_nIDCaption = 0;
    CPropertySheet* m_pSheet = nullptr;

    QString GetCaption() const;
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void CancelToClose();

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    void OnOK() override {}
    void OnCancel() override {}
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel() { return TRUE; }
    // 0 = the next (previous) page, -1 = stay, else the template id of the page to go to.
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }

    // Makes the page window inside the sheet.
    BOOL CreatePage(QWidget* parent);
    // The template the sheet sizes itself by.
    std::optional<DialogTemplate> SizingTemplate() const;

private:
    BOOL m_bModified = FALSE;
};

class CPropertySheet : public CWnd {
public:
    CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    CPropertySheet(const QString& caption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    struct {
        DWORD dwFlags = 0;
    } m_psh;
    QString m_strCaption;
    CWnd* m_pParentWnd = nullptr;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    int GetPageIndex(CPropertyPage* pPage) const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    void SetTitle(const QString& title);

    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    bool IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD dwFlags);
    void SetFinishText(const QString& text);

    virtual int DoModal();
    void EndDialog(int nResult);
    // Presses a sheet button by its id (IDOK, IDCANCEL, ID_APPLY_NOW, ID_WIZNEXT ...).
    BOOL PressButton(int nButton);
    // OK becomes invisible and Cancel reads "Close" (string 22231 of the language library).
    void CancelToClose();
    QTabWidget* tabControl() const;
    const DialogBaseUnits& BaseUnits() const { return m_units; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

    virtual BOOL OnInitDialog();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Validates the active page and lets every created page apply; false when one refused.
    bool ApplyPages();
    void UpdateApplyButton();

private:
    friend class CPropertyPage;
    friend class CSheetWidget;
    void BuildWindow();
    void LayoutButtons();
    bool ActivatePage(int nPage);
    void OnButton(int id);
    QPushButton* button(int id) const;

    std::vector<CPropertyPage*> m_pages;
    DialogBaseUnits m_units;
    int m_active = -1;
    UINT m_iSelectPage = 0;
    bool m_modal = false;
    int m_result = IDCANCEL;
    bool m_ended = false;
    bool m_switching = false;
};
