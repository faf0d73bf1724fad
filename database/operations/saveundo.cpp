#include "database/operations/saveundo.h"

#include <sqlite3.h>

namespace zdb::ops {

namespace {

// The engine may end a transaction itself on some failures (a full disk, an I/O error), which
// the connection learns only at its next commit or rollback.
bool engineHoldsTransaction(Connection& conn)
{
    auto* handle = static_cast<sqlite3*>(conn.nativeHandle());
    return conn.inTransaction() && handle && !sqlite3_get_autocommit(handle);
}

} // namespace

std::optional<NewOperationUndo> NewOperationUndo::mark(Connection& conn)
{
    if (conn.dialect().engine() != Engine::SQLite || !engineHoldsTransaction(conn))
        return std::nullopt;
    // The highest ids now: each a seek to the last row.
    Statement q = conn.statement("SELECT (SELECT max(op_id) FROM operations), (SELECT max(id) FROM change_log)");
    q.run({});
    NewOperationUndo undo;
    if (q.next()) {
        undo.operation_ = q.integer(0);
        undo.logLine_ = q.integer(1);
    }
    return undo;
}

void NewOperationUndo::undo(Connection& conn) const
{
    if (!engineHoldsTransaction(conn))
        return;
    conn.statement("DELETE FROM operations WHERE op_id > ?").run({operation_});
    conn.statement("DELETE FROM change_log WHERE id > ?").run({logLine_});
}

} // namespace zdb::ops
