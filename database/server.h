#pragma once
// Whole databases on a PostgreSQL server: made and dropped through a connection to another
// database of the same server (normally "postgres").

#include "database/connection.h"

namespace zdb {

// A database name we accept: a letter or "_" and then letters, digits or "_", at most 63.
// Names are identifiers in SQL and cannot be bound, so nothing else is let through.
bool isValidDatabaseName(const QString& name);

// Settings from a libpq-style text: "host=127.0.0.1 port=5432 user=postgres password=x dbname=y".
ConnectionSettings parseLibpqSettings(const QString& text);

// Whether the connection's login owns its database: a superuser or the owner (or a member of the
// owner's role) on PostgreSQL; whoever opened the file on SQLite.
bool ownsDatabase(Connection& conn);

// A file that holds a password: Private when it is a regular file of this process's user that
// nobody else may read or write (mode 600 or stricter), Missing when there is no regular file.
enum class SecretFile { Private, Missing, Exposed };
SecretFile secretFileState(const QString& path);

// Lets the role "zemvik_script", which a script's own SQL reads the book as, log on to the book's
// database with the password: read-only and with a statement timeout by default, and nothing but
// what the book grants the role. The book server runs its clients' SQL on that login. Roles
// belong to the whole PostgreSQL server: one role, with one password, serves every book there.
// The password goes to the server only as its SCRAM verifier. Needs a login that may alter roles.
void enableScriptLogin(Connection& book, const QString& password);

void createServerDatabase(const ConnectionSettings& server, const QString& name);
void dropServerDatabase(const ConnectionSettings& server, const QString& name);
// A new database as a copy of another of the same server (nobody may be connected to that one).
// The server copies it through its write-ahead log, or, with `fileCopy`, copies its files between
// two checkpoints: far quicker where the server does not sync to disk, far slower where it does.
void copyServerDatabase(const ConnectionSettings& server, const QString& name, const QString& source,
                        bool fileCopy = false);
// Gives a database another name (nobody may be connected to it).
void renameServerDatabase(const ConnectionSettings& server, const QString& name, const QString& newName);

} // namespace zdb
