/*
 * Converts paths, window placements, GUIDs, file texts and font heights between their stored or
 * shown forms and the program's, and keeps no state of its own. The overloads without a store pass
 * the user's or the machine's profile to those that take one, so each format is handled in one
 * place. Failures are told by the return value: false, 0 or GUID_NULL.
 */
#include "base/foundation/utilities.h"

#include "platform/core/ansi.h"
#include "platform/core/profilestore.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

namespace {

const QString kSettings = QStringLiteral("Settings");

QString PlacementEntry(const QString& entry)
{
    return entry.isEmpty() ? QStringLiteral("WindowPos") : entry;
}

int LastSeparator(const QString& path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString ExecutablePath()
{
    // applicationFilePath needs an application object. Before one exists, the path comes from the
    // link to the running executable.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

QString extCreateAppPathWithName(const QString& name)
{
    const QString exe = ExecutablePath();
    const int sep = LastSeparator(exe);
    return sep < 0 ? name : exe.left(sep + 1) + name;
}

void extSplitPath(const QString& path, CFilePath& parts)
{
    // The path is copied before parts is cleared, because the caller may pass a string that lives
    // inside parts.
    QString rest = path;
    parts = CFilePath();
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':') && rest[0].isLetter()) {
        parts.Drive = rest.left(2);
        rest = rest.mid(2);
    }
    // Without a separator sep is -1, so Dir becomes left(0), empty, and the file name is the whole
    // rest. "C:\a\b.tar.gz" gives "C:", "\a\", "b.tar" and ".gz", as the last dot decides;
    // ".profile" gives an empty Name and the Ext ".profile".
    const int sep = LastSeparator(rest);
    parts.Dir = rest.left(sep + 1);
    const QString file = rest.mid(sep + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    parts.Name = dot < 0 ? file : file.left(dot);
    parts.Ext = dot < 0 ? QString() : file.mid(dot);
}

QString extGetFileNameFromPath(const QString& path)
{
    CFilePath parts;
    extSplitPath(path, parts);
    return parts.Name;
}

bool extReadWindowPlacement(const CProfileStore& store, WindowPlacementFields& placement, const QString& entry)
{
    const QStringList f = store.GetProfileString(kSettings, PlacementEntry(entry)).split(QLatin1Char(','));
    if (f.size() != 10)
        return false;
    // All ten numbers are parsed and checked here first, so that a bad last field cannot leave the
    // placement half filled.
    qint64 n[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        n[i] = f[i].trimmed().toLongLong(&ok);
        // The first two fields, flags and showCmd, are unsigned: they accept 0 to UINT32_MAX, the
        // eight coordinates the signed 32-bit range. The checks keep the casts below from changing
        // a value.
        const bool unsignedField = i < 2;
        if (!ok || n[i] > (unsignedField ? qint64(UINT32_MAX) : qint64(INT32_MAX))
            || n[i] < (unsignedField ? 0 : qint64(INT32_MIN)))
            return false;
    }
    placement.flags = static_cast<UINT>(n[0]);
    placement.showCmd = static_cast<UINT>(n[1]);
    placement.minX = static_cast<int>(n[2]);
    placement.minY = static_cast<int>(n[3]);
    placement.maxX = static_cast<int>(n[4]);
    placement.maxY = static_cast<int>(n[5]);
    placement.left = static_cast<int>(n[6]);
    placement.top = static_cast<int>(n[7]);
    placement.right = static_cast<int>(n[8]);
    placement.bottom = static_cast<int>(n[9]);
    return true;
}

bool extReadWindowPlacement(WindowPlacementFields& placement, const QString& entry)
{
    return extReadWindowPlacement(GetUserProfile(), placement, entry);
}

bool extWriteWindowPlacement(CProfileStore& store, const WindowPlacementFields& p, const QString& entry)
{
    // The order must match the indexes that extReadWindowPlacement uses, and there must be exactly
    // ten fields or the reader refuses the record.
    QStringList f;
    f << QString::number(p.flags) << QString::number(p.showCmd) << QString::number(p.minX) << QString::number(p.minY)
      << QString::number(p.maxX) << QString::number(p.maxY) << QString::number(p.left) << QString::number(p.top)
      << QString::number(p.right) << QString::number(p.bottom);
    return store.WriteProfileString(kSettings, PlacementEntry(entry), f.join(QLatin1Char(',')));
}

bool extWriteWindowPlacement(const WindowPlacementFields& placement, const QString& entry)
{
    return extWriteWindowPlacement(GetUserProfile(), placement, entry);
}

QString Guid2String(REFGUID guid)
{
    return QStringLiteral("{guid ") + GuidToString(guid) + QLatin1Char('}');
}

GUID String2Guid(const QString& text)
{
    GUID guid = GUID_NULL;
    // Six characters for "{guid " and one for the closing brace are cut off by position. A full
    // text has 45 characters, which leaves the 38 of the braced GUID.
    if (text.size() < 7 || !GuidFromString(text.mid(6, text.size() - 7), &guid))
        return GUID_NULL;
    return guid;
}

DWORD extGetExtensionDWordKey(const CProfileStore& machineStore, const QString& valueName)
{
    uint32_t value = 0;
    return machineStore.GetProfileDWord(QString(), valueName, value) ? value : 0;
}

DWORD extGetExtensionDWordKey(const QString& valueName)
{
    return extGetExtensionDWordKey(GetMachineProfile(), valueName);
}

// Handlers run inside this call, so the caller's objects may have changed, or be gone, when it
// returns.
void extProcessAllMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool extLoadAnsiTextFromFile(QIODevice& file, QString& text)
{
    if (!file.isReadable())
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own; it returns the bytes it got. Only the file's error
    // state tells a broken read from a short or empty file.
    if (auto* f = qobject_cast<QFileDevice*>(&file); f && f->error() != QFileDevice::NoError)
        return false;
    if (!bytes.isEmpty())
        text = ScriptTextFromBytes(bytes);
    return true;
}

bool extWriteAnsiTextToFile(QIODevice& file, const QString& text)
{
    const QByteArray bytes = ScriptTextToBytes(text);
    if (file.write(bytes) != bytes.size())
        return false;
    // A file keeps what it is given in its own buffer: a full disk shows only when that
    // buffer goes to the file, so the text is not written until the flush succeeds.
    if (auto* f = qobject_cast<QFileDevice*>(&file))
        return f->flush();
    return true;
}

QString extLogFont2Text(const QString& faceName, LONG height, int pixelsPerInch)
{
    if (pixelsPerInch <= 0)
        pixelsPerInch = 96;
    // The value is widened before the sign is dropped, as the lowest LONG has no positive
    // counterpart. A height of -13 at 96 pixels per inch gives (13 * 72 + 48) / 96 = 10 points.
    const qint64 h = height < 0 ? -qint64(height) : qint64(height);
    // Rounded multiplication-division, as the platform's MulDiv does.
    const qint64 points = (h * 72 + pixelsPerInch / 2) / pixelsPerInch;
    return QStringLiteral("%1 %2 pt.").arg(faceName).arg(points);
}
