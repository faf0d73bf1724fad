/*
 * Turns typed properties, grouped in sections, into a little-endian byte stream and back. Set
 * copies a caller's value into a block in the in-memory form, Get hands out a pointer into that
 * block, and writeData and readData convert between block and stream one element at a time. Going
 * out, Write lays down a header and a blank table, lets each section append itself and then fills
 * in the offsets. Coming in, Read follows those offsets through a bounds-checked Cursor, while one
 * byte budget passed from section to section limits the total work.
 */
#include "base/storage/propertyset.h"

#include "platform/core/ansi.h"
#include "platform/core/variant.h"
#include "platform/storage/storage.h"

#include <sys/utsname.h>

#include <cstring>

namespace {

// How a type's elements are laid out. Converted strings are wide in memory and
// ANSI in the stream; the other kinds look the same in both.
enum class Kind { Unsupported, Empty, Fixed, Bytes, Wide, Converted };

// The default is Unsupported, so typeInfo refuses a type by returning an empty pair of braces.
struct TypeInfo {
    Kind kind = Kind::Unsupported;
    int size = 0; // Fixed only
};

// Both directions turn a longer converted string into an element with count 0 instead of cutting
// it.
constexpr DWORD kLongestConverted = 1024; // characters with the terminating zero

// Flags other than VT_VECTOR are refused before the base type is looked at: 0x1008 is a vector of
// VT_BSTR and passes, 0x4008 carries VT_BYREF and does not. Set, WriteTo and ReadFrom check the
// kind first, so the block functions below run with supported types.
TypeInfo typeInfo(DWORD type)
{
    if (type & 0xFFFF0000u)
        return {};
    if ((type & ~DWORD(VT_VECTOR)) & ~DWORD(VT_TYPEMASK))
        return {};
    switch (type & VT_TYPEMASK) {
    case VT_EMPTY: return {Kind::Empty, 0};
    case VT_I2:
    case VT_BOOL: return {Kind::Fixed, 2};
    case VT_I4:
    case VT_R4: return {Kind::Fixed, 4};
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_FILETIME: return {Kind::Fixed, 8};
    case VT_CLSID: return {Kind::Fixed, 16};
    case VT_LPSTR:
    case VT_BLOB:
    case VT_BLOB_OBJECT:
    case VT_CF:
    case 75: return {Kind::Bytes, 0};
    case VT_LPWSTR: return {Kind::Wide, 0};
    case VT_BSTR:
    case VT_STREAM:
    case VT_STORAGE:
    case VT_STREAMED_OBJECT:
    case VT_STORED_OBJECT:
    case VT_VERSIONED_STREAM:
    case 74: return {Kind::Converted, 0};
    default: return {};
    }
}

// Shifts the lowest byte out first, whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void put32(QByteArray& out, DWORD v)
{
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    out.append(b, 4);
}

void set32(QByteArray& out, qsizetype at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The casts matter where char is signed: a byte of 0xFF would widen to all ones and spoil the
// higher bytes. The caller guarantees four readable bytes.
DWORD get32(const char* p)
{
    return DWORD(uint8_t(p[0])) | DWORD(uint8_t(p[1])) << 8 | DWORD(uint8_t(p[2])) << 16 | DWORD(uint8_t(p[3])) << 24;
}

// Reads from a byte buffer and never past its end: every count taken from the
// data is checked against the bytes that remain before it is used.
class Cursor {
public:
    Cursor(const QByteArray& bytes, qint64 pos) : m_bytes(bytes), m_pos(pos) {}
    // A position outside the buffer counts as nothing left, so a stream offset that points past
    // the end fails at the first read.
    qint64 remaining() const { return m_pos < 0 || m_pos > m_bytes.size() ? 0 : m_bytes.size() - m_pos; }
    qint64 pos() const { return m_pos; }
    bool u32(DWORD& v)
    {
        if (remaining() < 4)
            return false;
        v = get32(m_bytes.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    // Appends to out, so callers can gather many elements in one buffer. A failed read leaves out
    // and the position as they were.
    bool bytes(qint64 n, QByteArray& out)
    {
        if (n < 0 || remaining() < n)
            return false;
        out.append(m_bytes.constData() + m_pos, qsizetype(n));
        m_pos += n;
        return true;
    }
    bool guid(GUID& g)
    {
        QByteArray raw;
        return bytes(16, raw) && GuidFromBytes(raw, &g);
    }

private:
    // Held by reference, so the buffer must outlive the cursor.
    const QByteArray& m_bytes;
    qint64 m_pos;
};

// Wide text of an in-memory converted element: count (with the zero) and characters.
QString wideText(const char* chars, DWORD count)
{
    // A count of 0 or 1 gives an empty string. Text ends at its first zero: a count of 6 over
    // "ab", zero, "cd", zero copies five characters and returns "ab".
    QString s(qsizetype(count ? count - 1 : 0), Qt::Uninitialized);
    if (count > 1)
        std::memcpy(s.data(), chars, size_t(count - 1) * 2);
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

void putWide(QByteArray& out, const QString& text)
{
    put32(out, DWORD(text.size() + 1));
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    out.append("\0\0", 2);
}

// Element by element from the stream form into the in-memory form.
bool readData(Cursor& in, DWORD type, QByteArray& mem)
{
    const TypeInfo info = typeInfo(type);
    DWORD n = 1;
    if (type & VT_VECTOR) {
        if (!in.u32(n))
            return false;
        put32(mem, n);
    }
    // An empty type has no element data, so a large n from the stream costs no loop.
    if (info.kind == Kind::Empty)
        return true;
    for (DWORD i = 0; i < n; ++i) {
        if (info.kind == Kind::Fixed) {
            if (!in.bytes(info.size, mem))
                return false;
            continue;
        }
        DWORD count = 0;
        if (!in.u32(count))
            return false;
        // The 64-bit product cannot wrap for a large count, and the check that follows lets the
        // read of a converted string below go unchecked.
        const qint64 length = qint64(count) * (info.kind == Kind::Wide ? 2 : 1);
        if (length > in.remaining())
            return false;
        if (info.kind != Kind::Converted) {
            put32(mem, count);
            if (!in.bytes(length, mem))
                return false;
            continue;
        }
        QByteArray ansi;
        // The characters are consumed even if the string is then dropped, so that the next element
        // starts at the right place.
        in.bytes(length, ansi);
        if (count == 0 || count > kLongestConverted) {
            put32(mem, 0);
            continue;
        }
        const qsizetype nul = ansi.indexOf('\0');
        putWide(mem, AnsiToQString(nul < 0 ? ansi : ansi.left(nul)));
    }
    return true;
}

// Element by element from the in-memory form into the stream form.
bool writeData(const QByteArray& mem, DWORD type, QByteArray& out)
{
    const TypeInfo info = typeInfo(type);
    // The block is read through a Cursor as well, so counts that do not fit its length make the
    // write fail instead of running past the end.
    Cursor in(mem, 0);
    DWORD n = 1;
    if (type & VT_VECTOR) {
        if (!in.u32(n))
            return false;
        put32(out, n);
    }
    if (info.kind == Kind::Empty)
        return true;
    for (DWORD i = 0; i < n; ++i) {
        if (info.kind == Kind::Fixed) {
            if (!in.bytes(info.size, out))
                return false;
            continue;
        }
        DWORD count = 0;
        if (!in.u32(count))
            return false;
        // Converted strings are wide on this side, so they take two bytes a character here but one
        // in readData.
        const qint64 length = qint64(count) * (info.kind == Kind::Bytes ? 1 : 2);
        QByteArray data;
        if (!in.bytes(length, data))
            return false;
        if (info.kind != Kind::Converted) {
            put32(out, count);
            out.append(data);
            continue;
        }
        if (count == 0 || count > kLongestConverted) {
            put32(out, 0);
            continue;
        }
        const QByteArray ansi = QStringToAnsi(wideText(data.constData(), count));
        put32(out, DWORD(ansi.size() + 1));
        out.append(ansi);
        out.append('\0');
    }
    return true;
}

// The in-memory size of a caller's block (vectors and counted blocks).
qsizetype measureBlock(const char* p, DWORD type)
{
    // Nothing tells where the caller's memory ends, so p must point to a complete block with true
    // counts. A vector of two VT_LPWSTR, "a" and "bc", measures 4 + (4 + 2 * 2) + (4 + 3 * 2) = 22
    // bytes.
    const TypeInfo info = typeInfo(type);
    qsizetype size = 0;
    DWORD n = 1;
    if (type & VT_VECTOR) {
        n = get32(p);
        size = 4;
    }
    if (info.kind == Kind::Empty)
        return size;
    for (DWORD i = 0; i < n; ++i) {
        if (info.kind == Kind::Fixed) {
            size += info.size;
            continue;
        }
        const DWORD count = get32(p + size);
        size += 4 + qsizetype(count) * (info.kind == Kind::Bytes ? 1 : 2);
    }
    return size;
}

} // namespace

// ------------------------------------------------------------------- section

CPropertySetEntry* CPropertySetSection::find(DWORD id) const
{
    // The first match wins. ReadFrom appends without looking for duplicates, so of a repeated id
    // the earliest in the table is the one found.
    for (const auto& e : m_properties)
        if (e->m_id == id)
            return e.get();
    return nullptr;
}

BOOL CPropertySetSection::Set(DWORD id, const void* value, DWORD type)
{
    CPropertySetEntry* e = find(id);
    if (!e) {
        m_properties.push_back(std::make_unique<CPropertySetEntry>(id, type));
        e = m_properties.back().get();
    }
    // The old block is released before the new value is copied, so value must not be a pointer
    // that Get returned for this id. An unsupported type or a null value then leaves the property
    // without a value, which WriteTo rejects.
    e->m_type = type;
    e->m_block.clear();
    e->m_hasValue = false;
    const TypeInfo info = typeInfo(type);
    if (info.kind == Kind::Unsupported)
        return TRUE;
    if (info.kind == Kind::Empty && !(type & VT_VECTOR)) {
        e->m_hasValue = true;
        return TRUE;
    }
    if (!value)
        return TRUE;
    const char* p = static_cast<const char*>(value);
    if (type & VT_VECTOR) {
        e->m_block = QByteArray(p, measureBlock(p, type));
    } else if (info.kind == Kind::Fixed) {
        e->m_block = QByteArray(p, info.size);
    } else if (type == VT_LPSTR) {
        // A plain string arrives without a count, so the block is built here: "abc" is stored as
        // count 4 and four bytes. The other counted byte types bring their count along.
        const size_t n = std::strlen(p) + 1;
        put32(e->m_block, DWORD(n));
        e->m_block.append(p, qsizetype(n));
    } else if (info.kind == Kind::Bytes) {
        e->m_block = QByteArray(p, measureBlock(p, type));
    } else {
        putWide(e->m_block, QString::fromUtf16(static_cast<const char16_t*>(value)));
    }
    e->m_hasValue = true;
    return TRUE;
}

// The pointer leads into the stored block and ends with the next Set of this id. Strings and VT_CF
// skip the leading count. A blob's pointer stays on the count while the size covers the data
// alone: for 5 data bytes the size is 5 and they begin at offset 4. Vectors and fixed values come
// back as the whole block.
const void* CPropertySetSection::Get(DWORD id, DWORD* size) const
{
    if (size)
        *size = 0;
    const CPropertySetEntry* e = find(id);
    if (!e || !e->m_hasValue)
        return nullptr;
    const QByteArray& b = e->m_block;
    const TypeInfo info = typeInfo(e->m_type);
    const DWORD base = e->m_type & VT_TYPEMASK;
    DWORD n = DWORD(b.size());
    const char* p = b.constData();
    if (!(e->m_type & VT_VECTOR) && b.size() >= 4) {
        const DWORD count = get32(p);
        if (info.kind == Kind::Wide || info.kind == Kind::Converted) {
            p += 4;
            n = count * 2;
        } else if (base == VT_LPSTR || base == VT_CF) {
            p += 4;
            n = count;
        } else if (info.kind == Kind::Bytes) {
            n = count;
        }
    }
    if (size)
        *size = n;
    return p;
}

BOOL CPropertySetSection::SetName(DWORD id, const QString& name)
{
    const QString key = name.toLower();
    if (m_names.contains(key))
        return FALSE;
    m_names.insert(key, id);
    return TRUE;
}

DWORD CPropertySetSection::GetIDFromName(const QString& name) const
{
    return m_names.value(name.toLower(), 0);
}

void CPropertySetSection::writeDictionary(QByteArray& out) const
{
    // One more than the names, because the section's own name goes first under id 0, where
    // readDictionary looks for it.
    put32(out, DWORD(1 + m_names.size()));
    auto entry = [&](DWORD id, const QString& name) {
        const QByteArray ansi = QStringToAnsi(name).left(254); // 255 bytes with the zero at most
        put32(out, id);
        put32(out, DWORD(ansi.size() + 1));
        out.append(ansi);
        out.append('\0');
    };
    entry(0, m_name);
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        entry(it.value(), it.key());
}

bool CPropertySetSection::readDictionary(const QByteArray& stream, qint64 at, qint64& budget)
{
    Cursor in(stream, at);
    DWORD count = 0;
    if (!in.u32(count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0, length = 0;
        QByteArray bytes;
        // The limit of 255 agrees with what writeDictionary produces. Names read before a bad
        // entry stay in the map.
        if (!in.u32(id) || !in.u32(length) || length > 255 || !in.bytes(length, bytes))
            return false;
        budget -= 8 + qint64(length);
        if (budget < 0)
            return false;
        const qsizetype nul = bytes.indexOf('\0');
        const QString name = AnsiToQString(nul < 0 ? bytes : bytes.left(nul));
        if (i == 0 && id == 0)
            m_name = name;
        else
            SetName(id, name);
    }
    return true;
}

bool CPropertySetSection::WriteTo(QByteArray& out)
{
    // Id 0 stands for the dictionary and needs a table entry. ReadFrom does not store it as a
    // property, so a section that was read gets it back here.
    if (!find(0))
        Set(0, nullptr, VT_EMPTY);
    // Offsets in the table count from this point, as other sections may already be in out. With
    // two properties the first value lies at 8 + 2 * 8 = 24.
    const qsizetype start = out.size();
    const DWORD count = DWORD(m_properties.size());
    put32(out, 0);
    put32(out, count);
    const qsizetype table = out.size();
    out.append(QByteArray(qsizetype(count) * 8, '\0'));
    for (DWORD i = 0; i < count; ++i) {
        const CPropertySetEntry& e = *m_properties[i];
        const DWORD offset = DWORD(out.size() - start);
        if (e.m_id == 0) {
            writeDictionary(out);
        } else {
            if (typeInfo(e.m_type).kind == Kind::Unsupported || !e.m_hasValue)
                return false;
            put32(out, e.m_type);
            const qsizetype data = out.size();
            if (!writeData(e.m_block, e.m_type, out))
                return false;
            // Pads the data to a multiple of four: 5 bytes get 3 more, and the outer remainder
            // makes 8 bytes get none.
            out.append(QByteArray((4 - (out.size() - data) % 4) % 4, '\0'));
        }
        set32(out, table + 8 * i, e.m_id);
        set32(out, table + 8 * i + 4, offset);
    }
    // The size and count members change here and in ReadFrom, not in Set.
    m_size = DWORD(out.size() - start);
    m_count = count;
    set32(out, start, m_size);
    return true;
}

bool CPropertySetSection::ReadFrom(const QByteArray& stream, qint64 start, qint64& budget)
{
    m_properties.clear();
    Cursor head(stream, start);
    budget -= 8;
    if (budget < 0 || !head.u32(m_size) || !head.u32(m_count))
        return false;
    for (DWORD i = 0; i < m_count; ++i) {
        DWORD id = 0, offset = 0;
        budget -= 8;
        if (budget < 0 || !head.u32(id) || !head.u32(offset))
            return false;
        if (id == 0) {
            // The result can be ignored: names read so far are kept, and a budget driven below
            // zero stops the next table entry.
            readDictionary(stream, start + offset, budget);
            continue;
        }
        auto e = std::make_unique<CPropertySetEntry>(id, VT_EMPTY);
        Cursor in(stream, start + offset);
        QByteArray mem;
        // A value that cannot be read still leaves an entry with its id, but without a value.
        if (in.u32(e->m_type) && typeInfo(e->m_type).kind != Kind::Unsupported && readData(in, e->m_type, mem)) {
            // Charges the type word and the data taken, which makes 8 bytes for a VT_I4.
            budget -= in.pos() - (start + offset);
            if (budget < 0)
                return false;
            e->m_block = mem;
            e->m_hasValue = true;
        }
        m_properties.push_back(std::move(e));
    }
    return true;
}

// ------------------------------------------------------------------------ set

CPropertySet2::CPropertySet2() : m_osVersion(PlatformOSVersion()) {}
CPropertySet2::~CPropertySet2() = default;

// A release such as "6.8.0" gives 0x00020806. If uname fails, both numbers stay 0 and the result
// is 0x00020000.
DWORD CPropertySet2::PlatformOSVersion()
{
    unsigned major = 0, minor = 0;
    struct utsname u {};
    if (uname(&u) == 0)
        std::sscanf(u.release, "%u.%u", &major, &minor);
    return (DWORD(2) << 16) | ((minor & 0xFF) << 8) | (major & 0xFF);
}

// Looking for the section first keeps a format identifier from being added twice. The pointer
// survives later additions, since the vector holds unique_ptrs, but not a Read.
CPropertySetSection* CPropertySet2::AddSection(REFGUID fmtid)
{
    if (CPropertySetSection* s = GetSection(fmtid))
        return s;
    m_sections.push_back(std::make_unique<CPropertySetSection>(fmtid));
    return m_sections.back().get();
}

CPropertySetSection* CPropertySet2::GetSection(REFGUID fmtid) const
{
    for (const auto& s : m_sections)
        if (s->GetFormatID() == fmtid)
            return s.get();
    return nullptr;
}

bool CPropertySet2::Write(QByteArray& out)
{
    // Starting from an empty buffer makes out.size() the offset from the start of the stream. The
    // header takes 28 bytes, so a single section starts at 28 + 20 = 48.
    out.clear();
    out.append(char(m_byteOrder & 0xFF)).append(char(m_byteOrder >> 8));
    out.append(char(m_format & 0xFF)).append(char(m_format >> 8));
    put32(out, m_osVersion);
    out.append(GuidToBytes(m_clsid));
    put32(out, DWORD(m_sections.size()));
    const qsizetype table = out.size();
    out.append(QByteArray(qsizetype(m_sections.size()) * 20, '\0'));
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const DWORD offset = DWORD(out.size());
        if (!m_sections[i]->WriteTo(out))
            return false;
        const QByteArray fmtid = GuidToBytes(m_sections[i]->GetFormatID());
        // out.data() is fetched after WriteTo, whose appends may have moved the buffer. For the
        // same reason table is an index and not a pointer.
        std::memcpy(out.data() + table + 20 * i, fmtid.constData(), 16);
        set32(out, table + 20 * qsizetype(i) + 16, offset);
    }
    return true;
}

bool CPropertySet2::Read(const QByteArray& stream)
{
    m_sections.clear();
    if (stream.size() < 28)
        return false;
    const char* p = stream.constData();
    m_byteOrder = WORD(uint8_t(p[0]) | uint8_t(p[1]) << 8);
    m_format = WORD(uint8_t(p[2]) | uint8_t(p[3]) << 8);
    m_osVersion = get32(p + 4);
    Cursor in(stream, 8);
    qint64 budget = stream.size();
    DWORD count = 0;
    if (!in.guid(m_clsid) || !in.u32(count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        GUID fmtid = GUID_NULL;
        DWORD offset = 0;
        if (!in.guid(fmtid) || !in.u32(offset))
            return false;
        auto section = std::make_unique<CPropertySetSection>(fmtid);
        section->ReadFrom(stream, offset, budget);
        m_sections.push_back(std::move(section));
    }
    return true;
}

BOOL CPropertySet2::WriteToStream(IStream* stream)
{
    // The bytes are complete before the stream is touched, so a set that cannot be serialized
    // leaves it unchanged. SetSize comes last and removes the tail of longer earlier content.
    QByteArray bytes;
    if (!stream || !Write(bytes))
        return FALSE;
    ULONG written = 0;
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))
        || FAILED(stream->Write(bytes.constData(), ULONG(bytes.size()), &written)) || written != ULONG(bytes.size()))
        return FALSE;
    return SUCCEEDED(stream->SetSize(ULONGLONG(bytes.size())));
}

BOOL CPropertySet2::ReadFromStream(IStream* stream)
{
    STATSTG st;
    if (!stream || FAILED(stream->Stat(&st, STATFLAG_NONAME)) || st.cbSize > 0x7FFF0000u)
        return FALSE;
    QByteArray bytes(qsizetype(st.cbSize), '\0');
    ULONG read = 0;
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))
        || FAILED(stream->Read(bytes.data(), ULONG(bytes.size()), &read)))
        return FALSE;
    // Fewer bytes than announced may arrive. Cutting the buffer keeps the zero filling from being
    // parsed as data.
    bytes.truncate(read);
    return Read(bytes) ? TRUE : FALSE;
}
