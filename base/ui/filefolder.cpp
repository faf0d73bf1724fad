/*
 * Chooses the folder in which a file dialog opens and remembers the folder of the last chosen
 * file. Reading and writing share one profile section and entry, so what one dialog stores the
 * next one finds.
 */
#include "base/ui/filefolder.h"

#include "platform/core/profilestore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kFileFolderSection = QStringLiteral("Settings");
const QString kFileFolderEntry = QStringLiteral("LastFileFolder");
} // namespace

QString extFileDialogFolder()
{
    const QString kept = GetUserProfile().GetProfileString(kFileFolderSection, kFileFolderEntry);
    // The kept folder may have been deleted since, so it must still exist to be used.
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return kept;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void extRememberFileDialogFolder(const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    GetUserProfile().WriteProfileString(kFileFolderSection, kFileFolderEntry, QFileInfo(chosenFile).absolutePath());
}

QString extFileDialogStartPath(const QString& fileName)
{
    if (QFileInfo(fileName).isAbsolute())
        return fileName;
    return QDir(extFileDialogFolder()).filePath(fileName);
}
