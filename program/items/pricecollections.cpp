/*
 * Gives scripts two collection objects, one over the ids of price lists and one over the ids of
 * price kinds. Only ids are stored: an object is fetched through the cache at the moment of use,
 * so releasing a cache leaves a collection usable, and an id without an object gives null or is
 * passed over. Creating or deleting checks the arguments and the database right, writes the
 * record, then releases the cache so that the next look-up reads the table again. Positions that
 * scripts pass in count from 1.
 */
#include "program/items/pricecollections.h"

#include "base/foundation/optionalargs.h"
#include "data/values/prices.h"
#include "program/items/changerights.h"
#include "program/items/pricecache.h"
#include "program/items/pricekinddialogs.h"
#include "program/shell/automationerrors.h"
#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"

#include <algorithm>

namespace {

// Price lists are element type 29 to scripts and events (their access lists are kind 13).
constexpr long kPriceListType = 29;

constexpr GUID IID_IPriceLists{0x77605f88, 0xcc8f, 0x11d4, {0xa3, 0x0e, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IPriceKinds{0x86a65587, 0xebdb, 0x11d4, {0xa3, 0x53, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The search text of Find: a value that does not convert is the empty text.
QString searchText(const COleVariant& value)
{
    // An explicit Null is answered before the helper sees it. The catch turns a conversion error
    // into an empty text, so a search with an odd argument does not raise an error in the script.
    try {
        return value.vt == VT_NULL ? QString() : iCheckOptionalString(value, QString());
    } catch (const COleException&) {
        return QString();
    }
}

// The first id whose field (upper-cased) matches the upper-cased text the way Like says: 1 the
// field begins with it, 2 equals it, anything else contains it. Ids without an object are skipped.
template <class T, class Field>
LONG findIn(const std::vector<LONG>& ids, T* (*lookup)(long), const COleVariant& what, const COleVariant& like,
            Field field)
{
    // Both sides are upper-cased, so case does not matter: "ret" finds "Retail" when like is 0 or
    // 1, but not when it is 2. An empty text is contained in every value, so with like 0 the first
    // id that has an object is returned.
    const QString text = searchText(what).toUpper();
    const long how = iCheckOptionalLong(like, 0);
    for (LONG id : ids) {
        T* object = lookup(id);
        if (!object)
            continue;
        const QString value = field(object).toUpper();
        if (how == 1 ? value.startsWith(text) : how == 2 ? value == text : value.contains(text))
            return id;
    }
    return 0;
}

// "name:id" of each id the cache has, joined by "|": the text that fills drop-down lists.
template <class T>
QString comboString(const std::vector<LONG>& ids, T* (*lookup)(long))
{
    // Ids 3 and 7 named Retail and Trade give "Retail:3|Trade:7", in the order of the ids. Ids
    // without an object leave no gap or empty entry.
    QStringList entries;
    for (LONG id : ids)
        if (T* object = lookup(id))
            entries << QStringLiteral("%1:%2").arg(object->m_name).arg(id);
    return entries.join(QLatin1Char('|'));
}

CPriceKind* cachedKind(long id)
{
    return GetPriceKind(id);
}

} // namespace

// ---- enumerators --------------------------------------------------------------------------------

IDispatch* CEnumPriceLists::GetElementDispatch(LONG id)
{
    // The cache keeps its own reference to the object; true asks for a further one that belongs to
    // the caller.
    CPriceList* list = GetPriceList(id);
    return list ? list->GetIDispatch(true) : nullptr;
}

IDispatch* CEnumPriceKinds::GetElementDispatch(LONG id)
{
    return GetPriceKindDispatch(id);
}

// ---- CPriceLists --------------------------------------------------------------------------------

CPriceLists::CPriceLists()
{
    EnableAutomation();
}

const DispatchMap* CPriceLists::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CPriceLists::dispatchMap()
{
    // Built once, on the first call, and shared by all instances. The numbers are the dispatch ids
    // by which callers reach the members, so an existing one must keep its meaning. optional(2)
    // after Find lets a script leave out Mode and Like, and the _Item alias under DISPID_VALUE
    // makes lists(1) the same as lists.Item(1).
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IPriceLists"), IID_IPriceLists);
        using L = CPriceLists;
        DispatchMapBuilder<L>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &L::NewEnum)
            .readOnly(u"Count", 1, &L::GetCount)
            .readOnly(u"TypeName", 2, &L::GetTypeName)
            .method(u"Create", 3, &L::Create, {u"Name", u"Flags"})
            .optional(1)
            .method(u"Find", 4, &L::Find, {u"Text", u"Mode", u"Like"})
            .optional(2)
            .readOnly(u"Item", 5, &L::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 5)
            .readOnly(u"ComboString2", 6, &L::GetComboString2);
        return m;
    }();
    return map;
}

void CPriceLists::load()
{
    // A flag rather than a test for an empty vector, so a table without lists is not collected
    // again at each call.
    if (m_loaded)
        return;
    CollectPriceListIds(m_ids);
    m_loaded = true;
}

IUnknown* CPriceLists::NewEnum()
{
    load();
    // The enumerator gets its own copy of the ids, so a loop that is already running does not
    // notice later changes to the collection.
    auto* e = new CEnumPriceLists;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

LONG CPriceLists::GetCount()
{
    load();
    return LONG(m_ids.size());
}

IDispatch* CPriceLists::GetItem(LONG index)
{
    load();
    // Item(1) is m_ids[0]. With three lists, 0 and 4 are refused before the subtraction can
    // produce a bad index.
    if (index < 1 || index > LONG(m_ids.size()))
        ThrowInvalidArgument();
    CPriceList* list = GetPriceList(m_ids[size_t(index - 1)]);
    return list ? list->GetIDispatch(true) : nullptr;
}

IDispatch* CPriceLists::Create(const QString& name, const COleVariant& flagsArg)
{
    // An empty name is the script's mistake and raises an error; a missing right or a failed write
    // returns null instead.
    if (name.isEmpty())
        ThrowInvalidArgument();
    const long flags = iCheckOptionalLong(flagsArg, 0);
    if (!HasDatabaseRight(2, kPriceListsDialog))
        return nullptr;
    PRICE_LIST_INFO record;
    // The name is cut to 50 characters, and just the lowest bit of the flags is stored: 5 gives 1,
    // 6 gives 0.
    record.Name = name.left(50);
    record.Flags = flags & 1;
    if (!record.DB_Update())
        return nullptr;
    // The release must come before the event and the look-up below, or both would meet a cache
    // that was read before the new record existed.
    extPriceLists().ReleaseAll();
    if (CWorkArea* area = extGetWorkArea())
        area->FireAfterCreate(kPriceListType, record.ID);
    CPriceList* list = GetPriceList(record.ID);
    return list ? list->GetIDispatch(true) : nullptr;
}

LONG CPriceLists::Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like)
{
    load();
    // Mode 1 searches the memo; any other value searches the name.
    const long field = iCheckOptionalLong(mode, 0);
    return findIn(m_ids, &GetPriceList, text, like,
                  [field](CPriceList* l) { return field == 1 ? l->m_memo : l->m_name; });
}

QString CPriceLists::GetComboString2()
{
    load();
    return comboString(m_ids, &GetPriceList);
}

// ---- CPriceKinds --------------------------------------------------------------------------------

CPriceKinds::CPriceKinds(std::vector<LONG> ids) : m_ids(std::move(ids))
{
    EnableAutomation();
}

const DispatchMap* CPriceKinds::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CPriceKinds::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IPriceKinds"), IID_IPriceKinds);
        using K = CPriceKinds;
        DispatchMapBuilder<K>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &K::NewEnum)
            .readOnly(u"Count", 1, &K::GetCount)
            .readOnly(u"TypeName", 2, &K::GetTypeName)
            .readOnly(u"Application", 3, &K::GetApplication)
            .method(u"Create", 4, &K::Create, {u"CurID", u"Name"})
            .method(u"Remove", 5, &K::Remove, {u"Index"})
            .method(u"RemoveID", 6, &K::RemoveID, {u"ID"})
            .method(u"Find", 7, &K::Find, {u"Text", u"Mode", u"Like"})
            .optional(2)
            .method(u"Sort", 8, &K::Sort, {u"Field", u"Flags"})
            .optional(1)
            .readOnly(u"Item", 9, &K::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 9)
            .readOnly(u"ComboString2", 10, &K::GetComboString2)
            .method(u"Browse", 11, &K::Browse, {u"ID", u"Caption"})
            .optional(2)
            .method(u"DelEntPrice", 12, &K::DelEntPrice, {u"EntID", u"Date", u"PriceList"})
            .optional(1)
            .flags(FUNCFLAG_FHIDDEN);
        return m;
    }();
    return map;
}

IUnknown* CPriceKinds::NewEnum()
{
    auto* e = new CEnumPriceKinds;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CPriceKinds::GetApplication()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CPriceKinds::GetItem(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return GetPriceKindDispatch(m_ids[size_t(index - 1)]);
}

IDispatch* CPriceKinds::Create(LONG currency, const QString& name)
{
    // Zero is refused as a currency, just like an empty name, before the right is asked for.
    if (name.isEmpty() || currency == 0)
        ThrowInvalidArgument();
    if (!HasDatabaseRight(2, kPriceKindsDialog))
        return nullptr;
    PRICE_ITEM_INFO record;
    record.Name = name.left(255);
    record.CurrencyID = currency;
    if (!record.DB_Update())
        return nullptr;
    // The old cache does not know the new kind, so it goes before the look-up. The id is added at
    // the end of this collection, even if the collection was sorted earlier.
    extPriceKinds().ReleaseAll();
    m_ids.push_back(record.ID);
    return GetPriceKindDispatch(record.ID);
}

bool CPriceKinds::Remove(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    if (!HasDatabaseRight(2, kPriceKindsDialog))
        return false;
    // This deletes the price kind's record itself, not just its place in the collection. The id is
    // erased after the delete succeeded, so a refused delete leaves the collection as it was.
    if (!PRICE_ITEM_INFO::DB_Delete(m_ids[size_t(index - 1)]))
        return false;
    extPriceKinds().ReleaseAll();
    m_ids.erase(m_ids.begin() + (index - 1));
    return true;
}

bool CPriceKinds::RemoveID(LONG id)
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        ThrowInvalidArgument();
    // Remove expects a position from 1: an id found at offset 2 is passed on as 3.
    return Remove(LONG(it - m_ids.begin()) + 1);
}

LONG CPriceKinds::Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like)
{
    // An empty text finds nothing here. Without this test findIn would return the first kind,
    // because an empty text is contained in any name.
    if (searchText(text).isEmpty())
        return 0;
    // Mode 1 is the tag, 2 the memo, anything else the name. Sort numbers its fields differently:
    // 1 name, 2 tag, 3 memo, 4 id.
    const long field = iCheckOptionalLong(mode, 0);
    return findIn(m_ids, &cachedKind, text, like, [field](CPriceKind* k) {
        return field == 1 ? k->m_tag : field == 2 ? k->m_memo : k->m_name;
    });
}

void CPriceKinds::Sort(SHORT field, const COleVariant& flagsArg)
{
    if (field < 1 || field > 4)
        ThrowInvalidArgument();
    const long flags = iCheckOptionalLong(flagsArg, 0);
    m_sortField = field;
    m_sortFlags = flags;
    // Bit 0 of the flags makes the order ignore case. Without it, capitals come first by character
    // code, so "Zinc" sorts before "apple"; with it, "apple" comes first.
    const auto key = [field, flags](CPriceKind* k) {
        const QString text = field == 1 ? k->m_name : field == 2 ? k->m_tag : k->m_memo;
        return flags & 1 ? text.toUpper() : text;
    };
    // The sort is stable, so kinds with equal keys keep their earlier order: sorting by name and
    // then by memo leaves the names ordered within each memo. Field 4 compares the ids as numbers
    // and ignores the flags.
    std::stable_sort(m_ids.begin(), m_ids.end(), [&](LONG a, LONG b) {
        CPriceKind* ka = GetPriceKind(a);
        CPriceKind* kb = GetPriceKind(b);
        if (!ka || !kb)
            return false; // a kind the cache lacks is never less
        if (field == 4)
            return a < b;
        return key(ka).compare(key(kb), Qt::CaseSensitive) < 0;
    });
}

QString CPriceKinds::GetComboString2()
{
    return comboString(m_ids, &cachedKind);
}

LONG CPriceKinds::Browse(const COleVariant& id, const COleVariant& caption)
{
    // The variable goes in with the script's id and comes back with the chosen one. If
    // SelectPriceKind returns false the result is 0, not the id that was passed in.
    long kind = iCheckOptionalLong(id, 0);
    return SelectPriceKind(iCheckOptionalString(caption, QString()), kind) ? kind : 0;
}
