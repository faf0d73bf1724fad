#pragma once
// Choosing a document in a dialog: the tree of an element kind on the left, the documents of the
// chosen element in a period of the dialog's own on the right. Other dialogs (the link map) use
// it to let the user point at a document.

#include "base/ui/hcdialog.h"
#include "data/session/conventions.h"
#include "outside/cmlib/period.h"
#include "program/shell/ids.h"

#include <memory>

class CElementTreeItems;
class QComboBox;
class QTreeWidget;

enum : UINT {
    IDD_DOC_SELECT = 455,
    IDC_DOCSEL_KIND = 1031,
    IDC_DOCSEL_PERIOD = 11001,
    IDC_DOCSEL_LIST = 11000,
    IDC_DOCSEL_TREE = 11002,
};

// The request of SelectDocument. Kind, element, reserved value and period come back as the dialog
// left them, however it closed; the document only on OK.
struct DOC_SELECT_PARAMS {
    long DocumentID = 0;
    long Kind = 0; // ElementType 0-6 of the tree
    long ElementID = 0; // whose documents are listed; 0 the kind's root
    long Reserved = 0;
    CPeriod Period; // the work area's period when there is one

    DOC_SELECT_PARAMS();
};

class CDocSelectDlg : public CHCDialog {
public:
    explicit CDocSelectDlg(const DOC_SELECT_PARAMS& request);
    ~CDocSelectDlg() override;

    DOC_SELECT_PARAMS m_request;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The commands and choices, callable by tests as the controls are.
    void SetKind(long kind);
    void OnPeriod();
    void OnFind();
    void OnFolders();
    QTreeWidget* tree() const;
    QTreeWidget* list() const;
    QComboBox* kindCombo() const;
    long SelectedDocument() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddSnapControls() override;
    LRESULT OnSelectPathMessage(WPARAM wParam, LPARAM lParam);
    void OnKindChanged();

private:
    void buildTree();
    void selectPath(const CTreePath& path);
    void refill();
    void showPeriod();
    void updateOk();

    std::unique_ptr<CElementTreeItems> m_items;
    bool m_building = false;
};

// Runs the dialog; true on OK with the chosen document in the request.
bool SelectDocument(DOC_SELECT_PARAMS& request);
