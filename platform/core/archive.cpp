/*
 * Reads and writes a little-endian binary stream of numbers, strings, counts, automation values
 * and whole object graphs over a QIODevice. Typed operators pass through one pair of byte-order
 * helpers to Read and Write, which check the archive's direction, and failures surface as
 * CArchiveException. Objects are stored by index: storing maps the addresses of classes and
 * objects to numbers, while loading rebuilds the same numbering in a list. Both sides must
 * therefore register classes and objects in the same order, before an object's contents are
 * processed, or later references point at the wrong entry.
 */
#include "platform/core/archive.h"

#include "platform/core/ansi.h"
#include "platform/core/olevariant.h"

#include <QIODevice>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Tags that open an object or class record. A 16-bit tag with the top bit clear is an object
// index, with it set a class index; 0x7FFF announces a 32-bit tag, whose class bit is the top one
// of 32.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
constexpr int kMaxClassName = 63;
// Bounds the recursion readObject and Serialize go through together, so damaged data cannot
// exhaust the stack.
constexpr int kMaxNesting = 256;
constexpr qint64 kChunk = 1 << 20;

// Causes without a case of their own, genericException among them, get the text about damaged
// data; callers add the specifics as detail.
const char* causeText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return "no error";
    case CArchiveException::readOnly: return "the archive is loading and cannot be written";
    case CArchiveException::endOfFile: return "the data ends before the record is complete";
    case CArchiveException::writeOnly: return "the archive is storing and cannot be read";
    case CArchiveException::badIndex: return "a reference or count in the data is out of range";
    case CArchiveException::badClass: return "the data names a class that is not expected here";
    case CArchiveException::badSchema: return "the data holds a class version that this program cannot read";
    case CArchiveException::bufferFull: return "the data could not be written";
    default: return "the data is damaged";
    }
}
} // namespace

CArchiveException::CArchiveException(int cause, const QString& detail) : m_cause(cause), m_strDetail(detail)
{
    // Built in the body because ErrorMessage reads both the cause and the detail, which must be
    // set first.
    m_what = ErrorMessage().toStdString();
}

// With a detail the result reads like "the data is damaged (read error)"; without one the brackets
// are left out.
QString CArchiveException::ErrorMessage() const
{
    QString text = QString::fromLatin1(causeText(m_cause));
    if (!m_strDetail.isEmpty())
        text += QStringLiteral(" (") + m_strDetail + u')';
    return text;
}

CArchive::CArchive(QIODevice* device, Mode mode) : m_device(device), m_mode(mode)
{
    m_loadMap.append(nullptr); // index 0 is the null object
    // The two lists run in parallel: this flag tells whether the untyped pointer at the same index
    // is a class or an object. Append to both or the casts in the readers go wrong.
    m_loadIsClass.append(false);
}

CArchive::~CArchive() = default;

// The cause describes the archive and not the failed call: reading from a storing archive reports
// writeOnly, and writing to a loading one reports readOnly.
void CArchive::RequireLoading() const
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly);
}

qint64 CArchive::GetPosition() const
{
    return m_device ? m_device->pos() : 0;
}

// Moves the device alone. The object and class maps keep their entries, so indexes go on from
// where they were after a jump.
void CArchive::SetPosition(qint64 pos)
{
    if (!m_device || m_device->isSequential() || pos < 0 || !m_device->seek(pos))
        throw CArchiveException(CArchiveException::genericException, QStringLiteral("cannot move in the data"));
}

// On a sequential device this is what has arrived so far and not the full rest, which is why
// readBytes and ReadCount skip their size checks there. A position past the end gives 0.
qint64 CArchive::BytesRemaining() const
{
    if (!m_device || IsStoring())
        return 0;
    if (m_device->isSequential())
        return m_device->bytesAvailable();
    return std::max<qint64>(0, m_device->size() - m_device->pos());
}

// May return fewer bytes than asked for at the end of the data; use EnsureRead where a short
// result is an error. A missing device fails like a read error, unless n is 0.
UINT CArchive::Read(void* buffer, UINT n)
{
    RequireLoading();
    if (n == 0)
        return 0;
    const qint64 got = m_device ? m_device->read(static_cast<char*>(buffer), n) : -1;
    if (got < 0)
        throw CArchiveException(CArchiveException::genericException, QStringLiteral("read error"));
    return static_cast<UINT>(got);
}

void CArchive::EnsureRead(void* buffer, UINT n)
{
    if (Read(buffer, n) != n)
        throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT n)
{
    RequireStoring();
    if (n == 0)
        return;
    // A partial write counts as failure too, and the bytes that did go out are not taken back.
    if (!m_device || m_device->write(static_cast<const char*>(buffer), n) != static_cast<qint64>(n))
        throw CArchiveException(CArchiveException::bufferFull);
}

// The stream is little-endian on every host: DWORD 0x00011170 goes out as 70 11 01 00. The value
// is copied to a byte buffer first, so reversing it on a big-endian host leaves the caller's value
// alone.
template <typename T>
CArchive& CArchive::writeLE(T v)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    Write(bytes, sizeof(T));
    return *this;
}

// The target is assigned after the full width has arrived, so a throw leaves v as it was.
template <typename T>
CArchive& CArchive::readLE(T& v)
{
    unsigned char bytes[sizeof(T)];
    EnsureRead(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&v, bytes, sizeof(T));
    return *this;
}

// The argument's type alone decides how many bytes are stored, so the casts at call sites such as
// BYTE(n) or WORD(n) are part of the format. Changing one changes the layout.
CArchive& CArchive::operator<<(BYTE v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(char v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(SHORT v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(WORD v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(LONG v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(DWORD v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(LONGLONG v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(ULONGLONG v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(float v)
{
    return writeLE(v);
}
CArchive& CArchive::operator<<(double v)
{
    return writeLE(v);
}
// Nothing in the stream records a number's type, so the variable read into must have the width
// that was written, or everything after it shifts.
CArchive& CArchive::operator>>(BYTE& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(char& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(SHORT& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(WORD& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(LONG& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(DWORD& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(LONGLONG& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(ULONGLONG& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(float& v)
{
    return readLE(v);
}
CArchive& CArchive::operator>>(double& v)
{
    return readLE(v);
}

// ---- strings, counts, byte arrays

namespace {
// Reads n bytes without trusting n: the buffer grows only as data actually arrives.
QByteArray readBytes(CArchive& ar, std::uint64_t n)
{
    const qint64 remaining = ar.BytesRemaining();
    QIODevice* device = ar.GetFile();
    // Where the size is known, an impossible length is refused before any memory is taken.
    if (device && !device->isSequential() && n > static_cast<std::uint64_t>(remaining))
        throw CArchiveException(CArchiveException::endOfFile);
    QByteArray out;
    while (static_cast<std::uint64_t>(out.size()) < n) {
        // Takes at most 1 MiB per round, so a false length on a sequential device costs one extra
        // chunk at most before EnsureRead throws.
        const qint64 part = static_cast<qint64>(std::min<std::uint64_t>(n - out.size(), kChunk));
        const qsizetype at = out.size();
        out.resize(at + part);
        ar.EnsureRead(out.data() + at, static_cast<UINT>(part));
    }
    return out;
}

// Lengths below 255 take one byte; 300 becomes FF 2C 01. The two-byte form stops short of 0xFFFE
// because FF followed by that word is the mark of a wide string, so a length of 0xFFFE already
// takes the four-byte form.
void writeStringLength(CArchive& ar, std::uint64_t n)
{
    if (n < 0xFF) {
        ar << BYTE(n);
    } else if (n < 0xFFFE) {
        ar << BYTE(0xFF) << WORD(n);
    } else {
        ar << BYTE(0xFF) << WORD(0xFFFF) << DWORD(n);
    }
}
} // namespace

CArchive& CArchive::operator<<(const QString& s)
{
    // The wide form: tag FF FE FF, then the length in characters.
    *this << BYTE(0xFF) << WORD(0xFFFE);
    // Counts UTF-16 units, so a character outside the basic plane counts as two and the byte size
    // is always twice this number. "Hi" is stored as FF FE FF 02 48 00 69 00.
    writeStringLength(*this, static_cast<std::uint64_t>(s.size()));
    QByteArray bytes(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    if constexpr (std::endian::native == std::endian::big)
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    Write(bytes.constData(), static_cast<UINT>(bytes.size()));
    return *this;
}

// The length is taken after conversion, in bytes. No mark is written, since operator>> recognises
// this form by the absence of the wide one; characters outside the code page come back as '?'.
void CArchive::WriteAnsiString(const QString& s)
{
    const QByteArray bytes = QStringToAnsi(s);
    writeStringLength(*this, static_cast<std::uint64_t>(bytes.size()));
    Write(bytes.constData(), static_cast<UINT>(bytes.size()));
}

// Accepts both string forms. A first byte below FF is an ANSI length; FF leads to a word that is
// either a longer length or the wide mark, after which the length encoding starts afresh. For FF
// FE FF 02 the word is 0xFFFE, wide is set and the next byte gives length 2.
CArchive& CArchive::operator>>(QString& s)
{
    bool wide = false;
    std::uint64_t length = 0;
    BYTE b;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
                w = 0;
            } else {
                *this >> w;
            }
        }
        // Skipped when a wide string had a one-byte length, which is already in place. Otherwise w
        // holds a length or, as 0xFFFF, the step up to 32 bits, and from there 0xFFFFFFFF steps up
        // to 64.
        if (!(wide && b < 0xFF)) {
            if (w < 0xFFFF) {
                length = w;
            } else {
                DWORD d;
                *this >> d;
                if (d < 0xFFFFFFFFu) {
                    length = d;
                } else {
                    ULONGLONG q;
                    *this >> q;
                    length = q;
                }
            }
        }
    }
    // Checked before the doubling below, so length * 2 cannot overflow 64 bits.
    if (length > (std::uint64_t(1) << 40))
        throw CArchiveException(CArchiveException::endOfFile);
    QByteArray bytes = readBytes(*this, wide ? length * 2 : length);
    if (wide) {
        if constexpr (std::endian::native == std::endian::big)
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        s = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    } else {
        s = AnsiToQString(bytes);
    }
    return *this;
}

// Counts have their own encoding, unlike string lengths: 5 is stored as 05 00, and 70000 as FF FF
// 70 11 01 00. A count of exactly 0xFFFF takes the long form because that word is the escape.
void CArchive::WriteCount(DWORD count)
{
    if (count < 0xFFFF) {
        *this << WORD(count);
    } else {
        *this << WORD(0xFFFF) << count;
    }
}

// The caller passes the least number of bytes one element can occupy. With 100 bytes left and a
// minimum of 8, a count of 12 passes and 13 is refused, so callers can reserve memory by the
// result. A minimum of 0, or a sequential device, turns this check off.
DWORD CArchive::ReadCount(UINT minBytesPerElement)
{
    WORD w;
    *this >> w;
    std::uint64_t count = w;
    if (w == 0xFFFF) {
        DWORD d;
        *this >> d;
        count = d;
        if (d == 0xFFFFFFFFu) {
            ULONGLONG q;
            *this >> q;
            count = q;
        }
    }
    // Every element takes input; a count the rest of the input cannot hold is damage.
    if (m_device && !m_device->isSequential() && minBytesPerElement > 0
        && count > static_cast<std::uint64_t>(BytesRemaining()) / minBytesPerElement)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("count %1").arg(count));
    // Keeps the cast below from cutting off a 64-bit count, and applies even where the check
    // against the input does not.
    if (count > 0xFFFFFFFEu)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("count %1").arg(count));
    return static_cast<DWORD>(count);
}

void CArchive::WriteByteArray(const QByteArray& bytes)
{
    WriteCount(static_cast<DWORD>(bytes.size()));
    Write(bytes.constData(), static_cast<UINT>(bytes.size()));
}

QByteArray CArchive::ReadByteArray()
{
    // An element is one byte, so the count is compared directly with what is left.
    const DWORD count = ReadCount(1);
    return readBytes(*this, count);
}

// ---- automation values, dates, money

CArchive& CArchive::operator<<(const VARIANT& v)
{
    // Writes the type word, then a payload whose size follows from the type; empty and null have
    // none. A type added here needs the same case in the reader, which has no way to skip an
    // unknown payload.
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return *this << WORD(v.vt);
    case VT_BOOL:
    // The boolean shares its storage with iVal, so true goes out as FF FF.
    case VT_I2: return *this << WORD(v.vt) << WORD(v.iVal);
    case VT_I4:
    case VT_ERROR: return *this << WORD(v.vt) << LONG(v.lVal);
    case VT_R4: return *this << WORD(v.vt) << v.fltVal;
    case VT_R8: return *this << WORD(v.vt) << v.dblVal;
    case VT_DATE: return *this << WORD(v.vt) << v.date;
    // The low half comes first here, while COleCurrency stores the high half first; the two
    // layouts are not interchangeable.
    case VT_CY: return *this << WORD(v.vt) << DWORD(v.cyVal.Lo) << LONG(v.cyVal.Hi);
    case VT_UI1: return *this << WORD(v.vt) << v.bVal;
    case VT_BSTR: {
        // The length is in bytes, not characters, and a null string is written as length 0.
        const DWORD bytes = SysStringByteLen(v.bstrVal);
        *this << WORD(v.vt) << bytes;
        if (bytes) {
            QByteArray data(reinterpret_cast<const char*>(v.bstrVal), bytes);
            if constexpr (std::endian::native == std::endian::big)
                for (qsizetype i = 0; i + 1 < data.size(); i += 2)
                    std::swap(data[i], data[i + 1]);
            Write(data.constData(), bytes);
        }
        return *this;
    }
    default:
        throw CArchiveException(CArchiveException::genericException,
                                QStringLiteral("value of type %1 cannot be stored").arg(v.vt));
    }
}

// Builds the value in a local VARIANT and hands it over at the end, so a read that throws leaves
// the target unchanged.
CArchive& CArchive::operator>>(COleVariant& value)
{
    WORD vt;
    *this >> vt;
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_BOOL:
    case VT_I2: {
        WORD w;
        *this >> w;
        v.iVal = static_cast<SHORT>(w);
        // Any non-zero word is normalised to VARIANT_TRUE, so a stored 1 does not survive as 1.
        if (vt == VT_BOOL)
            v.boolVal = w ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_I4:
    case VT_ERROR: *this >> v.lVal; break;
    case VT_R4: *this >> v.fltVal; break;
    case VT_R8: *this >> v.dblVal; break;
    case VT_DATE: *this >> v.date; break;
    case VT_CY: {
        DWORD lo;
        LONG hi;
        *this >> lo >> hi;
        v.cyVal.Lo = lo;
        v.cyVal.Hi = hi;
        break;
    }
    case VT_UI1: *this >> v.bVal; break;
    case VT_BSTR: {
        DWORD bytes;
        *this >> bytes;
        // Length 0 gives a null string pointer, so null and empty strings are the same after a
        // round trip.
        v.bstrVal = nullptr;
        if (bytes) {
            QByteArray data = readBytes(*this, bytes);
            if constexpr (std::endian::native == std::endian::big)
                for (qsizetype i = 0; i + 1 < data.size(); i += 2)
                    std::swap(data[i], data[i + 1]);
            // Allocated by byte length, so an odd number of bytes is kept as stored. The
            // allocation is the last step that can fail before the hand-over.
            v.bstrVal = SysAllocStringByteLen(data.constData(), bytes);
            if (!v.bstrVal)
                throw CArchiveException(CArchiveException::genericException, QStringLiteral("out of memory"));
        }
        break;
    }
    default:
        throw CArchiveException(CArchiveException::genericException,
                                QStringLiteral("value of type %1 cannot be read").arg(vt));
    }
    value.Attach(v);
    return *this;
}

namespace {
// Each caller passes its own class's invalid state: a stored 7 becomes that state, while 0 to 2
// are cast as they are.
template <typename Status>
Status statusFrom(LONG stored, Status invalidStatus)
{
    // Only the known states are taken; anything else counts as invalid.
    return (stored >= 0 && stored <= 2) ? static_cast<Status>(stored) : invalidStatus;
}
} // namespace

CArchive& CArchive::operator<<(const COleDateTime& v)
{
    return *this << LONG(v.m_status) << v.m_dt;
}

CArchive& CArchive::operator>>(COleDateTime& v)
{
    // The status goes through a LONG because the stored number has to be checked before it becomes
    // an enum value.
    LONG status;
    *this >> status >> v.m_dt;
    v.m_status = statusFrom(status, COleDateTime::invalid);
    return *this;
}

CArchive& CArchive::operator<<(const COleDateTimeSpan& v)
{
    return *this << LONG(v.m_status) << v.m_span;
}

CArchive& CArchive::operator>>(COleDateTimeSpan& v)
{
    LONG status;
    *this >> status >> v.m_span;
    v.m_status = statusFrom(status, COleDateTimeSpan::invalid);
    return *this;
}

CArchive& CArchive::operator<<(const COleCurrency& v)
{
    return *this << LONG(v.m_status) << LONG(v.m_cur.Hi) << DWORD(v.m_cur.Lo);
}

CArchive& CArchive::operator>>(COleCurrency& v)
{
    // All three parts are read into locals first, so data that ends midway leaves v untouched.
    LONG status, hi;
    DWORD lo;
    *this >> status >> hi >> lo;
    v.m_cur.Hi = hi;
    v.m_cur.Lo = lo;
    v.m_status = statusFrom(status, COleCurrency::invalid);
    return *this;
}

// ---- objects and classes

void CArchive::writeTag(DWORD index, bool classRef)
{
    // Class 1 is written as 0x8001 and object 2 as 0x0002. Index 0x7FFF must go the long way: as
    // an object it would equal the marker for a 32-bit tag, and as a class it would become 0xFFFF,
    // the new-class tag.
    if (index < kBigObjectTag) {
        *this << WORD(classRef ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << DWORD(classRef ? (kBigClassTag | index) : index);
    }
}

// The first use of a class writes the new-class tag, schema, name length and name; later uses
// write its index alone.
void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    RequireStoring();
    if (!pClassRef || pClassRef->m_wSchema == 0xFFFF)
        throw CArchiveException(CArchiveException::badClass, QStringLiteral("class is not serialisable"));
    auto it = m_storeMap.constFind(pClassRef);
    if (it != m_storeMap.constEnd()) {
        writeTag(it.value(), true);
        return;
    }
    const QByteArray name(pClassRef->m_lpszClassName);
    if (name.size() > kMaxClassName)
        throw CArchiveException(CArchiveException::badClass, QString::fromLatin1(name));
    *this << kNewClassTag << WORD(pClassRef->m_wSchema & 0xFFFF) << WORD(name.size());
    Write(name.constData(), static_cast<UINT>(name.size()));
    // Classes and objects share one numbering. The 1 is added because the loading list keeps null
    // at index 0, which this map does not hold. In a fresh archive the first object gives its
    // class index 1 and itself 2; a second object of that class writes 0x8001 and becomes 3.
    const DWORD index = static_cast<DWORD>(m_storeMap.size()) + 1;
    if (index > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex);
    m_storeMap.insert(pClassRef, index);
}

// Writes null as tag 0, a known object as its index, and a new one as class plus contents. Objects
// are recognised by address, so they must stay alive while the archive is storing: another object
// placed at a freed address would be written as a reference to the old one.
void CArchive::WriteObject(const CObject* pOb)
{
    RequireStoring();
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.constFind(pOb);
    if (it != m_storeMap.constEnd()) {
        writeTag(it.value(), false);
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    const DWORD index = static_cast<DWORD>(m_storeMap.size()) + 1;
    if (index > kMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex);
    // Registered before Serialize, so an object that its own contents point back to is written as
    // a reference instead of recursing without end.
    m_storeMap.insert(pOb, index);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

DWORD CArchive::readObjectTag(WORD wTag)
{
    if (wTag == kBigObjectTag) {
        DWORD tag;
        *this >> tag;
        return tag;
    }
    // Widens a short tag by moving its class bit from bit 15 to bit 31: 0x8001 becomes 0x80000001,
    // and 0x0002 stays 2. The new-class tag 0xFFFF becomes 0x80007FFF, which looks like a
    // reference to class 0x7FFF, so readClassAfterTag needs the original word as well.
    return (DWORD(wTag & kClassTag) << 16) | DWORD(wTag & ~kClassTag);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema)
{
    RequireLoading();
    WORD wTag;
    *this >> wTag;
    const DWORD tag = readObjectTag(wTag);
    if (!(tag & kBigClassTag))
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("object where a class was expected"));
    return readClassAfterTag(wTag, tag, pClassRefRequested, pSchema);
}

const CRuntimeClass* CArchive::readClassAfterTag(WORD wTag, DWORD tag, const CRuntimeClass* pClassRefRequested,
                                                 UINT* pSchema)
{
    const CRuntimeClass* pClass = nullptr;
    UINT schema = 0;
    if (wTag == kNewClassTag) {
        WORD storedSchema, length;
        *this >> storedSchema >> length;
        if (length == 0 || length > kMaxClassName)
            throw CArchiveException(CArchiveException::badClass, QStringLiteral("class name of %1 bytes").arg(length));
        // One byte longer than the longest name and zero-filled, so the name is terminated at any
        // accepted length.
        char name[kMaxClassName + 1] = {};
        EnsureRead(name, length);
        // A zero inside the name would make it match a shorter registered name.
        if (std::strlen(name) != length)
            throw CArchiveException(CArchiveException::badClass, QStringLiteral("class name with a zero byte"));
        pClass = CRuntimeClass::FromName(name);
        // A class without a create function is refused here, before it gets an index.
        if (!pClass || !pClass->m_pfnCreateObject)
            throw CArchiveException(CArchiveException::badClass, QString::fromLatin1(name, length));
        const bool versionable = (pClass->m_wSchema & VERSIONABLE_SCHEMA) != 0;
        // Without the versionable flag the stored schema must match exactly; with it any stored
        // schema passes, and Serialize has to tell them apart through GetObjectSchema.
        if (!versionable && storedSchema != (pClass->m_wSchema & 0xFFFF))
            throw CArchiveException(CArchiveException::badSchema,
                                    QStringLiteral("%1 schema %2").arg(QString::fromLatin1(name)).arg(storedSchema));
        schema = storedSchema;
        // The size is the index the new entry will get, so this is the same limit as on the
        // storing side.
        if (static_cast<DWORD>(m_loadMap.size()) > kMaxMapCount)
            throw CArchiveException(CArchiveException::badIndex);
        m_loadMap.append(pClass);
        m_loadIsClass.append(true);
    } else {
        const DWORD index = tag & ~kBigClassTag;
        // The flag check must come before the cast: an index that belongs to an object would
        // otherwise be used as a class.
        if (index == 0 || index >= static_cast<DWORD>(m_loadMap.size()) || !m_loadIsClass[index] || !m_loadMap[index])
            throw CArchiveException(CArchiveException::badIndex, QStringLiteral("class reference %1").arg(index));
        pClass = static_cast<const CRuntimeClass*>(m_loadMap[index]);
        schema = pClass->m_wSchema & 0xFFFF;
    }
    // Accepts the requested class or one derived from it; a null request accepts any class.
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        throw CArchiveException(CArchiveException::badClass, QString::fromLatin1(pClass->m_lpszClassName));
    if (pSchema)
        *pSchema = schema;
    return pClass;
}

// May return the same pointer more than once when the data refers back to an object, so the
// results cannot simply be deleted one by one.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    return readObject(pClassRefRequested, true);
}

// Refuses references, so a non-null result is an object created by this call. Null is still
// possible.
CObject* CArchive::ReadNewObject(const CRuntimeClass* pClassRefRequested)
{
    return readObject(pClassRefRequested, false);
}

// Resolves a reference, or creates an object, registers it and lets it load itself. The list keeps
// plain pointers to what was returned, so an object must not be deleted while later data may still
// refer to it.
CObject* CArchive::readObject(const CRuntimeClass* pClassRefRequested, bool allowReference)
{
    RequireLoading();
    WORD wTag;
    *this >> wTag;
    const DWORD tag = readObjectTag(wTag);
    if (!(tag & kBigClassTag)) {
        // A reference to an object already read, or null.
        if (tag == 0)
            return nullptr;
        if (!allowReference)
            throw CArchiveException(CArchiveException::badIndex,
                                    QStringLiteral("second reference to object %1").arg(tag));
        if (tag >= static_cast<DWORD>(m_loadMap.size()) || m_loadIsClass[tag] || !m_loadMap[tag])
            throw CArchiveException(CArchiveException::badIndex, QStringLiteral("object reference %1").arg(tag));
        auto* pOb = static_cast<CObject*>(const_cast<void*>(m_loadMap[tag]));
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            throw CArchiveException(CArchiveException::badClass,
                                    QString::fromLatin1(pOb->GetRuntimeClass()->m_lpszClassName));
        return pOb;
    }
    UINT schema = 0;
    const CRuntimeClass* pClass = readClassAfterTag(wTag, tag, pClassRefRequested, &schema);
    if (m_depth >= kMaxNesting)
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("objects nested too deeply"));
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        throw CArchiveException(CArchiveException::badClass, QString::fromLatin1(pClass->m_lpszClassName));
    // The object is in no list yet and no caller has it, so it has to be deleted here.
    if (static_cast<DWORD>(m_loadMap.size()) > kMaxMapCount) {
        delete pOb;
        throw CArchiveException(CArchiveException::badIndex);
    }
    const qsizetype slot = m_loadMap.size();
    // Takes its index before Serialize, as WriteObject does. Nested objects then get the following
    // numbers, and contents may refer back to this still incomplete object.
    m_loadMap.append(pOb);
    m_loadIsClass.append(false);
    // Serialize may read nested objects, which set their own schema. Restoring the outer value
    // afterwards lets the outer object ask for its schema even after reading a member object.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    ++m_depth;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        --m_depth;
        m_nObjectSchema = savedSchema;
        // The half-read object is nobody's yet; later references to it are refused.
        m_loadMap[slot] = nullptr;
        delete pOb;
        throw;
    }
    --m_depth;
    m_nObjectSchema = savedSchema;
    return pOb;
}

// Meant for Serialize while loading, as readObject sets the value just before that call. A second
// call gives 0xFFFFFFFF, so keep the first result if it is needed again.
UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = 0xFFFFFFFFu; // read once, as the class library does
    return schema;
}
