#include "program/items/changerights.h"

#include "data/access/accessmessages.h"

bool HasPriceListRight(long listId, ACL_COMMON_FLAGS flag)
{
    if (!CanChangeBook())
        return false;
    if (extAclIsItemFlagRoot(etPriceList, listId, flag))
        return true;
    AccessShowMessage(IDS_ACCESS_DENIED);
    return false;
}

bool CanChangeValuesOf(ElementType kind, ACL_COMMON_FLAGS databaseFlag)
{
    if (kind == etDatabase)
        return HasDatabaseRight(4, databaseFlag);
    return CanChangeBook();
}

bool CanChangeElement(ElementType kind, long id)
{
    if (!CanChangeBook())
        return false;
    CAclCheckRights rights;
    rights.Type = kind;
    rights.ID = id;
    return rights.IsEnabled(acl0004, true);
}
