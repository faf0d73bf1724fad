#pragma once
// 128-bit identifiers of classes and interfaces, with the registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case digits).

#include "platform/core/bstr.h"
#include "platform/core/hresult.h"

#include <QByteArray>
#include <QString>
#include <cstring>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}
inline bool operator<(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}
size_t qHash(const GUID& guid, size_t seed = 0) noexcept;

// A new random (version 4) GUID. Always S_OK unless pguid is null (E_POINTER).
HRESULT CoCreateGuid(GUID* pguid);

// Writes the 38-character braced text plus terminator; returns the characters written
// including the terminator, or 0 when cchMax is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
// Allocates the braced text with std::malloc, NUL-terminated; the caller frees it with
// CoTaskMemFree (which releases with std::free).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Parses the braced text (hex digits in either case); CO_E_CLASSSTRING / E_INVALIDARG
// on a malformed text, the GUID left as GUID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// Qt bridges: braced upper-case text; parsing accepts the braced form only.
QString GuidToString(REFGUID guid);
bool GuidFromString(const QString& text, GUID* guid);

// The 16-byte memory layout (Data1-3 little-endian) used by files and the database.
QByteArray GuidToBytes(REFGUID guid);
bool GuidFromBytes(const QByteArray& bytes, GUID* guid); // false unless exactly 16 bytes
