/*
 * Reads an update package in two stages: Open checks the header and the whole table and keeps the
 * entries in memory, then Read opens the file again to fetch one entry's data. Open must have
 * returned Ok before the entries are used, since a failure midway leaves those already accepted in
 * place. Integers are little-endian, and names are looked up in lower case. ZupBuild writes the
 * same layout.
 */
#include "program/admin/zupfile.h"

#include "platform/ui/resources.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

enum : UINT { IDS_ZUP_TRUNCATED_READ = 49281 };

QString ansiName(const char* bytes)
{
    // A name that fills all 260 bytes has no terminating zero, so the length is bounded by the
    // field.
    const qsizetype len = qstrnlen(bytes, kZupNameBytes);
    QStringDecoder decode("windows-1251");
    return decode(QByteArrayView(bytes, len));
}

} // namespace

bool CZupFile::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (QChar ch : name)
        if (ch.unicode() < 0x20 || ch == u'/' || ch == u'\\' || ch == u':')
            return false;
    return true;
}

CZupFile::Status CZupFile::Open(const QString& path)
{
    m_path = path;
    m_entries.clear();
    m_order.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return CannotOpen;
    }
    const qint64 fileSize = f.size();
    const QByteArray head = f.read(12);
    // Fewer than 4 bytes or another magic means a different kind of file; the right magic with
    // fewer than 12 bytes means a package cut short.
    if (head.size() < 4 || qFromLittleEndian<quint32>(head.constData()) != kZupMagic)
        return NotAPackage;
    if (head.size() < 12)
        return Truncated;
    const qint32 count = qFromLittleEndian<qint32>(head.constData() + 8);
    if (count <= 0)
        return Ok;
    // Tested before the table is read, so a false count cannot cause a huge read. Three entries
    // need 12 + 3 * 268 = 816 bytes.
    if (count > kZupMaxEntries || 12 + qint64(count) * kZupEntrySize > fileSize)
        return Truncated;
    const QByteArray table = f.read(qint64(count) * kZupEntrySize);
    if (table.size() != qint64(count) * kZupEntrySize)
        return Truncated;
    for (qint32 k = 0; k < count; ++k) {
        const char* e = table.constData() + qsizetype(k) * kZupEntrySize;
        ZUP_ENTRY entry;
        entry.name = ansiName(e);
        entry.size = qFromLittleEndian<quint32>(e + kZupNameBytes);
        entry.offset = qFromLittleEndian<quint32>(e + kZupNameBytes + 4);
        if (!IsPlainFileName(entry.name)) {
            m_badName = entry.name;
            return BadName;
        }
        // Added in 64 bits, because the sum of two 32-bit values could wrap round and pass the
        // test.
        if (qint64(entry.offset) + qint64(entry.size) > fileSize)
            return Truncated;
        const QString key = entry.name.toLower();
        // For the names a, b, a the order becomes b, a, and the second a supplies the data.
        if (m_entries.contains(key))
            m_order.removeOne(key);
        m_order << key;
        m_entries.insert(key, entry);
    }
    return Ok;
}

const ZUP_ENTRY* CZupFile::Find(const QString& name) const
{
    const auto it = m_entries.constFind(name.toLower());
    return it == m_entries.cend() ? nullptr : &*it;
}

bool CZupFile::Read(const ZUP_ENTRY& entry, QByteArray& data)
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(entry.offset)) {
        m_error = f.errorString();
        return false;
    }
    data = f.read(entry.size);
    if (data.size() != qsizetype(entry.size)) {
        m_error = CResources::LoadString(IDS_ZUP_TRUNCATED_READ).arg(m_path);
        return false;
    }
    return true;
}

QByteArray ZupBuild(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray out(12 + entries.size() * kZupEntrySize, '\0');
    qToLittleEndian<quint32>(kZupMagic, out.data());
    qToLittleEndian<qint32>(qint32(entries.size()), out.data() + 8);
    for (qsizetype k = 0; k < entries.size(); ++k) {
        char* e = out.data() + 12 + k * kZupEntrySize;
        const QByteArray& name = entries[k].first;
        memcpy(e, name.constData(), size_t(std::min<qsizetype>(name.size(), kZupNameBytes)));
        qToLittleEndian<quint32>(quint32(entries[k].second.size()), e + kZupNameBytes);
        // The data is appended next, so the present size is its offset: with two entries the first
        // starts at 12 + 2 * 268 = 548. Appending may move the buffer, so e is worked out anew in
        // each round.
        qToLittleEndian<quint32>(quint32(out.size()), e + kZupNameBytes + 4);
        out += entries[k].second;
    }
    return out;
}
