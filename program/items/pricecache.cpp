/*
 * Keeps the price kinds and price lists of the book as automation objects in two caches, each
 * filled from the database when first needed, and finds them by id or by part of a name. Setting a
 * property changes only the cached object and marks it Modified; Save checks the rights and writes
 * it. Prices, and the kinds that belong to a list, go straight to the database instead. A price
 * call that names no list uses the default list, so the calls on a price kind also depend on the
 * cache of lists.
 */
#include "program/items/pricecache.h"

#include "base/foundation/optionalargs.h"
#include "data/access/acl.h"
#include "data/session/bookcaches.h"
#include "data/values/prices.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/pricecollections.h"
#include "program/shell/automationerrors.h"

#include <cmath>

namespace {

enum : UINT { IDS_NO_PRICE_LIST = 29021 };
enum : UINT { IDS_DELETED_PRICE_LIST = 49484 }; // the name of a price list that is gone

// Automation clients know the two interfaces by these ids, so they must stay as they are.
constexpr GUID IID_IPriceKind{0x77605f91, 0xcc8f, 0x11d4, {0xa3, 0x0e, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IPriceList{0x77605f8e, 0xcc8f, 0x11d4, {0xa3, 0x0e, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The day of a date: an automation date keeps its time as the fraction away from day 0.
COleDateTime dayOf(DATE date)
{
    // Truncation, not rounding down: -1.25 is 6:00 on day -1 and must give -1, where floor would
    // give -2. Likewise 45000.75 gives 45000.
    return COleDateTime(std::trunc(date));
}

COleDateTime today()
{
    return dayOf(COleDateTime::GetCurrentTime());
}

// The list a price call works on: the argument, or the default list when it is left out.
long resolveList(const COleVariant& list)
{
    // The default is fetched first and replaced by a given argument. An argument of 0 does not
    // fall back to the default: it ends in the same error as a book without one, so callers get a
    // nonzero id.
    long id = GetDefaultPriceListId();
    if (!extIsMissingArgument(list)) {
        COleVariant v(list);
        v.ChangeType(VT_I4);
        id = v.lVal;
    }
    if (id == 0)
        ThrowAutomationError(IDS_NO_PRICE_LIST);
    return id;
}

} // namespace

// ---- CPriceKind ---------------------------------------------------------------------------------

CPriceKind::CPriceKind()
{
    // Must come before GetIDispatch can hand out an interface for the object.
    EnableAutomation();
}

// Built on the first call and shared by all price kinds. The numbers are the dispatch ids that
// clients may have compiled in, so a new member needs a new number. `optional` belongs to the
// method before it and counts from the end: 2 on GetEntPrice covers Date and PriceList.
const DispatchMap* CPriceKind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IPriceKind"), IID_IPriceKind);
        using K = CPriceKind;
        DispatchMapBuilder<K>(m)
            .property(u"Name", 1, &K::GetName, &K::SetName)
            .readOnly(u"CurID", 2, &K::GetCurID)
            .property(u"Modified", 3, &K::GetModified, &K::SetModified)
            .readOnly(u"ID", 4, &K::GetID)
            .readOnly(u"TypeName", 5, &K::GetTypeName)
            .property(u"Memo", 6, &K::GetMemo, &K::SetMemo)
            .property(u"Tag", 7, &K::GetTag, &K::SetTag)
            .property(u"UnitID", 8, &K::GetUnitID, &K::SetUnitID)
            .method(u"Save", 9, &K::Save)
            .method(u"GetEntPrice", 10, &K::GetEntPrice, {u"EntID", u"Date", u"PriceList"})
            .optional(2)
            .method(u"SetEntPrice", 11, &K::SetEntPrice, {u"EntID", u"Date", u"Price", u"PriceList"})
            .optional(1)
            .method(u"DelEntPrice", 12, &K::DelEntPrice, {u"EntID", u"Date", u"PriceList"})
            .optional(1)
            .method(u"GetEntPrice2", 13, &K::GetEntPrice2, {u"EntID", u"Date", u"PriceList", u"Cancel"})
            .optional(3);
        return m;
    }();
    return &map;
}

// Setting the same text again does not mark the kind, so Save has nothing to write.
void CPriceKind::setText(QString& field, const QString& value)
{
    if (field != value) {
        field = value;
        m_flags |= Modified;
    }
}

void CPriceKind::SetUnitID(LONG id)
{
    if (m_unitId != id) {
        m_unitId = id;
        m_flags |= Modified;
    }
}

// Open to clients too: switching the mark off makes Save skip the write, switching it on forces
// one.
void CPriceKind::SetModified(bool on)
{
    m_flags = on ? m_flags | Modified : m_flags & ~Modified;
}

bool CPriceKind::Save()
{
    // Nothing to save counts as success, even for a user without the right.
    if (!(m_flags & Modified))
        return true;
    if (!HasDatabaseRight(2, kPriceKindsDialog))
        return false;
    PRICE_ITEM_INFO record;
    record.ID = m_id;
    record.Name = m_name;
    record.Memo = m_memo;
    record.Tag = m_tag;
    record.UnitID = m_unitId;
    // The currency is chosen when the kind is made and never changed: the kind sends its own.
    record.CurrencyID = m_curId;
    return record.DB_Update();
}

// The shared body of both price getters. It answers zero when no record is found or the record's
// price is not a currency value, so a caller cannot tell a missing price from a price of zero.
// Without a usable list it raises the automation error of resolveList.
COleCurrency CPriceKind::queryPrice(LONG entity, const COleVariant& dateArg, const COleVariant& list, VARIANT* extra)
{
    COleDateTime date = today();
    if (!extIsMissingArgument(dateArg)) {
        // Empty is day 0 like any converted value; what does not convert (Null, a text that is
        // no date) means today.
        const COleDateTime given(static_cast<const VARIANT&>(dateArg));
        if (given.GetStatus() == COleDateTime::valid)
            date = dayOf(given);
    }
    const long listId = resolveList(list);
    PRICE_BODY_INFO record;
    record.EntityID = entity;
    record.PriceKindID = m_id;
    record.Date = COleVariant(date);
    if (!record.DB_QuerySingle(listId))
        return COleCurrency();
    // The caller's old content is released before it is overwritten. Detach then hands the copy
    // over without freeing it, so the caller owns the new value. When no price was found, the
    // argument is left untouched.
    if (extra) {
        COleVariant copy(record.Extra);
        VariantClear(extra);
        *extra = copy.Detach();
    }
    return record.Price.vt == VT_CY ? COleCurrency(record.Price.cyVal) : COleCurrency();
}

COleCurrency CPriceKind::GetEntPrice(LONG entity, const COleVariant& date, const COleVariant& list)
{
    return queryPrice(entity, date, list, nullptr);
}

// `cancel` receives the Extra value of the price record, the one thing that GetEntPrice leaves
// out.
COleCurrency CPriceKind::GetEntPrice2(LONG entity, const COleVariant& date, const COleVariant& list, VARIANT* cancel)
{
    return queryPrice(entity, date, list, cancel);
}

// Writes at once; Modified and Save play no part. The list is resolved first because the right to
// edit prices is held per list.
bool CPriceKind::SetEntPrice(LONG entity, COleDateTime date, COleCurrency price, const COleVariant& list)
{
    const long listId = resolveList(list);
    if (!HasPriceListRight(listId, kPriceListEditPrices))
        return false;
    PRICE_BODY_INFO record;
    record.EntityID = entity;
    record.PriceKindID = m_id;
    // The time is cut off as in queryPrice, so a price set at 14:30 is stored under the same day
    // that a query asks for.
    record.Date = COleVariant(dayOf(date));
    record.Price = COleVariant(price);
    return record.DB_SetSingle(listId);
}

// Names the price by the same four parts as SetEntPrice: entity, kind, day and list.
bool CPriceKind::DelEntPrice(LONG entity, COleDateTime date, const COleVariant& list)
{
    const long listId = resolveList(list);
    if (!HasPriceListRight(listId, kPriceListEditPrices))
        return false;
    PRICE_BODY_INFO record;
    record.EntityID = entity;
    record.PriceKindID = m_id;
    record.Date = COleVariant(dayOf(date));
    return record.DB_DeleteSingle(listId);
}

// ---- CPriceList ---------------------------------------------------------------------------------

CPriceList::CPriceList()
{
    EnableAutomation();
}

// Numbered independently of the price kind's map: Memo is 2 here and 6 there.
const DispatchMap* CPriceList::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IPriceList"), IID_IPriceList);
        using L = CPriceList;
        DispatchMapBuilder<L>(m)
            .property(u"Name", 1, &L::GetName, &L::SetName)
            .property(u"Memo", 2, &L::GetMemo, &L::SetMemo)
            .readOnly(u"TypeName", 3, &L::GetTypeName)
            .property(u"Modified", 4, &L::GetModified, &L::SetModified)
            .readOnly(u"ID", 5, &L::GetID)
            .readOnly(u"PriceKinds", 6, &L::GetPriceKinds)
            .method(u"Save", 7, &L::Save)
            .method(u"AddPriceKind", 8, &L::AddPriceKind, {u"KindID"})
            .method(u"RemovePriceKind", 9, &L::RemovePriceKind, {u"KindID"})
            .method(u"AddRights", 10, &L::AddRights, {u"UID", u"Rights"});
        return m;
    }();
    return &map;
}

// The star marks the default list for display only. It is kept out of m_name, so it is neither
// saved nor matched by a search.
QString CPriceList::GetDisplayName() const
{
    return m_flags & Default ? QLatin1Char('*') + m_name : m_name;
}

void CPriceList::setText(QString& field, const QString& value)
{
    if (field != value) {
        field = value;
        m_flags |= Modified;
    }
}

void CPriceList::SetModified(bool on)
{
    m_flags = on ? m_flags | Modified : m_flags & ~Modified;
}

// Asks the database on each call instead of keeping the kinds in the list object, so kinds added
// or removed meanwhile are seen. Only the ids are collected.
IDispatch* CPriceList::GetPriceKinds()
{
    struct Rows : DBC_PRICENAME {
        std::vector<LONG> ids;
        void OnRow(PRICE_ITEM_INFO& row) override { ids.push_back(row.ID); }
    } rows;
    rows.QueryPrice(m_id);
    // False adds no reference: the caller takes over the one the new object was created with.
    return (new CPriceKinds(std::move(rows.ids)))->GetIDispatch(false);
}

// Changing a list is the price lists dialog's work: its right and the list's own edit right.
static bool mayEditList(long id)
{
    return HasDatabaseRight(2, kPriceListsDialog) && HasPriceListRight(id, kPriceListEdit);
}

bool CPriceList::Save()
{
    if (!(m_flags & Modified))
        return true;
    if (!mayEditList(m_id))
        return false;
    PRICE_LIST_INFO record;
    record.ID = m_id;
    // Only the record is cut, to 50 and 255 characters; the cached object keeps the full texts.
    record.Name = m_name.left(50);
    record.Memo = m_memo.left(255);
    // Turns the object's Default flag into bit 1 of the record, the bit that Load reads back.
    record.Flags = m_flags & Default ? 1 : 0;
    return record.DB_Update();
}

// Takes effect at once, without Save. The record needs only the kind's id, as the kind itself
// already exists.
bool CPriceList::AddPriceKind(LONG kindId)
{
    if (!mayEditList(m_id))
        return false;
    PRICE_ITEM_INFO record;
    record.ID = kindId;
    return record.DB_InsertToPrice(m_id);
}

// A kind is removed through the id of its link to the list, not through its own id. If kind 7
// comes with LinkID 42, then 42 is passed to the delete. The first matching row counts, and a kind
// that is not in the list gives false.
bool CPriceList::RemovePriceKind(LONG kindId)
{
    struct Rows : DBC_PRICENAME {
        long kind = 0, link = 0;
        void OnRow(PRICE_ITEM_INFO& row) override
        {
            if (row.ID == kind && link == 0)
                link = row.LinkID;
        }
    } rows;
    rows.kind = kindId;
    if (!rows.QueryPrice(m_id) || rows.link == 0)
        return false;
    if (!mayEditList(m_id))
        return false;
    return PRICE_ITEM_INFO::DB_DeleteFromPrice(rows.link);
}

bool CPriceList::AddRights(const QString& user, LONG rights)
{
    // The database itself lets only administrators write access lists; a refused or failed
    // store answers false (the library has shown why), not a success.
    return CanChangeBook() && ACL_INFO::SetFlags(user, AccessListKey(alPriceList), m_id, DWORD(rights), 0);
}

// ---- the caches ---------------------------------------------------------------------------------

CPKindHash& extPriceKinds()
{
    return extBookState<CPKindHash>();
}

CPriceHash& extPriceLists()
{
    return extBookState<CPriceHash>();
}

// Runs once per cache; later calls return at once, so every look-up can call it first.
void CPKindHash::Load()
{
    if (m_loaded)
        return;
    struct Rows : DBC_PRICENAME {
        CPKindHash* cache = nullptr;
        void OnRow(PRICE_ITEM_INFO& row) override
        {
            // The fields are filled directly because the setters would mark a freshly loaded kind
            // as Modified.
            auto* kind = new CPriceKind;
            kind->m_id = row.ID;
            kind->m_name = row.Name;
            kind->m_memo = row.Memo;
            kind->m_tag = row.Tag;
            kind->m_curId = row.CurrencyID;
            kind->m_unitId = row.UnitID;
            cache->Add(kind);
        }
    } rows;
    rows.cache = this;
    rows.QueryAll();
    // Marked loaded also after a failure (the library has shown it): no retry on every look-up.
    m_loaded = true;
}

void CPriceHash::Load()
{
    if (m_loaded)
        return;
    // Objects already in the cache are dropped first, so loading again does not enter a list
    // twice.
    ReleaseAll();
    struct Rows : DBC_PRICE_LISTS {
        CPriceHash* cache = nullptr;
        void OnRow(PRICE_LIST_INFO& row) override
        {
            auto* list = new CPriceList;
            list->m_id = row.ID;
            list->m_name = row.Name;
            list->m_memo = row.Memo;
            // The default is kept in two places, the list's flag and m_defaultId.
            // SetDefaultPriceList has to keep both in step.
            if (row.Flags & 1) {
                list->m_flags |= CPriceList::Default;
                cache->m_defaultId = row.ID;
            }
            cache->Add(list);
        }
    } rows;
    rows.cache = this;
    rows.QueryAll();
    // Set whatever the query answered, as for the price kinds.
    m_loaded = true;
}

CPriceKind* GetPriceKind(long id)
{
    extPriceKinds().Load();
    return extPriceKinds().Lookup(id);
}

// Unlike GetPriceKind it does not load the cache, so it finds only what is already there. `kind`
// is overwritten in either case, with null when nothing is found.
bool LookupPriceKind(long id, CPriceKind*& kind)
{
    kind = extPriceKinds().Lookup(id);
    return kind != nullptr;
}

QString GetPriceKindName(long id)
{
    if (id == 0)
        return QString();
    CPriceKind* kind = GetPriceKind(id);
    return kind ? kind->m_name : QString();
}

IDispatch* GetPriceKindDispatch(long id)
{
    CPriceKind* kind = GetPriceKind(id);
    // True adds a reference for the caller, whose release then leaves the cache's own reference
    // alone.
    return kind ? kind->GetIDispatch(true) : nullptr;
}

// The first object, in cache order, whose name contains the text (case-sensitive).
template <class Cache>
static long findByName(Cache& cache, const QString& text)
{
    // "tail" finds "Retail" but "Tail" does not. An empty text is contained in every name and so
    // gives the first object; 0 means no match.
    cache.Load();
    for (auto* object : cache.Objects())
        if (object->m_name.contains(text, Qt::CaseSensitive))
            return object->m_id;
    return 0;
}

// Appends to `ids` without clearing it, so what the caller already collected stays.
template <class Cache>
static void collectIds(Cache& cache, std::vector<LONG>& ids)
{
    cache.Load();
    for (auto* object : cache.Objects())
        ids.push_back(object->m_id);
}

long FindPriceKindByName(const QString& text)
{
    return findByName(extPriceKinds(), text);
}

void CollectPriceKindIds(std::vector<LONG>& ids)
{
    collectIds(extPriceKinds(), ids);
}

// The collection gets the ids as they are now; kinds cached later do not appear in it.
IDispatch* CreatePriceKindsCollection()
{
    std::vector<LONG> ids;
    CollectPriceKindIds(ids);
    return (new CPriceKinds(std::move(ids)))->GetIDispatch(false);
}

CPriceList* GetPriceList(long id)
{
    extPriceLists().Load();
    return extPriceLists().Lookup(id);
}

// An unknown id gets a new object in the cache with only its id set. Nothing is written to the
// database. GetPriceList loads first, so a stored list is found rather than doubled.
CPriceList* GetOrCreatePriceList(long id)
{
    if (CPriceList* list = GetPriceList(id))
        return list;
    auto* list = new CPriceList;
    list->m_id = id;
    extPriceLists().Add(list);
    return list;
}

// Id 0 means no list and gives an empty name. Any other id missing from the cache gives the text
// for a deleted list, whereas GetPriceKindName answers an empty name for an unknown kind.
QString GetPriceListName(long id)
{
    if (id == 0)
        return QString();
    CPriceList* list = GetPriceList(id);
    return list ? list->m_name : CResources::LoadString(IDS_DELETED_PRICE_LIST);
}

long FindPriceListByName(const QString& text)
{
    return findByName(extPriceLists(), text);
}

void CollectPriceListIds(std::vector<LONG>& ids)
{
    collectIds(extPriceLists(), ids);
}

IDispatch* CreatePriceListsCollection()
{
    return (new CPriceLists)->GetIDispatch(false);
}

// Changes the cache only: it neither marks a list Modified nor writes to the database. Going from
// list 3 to list 5 clears the flag on 3 and sets it on 5. With 0 no list keeps the flag, and price
// calls without a list then raise the error of resolveList.
void SetDefaultPriceList(long id)
{
    CPriceHash& cache = extPriceLists();
    for (CPriceList* list : cache.Objects())
        list->m_flags = list->m_id == id ? list->m_flags | CPriceList::Default : list->m_flags & ~CPriceList::Default;
    cache.m_defaultId = id;
}

long GetDefaultPriceListId()
{
    // The id is known only once the rows have been read, so the cache is loaded first.
    extPriceLists().Load();
    return extPriceLists().m_defaultId;
}
