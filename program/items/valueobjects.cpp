/*
 * Connects price lists, price kinds, parameters and facts to the shell: RegisterPriceObjects adds
 * the work area's members, installs the factories through which elements obtain their own
 * parameters and facts, and adds the step that empties the caches. An element gets such an object
 * from elementParams or elementFacts, can ask factsOf whether kept facts still fit a date, and
 * gives the object up through releaseValues.
 */
#include "program/items/valueobjects.h"

#include "data/values/prices.h"
#include "program/items/changerights.h"
#include "program/items/databasevalues.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/items/pricecache.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"

namespace {

// The default list changes as in the price lists dialog: its right, and the right to edit the
// list that becomes the default.
void setDefaultPriceList(long id)
{
    // Setting the present default again ends here, before any right is checked or anything is
    // written.
    if (id == GetDefaultPriceListId())
        return;
    if (!HasDatabaseRight(2, kPriceListsDialog) || !HasPriceListRight(id, kPriceListEdit))
        return;
    // The book comes first: when it refuses, the default held in memory stays as it was and the
    // two agree.
    if (PRICE_LIST_INFO::DB_SetDefault(id))
        SetDefaultPriceList(id);
}

} // namespace

void RegisterPriceObjects()
{
    // A second run would add the members and the cache step twice.
    if (!FirstRegistration(&RegisterPriceObjects))
        return;
    extWorkAreaMembers()
        .readOnly(u"Params", 17, [] { return GetDatabaseParams()->GetIDispatch(true); })
        .readOnly(u"PriceLists", 22, [] { return CreatePriceListsCollection(); })
        .readOnly(u"PriceKinds", 23, [] { return CreatePriceKindsCollection(); })
        .property(
            u"DefPriceList", 27, [] { return LONG(GetDefaultPriceListId()); }, [](LONG id) { setDefaultPriceList(id); })
        .readOnly(u"PriceList", 66,
                  [](LONG id) -> IDispatch* {
                      CPriceList* list = GetPriceList(id);
                      return list ? list->GetIDispatch(true) : nullptr;
                  },
                  {u"ID"})
        .readOnly(u"PriceKind", 67, [](LONG id) { return GetPriceKindDispatch(id); }, {u"ID"})
        .readOnly(u"Facts", 71,
                  [](const COleVariant& date) { return GetDatabaseFacts(FactsDateArgument(date))->GetIDispatch(true); },
                  {u"Date"})
        .optional(1);
    // The element objects' own parameters and facts; the element keeps them, and a script that
    // holds them past the element finds no Parent.
    CItemFactories& values = extRegisterArea<CItemFactories>();
    values.elementParams = [](CCmdTarget* owner, long kind, long id, long subKind) -> CCmdTarget* {
        auto* params = new CParamCollection(owner);
        params->m_key = FullElementType{ElementType(kind), id, subKind};
        return params;
    };
    values.elementFacts = [](CCmdTarget* owner, long kind, long id, long subKind,
                             const COleDateTime& date) -> CCmdTarget* {
        return new CFacts(FullElementType{ElementType(kind), id, subKind}, date, owner);
    };
    // The cast is unchecked, so the object must be one made by elementFacts.
    values.factsOf = [](CCmdTarget* facts, const COleDateTime& date) {
        return SameFactDate(static_cast<CFacts*>(facts)->m_date, date);
    };
    // The link to the element is cleared before the release because a script may still hold a
    // reference, in which case the object lives on and must not reach the element.
    values.releaseValues = [](CCmdTarget* kept) {
        if (auto* params = dynamic_cast<CParamCollection*>(kept))
            params->m_owner = nullptr;
        else if (auto* facts = dynamic_cast<CFacts*>(kept))
            facts->m_parent = nullptr;
        kept->ExternalRelease();
    };
    extAreaEvents().releaseCaches.push_back([] {
        extPriceKinds().ReleaseAll();
        extPriceLists().ReleaseAll();
        ReleaseDatabaseParams();
        ReleaseDatabaseFacts();
    });
}
