#include "platform/storage/sharelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace storagelock {
namespace {

// Lock bytes just below 2 GiB: past any compound file we write or read, for when the document
// itself carries the locks. The lock file is empty; the same offsets serve there.
constexpr off_t kBase = 0x7FFFFF00;
constexpr off_t kAccessRead = kBase + 0;
constexpr off_t kAccessWrite = kBase + 1;
constexpr off_t kDenyRead = kBase + 2;
constexpr off_t kDenyWrite = kBase + 3;
constexpr off_t kGuard = kBase + 4;
constexpr int kAttempts = 100;

struct flock lockAt(off_t at, short type, off_t length = 1)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

// True when another open file description holds a lock on the bytes.
bool heldByOthers(int fd, off_t at, off_t length, bool& error)
{
    if (error)
        return false; // keeps the errno of the first failure
    struct flock fl = lockAt(at, F_WRLCK, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        error = true;
        return false;
    }
    return fl.l_type != F_UNLCK;
}

bool takeShared(int fd, off_t at)
{
    struct flock fl = lockAt(at, F_RDLCK);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool takeAll(int fd, const Share& s)
{
    return (!s.read || takeShared(fd, kAccessRead)) && (!s.write || takeShared(fd, kAccessWrite))
           && (!s.denyRead || takeShared(fd, kDenyRead)) && (!s.denyWrite || takeShared(fd, kDenyWrite));
}

void dropAll(int fd)
{
    struct flock fl = lockAt(kAccessRead, F_UNLCK, 4);
    fcntl(fd, F_OFD_SETLK, &fl);
}

// File systems without these locks (some network mounts) cannot enforce deny
// modes; opening there still works, as it does for programs that never lock.
bool unsupported(int err)
{
    return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS;
}

Result failure(int err)
{
    return unsupported(err) ? Result::Ok : Result::Error;
}

Result conflicts(int fd, const Share& s)
{
    bool error = false;
    const bool conflict = (s.read && heldByOthers(fd, kDenyRead, 1, error))
                          || (s.write && heldByOthers(fd, kDenyWrite, 1, error))
                          || (s.denyRead && heldByOthers(fd, kAccessRead, 1, error))
                          || (s.denyWrite && heldByOthers(fd, kAccessWrite, 1, error));
    if (error)
        return failure(errno);
    return conflict ? Result::Violation : Result::Ok;
}

// The guard byte, held exclusively while an opener checks and takes its locks or lets go.
class Guard {
public:
    explicit Guard(int fd) : fd_(fd)
    {
        struct flock fl = lockAt(kGuard, F_WRLCK);
        while (fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
            if (errno == EINTR)
                continue;
            result_ = failure(errno);
            return;
        }
        held_ = true;
    }
    ~Guard()
    {
        if (!held_)
            return;
        struct flock fl = lockAt(kGuard, F_UNLCK);
        fcntl(fd_, F_OFD_SETLK, &fl);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Ok when held, or when the file system has no such locks to wait for.
    Result result() const { return result_; }

private:
    int fd_;
    bool held_ = false;
    Result result_ = Result::Ok;
};

// Whether `path` still names the open file `fd`.
bool namesFile(const QByteArray& path, int fd)
{
    struct stat there {
    }, mine{};
    return ::stat(path.constData(), &there) == 0 && fstat(fd, &mine) == 0 && there.st_dev == mine.st_dev
           && there.st_ino == mine.st_ino;
}

QByteArray lockPathOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + '.' + path.mid(slash + 1) + ".lock";
}

// Under the guard: the lock file goes when no opener holds any of its bytes. A lock file is
// always empty; a file of that name with content is somebody else's and stays.
void removeIfUnused(int fd, const QByteArray& lockPath)
{
    bool error = false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size == 0 && namesFile(lockPath, fd) && !heldByOthers(fd, kAccessRead, 4, error)
        && !error)
        ::unlink(lockPath.constData());
}

} // namespace

Result Holder::acquire(const QByteArray& path, const Share& share)
{
    release();
    const QByteArray lockPath = lockPathOf(path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool onDocument = false;
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Read access is enough for shared locks; a folder that takes no new file takes no
            // commit either, and there the document itself may carry the locks.
            fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    return Result::Ok; // the open of the document tells what is wrong
                onDocument = true;
            }
        }
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? Result::Ok : Result::Error;
        Result result;
        bool replaced = false;
        {
            const Guard guard(fd);
            result = guard.result();
            // The last opener may have removed the lock file after we opened it.
            replaced = result == Result::Ok && !onDocument && !namesFile(lockPath, fd);
            if (result == Result::Ok && !replaced) {
                result = conflicts(fd, share);
                if (result == Result::Ok && !takeAll(fd, share)) {
                    const int err = errno;
                    dropAll(fd);
                    result = failure(err);
                }
                if (result != Result::Ok && !onDocument)
                    removeIfUnused(fd, lockPath);
            }
        }
        if (replaced || result != Result::Ok) {
            ::close(fd);
            if (replaced)
                continue; // start again with the lock file that is there now
            return result;
        }
        fd_ = fd;
        lockPath_ = onDocument ? QByteArray() : lockPath;
        return Result::Ok;
    }
    return Result::Error;
}

void Holder::release()
{
    if (fd_ < 0)
        return;
    {
        const Guard guard(fd_);
        dropAll(fd_);
        if (!lockPath_.isEmpty() && guard.result() == Result::Ok)
            removeIfUnused(fd_, lockPath_);
    }
    ::close(fd_);
    fd_ = -1;
    lockPath_.clear();
}

} // namespace storagelock
