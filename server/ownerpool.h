#pragma once
// The owner's connections to one book, lent to client sessions one call at a time, or for as
// long as a session holds a transaction or named locks on one. The pool's size is the number of
// sessions that may hold a transaction or named locks (an open editor) at once, and run calls,
// together; one user holds no more than her share, and a borrower waits a bounded time and is then
// told why it got none.

#include "database/connection.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zserver {

class OwnerPool {
public:
    struct Limits {
        int size = 16;
        int userShare = 16; // connections one user may hold at once
        std::chrono::milliseconds wait{15000}; // the longest a borrower waits
    };
    OwnerPool(zdb::ConnectionSettings settings, Limits limits);
    ~OwnerPool();
    OwnerPool(const OwnerPool&) = delete;
    OwnerPool& operator=(const OwnerPool&) = delete;

    // An idle connection, a new one while there are fewer than the pool's size, or the next
    // that comes back, for the user (empty: a logon, held for its check only, which counts against
    // no user's share). Throws zdb::Error when the database does not open, and Refused when none
    // came within the wait: the text says whether the pool or the user's share was full.
    std::unique_ptr<zdb::Connection> borrow(const QString& user = {});
    // Takes it back clean: what the session left open (a transaction, locks) is ended first; a
    // connection that cannot be cleaned, or whose link is lost or in a broken state, is closed;
    // so is one not to be `kept` (the client library keeps the buffers a large statement grew).
    void giveBack(std::unique_ptr<zdb::Connection> conn, bool kept = true);

private:
    zdb::ConnectionSettings settings_;
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<zdb::Connection>> idle_;
    int out_ = 0; // lent or being opened
    std::map<QString, int> byUser_; // lent, per user (case-folded)
    std::map<const zdb::Connection*, QString> lentTo_;
};

// The row versions each client noted as it loaded rows, kept for its calls on any of its
// sessions: a client that works in units opens a session for each, and its save on one must know
// what it loaded on another. Keyed by the client's token and user, so that one client's notes are
// nobody else's. Notes live as long as a session of theirs does: a client that comes back after
// all its sessions ended is told they were lost, and sends its own copy.
class NotesRegistry {
public:
    struct Entry {
        std::mutex busy; // one call at a time works with the notes
        std::shared_ptr<zdb::VersionNotes> notes = std::make_shared<zdb::VersionNotes>();
    };
    // The most notes the server keeps for one user's clients together: a copy sent back that would
    // take more is refused, so that no user makes the server hold what the others need.
    static constexpr size_t kMostPerUser = 500000;
    std::shared_ptr<Entry> find(const QString& user, const QByteArray& token);
    // The notes kept for the user's clients now, each client's counted once.
    size_t keptFor(const QString& user);
    // Adds the client's copy to the entry's notes (what the entry has already is newer) unless the
    // user's notes would then pass kMostPerUser; counted and added under one lock, so that clients
    // of one user sending copies at once get no more than one sending them alone.
    bool admit(const QString& user, Entry& entry, const std::vector<std::pair<zdb::VersionNotes::Key, qint64>>& copy);

private:
    size_t keptLocked(const QString& user); // under mutex_
    std::mutex mutex_;
    std::map<std::pair<QString, QByteArray>, std::weak_ptr<Entry>> entries_;
};

} // namespace zserver
