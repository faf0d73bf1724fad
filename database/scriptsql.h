#pragma once
// A script's own SQL: the text of a command that is not a procedure call, run where a script may
// read the book but neither its secrets nor write anything.

#include "database/connection.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <vector>

namespace zdb {

struct ScriptRows {
    QStringList names; // the columns' names
    QList<QMetaType> types; // their declared types (UnknownType where the engine declares none)
    std::vector<QVariantList> rows; // every row, values as Statement::value() gives them
    int affected = -1; // rows written, when an administrator's statement may write
};

// Runs one statement with the values bound to its "?" markers and returns all its rows; throws
// Error as the engine fails, and Refused for a text that is not a query.
//
// On a direct connection only (the book's owner, the tool and tests: a login that may do anything
// with the book anyway). PostgreSQL: a query only (SELECT, WITH, VALUES, TABLE), in a read-only
// transaction (a savepoint inside the client's own, which it leaves as it was) under the role
// "zemvik_script", which may read every table but the users and their password hashes, the groups,
// the access lists and rights, and the change log. The session's login may set the role back
// within the statement, so the functions that could do so are refused by name here: that keeps
// the owner's own scripts from reading secrets by mistake, and is no wall. The book server runs
// its clients' SQL on the script login instead (runScriptSqlAsScriptLogin). Where the book's
// setting SCRIPT_SQL_ADMIN is 1, an administrator's statement runs as the book's owner, and may
// write. SQLite: the statement may only read (query_only); a single-file book opened directly is
// its owner's file, whose tables are all the owner's anyway.
// About the bytes a value takes in a book server's answer to a client: texts as UTF-16, with a
// length. What the server's answer limit counts.
qint64 answerBytes(const QVariant& v);

ScriptRows runScriptSqlReadOnly(Connection& conn, const QString& sql, const QVariantList& values);

// A script's own SQL reads whole tables, whatever the book's access lists say: a user whose rights
// hide any document is refused it (Refused) on PostgreSQL, by the book server and by
// runScriptSqlReadOnly alike. The check is the access lists' own (database/access), put in force
// with the procedures' (setScriptSqlCheck, by the catalogue).
using ScriptSqlCheck = void (*)(Connection&);
void setScriptSqlCheck(ScriptSqlCheck check);
void requireScriptSqlReader(Connection& conn);

// Whether the book's setting SCRIPT_SQL_ADMIN (1) lets the user the connection acts for, an
// administrator, run SQL of a script's own that writes (runScriptSqlWriting, as the owner).
bool scriptSqlMayWrite(Connection& conn);
// `answerLimit` (bytes, -1: none) bounds the answer as a client would be sent it: a statement whose
// rows grow past it stops there, Refused, and keeps nothing. On PostgreSQL the engine refuses a row
// far over it before sending it, for queries and for writing statements that return rows; not for
// the statements it runs only on their own (FETCH, EXECUTE, EXPLAIN, SHOW, CALL), whose rows are
// received whole before they are counted.
ScriptRows runScriptSqlWriting(Connection& conn, const QString& sql, const QVariantList& values, qint64 answerLimit = -1);

// On a connection logged on as the role "zemvik_script" itself (the book server's script login):
// a query only, in a read-only transaction whose statements end after `timeoutMs`. The login
// cannot set any other role, so what the role may not read stays unread whatever the statement
// calls. Nothing the statement did outlives the call: the transaction rolls back (the settings it
// changed with it) and the advisory locks it took are let go. Refused when the login may read the
// book's users: the settings then name some other login than the script role's.
// `answerLimit` bounds its answer as for runScriptSqlWriting.
ScriptRows runScriptSqlAsScriptLogin(Connection& conn, QString sql, const QVariantList& values, int timeoutMs,
                                     qint64 answerLimit = -1);

} // namespace zdb
