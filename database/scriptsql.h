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
// PostgreSQL: a query only (SELECT, WITH, VALUES, TABLE), in a read-only transaction (a savepoint
// inside the client's own, which it leaves as it was) under the role "zemvik_script", which may
// read every table but the users and their password hashes, the groups, the access lists and
// rights, and the change log. Where the book's setting SCRIPT_SQL_ADMIN is 1, an administrator's
// statement runs as the book's owner instead, and may write.
// SQLite: the statement may only read (query_only); a single-file book opened directly is its
// owner's file, whose tables are all the owner's anyway.
ScriptRows runScriptSqlReadOnly(Connection& conn, const QString& sql, const QVariantList& values);

} // namespace zdb
