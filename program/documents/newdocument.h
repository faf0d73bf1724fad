#pragma once
// The roads to a new document: a form or user dialog opened with the new document's parameters,
// an operation template run, or the operation editor on an empty operation. The document list's
// creation commands choose the road from the tree's selection, the folder's default template and
// form, or the two-page new-document wizard.

#include "base/ui/hcdialog.h"
#include "platform/ui/propsheet.h"
#include "program/shell/ids.h"

class CDocListCtrl;
class QTreeWidget;

enum : UINT {
    IDD_DOC_WIZARD_FORM = 538,
    IDD_DOC_WIZARD_TEMPLATE = 576,
    IDC_DOC_WIZARD_LIST = 11000, // both pages' list: the forms, then the templates of the chosen form
    IDC_DOC_WIZARD_WITHOUT = 11008,
    IDC_DOC_WIZARD_WITH = 11009,
    IDS_WIZARD_TITLE = 22040,
    IDS_WIZARD_SUBTITLE = 22041,
    IDS_WIZARD_COLUMNS = 22045, // "Form|Memo" (22046 the template page's)
    IDS_WIZARD_TEMPLATE_COLUMNS = 22046,
    IDS_CHOOSE_FORM = 28522,
};

// Whether the list's view lets a document be made there (read-only mode, the document views,
// the folder's and the template's create right).
bool CanCreateDocument(const CDocListCtrl* list);
void RunNewDocumentWizard(long folder);
void OpenFormForNewDocument(long folder, long form);
void RunTemplateForNewDocument(long folder, long templateId);
// The operation editor on a new operation in the folder with the template (0: none).
void EditNewOperation(long folder, long templateId);

// Step 1: the forms of the project.
class CDocWizardPP1 : public CPropertyPage {
public:
    CDocWizardPP1() : CPropertyPage(IDD_DOC_WIZARD_FORM) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    QTreeWidget* list() const;
    long m_form = 0;
};

// Step 2: without a template, or one of those bound to the chosen form.
class CDocWizardPP2 : public CPropertyPage {
public:
    CDocWizardPP2() : CPropertyPage(IDD_DOC_WIZARD_TEMPLATE) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void ApplyChoice();
    QTreeWidget* list() const;
    long m_form = 0;
    long m_template = 0;
    bool m_withTemplate = true;

protected:
    DECLARE_MESSAGE_MAP()
    void OnWithout();
    void OnWith();
};
