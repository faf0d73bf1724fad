// Registering add-in libraries and the class records their servers write.

#include "base/addins/addinsmanager.h"

#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace {

using DllRegisterServerFunction = HRESULT (*)();
using DllGetAddInCLSIDFunction = HRESULT (*)(CLSID*);
using DllGetAddInFlagsFunction = HRESULT (*)(DWORD*);

// The library loaded for one registration, unloaded when the registration ends. A library that
// serves a created add-in stays loaded all the same: the class registry holds its own handle.
class RegisteringLibrary {
public:
    explicit RegisteringLibrary(const QString& path)
        : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
    {}
    ~RegisteringLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    RegisteringLibrary(const RegisteringLibrary&) = delete;
    RegisteringLibrary& operator=(const RegisteringLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    template <class F>
    F Export(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

// The start of the program's own image (the first object the dynamic linker lists).
const void* programBase()
{
    static const void* base = [] {
        const void* found = nullptr;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) -> int {
                ElfW(Addr) lowest = ~ElfW(Addr)(0);
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                        lowest = info->dlpi_phdr[i].p_vaddr;
                *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + lowest);
                return 1; // the program comes first
            },
            &found);
        return found;
    }();
    return base;
}

bool isProgramModule(HMODULE module)
{
    Dl_info info{};
    return dladdr(module, &info) != 0 && info.dli_fbase == programBase();
}

QString programPath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The file of the module holding the address; the program's file for a null module.
QString moduleFilePath(HMODULE module)
{
    if (!module || isProgramModule(module))
        return programPath();
    Dl_info info{};
    if (dladdr(module, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

const QString kDefault = QString::fromUtf16(kDefaultValueEntry);

// Writes a key's default value; an empty key is made by writing an empty default.
bool writeDefault(CProfileStore& store, const QString& key, const QString& value)
{
    return store.WriteProfileString(key, kDefault, value);
}

// Errors of the store have no code of their own: a refused write is an access failure.
constexpr DWORD kWriteRefused = 5;

} // namespace

DWORD CAddInsManager::ClassFlags(REFCLSID clsid)
{
    const QString path = InprocServerOfClass(clsid);
    if (path.isEmpty())
        return 0;
    RegisteringLibrary library(path);
    auto getFlags = library.IsLoaded() ? library.Export<DllGetAddInFlagsFunction>("DllGetAddInFlags") : nullptr;
    DWORD flags = 0;
    return getFlags && SUCCEEDED(getFlags(&flags)) ? flags : 0;
}

int CAddInsManager::RegisterAddIn(const QString& libraryPath)
{
    Load();
    // The file the user picked, never a name looked up in the library search path.
    const QString path = QFileInfo(libraryPath).absoluteFilePath();
    RegisteringLibrary library(path);
    if (!library.IsLoaded())
        return ADDIN_CANNOT_LOAD;

    auto registerServer = library.Export<DllRegisterServerFunction>("DllRegisterServer");
    if (!registerServer)
        return ADDIN_CANNOT_LOAD;
    if (FAILED(registerServer()))
        return ADDIN_SERVER_FAILED;
    auto getClsid = library.Export<DllGetAddInCLSIDFunction>("DllGetAddInCLSID");
    CLSID clsid = CLSID_NULL;
    if (!getClsid || FAILED(getClsid(&clsid)))
        return ADDIN_CANNOT_LOAD;
    auto getFlags = library.Export<DllGetAddInFlagsFunction>("DllGetAddInFlags");
    DWORD flags = 0;
    if (!getFlags || FAILED(getFlags(&flags)))
        return ADDIN_CANNOT_LOAD;

    if ((flags & m_requiredFlags) != m_requiredFlags)
        return ADDIN_WRONG_FLAGS;
    if (Contains(clsid))
        return ADDIN_ALREADY_REGISTERED;

    if (!GetMachineProfile().WriteProfileString(AddInsSection(), GuidToString(clsid), QFileInfo(path).fileName()))
        return ADDIN_CANNOT_REGISTER;
    return AddAddIn(clsid) ? ADDIN_REGISTERED : ADDIN_CANNOT_REGISTER;
}

HRESULT CAddInsManager::RegisterClassW(HMODULE module, REFCLSID clsid, LPCOLESTR progIdText, LPCOLESTR independentText,
                                       LPCOLESTR descriptionText, DWORD flags)
{
    const QString progId = OleStrToQString(progIdText);
    const QString independent = OleStrToQString(independentText);
    const QString description = OleStrToQString(descriptionText);
    const QString clsidText = GuidToString(clsid);
    const QString modulePath = moduleFilePath(module);
    // A name is a key of its own: one that could reach another key is refused.
    for (const QString& name : {progId, independent})
        if (!IsValidProgIdName(name))
            return E_INVALIDARG;
    if (modulePath.isEmpty())
        return E_HANDLE;

    CProfileStore& store = GetMachineProfile();
    const HRESULT refused = HRESULT_FROM_WIN32(kWriteRefused);
    for (const QString& name : {progId, independent}) {
        const QString key = ClassesKey(name);
        if (!writeDefault(store, key, description) || !writeDefault(store, key + QStringLiteral("\\CLSID"), clsidText))
            return refused;
    }
    if (!writeDefault(store, ClassIdKey(clsid), description)
        || !writeDefault(store, ClassIdKey(clsid, QStringLiteral("ProgID")), progId)
        || !writeDefault(store, ClassIdKey(clsid, QStringLiteral("VersionIndependentProgID")), independent))
        return refused;

    if (module && !isProgramModule(module)) {
        const QString key = ClassIdKey(clsid, QStringLiteral("InprocServer32"));
        if (!writeDefault(store, key, (flags & ADDIN_CLASS_PROXY) ? QStringLiteral("AUTPRX32.DLL") : modulePath))
            return refused;
        const QString model = (flags & ADDIN_CLASS_BOTH)        ? QStringLiteral("both")
                              : (flags & ADDIN_CLASS_APARTMENT) ? QStringLiteral("Apartment")
                                                                : QString();
        if (!model.isEmpty() && !store.WriteProfileString(key, QStringLiteral("ThreadingModel"), model))
            return refused;
    } else {
        // Recorded only: there is no activation of a server in another process here.
        if (!writeDefault(store, ClassIdKey(clsid, QStringLiteral("LocalServer32")), modulePath))
            return refused;
    }
    return S_OK;
}

HRESULT CAddInsManager::UnregisterClassW(REFCLSID clsid, LPCOLESTR progIdText, LPCOLESTR independentText)
{
    CProfileStore& store = GetMachineProfile();
    for (const QString& name : {OleStrToQString(progIdText), OleStrToQString(independentText)})
        if (IsValidProgIdName(name))
            store.DeleteSection(ClassesKey(name));
    store.DeleteSection(ClassIdKey(clsid));
    return S_OK;
}
