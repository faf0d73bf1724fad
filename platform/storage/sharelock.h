#pragma once
// Deny modes of compound files between openers, in this process and in others.
//
// Each opener holds shared advisory locks (open-file-description locks, so two
// opens in one process count as two openers) on four bytes far past any real
// file content: one for each access it has (read, write) and one for each
// access it denies. Before taking them it checks, under a short whole-file
// guard lock, that nobody denies what it wants and nobody has what it denies.

#include <cstdint>

namespace storagelock {

struct Share {
    bool read = true;        // the opener reads
    bool write = false;      // the opener writes
    bool denyRead = false;   // others may not read
    bool denyWrite = false;  // others may not write
};

enum class Result { Ok, Violation, Error };

// Takes the locks for `share` on the open file `fd`. On Violation nothing is held.
Result acquire(int fd, const Share& share);

// Takes the same locks on a file nobody else can know yet (a new file that will be
// renamed over the locked one), without checking. Where the file system has no
// such locks it succeeds without them, as acquire does.
bool adopt(int fd, const Share& share);

// The whole-file guard lock on `fd` for as long as it lives: openers of that file
// wait for it before they check and take their locks.
class Guard {
public:
    explicit Guard(int fd);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Ok when held, or when the file system has no such locks to wait for.
    Result result() const { return result_; }

private:
    int fd_;
    bool held_ = false;
    Result result_ = Result::Ok;
};

// Whether an opener with `share` would conflict with the openers of `fd` now.
// Takes nothing; call it under a Guard.
Result check(int fd, const Share& share);

}  // namespace storagelock
