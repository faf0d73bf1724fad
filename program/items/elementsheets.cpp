#include "program/items/elementsheets.h"

#include "base/foundation/elementtype.h"
#include "program/items/accountsheet.h"
#include "program/items/agentsheet.h"
#include "program/items/entitysheet.h"
#include "program/items/enumsdialog.h"
#include "program/items/miscsheet.h"
#include "program/items/unitdialogs.h"
#include "program/shell/objecthooks.h"

void RegisterElementSheets()
{
    auto& sheets = extShellObjectFactories().elementProperties;
    sheets[etAccount] = ShowAccountPropertiesByID;
    sheets[etAgent] = EditAgentProperties;
    sheets[etEntity] = ShowEntityProperties;
    sheets[etMisc] = ShowMiscProperties;
    RegisterUnitsCommand();
    RegisterEnumsCommand();
}
