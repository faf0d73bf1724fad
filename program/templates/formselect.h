#pragma once
// The choice of one form or dialog of the project: a tree with a root per item type and the
// items under it by name.

#include "base/ui/hcdialog.h"

class CEditWithDotsImage;

class QTreeWidget;

enum : UINT { IDD_FORM_SELECT = 560, IDC_FORMSEL_TREE = 11002 };

class CFormSelectDialog : public CHCDialog {
public:
    CFormSelectDialog();

    QString m_strCaption;
    long m_nID = 0; // in: the item to preselect; out: the one chosen
    bool m_bFormsOnly = false;

    BOOL OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* tree() const;

private:
    void updateOk();
};

// Runs the choice; true with the chosen item's id on OK.
bool SelectFormItem(const QString& caption, long& id, bool formsOnly);

// Shows a form or dialog in a field: empty without an image for id 0, else the item's name with
// its image. False (the field unchanged) when the project has no such item.
bool ShowFormField(CEditWithDotsImage& field, long formId);
