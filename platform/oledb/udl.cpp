/*
 * Reads, expands and writes data-link files. ExpandDataLink() starts from a connection string, has
 * ReadUdlFile() fetch the linked one and merges the two. ReadUdlFile() decodes the text, takes the
 * first content line after the header and makes a relative SQLite path absolute. WriteUdlFile()
 * stores the bytes that UdlFileContents() lays out, using the same header that the reader looks
 * for.
 */
#include "platform/oledb/udl.h"

#include "platform/oledb/connstring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace oledb {

namespace {

const char kHeader[] = "[oledb]";
const char kComment[] = "; Everything after this line is an OLE DB initstring";

QString decode(const QByteArray& bytes)
{
    // The format is UTF-16 with a byte-order mark; a link edited by hand may be UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    // No mark, but a zero second byte: '[' in little-endian UTF-16 is 5B 00, while UTF-8 text has
    // no zero there.
    if (bytes.size() >= 2 && bytes[1] == '\0')
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    return QStringDecoder(QStringDecoder::Utf8)(bytes);
}

} // namespace

UdlResult ExpandDataLink(const QString& connectionString)
{
    static const QString kFileName = QStringLiteral("File Name");
    const auto given = ConnectionString::parse(connectionString);
    if (!given)
        return {E_FAIL, QString(), QStringLiteral("The connection string is not a list of Key=Value pairs.")};
    const QString path = given->value(kFileName).trimmed();
    // Presence is tested apart from the value, so that a bare "File Name=" is an error and not
    // taken for an ordinary string.
    if (!given->contains(kFileName))
        return {S_OK, connectionString, QString()};
    if (path.isEmpty())
        return {E_FAIL, QString(), QStringLiteral("The connection string names no data-link file.")};
    UdlResult link = ReadUdlFile(path);
    if (link.hr != S_OK)
        return link;
    auto merged = ConnectionString::parse(link.initString);
    if (!merged)
        return {E_FAIL, QString(), QStringLiteral("The data-link file '%1' holds no connection string.").arg(path)};
    // Keys of the string win over those of the file (a user name given beside the link, say).
    for (const QString& key : given->keys()) {
        // The link's own key is left out, since the merged string stands in place of the link.
        if (key.compare(kFileName, Qt::CaseInsensitive) != 0)
            merged->set(key, given->value(key));
    }
    return {S_OK, merged->toString(), QString()};
}

UdlResult ReadUdlFile(const QString& path)
{
    UdlResult r;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        r.hr = STG_E_FILENOTFOUND;
        r.error = QStringLiteral("The file '%1' does not exist.").arg(path);
        return r;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        r.hr = E_FAIL;
        r.error = QStringLiteral("The file '%1' cannot be read: %2").arg(path, file.errorString());
        return r;
    }
    // At most 1 MiB is read, so a huge file named by mistake is not loaded whole.
    const QString text = decode(file.read(1 << 20));
    bool header = false;
    QString init;
    // Blank lines and comments are passed over wherever they stand. The first other line must be
    // the header, the next one is the string, and whatever follows is ignored.
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!header) {
            if (line.compare(QLatin1String(kHeader), Qt::CaseInsensitive) != 0)
                break;
            header = true;
            continue;
        }
        init = line;
        break;
    }
    const auto parsed = ConnectionString::parse(init);
    if (!header || !parsed || parsed->provider().isEmpty()) {
        r.hr = E_FAIL;
        r.error = QStringLiteral("The file '%1' is not a valid data link.").arg(path);
        return r;
    }
    ConnectionString cs = *parsed;
    // A link /a/book.udl that says books/main.zdb gives /a/books/main.zdb, so the result does not
    // depend on the current directory. Sources of other providers stay as written.
    if (cs.provider().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        const QString source = cs.value(QStringLiteral("Data Source"));
        if (!source.isEmpty() && QFileInfo(source).isRelative())
            cs.set(QStringLiteral("Data Source"), QDir::cleanPath(QFileInfo(path).absoluteDir().filePath(source)));
    }
    r.initString = cs.toString();
    return r;
}

QByteArray UdlFileContents(const QString& initString)
{
    const QString text = QLatin1String(kHeader) + QLatin1String("\r\n") + QLatin1String(kComment)
                         + QLatin1String("\r\n") + initString + QLatin1String("\r\n");
    // FF FE announces little-endian. The loop writes the low byte first whatever the host's own
    // order, so '[' becomes 5B 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

bool WriteUdlFile(const QString& path, const QString& initString, QString* error)
{
    QFile file(path);
    // NewOnly makes the check and the creation one step: open() fails if the file exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = QStringLiteral("The file '%1' cannot be created: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = UdlFileContents(initString);
    // The flush brings out errors, such as a full disk, that buffering would hide until the file
    // is closed. A partial file is removed, as NewOnly would otherwise refuse the next attempt.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.close();
        file.remove();
        return false;
    }
    return true;
}

} // namespace oledb
