#pragma once
// The binders that hold one document (from the document list, the journal and
// Operation.ShowBinders): the list of them, filing the document in another binder (the binder's
// add right checked) and taking it out of one (its remove right checked).

#include "base/foundation/commandids.h"
#include "base/ui/hcdialog.h"

class QTreeWidget;

enum : UINT {
    IDD_DOC_BINDERS = 454,
    IDC_DOC_BINDERS_DOCUMENT = 11064, // the document's name over the list of its binders
    IDC_DOC_BINDERS_LIST = 11000,
    IDS_BINDER_COLUMNS = 22227, // "Name|Tag"
    IDS_ALREADY_IN_BINDER = 28263,
    IDS_CONFIRM_FROM_BINDER = 28527,
};

class CDocBindersDlg : public CHCDialog {
public:
    explicit CDocBindersDlg(long document) : CHCDialog(IDD_DOC_BINDERS), m_document(document) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAdd();
    // Files the document in the binder: false (with the message) when it lies there already, the
    // binder refuses the right or the book fails.
    bool AddBinder(long binder);
    void OnRemove();

    QTreeWidget* list() const;
    long m_document;
    bool m_inBinder = false;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void addRow(long id, const QString& name, const QString& tag, int image);
};

// Runs the dialog; whether the document lies in a binder afterwards.
bool RunDocBindersDialog(long document);
