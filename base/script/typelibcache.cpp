/*
 * Answers a request for a type library from a map in the current context and loads the registered
 * one on a miss. The mutex stays locked during the load, so two threads asking for the same
 * library load it once. The map holds its own reference, and each successful call adds one for the
 * caller.
 */
#include "base/script/typelibcache.h"

#include "platform/core/context.h"

#include <QMutex>
#include <cstring>
#include <map>
#include <tuple>

namespace {

struct CacheKey {
    GUID libid;
    WORD major;
    WORD minor;
    bool operator<(const CacheKey& o) const
    {
        if (const int c = memcmp(&libid, &o.libid, sizeof(GUID)))
            return c < 0;
        return std::tie(major, minor) < std::tie(o.major, o.minor);
    }
};

struct Cache {
    QMutex mutex;
    std::map<CacheKey, ComPtr<ITypeLib>> libs;
};

// The context's: the libraries loaded in a test's context go with it.
Cache& cache()
{
    return zemState<Cache>();
}

} // namespace

HRESULT extGetCachedTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** typeLib)
{
    if (!typeLib)
        return E_POINTER;
    *typeLib = nullptr;
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // A miss creates an empty entry here. A failed load erases it again, so the next request tries
    // afresh.
    ComPtr<ITypeLib>& entry = c.libs[CacheKey{libid, major, minor}];
    if (!entry) {
        HRESULT hr = LoadRegTypeLib(libid, major, minor, 0, entry.put());
        if (FAILED(hr)) {
            c.libs.erase(CacheKey{libid, major, minor});
            return hr;
        }
    }
    *typeLib = entry.get();
    (*typeLib)->AddRef();
    return S_OK;
}

void extCleanupTypeLibChache()
{
    std::map<CacheKey, ComPtr<ITypeLib>> released;
    {
        Cache& c = cache();
        QMutexLocker lock(&c.mutex);
        released.swap(c.libs);
    }
    // The libraries go here, outside the lock.
}
