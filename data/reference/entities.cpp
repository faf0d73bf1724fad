/*
 * Turns calls on entity records and row sources into stored procedure calls, and the rows that
 * come back into records. Edits and lookups each hand one procedure text to a shared executor,
 * while cards go through a reader on loading and a binder on saving. The queries pass rows to the
 * virtual OnRow as they arrive. Access lists filter the tree and the search only; the set and
 * nested queries pass on whatever the procedure yields.
 */
#include "data/reference/entities.h"

#include "data/access/acl.h"
#include "data/reference/elementquery.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

// Loading and saving use different column lists: the head list fills the card in DB_Load, which
// then reads the code by itself, while the record list supplies the arguments of DB_Save.
DB_RECORD_READER(readEntityCardHead, FULL_ENTITY_INFO, ZDB_ENTITY_CARD_HEAD)
DB_RECORD_BINDER(bindEntityCard, FULL_ENTITY_INFO, ZDB_ENTITY_CARD_RECORD)
DB_RECORD_READER(readEntityTreeRow, SHORT_ENTITY_INFO, ZDB_ENTITY_TREE_RECORD)
DB_RECORD_READER(readEntitySetRow, SHORT_ENTITY_INFO, ZDB_ENTITY_SET_RECORD)
DB_RECORD_READER(readEntityFound, SHORT_ENTITY_INFO, ZDB_ENTITY_FOUND_RECORD)

// The search and nested rows up to the path, into a fresh record.
void readFoundRow(const oledb::Rowset& rs, SHORT_ENTITY_INFO& row)
{
    // The callers reuse one buffer for the whole query, and OnRow gets it by non-const reference.
    // Without the reset, a field that has no column here would carry over whatever an earlier
    // callback wrote into it.
    row = SHORT_ENTITY_INFO();
    readEntityFound(rs, row);
}

} // namespace

// --- SHORT_ENTITY_INFO --------------------------------------------------------------------------

long SHORT_ENTITY_INFO::DB_CreateNew(long parent, short type, const QString& name, ::GUID guid)
{
    return DB_CreateTreeElement(QStringLiteral("{? = call bp_entity_createnew} ?, ?, ?, ?"), parent, type, name, guid);
}

bool SHORT_ENTITY_INFO::DB_CanDelete(long id, bool report)
{
    return DB_ExecProcCanDelete(u" {? = call bp_entity_candelete} ?", id, report);
}

bool SHORT_ENTITY_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_entity_rename} ?, ?", id, name);
}

bool SHORT_ENTITY_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_entity_delete} ?", id);
}

bool SHORT_ENTITY_INFO::DB_ChangeType(long id, short type)
{
    return DB_ExecProcId2(u"{call bp_entity_settype} ?,? ", id, long(type));
}

long SHORT_ENTITY_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_entity_guid} ?", guid);
}

LoadResult DB_Entity_GetParent(long id, long& parent)
{
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_entity_getparent} ?", id, parent);
}

// --- FULL_ENTITY_INFO ---------------------------------------------------------------------------

LoadResult FULL_ENTITY_INFO::DB_Load()
{
    return DB_LoadCard(*this, QStringLiteral("{call bp_entity_load} ?"),
                       [](const oledb::Rowset& rs, FULL_ENTITY_INFO& row) {
                           // The head is read first, then the code only if the result is wide
                           // enough: with 14 columns the read of column 15 is skipped and the rest
                           // of the card still loads.
                           readEntityCardHead(rs, row);
                           // Our book gives the code after the GUID, so that a card loaded and saved keeps it.
                           if (rs.GetColumnCount() >= 15)
                               rs.GetWStr(15, row.Code);
                       });
}

bool FULL_ENTITY_INFO::DB_Save()
{
    return DB_SaveCard(QStringLiteral("{call bp_entity_save} ?,?,?,?,?,?,?,?,?,?,?,?,?"),
                       [&](oledb::Command& cmd) { bindEntityCard(cmd, 1, *this); });
}

// --- DBC_ENTITY_QUERY ---------------------------------------------------------------------------

bool DBC_ENTITY_QUERY::Query(QUERY_TREE& query)
{
    return DB_QueryTreeLevel<SHORT_ENTITY_INFO>(QStringLiteral(" {call bp_entity_tree} ?,?,?,?,?,?,?,?,?,?,?,?"),
                                                etEntity, query, readEntityTreeRow,
                                                [&](SHORT_ENTITY_INFO& row) { OnRow(row); });
}

bool DBC_ENTITY_QUERY::Query(QUERY_LIKE& query)
{
    CDbWaitCursor wait;
    SHORT_ENTITY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_entity_like} ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetWStr(1, query.Pattern, 512);
            cmd.SetI4(2, query.Short1);
            cmd.SetI4(3, query.Short2);
            cmd.SetI4(4, qint32(query.Long1));
        },
        [&](const oledb::Rowset& rs) {
            // The row is read before the check because the check needs its ID. Matches can come
            // from different branches, so each is judged with the path at its own column 10, not
            // with one path for the whole query. A rejected row is overwritten by the next one.
            readFoundRow(rs, row);
            if (extAclIsItemVisibleTree(etEntity, row.ID, DB_ReadMainPath(rs, 10)))
                OnRow(row);
        });
}

bool DBC_ENTITY_QUERY::Query(const CSet<long>& set)
{
    SHORT_ENTITY_INFO row;
    // Ids go out in batches of seven: a set of 16 takes three executions, with 7, 7 and 2 ids, and
    // all of them share this one row buffer.
    return DB_QueryIdSet(QStringLiteral("{call bp_entity_load7} ?,?,?,?,?,?,?"), set, [&](oledb::Rowset& rs) {
        row = SHORT_ENTITY_INFO();
        readEntitySetRow(rs, row);
        OnRow(row);
    });
}

bool DBC_ENTITY_QUERY::QueryNested(long id)
{
    SHORT_ENTITY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_entity_nested} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            readFoundRow(rs, row);
            OnRow(row);
        });
}

// --- DBC_ENTITY_NESTED --------------------------------------------------------------------------

bool DBC_ENTITY_NESTED::Query(long id)
{
    return DB_RunRowQuery(
        QStringLiteral("{call bp_entity_nested2} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) { OnRow(long(rs.GetI4(1)), long(rs.GetI4(2))); });
}
