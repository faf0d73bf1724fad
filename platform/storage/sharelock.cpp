#include "platform/storage/sharelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace storagelock {
namespace {

// Lock bytes just below 2 GiB: past any compound file we write or read.
constexpr off_t kBase = 0x7FFFFF00;
constexpr off_t kAccessRead = kBase + 0;
constexpr off_t kAccessWrite = kBase + 1;
constexpr off_t kDenyRead = kBase + 2;
constexpr off_t kDenyWrite = kBase + 3;

struct flock lockAt(off_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

// True when another open file description holds a lock on the byte.
bool heldByOthers(int fd, off_t at, bool& error) {
    if (error) return false;  // keeps the errno of the first failure
    struct flock fl = lockAt(at, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        error = true;
        return false;
    }
    return fl.l_type != F_UNLCK;
}

bool takeShared(int fd, off_t at) {
    struct flock fl = lockAt(at, F_RDLCK);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool takeAll(int fd, const Share& s) {
    return (!s.read || takeShared(fd, kAccessRead)) && (!s.write || takeShared(fd, kAccessWrite)) &&
           (!s.denyRead || takeShared(fd, kDenyRead)) && (!s.denyWrite || takeShared(fd, kDenyWrite));
}

void dropAll(int fd) {
    struct flock fl = lockAt(kBase, F_UNLCK);
    fl.l_len = 4;
    fcntl(fd, F_OFD_SETLK, &fl);
}

// File systems without these locks (some network mounts) cannot enforce deny
// modes; opening there still works, as it does for programs that never lock.
bool unsupported(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS; }

Result failure(int err) { return unsupported(err) ? Result::Ok : Result::Error; }

}  // namespace

Guard::Guard(int fd) : fd_(fd) {
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        result_ = failure(errno);
        return;
    }
    held_ = true;
}

Guard::~Guard() {
    if (held_) flock(fd_, LOCK_UN);
}

Result check(int fd, const Share& s) {
    bool error = false;
    const bool conflict = (s.read && heldByOthers(fd, kDenyRead, error)) ||
                          (s.write && heldByOthers(fd, kDenyWrite, error)) ||
                          (s.denyRead && heldByOthers(fd, kAccessRead, error)) ||
                          (s.denyWrite && heldByOthers(fd, kAccessWrite, error));
    if (error) return failure(errno);
    return conflict ? Result::Violation : Result::Ok;
}

Result acquire(int fd, const Share& s) {
    const Guard guard(fd);
    if (guard.result() != Result::Ok) return guard.result();
    if (const Result r = check(fd, s); r != Result::Ok) return r;
    if (takeAll(fd, s)) return Result::Ok;
    const int err = errno;
    dropAll(fd);
    return failure(err);
}

// Where the old file could not be locked, the new one cannot either; a commit
// there goes on without locks rather than fail.
bool adopt(int fd, const Share& s) {
    if (takeAll(fd, s)) return true;
    const int err = errno;
    dropAll(fd);
    errno = err;
    return unsupported(err);
}

}  // namespace storagelock
