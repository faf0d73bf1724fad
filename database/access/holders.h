#pragma once
// Who is asking: the holders (user and groups) of the logged-on user and the administrator gate of
// the procedures that change access. Users and groups are the book's own on both engines.

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace zdb {

// The logged-on user's name; empty (never null) for the owner of a single-file book without users.
QString currentUserName(Connection& conn);

// The groups of the logged-on user first, the user's own name last (a user's own entry is read
// after those of the groups, so that the rows that must win come last).
QStringList currentHolders(Connection& conn);
// The same of a user whose groups are known.
QStringList holdersOf(const QString& user, QStringList groups);

// Throws Error (Refused) unless the logged-on user administers the database: access lists,
// rights, users and states are changed by administrators only, on both engines.
void requireAdmin(Connection& conn);

// The name is a group of the book.
bool isGroupName(Connection& conn, const QString& name);

// Holder names as the client speaks them. The program puts a "_" before the name of a user or
// group it writes rights for and takes one off the names it lists; the book keeps a holder's
// entries under the holder's own name (a user's logon name, a group's name as made), the name
// its rights are read under at logon. These two are the only places that translate.
//
// The holder a client names: the name as given when such a user or group exists, else the name
// with its leading "_" taken off (or put on) when that one exists, else the name as given.
QString storedHolderName(Connection& conn, const QString& name);
// The name a holder is listed under for the client: with a leading "_" (kept when it has one).
QString clientHolderName(const QString& name);

// The names under which the procedures list the two built-in groups.
inline constexpr const char* kUsersGroupName = "bp_public";
inline constexpr const char* kAdminsGroupName = "db_accessadmin";

} // namespace zdb
