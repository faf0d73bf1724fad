/*
 * Answers whether the user holds the required rights on a folder, working it out at the first
 * question and returning the remembered answer after that.
 */
#include "program/operations/foldervisibility.h"

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "program/shell/node.h"

bool CFolderVisibility::Allows(long folder)
{
    // The entry starts as false, so a folder stays refused unless one of the branches below grants
    // it.
    auto [it, added] = m_known.try_emplace(folder, false);
    if (added) {
        const auto rights = ACL_COMMON_FLAGS(m_rights);
        if (folder == 0) {
            it->second = extAclIsItemFlagSimple(etFolder, 0, rights);
        } else if (CNode* node = CElementRegistry::FindNode(etFolder, folder)) {
            it->second = node->m_rights.IsEnabled(rights, false);
        } else {
            // The folder's path is enough: loading a folder the user may not see is refused.
            CAclCheckRights check;
            check.Type = etFolder;
            check.ID = folder;
            it->second = check.IsEnabled(rights, false);
        }
    }
    return it->second;
}
