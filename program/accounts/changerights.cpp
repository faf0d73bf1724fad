#include "program/accounts/changerights.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"

bool CanChangeReference(DWORD right)
{
    if (extIsReadOnly() || !extAclIsItemFlagSimple(etDatabase, 2, ACL_COMMON_FLAGS(right))) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool CanChangeAgent(long agentId)
{
    if (extIsReadOnly()) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return false;
    }
    CAclCheckRights rights;
    rights.Type = etAgent;
    rights.ID = agentId;
    return rights.IsEnabled(acl0004, true);
}
