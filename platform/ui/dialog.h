#pragma once
// CDialog: a dialog built from its template (resources by id, laid out in dialog units), with
// modal and modeless runs, data exchange and validation, and the command protocol of its
// controls (WM_COMMAND with the control id and the notification code).

#include "platform/ui/dlgtemplate.h"
#include "platform/ui/wnd.h"

#include <QString>

#include <optional>

class QDialog;
class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    UINT m_nDefID = IDOK; // the command Enter sends when no default button is shown
    CWnd* m_pParentWnd = nullptr;

    // Runs the dialog modally; returns the value given to EndDialog, or -1 when the template
    // cannot be found.
    virtual int DoModal();
    // Creates the dialog as a modeless window (a child when pParent is given and the template
    // has the CHILD style).
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Uses a template made in memory instead of the resource of m_nIDTemplate.
    void InitModalIndirect(const DialogTemplate& t) { m_indirect = t; }
    const std::optional<DialogTemplate>& IndirectTemplate() const { return m_indirect; }
    void EndDialog(int nResult);

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void MapDialogRect(QRect& rect) const;
    const DialogBaseUnits& BaseUnits() const { return m_units; }
    // The template as loaded (null before the window exists).
    const DialogTemplate* Template() const { return m_template ? &*m_template : nullptr; }
    QDialog* dialogWidget() const;
    bool IsModal() const { return m_modal; }
    void GotoDlgCtrl(CWnd* pWndCtrl);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    DECLARE_MESSAGE_MAP()
    virtual void DoDataExchange(CDataExchange* pDX) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the window from the template; false when there is no template.
    bool CreateDialogWindow(QWidget* parent, bool child);

private:
    friend class CDialogWidget;
    std::optional<DialogTemplate> m_template;
    std::optional<DialogTemplate> m_indirect;
    DialogBaseUnits m_units;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
};

// --- data exchange --------------------------------------------------------------------------

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;

    QWidget* PrepareCtrl(int nIDC);
    // Reports a validation failure: the data exchange stops and the control gets the focus.
    [[noreturn]] void Fail();
};

struct CDataExchangeFailure {};

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, QString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Binds a control object to the dialog's control (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control);

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

// The data-exchange messages' string ids (AFX_IDP_PARSE_...) are in platform/ui/wintypes.h.
