#include "platform/core/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Layout: [DWORD byte count][characters][terminator]; the BSTR points at the characters.
constexpr std::size_t kPrefix = sizeof(DWORD);

BSTR allocateBytes(const void* data, std::size_t byteLength)
{
    if (byteLength > std::numeric_limits<DWORD>::max() - kPrefix - 2 * sizeof(OLECHAR))
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + byteLength + 2 * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD count = static_cast<DWORD>(byteLength);
    std::memcpy(block, &count, kPrefix);
    char* chars = block + kPrefix;
    if (data)
        std::memcpy(chars, data, byteLength);
    else
        std::memset(chars, 0, byteLength);
    // Two zero bytes after an odd byte count too, so the text is always terminated.
    std::memset(chars + byteLength, 0, 2 * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(chars);
}

char* blockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefix; }
} // namespace

std::size_t OleStrLen(LPCOLESTR text)
{
    if (!text)
        return 0;
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    return allocateBytes(text, OleStrLen(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length)
{
    if (length > (std::numeric_limits<DWORD>::max() - 16) / sizeof(OLECHAR))
        return nullptr;
    return allocateBytes(text, std::size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) { return allocateBytes(bytes, byteLength); }

void SysFreeString(BSTR text)
{
    if (text)
        std::free(blockOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    DWORD count;
    std::memcpy(&count, blockOf(text), kPrefix);
    return count;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* text, LPCOLESTR newText, UINT length)
{
    if (!text)
        return FALSE;
    BSTR fresh = SysAllocStringLen(newText, length);
    if (!fresh)
        return FALSE;
    SysFreeString(*text);
    *text = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* text, LPCOLESTR newText)
{
    if (!text)
        return FALSE;
    if (!newText) {
        SysFreeString(*text);
        *text = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(text, newText, static_cast<UINT>(OleStrLen(newText)));
}

QString BstrToQString(BSTR text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text, SysStringLen(text));
}

QString OleStrToQString(LPCOLESTR text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text, static_cast<qsizetype>(OleStrLen(text)));
}

BSTR QStringToBstr(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}
