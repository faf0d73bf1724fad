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
