/*
 * Implements the standard picture object over raw image bytes. Loading recognizes the format from
 * its signature, reads the pixel size from the header and converts it to hundredths of a
 * millimetre; the pixels themselves are not decoded, and the bytes are kept as given.
 * OleLoadPictureFromBytes ties the steps together: create, load, query the wanted interface,
 * release. Scripts read the results through the dispatch map.
 */
#include "platform/com/olepicture.h"

#include <atomic>

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IPictureDisp = {0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const CLSID CLSID_StdPicture = {0x0BE35204, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

namespace {

// Numbers the pictures as they are constructed, starting at 1; atomic so that pictures made on
// different threads draw different numbers.
std::atomic<LONG> g_nextHandle{1};

// Bounds-checked readers over the header bytes.
struct Bytes {
    const QByteArray& d;
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= d.size(); }
    // The readers do no checking themselves, so has() must have covered the range first. The
    // quint8 casts keep bytes of 0x80 and above from being sign-extended.
    quint32 le16(qsizetype at) const { return quint8(d[at]) | quint32(quint8(d[at + 1])) << 8; }
    quint32 be16(qsizetype at) const { return quint32(quint8(d[at])) << 8 | quint8(d[at + 1]); }
    // Goes through qint32 to keep the sign: FF FF FF FF reads as -1, which the bitmap height
    // needs.
    qint64 le32s(qsizetype at) const { return qint32(le16(at) | le16(at + 2) << 16); }
    quint32 be32(qsizetype at) const { return be16(at) << 16 | be16(at + 2); }
};

struct Header {
    QByteArray format;
    SHORT type = PICTYPE_NONE;
    // 64 bits hold any unsigned 32-bit PNG size and let the lowest negative bitmap height be
    // negated without overflow.
    qint64 width = 0, height = 0; // pixels
};

// Walks the segments from just after the two-byte start marker until a frame header turns up.
// Running out of data first counts as failure.
bool readJpegSize(const Bytes& b, Header& h)
{
    qsizetype at = 2;
    while (b.has(at, 4)) {
        if (quint8(b.d[at]) != 0xFF)
            return false;
        const quint8 marker = quint8(b.d[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        } // fill byte
        const qsizetype len = qsizetype(b.be16(at + 2));
        // The length includes its own two bytes, so a smaller value is malformed.
        if (len < 2)
            return false;
        // Start-of-frame markers carry the size (not DHT C4, JPG C8, DAC CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (!b.has(at + 5, 4))
                return false;
            // Offset 4 holds the sample precision; height comes before width.
            h.height = b.be16(at + 5);
            h.width = b.be16(at + 7);
            return true;
        }
        // Two marker bytes plus the length: a segment at 2 with length 16 puts the next one at 20.
        at += 2 + len;
    }
    return false;
}

bool readHeader(const QByteArray& d, Header& h)
{
    Bytes b{d};
    // Each branch checks the length up to the last byte it reads: the bitmap height at 22 takes 4
    // bytes, hence 26.
    if (b.has(0, 26) && d.startsWith("BM")) {
        h.format = "bmp";
        h.type = PICTYPE_BITMAP;
        h.width = b.le32s(18);
        h.height = b.le32s(22);
        if (h.height < 0)
            h.height = -h.height; // top-down bitmap
    } else if (b.has(0, 10) && (d.startsWith("GIF87a") || d.startsWith("GIF89a"))) {
        h.format = "gif";
        h.type = PICTYPE_BITMAP;
        h.width = b.le16(6);
        h.height = b.le16(8);
    } else if (b.has(0, 24) && d.startsWith("\x89PNG\r\n\x1a\n")) {
        h.format = "png";
        h.type = PICTYPE_BITMAP;
        h.width = b.be32(16);
        h.height = b.be32(20);
    } else if (b.has(0, 4) && quint8(d[0]) == 0xFF && quint8(d[1]) == 0xD8) {
        h.format = "jpeg";
        h.type = PICTYPE_BITMAP;
        if (!readJpegSize(b, h))
            return false;
    } else if (b.has(0, 22) && b.le16(0) == 0 && b.le16(2) == 1 && b.le16(4) > 0) {
        h.format = "ico";
        h.type = PICTYPE_ICON;
        // The size comes from the first directory entry, one byte per side, where 0 stands for
        // 256.
        h.width = quint8(d[6]) ? quint8(d[6]) : 256;
        h.height = quint8(d[7]) ? quint8(d[7]) : 256;
    } else {
        return false;
    }
    // Drops empty images and bounds the size, so the himetric result fits a LONG: 65535 pixels
    // become 1733947.
    return h.width > 0 && h.height > 0 && h.width <= 65535 && h.height <= 65535;
}

LONG toHimetric(qint64 pixels)
{
    // Takes 96 pixels per inch and 2540 units per inch; adding 48, half the divisor, rounds to
    // nearest. 32 pixels give (81280 + 48) / 96 = 847.
    return LONG((pixels * 2540 + 48) / 96);
}

} // namespace

CStdPicture::CStdPicture() : m_handle(g_nextHandle++)
{
    EnableAutomation();
}

const DispatchMap& CStdPicture::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IPictureDisp"), IID_IPictureDisp);
        DispatchMapBuilder<CStdPicture>(m)
            .readOnly(u"Handle", 0, &CStdPicture::GetHandle)
            .userType(u"OLE_HANDLE")
            .property(u"hPal", 2, &CStdPicture::GetHPal, &CStdPicture::SetHPal)
            .userType(u"OLE_HANDLE")
            .readOnly(u"Type", 3, &CStdPicture::GetType)
            .readOnly(u"Width", 4, &CStdPicture::GetWidth)
            .readOnly(u"Height", 5, &CStdPicture::GetHeight);
        return m;
    }();
    return map;
}

void* CStdPicture::GetInterface(REFIID iid)
{
    if (IsEqualGUID(iid, IID_IPictureDisp))
        return GetIDispatch(false);
    return CAutomationObject::GetInterface(iid);
}

HRESULT CStdPicture::load(const QByteArray& data)
{
    Header h;
    // Parses into a local header first, so a rejected image leaves the picture's earlier contents
    // untouched.
    if (!readHeader(data, h))
        return CTL_E_INVALIDPICTURE;
    m_data = data;
    m_format = h.format;
    m_type = h.type;
    m_width = toHimetric(h.width);
    m_height = toHimetric(h.height);
    return S_OK;
}

HRESULT OleLoadPictureFromBytes(const QByteArray& data, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* picture = new CStdPicture;
    HRESULT hr = picture->load(data);
    if (SUCCEEDED(hr))
        hr = picture->ExternalQueryInterface(iid, ppv);
    // Runs on success and failure alike: the caller's reference, if one was given, keeps the
    // picture, otherwise it is destroyed and *ppv stays null after a failed load.
    picture->ExternalRelease();
    return hr;
}
