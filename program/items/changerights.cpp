/*
 * Answers permission questions for changes to prices, values and elements by combining the
 * book-wide right with the database's page right or the element's own access entry.
 */
#include "program/items/changerights.h"

#include "data/access/accessmessages.h"

bool HasPriceListRight(long listId, ACL_COMMON_FLAGS flag)
{
    if (!CanChangeBook())
        return false;
    if (extAclIsItemFlagRoot(AccessListKey(alPriceList), listId, flag))
        return true;
    // A refusal by CanChangeBook has already returned above, so this message covers the list's own
    // entry alone.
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
    return HasElementRight(kind, id, acl0004);
}

bool CanChangeEntityList(long entityId, ACL_COMMON_FLAGS page)
{
    // The page's own right first: without it the user never sees the list.
    return HasElementRight(etEntity, entityId, page) && HasElementRight(etEntity, entityId, acl0004);
}
