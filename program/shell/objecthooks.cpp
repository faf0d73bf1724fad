#include "program/shell/objecthooks.h"

#include "base/foundation/elementtype.h"
#include "data/session/bookcaches.h"
#include "platform/core/context.h"
#include "program/shell/ids.h"

#include <set>

namespace {

// The areas registered in this context and the lists of their events.
struct ShellAreas {
    ShellAreas()
    {
        // The areas' cache releases run whenever a book closes.
        extBookCacheReleases().push_back([] {
            for (const auto& release : extAreaEvents().releaseCaches)
                release();
        });
    }
    CAreaEvents events;
    std::set<void (*)()> registered;
};

// A name without the id's companion value.
std::function<QString(long, long)> byId(std::function<QString(long)> name)
{
    if (!name)
        return nullptr;
    return [name = std::move(name)](long id, long) { return name(id); };
}

} // namespace

CAreaNotRegistered::CAreaNotRegistered(const char* area)
    : std::logic_error(std::string("The program area \"") + area + "\" is not registered")
{}

CAreaEvents& extAreaEvents()
{
    return zemState<ShellAreas>().events;
}

bool FirstRegistration(void (*area)())
{
    return zemState<ShellAreas>().registered.insert(area).second;
}

std::function<bool(ELEMENT_TEXT_REQUEST&)> AreaElementText(long kind)
{
    switch (kind) {
    case etDocument: return extAreaHook(&COperationFactories::operationText);
    case etForm: return extAreaHook(&CTemplateFactories::projectItemText);
    case etSeries: return extAreaHook(&CItemFactories::seriesText);
    case etUnit: return extAreaHook(&CItemFactories::unitText);
    case etCurrency: return extAreaHook(&CAccountFactories::currencyText);
    default: return nullptr;
    }
}

std::function<QString(long, long)> AreaReferenceName(long kind)
{
    switch (kind) {
    case etForm: return byId(extAreaHook(&CTemplateFactories::projectItemName));
    case etEnumValue: return extAreaHook(&CItemFactories::enumValueName);
    case etEnum: return byId(extAreaHook(&CItemFactories::enumName));
    case etAutonum: return byId(extAreaHook(&CAccountFactories::autonumName));
    case etPriceKind: return byId(extAreaHook(&CItemFactories::priceKindName));
    case etUnit: return byId(extAreaHook(&CItemFactories::unitName));
    case etCurrency: return byId(extAreaHook(&CAccountFactories::currencyName));
    case etPriceList: return byId(extAreaHook(&CItemFactories::priceListName));
    case etNorm: return byId(extAreaHook(&CItemFactories::normName));
    default: return nullptr;
    }
}

std::function<IDispatch*(const ::GUID&)> AreaFinderByGuid(long kind)
{
    switch (kind) {
    case zmOperation: return extAreaHook(&COperationFactories::findOperation);
    case zmBank: return extAreaHook(&CAccountFactories::findBank);
    case zmUnit: return extAreaHook(&CItemFactories::findUnit);
    default: return nullptr;
    }
}

std::function<void(const std::vector<long>&)> AreaPreload(long kind)
{
    switch (kind) {
    case etSeries: return extAreaHook(&CItemFactories::preloadSeries);
    case etDocument: return extAreaHook(&COperationFactories::preloadOperations);
    default: return nullptr;
    }
}

std::function<bool(long)> AreaElementProperties(long kind)
{
    switch (kind) {
    case etFolder: return extAreaHook(&CDocumentFactories::folderProperties);
    case etAccount: return extAreaHook(&CItemFactories::accountProperties);
    case etAgent: return extAreaHook(&CItemFactories::agentProperties);
    case etEntity: return extAreaHook(&CItemFactories::entityProperties);
    case etMisc: return extAreaHook(&CItemFactories::miscProperties);
    case etBinder: return extAreaHook(&CDocumentFactories::binderProperties);
    case etTemplate: return extAreaHook(&CTemplateFactories::templateProperties);
    default: return nullptr;
    }
}

std::function<bool(long&)> AreaTreeCommand(long treeKind, UINT command)
{
    switch (command) {
    case ID_NEW_ACCOUNT_PLAN: return treeKind == etAccount ? extAreaHook(&CItemFactories::newAccountPlan) : nullptr;
    case ID_NEW_MISC_REF: return treeKind == etMisc ? extAreaHook(&CItemFactories::newMiscRef) : nullptr;
    case ID_RECIPES_COMMAND: return treeKind == etEntity ? extAreaHook(&CItemFactories::editEntityRecipes) : nullptr;
    case ID_CHANGE_TYPE:
        if (treeKind == etEntity)
            return extAreaHook(&CItemFactories::changeEntityType);
        return treeKind == etAgent ? extAreaHook(&CAccountFactories::changeAgentType) : nullptr;
    default: return nullptr;
    }
}
