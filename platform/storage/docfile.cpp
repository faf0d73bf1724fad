#include "platform/storage/docfile.h"

#include "platform/storage/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace storageimpl {
namespace {

constexpr DWORD kKnownFlags = 0x3 | 0x70 | STGM_TRANSACTED | STGM_SIMPLE | STGM_PRIORITY | STGM_DELETEONRELEASE
                              | STGM_NOSCRATCH | STGM_CREATE | STGM_CONVERT | STGM_NOSNAPSHOT | STGM_DIRECT_SWMR;

HRESULT fromErrno(int err, bool writing)
{
    switch (err) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return writing ? STG_E_WRITEFAULT : STG_E_READFAULT;
    }
}

// A missing file in a missing folder is a path error, not a file error.
HRESULT openError(const QString& path, int err)
{
    if (err == ENOENT && !QFileInfo(path).absoluteDir().exists())
        return STG_E_PATHNOTFOUND;
    return fromErrno(err, false);
}

HRESULT readAll(int fd, QByteArray& out)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fromErrno(errno, false);
    if (!S_ISREG(st.st_mode))
        return STG_E_ACCESSDENIED;
    if (st.st_size > 0x7FFF0000)
        return STG_E_INSUFFICIENTMEMORY;
    out.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = pread(fd, out.data() + done, size_t(out.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fromErrno(errno, false);
        if (n == 0)
            break;
        done += n;
    }
    out.truncate(done);
    return S_OK;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

storagelock::Share shareOf(const Mode& m)
{
    storagelock::Share s;
    s.read = m.read;
    s.write = m.write;
    s.denyRead = m.denyRead;
    s.denyWrite = m.denyWrite;
    return s;
}

cfb::NodePtr emptyRoot()
{
    auto root = std::make_shared<cfb::Node>();
    root->name = QStringLiteral("Root Entry");
    root->isStorage = true;
    return root;
}

QByteArray pathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

// A link is followed, so that saving replaces the file it points to, not the link;
// a link to a file not made yet leads to where that file is to be made.
QString filePath(const QString& name)
{
    QFileInfo info(name);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    if (info.exists())
        return info.canonicalFilePath();
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

// How often an open starts again when the file it found went away under it.
constexpr int kAttempts = 100;

} // namespace

HRESULT parseMode(DWORD grfMode, Mode& m)
{
    if (grfMode & ~kKnownFlags)
        return STG_E_INVALIDFLAG;
    const DWORD access = grfMode & 0x3;
    if (access == 0x3)
        return STG_E_INVALIDFLAG;
    m.raw = grfMode;
    m.read = access != STGM_WRITE;
    m.write = access != STGM_READ;
    switch (grfMode & 0x70) {
    case 0:
    case STGM_SHARE_DENY_NONE: break;
    case STGM_SHARE_EXCLUSIVE: m.denyRead = m.denyWrite = true; break;
    case STGM_SHARE_DENY_WRITE: m.denyWrite = true; break;
    case STGM_SHARE_DENY_READ: m.denyRead = true; break;
    default: return STG_E_INVALIDFLAG;
    }
    m.transacted = (grfMode & STGM_TRANSACTED) != 0;
    m.create = (grfMode & STGM_CREATE) != 0;
    m.convert = (grfMode & STGM_CONVERT) != 0;
    m.deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
    if (m.create && m.convert)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

} // namespace storageimpl

ULONGLONG CoFileTimeNow()
{
    constexpr ULONGLONG kEpochDiffMs = 11644473600000ULL;
    return (ULONGLONG(QDateTime::currentMSecsSinceEpoch()) + kEpochDiffMs) * 10000ULL;
}

namespace storageimpl {

DocFile::~DocFile()
{
    if (fd_ >= 0 && dirty_ && mode_.write && !mode_.transacted && !deleteOnRelease_ && committed_) {
        const HRESULT hr = write(*committed_);
        if (FAILED(hr))
            qWarning("compound file %s not saved: 0x%08X", qPrintable(path_), unsigned(hr));
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (deleteOnRelease_)
        ::unlink(pathBytes(path_).constData());
}

HRESULT DocFile::lock()
{
    switch (locks_.acquire(pathBytes(path_), shareOf(mode_))) {
    case storagelock::Result::Ok: return S_OK;
    case storagelock::Result::Violation: return STG_E_SHAREVIOLATION;
    case storagelock::Result::Error: break;
    }
    return STG_E_LOCKVIOLATION;
}

// The locks are taken first, on the lock file that every opener of the path shares; the file
// found at the path after that is the one to read, whichever commit put it there.
HRESULT DocFile::openLocked(int flags, bool mayExist, bool& created)
{
    const QByteArray p = pathBytes(path_);
    created = false;
    if ((flags & O_CREAT) && !mayExist && ::access(p.constData(), F_OK) == 0)
        return STG_E_FILEALREADYEXISTS;
    if (const HRESULT hr = lock(); FAILED(hr))
        return hr;
    for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
        if (flags & O_CREAT) {
            // Exclusive creation tells for sure whether the file is ours.
            fd_ = ::open(p.constData(), flags | O_EXCL | O_CLOEXEC, 0666);
            created = fd_ >= 0;
            if (fd_ < 0 && errno == EEXIST) {
                if (!mayExist)
                    break;
                fd_ = ::open(p.constData(), (flags & ~O_CREAT) | O_CLOEXEC);
                if (fd_ < 0 && errno == ENOENT)
                    continue; // removed in between
            }
        } else {
            fd_ = ::open(p.constData(), flags | O_CLOEXEC);
        }
        if (fd_ < 0) {
            const int err = errno;
            locks_.release();
            return openError(path_, err);
        }
    }
    if (fd_ >= 0)
        return S_OK;
    locks_.release();
    return (flags & O_CREAT) && !mayExist ? STG_E_FILEALREADYEXISTS : STG_E_LOCKVIOLATION;
}

HRESULT DocFile::create(const QString& name, bool temporary, const Mode& mode, std::shared_ptr<DocFile>& out)
{
    if (!mode.write)
        return STG_E_INVALIDFLAG;
    std::shared_ptr<DocFile> f(new DocFile);
    f->mode_ = mode;
    // Until the storage is handed out, only a temporary file of our own may be
    // removed: a failed create must never delete the file the caller named.
    f->deleteOnRelease_ = temporary;
    bool existed = false;
    if (temporary) {
        QByteArray tmpl = pathBytes(QDir::tempPath() + QStringLiteral("/zemvik-stg-XXXXXX"));
        f->fd_ = mkostemp(tmpl.data(), O_CLOEXEC);
        if (f->fd_ < 0)
            return fromErrno(errno, true);
        f->path_ = QFile::decodeName(tmpl);
        if (const HRESULT hr = f->lock(); FAILED(hr))
            return hr;
    } else {
        f->path_ = filePath(name);
        bool created = false;
        if (const HRESULT hr = f->openLocked(O_RDWR | O_CREAT, mode.create || mode.convert, created); FAILED(hr))
            return hr;
        existed = !created;
    }
    HRESULT result = S_OK;
    cfb::NodePtr root = emptyRoot();
    if (mode.convert && existed) {
        auto contents = std::make_shared<cfb::Node>();
        contents->name = QStringLiteral("CONTENTS");
        if (const HRESULT hr = readAll(f->fd_, contents->data); FAILED(hr))
            return hr;
        root->children.push_back(contents);
        result = STG_S_CONVERTED;
    }
    root->created = root->modified = CoFileTimeNow();
    f->committed_ = root;
    // A new file is a valid (empty) compound file at once; an existing one is
    // replaced now in direct mode and only on commit in transacted mode.
    if (!existed || !mode.transacted) {
        if (const HRESULT hr = f->write(*root); FAILED(hr)) {
            if (!existed && !temporary)
                ::unlink(pathBytes(f->path_).constData());
            return hr;
        }
    }
    f->deleteOnRelease_ = temporary || mode.deleteOnRelease;
    out = std::move(f);
    return result;
}

HRESULT DocFile::open(const QString& name, const Mode& mode, std::shared_ptr<DocFile>& out)
{
    if (mode.create || mode.convert)
        return STG_E_INVALIDFLAG;
    std::shared_ptr<DocFile> f(new DocFile);
    f->mode_ = mode;
    f->path_ = filePath(name);
    bool created = false;
    if (const HRESULT hr = f->openLocked(mode.write ? O_RDWR : O_RDONLY, true, created); FAILED(hr))
        return hr;
    QByteArray image;
    if (const HRESULT hr = readAll(f->fd_, image); FAILED(hr))
        return hr;
    cfb::ParseResult parsed = cfb::parse(image);
    switch (parsed.error) {
    case cfb::ParseError::None: break;
    case cfb::ParseError::NotCompound: return STG_E_FILEALREADYEXISTS;
    case cfb::ParseError::OldFormat: return STG_E_OLDFORMAT;
    case cfb::ParseError::Corrupt:
    case cfb::ParseError::Truncated: return STG_E_DOCFILECORRUPT;
    }
    f->committed_ = parsed.root;
    f->deleteOnRelease_ = mode.deleteOnRelease;
    out = std::move(f);
    return S_OK;
}

HRESULT DocFile::write(const cfb::Node& root)
{
    const QByteArray image = cfb::serialize(root);
    const QFileInfo info(path_);
    QByteArray tmpl = pathBytes(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int tfd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (tfd < 0)
        return fromErrno(errno, true);
    // Until the rename, the old file stays in place whole.
    auto discard = [&](HRESULT hr) {
        ::close(tfd);
        ::unlink(tmpl.constData());
        return hr;
    };
    auto fail = [&](int err) { return discard(fromErrno(err, true)); };
    struct stat st {};
    if (fstat(fd_, &st) == 0)
        fchmod(tfd, st.st_mode & 07777);
    if (!writeAll(tfd, image))
        return fail(errno ? errno : EIO);
    if (fsync(tfd) != 0)
        return fail(errno);
    // Every opener that could object holds its locks on the lock file, not on the file
    // replaced here, and was checked against ours when it opened.
    if (::rename(tmpl.constData(), pathBytes(path_).constData()) != 0)
        return fail(errno);
    const int dfd = ::open(pathBytes(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    ::close(fd_);
    fd_ = tfd;
    dirty_ = false;
    return S_OK;
}

} // namespace storageimpl
