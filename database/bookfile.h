#pragma once
// Files of a single-file book that must never pass for finished ones. A new book, its data link
// and the copy kept before an upgrade are written under a temporary name beside their own
// ("<name>.<random>.part"), flushed to the disk and renamed into place only when complete; a kill
// or a power cut at any moment leaves either no file or a whole one under the final name. A
// temporary that a killed run left behind is removed by the next run that writes beside it.

#include "database/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zdb {

class PendingFile {
public:
    // Makes the empty temporary beside `finalPath`; throws Error when the folder refuses it.
    explicit PendingFile(const QString& finalPath);
    // Removes the temporary (and what SQLite kept beside it) unless it was placed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& path() const { return temp_; }
    void write(const QByteArray& data);

    // Flushes the temporary to the disk and renames it to `finalPath` (by default the name it
    // was made for), then flushes the folder so that the new name lasts too. False, with the
    // temporary kept, when a file of that name exists already; throws Error on other failures.
    bool place();
    bool place(const QString& finalPath);

private:
    QString final_;
    QString temp_;
    int fd_ = -1;
    bool placed_ = false;
};

// Removes the temporaries that runs killed before they finished left beside `file`, and tells
// what was removed, or what was left because it cannot be told from one still being written.
QStringList removeLeftovers(const QString& file);

// Makes a new single-file book with every table at `settings.file`; refused (Error::Kind::Refused)
// when the file exists.
void createBookFile(const ConnectionSettings& settings);

// The copy of the open single-file book kept before an upgrade from `revision`:
// "<book>.rev<N>.bak", or "<book>.rev<N>-2.bak" and on while older copies keep their names.
QString makeSafetyCopy(Connection& conn, int revision);

} // namespace zdb
