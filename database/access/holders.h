#pragma once
// Who is asking: the holders (user and groups) of the logged-on user, the administrator gate of
// the procedures that change access, and the server role statements of PostgreSQL.

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace zdb {

// The logged-on user's name; empty (never null) for the owner of a single-file book without users.
QString currentUserName(Connection& conn);

// The groups of the logged-on user first, the user's own name last (a user's own entry is read
// after those of the groups, so that the rows that must win come last).
QStringList currentHolders(Connection& conn);

// Throws Error (Refused) unless the logged-on user administers the database: access lists,
// rights, users and states are changed by administrators only, on both engines.
void requireAdmin(Connection& conn);

// The name is a group (a role that cannot log on, or a group of the single-file database).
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

// PostgreSQL: a role statement run by the server function that quotes the role name as an
// identifier and the password as a literal. op: create_login, create_group, password, drop,
// grant, revoke, tables, untables.
void roleStatement(Connection& conn, const char* op, const QString& role, const QVariant& arg = {});
bool roleExists(Connection& conn, const QString& role);
// PostgreSQL: grants every table of the database to every user and group it lists again, so that
// the tables an upgrade adds are theirs too (a grant covers only the tables that exist when it is
// made). Nothing on a single-file database, whose users are not server roles.
void grantTablesToHolders(Connection& conn);

// The role whose members administer a PostgreSQL database, and the names under which the
// procedures list the two built-in groups.
inline constexpr const char* kAdminRole = "zemvik_admin";
inline constexpr const char* kUsersGroupName = "bp_public";
inline constexpr const char* kAdminsGroupName = "db_accessadmin";

} // namespace zdb
