/*
 * Keeps the recipes of items as shared objects, moves them between memory and the book, and offers
 * them to scripts. A collection is made once per entity: its fill puts every row into the recipe
 * cache and remembers only the ids, so later access goes from position to id to cached object. A
 * recipe reads its entries on first use and holds one reference on each. Property setters change
 * memory alone, and Save writes the whole record. Creating, adding and saving ask for the recipes
 * right on the item that owns the recipe before the book is written.
 */
#include "program/items/recipes.h"
#include "program/items/changerights.h"

#include "base/foundation/optionalargs.h"
#include "data/session/bookcaches.h"
#include "program/items/entitypickers.h"
#include "program/items/itemsupport.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"

#include <algorithm>

namespace recipes {

// Clients that bind to a COM interface find it by this value, so the three identifiers must stay
// as they are even when members are added to the maps below.
constexpr GUID IID_IRecipe{0x91ce5408, 0x477d, 0x11d5, {0xa3, 0xec, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IRecipEntry{0x91ce540a, 0x477d, 0x11d5, {0xa3, 0xec, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IRecipes{0x91ce5409, 0x477d, 0x11d5, {0xa3, 0xec, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Keyed by recipe id. Whoever asks for a recipe gets the same object, so a change made through one
// holder is seen by the others before it is saved.
CItemHash<CRecipe>& recipeCache()
{
    return extBookState<CItemHash<CRecipe>>();
}

// Keyed by entity id, not by recipe id.
CItemHash<CRecipes>& entityCollections()
{
    return extBookState<CItemHash<CRecipes>>();
}

IDispatch* entityDispatch(long id)
{
    return id ? CElementRegistry::GetEntityDisp(id) : nullptr;
}

} // namespace recipes

// ---- CRecipEntry ------------------------------------------------------------------------------

CRecipEntry::CRecipEntry()
{
    EnableAutomation();
}

// Writes the fields directly instead of through the setters, so taking over a row from the book
// does not mark the entry modified; m_modified stays as it was.
void CRecipEntry::SetFromInfo(const RECIPENTRY_INFO& info)
{
    m_id = info.ID;
    m_recipeId = info.RecipeID;
    m_entId = info.EntID;
    m_qty = ItemsMoneyOf(info.Qty);
    m_ratio = ItemsMoneyOf(info.Ratio);
    m_tag = info.Tag;
    m_agId = info.AgID;
}

// The entry knows its recipe by id and holds no pointer or reference to it. The recipe already
// owns its entries, and a reference back would keep both alive for good.
IDispatch* CRecipEntry::GetRecipe()
{
    return m_recipeId ? GetRecipeDispatch(m_recipeId) : nullptr;
}

IDispatch* CRecipEntry::GetEntity()
{
    return recipes::entityDispatch(m_entId);
}

// This setter and those after it pass m_modified along with the field; nothing reaches the book
// until Save.
void CRecipEntry::SetEntID(LONG v)
{
    ItemsSet(m_entId, long(v), m_modified);
}
void CRecipEntry::SetQty(const COleCurrency& v)
{
    ItemsSet(m_qty, v, m_modified);
}
void CRecipEntry::SetTag(const QString& v)
{
    ItemsSet(m_tag, v, m_modified);
}
void CRecipEntry::SetRatio(const COleCurrency& v)
{
    ItemsSet(m_ratio, v, m_modified);
}
void CRecipEntry::SetAgID(LONG v)
{
    ItemsSet(m_agId, long(v), m_modified);
}

CRecipEntry::~CRecipEntry()
{
    ItemsReleaseParams(m_params);
}

IDispatch* CRecipEntry::GetParams()
{
    return ItemsParams(m_params, this, 21, m_id);
}

bool CRecipEntry::Save()
{
    // The book keeps an entry under the recipe it is sent with, so the recipe goes with it.
    const CRecipe* recipe = ::GetRecipe(m_recipeId);
    // The right is asked on the item the recipe belongs to. This entry's own m_entId is the
    // component used in the recipe, and rights on that item do not count here.
    if (!HasElementRight(etEntity, recipe ? recipe->m_entId : 0, kEntityRecipes))
        return false;
    RECIPENTRY_INFO info;
    info.ID = m_id;
    info.RecipeID = m_recipeId;
    info.EntID = m_entId;
    info.Qty = COleVariant(m_qty);
    info.Ratio = COleVariant(m_ratio);
    info.Tag = m_tag;
    info.AgID = m_agId;
    // The flag is cleared only after the book has accepted the entry, so a failed write leaves it
    // marked as changed.
    if (!info.DB_Save())
        return false;
    m_modified = false;
    return true;
}

const DispatchMap* CRecipEntry::GetDispatchMap() const
{
    // Built once, on the first call, and shared by all entries. The number beside each name is its
    // dispatch id: a client may call by number without asking for the name again, so a new member
    // takes a free number and existing ones keep theirs.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IRecipEntry"), recipes::IID_IRecipEntry);
        using E = CRecipEntry;
        DispatchMapBuilder<E>(m)
            .readOnly(u"ID", 1, &E::GetID)
            .readOnly(u"Recipe", 2, &E::GetRecipe)
            .readOnly(u"RecipeID", 3, &E::GetRecipeID)
            .readOnly(u"Entity", 4, &E::GetEntity)
            .property(u"EntID", 5, &E::GetEntID, &E::SetEntID)
            .property(u"Qty", 6, &E::GetQty, &E::SetQty)
            .property(u"Modified", 7, &E::GetModified, &E::SetModified)
            .property(u"Tag", 8, &E::GetTag, &E::SetTag)
            .property(u"Ratio", 9, &E::GetRatio, &E::SetRatio)
            .property(u"AgID", 10, &E::GetAgID, &E::SetAgID)
            .readOnly(u"Params", 11, &E::GetParams)
            .method(u"Save", 12, &E::Save);
        return m;
    }();
    return &map;
}

// ---- CRecipe ----------------------------------------------------------------------------------

CRecipe::CRecipe()
{
    EnableAutomation();
    // A fresh COleDateTime counts as a valid date, its zero day in 1899, so both dates are made
    // null explicitly to mean not set.
    m_dateIn.SetStatus(COleDateTime::null);
    m_dateOut.SetStatus(COleDateTime::null);
}

CRecipe::~CRecipe()
{
    RemoveAllEntries();
    ItemsReleaseParams(m_params);
}

void CRecipe::OnFinalRelease()
{
    // The entries go first because the base call may destroy this object, after which no member
    // can be touched. The destructor then repeats the call on an empty list, which does nothing.
    RemoveAllEntries();
    CCmdTarget::OnFinalRelease();
}

void CRecipe::SetFromInfo(const RECIPE_INFO& info)
{
    m_id = info.ID;
    m_entId = info.EntID;
    m_name = info.Name;
    m_tag = info.Tag;
    m_memo = info.Memo;
    m_qty = ItemsMoneyOf(info.Qty);
    m_dateIn = ItemsDateOf(info.DateIn);
    m_dateOut = ItemsDateOf(info.DateOut);
}

void CRecipe::Load()
{
    RECIPE_INFO info;
    info.ID = m_id;
    info.DB_Load();
    // Set again so that, whatever the load left in info, the object keeps the id it is cached
    // under. Without it a recipe absent from the book could end up with a different id from its
    // cache key.
    info.ID = m_id;
    SetFromInfo(info);
}

const std::vector<CRecipEntry*>& CRecipe::Entries()
{
    // A separate flag, not an empty list, tells whether the entries were read, so a recipe without
    // entries is not queried each time. Rows are appended, so the list must be empty whenever the
    // flag is false; RemoveAllEntries resets both together.
    if (!m_entriesLoaded) {
        struct Rows : DBC_RECIPENTRY_QUERY {
            std::vector<CRecipEntry*>* entries = nullptr;
            void OnRow(RECIPENTRY_INFO& row) override
            {
                // The reference a new entry starts with belongs to the list and is given up in
                // removeAt or RemoveAllEntries.
                auto* entry = new CRecipEntry;
                entry->SetFromInfo(row);
                entries->push_back(entry);
            }
        } rows;
        rows.entries = &m_entries;
        rows.Query(m_id);
        m_entriesLoaded = true;
    }
    return m_entries;
}

// The pointer is borrowed from the list: it carries no reference for the caller and may dangle
// once the entry is removed.
CRecipEntry* CRecipe::GetEntryByID(long id)
{
    for (CRecipEntry* entry : Entries())
        if (entry->m_id == id)
            return entry;
    return nullptr;
}

void CRecipe::removeAt(size_t index)
{
    // The pointer is taken out of the list before the release, since the release may destroy the
    // entry. A script that still holds the entry keeps it alive.
    CRecipEntry* entry = m_entries[index];
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    entry->ExternalRelease();
}

bool CRecipe::DeleteEntryByID(long id)
{
    Entries();
    // The book decides first: if it refuses, the list stays unchanged. Once it has deleted the
    // entry the result is true, even when no entry in the list bears this id.
    if (!RECIPENTRY_INFO::DB_Delete(id))
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->m_id == id) {
            removeAt(i);
            break;
        }
    return true;
}

void CRecipe::RemoveAllEntries()
{
    // The list is moved aside and the flag reset before anything is released, so code that runs
    // during a release finds an empty, unread recipe and not half-released entries. The next call
    // of Entries reads from the book again.
    auto entries = std::move(m_entries);
    m_entries.clear();
    m_entriesLoaded = false;
    for (CRecipEntry* entry : entries)
        entry->ExternalRelease();
}

COleCurrency CRecipe::SumEntryQty()
{
    // CY holds an amount as a whole number of ten-thousandths, so the sum has no rounding: 1.5 and
    // 2.25 are 15000 and 22500, together 37500, which is 3.75. Entries with a null quantity are
    // skipped, and a recipe without entries gives 0, not null.
    CY sum{};
    for (const CRecipEntry* entry : Entries())
        if (entry->m_qty.GetStatus() == COleCurrency::valid)
            sum.int64 += CY(entry->m_qty).int64;
    return COleCurrency(sum);
}

bool CRecipe::Save()
{
    // An unchanged recipe counts as saved, so this returns true without asking for the right or
    // touching the book. CRecipEntry::Save has no such shortcut.
    if (!m_modified)
        return true;
    if (!HasElementRight(etEntity, m_entId, kEntityRecipes))
        return false;
    RECIPE_INFO info;
    info.ID = m_id;
    info.EntID = m_entId;
    info.Name = m_name;
    info.Tag = m_tag;
    info.Memo = m_memo;
    info.Qty = COleVariant(m_qty);
    info.DateIn = ItemsDateValue(m_dateIn);
    info.DateOut = ItemsDateValue(m_dateOut);
    if (!info.DB_Save())
        return false;
    m_modified = false;
    return true;
}

void CRecipe::SetName(const QString& v)
{
    ItemsSet(m_name, v, m_modified);
}
void CRecipe::SetTag(const QString& v)
{
    ItemsSet(m_tag, v, m_modified);
}
void CRecipe::SetMemo(const QString& v)
{
    ItemsSet(m_memo, v, m_modified);
}
void CRecipe::SetQty(const COleCurrency& v)
{
    ItemsSet(m_qty, v, m_modified);
}
void CRecipe::SetDateIn(const COleDateTime& v)
{
    ItemsSet(m_dateIn, v, m_modified);
}
void CRecipe::SetDateOut(const COleDateTime& v)
{
    ItemsSet(m_dateOut, v, m_modified);
}

IDispatch* CRecipe::GetEntity()
{
    return recipes::entityDispatch(m_entId);
}

IDispatch* CRecipe::GetParams()
{
    return ItemsParams(m_params, this, 20, m_id);
}

IDispatch* CRecipe::AddEntry(LONG entId, const COleCurrency& qty)
{
    if (entId == 0)
        ThrowInvalidArgument();
    if (!HasElementRight(etEntity, m_entId, kEntityRecipes))
        return nullptr;
    // The existing entries must be read before the new one is saved. With two stored entries, the
    // list holds two here and three after the push below; if it were first read after the save,
    // the query would bring the new row too and the entry would stand in the list twice.
    Entries();
    RECIPENTRY_INFO info;
    info.RecipeID = m_id;
    info.EntID = entId;
    info.Qty = COleVariant(qty);
    if (!info.DB_Save())
        return nullptr;
    auto* entry = new CRecipEntry;
    entry->SetFromInfo(info);
    m_entries.push_back(entry);
    // The list keeps its own reference, and true adds another for the caller.
    return entry->GetIDispatch(true);
}

bool CRecipe::RemoveEntry(LONG index)
{
    // Positions count from 1: with three entries, 3 means slot 2, while 0 and 4 are refused.
    // GetCount also reads the entries when needed, which is what makes the direct use of m_entries
    // below valid.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    if (!RECIPENTRY_INFO::DB_Delete(m_entries[size_t(index - 1)]->m_id))
        return false;
    removeAt(size_t(index - 1));
    return true;
}

IDispatch* CRecipe::Entry(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return m_entries[size_t(index - 1)]->GetIDispatch(true);
}

const DispatchMap* CRecipe::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IRecipe"), recipes::IID_IRecipe);
        using R = CRecipe;
        DispatchMapBuilder<R>(m)
            .property(u"Name", 1, &R::GetName, &R::SetName)
            .property(u"Tag", 2, &R::GetTag, &R::SetTag)
            .property(u"Memo", 3, &R::GetMemo, &R::SetMemo)
            .readOnly(u"ID", 4, &R::GetID)
            .property(u"Qty", 5, &R::GetQty, &R::SetQty)
            .property(u"Modified", 6, &R::GetModified, &R::SetModified)
            .readOnly(u"Entity", 7, &R::GetEntity)
            .readOnly(u"EntID", 8, &R::GetEntID)
            .readOnly(u"Count", 9, &R::GetCount)
            .property(u"DateIn", 10, &R::GetDateIn, &R::SetDateIn)
            .property(u"DateOut", 11, &R::GetDateOut, &R::SetDateOut)
            .readOnly(u"Params", 12, &R::GetParams)
            .method(u"Save", 13, &R::SaveMember)
            .method(u"AddEntry", 14, &R::AddEntry, {u"EntID", u"Qty"})
            .method(u"RemoveEntry", 15, &R::RemoveEntry, {u"Index"})
            .readOnly(u"Entry", 16, &R::Entry, {u"Index"});
        return m;
    }();
    return &map;
}

// ---- the cache --------------------------------------------------------------------------------

CRecipe* GetOrCreateRecipe(long id)
{
    // The object may be new and still without data, so callers follow with SetFromInfo or Load.
    return recipes::recipeCache().GetOrCreate(id);
}

CRecipe* GetRecipe(long id)
{
    // A cached recipe is returned as it is, without reading the book, so unsaved changes survive.
    if (CRecipe* recipe = recipes::recipeCache().Lookup(id))
        return recipe;
    CRecipe* recipe = GetOrCreateRecipe(id);
    // Load takes the id from the object itself, so it relies on the cache having set m_id. An id
    // the book lacks yields a cached recipe with empty fields, so a result here does not prove
    // that the recipe exists.
    recipe->Load();
    return recipe;
}

IDispatch* GetRecipeDispatch(long id)
{
    return id ? ItemsDispatch(GetRecipe(id)) : nullptr;
}

void ReleaseAllRecipes()
{
    recipes::entityCollections().ReleaseAll();
    recipes::recipeCache().ReleaseAll();
}

// ---- the collection ---------------------------------------------------------------------------

CRecipes::CRecipes(long entityId) : m_entId(entityId)
{
    EnableAutomation();
}

bool CRecipes::Fill()
{
    // Emptied first, so that filling again does not list a recipe twice.
    m_ids.clear();
    struct Rows : DBC_RECIPES_QUERY {
        std::vector<LONG>* ids = nullptr;
        void OnRow(RECIPE_INFO& row) override
        {
            // A recipe already in the cache is refreshed in place, so pointers to it stay valid,
            // but values not yet saved are replaced by those of the book.
            GetOrCreateRecipe(row.ID)->SetFromInfo(row);
            ids->push_back(row.ID);
        }
    } rows;
    rows.ids = &m_ids;
    return rows.QueryEntity(m_entId);
}

bool CRecipes::RemoveRecipe(long id)
{
    // A refusal by the book leaves the list and the cache untouched. No right is asked here;
    // RemoveID does that before calling.
    if (!RECIPE_INFO::DB_Delete(id))
        return false;
    if (auto it = std::find(m_ids.begin(), m_ids.end(), id); it != m_ids.end())
        m_ids.erase(it);
    // Gone from the book, gone from the cache: a script that holds the object keeps it.
    recipes::recipeCache().Drop(id);
    return true;
}

IUnknown* CRecipes::NewEnum()
{
    auto* e = new CEnumRecipes;
    // The enumerator walks its own copy of the ids, so a loop that removes or creates recipes does
    // not disturb its own course.
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CRecipes::GetApplication()
{
    return ItemsApplicationDispatch();
}

IDispatch* CRecipes::Create(const QString& name, const COleCurrency& qty)
{
    if (!HasElementRight(etEntity, m_entId, kEntityRecipes))
        return nullptr;
    RECIPE_INFO info;
    info.EntID = m_entId;
    info.Name = name;
    info.Qty = COleVariant(qty);
    if (!info.DB_Save())
        return nullptr;
    // Filling the cached object from the saved record lets GetRecipeDispatch below find it without
    // another read. The new id goes to the end of the list, wherever the book's order would place
    // it.
    GetOrCreateRecipe(info.ID)->SetFromInfo(info);
    m_ids.push_back(info.ID);
    return GetRecipeDispatch(info.ID);
}

bool CRecipes::Remove(LONG index)
{
    // The range is tested before the slot is read. A slot that holds id 0 is refused like a wrong
    // position.
    if (index < 1 || index > GetCount() || m_ids[size_t(index - 1)] == 0)
        ThrowInvalidArgument();
    return RemoveID(m_ids[size_t(index - 1)]);
}

bool CRecipes::RemoveID(LONG id)
{
    return HasElementRight(etEntity, m_entId, kEntityRecipes) && RemoveRecipe(id);
}

// Both arguments may be left out: the id then becomes 0 and the caption empty. The result is 0
// when the dialog is cancelled.
LONG CRecipes::Browse(const COleVariant& id, const COleVariant& caption)
{
    CSelectRecipeDialog dlg;
    dlg.m_nEntityID = m_entId;
    dlg.m_nRecipeID = iCheckOptionalLong(id, 0);
    dlg.m_strCaption = iCheckOptionalString(caption, QString());
    return dlg.DoModal() == IDOK ? dlg.m_nRecipeID : 0;
}

IDispatch* CRecipes::Item(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return GetRecipeDispatch(m_ids[size_t(index - 1)]);
}

const DispatchMap* CRecipes::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CRecipes::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IRecipes"), recipes::IID_IRecipes);
        using R = CRecipes;
        // The two reserved ids give the collection its usual script forms: DISPID_NEWENUM serves
        // For Each loops, and DISPID_VALUE makes the collection called with an index the same as
        // Item, so recipes(1) is its first recipe.
        DispatchMapBuilder<R>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &R::NewEnum)
            .readOnly(u"Application", 1, &R::GetApplication)
            .readOnly(u"TypeName", 2, &R::GetTypeName)
            .readOnly(u"Count", 3, &R::GetCount)
            .readOnly(u"EntID", 4, &R::GetEntID)
            .readOnly(u"IsEmpty", 5, &R::GetIsEmpty)
            .method(u"Create", 6, &R::Create, {u"Name", u"Qty"})
            .method(u"RemoveID", 7, &R::RemoveID, {u"ID"})
            .method(u"Remove", 8, &R::Remove, {u"Index"})
            .method(u"Browse", 9, &R::Browse, {u"ID", u"Caption"})
            .optional(2)
            .readOnly(u"Item", 10, &R::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 10)
            .readOnly(u"ItemID", 11, &R::ItemID, {u"ID"});
        return m;
    }();
    return map;
}

CRecipes* GetEntityRecipes(long entityId)
{
    CRecipes* collection = recipes::entityCollections().Lookup(entityId);
    if (!collection) {
        collection = new CRecipes(entityId);
        // Filled before it is stored, so the kept collection already has its list. Later calls
        // return it without a query.
        collection->Fill();
        recipes::entityCollections().Store(entityId, collection);
    }
    return collection;
}

void ReleaseEntityRecipesCollection(long entityId)
{
    // Only the list of ids is forgotten; the recipes stay in their own cache, and the next
    // collection's fill refreshes them.
    recipes::entityCollections().Drop(entityId);
}

IDispatch* GetEntityRecipesDispatch(long entityId)
{
    return ItemsDispatch(GetEntityRecipes(entityId));
}
