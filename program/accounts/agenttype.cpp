/*
 * Lets the user pick one of four agent types in a modal dialog and stores the choice.
 * ChangeAgentType checks the right first, passes the type in as a list index and changes the
 * caller's value only after the write has succeeded.
 */
#include "program/accounts/agenttype.h"

#include "base/ui/appdata.h"
#include "data/reference/agents.h"
#include "platform/ui/resources.h"
#include "program/accounts/changerights.h"
#include "program/shell/node.h"

#include <QComboBox>

namespace {

// The names of the agent types 1 to 4.
constexpr UINT kTypeNames[] = {49282, 49283, 49284, 49285};

} // namespace

BOOL CAgentTypeDialog::OnInitDialog()
{
    // The list is filled before the base call, whose data exchange selects the item at m_nType.
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_AGENT_TYPE))) {
        CImageList& images = extGetAppData()->GetTreeImageList();
        for (int k = 0; k < 4; ++k)
            box->addItem(images.ExtractIcon(extGetAgentImage(1, SHORT(k + 1))), CResources::LoadString(kTypeNames[k]));
    }
    CHCDialog::OnInitDialog();
    SetDlgItemText(-2, m_strName);
    return TRUE;
}

void CAgentTypeDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBIndex(pDX, IDC_AGENT_TYPE, m_nType);
}

bool ChangeAgentType(long id, long& type)
{
    if (!CanChangeAgent(id))
        return false;
    CNode* agent = CElementRegistry::GetAgentNode(id);
    CAgentTypeDialog dlg;
    dlg.m_nType = int(type) - 1;
    dlg.m_strName = agent->m_name;
    if (dlg.DoModal() != IDOK)
        return false;
    // Type 3 goes in as index 2 and comes back as 3; no selection is index -1, which gives 0 and
    // is refused below.
    const long chosen = dlg.m_nType + 1;
    if (chosen == type || chosen < 1 || chosen > 4)
        return false;
    if (!SHORT_AGENT_INFO::DB_ChangeType(id, short(chosen)))
        return false;
    type = chosen;
    return true;
}
