// The book's stored form: the "Contents" stream of its compound file (source or compiled).
#include "base/storage/compressor.h"
#include "platform/core/archive.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetold.h"

#include <QBuffer>

namespace {

// These two values open the packed form of the program. LoadContents tells the two forms apart by
// them alone, so changing either makes stored packed books read as plain source.
constexpr DWORD kCompiledTag1 = 0x19990326;
constexpr DWORD kCompiledTag2 = 0x01000002;
constexpr DWORD kTableLimit = 0x10000; // keys are 16-bit

} // namespace

// The fields go out one by one in a fixed order that ReadSheetFont repeats exactly. A field added
// or moved here has to change there too, or everything after the font is read from the wrong
// place.
void WriteSheetFont(CArchive& ar, const CCharFormat& format)
{
    _charformat cf;
    format.CopyToANSI(cf);
    cf.cbSize = sizeof cf;
    ar << DWORD(cf.cbSize) << cf.dwMask << cf.dwEffects << cf.yHeight << cf.yOffset << DWORD(cf.crTextColor)
       << cf.bCharSet << cf.bPitchAndFamily;
    ar.Write(cf.szFaceName, sizeof cf.szFaceName);
    // Two filler bytes close the record; ReadSheetFont reads and drops them.
    ar << BYTE(0) << BYTE(0);
}

CCharFormat ReadSheetFont(CArchive& ar)
{
    _charformat cf;
    DWORD size, colour;
    BYTE pad;
    ar >> size >> cf.dwMask >> cf.dwEffects >> cf.yHeight >> cf.yOffset >> colour >> cf.bCharSet >> cf.bPitchAndFamily;
    cf.crTextColor = colour;
    ar.EnsureRead(cf.szFaceName, sizeof cf.szFaceName);
    // A stored name may fill the whole array, so the last byte is forced to zero before the name
    // is used as a string.
    cf.szFaceName[sizeof cf.szFaceName - 1] = 0;
    ar >> pad >> pad;
    CCharFormat format;
    format.CopyFromANSI(cf);
    return format;
}

void WriteSheetInterior(CArchive& ar, const CInterior& interior)
{
    ar << DWORD(interior.back);
    for (const CBorder& side : interior.sides)
        ar << static_cast<LONG>(side.style) << DWORD(side.colour);
}

// Takes the back colour and then a style and colour for each side, in the order of the sides
// array, as WriteSheetInterior stored them.
CInterior ReadSheetInterior(CArchive& ar)
{
    CInterior interior;
    DWORD back;
    ar >> back;
    interior.back = back;
    for (CBorder& side : interior.sides) {
        LONG style;
        DWORD colour;
        ar >> style >> colour;
        side.style = style;
        side.colour = colour;
    }
    return interior;
}

// Reads an entry count and checks it before the caller loops on it. The entries must fit in what
// is left: 1000 entries of at least 10 bytes need 10000 remaining bytes, otherwise it throws. The
// product is made in 64 bits so that a large count cannot wrap round and pass.
DWORD ReadSheetTableCount(CArchive& ar, qint64 minEntryBytes)
{
    DWORD count;
    ar >> count;
    if (count > kTableLimit || qint64(count) * minEntryBytes > ar.BytesRemaining())
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("style table of %1 entries").arg(count));
    return count;
}

void CSheetDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The record is made in memory and read back into a scratch book before a byte of it
        // goes out: a book that would not read back fails to save, and the file keeps what it had.
        // The summary information is written after that, since writing it commits the storage.
        const bool summary = m_summary && m_rootStorage;
        QByteArray bytes;
        qint64 summaryFlag = 0;
        {
            // The inner block ends the archive and then its buffer before the bytes are used
            // below.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            CArchive memory(&buffer, CArchive::store);
            summaryFlag = StoreContents(memory, summary);
        }
        ReadBack(bytes);
        // The memory archive began at position 0, so the flag's position is also its index in the
        // array. Clearing one byte keeps the length and layout that ReadBack has just checked, and
        // the loader then does not look for a summary.
        if (summary && !m_summary->WriteToStorage(m_rootStorage.get()))
            bytes[summaryFlag] = 0; // the flag's low byte: 1 becomes 0
        ar.Write(bytes.constData(), static_cast<UINT>(bytes.size()));
        return;
    }
    LoadContents(ar);
}

// Loads the bytes into a scratch book and throws if that fails. Bytes left over count as damage
// too, since they mean that the writer and the reader disagree about the layout.
void CSheetDoc::ReadBack(const QByteArray& bytes)
{
    auto* check = new CSheetDoc;
    QString damage;
    try {
        // QBuffer needs an array it may modify, so it gets a copy instead of the const argument.
        QByteArray copy(bytes);
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CArchive load(&buffer, CArchive::load);
        check->LoadContents(load);
        if (load.BytesRemaining() != 0)
            damage = QStringLiteral("%1 bytes left over").arg(load.BytesRemaining());
    } catch (const CArchiveException& e) {
        damage = QString::fromUtf8(e.what());
    }
    // An archive error is only noted above and thrown again below, so the scratch book is released
    // on both paths.
    check->DeleteContents();
    check->ExternalRelease();
    if (!damage.isEmpty())
        throw CArchiveException(CArchiveException::genericException,
                                QStringLiteral("the book would not read back: ") + damage);
}

// Writes the record in the order in which LoadContents reads it and returns where the summary flag
// lies, so that Serialize can clear it later.
qint64 CSheetDoc::StoreContents(CArchive& ar, bool summary)
{
    if (m_bCompileOnSave) {
        QByteArray packed;
        CCompressor packer;
        // A book whose program cannot be packed must not be stored unreadable: the save fails.
        if (!packer.Compress(m_strScript, packed))
            throw CArchiveException(CArchiveException::genericException, QStringLiteral("the program cannot be packed"));
        // The character count is stored beside the packed size because Expand is given the
        // expected length.
        ar << kCompiledTag1 << kCompiledTag2 << DWORD(m_strScript.size()) << DWORD(packed.size());
        ar.WriteByteArray(packed);
    } else {
        ar << m_strScript;
    }
    WriteSheetFont(ar, m_defaultFont);
    const qint64 summaryFlag = ar.GetPosition();
    // The second value says that a link colour follows; the four zeros after it are reserved and
    // skipped on loading.
    ar << DWORD(summary ? 1 : 0) << DWORD(1) << DWORD(m_linkColour);
    ar << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
    ar.WriteCount(static_cast<DWORD>(m_pages.size()));
    for (CSheetPage* page : m_pages)
        ar.WriteObject(page);
    ar << DWORD(m_fonts.size());
    for (const auto& [key, format] : m_fonts) {
        ar << key;
        WriteSheetFont(ar, format);
    }
    ar << DWORD(m_interiors.size());
    for (const auto& [key, interior] : m_interiors) {
        ar << key;
        WriteSheetInterior(ar, interior);
    }
    m_buttonBar.Serialize(ar);
    return summaryFlag;
}

void CSheetDoc::LoadContents(CArchive& ar)
{
    // The old pages and tables go first, because the loops below add to the containers and do not
    // replace them.
    DeleteContents();
    if (!m_strOlderPath.isEmpty()) {
        ReadOlderSheet(ar, *this);
        return;
    }
    const qint64 start = ar.GetPosition();
    DWORD tag1 = 0, tag2 = 0;
    // With fewer than eight bytes left the tags stay zero and the stream is taken as plain source,
    // so a very short one does not fail at this test.
    if (ar.BytesRemaining() >= 8)
        ar >> tag1 >> tag2;
    if (tag1 == kCompiledTag1 && tag2 == kCompiledTag2) {
        DWORD characters, packedBytes;
        ar >> characters >> packedBytes;
        const QByteArray packed = ar.ReadByteArray();
        QString text;
        CCompressor packer;
        // The claimed length is limited before unpacking: 100 packed bytes allow at most 16 * 100
        // + 16 = 1616 characters, and a larger claim is treated as damage.
        if (characters > DWORD(16 * packed.size() + 16) || !packer.Expand(packed, text, static_cast<int>(characters)))
            throw CArchiveException(CArchiveException::genericException, QStringLiteral("damaged packed program"));
        m_strScript = text;
        m_bPackedCode = true;
    } else {
        // Plain source has no tag, so the eight bytes just tested belong to the text and are read
        // again from the start.
        ar.SetPosition(start);
        ar >> m_strScript;
        m_bPackedCode = false;
    }
    m_defaultFont = ReadSheetFont(ar);
    DWORD summary, linkFlag, reserved;
    ar >> summary >> linkFlag;
    // The colour is in the stream only when the flag is 1. Otherwise the reserved values follow at
    // once and the link colour stays as it is.
    if (linkFlag == 1) {
        DWORD colour;
        ar >> colour;
        m_linkColour = colour;
    }
    ar >> reserved >> reserved >> reserved >> reserved;
    if (summary == 1 && m_summary && m_rootStorage)
        m_summary->ReadFromStorage(m_rootStorage.get());
    // Books store every object once: a reference back to one already read is damage (it would
    // give the page, row or cell a second owner).
    const DWORD pages = ar.ReadCount(2);
    for (DWORD i = 0; i < pages; ++i) {
        auto* page = static_cast<CSheetPage*>(ar.ReadNewObject(RUNTIME_CLASS(CSheetPage)));
        // A null entry uses up one of the counted places but adds no page, so later pages move up
        // by one index.
        if (!page)
            continue;
        page->m_pDoc = this;
        m_pages.push_back(page);
    }
    // The count is read once, when the loop starts. If a key occurs twice, the later font replaces
    // the earlier one.
    for (DWORD n = ReadSheetTableCount(ar, kFontEntryBytes); n > 0; --n) {
        WORD key;
        ar >> key;
        m_fonts[key] = ReadSheetFont(ar);
    }
    for (DWORD n = ReadSheetTableCount(ar, kInteriorEntryBytes); n > 0; --n) {
        WORD key;
        ar >> key;
        m_interiors[key] = ReadSheetInterior(ar);
    }
    m_buttonBar.Serialize(ar);
    m_nCurrentPage = 0;
}
