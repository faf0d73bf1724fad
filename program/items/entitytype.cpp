/*
 * Names the types of entity items and lets the user change one. Types are numbered from 1001, and
 * the code works with the offset from there, which indexes the images, the name strings and the
 * rows of the combo box alike. The tree command passes the node's type to ChangeEntityType, which
 * runs the dialog and writes the choice, and then updates the node and its label.
 */
#include "program/items/entitytype.h"

#include "base/ui/appdata.h"
#include "data/reference/entities.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/itemhooks.h"
#include "program/items/recipes.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/elementkinds.h"

#include <QComboBox>

namespace {

constexpr short kFirstItemType = 1001;

// The names of the item types, in their order, are the strings from this one on.
enum : UINT { IDS_ITEM_TYPE_FIRST = 49460 };

// The tree images of the item types in order from 1001.
constexpr int kItemTypeImages[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 70, 71, 72, 73, 74, 75, 76, 78, 89, 89};

// Offset 3, which is type 1004, reads string 49463. A new type therefore needs both an image and a
// string at the same position.
QString itemTypeName(int k)
{
    return CResources::LoadString(IDS_ITEM_TYPE_FIRST + UINT(k));
}

} // namespace

QString EntityTypeName(short type)
{
    // The image table sets the limit: its 19 entries cover 1001 to 1019, and a type outside gives
    // an empty name.
    const int k = type - kFirstItemType;
    return k >= 0 && k < int(std::size(kItemTypeImages)) ? itemTypeName(k) : QString();
}

BOOL CEntityTypeDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strName);
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_ENTITY_TYPE))) {
        const CImageList& images = extGetAppData()->GetTreeImageList();
        for (int k = 0; k < int(std::size(kItemTypeImages)); ++k)
            box->addItem(images.ExtractIcon(kItemTypeImages[k]), itemTypeName(k));
        // Must follow the loop, since an empty box has no row to select.
        box->setCurrentIndex(m_nIndex);
    }
    return TRUE;
}

void CEntityTypeDialog::OnOK()
{
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_ENTITY_TYPE)))
        m_nIndex = box->currentIndex();
    CHCDialog::OnOK();
}

bool ChangeEntityType(long id, short& type)
{
    if (!CanChangeElement(etEntity, id))
        return false;
    CEntityTypeDialog dlg;
    // Keeps the starting row within the list: type 1030 gives offset 29 and is cut to 18, and a
    // type below 1001 starts at row 0.
    dlg.m_nIndex = std::clamp(type - kFirstItemType, 0, int(std::size(kItemTypeImages)) - 1);
    CNode* node = CElementRegistry::GetEntityNode(id);
    dlg.m_strName = node ? node->m_name : QString();
    if (dlg.DoModal() != IDOK)
        return false;
    // What the item keeps of its type is read again on next use.
    ReleaseEntityCollections(id);
    // Turns the row back into a type. Confirming the current type returns false like a cancel, so
    // callers take true to mean that the book was changed.
    const short chosen = short(dlg.m_nIndex + kFirstItemType);
    if (chosen == type)
        return false;
    if (!SHORT_ENTITY_INFO::DB_ChangeType(id, chosen))
        return false;
    // The caller's type is set after the write has succeeded.
    type = chosen;
    return true;
}

void RegisterEntityTypeCommand()
{
    if (!FirstRegistration(&RegisterEntityTypeCommand))
        return;
    extRegisterElementKind(etEntity).treeCommands[ID_CHANGE_TYPE] = [](long& id) {
        CNode* node = id ? CElementRegistry::GetEntityNode(id) : nullptr;
        if (!node || node->m_type < 2)
            return false; // groups keep their kind
        // A local copy, so that the node keeps its old type if the change is cancelled or fails.
        short type = short(node->m_type);
        if (!ChangeEntityType(id, type))
            return false;
        // The cached node is brought in line by hand, and before UpdateLabel, so that the label is
        // made with the new type in place.
        node->m_type = type;
        node->UpdateLabel();
        return true;
    };
}
