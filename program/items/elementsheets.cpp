/*
 * Connects element kinds to their property sheets. One registration call stores an open function
 * per kind in the shell's table, adds the account tree's command for a new chart and publishes a
 * factory for single value pages. No sheet is opened during registration; the stored functions run
 * when something looks them up.
 */
#include "program/items/elementsheets.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "program/items/accountsheet.h"
#include "program/items/agentsheet.h"
#include "program/items/entitysheet.h"
#include "program/items/factlist.h"
#include "program/items/enumsdialog.h"
#include "program/items/miscsheet.h"
#include "program/items/paramlist.h"
#include "program/items/unitdialogs.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "platform/core/datetime.h"
#include "platform/ui/propsheet.h"
#include "program/shell/elementkinds.h"

namespace {

// The parameters or facts page of an element for another library's sheet; the lists write at
// once, unless the book is read-only.
CPropertyPage* makeValuePage(long operation, long kind, long qualifier, long id, const QString& caption)
{
    const FullElementType key{ElementType(kind), id, qualifier};
    // Operation 1 gives the parameters page and 2 the facts page; any other number gives null, so
    // callers must test the result. The page is made with new and not kept here, so it passes to
    // the caller.
    if (operation == 1) {
        auto* page = new CParamsPP;
        page->m_list.m_key = key;
        page->m_list.m_bReadOnly = extIsReadOnly();
        page->m_strCaption = caption;
        return page;
    }
    if (operation != 2)
        return nullptr;
    auto* page = new CFactsPP;
    page->m_list.SetKey(key);
    page->m_list.SetDate(COleDateTime::GetCurrentTime());
    page->m_list.m_bReadOnly = extIsReadOnly();
    page->m_strCaption = caption;
    return page;
}

} // namespace

void RegisterElementSheets()
{
    // A repeated call ends here, so the entries and the two commands below are registered once.
    if (!FirstRegistration(&RegisterElementSheets))
        return;
    extRegisterElementKind(etAccount).properties = ShowAccountPropertiesByID;
    extRegisterElementKind(etAgent).properties = EditAgentProperties;
    extRegisterElementKind(etEntity).properties = ShowEntityProperties;
    extRegisterElementKind(etMisc).properties = ShowMiscProperties;
    // The account tree's new chart of accounts: the chart's id goes back to the tree.
    extRegisterElementKind(etAccount).treeCommands[ID_NEW_ACCOUNT_PLAN] = [](long& id) {
        SHORT_ACCOUNT_INFO record;
        if (!NewAccountPlanDialog(record))
            return false;
        // The caller's id is set after the dialog succeeds; a cancelled dialog leaves it as it
        // was.
        id = record.ID;
        return true;
    };
    extRegisterArea<CItemFactories>().elementValuePage = makeValuePage;
    RegisterUnitsCommand();
    RegisterEnumsCommand();
}
