/*
 * Answers whether the open book may be changed. The tests of a single right begin with
 * CanChangeBook, and the shorthands for reference data and for agents pass through the general
 * database and element tests.
 */
#include "program/accounts/changerights.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"

namespace {

bool granted(bool ok)
{
    if (!ok)
        AccessShowMessage(IDS_ACCESS_DENIED);
    return ok;
}

} // namespace

bool CanChangeBook()
{
    return granted(!extIsReadOnly());
}

bool HasDatabaseRight(long group, ACL_COMMON_FLAGS flag)
{
    // The && stops at a read-only book, so one refusal shows one message.
    return CanChangeBook() && granted(extAclIsItemFlagSimple(etDatabase, group, flag));
}

bool CanChangeReference(DWORD right)
{
    return HasDatabaseRight(2, ACL_COMMON_FLAGS(right));
}

bool HasElementRight(ElementType kind, long id, ACL_COMMON_FLAGS flag)
{
    if (!CanChangeBook())
        return false;
    CAclCheckRights rights;
    rights.Type = kind;
    rights.ID = id;
    return rights.IsEnabled(flag, true);
}

bool CanChangeAgent(long agentId)
{
    return HasElementRight(etAgent, agentId, acl0004);
}
