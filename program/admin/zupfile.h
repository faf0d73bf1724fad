#pragma once
// The configuration update package file (.zup): magic, a table of named entries (268 bytes each:
// a 260-byte ANSI name, the size and the offset of the entry's data) and the entries' data.
// A package is outside input: it is checked whole when it is opened (magic, table and every
// entry inside the file, plain file names only) so that nothing is written from a package that
// is truncated or names a path.

#include "platform/core/types.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

constexpr quint32 kZupMagic = 0xA260399A;
constexpr int kZupEntrySize = 268;
constexpr int kZupNameBytes = 260;
constexpr int kZupMaxEntries = 4096;

struct ZUP_ENTRY {
    QString name; // as stored
    quint32 size = 0;
    quint32 offset = 0;
};

class CZupFile {
public:
    enum Status { Ok, CannotOpen, NotAPackage, Truncated, BadName };

    // Reads and checks the table; every entry's data must lie inside the file.
    Status Open(const QString& path);
    // The entries by lower-cased name; a later entry of the same name replaces an earlier one.
    const QHash<QString, ZUP_ENTRY>& Entries() const { return m_entries; }
    // The lower-cased names in the order of the table (each name once, where it last stood).
    const QStringList& Order() const { return m_order; }
    const ZUP_ENTRY* Find(const QString& name) const;
    // The entry's bytes; false when the file cannot be read again.
    bool Read(const ZUP_ENTRY& entry, QByteArray& data);
    QString ErrorText() const { return m_error; }
    QString BadEntryName() const { return m_badName; }

    // A name that may be written into a folder: no path, no "..", no drive, no control
    // characters, not empty.
    static bool IsPlainFileName(const QString& name);

private:
    QString m_path;
    QHash<QString, ZUP_ENTRY> m_entries;
    QStringList m_order;
    QString m_error;
    QString m_badName;
};

// Writes a package (for tests and tools): the entries' data follow the table in order.
QByteArray ZupBuild(const QList<QPair<QByteArray, QByteArray>>& entries);
