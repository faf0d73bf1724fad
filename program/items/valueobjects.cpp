#include "program/items/valueobjects.h"

#include "data/values/prices.h"
#include "program/items/changerights.h"
#include "program/items/databasevalues.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/items/pricecache.h"
#include "program/shell/objecthooks.h"

namespace {

// The work area's DISPIDs of these members.
enum : long {
    kParams = 17,
    kPriceLists = 22,
    kPriceKinds = 23,
    kDefPriceList = 27,
    kPriceList = 66,
    kPriceKind = 67,
    kFacts = 71
};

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
    CShellObjectFactories& hooks = extShellObjectFactories();
    auto& members = hooks.workareaMembers;
    members[kPriceLists] = [](const std::vector<COleVariant>&) { return object(CreatePriceListsCollection()); };
    members[kPriceKinds] = [](const std::vector<COleVariant>&) { return object(CreatePriceKindsCollection()); };
    members[kPriceList] = [](const std::vector<COleVariant>& args) {
        CPriceList* list = GetPriceList(longArg(args, 0));
        return object(list ? list->GetIDispatch(true) : nullptr);
    };
    members[kPriceKind] = [](const std::vector<COleVariant>& args) {
        return object(GetPriceKindDispatch(longArg(args, 0)));
    };
    members[kDefPriceList] = [](const std::vector<COleVariant>&) { return COleVariant(LONG(GetDefaultPriceListId())); };
    members[-kDefPriceList] = [](const std::vector<COleVariant>& args) {
        setDefaultPriceList(longArg(args, 0));
        return COleVariant();
    };
    members[kParams] = [](const std::vector<COleVariant>&) { return object(GetDatabaseParams()->GetIDispatch(true)); };
    members[kFacts] = [](const std::vector<COleVariant>& args) {
        const COleVariant date = args.empty() ? COleVariant::Missing() : args[0];
        return object(GetDatabaseFacts(FactsDateArgument(date))->GetIDispatch(true));
    };
    // The element objects' own parameters and facts; the element keeps them, and a script that
    // holds them past the element finds no Parent.
    auto& values = hooks.elementValues;
    values.params = [](CCmdTarget* owner, long kind, long id, long subKind) -> CCmdTarget* {
        auto* params = new CParamCollection(owner);
        params->m_key = FullElementType{ElementType(kind), id, subKind};
        return params;
    };
    values.facts = [](CCmdTarget* owner, long kind, long id, long subKind, const COleDateTime& date) -> CCmdTarget* {
        return new CFacts(FullElementType{ElementType(kind), id, subKind}, date, owner);
    };
    values.factsOf = [](CCmdTarget* facts, const COleDateTime& date) {
        return SameFactDate(static_cast<CFacts*>(facts)->m_date, date);
    };
    values.release = [](CCmdTarget* kept) {
        if (auto* params = dynamic_cast<CParamCollection*>(kept))
            params->m_owner = nullptr;
        else if (auto* facts = dynamic_cast<CFacts*>(kept))
            facts->m_parent = nullptr;
        kept->ExternalRelease();
    };
    hooks.releaseCaches.push_back([] {
        extPriceKinds().ReleaseAll();
        extPriceLists().ReleaseAll();
        ReleaseDatabaseParams();
        ReleaseDatabaseFacts();
    });
}
