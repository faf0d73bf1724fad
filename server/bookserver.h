#pragma once
// zemvik-server: serves the books its settings name to clients of the provider "Zemvik Server".
// It alone holds a database login (the books' owner); clients log on as the book's users and reach
// the data only through the book's procedures, which run here with the rights of that user.
//
// One thread accepts; each client session runs on a thread of its own and borrows an owner
// connection per call, or keeps one while it holds a transaction or named locks. Sessions keep
// nothing the database does not: several servers may serve one PostgreSQL.

#include "server/logonguard.h"
#include "server/ownerpool.h"
#include "server/session.h"
#include "server/settings.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace zserver {

class BookServer {
public:
    explicit BookServer(Settings settings);
    ~BookServer(); // stops

    // Starts listening (throws std::runtime_error when it cannot) and accepts on a thread of
    // its own until stop().
    void start();
    // Ends every session (their transactions roll back, their locks go) and stops listening.
    void stop();
    // The port it listens on (the settings' port, or the one given for port 0).
    quint16 port() const { return port_; }

    // What sessions share.
    const Settings& settings() const { return settings_; }
    OwnerPool* pool(const QString& book);
    // The book's connections on the script login; null when the settings name no script login.
    OwnerPool* scriptPool(const QString& book);
    LogonGuard& guard() { return guard_; }
    NotesRegistry& notes() { return notes_; }
    const QSslCertificate& certificate() const { return certificate_; }
    const QSslKey& key() const { return key_; }
    bool stopping() const { return stopping_; }

private:
    void accept(qintptr socket);
    // Starts the waiting links that have a place now (an idle stranger giving way where one may),
    // and tells those that waited past the logon deadline why they are closed.
    void admitWaiting();
    struct Waiting;
    void start(const Waiting& w, std::chrono::steady_clock::time_point now);
    void reap();

    Settings settings_;
    QSslCertificate certificate_;
    QSslKey key_;
    std::map<QString, std::unique_ptr<OwnerPool>> pools_;
    std::map<QString, std::unique_ptr<OwnerPool>> scriptPools_;
    LogonGuard guard_;
    NotesRegistry notes_;
    std::atomic<bool> stopping_{false};
    quint16 port_ = 0;
    std::unique_ptr<QThread> acceptor_;
    // Threads of Qt's, so that their sockets have what Qt's networking expects of a thread.
    struct Running {
        std::unique_ptr<QThread> thread;
        std::atomic<bool> done{false};
        SessionState state;
        QHostAddress client;
        std::chrono::steady_clock::time_point since;
    };
    // An accepted link that waits for a place, unread.
    struct Waiting {
        qintptr socket;
        QHostAddress client;
        std::chrono::steady_clock::time_point since;
    };
    std::mutex sessionsMutex_;
    std::list<Running> sessions_;
    std::deque<Waiting> waiting_; // the acceptor's thread's alone
};

} // namespace zserver
