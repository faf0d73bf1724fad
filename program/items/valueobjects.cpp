#include "program/items/valueobjects.h"

#include "data/values/prices.h"
#include "program/items/changerights.h"
#include "program/items/databasevalues.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/items/pricecache.h"
#include "program/shell/objecthooks.h"

namespace {

// An object for the shell, which takes over the reference handed in.
COleVariant object(IDispatch* dispatch)
{
    VARIANT v;
    VariantInit(&v);
    if (dispatch) {
        v.vt = VT_DISPATCH;
        v.pdispVal = dispatch;
    }
    COleVariant result;
    result.Attach(v);
    return result;
}

LONG longArg(const std::vector<COleVariant>& args, size_t i)
{
    COleVariant v(args.at(i));
    v.ChangeType(VT_I4);
    return v.lVal;
}

// The default list changes as in the price lists dialog: its right, and the right to edit the
// list that becomes the default.
void setDefaultPriceList(long id)
{
    if (id == GetDefaultPriceListId())
        return;
    if (!HasDatabaseRight(2, kPriceListsDialog) || !HasPriceListRight(id, kPriceListEdit))
        return;
    if (PRICE_LIST_INFO::DB_SetDefault(id))
        SetDefaultPriceList(id);
}

} // namespace

void RegisterPriceObjects()
{
    if (!FirstRegistration(&RegisterPriceObjects))
        return;
    CItemFactories& hooks = extRegisterArea<CItemFactories>();
    hooks.priceLists = [](const std::vector<COleVariant>&) { return object(CreatePriceListsCollection()); };
    hooks.priceKinds = [](const std::vector<COleVariant>&) { return object(CreatePriceKindsCollection()); };
    hooks.priceList = [](const std::vector<COleVariant>& args) {
        CPriceList* list = GetPriceList(longArg(args, 0));
        return object(list ? list->GetIDispatch(true) : nullptr);
    };
    hooks.priceKind = [](const std::vector<COleVariant>& args) { return object(GetPriceKindDispatch(longArg(args, 0))); };
    hooks.defPriceList = [](const std::vector<COleVariant>&) { return COleVariant(LONG(GetDefaultPriceListId())); };
    hooks.setDefPriceList = [](const std::vector<COleVariant>& args) {
        setDefaultPriceList(longArg(args, 0));
        return COleVariant();
    };
    hooks.params = [](const std::vector<COleVariant>&) { return object(GetDatabaseParams()->GetIDispatch(true)); };
    hooks.facts = [](const std::vector<COleVariant>& args) {
        const COleVariant date = args.empty() ? COleVariant::Missing() : args[0];
        return object(GetDatabaseFacts(FactsDateArgument(date))->GetIDispatch(true));
    };
    // The element objects' own parameters and facts; the element keeps them, and a script that
    // holds them past the element finds no Parent.
    CItemFactories& values = hooks;
    values.elementParams = [](CCmdTarget* owner, long kind, long id, long subKind) -> CCmdTarget* {
        auto* params = new CParamCollection(owner);
        params->m_key = FullElementType{ElementType(kind), id, subKind};
        return params;
    };
    values.elementFacts = [](CCmdTarget* owner, long kind, long id, long subKind,
                             const COleDateTime& date) -> CCmdTarget* {
        return new CFacts(FullElementType{ElementType(kind), id, subKind}, date, owner);
    };
    values.factsOf = [](CCmdTarget* facts, const COleDateTime& date) {
        return SameFactDate(static_cast<CFacts*>(facts)->m_date, date);
    };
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
