#include "server/bookserver.h"

#include "database/registry.h"
#include "server/session.h"

#include <QFile>
#include <QTcpServer>
#include <algorithm>
#include <sys/socket.h>
#include <functional>
#include <future>
#include <stdexcept>

namespace zserver {

namespace {

// Hands each accepted socket on, unwrapped: the session makes its own socket (and TLS) of it.
class Acceptor final : public QTcpServer {
public:
    explicit Acceptor(std::function<void(qintptr)> take) : take_(std::move(take)) {}

protected:
    void incomingConnection(qintptr socket) override { take_(socket); }

private:
    std::function<void(qintptr)> take_;
};

constexpr int kAcceptWakeMsecs = 200;

QHostAddress peerOf(qintptr socket)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(int(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    // An IPv4 client of a dual-stack listener counts as itself.
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : peer;
}

} // namespace

BookServer::BookServer(Settings settings)
    : settings_(std::move(settings)), guard_(settings_.logonFailures, std::chrono::seconds(settings_.logonWindowSecs))
{
    checkSettings(settings_);
    // The procedures' catalogue puts the books' rights checks in place, the script SQL's among
    // them; made here, they are in force before the first client calls a procedure.
    (void)zdb::allProcedures();
    if (settings_.tls()) {
        QFile cert(settings_.certificate);
        QFile key(settings_.key);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            throw std::runtime_error("The TLS certificate or key cannot be read.");
        certificate_ = QSslCertificate(&cert, QSsl::Pem);
        key_ = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        if (key_.isNull())
            key_ = QSslKey(&key, QSsl::Ec, QSsl::Pem);
        if (certificate_.isNull() || key_.isNull())
            throw std::runtime_error("The TLS certificate or key is not valid PEM.");
    }
    const OwnerPool::Limits limits{settings_.pool, std::min(settings_.userShare, settings_.pool),
                                   std::chrono::milliseconds(settings_.borrowWaitMs)};
    for (const auto& [name, database] : settings_.books) {
        pools_[name] = std::make_unique<OwnerPool>(settings_.book(database), limits);
        if (settings_.scriptLogin())
            scriptPools_[name] = std::make_unique<OwnerPool>(settings_.scriptBook(database), limits);
    }
}

BookServer::~BookServer()
{
    stop();
}

OwnerPool* BookServer::pool(const QString& book)
{
    const auto it = pools_.find(book);
    return it == pools_.end() ? nullptr : it->second.get();
}

OwnerPool* BookServer::scriptPool(const QString& book)
{
    const auto it = scriptPools_.find(book);
    return it == scriptPools_.end() ? nullptr : it->second.get();
}

void BookServer::start()
{
    std::promise<QString> listening;
    auto result = listening.get_future();
    stopping_ = false;
    acceptor_.reset(QThread::create([this, &listening] {
        Acceptor acceptor([this](qintptr socket) { accept(socket); });
        acceptor.setMaxPendingConnections(64);
        if (!acceptor.listen(settings_.listen, settings_.port)) {
            listening.set_value(acceptor.errorString());
            return;
        }
        port_ = acceptor.serverPort();
        listening.set_value({});
        while (!stopping_) {
            acceptor.waitForNewConnection(kAcceptWakeMsecs);
            reap();
        }
    }));
    acceptor_->start();
    const QString error = result.get();
    if (!error.isEmpty()) {
        acceptor_->wait();
        acceptor_.reset();
        throw std::runtime_error(QStringLiteral("The server cannot listen on %1 port %2: %3")
                                     .arg(settings_.listen.toString())
                                     .arg(settings_.port)
                                     .arg(error)
                                     .toStdString());
    }
}

void BookServer::accept(qintptr socket)
{
    std::lock_guard lock(sessionsMutex_);
    const QHostAddress peer = peerOf(socket);
    int open = 0, strangers = 0, fromPeer = 0, strangersFromPeer = 0;
    for (const Running& r : sessions_) {
        if (r.done)
            continue;
        const bool stranger = !r.loggedOn;
        ++open;
        strangers += stranger;
        if (r.peer == peer) {
            ++fromPeer;
            strangersFromPeer += stranger;
        }
    }
    // One address may not take every place, loopback no more than any other (a local program can
    // flood as well as a remote one); links not yet logged on take at most half the places, and
    // few from one address: a flood of idle links leaves room for those who log on.
    if (open >= settings_.clients || fromPeer >= settings_.clientsPerAddress || strangers >= settings_.strangerPlaces()
        || strangersFromPeer >= settings_.strangersPerAddress()) {
        QTcpSocket refused;
        refused.setSocketDescriptor(socket);
        refused.abort(); // too many sessions: the client finds the link closed
        return;
    }
    Running& r = sessions_.emplace_back();
    r.peer = peer;
    r.thread.reset(QThread::create([this, socket, &r] {
        {
            ClientSession session(*this, socket, r.loggedOn);
            session.run();
        }
        r.done = true;
    }));
    r.thread->start();
}

void BookServer::reap()
{
    std::lock_guard lock(sessionsMutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->done) {
            it->thread->wait();
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

void BookServer::stop()
{
    stopping_ = true;
    if (acceptor_) {
        acceptor_->wait();
        acceptor_.reset();
    }
    std::lock_guard lock(sessionsMutex_);
    for (Running& r : sessions_)
        r.thread->wait();
    sessions_.clear();
}

} // namespace zserver
