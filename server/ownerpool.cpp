#include "server/ownerpool.h"

#include "database/error.h"

namespace zserver {

OwnerPool::OwnerPool(zdb::ConnectionSettings settings, int size) : settings_(std::move(settings)), size_(size) {}

OwnerPool::~OwnerPool() = default;

std::unique_ptr<zdb::Connection> OwnerPool::borrow()
{
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || out_ < size_; });
    ++out_;
    std::unique_ptr<zdb::Connection> conn;
    if (!idle_.empty()) {
        conn = std::move(idle_.back());
        idle_.pop_back();
    }
    lock.unlock();
    try {
        // A connection the database dropped while it stood idle (a restart, an administrator's
        // pg_terminate_backend) is opened anew here, before the request meets it: a script's SQL
        // is never repeated, and would fail once for every dead connection of the pool.
        if (conn)
            conn->checkLink();
        else
            conn = zdb::Connection::open(settings_);
        return conn;
    } catch (...) {
        lock.lock();
        --out_;
        returned_.notify_one();
        throw;
    }
}

void OwnerPool::giveBack(std::unique_ptr<zdb::Connection> conn)
{
    if (conn) {
        try {
            if (conn->inTransaction())
                conn->rollback();
            if (conn->holdsLocks()) {
                conn->dialect().releaseAllLocks(*conn);
                conn->forgetLocks();
            }
            conn->releaseSnapshot();
            if (conn->lost())
                conn.reset(); // a new one is opened when needed
        } catch (const zdb::Error&) {
            conn.reset();
        }
    }
    std::lock_guard lock(mutex_);
    --out_;
    if (conn)
        idle_.push_back(std::move(conn));
    returned_.notify_one();
}

std::shared_ptr<NotesRegistry::Entry> NotesRegistry::find(const QString& user, const QByteArray& token)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (now - swept_ > std::chrono::minutes(1)) {
        swept_ = now;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->second.used > kKeep && it->second.entry.use_count() == 1 ? entries_.erase(it) : std::next(it);
    }
    Kept& kept = entries_[{user, token}];
    if (!kept.entry)
        kept.entry = std::make_shared<Entry>();
    kept.used = now;
    return kept.entry;
}

} // namespace zserver
