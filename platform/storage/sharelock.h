#pragma once
// Deny modes of compound files between openers, in this process and in others.
//
// A commit renames a new file over the document, so locks on the document itself would stay
// with the file it replaced. The locks live instead on an empty lock file beside the document
// (".<name>.lock"), which no commit replaces. Each opener holds shared advisory locks on it
// (open-file-description locks, so two opens in one process count as two openers): one byte for
// each access it has (read, write) and one for each access it denies. Before taking them it
// checks, under a short guard lock, that nobody denies what it wants and nobody has what it
// denies. The last opener to let go removes the lock file.
//
// Where the folder takes no new file (read-only media, a folder of someone else's), nobody can
// commit there either, and the locks go on the document itself.

#include <QByteArray>

namespace storagelock {

struct Share {
    bool read = true; // the opener reads
    bool write = false; // the opener writes
    bool denyRead = false; // others may not read
    bool denyWrite = false; // others may not write
};

enum class Result { Ok, Violation, Error };

// The locks of one opener of one document, held while it lives.
class Holder {
public:
    Holder() = default;
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Checks and takes the locks for `share` on the document at `path` (which need not exist
    // yet). On Violation or Error nothing is held. Where the file system has no such locks, or
    // the folder does not exist, it holds nothing and answers Ok: the open itself then fails or
    // goes on as it does for programs that never lock.
    Result acquire(const QByteArray& path, const Share& share);
    // Lets go; removes the lock file when nobody else holds it.
    void release();

private:
    int fd_ = -1;
    QByteArray lockPath_; // empty when the locks are on the document itself
};

} // namespace storagelock
