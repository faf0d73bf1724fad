/*
 * Makes random GUIDs and converts GUIDs between the struct, the 38-character braced text and a
 * 16-byte array. Text output goes through GuidToString and text input through GuidFromString; the
 * HRESULT functions wrap these two with null checks, buffer handling and error codes. CoCreateGuid
 * draws 16 random bytes and builds the struct through GuidFromBytes, so it shares the byte order
 * of the stored form.
 */
#include "platform/core/guid.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <cstdlib>

// Hashes the raw bytes, which agrees with the memcmp in IsEqualGUID: the fields fill all 16 bytes
// without padding, so equal GUIDs hash alike.
size_t qHash(const GUID& guid, size_t seed) noexcept
{
    return qHashBits(&guid, sizeof(GUID), seed);
}

HRESULT CoCreateGuid(GUID* pguid)
{
    if (!pguid)
        return E_POINTER;
    quint32 words[4];
    QRandomGenerator::system()->generate(words, words + 4);
    BYTE bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    // GuidFromBytes takes byte 7 as the high byte of Data3: 0xAB becomes 0x4B, so the third text
    // group starts with 4.
    bytes[7] = BYTE((bytes[7] & 0x0F) | 0x40); // version 4 (high nibble of Data3)
    bytes[8] = BYTE((bytes[8] & 0x3F) | 0x80); // variant 10xx
    GuidFromBytes(QByteArray(reinterpret_cast<const char*>(bytes), 16), pguid);
    return S_OK;
}

QString GuidToString(REFGUID g)
{
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                             g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

namespace {
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Leaves *value untouched on a bad digit. The caller must ensure that from + digits stays within
// the text.
bool readHex(const QString& text, int from, int digits, std::uint64_t* value)
{
    std::uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = hexValue(text[from + i]);
        if (h < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 | 15 = 31.
        v = (v << 4) | std::uint64_t(h);
    }
    *value = v;
    return true;
}
} // namespace

bool GuidFromString(const QString& text, GUID* guid)
{
    if (!guid)
        return false;
    *guid = GUID_NULL;
    // The length is tested first, so the fixed indexes here and below stay in range.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-'
        || text[19] != u'-' || text[24] != u'-')
        return false;
    // Parsing into a local keeps a half-read value out of *guid, which stays GUID_NULL on failure.
    GUID g{};
    std::uint64_t v;
    if (!readHex(text, 1, 8, &v))
        return false;
    g.Data1 = DWORD(v);
    if (!readHex(text, 10, 4, &v))
        return false;
    g.Data2 = WORD(v);
    if (!readHex(text, 15, 4, &v))
        return false;
    g.Data3 = WORD(v);
    // Text index of each Data4 byte; the step from 22 to 25 skips the hyphen at 24.
    static const int positions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, positions[i], 2, &v))
            return false;
        g.Data4[i] = BYTE(v);
    }
    *guid = g;
    return true;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax)
{
    if (!buffer || cchMax < 39)
        return 0;
    const QString text = GuidToString(guid);
    for (int i = 0; i < 38; ++i)
        buffer[i] = text[i].unicode();
    buffer[38] = 0;
    return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    auto* out = static_cast<LPOLESTR>(std::malloc(39 * sizeof(OLECHAR)));
    if (!out) {
        *text = nullptr;
        return E_OUTOFMEMORY;
    }
    StringFromGUID2(clsid, out, 39);
    *text = out;
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text)
{
    return StringFromCLSID(iid, text);
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    // Null text is not an error: it yields GUID_NULL with success.
    if (!text) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    return GuidFromString(OleStrToQString(text), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!iid)
        return E_INVALIDARG;
    if (!text) {
        *iid = GUID_NULL;
        return S_OK;
    }
    return GuidFromString(OleStrToQString(text), iid) ? S_OK : E_INVALIDARG;
}

QByteArray GuidToBytes(REFGUID g)
{
    QByteArray out(16, '\0');
    auto* b = reinterpret_cast<unsigned char*>(out.data());
    // Shifts put the low byte first on any host: 0x12345678 gives 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(g.Data1 >> (8 * i));
    b[4] = BYTE(g.Data2);
    b[5] = BYTE(g.Data2 >> 8);
    b[6] = BYTE(g.Data3);
    b[7] = BYTE(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = g.Data4[i];
    return out;
}

bool GuidFromBytes(const QByteArray& bytes, GUID* guid)
{
    // A failure leaves *guid as it was, whereas GuidFromString resets it.
    if (!guid || bytes.size() != 16)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    guid->Data1 = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    guid->Data2 = WORD(b[4] | b[5] << 8);
    guid->Data3 = WORD(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = b[8 + i];
    return true;
}
