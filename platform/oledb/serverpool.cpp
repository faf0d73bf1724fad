/*
 * Lends logged-on server sessions to units of work and takes them back afterwards. A connection
 * holds a PooledSession, which forwards its calls to a ServerClient and passes that client to
 * giveBack when it is destroyed. take prefers an idle session with an equal logon and connects
 * anew when there is none. The mutex guards idle_ alone: probing, resetting and connecting wait
 * for the network and so run outside it.
 */
#include "platform/oledb/serverpool.h"

#include "database/remote.h"

#include <algorithm>

namespace oledb {

namespace {

bool encrypted(const ServerAddress& a)
{
    // Compares what happens on the link, not the flag: for a host off this machine, encrypt false
    // and encrypt true both give true, so two such addresses can share a session.
    return a.encrypt || !isLoopbackHost(a.host);
}

// The same logon: a session is never lent to a client that names another password.
bool sameLogon(const ServerAddress& a, const ServerAddress& b)
{
    return a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port && a.book == b.book && a.user == b.user
           && a.password == b.password && encrypted(a) == encrypted(b) && a.certificate == b.certificate;
}

class PooledSession final : public zdb::RemoteSession {
public:
    PooledSession(ServerSessionPool& pool, std::unique_ptr<ServerClient> client)
        : pool_(pool), client_(std::move(client))
    {}
    // The pool is held by reference and must outlive this object.
    ~PooledSession() override { pool_.giveBack(std::move(client_)); }

    void call(const zdb::Procedure& procedure, zdb::Call& call, zdb::VersionNotes& notes) override
    {
        client_->call(procedure, call, notes);
    }
    bool transaction(const QString& verb) override { return client_->transaction(verb); }
    void savepoint(const QString& statement) override { client_->savepoint(statement); }
    zdb::ScriptRows script(const QString& sql, const QVariantList& values) override
    {
        return client_->script(sql, values);
    }
    bool lost() const override { return client_->lost(); }
    void reconnect() override { client_->reconnect(); }
    void probe() override { client_->probe(); }
    void leaveThread() override { client_->leaveThread(); }
    bool joinThread() override { return client_->joinThread(); }

private:
    ServerSessionPool& pool_;
    std::unique_ptr<ServerClient> client_;
};

} // namespace

ServerSessionPool::ServerSessionPool(int keep) : keep_(keep) {}

ServerSessionPool::~ServerSessionPool() = default;

ServerSessionPool& ServerSessionPool::process()
{
    // Never destroyed: its sessions close with the process, after Qt's networking may be gone.
    static auto* const pool = new ServerSessionPool;
    return *pool;
}

std::unique_ptr<ServerClient> ServerSessionPool::take(const ServerAddress& address)
{
    for (;;) {
        std::unique_ptr<ServerClient> session;
        {
            std::lock_guard lock(mutex_);
            // Searches from the back, so the session given back last is lent first.
            const auto it = std::find_if(idle_.rbegin(), idle_.rend(),
                                         [&](const auto& s) { return sameLogon(s->address(), address); });
            if (it == idle_.rend())
                break;
            session = std::move(*it);
            // A reverse iterator's base() is one element further on, so next(it).base() points at
            // the very element just moved from.
            idle_.erase(std::next(it).base());
        }
        // A session whose server went meanwhile is closed, not lent.
        if (session->joinThread()) {
            session->probe();
            if (!session->lost())
                return session;
        }
    }
    return std::make_unique<ServerClient>(address);
}

void ServerSessionPool::giveBack(std::unique_ptr<ServerClient> session)
{
    // A session given back from a thread other than its own is closed, never used from there.
    if (!session || session->lost() || !session->onThisThread() || !session->reset())
        return;
    // Must come before push_back: once the session is in idle_, another thread may take it and
    // join it.
    session->leaveThread();
    std::lock_guard lock(mutex_);
    // The limit counts sessions of this logon, not the whole list: with keep_ 64, two users may
    // have 64 idle each.
    const auto kept = std::count_if(idle_.begin(), idle_.end(),
                                    [&](const auto& s) { return sameLogon(s->address(), session->address()); });
    if (kept < keep_)
        idle_.push_back(std::move(session));
}

int ServerSessionPool::idle() const
{
    std::lock_guard lock(mutex_);
    return int(idle_.size());
}

std::unique_ptr<zdb::RemoteSession> pooledSession(ServerSessionPool& pool, const ServerAddress& address)
{
    return std::make_unique<PooledSession>(pool, pool.take(address));
}

} // namespace oledb
