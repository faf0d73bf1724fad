#include "database/bookfile.h"

#include "database/error.h"
#include "database/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zdb {

namespace {

constexpr char kSuffix[] = ".part";
// What SQLite keeps beside a database file while it is open.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// A run holds this byte of its temporary locked for as long as it writes it, so that the next
// run tells a live temporary from a leftover. SQLite locks only bytes near 1 GiB, far below.
constexpr off_t kLiveByte = off_t(1) << 62;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

Error fileError(const QString& what, const QString& path, int err)
{
    return Error(Error::Kind::Refused,
                 QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

bool lockLive(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLiveByte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Flushes to the disk what it holds of the file or folder at `path`.
void flush(const QString& path, int flags)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | flags | O_CLOEXEC);
    if (fd < 0)
        throw fileError(QStringLiteral("Cannot open"), path, errno);
    const int rc = fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw fileError(QStringLiteral("Cannot flush"), path, err);
}

// Renames without ever replacing a file of the new name; false when there is one.
bool renameNew(const QByteArray& from, const QByteArray& to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second name, then the first one goes.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

void removeWithCompanions(const QString& path)
{
    ::unlink(native(path).constData());
    for (const char* c : kCompanions)
        ::unlink(native(path + QLatin1String(c)).constData());
}

QString randomPart()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return s;
}

} // namespace

PendingFile::PendingFile(const QString& finalPath) : final_(QFileInfo(finalPath).absoluteFilePath())
{
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temp_ = final_ + u'.' + randomPart() + QLatin1String(kSuffix);
        fd_ = ::open(native(temp_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100))
            throw fileError(QStringLiteral("Cannot create"), temp_, errno);
    }
    // Where the file system has no such locks the next run reports the temporary instead.
    lockLive(fd_);
}

PendingFile::~PendingFile()
{
    if (!placed_)
        removeWithCompanions(temp_);
    ::close(fd_);
}

void PendingFile::write(const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw fileError(QStringLiteral("Cannot write"), temp_, n < 0 ? errno : ENOSPC);
        done += n;
    }
}

bool PendingFile::place()
{
    return place(final_);
}

bool PendingFile::place(const QString& finalPath)
{
    // Whatever SQLite still holds in a log beside the temporary would stay behind with its name.
    if (QFileInfo(temp_ + QLatin1String("-wal")).size() > 0)
        throw Error(Error::Kind::Engine,
                    QStringLiteral("The file '%1' was not completed: its log was not folded in.").arg(temp_));
    flush(temp_, 0); // by its name: SQLite wrote it through a descriptor of its own
    const QString target = QFileInfo(finalPath).absoluteFilePath();
    if (!renameNew(native(temp_), native(target))) {
        if (errno == EEXIST)
            return false;
        throw fileError(QStringLiteral("Cannot rename the new file to"), target, errno);
    }
    placed_ = true;
    for (const char* c : kCompanions)
        ::unlink(native(temp_ + QLatin1String(c)).constData());
    flush(QFileInfo(target).absolutePath(), O_DIRECTORY);
    return true;
}

QStringList removeLeftovers(const QString& file)
{
    const QFileInfo info(file);
    // Only names that a run of ours makes: the file's own temporaries and those of its copies.
    const QRegularExpression ours(
        QStringLiteral("^%1(?:\\.rev\\d+(?:-\\d+)?\\.bak)?\\.[A-Za-z0-9]{6}\\%2(-wal|-shm|-journal)?$")
            .arg(QRegularExpression::escape(info.fileName()), QLatin1String(kSuffix)));
    const QDir dir = info.absoluteDir();
    QStringList told;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = ours.match(name);
        if (!m.hasMatch())
            continue;
        const QString path = dir.filePath(name);
        if (m.capturedLength(1) > 0) { // a companion: goes with its temporary, or alone when that is gone
            if (!QFileInfo::exists(path.chopped(m.capturedLength(1))))
                ::unlink(native(path).constData());
            continue;
        }
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                told << QStringLiteral("The unfinished file '%1' was left: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        if (lockLive(fd)) {
            removeWithCompanions(path);
            told << QStringLiteral("Removed the unfinished file '%1' that an interrupted run left.").arg(path);
        } else if (errno != EAGAIN && errno != EACCES) {
            told << QStringLiteral("The unfinished file '%1' was left: remove it when no other run writes beside '%2'.")
                        .arg(path, info.fileName());
        } // else a run writes it now
        ::close(fd);
    }
    return told;
}

void createBookFile(const ConnectionSettings& settings)
{
    if (settings.engine != Engine::SQLite)
        throw Error(Error::Kind::BadInput, QStringLiteral("Only a single-file database is created as a file."));
    if (settings.file.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("No database file is named."));
    if (QFileInfo::exists(settings.file))
        throw Error(Error::Kind::Refused, QStringLiteral("The file '%1' already exists.").arg(settings.file));
    PendingFile pending(settings.file);
    {
        ConnectionSettings s = settings;
        s.file = pending.path();
        auto conn = Connection::open(s); // an empty file is an empty database
        createSchema(*conn);
    } // the last connection to close folds the log into the file
    if (!pending.place())
        throw Error(Error::Kind::Refused, QStringLiteral("The file '%1' already exists.").arg(settings.file));
}

QString makeSafetyCopy(Connection& conn, int revision)
{
    const QString book = QFileInfo(conn.settings().file).absoluteFilePath();
    auto nameFor = [&](int n) {
        return n == 1 ? book + QStringLiteral(".rev%1.bak").arg(revision)
                      : book + QStringLiteral(".rev%1-%2.bak").arg(revision).arg(n);
    };
    int n = 1;
    while (QFileInfo::exists(nameFor(n)))
        ++n;
    PendingFile pending(nameFor(n));
    conn.statement("VACUUM INTO ?").run({pending.path()});
    while (!pending.place(nameFor(n)))
        ++n; // another copy took the name meanwhile
    return nameFor(n);
}

} // namespace zdb
