#include "server/ownerpool.h"

#include "database/error.h"

namespace zserver {

OwnerPool::OwnerPool(zdb::ConnectionSettings settings, Limits limits) : settings_(std::move(settings)), limits_(limits)
{}

OwnerPool::~OwnerPool() = default;

std::unique_ptr<zdb::Connection> OwnerPool::borrow(const QString& user)
{
    const QString key = user.toCaseFolded();
    std::unique_lock lock(mutex_);
    const auto poolFree = [this] { return !idle_.empty() || out_ < limits_.size; };
    const auto shareFree = [&] {
        const auto it = byUser_.find(key);
        return key.isEmpty() || it == byUser_.end() || it->second < limits_.userShare;
    };
    if (!returned_.wait_for(lock, limits_.wait, [&] { return poolFree() && shareFree(); })) {
        if (!shareFree())
            throw zdb::Error(zdb::Error::Kind::Refused,
                             QStringLiteral("The user '%1' already holds %2 of the book server's connections to the "
                                            "book, as many as one user may (open transactions, open editors or calls "
                                            "under way); try again when one of them ends.")
                                 .arg(user)
                                 .arg(limits_.userShare));
        throw zdb::Error(zdb::Error::Kind::Refused,
                         QStringLiteral("All %1 of the book server's connections to the book are held (by open "
                                        "transactions, open editors with their named locks, or calls under way); try "
                                        "again when one of them ends.")
                             .arg(limits_.size));
    }
    ++out_;
    if (!key.isEmpty())
        ++byUser_[key];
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
        try {
            if (conn)
                conn->checkLink();
            else
                conn = zdb::Connection::open(settings_);
        } catch (const zdb::Error&) {
            // The database refuses connections (it is starting up, or down): nothing has run.
            // Its own text names its address, which is the server's business, not a clerk's.
            throw zdb::Error(zdb::Error::Kind::Lost, QStringLiteral("The book server cannot reach its database now."),
                             QString::fromLatin1(zdb::kServerDownSqlState));
        }
        lock.lock();
        lentTo_[conn.get()] = key;
        return conn;
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        --out_;
        if (!key.isEmpty() && --byUser_[key] <= 0)
            byUser_.erase(key);
        returned_.notify_all();
        throw;
    }
}

void OwnerPool::giveBack(std::unique_ptr<zdb::Connection> conn, bool kept)
{
    if (!conn)
        return;
    QString key;
    {
        std::lock_guard lock(mutex_);
        const auto it = lentTo_.find(conn.get());
        if (it != lentTo_.end()) {
            key = it->second;
            lentTo_.erase(it);
        }
    }
    {
        // The notes of the session that used it go with that session, not with the connection.
        conn->shareVersionNotes(std::make_shared<zdb::VersionNotes>());
        try {
            if (conn->inTransaction())
                conn->rollback();
            if (conn->holdsLocks()) {
                conn->dialect().releaseAllLocks(*conn);
                conn->forgetLocks();
            }
            conn->releaseSnapshot();
            if (conn->lost() || !kept)
                conn.reset(); // a new one is opened when needed
        } catch (const zdb::Error&) {
            conn.reset();
        }
    }
    std::lock_guard lock(mutex_);
    --out_;
    if (!key.isEmpty() && --byUser_[key] <= 0)
        byUser_.erase(key);
    if (conn)
        idle_.push_back(std::move(conn));
    // Each waiter waits for its own user's share too: any of them may be the one this frees.
    returned_.notify_all();
}

std::shared_ptr<NotesRegistry::Entry> NotesRegistry::find(const QString& user, const QByteArray& token)
{
    std::lock_guard lock(mutex_);
    // Those of clients whose sessions all ended go first.
    std::erase_if(entries_, [](const auto& e) { return e.second.expired(); });
    std::weak_ptr<Entry>& kept = entries_[{user, token}];
    std::shared_ptr<Entry> entry = kept.lock();
    if (!entry) {
        entry = std::make_shared<Entry>();
        kept = entry;
    }
    return entry;
}

size_t NotesRegistry::keptFor(const QString& user)
{
    std::lock_guard lock(mutex_);
    return keptLocked(user);
}

bool NotesRegistry::admit(const QString& user, Entry& entry,
                          const std::vector<std::pair<zdb::VersionNotes::Key, qint64>>& copy)
{
    std::lock_guard lock(mutex_);
    if (keptLocked(user) + copy.size() > kMostPerUser)
        return false;
    std::lock_guard add(entry.notes->copyMutex);
    for (const auto& [key, version] : copy)
        entry.notes->loaded.try_emplace(key, version);
    return true;
}

size_t NotesRegistry::keptLocked(const QString& user)
{
    size_t total = 0;
    for (auto it = entries_.lower_bound({user, QByteArray()}); it != entries_.end() && it->first.first == user; ++it)
        if (const std::shared_ptr<Entry> entry = it->second.lock()) {
            std::lock_guard copy(entry->notes->copyMutex);
            total += entry->notes->loaded.size();
        }
    return total;
}

} // namespace zserver
