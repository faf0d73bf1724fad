#include "server/bookserver.h"

#include "database/error.h"
#include "database/registry.h"
#include "platform/oledb/wire.h"
#include "server/session.h"

#include <QFile>
#include <QTcpServer>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <vector>
#include <future>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// How often the acceptor looks at the links waiting for a place.
constexpr int kAcceptWakeMsecs = 50;
// A link whose hello was answered and that has sent no logon within this is idle: it gives way
// when places run short. A program sends its logon straight after the answer, well within it. A
// link that has not even said hello (or finished its TLS handshake) is idle after the longer time.
constexpr std::chrono::milliseconds kIdleStrangerGrace(300);
constexpr std::chrono::milliseconds kSilentStrangerGrace(3000);

bool idleStranger(const SessionState& s, std::chrono::steady_clock::time_point since,
                  std::chrono::steady_clock::time_point now)
{
    if (s.loggedOn || s.logonBegun)
        return false;
    if (!s.welcomed)
        return now - since >= kSilentStrangerGrace;
    const std::chrono::steady_clock::time_point welcomed{std::chrono::milliseconds(s.welcomedAt.load())};
    return now - welcomed >= kIdleStrangerGrace;
}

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

// Tells a link that found no place why it is closed (in plain text only: a TLS link has no
// session yet to carry it), and closes it.
void turnAway(qintptr socket, bool tls)
{
    QTcpSocket link;
    link.setSocketDescriptor(socket);
    if (!tls)
        oledb::wire::send(link,
                          oledb::wire::Writer(oledb::wire::Kind::Failed)
                              .u8(quint8(zdb::Error::Kind::Refused))
                              .text(QStringLiteral("The book server has no place for another link now: too many are "
                                                   "logging on or waiting to. Try again in a moment."))
                              .text(QString())
                              .frame(),
                          1000);
    link.abort();
}

} // namespace

BookServer::BookServer(Settings settings)
    : settings_(std::move(settings)), guard_(settings_.logonFailures, std::chrono::seconds(settings_.logonWindowSecs))
{
    checkSettings(settings_);
#if defined(__GLIBC__)
    // Blocks of a MiB and more (a session's messages, texts and answers) are the system's own,
    // given back when freed: left to glibc, the bound grows with the largest block freed, and
    // sessions' threads keep up to twice it each at the top of their arenas for good.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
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
        // Links that come at once (an office logging on, a flood) wait in the kernel's queue only
        // until the next look: a short queue would drop the honest ones with the flood.
        acceptor.setListenBacklogSize(1024);
        if (!acceptor.listen(settings_.listen, settings_.port)) {
            listening.set_value(acceptor.errorString());
            return;
        }
        port_ = acceptor.serverPort();
        listening.set_value({});
        while (!stopping_) {
            acceptor.waitForNewConnection(kAcceptWakeMsecs);
            reap();
            admitWaiting();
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
    // The acceptor holds no more unread links than twice the server's places: past that the
    // newcomer is told at once. Those waiting keep their turn (a flood's links that are turned away
    // and come straight back do not push them out). The links wait for the acceptor's next look
    // (admitWaiting), which takes all that came at once together.
    if (waiting_.size() >= 2 * size_t(settings_.clients)) {
        turnAway(socket, settings_.tls());
        return;
    }
    waiting_.push_back({socket, clientOf(peerOf(socket)), std::chrono::steady_clock::now()});
}

void BookServer::admitWaiting()
{
    if (waiting_.empty())
        return;
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    std::lock_guard lock(sessionsMutex_);
    // The places taken, counted once for the whole look: in all and per client, and the idle
    // links not logged on, oldest first, that may give way. A link asked to give way no longer
    // counts: it ends at its next wake.
    struct Taken {
        int all = 0, strangers = 0;
        std::deque<Running*> idle;
    };
    Taken total;
    std::map<QString, Taken> byClient;
    std::vector<Running*> idle;
    for (Running& r : sessions_) {
        if (r.done || r.state.giveWay)
            continue;
        Taken& c = byClient[r.client.toString()];
        const bool stranger = !r.state.loggedOn;
        ++total.all;
        ++c.all;
        total.strangers += stranger;
        c.strangers += stranger;
        if (idleStranger(r.state, r.since, now))
            idle.push_back(&r);
    }
    std::sort(idle.begin(), idle.end(), [](const Running* a, const Running* b) { return a->since < b->since; });
    for (Running* r : idle) {
        total.idle.push_back(r);
        byClient[r->client.toString()].idle.push_back(r);
    }
    const auto giveWay = [&](Taken& from) {
        while (!from.idle.empty() && from.idle.front()->state.giveWay)
            from.idle.pop_front();
        if (from.idle.empty())
            return false;
        Running* r = from.idle.front();
        r->state.giveWay = true;
        Taken& c = byClient[r->client.toString()];
        --c.all;
        --c.strangers;
        --total.all;
        --total.strangers;
        return true;
    };
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        Taken& c = byClient[w->client.toString()];
        // One client may not take every place, this machine no more than any other (a local
        // program can flood as well as a remote one); links not yet logged on take at most half
        // the places, and a quarter of a client's: the rest is kept for those who log on. Where
        // they are full, the oldest idle link gives way: a flood of idle links cannot keep out one
        // that logs on at once, while honest links, which send their logon straight after the
        // hello, are not taken for idle ones. A newcomer with none to displace waits.
        const auto clientFull = [&] {
            return c.all >= settings_.clientsPerAddress || c.strangers >= settings_.strangersPerAddress();
        };
        const auto serverFull = [&] {
            return total.all >= settings_.clients || total.strangers >= settings_.strangerPlaces();
        };
        const bool room = (!clientFull() || (giveWay(c) && !clientFull())) && (!serverFull() || giveWay(total));
        if (room) {
            start(*w, now);
            ++c.all;
            ++c.strangers;
            ++total.all;
            ++total.strangers;
            w = waiting_.erase(w);
        } else if (now - w->since > std::chrono::milliseconds(settings_.logonTimeoutMs)) {
            turnAway(w->socket, settings_.tls());
            w = waiting_.erase(w);
        } else {
            ++w;
        }
    }
}

void BookServer::start(const Waiting& w, std::chrono::steady_clock::time_point now)
{
    Running& r = sessions_.emplace_back();
    r.client = w.client;
    r.since = now;
    r.thread.reset(QThread::create([this, socket = w.socket, &r] {
        {
            ClientSession session(*this, socket, r.state);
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
    for (const Waiting& w : waiting_)
        ::close(int(w.socket));
    waiting_.clear();
    std::lock_guard lock(sessionsMutex_);
    for (Running& r : sessions_)
        r.thread->wait();
    sessions_.clear();
}

} // namespace zserver
