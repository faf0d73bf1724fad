#include "platform/com/classregistry.h"

#include <QMutex>
#include <QMutexLocker>
#include <map>

namespace {

struct ClassEntry {
    QString progId;
    QString independentProgId;
    QString description;
    ClassFactoryFunction factory;
};

struct Registry {
    QMutex mutex;
    std::map<CLSID, ClassEntry> classes;
    std::map<QString, CLSID> byName;   // lower-case ProgIDs
};

Registry& registry()
{
    static Registry* r = new Registry;   // used by static registrations of other libraries
    return *r;
}

ClassFactoryFunction factoryOf(REFCLSID clsid)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(clsid);
    return it == r.classes.end() ? ClassFactoryFunction() : it->second.factory;
}

} // namespace

HRESULT CoRegisterClass(REFCLSID clsid, const QString& progId, const QString& independent,
                        ClassFactoryFunction factory, const QString& description)
{
    if (!factory || IsEqualGUID(clsid, CLSID_NULL)) return E_INVALIDARG;
    CoUnregisterClass(clsid);
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes[clsid] = ClassEntry{progId, independent, description, std::move(factory)};
    if (!progId.isEmpty()) r.byName[progId.toLower()] = clsid;
    if (!independent.isEmpty()) r.byName[independent.toLower()] = clsid;
    return S_OK;
}

HRESULT CoUnregisterClass(REFCLSID clsid)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(clsid);
    if (it == r.classes.end()) return REGDB_E_CLASSNOTREG;
    for (auto n = r.byName.begin(); n != r.byName.end();)
        n = IsEqualGUID(n->second, clsid) ? r.byName.erase(n) : std::next(n);
    r.classes.erase(it);
    return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    *clsid = CLSID_NULL;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.byName.find(OleStrToQString(progId).toLower());
    if (it == r.byName.end()) return CO_E_CLASSSTRING;
    *clsid = it->second;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(clsid);
    if (it == r.classes.end()) return REGDB_E_CLASSNOTREG;
    const QString& name = it->second.progId.isEmpty() ? it->second.independentProgId : it->second.progId;
    if (name.isEmpty()) return REGDB_E_CLASSNOTREG;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((size_t(name.size()) + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(name.utf16(), name.utf16() + name.size(), reinterpret_cast<char16_t*>(out));
    out[name.size()] = 0;
    *progId = out;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ClassFactoryFunction factory = factoryOf(clsid);   // called outside the lock
    if (!factory) return REGDB_E_CLASSNOTREG;
    return factory(iid, ppv);
}

HRESULT CreateObjectFromName(const QString& name, IDispatch** pp)
{
    if (!pp) return E_POINTER;
    *pp = nullptr;
    CLSID clsid = CLSID_NULL;
    if (name.startsWith(u'{')) {
        if (!GuidFromString(name, &clsid)) return CO_E_CLASSSTRING;
    } else {
        BSTR text = QStringToBstr(name);
        HRESULT hr = CLSIDFromProgID(text, &clsid);
        SysFreeString(text);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(pp));
    return hr == REGDB_E_CLASSNOTREG ? CO_E_CLASSSTRING : hr;
}
