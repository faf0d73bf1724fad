/*
 * Runs two modal pick lists over one entity's own records, its further units and its recipes.
 * OnInitDialog fills the rows, each carrying its record's id, and selects the id that the caller
 * put in the dialog's member. OnOK copies the selected row's id back into that member, so it holds
 * a pick once DoModal has returned IDOK.
 */
#include "program/items/entitypickers.h"

#include "base/ui/appdata.h"
#include "program/items/entunits.h"
#include "program/items/recipes.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/ids.h"

#include <QTreeWidget>

namespace {
constexpr int kEntUnitImage = 2;
constexpr int kRecipeImage = 38;
} // namespace

QString EntityNameOf(long entityId)
{
    CNode* node = entityId ? CElementRegistry::GetEntityNode(entityId) : nullptr;
    return node ? node->m_name : QString();
}

// ---- units --------------------------------------------------------------------------------------

bool CEntUnits::SelectUnit(long& unitId)
{
    // The dialog works on its own copy of the id, so cancelling leaves the caller's unitId
    // unchanged.
    CUnitsEntDialog dlg(this);
    dlg.m_nUnitID = unitId;
    if (dlg.DoModal() != IDOK)
        return false;
    unitId = dlg.m_nUnitID;
    return true;
}

BOOL CUnitsEntDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    CNode* entity = CElementRegistry::GetEntityNode(m_units->m_entId);
    SetDlgItemText(IDC_BOLD_CAPTION, entity ? entity->m_name : QString());
    // The unit texts are formatted relative to the base unit; it is 0 when the entity has no node.
    const long baseUnit = entity ? EntityEffectiveUnitID(entity) : 0;
    QTreeWidget* l = reflist::Setup(this, IDC_UNITS_ENT_LIST, IDS_ENTUNIT_COLUMNS);
    for (const CEntUnit* entry : m_units->Entries()) {
        QString shortName, text;
        FormatEntUnitText(baseUnit, *entry, shortName, text);
        reflist::Append(l, {shortName, text}, entry->m_unitId, kEntUnitImage);
    }
    reflist::FitColumns(l);
    reflist::SelectId(l, m_nUnitID);
    return TRUE;
}

void CUnitsEntDialog::OnOK()
{
    // With no row selected OK does nothing and the dialog stays open.
    if (reflist::SelectedRow(list()) < 0)
        return;
    m_nUnitID = reflist::SelectedId(list());
    CRefListDialog::OnOK();
}

// ---- recipes ------------------------------------------------------------------------------------

BOOL CSelectRecipeDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, EntityNameOf(m_nEntityID));
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    QTreeWidget* l = reflist::Setup(this, IDC_SELECT_RECIPE_LIST, IDS_RECIPE_COLUMNS);
    auto* recipes = new CRecipes(m_nEntityID);
    recipes->Fill();
    // An id whose recipe cannot be fetched gets no row, so the list may be shorter than m_ids.
    for (LONG id : recipes->m_ids)
        if (const CRecipe* recipe = GetRecipe(id)) {
            QTreeWidgetItem* row =
                reflist::Append(l, {recipe->m_name, extFormatQuant(recipe->m_qty, false), recipe->m_memo}, id,
                                kRecipeImage);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
    // Released after the loop, which still reads m_ids from the collection.
    recipes->ExternalRelease();
    reflist::FitColumns(l);
    reflist::SelectId(l, m_nRecipeID);
    return TRUE;
}

void CSelectRecipeDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    // Id 0 stands for no selection here, so m_nRecipeID keeps its value and the dialog stays open.
    if (id == 0)
        return;
    m_nRecipeID = id;
    CRefListDialog::OnOK();
}
