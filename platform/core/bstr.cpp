/*
 * Builds and manages length-prefixed UTF-16 strings on the C heap. New blocks come from one
 * allocation helper, and another helper writes the byte count and terminator, for appends as well.
 * Callers hold a pointer just past the count, so freeing, measuring and growing first step back to
 * the block's start. Lengths come from the stored count rather than from a scan, which lets text
 * contain zero characters.
 */
#include "platform/core/bstr.h"
#include "platform/core/bstrappend.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Layout: [DWORD byte count][characters][terminator]; the BSTR points at the characters.
constexpr std::size_t kPrefix = sizeof(DWORD);

// Writes the byte count and the terminator of a block whose characters are in place.
BSTR sealBlock(char* block, std::size_t byteLength)
{
    // Callers have already bounded byteLength, so the narrowing loses nothing.
    const DWORD count = static_cast<DWORD>(byteLength);
    std::memcpy(block, &count, kPrefix);
    char* chars = block + kPrefix;
    // Two zero bytes after an odd byte count too, so the text is always terminated.
    std::memset(chars + byteLength, 0, 2 * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(chars);
}

BSTR allocateBytes(const void* data, std::size_t byteLength)
{
    // Keeps prefix, text and terminator together within 32 bits, so the size sum cannot wrap. For
    // "ab" the block takes 4 + 4 + 4 = 12 bytes.
    if (byteLength > std::numeric_limits<DWORD>::max() - kPrefix - 2 * sizeof(OLECHAR))
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + byteLength + 2 * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    if (data)
        std::memcpy(block + kPrefix, data, byteLength);
    else
        std::memset(block + kPrefix, 0, byteLength);
    return sealBlock(block, byteLength);
}

char* blockOf(BSTR text)
{
    return reinterpret_cast<char*>(text) - kPrefix;
}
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
    // Checked before multiplying, so the byte size cannot wrap even where size_t has 32 bits.
    if (length > (std::numeric_limits<DWORD>::max() - 16) / sizeof(OLECHAR))
        return nullptr;
    return allocateBytes(text, std::size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return allocateBytes(bytes, byteLength);
}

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

UINT SysStringLen(BSTR text)
{
    // An odd byte count rounds down: 5 bytes give 2 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

INT SysReAllocStringLen(BSTR* text, LPCOLESTR newText, UINT length)
{
    if (!text)
        return FALSE;
    // The copy is made before the old block is freed, so newText may point into *text, and a
    // failure leaves *text as it was.
    BSTR fresh = SysAllocStringLen(newText, length);
    if (!fresh)
        return FALSE;
    SysFreeString(*text);
    *text = fresh;
    return TRUE;
}

bool BstrAppend(BSTR* text, LPCOLESTR more, UINT length)
{
    const std::size_t old = SysStringByteLen(*text);
    const std::size_t added = std::size_t(length) * sizeof(OLECHAR);
    // The subtraction cannot go below zero, because old was held to the same limit when its block
    // was made.
    if (added > std::numeric_limits<DWORD>::max() - kPrefix - 2 * sizeof(OLECHAR) - old)
        return false;
    if (!*text) {
        *text = allocateBytes(more, added);
        return *text != nullptr;
    }
    // On failure realloc keeps the old block, so *text stays valid. On success the block may have
    // moved, which leaves other copies of the old pointer dangling.
    auto* block = static_cast<char*>(std::realloc(blockOf(*text), kPrefix + old + added + 2 * sizeof(OLECHAR)));
    if (!block)
        return false;
    if (added)
        std::memcpy(block + kPrefix + old, more, added);
    *text = sealBlock(block, old + added);
    return true;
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
    // Takes the stored length, so zero characters inside the text survive, unlike in
    // OleStrToQString, which stops at the first.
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
