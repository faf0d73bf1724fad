#pragma once
// The tables of access control and of the user's own stores: access lists, rights words, element
// trees with shortcuts, document states with their per-holder rights, menu actions and per-user
// parameters. Users and groups themselves are the foundation's (server roles on PostgreSQL, our
// own tables on a single-file database); here a user or group is a "holder" named as stored.

#include "database/connection.h"

namespace zdb {

// Builds the tables and their starting rows; runs inside the schema step's transaction.
void createAccessTables(Connection& conn);

} // namespace zdb
