#include "program/items/entitytype.h"

#include "base/ui/appdata.h"
#include "data/reference/entities.h"
#include "platform/ui/imagelist.h"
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

struct ItemType {
    const char16_t* name;
    int image;
};

// The item types in order from 1001, with their tree images.
constexpr ItemType kItemTypes[] = {
    {u"Денежный", 17},
    {u"Услуги, сервис", 18},
    {u"Материал", 19},
    {u"Товар", 20},
    {u"МБП", 21},
    {u"Основные средства (общие)", 22},
    {u"Здания, сооружения", 23},
    {u"Транспортные средства", 24},
    {u"Оргтехника", 25},
    {u"Нематериальные активы", 70},
    {u"Мебель", 71},
    {u"Бытовая техника", 72},
    {u"Оборудование и инструмент", 73},
    {u"Тара", 74},
    {u"Полуфабрикаты", 75},
    {u"Готовая продукция", 76},
    {u"Сырье", 78},
    {u"Ценные бумаги", 89},
    {u"МНМА", 89},
};

} // namespace

QString EntityTypeName(short type)
{
    const int k = type - kFirstItemType;
    return k >= 0 && k < int(std::size(kItemTypes)) ? QString::fromUtf16(kItemTypes[k].name) : QString();
}

BOOL CEntityTypeDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strName);
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_ENTITY_TYPE))) {
        const CImageList& images = extGetAppData()->GetTreeImageList();
        for (const ItemType& t : kItemTypes)
            box->addItem(images.ExtractIcon(t.image), QString::fromUtf16(t.name));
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
    dlg.m_nIndex = std::clamp(type - kFirstItemType, 0, int(std::size(kItemTypes)) - 1);
    CNode* node = CElementRegistry::GetEntityNode(id);
    dlg.m_strName = node ? node->m_name : QString();
    if (dlg.DoModal() != IDOK)
        return false;
    // What the item keeps of its type is read again on next use.
    ReleaseEntityCollections(id);
    const short chosen = short(dlg.m_nIndex + kFirstItemType);
    if (chosen == type)
        return false;
    if (!SHORT_ENTITY_INFO::DB_ChangeType(id, chosen))
        return false;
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
        short type = short(node->m_type);
        if (!ChangeEntityType(id, type))
            return false;
        node->m_type = type;
        node->UpdateLabel();
        return true;
    };
}
