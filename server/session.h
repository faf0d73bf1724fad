#pragma once
// One client's session on the book server, run on its own thread: hello, logon as a book user,
// then calls until the client goes. Whatever the session holds (a transaction, savepoints, named
// locks) lives on the owner connection it keeps meanwhile and ends with the session.

#include "database/connection.h"
#include "database/scriptsql.h"
#include "server/ownerpool.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <memory>

namespace oledb::wire {
class Reader;
}

namespace zserver {

class BookServer;

// What the accepting thread and a session tell each other: the server keeps room for sessions
// that log on, and an idle link not logged on gives way to a newcomer when places run short.
struct SessionState {
    std::atomic<bool> loggedOn{false};
    std::atomic<bool> logonBegun{false}; // a logon came: the link is no idle stranger
    std::atomic<bool> welcomed{false}; // its hello was answered: a logon should follow at once
    std::atomic<qint64> welcomedAt{0}; // when, in steady-clock milliseconds
    std::atomic<bool> giveWay{false}; // asked of a stranger that has sent no logon
};

class ClientSession {
public:
    ClientSession(BookServer& server, qintptr socket, SessionState& state);
    ~ClientSession();
    void run();

private:
    bool open();
    // Answers one request; false when the link is to be closed.
    bool handle(QByteArray& payload);
    // The answer to one request (none: close the link without one); `keep` false closes it after.
    QByteArray answerTo(oledb::wire::Reader& in, bool& keep);
    QByteArray logon(oledb::wire::Reader& in);
    QByteArray call(oledb::wire::Reader& in);
    QByteArray beginCall(oledb::wire::Reader& in);
    QByteArray transaction(oledb::wire::Reader& in);
    QByteArray savepoint(oledb::wire::Reader& in);
    QByteArray script(oledb::wire::Reader& in);
    QByteArray reset();
    // The user's password hash as it is now; empty when the user is gone.
    QByteArray credential();
    zdb::ScriptRows readAsScriptLogin(QString sql, const QVariantList& values);

    // The connection for the next request: the session's own, or one borrowed for it.
    zdb::Connection& acquire();
    // Begins the client's transaction on the session's connection.
    bool beginAnew();
    // Gives a borrowed connection back unless the session now holds something on it.
    void release();

    BookServer& server_;
    qintptr descriptor_;
    SessionState& state_;
    std::unique_ptr<QTcpSocket> socket_;
    QHostAddress peer_;
    bool private_ = false; // loopback or TLS: a password may cross it
    OwnerPool* pool_ = nullptr;
    OwnerPool* scriptPool_ = nullptr;
    QString user_; // empty until logged on
    QByteArray credential_; // the user's password hash when the logon was checked
    std::unique_ptr<zdb::Connection> conn_;
    std::shared_ptr<NotesRegistry::Entry> notes_;
    QByteArray notesToken_;
};

} // namespace zserver
