#pragma once
// An OLE property set held in memory and kept in the serialized property-set
// format of structured storage: a header, a table of sections by format
// identifier, and per section a table of typed values and a dictionary of names.

#include "platform/core/guid.h"
#include "platform/core/hresult.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

struct IStream;

// One property: its id, its type code (VT_VECTOR marks a vector) and its value
// block in the in-memory form (wide text for the converted string types).
class CPropertySetEntry {
public:
    CPropertySetEntry(DWORD id, DWORD type) : m_id(id), m_type(type) {}
    DWORD GetID() const { return m_id; }
    DWORD GetType() const { return m_type; }
    bool HasValue() const { return m_hasValue; }
    const QByteArray& Block() const { return m_block; }

private:
    friend class CPropertySetSection;
    DWORD m_id;
    DWORD m_type;
    bool m_hasValue = false;
    QByteArray m_block;
};

class CPropertySetSection {
public:
    explicit CPropertySetSection(REFGUID fmtid) : m_fmtid(fmtid) {}

    const GUID& GetFormatID() const { return m_fmtid; }
    const QString& GetSectionName() const { return m_name; }
    void SetSectionName(const QString& name) { m_name = name; }
    DWORD GetSize() const { return m_size; }
    DWORD GetCount() const { return m_count; }
    const std::vector<std::unique_ptr<CPropertySetEntry>>& Properties() const { return m_properties; }

    // Replaces or appends the property. `value` is, by type: a NUL-terminated
    // wide string (VT_BSTR, VT_LPWSTR, 66-69, 73, 74), a NUL-terminated ANSI
    // string (VT_LPSTR), a block in the in-memory form (the counted types and
    // vectors) or a pointer to the value (fixed sizes). Always nonzero; an
    // unsupported type leaves the property with that type and no value.
    BOOL Set(DWORD id, const void* value, DWORD type);
    // A pointer into the value and its size in bytes, or null when absent.
    const void* Get(DWORD id, DWORD* size = nullptr) const;
    // Adds a name (lower-cased) for an id; fails when the name is known already.
    BOOL SetName(DWORD id, const QString& name);
    DWORD GetIDFromName(const QString& name) const; // 0 when unknown

    // Appends the section's stream form at the end of `out`.
    bool WriteTo(QByteArray& out);
    // Reads a section that starts at `start` of `stream`; false when its size,
    // count or a property table entry cannot be read. `budget` counts down the
    // bytes the reading may take in all (tables, values, names): in a sound
    // stream nothing is read twice, so tables that point many times at the same
    // bytes run out of it instead of multiplying the work and memory.
    bool ReadFrom(const QByteArray& stream, qint64 start, qint64& budget);

private:
    CPropertySetEntry* find(DWORD id) const;
    void writeDictionary(QByteArray& out) const;
    bool readDictionary(const QByteArray& stream, qint64 at, qint64& budget);

    GUID m_fmtid;
    DWORD m_size = 0;
    DWORD m_count = 0;
    std::vector<std::unique_ptr<CPropertySetEntry>> m_properties;
    QMap<QString, DWORD> m_names;
    QString m_name;
};

class CPropertySet2 {
public:
    CPropertySet2();
    ~CPropertySet2();
    CPropertySet2(const CPropertySet2&) = delete;
    CPropertySet2& operator=(const CPropertySet2&) = delete;

    void SetFormatVersion(WORD format) { m_format = format; }
    void SetOSVersion(DWORD version) { m_osVersion = version; }
    void SetClassID(REFCLSID clsid) { m_clsid = clsid; }
    WORD GetFormatVersion() const { return m_format; }
    DWORD GetOSVersion() const { return m_osVersion; }
    const CLSID& GetClassID() const { return m_clsid; }

    CPropertySetSection* AddSection(REFGUID fmtid);
    CPropertySetSection* GetSection(REFGUID fmtid) const;
    size_t GetCount() const { return m_sections.size(); }

    // The whole set from the start of the stream, which is cut to its length.
    BOOL WriteToStream(IStream* stream);
    // Reads the set from the start of the stream. Fails only when the header or a
    // section table entry cannot be read; a damaged section keeps what was read.
    BOOL ReadFromStream(IStream* stream);

    // The byte forms underneath the two stream calls.
    bool Write(QByteArray& out);
    bool Read(const QByteArray& stream);

    // Low word: the running system's version (major in the low byte, minor in the
    // high byte); high word 2.
    static DWORD PlatformOSVersion();

private:
    WORD m_byteOrder = 0xFFFE;
    WORD m_format = 0;
    DWORD m_osVersion = 0;
    CLSID m_clsid = GUID_NULL;
    std::vector<std::unique_ptr<CPropertySetSection>> m_sections;
};
