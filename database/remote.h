#pragma once
// A connection whose book lives behind a book server (zemvik-server): the runner hands every
// procedure call to the client's session there, and the connection's transactions, savepoints
// and a script's own SQL go to that session too. Nothing else runs through such a connection.

#include "database/connection.h"
#include "database/scriptsql.h"

#include <QString>
#include <QVariant>

namespace zdb {

class Call;
struct Procedure;

// The client's side of one session on a book server (platform/oledb implements it).
class RemoteSession {
public:
    virtual ~RemoteSession() = default;
    // Runs the procedure on the server and fills the call's return value and result sets, or
    // throws the Error the server's run threw; Error::Kind::Lost when the link went. The server
    // keeps the client's row versions under the notes' token; the answer brings the copy in
    // `notes` up to date, and a server that lost them gets the copy back.
    virtual void call(const Procedure& procedure, Call& call, VersionNotes& notes) = 0;
    // "BEGIN", "COMMIT" or "ROLLBACK"; false when the session refuses.
    virtual bool transaction(const QString& verb) = 0;
    // "SAVEPOINT n", "ROLLBACK TO SAVEPOINT n" or "RELEASE SAVEPOINT n"; throws Error.
    virtual void savepoint(const QString& statement) = 0;
    // A script's own SQL, run read-only on the server.
    virtual ScriptRows script(const QString& sql, const QVariantList& values) = 0;

    virtual bool lost() const = 0;
    // A new session with the same logon; throws Error::Kind::Lost with kServerDownSqlState when
    // the server does not answer.
    virtual void reconnect() = 0;
    // Reads what the server sent meanwhile without waiting, so that lost() tells a closed link.
    virtual void probe() = 0;
    // A link used by one thread at a time, not always the same: the thread that used it lets
    // it go, and the next one takes it before its first call. False when it is still another
    // thread's.
    virtual void leaveThread() {}
    virtual bool joinThread() { return true; }
};

// True for the savepoint statements a server session runs for its client.
bool isSavepointStatement(const QString& text);

} // namespace zdb
