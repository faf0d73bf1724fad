#pragma once
// Recipes (compositions) of an entity: the program-wide cache of recipe objects, each reading its
// entries on first use, the objects that scripts receive (the cached ones themselves), and the
// entity's Recipes collection.

#include "base/automation/enumlongarray.h"
#include "data/reference/recipes.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CParamCollection;

class CRecipEntry : public CCmdTarget {
public:
    CRecipEntry();
    ~CRecipEntry() override;

    long m_id = 0;
    long m_recipeId = 0;
    long m_entId = 0;
    COleCurrency m_qty, m_ratio;
    QString m_tag;
    long m_agId = 0;
    bool m_modified = false;

    void SetFromInfo(const RECIPENTRY_INFO& info);

    const DispatchMap* GetDispatchMap() const override;

    LONG GetID() { return m_id; }
    IDispatch* GetRecipe();
    LONG GetRecipeID() { return m_recipeId; }
    IDispatch* GetEntity();
    LONG GetEntID() { return m_entId; }
    void SetEntID(LONG v);
    COleCurrency GetQty() { return m_qty; }
    void SetQty(const COleCurrency& v);
    bool GetModified() { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    QString GetTag() { return m_tag; }
    void SetTag(const QString& v);
    COleCurrency GetRatio() { return m_ratio; }
    void SetRatio(const COleCurrency& v);
    LONG GetAgID() { return m_agId; }
    void SetAgID(LONG v);
    IDispatch* GetParams();
    // Always writes; clears Modified on success.
    bool Save();

private:
    CParamCollection* m_params = nullptr;
};

class CRecipe : public CCmdTarget {
public:
    CRecipe();
    ~CRecipe() override;

    long m_id = 0;
    long m_entId = 0;
    QString m_name, m_tag, m_memo;
    COleCurrency m_qty;
    COleDateTime m_dateIn, m_dateOut; // null when not set
    bool m_modified = false;

    void SetFromInfo(const RECIPE_INFO& info);
    // Reads the recipe; a recipe the book lacks keeps its id and gets empty fields.
    void Load();
    // The entries in the book's order, read on first use.
    const std::vector<CRecipEntry*>& Entries();
    CRecipEntry* GetEntryByID(long id);
    bool DeleteEntryByID(long id);
    void RemoveAllEntries();
    // The sum of the entries' quantities.
    COleCurrency SumEntryQty();
    // Writes the recipe when it is modified; false when the book refused it.
    bool Save();

    const DispatchMap* GetDispatchMap() const override;

    QString GetName() { return m_name; }
    void SetName(const QString& v);
    QString GetTag() { return m_tag; }
    void SetTag(const QString& v);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v);
    LONG GetID() { return m_id; }
    COleCurrency GetQty() { return m_qty; }
    void SetQty(const COleCurrency& v);
    bool GetModified() { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    IDispatch* GetEntity();
    LONG GetEntID() { return m_entId; }
    LONG GetCount() { return LONG(Entries().size()); }
    COleDateTime GetDateIn() { return m_dateIn; }
    void SetDateIn(const COleDateTime& v);
    COleDateTime GetDateOut() { return m_dateOut; }
    void SetDateOut(const COleDateTime& v);
    IDispatch* GetParams();
    bool SaveMember() { return Save(); }
    IDispatch* AddEntry(LONG entId, const COleCurrency& qty);
    bool RemoveEntry(LONG index);
    IDispatch* Entry(LONG index);

protected:
    void OnFinalRelease() override;

private:
    void removeAt(size_t index);

    std::vector<CRecipEntry*> m_entries;
    bool m_entriesLoaded = false;
    CParamCollection* m_params = nullptr;
};

// The cache.
CRecipe* GetOrCreateRecipe(long id);
// The cached recipe, or a new cached one read from the book.
CRecipe* GetRecipe(long id);
// GetRecipe with a reference for the caller; null for 0.
IDispatch* GetRecipeDispatch(long id);
void ReleaseAllRecipes();

class CEnumRecipes : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override { return GetRecipeDispatch(id); }
    CEnumLongArray* NewEnumerator() override { return new CEnumRecipes; }
};

// The recipes of one entity, read from the book when it is made.
class CRecipes : public CCmdTarget {
public:
    explicit CRecipes(long entityId);

    long m_entId;
    std::vector<LONG> m_ids;

    bool Fill();
    // Deletes the recipe in the book and takes it out of the list and the cache.
    bool RemoveRecipe(long id);

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("Recipes"); }
    LONG GetCount() { return LONG(m_ids.size()); }
    LONG GetEntID() { return m_entId; }
    bool GetIsEmpty() { return m_ids.empty(); }
    IDispatch* Create(const QString& name, const COleCurrency& qty);
    // Scripts delete with the recipes right that making one asks.
    bool RemoveID(LONG id);
    bool Remove(LONG index);
    LONG Browse(const COleVariant& id, const COleVariant& caption);
    IDispatch* Item(LONG index);
    IDispatch* ItemID(LONG id) { return GetRecipeDispatch(id); }
};

// The recipes collection of an entity, kept until the book closes (one reference for the caller).
IDispatch* GetEntityRecipesDispatch(long entityId);
// The same collection without a reference for the caller.
CRecipes* GetEntityRecipes(long entityId);
// Forgets the entity's kept collection, so that the next request reads the recipes again.
void ReleaseEntityRecipesCollection(long entityId);
