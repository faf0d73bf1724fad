#pragma once
// What the item caches and their script objects share: a cache of objects by id that owns one
// reference of each, the objects that scripts reach as Parent and Application, and the text
// search of the collections' Find.

#include "platform/core/olevariant.h"
#include "platform/core/unknown.h"

#include <QString>

#include <map>

// Objects by id; the cache holds the reference each object was created with. Walking it visits
// the ids in ascending order.
template <class T>
class CItemHash {
public:
    CItemHash() = default;
    ~CItemHash() { ReleaseAll(); }
    CItemHash(const CItemHash&) = delete;
    CItemHash& operator=(const CItemHash&) = delete;

    T* Lookup(long id) const
    {
        const auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : it->second;
    }
    // The cached object, or a new one with that id (its other fields empty) stored in the cache.
    T* GetOrCreate(long id)
    {
        if (T* object = Lookup(id))
            return object;
        auto* object = new T;
        object->m_id = id;
        m_map.emplace(id, object);
        return object;
    }
    // Takes the creation reference of `object`; an object cached under the id before is released.
    void Store(long id, T* object)
    {
        T*& slot = m_map[id];
        if (slot && slot != object)
            slot->ExternalRelease();
        slot = object;
    }
    // Takes the entry out and hands its reference to the caller; null when there is none.
    T* Take(long id)
    {
        const auto it = m_map.find(id);
        if (it == m_map.end())
            return nullptr;
        T* object = it->second;
        m_map.erase(it);
        return object;
    }
    void Drop(long id)
    {
        if (T* object = Take(id))
            object->ExternalRelease();
    }
    void ReleaseAll()
    {
        auto map = std::move(m_map);
        m_map.clear();
        for (auto& [id, object] : map)
            object->ExternalRelease();
    }
    const std::map<long, T*>& Entries() const { return m_map; }

private:
    std::map<long, T*> m_map;
};

// The open work area's and the application's objects with a reference for the caller; null when
// there is none.
IDispatch* ItemsWorkAreaDispatch();
IDispatch* ItemsApplicationDispatch();

// The text that Find compares: upper-cased; a value that does not convert is the empty text.
QString ItemsFindText(const VARIANT& value);
// Find's comparison of an upper-cased text with an upper-cased field: Like 1 the field begins with
// it, 2 equals it, any other value contains it.
bool ItemsTextMatches(const QString& field, const QString& text, long like);

// The dispatch of an object with a reference for the caller; null for null.
template <class T>
IDispatch* ItemsDispatch(T* object)
{
    return object ? object->GetIDispatch(true) : nullptr;
}

// Tells the open windows that an element of `kind` changed (their lists show it again).
void ItemsBroadcastChanged(long kind, long id);

// Record values: a date VARIANT (empty or null: a null date) and back (a null date: empty); a
// money VARIANT (empty or null: 0) and back.
class COleDateTime;
class COleCurrency;
COleDateTime ItemsDateOf(const VARIANT& value);
COleVariant ItemsDateValue(const COleDateTime& date);
COleCurrency ItemsMoneyOf(const VARIANT& value);
// An amount in an edit: 0 and no value are shown empty; an empty text is no value (null), a text
// that is no amount sets `ok` false.
QString ItemsMoneyText(const COleCurrency& value);
COleCurrency ItemsParseMoney(const QString& text, bool& ok);

// Stores `value` in `field` and marks `modified` when they differ.
template <class T>
void ItemsSet(T& field, const T& value, bool& modified)
{
    if (!(field == value)) {
        field = value;
        modified = true;
    }
}

// The parameters of an object of element kind `kind` (series 16, recipe 20, recipe entry 21),
// made on the first read and kept in `kept`; with a reference for the caller.
class CCmdTarget;
class CParamCollection;
IDispatch* ItemsParams(CParamCollection*& kept, CCmdTarget* owner, long kind, long id);
// Lets the kept parameters go; a script that still holds them finds no owner.
void ItemsReleaseParams(CParamCollection*& kept);
