#pragma once
// The book's change log: who added, changed or deleted which element, and when. Entries are
// written only while the book keeps a log (system parameter LOG is ON), in the transaction of the
// procedure that made the change, so that an edit that fails leaves no entry.

#include "database/connection.h"

namespace zdb::changelog {

// The action column of change_log.
enum class Action { Added = 1, Changed = 2, Deleted = 3 };

// `kind` is the element's kind as tree_items numbers it (1 accounts, 2 agents, 3 entities,
// 4 misc analytics).
void write(Connection& conn, int kind, int id, Action action);

} // namespace zdb::changelog
