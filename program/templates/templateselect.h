#pragma once
// The choice of one template among those bound to a form, or among those linked to or from a
// template: a tree with one root and the templates under it.

#include "base/ui/hcdialog.h"

class QTreeWidget;

enum : UINT {
    IDD_TEMPLATE_FORM = 591,
    IDC_TMLSEL_LABEL = 11001,
    IDC_TMLSEL_TREE = 11002,
};

class CTemplateFormDlg : public CHCDialog {
public:
    CTemplateFormDlg();

    QString m_strCaption;
    long m_nSelectedID = 0; // in: the template to preselect; out: the one chosen
    long m_nFormID = 0;
    long m_nTemplateID = 0;
    bool m_bLinkMode = false;
    bool m_bOutgoing = false;

    BOOL OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* tree() const;
    // The template ids listed under the root, in their order.
    std::vector<long> ListedIds() const;

private:
    void fill();
    void updateOk();
};

bool SelectTemplateForm(long& templateId, long formId, const QString& caption);
bool SelectTemplateFormEx(long& templateId, long linkedTo, const QString& caption, bool outgoing);

// Fills the operations' hook through which BrowseTemplate offers the templates of a form.
void RegisterTemplateSelection();
