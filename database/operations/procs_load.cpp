// The loads of operations (headers and transactions as two result sets), their properties, the
// currency rows of a transaction, and the small look-ups and changes of a stored operation.
//
// What the procedures decide:
// - The loads return an operation whatever its state, the recycle bin included (the bin's view
//   shows its documents); InBinder is 1 when at least one binder holds the operation. A user
//   reads only what the access list of its folder and its document state let the user see.
// - Transactions come in the order of their lists and rows.
// - The properties save writes only the texts whose change bit is set (0x1 name, 0x4 memo, 0x8
//   tag), so that two users who change different texts keep both changes.
// - Nothing is written to a document dated outside the open period: its properties, its external
//   status and its folder stay as the closed period left them, as its figures do.
// - A move to folder 0 takes the operation out of every folder; another folder must exist, and
//   the user needs the right to create documents in it.
// - Each change of a stored document (properties, external status, folder) moves its version
//   on: a copy another user loaded before it is stale and its save is refused.

#include "database/access/userrights.h"
#include "database/operations/opcommon.h"
#include "database/operations/procedures.h"
#include "database/operations/records.h"
#include "database/reference/elementargs.h"

namespace zdb {

using namespace args;
using namespace ops;

namespace procs_load {

constexpr auto kHeaders = sqlJoin("SELECT ", zdbColumns(ZDB_OPERATION_RECORD).text, " FROM operations ");
constexpr auto kTransactions = sqlJoin("SELECT ", zdbColumns(ZDB_TRANSACTION_RECORD).text, " FROM transactions ");

// The versions of the operations about to be read, noted for their saves. Read before the rows:
// a save between the two reads then meets a version older than what was shown, and is refused
// rather than let through.
void noteVersions(Call& c, const QVariantList& ids)
{
    static constexpr Sql kVersions{"SELECT op_id, op_version FROM operations WHERE op_id IN (?, ?, ?, ?, ?, ?, ?)"};
    QVariantList seven = ids;
    while (seven.size() < 7)
        seven << 0;
    Statement q = c.conn().statement(kVersions);
    q.run(seven);
    while (q.next())
        c.conn().noteVersion(kOperationRows.table, q.integer(0), q.integer(1));
}

// Locks the stored operation (lockOperation) for a change of it; refused when its date lies
// outside the open period.
void lockOpenOperation(Connection& conn, int id)
{
    OpenPeriod(conn).require(lockOperation(conn, id).date);
}

// (operation id): its header, then its transactions.
void bp_operation_load(Call& c)
{
    noteVersions(c, {c.argInt(0)});
    static constexpr auto kOne = sqlJoin(kHeaders.text, "WHERE op_id = ?");
    static constexpr auto kItsTransactions =
        sqlJoin(kTransactions.text, "WHERE op_id = ? ORDER BY tr_list, tr_row, tr_id");
    Statement headers = c.conn().statement(kOne.text);
    headers.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(headers), zdbColumnKinds(ZDB_OPERATION_RECORD)));
    Statement rows = c.conn().statement(kItsTransactions.text);
    rows.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(rows), zdbColumnKinds(ZDB_TRANSACTION_RECORD)));
}

// The ids of the operations the user may see, 0 in place of the others: a list of seven names
// documents of any folder, and those the user's rights hide are left out as if they were not there.
QVariantList visibleOnly(Call& c, QVariantList ids)
{
    ListViewer viewer(c.conn());
    if (viewer.seesAll())
        return ids;
    static constexpr Sql kPlaces{"SELECT op_id, op_folder, op_state FROM operations WHERE op_id IN (?, ?, ?, ?, ?, ?, ?)"};
    Statement q = c.conn().statement(kPlaces);
    q.run(ids);
    QSet<qint64> seen;
    while (q.next())
        if (viewer.seesDocument(long(q.integer(1)), long(q.integer(2))))
            seen.insert(q.integer(0));
    for (QVariant& id : ids)
        if (!seen.contains(id.toLongLong()))
            id = 0;
    return ids;
}

// (seven operation ids, 0 for none): their headers, then all their transactions; those the user
// may not see are left out.
void bp_operation_load7(Call& c)
{
    static constexpr auto kSeven = sqlJoin(kHeaders.text, "WHERE op_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY op_id");
    static constexpr auto kTheirTransactions =
        sqlJoin(kTransactions.text, "WHERE op_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY op_id, tr_list, tr_row, tr_id");
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    ids = visibleOnly(c, std::move(ids));
    noteVersions(c, ids);
    Statement headers = c.conn().statement(kSeven.text);
    headers.run(ids);
    c.addResult(ResultSet(std::move(headers), zdbColumnKinds(ZDB_OPERATION_RECORD)));
    Statement rows = c.conn().statement(kTheirTransactions.text);
    rows.run(ids);
    c.addResult(ResultSet(std::move(rows), zdbColumnKinds(ZDB_TRANSACTION_RECORD)));
}

// (transaction id): its currency rows by slot.
void bp_trans_loadcy(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_TRANS_CURRENCY_RECORD).text,
                                          " FROM trans_curs WHERE tr_id = ? ORDER BY tc_no");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_TRANS_CURRENCY_RECORD)));
}

void bp_opprop_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_OPERATION_PROP_RECORD).text, " FROM operations WHERE op_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_OPERATION_PROP_RECORD)));
}

// (id, name, tag, memo, change flags).
void bp_opprop_save(Call& c)
{
    const int id = c.argInt(0), flags = c.argInt(4);
    lockOpenOperation(c.conn(), id);
    c.conn()
        .statement("UPDATE operations SET op_name = CASE WHEN ? = 1 THEN ? ELSE op_name END, "
                   "op_tag = CASE WHEN ? = 1 THEN ? ELSE op_tag END, "
                   "op_memo = CASE WHEN ? = 1 THEN ? ELSE op_memo END WHERE op_id = ?")
        .run({(flags & 0x1) ? 1 : 0, c.arg(1), (flags & 0x8) ? 1 : 0, c.arg(2), (flags & 0x4) ? 1 : 0, c.arg(3), id});
    moveOperationVersion(c.conn(), id);
}

// (operation id) -> its folder, 0 for none or no such operation.
void bp_operation_getfolder(Call& c)
{
    Statement q = c.conn().statement("SELECT op_folder FROM operations WHERE op_id = ?");
    q.run({c.argInt(0)});
    c.setReturn(q.next() ? int(q.integer(0)) : 0);
}

// (GUID) -> the operation with it, 0 for none.
void bp_operation_guid(Call& c)
{
    c.setReturn(idByGuid(c.conn(), "SELECT op_id FROM operations WHERE op_guid = ?", c.arg(0)));
}

// (id, external status).
void bp_operation_setxstatus(Call& c)
{
    const int id = c.argInt(0);
    lockOpenOperation(c.conn(), id);
    Statement q = c.conn().statement("UPDATE operations SET op_xstatus = ? WHERE op_id = ?");
    q.run({c.arg(1), id});
    requireOneRow(q, QStringLiteral("The operation %1 does not exist: another user may have deleted it.").arg(id));
    moveOperationVersion(c.conn(), id);
}

// (operation id, folder id).
void bp_operation_move(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0), folder = c.argInt(1);
    if (folder != 0)
        requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM folders WHERE fld_id = ?"), folder,
                        QStringLiteral("The folder %1 does not exist.").arg(folder));
    lockOpenOperation(conn, id);
    conn.statement("UPDATE operations SET op_folder = ? WHERE op_id = ?").run({nullIfZero(folder), id});
    moveOperationVersion(conn, id);
}

const Procedure kProcedures[] = {
    {"bp_operation_load", bp_operation_load, "i", Access::Reads, seenDocument(0)},
    {"bp_operation_load7", bp_operation_load7, "iiiiiii", Access::Reads, kAnyone},
    {"bp_trans_loadcy", bp_trans_loadcy, "i", Access::Reads, seenRow(0)},
    {"bp_opprop_load", bp_opprop_load, "i", Access::Reads, seenDocument(0)},
    {"bp_opprop_save", bp_opprop_save, "ittti", document(0, acl::kStateEdit, acl::kChangeOps)},
    {"bp_operation_getfolder", bp_operation_getfolder, "i", Access::Reads, kAnyone},
    {"bp_operation_guid", bp_operation_guid, "g", Access::Reads, kAnyone},
    {"bp_operation_setxstatus", bp_operation_setxstatus, "it", document(0, acl::kStateEdit, acl::kChangeOps)},
    {"bp_operation_move", bp_operation_move, "ii", document(0, 0, acl::kMoveOps).into(1)},
};

} // namespace procs_load

std::span<const Procedure> operationLoadProcedures()
{
    return procs_load::kProcedures;
}

} // namespace zdb
