#pragma once
// The two pages of the template sheet: the general page (the operation's name, tag, memo, sum
// formula, form, folder and autonumbering) and the transactions page with its grid, two lines
// per row, where each value is a fixed element, a copy of another row's or a formula. Both
// change the CTOperation in place; the editor decides whether it is stored.

#include "base/controls/editdots.h"
#include "base/grids/gridcontrol.h"
#include "base/ui/hcdialog.h"
#include "data/access/acl.h"

class CTOperation;
class CHCPropertySheetSnap;

enum : UINT {
    IDD_TEMPLATE_GENERAL = 553,
    IDD_TEMPLATE_TRANS = 550,
    IDC_TML_FORM = 3150,
    IDC_TML_FOLDER = 1038,
    IDC_TML_NAME = 1045,
    IDC_TML_TAG = 1036,
    IDC_TML_MEMO = 3008,
    IDC_TML_SUM = 3027,
    IDC_TML_AUTONUM = 11039,
    IDC_TML_BAR = 11001,
    IDC_TML_GRID_PLACE = 1082,
    IDC_TML_GRID = 53452,
    ID_TML_ROW_UP = 31040,
    ID_TML_ROW_DOWN = 31041,
    ID_TML_ROW_INSERT = 30966,
    ID_TML_ROW_DELETE = 30967,
    ID_TML_FOCUS_GRID = 33282,
};

// Both pages make the sheet resizable under one profile entry and restore its size once.
void InitTemplateSheetPage(CPropertyPage* page);

class CTemplatePPGen : public CHCPropertyPage {
public:
    explicit CTemplatePPGen(CTOperation* op);

    CEditWithDotsImage m_form;
    CEditWithDotsImage m_folder;
    QString m_strName;
    QString m_strTag;
    QString m_strMemo;
    QString m_strSum;
    BOOL m_bAutonum = FALSE;
    CAclCheckRights m_rights;
    CTOperation* m_op;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    void ShowForm();
    void ShowFolder();
    void OnFormDots();
    void OnFormTake();
    void OnFolderDots();
    void OnFolderTake();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChanged() { SetModified(); }
};

class CTemplateTransGrid : public CGridControl {
public:
    explicit CTemplateTransGrid(CTOperation* op);
    ~CTemplateTransGrid() override;

    int m_prefix[4] = {}; // widths of the prefixes "кому: ", "д: ", "что: ", "кол-во: "
    CAclCheckRights m_rights;
    CTOperation* m_op;

    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    QString GetCellFixedText(QPoint pt) override;
    int GetCellFixedSize(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
    void PostCreate() override;
    void PreDestroy() override;

    bool CanChange() { return m_rights.IsEnabled(acl0004, false); }
    // Resizes the grid to the rows of the operation.
    void Resize();

private:
    bool setAccount(long row, bool credit, long id);
    QString elementText(long kind, long id, bool forEditor);
    // Writes the column widths back into the table and the profile, once per window.
    void storeLayout();
    bool m_bLayoutShown = false; // the stored widths were applied and are not yet written back
};

class CTemplatePPTrans : public CHCPropertyPage {
public:
    explicit CTemplatePPTrans(CTOperation* op);

    CTemplateTransGrid m_grid;
    CTOperation* m_op;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    BOOL OnSetActive() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    // The first and last selected rows; -1 when none.
    int SelectedFirst() const;
    int SelectedLast() const;
    void OnRowUp();
    void OnRowDown();
    void OnRowInsert();
    void OnRowDelete();
    void UpdateCountCaption();

protected:
    DECLARE_MESSAGE_MAP()
    void OnFocusGrid();
    void OnUpdateRowUp(CCmdUI* pCmdUI);
    void OnUpdateRowDown(CCmdUI* pCmdUI);
    void OnUpdateRowInsert(CCmdUI* pCmdUI);
    void OnUpdateRowDelete(CCmdUI* pCmdUI);
    // The row buttons follow their update handlers at idle.
    LRESULT OnKickIdle(WPARAM, LPARAM);
};
