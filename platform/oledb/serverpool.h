#pragma once
// Sessions on book servers kept logged on between units of work: a unit takes one that was given
// back with the same server, book, user and password, or logs on anew, and gives it back when it
// ends. The server ends whatever a session given back still holds (a transaction, savepoints,
// named locks) before it is kept, and checks its logon again at its next use, so that a changed
// password or a removed user ends it there. A session that went or cannot be cleaned is closed.

#include "platform/oledb/serverclient.h"

#include <memory>
#include <mutex>
#include <vector>

namespace oledb {

class ServerSessionPool {
public:
    // Keeps at most `keep` idle sessions of one logon; those given back past it are closed.
    explicit ServerSessionPool(int keep = 64);
    ~ServerSessionPool();
    ServerSessionPool(const ServerSessionPool&) = delete;
    ServerSessionPool& operator=(const ServerSessionPool&) = delete;

    // Throws what ServerClient's constructor throws when a new session cannot log on.
    std::unique_ptr<ServerClient> take(const ServerAddress& address);
    void giveBack(std::unique_ptr<ServerClient> session);
    int idle() const;

    // The provider's pool: one for the process, as the data links of its units share it.
    static ServerSessionPool& process();

private:
    mutable std::mutex mutex_;
    const int keep_;
    std::vector<std::unique_ptr<ServerClient>> idle_;
};

// A session for a connection of the provider: taken from the pool, and given back to it when the
// connection closes.
std::unique_ptr<zdb::RemoteSession> pooledSession(ServerSessionPool& pool, const ServerAddress& address);

} // namespace oledb
