#pragma once
// The class registry behind CreateObject: class identifiers and ProgIDs to factories.
//
// Libraries that provide creatable objects register each class once at start-up:
//
//   CoRegisterClass(CLSID_ShtBook, u"Morvat.ShtBook.7", u"Morvat.ShtBook",
//                   [](REFIID iid, void** ppv) { ... create, QueryInterface(iid, ppv) ... });
//
// Register from the library's own start-up function, called by the program: the static
// initialisers of a static library are dropped by the linker when nothing else in their file is
// used. A script's CreateObject("Morvat.ShtBook") then reaches the class through
// CreateObjectFromName. The
// version-independent ProgID and the versioned one both lead to the class; a braced CLSID text
// works as a name too.
//
// Classes that outlive the process (the servers of add-ins) are recorded in the machine profile
// store under the section "Classes", laid out as the platform's class registry is:
//   Classes\<ProgID>                          @ = description, subkey CLSID @ = braced CLSID
//   Classes\CLSID\{clsid}                     @ = description, subkeys ProgID and
//                                             VersionIndependentProgID
//   Classes\CLSID\{clsid}\InprocServer32      @ = absolute path of the library, ThreadingModel
//   Classes\CLSID\{clsid}\LocalServer32       @ = absolute path of the program that serves the
//                                             class from a process of its own
// "@" is the entry of a key's default value. A class that is not registered in memory is created
// by loading its InprocServer32 library (only by an absolute path, never found through the
// current folder or a search path) and asking its exported DllGetClassObject for a class
// factory. Loaded libraries stay loaded for the life of the process: objects made by them may
// live until the end.
//
// A class with a LocalServer32 record is reached through the local-server bridge that the host
// program installs (the automation bus client): CreateObject starts the recorded program, and
// GetObject attaches to one that already serves the class. Without a bridge such a class cannot
// be created here.

#include <QString>
#include <functional>

#include "platform/com/interfaces.h"

// Creates a new object and answers QueryInterface(iid) on it (the factory's reference is dropped).
using ClassFactoryFunction = std::function<HRESULT(REFIID iid, void** ppv)>;

// Registers (or replaces) a class. Either ProgID may be empty.
HRESULT CoRegisterClass(REFCLSID clsid, const QString& progId, const QString& versionIndependentProgId,
                        ClassFactoryFunction factory, const QString& description = {});
HRESULT CoUnregisterClass(REFCLSID clsid);

// ProgID (either form) to class identifier; CO_E_CLASSSTRING when unknown. Classes registered in
// memory match without regard to case; recorded ones by the name as it was recorded.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// The registered versioned ProgID (or the version-independent one when that is all there is),
// as a string the caller frees with CoTaskMemFree; REGDB_E_CLASSNOTREG when unknown.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// Creates an object of a registered class. Aggregation is not supported (CLASS_E_NOAGGREGATION);
// REGDB_E_CLASSNOTREG for an unknown class. `context` is accepted and ignored.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_SERVER = 0x15;
inline constexpr DWORD CLSCTX_ALL = 0x17;
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv);

// The class record in the machine store. Sections and the default value's entry name.
inline constexpr char16_t kClassesSection[] = u"Classes";
inline constexpr char16_t kDefaultValueEntry[] = u"@";
// "Classes\<subKey>"; the subKey's parts are separated by backslashes.
QString ClassesKey(const QString& subKey);
// "Classes\CLSID\{clsid}" (plus "\<subKey>" when given).
QString ClassIdKey(REFCLSID clsid, const QString& subKey = {});
// A ProgID fit to be a key name: not empty, no path separators, not "." or "..".
bool IsValidProgIdName(const QString& progId);
// The recorded InprocServer32 path of a class; empty when there is none.
QString InprocServerOfClass(REFCLSID clsid);

// The entry point a server library exports to hand out its class factories.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** ppv);

// The recorded LocalServer32 path of a class; empty when there is none.
QString LocalServerOfClass(REFCLSID clsid);

struct LocalServerBridge {
    // Starts `program` for automation and hands out the class object it serves.
    std::function<HRESULT(REFCLSID clsid, const QString& program, IDispatch** object)> create;
    // The class object of a program that already serves the class; MK_E_UNAVAILABLE when none.
    std::function<HRESULT(REFCLSID clsid, IDispatch** object)> attach;
};
// Installs (or, with an empty bridge, removes) the way to classes of other programs.
void CoSetLocalServerBridge(LocalServerBridge bridge);

// What CreateObject does: a ProgID or a braced CLSID text to a new object's IDispatch.
// CO_E_CLASSSTRING when the name is not known; the class's own failure otherwise.
HRESULT CreateObjectFromName(const QString& name, IDispatch** ppDispatch);

// What GetObject("", name) does: a class made in this process is created as by CreateObject;
// any other class is attached to in a program that serves it (MK_E_UNAVAILABLE when none does).
HRESULT GetObjectFromName(const QString& name, IDispatch** ppDispatch);
