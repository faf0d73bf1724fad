/*
 * Resolves class names and creates objects from two sources: factories registered in memory and
 * class records in the machine profile store. A name becomes a class identifier first, by parsing
 * a braced text or through CLSIDFromProgID. CoCreateInstance then tries the in-memory factory,
 * next the recorded InprocServer32 library, and last the LocalServer32 program through the
 * installed bridge. One mutex guards the in-memory maps, and it is released before factories or
 * servers are called.
 */
#include "platform/com/classregistry.h"

#include "platform/core/profilestore.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <dlfcn.h>
#include <map>

namespace {

struct ClassEntry {
    QString progId;
    QString independentProgId;
    QString description;
    ClassFactoryFunction factory;
};

// The mutex guards both maps. Each identifier in byName also has an entry in classes, which holds
// because registering and unregistering change the two maps under one lock.
struct Registry {
    QMutex mutex;
    std::map<CLSID, ClassEntry> classes;
    std::map<QString, CLSID> byName; // lower-case ProgIDs
};

Registry& registry()
{
    // Created on first use and never deleted, so it can be reached whatever the order in which
    // static objects are built and destroyed.
    static Registry* r = new Registry; // used by static registrations of other libraries
    return *r;
}

// Returns a copy, empty for an unknown class, so that the factory runs without the lock. A factory
// that itself registers or creates classes would otherwise block on this non-recursive mutex, and
// the copy stays usable if the class is unregistered meanwhile.
ClassFactoryFunction factoryOf(REFCLSID clsid)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(clsid);
    return it == r.classes.end() ? ClassFactoryFunction() : it->second.factory;
}

// The default value of a key of the class record.
QString recordedValue(const QString& key)
{
    return GetMachineProfile().GetProfileString(key, QString::fromUtf16(kDefaultValueEntry));
}

// The libraries loaded for classes, by path; never unloaded (see the header).
void* serverLibrary(const QString& path)
{
    static QMutex mutex;
    static std::map<QString, void*> loaded;
    QMutexLocker lock(&mutex);
    auto it = loaded.find(path);
    if (it != loaded.end())
        return it->second;
    // RTLD_NOW makes a library with unresolved functions fail at load time instead of in the
    // middle of a later call. RTLD_LOCAL keeps its symbols from resolving references in libraries
    // loaded afterwards, as every server exports the same entry point name. A failed load is not
    // remembered, so the next request tries again.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        loaded.emplace(path, handle);
    return handle;
}

LocalServerBridge& localServerBridge()
{
    static LocalServerBridge bridge;
    return bridge;
}

// A class that no library of this process serves: through the program recorded for it.
HRESULT createFromLocalServer(REFCLSID clsid, REFIID iid, void** ppv)
{
    const QString program = LocalServerOfClass(clsid);
    const LocalServerBridge& bridge = localServerBridge();
    if (program.isEmpty() || !bridge.create)
        return REGDB_E_CLASSNOTREG;
    IDispatch* object = nullptr;
    HRESULT hr = bridge.create(clsid, program, &object);
    if (FAILED(hr))
        return hr;
    // The bridge's IDispatch reference is exchanged for one on the requested interface, and is
    // given back whether or not the query succeeds.
    hr = object->QueryInterface(iid, ppv);
    object->Release();
    return hr;
}

// Creates an object of a class recorded in the machine store through its server library.
HRESULT createFromServerLibrary(REFCLSID clsid, REFIID iid, void** ppv)
{
    const QString path = InprocServerOfClass(clsid);
    if (path.isEmpty())
        return createFromLocalServer(clsid, iid, ppv);
    // Only the recorded absolute path: a bare or relative name would be looked up in the current
    // folder or the library search path, which is not the file that was registered.
    if (!QFileInfo(path).isAbsolute())
        return CO_E_DLLNOTFOUND;
    void* library = serverLibrary(path);
    if (!library)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_UNEXPECTED;
    hr = factory->CreateInstance(nullptr, iid, ppv);
    factory->Release();
    return hr;
}

} // namespace

QString ClassesKey(const QString& subKey)
{
    return QString::fromUtf16(kClassesSection) + u'\\' + subKey;
}

QString ClassIdKey(REFCLSID clsid, const QString& subKey)
{
    QString key = ClassesKey(QStringLiteral("CLSID\\") + GuidToString(clsid));
    return subKey.isEmpty() ? key : key + u'\\' + subKey;
}

bool IsValidProgIdName(const QString& progId)
{
    return !progId.isEmpty() && progId != QLatin1String(".") && progId != QLatin1String("..") && !progId.contains(u'\\')
           && !progId.contains(u'/');
}

QString InprocServerOfClass(REFCLSID clsid)
{
    return recordedValue(ClassIdKey(clsid, QStringLiteral("InprocServer32")));
}

QString LocalServerOfClass(REFCLSID clsid)
{
    return recordedValue(ClassIdKey(clsid, QStringLiteral("LocalServer32")));
}

void CoSetLocalServerBridge(LocalServerBridge bridge)
{
    localServerBridge() = std::move(bridge);
}

HRESULT CoRegisterClass(REFCLSID clsid, const QString& progId, const QString& independent, ClassFactoryFunction factory,
                        const QString& description)
{
    if (!factory || IsEqualGUID(clsid, CLSID_NULL))
        return E_INVALIDARG;
    // Drops the names of an earlier registration: a class first registered as A.1 and then as A.2
    // no longer answers to A.1. It has to run before the lock is taken, because it locks the same
    // mutex. Its failure for a class not yet registered is expected and ignored.
    CoUnregisterClass(clsid);
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes[clsid] = ClassEntry{progId, independent, description, std::move(factory)};
    // A name that already leads to another class is moved to this one; the other class stays
    // reachable by its identifier.
    if (!progId.isEmpty())
        r.byName[progId.toLower()] = clsid;
    if (!independent.isEmpty())
        r.byName[independent.toLower()] = clsid;
    return S_OK;
}

HRESULT CoUnregisterClass(REFCLSID clsid)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(clsid);
    if (it == r.classes.end())
        return REGDB_E_CLASSNOTREG;
    for (auto n = r.byName.begin(); n != r.byName.end();)
        n = IsEqualGUID(n->second, clsid) ? r.byName.erase(n) : std::next(n);
    r.classes.erase(it);
    return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QString name = OleStrToQString(progId);
    auto it = r.byName.find(name.toLower());
    if (it != r.byName.end()) {
        *clsid = it->second;
        return S_OK;
    }
    // The maps are no longer needed, so the lock is not held while the profile store is read.
    lock.unlock();
    if (!IsValidProgIdName(name))
        return CO_E_CLASSSTRING;
    // Parsed into a local so that *clsid stays CLSID_NULL when the recorded text is not a valid
    // identifier.
    GUID recorded = CLSID_NULL;
    if (!GuidFromString(recordedValue(ClassesKey(name + QStringLiteral("\\CLSID"))), &recorded))
        return CO_E_CLASSSTRING;
    *clsid = recorded;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Only classes registered in memory are searched; one known just from the machine store gives
    // REGDB_E_CLASSNOTREG.
    auto it = r.classes.find(clsid);
    if (it == r.classes.end())
        return REGDB_E_CLASSNOTREG;
    // This refers to a string inside the map entry, so the lock must be held until the copy below
    // is complete.
    const QString& name = it->second.progId.isEmpty() ? it->second.independentProgId : it->second.progId;
    if (name.isEmpty())
        return REGDB_E_CLASSNOTREG;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((size_t(name.size()) + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::copy(name.utf16(), name.utf16() + name.size(), reinterpret_cast<char16_t*>(out));
    out[name.size()] = 0;
    *progId = out;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ClassFactoryFunction factory = factoryOf(clsid); // called outside the lock
    if (!factory)
        return createFromServerLibrary(clsid, iid, ppv);
    return factory(iid, ppv);
}

namespace {

// A ProgID or a braced CLSID text to the class.
HRESULT classOfName(const QString& name, CLSID* clsid)
{
    *clsid = CLSID_NULL;
    if (name.startsWith(u'{'))
        return GuidFromString(name, clsid) ? S_OK : CO_E_CLASSSTRING;
    BSTR text = QStringToBstr(name);
    HRESULT hr = CLSIDFromProgID(text, clsid);
    SysFreeString(text);
    return hr;
}

} // namespace

HRESULT CreateObjectFromName(const QString& name, IDispatch** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    CLSID clsid = CLSID_NULL;
    if (HRESULT hr = classOfName(name, &clsid); FAILED(hr))
        return hr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(pp));
    // A well-formed braced identifier passes classOfName even when nothing serves it. Mapping the
    // code here gives callers the same error for that case as for an unknown ProgID.
    return hr == REGDB_E_CLASSNOTREG ? CO_E_CLASSSTRING : hr;
}

HRESULT GetObjectFromName(const QString& name, IDispatch** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    CLSID clsid = CLSID_NULL;
    if (HRESULT hr = classOfName(name, &clsid); FAILED(hr))
        return hr;
    // A class with a factory or an InprocServer32 record gets a new object, even if a
    // LocalServer32 program is recorded as well. Only the remaining classes go to the bridge,
    // which attaches and does not start the program.
    if (factoryOf(clsid) || !InprocServerOfClass(clsid).isEmpty())
        return CreateObjectFromName(name, pp);
    const LocalServerBridge& bridge = localServerBridge();
    if (LocalServerOfClass(clsid).isEmpty() || !bridge.attach)
        return CO_E_CLASSSTRING;
    return bridge.attach(clsid, pp);
}
