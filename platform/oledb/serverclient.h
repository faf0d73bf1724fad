#pragma once
// The client's session on a book server ("Provider=Zemvik Server"): one link, over TLS where
// the server is not on this machine, logged on as one of the book's users. Every procedure call,
// transaction, savepoint and script statement of the connection goes over it and waits for its
// answer; a BEGIN travels with the call that follows it.

#include "database/remote.h"

#include <QString>
#include <memory>

class QTcpSocket;

namespace oledb {

struct ServerAddress {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5480;
    QString book;
    QString user;
    QString password;
    bool encrypt = false; // always for an address off this machine
    QString certificate; // a certificate file to trust besides the system's
};

class ServerClient final : public zdb::RemoteSession {
public:
    // Connects and logs on; throws zdb::Error (AuthFailed for a refused name or password, Refused
    // for another refusal, Lost with kServerDownSqlState when the server does not answer).
    explicit ServerClient(ServerAddress address);
    ~ServerClient() override;

    void call(const zdb::Procedure& procedure, zdb::Call& call, zdb::VersionNotes& notes) override;
    bool transaction(const QString& verb) override;
    void savepoint(const QString& statement) override;
    zdb::ScriptRows script(const QString& sql, const QVariantList& values) override;
    bool lost() const override { return lost_; }
    void reconnect() override;
    void probe() override;

    const ServerAddress& address() const { return address_; }
    // Requests answered since the session was made (the logon's among them).
    quint64 roundTrips() const { return roundTrips_; }
    // Asks the server to end what the session holds (a transaction, savepoints, named locks) and
    // keep only its logon; false when it did not answer so, and the session is not to be kept.
    bool reset();
    // A session kept between units belongs to no thread; the thread of the next unit takes it.
    // Only the thread it belongs to uses it, or lets it go.
    bool onThisThread() const;
    void leaveThread() override;
    bool joinThread() override;

private:
    void connect();
    QByteArray ask(const QByteArray& frame); // the answer's bytes; throws what the server failed with
    [[noreturn]] void linkWent();

    // Sends a BEGIN that waits for the unit's first call; false when the server refused it.
    bool beginNow();

    ServerAddress address_;
    std::unique_ptr<QTcpSocket> socket_;
    bool lost_ = false;
    // A BEGIN asked for and not yet sent: it goes with the next call, one round trip for both.
    bool beginPending_ = false;
    quint64 roundTrips_ = 0;
};

// True for a host name or address of this machine's loopback.
bool isLoopbackHost(const QString& host);

} // namespace oledb
