#pragma once
// A process-wide cache of automation objects by id: it holds one reference on each object and
// gives it back when the entry is replaced, removed or the cache emptied (an object that a
// script still holds outlives the cache).

#include <map>

template <class T>
class CRefCache {
public:
    ~CRefCache() { clear(); }

    T* find(long id) const
    {
        auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : it->second;
    }
    // Takes the creation reference of `object`.
    void put(long id, T* object)
    {
        if (auto [it, fresh] = m_map.emplace(id, object); !fresh) {
            it->second->ExternalRelease();
            it->second = object;
        }
    }
    // Takes the entry out without releasing its object.
    bool take(long id) { return m_map.erase(id) > 0; }
    void clear()
    {
        for (auto& entry : m_map)
            entry.second->ExternalRelease();
        m_map.clear();
    }
    const std::map<long, T*>& entries() const { return m_map; }

private:
    std::map<long, T*> m_map;
};
