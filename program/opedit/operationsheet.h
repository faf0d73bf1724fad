#pragma once
// The operation editor: a resizable sheet of two pages over a working copy of an operation. The
// general page edits the header (name, number, date, sum, tag, form, template, memo, done mark),
// the transactions page the transactions in their grid. The pages write into the copy at once;
// whoever opened the sheet saves the copy or takes it back (operationeditor.h).

#include "base/ui/hcsheet.h"
#include "platform/core/datetime.h"

#include <functional>
#include <memory>

class COperation;
class CDateCombo;
class CEditWithDots;
class CEditWithDotsImage;
class CButtonsCtrl;
class CTransactionGrid;

class COperationPPGeneric : public CHCPropertyPage {
public:
    COperationPPGeneric(COperation* op, bool readOnly);
    ~COperationPPGeneric() override;

    COperation* m_op;
    bool m_bReadOnly;
    // The choice among the project's forms and dialogs (in the context); unset, its button says
    // it is missing.
    using FormItemChooser = std::function<bool(long& formId)>;
    static FormItemChooser& SelectFormItemHook();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override;

    // Leaving the sum after typing; a typed form name; the done box (also the tests' way in).
    void TakeSum();
    // A date chosen in the combo.
    void TakeDate(const COleDateTime& date);
    void TakeFormText();
    void SetForm(long formId);
    void ToggleDone();
    void UpdateControls();

protected:
    DECLARE_MESSAGE_MAP()
    void OnTextChanged(UINT id);
    void OnNameChanged() { OnTextChanged(1045); }
    void OnMemoChanged() { OnTextChanged(3008); }
    void OnTagChanged() { OnTextChanged(1036); }
    void OnDocNoChanged() { OnTextChanged(11082); }
    void OnDateChosen();
    void OnFormDots();
    void OnFormTake() { TakeFormText(); }
    void OnTemplateDots();
    void OnDoneClicked() { ToggleDone(); }
    LRESULT OnKickIdle(WPARAM, LPARAM);

private:
    void showSum();
    void showForm();
    void showTemplate();
    void recalc();
    std::unique_ptr<CDateCombo> m_date;
    std::unique_ptr<CEditWithDotsImage> m_form;
    std::unique_ptr<CEditWithDots> m_template;
    bool m_bFilling = false;
};

class COperationPPTrans : public CHCPropertyPage {
public:
    COperationPPTrans(COperation* op, bool readOnly);
    ~COperationPPTrans() override;

    COperation* m_op;
    bool m_bReadOnly;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override;
    CTransactionGrid& Grid() { return *m_grid; }

    bool CanInsert() const;
    bool CanDelete() const;
    void InsertTrans();
    void DeleteTrans();

protected:
    DECLARE_MESSAGE_MAP()
    void OnInsert() { InsertTrans(); }
    void OnDelete() { DeleteTrans(); }
    void OnEditCell();
    void OnUpdateInsert(CCmdUI* cmdUI);
    void OnUpdateDelete(CCmdUI* cmdUI);
    LRESULT OnKickIdle(WPARAM, LPARAM);

private:
    bool rowsAllowed() const;
    std::unique_ptr<CButtonsCtrl> m_bar;
    std::unique_ptr<CTransactionGrid> m_grid;
};

class COperationPS : public CHCPropertySheetSnap {
public:
    // The caption names the operation (its id, or "<новый>"), and says when it is read-only.
    COperationPS(COperation* op, bool readOnly, bool transFirst);
    ~COperationPS() override;

    COperation* m_op;
    COperationPPGeneric m_general;
    COperationPPTrans m_trans;

    // Run once the last open page has applied on OK; false keeps the sheet open.
    std::function<bool()> m_save;

    bool IsOKEnabled() override;
    BOOL OnInitDialog() override;
    // A page's OnApply ends here: the last open page runs the save.
    BOOL CommitFrom(CPropertyPage* page);
};
