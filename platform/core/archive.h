#pragma once
// The class library's archive format over a QIODevice, both directions, byte for byte:
// little-endian numbers, counts, strings (wide with the FF FE FF tag, or ANSI), byte
// arrays, automation values and objects with class tags. The reader never reads past
// its input and never allocates more than the input could hold; any damage raises a
// CArchiveException.

#include "platform/core/object.h"
#include "platform/core/variant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <exception>
#include <string>

class QIODevice;
class COleVariant;
class COleDateTime;
class COleDateTimeSpan;
class COleCurrency;

class CArchiveException : public std::exception {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2, // writing to a loading archive
        endOfFile = 3, // input ended early
        writeOnly = 4, // reading from a storing archive
        badIndex = 5, // object or class reference out of range, absurd count
        badClass = 6, // class name not registered, or not of the requested class
        badSchema = 7, // stored schema differs from the registered one
        bufferFull = 8, // the device refused to take the bytes
    };
    CArchiveException(int cause, const QString& detail = QString());
    const char* what() const noexcept override { return m_what.c_str(); }
    QString ErrorMessage() const;

    int m_cause;
    QString m_strDetail;

private:
    std::string m_what;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // The device must be open for the direction. The archive does not own it.
    CArchive(QIODevice* device, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    QIODevice* GetFile() const { return m_device; }

    // Position in the device (for formats that look ahead and step back).
    qint64 GetPosition() const;
    void SetPosition(qint64 pos);
    // Bytes left to read (0 when storing).
    qint64 BytesRemaining() const;

    // Raw bytes. Read returns the bytes actually read (fewer at the end of input);
    // EnsureRead raises endOfFile unless all n bytes are there.
    UINT Read(void* buffer, UINT n);
    void EnsureRead(void* buffer, UINT n);
    void Write(const void* buffer, UINT n);

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v);
    CArchive& operator<<(SHORT v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(LONG v);
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(LONGLONG v);
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(SHORT& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(LONG& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(LONGLONG& v);
    CArchive& operator>>(ULONGLONG& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

    // Strings: written in the wide form FF FE FF + length + UTF-16LE; read in the wide
    // or the ANSI (windows-1251) form.
    CArchive& operator<<(const QString& s);
    CArchive& operator>>(QString& s);
    void WriteAnsiString(const QString& s); // the narrow form, for formats that need it

    // Counts: WORD below 0xFFFF, else 0xFFFF and a DWORD. ReadCount refuses a count
    // larger than the remaining input could hold at minBytesPerElement each.
    void WriteCount(DWORD count);
    DWORD ReadCount(UINT minBytesPerElement = 1);

    // Byte arrays: a count, then the bytes.
    void WriteByteArray(const QByteArray& bytes);
    QByteArray ReadByteArray();

    // Automation values: WORD type, then the value (EMPTY/NULL nothing; BOOL and I2 a
    // WORD; I4 and ERROR a DWORD; R4; R8 and DATE a double; CY low then high DWORD;
    // UI1 a byte; BSTR a DWORD byte length and UTF-16LE). Any other type raises
    // genericException in both directions (never silently dropped).
    CArchive& operator<<(const VARIANT& v);
    CArchive& operator>>(COleVariant& v);
    // Dates, spans and money: LONG status, then the value (DATE / double span /
    // CY high then low LONG).
    CArchive& operator<<(const COleDateTime& v);
    CArchive& operator>>(COleDateTime& v);
    CArchive& operator<<(const COleDateTimeSpan& v);
    CArchive& operator>>(COleDateTimeSpan& v);
    CArchive& operator<<(const COleCurrency& v);
    CArchive& operator>>(COleCurrency& v);

    // Objects: tag 0 for null; a class seen for the first time as FFFF, schema, name
    // length and name; a known class as 8000|index (or 7FFF and 80000000|index); an
    // object already written as its index. Indexes count classes and objects together
    // from 1.
    void WriteObject(const CObject* pOb);
    // Creates the object from its registered class and calls its Serialize. badClass
    // when the class is not registered or not derived from pClassRefRequested (when
    // given), badSchema when the schema differs, badIndex for a reference out of
    // range. The caller owns the object.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    // As ReadObject for owners of what they read (item lists, rows, cells): only null or
    // a new object is accepted; a back-reference raises badIndex, so damaged input cannot
    // give one object two owners.
    CObject* ReadNewObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    const CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr);
    // The schema stored with the object being read (for versionable classes).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }

private:
    void RequireLoading() const;
    void RequireStoring() const;
    template <typename T>
    CArchive& writeLE(T v);
    template <typename T>
    CArchive& readLE(T& v);
    DWORD readObjectTag(WORD wTag);
    CObject* readObject(const CRuntimeClass* pClassRefRequested, bool allowReference);
    const CRuntimeClass* readClassAfterTag(WORD wTag, DWORD tag, const CRuntimeClass* pClassRefRequested, UINT* pSchema);
    void writeTag(DWORD index, bool classRef);

    QIODevice* m_device;
    Mode m_mode;
    UINT m_nObjectSchema = 0xFFFFFFFFu;
    // Storing: object/class pointer -> index. Loading: index -> object/class.
    QHash<const void*, DWORD> m_storeMap;
    QVector<const void*> m_loadMap; // index 0 stands for null
    QVector<bool> m_loadIsClass;
    int m_depth = 0; // nesting of ReadObject, bounded so damaged input cannot exhaust the stack
};
