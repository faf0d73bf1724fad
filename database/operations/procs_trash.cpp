// The recycle bin. A deleted operation keeps its row and its transactions: its state and theirs
// get 100 added (so that nothing that counts done documents counts it, and restoring gives the
// state back), and op_trash records who deleted it and when. Removing for good deletes the rows.
//
// What the procedures decide:
// - Only an operation in the bin can be restored or removed for good; deleting one twice is
//   refused, as is deleting or restoring a document dated outside the open period (both change
//   the books of that period). Removing for good a document already in the bin changes no figure
//   and is allowed in any period.
// - The bin is kept per own company: emptying it and asking whether it is empty concern the
//   operations saved under the company given (0 for a book without one).

#include "database/oledate.h"
#include "database/operations/opcommon.h"
#include "database/operations/procedures.h"
#include "database/operations/records.h"
#include "database/reference/elementargs.h"
#include "database/totals.h"

namespace zdb {

using namespace args;
using namespace ops;

namespace procs_trash {

void setState(Connection& conn, int id, int done)
{
    totals::touchOperation(conn, id);
    conn.statement("UPDATE operations SET op_done = ? WHERE op_id = ?").run({done, id});
    conn.statement("UPDATE transactions SET tr_done = ? WHERE op_id = ?").run({done, id});
}

StoredOperation lockBinned(Connection& conn, int id)
{
    const StoredOperation op = lockOperation(conn, id);
    if (op.done < kDeleted)
        throw Error(Error::Kind::Refused, QStringLiteral("The operation %1 is not in the recycle bin.").arg(id));
    return op;
}

// (operation id): into the bin.
void bp_trash_delete(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0);
    const StoredOperation op = lockLiveOperation(conn, id);
    OpenPeriod(conn).require(op.date);
    setState(conn, id, op.done + kDeleted);
    conn.statement("INSERT INTO op_trash (op_id, tr_user, tr_time) VALUES (?, ?, ?) ON CONFLICT (op_id) DO UPDATE "
                   "SET tr_user = excluded.tr_user, tr_time = excluded.tr_time")
        .run({id, conn.user(), oleDateNow()});
    logDocument(conn, id, 3, 0);
}

// (operation id): back from the bin, in the state it had.
void bp_trash_restore(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0);
    const StoredOperation op = lockBinned(conn, id);
    OpenPeriod(conn).require(op.date);
    setState(conn, id, op.done - kDeleted);
    conn.statement("DELETE FROM op_trash WHERE op_id = ?").run({id});
    logDocument(conn, id, 1, 0);
}

// (operation id): removed for good, with its transactions and their rows.
void bp_trash_remove(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0);
    lockBinned(conn, id);
    conn.statement("DELETE FROM operations WHERE op_id = ?").run({id});
}

// (own company): every operation of the company in the bin removed for good.
void bp_trash_empty(Call& c)
{
    c.conn().statement("DELETE FROM operations WHERE op_company = ? AND op_done >= 100").run({c.argInt(0)});
}

// (own company) -> one row: the number of the company's operations in the bin.
void bp_trash_isemtpy(Call& c)
{
    Statement q = c.conn().statement("SELECT COUNT(*) FROM operations WHERE op_company = ? AND op_done >= 100");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (operation id) -> who deleted it and when, with its date, name, tag and folder; no row unless
// it is in the bin.
void bp_trash_info(Call& c)
{
    static constexpr auto kInfo = sqlJoin("SELECT ", zdbColumns(ZDB_OPERATION_TRASH_RECORD).text,
                                          " FROM op_trash t JOIN operations o ON o.op_id = t.op_id WHERE t.op_id = ?");
    Statement q = c.conn().statement(kInfo.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_OPERATION_TRASH_RECORD)));
}

const Procedure kProcedures[] = {
    {"bp_trash_delete", bp_trash_delete, "i", document(0, acl::kStateDelete, acl::kDeleteOps)},
    {"bp_trash_restore", bp_trash_restore, "i", document(0, acl::kStateDelete, acl::kDeleteOps)},
    {"bp_trash_remove", bp_trash_remove, "i", document(0, acl::kStateDelete, acl::kDeleteOps)},
    {"bp_trash_empty", bp_trash_empty, "i", kAdmin},
    {"bp_trash_isemtpy", bp_trash_isemtpy, "i", Access::Reads, kAnyone},
    {"bp_trash_info", bp_trash_info, "i", Access::Reads, seenDocument(0)},
};

} // namespace procs_trash

std::span<const Procedure> operationTrashProcedures()
{
    return procs_trash::kProcedures;
}

} // namespace zdb
