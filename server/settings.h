#pragma once
// The settings of zemvik-server: one small INI file.
//
//   [server]
//   listen=127.0.0.1            any address off this machine needs certificate and key
//   port=5480
//   certificate=/etc/zemvik/server.crt
//   key=/etc/zemvik/server.key
//   owner=/etc/zemvik/owner.conn   the book owner's connection string (host=... port=... user=...
//                                  password=...); the file must be readable by its owner only
//   script=/etc/zemvik/script.conn the login of the role zemvik_script, on which a script's own SQL
//                                  runs (zemvik-db script-login); private as the owner's file
//   script_timeout_s=30         how long one statement of a script's own SQL may run
//   pool=16                     owner connections per book
//   clients=256                 sessions at once
//   clients_per_address=64      sessions at once from one client (an address; this machine's
//                               loopback addresses are one client, an IPv6 /64 one); a quarter of
//                               them not yet logged on, and half of `clients` in all: when those
//                               places are full the oldest link that has sent no logon for a
//                               second gives way, else the newcomer waits for a place (within
//                               logon_timeout_s, then it is told why)
//   message_limit=67108864      bytes of one message
//   answer_limit=33554432       bytes of the rows of a procedure or of a script's own SQL sent back (below the
//                               client's message limit, 64 MiB)
//   logon_timeout_s=10          a link not logged on within this is closed, a message it began
//                               included
//   idle_transaction_s=300      a session that leaves a transaction open and asks nothing for this
//                               long is closed (its transaction rolls back)
//   borrow_wait_s=15            how long a call waits for an owner connection before it is refused
//   user_share=8                owner connections of a book one user may hold at once (the
//                               default: half the pool; at most the pool)
//   logon_delay_ms=1000         added to the answer of each failed logon
//   logon_failures=5            failures within logon_window_s that stop a user name from one client
//   logon_window_s=900
//   [books]
//   main=zemvik_main            a book's name for clients = its database on the PostgreSQL server

#include "database/connection.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <map>

namespace zserver {

struct Settings {
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 5480;
    QString certificate;
    QString key;
    zdb::ConnectionSettings owner; // without a database: each book names its own
    zdb::ConnectionSettings script; // the script login, likewise; no user when the settings name none
    int scriptTimeoutMs = 30000;
    std::map<QString, QString> books; // name for clients -> database
    int pool = 16;
    int userShare = 8;
    int clients = 256;
    int clientsPerAddress = 64;
    quint32 messageLimit = 64u << 20;
    qint64 answerLimit = 32 << 20;
    int logonTimeoutMs = 10000;
    int idleTransactionMs = 300000;
    int borrowWaitMs = 15000;
    int logonDelayMs = 1000;
    int logonFailures = 5;
    int logonWindowSecs = 900;

    // Links not yet logged on may hold at most half the places, and from one address a quarter of
    // that address's share: the rest is kept for sessions that log on.
    int strangerPlaces() const { return std::max(1, clients / 2); }
    int strangersPerAddress() const { return std::max(1, clientsPerAddress / 4); }

    bool tls() const { return !certificate.isEmpty(); }
    bool scriptLogin() const { return !script.user.isEmpty(); }
    zdb::ConnectionSettings book(const QString& database) const { return onBook(owner, database); }
    zdb::ConnectionSettings scriptBook(const QString& database) const { return onBook(script, database); }

private:
    static zdb::ConnectionSettings onBook(zdb::ConnectionSettings s, const QString& database)
    {
        s.database = database;
        return s;
    }
};

// Reads the file; throws std::runtime_error with the reason the server refuses to start.
Settings loadSettings(const QString& path);
// The checks loadSettings makes of settings built otherwise (tests); throws the same way.
void checkSettings(const Settings& settings);
// Throws unless the file exists, belongs to this process's user and nobody else may read it;
// `what` names the file in the reason ("The owner's connection file").
void checkPrivateFile(const QString& path, const QString& what);

} // namespace zserver
