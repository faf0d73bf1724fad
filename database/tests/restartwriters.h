#pragma once
// Clients saving operations while a PostgreSQL server of the test's own restarts under them (or
// under a book server they reach it through), as an office would: every save reported done is in
// the book whole, a save whose commit was cut off is whole or absent, no operation is half-written,
// no failure is anything but the loss of the link, and every client goes on saving after each
// restart.

#include "database/connection.h"
#include "database/tests/scratchpg.h"

#include <QVariantList>
#include <functional>
#include <memory>

namespace zdbtest {

// A new operation of two rows, saved as the client saves it: one transaction of several calls,
// the first of which takes its number of the rule, when one is given. Its id, given before the
// commit, is known even when the commit's outcome is not.
QVariantList operationHeader(qlonglong sum);
int saveOperation(zdb::Connection& conn, qlonglong first, qlonglong second, int* id, int rule = 0);

using Connect = std::function<std::unique_ptr<zdb::Connection>()>;
// `connect` opens a client's connection, `direct` one of the book's owner for the checks; the
// environment's ZEMVIK_RESTART_ROUNDS sets the restarts. Every operation in the book at the end
// has a number of its own. Reports with gtest's assertions.
void writersGoOnThroughRestarts(ScratchServer& server, int kClients, const Connect& connect, const Connect& direct);

} // namespace zdbtest
