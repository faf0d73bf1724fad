#include "program/items/changerights.h"

#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"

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
    return CanChangeBook() && granted(extAclIsItemFlagSimple(etDatabase, group, flag));
}

bool HasPriceListRight(long listId, ACL_COMMON_FLAGS flag)
{
    return CanChangeBook() && granted(extAclIsItemFlagRoot(etPriceList, listId, flag));
}

bool CanChangeValuesOf(ElementType kind, ACL_COMMON_FLAGS databaseFlag)
{
    if (kind == etDatabase)
        return HasDatabaseRight(4, databaseFlag);
    return CanChangeBook();
}
