#pragma once
// The type of an item: the dialog that changes it and the tree's command that runs the dialog.

#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

enum : UINT { IDD_ENTITY_TYPE = 452, IDC_ENTITY_TYPE = 1031 };

class CEntityTypeDialog : public CHCDialog {
public:
    CEntityTypeDialog() : CHCDialog(IDD_ENTITY_TYPE) {}
    int m_nIndex = 0; // the type less 1001
    QString m_strName;

    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The name of an item type (1001-1019); empty for any other.
QString EntityTypeName(short type);
// Lets the user choose another type for the item (its right to edit asked, with the message);
// true with `type` changed when the book took the new type.
bool ChangeEntityType(long id, short& type);
void RegisterEntityTypeCommand();
