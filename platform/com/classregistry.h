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
// works as a name too. Nothing is stored outside the process.

#include <QString>
#include <functional>

#include "platform/com/interfaces.h"

// Creates a new object and answers QueryInterface(iid) on it (the factory's reference is dropped).
using ClassFactoryFunction = std::function<HRESULT(REFIID iid, void** ppv)>;

// Registers (or replaces) a class. Either ProgID may be empty.
HRESULT CoRegisterClass(REFCLSID clsid, const QString& progId, const QString& versionIndependentProgId,
                        ClassFactoryFunction factory, const QString& description = {});
HRESULT CoUnregisterClass(REFCLSID clsid);

// ProgID (either form, case-insensitive) to class identifier; CO_E_CLASSSTRING when unknown.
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

// What CreateObject does: a ProgID or a braced CLSID text to a new object's IDispatch.
// CO_E_CLASSSTRING when the name is not known; the class's own failure otherwise.
HRESULT CreateObjectFromName(const QString& name, IDispatch** ppDispatch);
