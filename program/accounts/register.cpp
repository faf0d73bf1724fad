/*
 * Connects the accounts area to the shell: one call registers its objects and commands, the tree
 * command that changes an agent's type, and the account-list service.
 */
#include "program/accounts/register.h"

#include "platform/ui/modal.h"
#include "program/accounts/agenttype.h"
#include "program/accounts/autonum.h"
#include "program/accounts/autonumdialogs.h"
#include "program/accounts/currencyobjects.h"
#include "program/accounts/dialogcommands.h"
#include "program/accounts/elementobjects.h"
#include "program/accounts/selectaccounts.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/elementkinds.h"

namespace {

constexpr long kAgentGroup = 0;
constexpr long kOwnCompany = 5;

// The tree's change of an agent's type: groups keep theirs, the own company is refused.
bool changeAgentType(long& id)
{
    if (id == 0)
        return false;
    CNode* agent = CElementRegistry::GetAgentNode(id);
    // Missing agents and groups are turned down silently; only the own company gets a message.
    if (agent->IsMissing() || agent->m_type == kAgentGroup)
        return false;
    if (agent->m_type == kOwnCompany) {
        AfxMessageBox(IDS_OWN_COMPANY_TYPE, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The dialog works on a copy, so the node keeps its old type unless the change succeeds.
    long type = agent->m_type;
    if (!ChangeAgentType(id, type))
        return false;
    agent->m_type = type;
    return true;
}

} // namespace

void RegisterAccountObjects()
{
    // Repeated calls end here, so a test fixture may call this again without registering anything
    // twice.
    if (!FirstRegistration(&RegisterAccountObjects))
        return;
    RegisterCurrencyObjects();
    RegisterAutonumObjects();
    RegisterAutonumCommand();
    RegisterAccountDialogCommands();
    RegisterElementObjects();
    extRegisterElementKind(etAgent).treeCommands[ID_CHANGE_TYPE] = changeAgentType;
    extRegisterArea<CAccountFactories>().accountList = &CSelectAccountsDlg::ParseAccountList;
}
