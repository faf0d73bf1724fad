#pragma once
// Taking back the save of a new operation inside a transaction that the caller holds (an import
// of many documents) without a savepoint. On SQLite a savepoint has every page that the save then
// changes copied first, a sixth of an import's work, for an undo that is rarely needed.
//
// Before the save, the undo notes the highest ids of operations and change-log lines; should the
// save fail, the rows with higher ids go: the operation, with its transactions and their rows
// (which cascade from it), and its line of the change log. That is exactly what the save wrote,
// as a new row takes an id above every id in its table and no other connection writes while
// this one holds its transaction. Only where a failed statement takes back no more than itself
// and leaves the transaction going: on SQLite. PostgreSQL ends the transaction at a failed
// statement, so a save there keeps its savepoint.

#include "database/connection.h"

#include <optional>

namespace zdb::ops {

class NewOperationUndo {
public:
    // The mark before a new operation's save; none unless the connection is on SQLite inside a
    // transaction.
    static std::optional<NewOperationUndo> mark(Connection& conn);
    // Removes what the save wrote since the mark. Nothing to do when the engine has ended the
    // transaction itself (all of it was undone). Throws Error when the rows cannot be removed:
    // the caller must then roll back the whole transaction.
    void undo(Connection& conn) const;

private:
    qint64 operation_ = 0; // the highest ids at the mark
    qint64 logLine_ = 0;
};

} // namespace zdb::ops
