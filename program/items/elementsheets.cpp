#include "program/items/elementsheets.h"

#include "base/foundation/elementtype.h"
#include "program/items/accountsheet.h"
#include "program/items/agentsheet.h"
#include "program/items/entitysheet.h"
#include "program/items/enumsdialog.h"
#include "program/items/miscsheet.h"
#include "program/items/unitdialogs.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"

void RegisterElementSheets()
{
    if (!FirstRegistration(&RegisterElementSheets))
        return;
    auto& sheets = extShellObjectFactories().elementProperties;
    sheets[etAccount] = ShowAccountPropertiesByID;
    sheets[etAgent] = EditAgentProperties;
    sheets[etEntity] = ShowEntityProperties;
    sheets[etMisc] = ShowMiscProperties;
    // The account tree's new chart of accounts: the chart's id goes back to the tree.
    extShellObjectFactories().treeCommands[{long(etAccount), ID_NEW_ACCOUNT_PLAN}] = [](long& id) {
        SHORT_ACCOUNT_INFO record;
        if (!NewAccountPlanDialog(record))
            return false;
        id = record.ID;
        return true;
    };
    RegisterUnitsCommand();
    RegisterEnumsCommand();
}
