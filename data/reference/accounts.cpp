/*
 * Reads and changes the chart of accounts through stored procedures. The static operations of the
 * short record mostly hand their call to shared executors; those that create elements open their
 * own session and pick the new id out of the answer. The full record loads and saves an account's
 * card. The query class turns result rows into short records and passes them one at a time to
 * OnRow. Access lists are applied in the tree query, row by row, and in IsVisible, which climbs
 * the parents of a single account; the code table and the pattern search pass their rows on
 * unfiltered.
 */
#include "data/reference/accounts.h"

#include "data/access/acl.h"
#include "data/reference/elementquery.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

// Reader and binder of the card are built from one record definition, so loading and saving follow
// the same field list. Tree rows have a definition of their own.
DB_RECORD_READER(readAccountCard, FULL_ACCOUNT_INFO, ZDB_ACCOUNT_CARD_RECORD)
DB_RECORD_BINDER(bindAccountCard, FULL_ACCOUNT_INFO, ZDB_ACCOUNT_CARD_RECORD)
DB_RECORD_READER(readAccountTreeRow, SHORT_ACCOUNT_INFO, ZDB_ACCOUNT_TREE_RECORD)

} // namespace

// --- SHORT_ACCOUNT_INFO -------------------------------------------------------------------------

long SHORT_ACCOUNT_INFO::DB_CreateNew(long parent, short type, const QString& code, const QString& name, long& planId,
                                      QString& planText, ::GUID guid)
{
    CDbWaitCursor wait;
    return DbReported(0L, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_account_createnew} ?, ?, ?, ?, ?"));
        cmd.SetWStr(1, code, 102);
        cmd.SetWStr(2, name, 512);
        cmd.SetI2(3, type);
        cmd.SetI4(4, qint32(parent));
        cmd.SetGuid(5, guid, true); // all zero: NULL, the book makes one
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            AfxThrowOLEDBException(nullptr, oledb::IID_IRowset); // no row: an error without records
        // The answer is a row of three columns: the new id, its chart's id and the chart's text.
        // The out arguments are written only after a row has arrived.
        const long id = rs.GetI4(1);
        planId = rs.GetI4(2);
        planText = rs.GetWStr(3, 102);
        return id;
    });
}

long SHORT_ACCOUNT_INFO::DB_CreateNewPlan(const QString& code, const QString& name, ::GUID guid)
{
    CDbWaitCursor wait;
    return DbReported(0L, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_accplan_createnew} ?, ?, ?"));
        // Here the new id comes back as the return value in marker 1, not in a row as in
        // DB_CreateNew, so the inputs start at 2.
        cmd.SetOutputI4(1, 0);
        cmd.SetWStr(2, code, 102);
        cmd.SetWStr(3, name, 512);
        cmd.SetGuid(4, guid, true);
        cmd.Execute();
        return long(cmd.GetOutputI4(1));
    });
}

bool SHORT_ACCOUNT_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_account_rename} ?, ?", id, name);
}

bool SHORT_ACCOUNT_INFO::DB_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u"{? = call bp_account_candelete} ?", id, true);
}

bool SHORT_ACCOUNT_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_account_delete} ?", id);
}

bool SHORT_ACCOUNT_INFO::DB_LoadSub(long id, CSet<long>& set)
{
    set.SetAt(id); // stays even when the call fails
    // Ids are added as the rows arrive, so a failure midway leaves those already read in the set.
    // The result tells whether the set is complete.
    return DB_RunRowQuery(
        QStringLiteral("{call bp_account_subs} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) { set.SetAt(rs.GetI4(1)); });
}

LoadResult SHORT_ACCOUNT_INFO::DB_GetParent(long id, long& parent)
{
    // Leaves the parent argument untouched, so a caller must look at the result before using it.
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_account_getparent} ?", id, parent);
}

// Builds the path from the account upwards and has the access lists judge it. For account 30 in
// group 20 of chart 10 the path becomes 30, 20, 10 and the chart passed on is 10.
bool SHORT_ACCOUNT_INFO::IsVisible(long id)
{
    // Id 0 and administrator mode are answered without a call to the database.
    if (id == 0 || extIsAdminMode())
        return true;
    // The account's path in its chart: the account, its parents, up to the chart.
    CTreePath path;
    long current = id;
    // Each level costs one database call. The climb ends at a parent of 0, and the limit of 64
    // levels stops it if the stored parents ever form a loop.
    for (int depth = 0; current && depth < 64; ++depth) {
        path.Add(DWORD(current));
        long parent = 0;
        if (DB_GetParent(current, parent) != LoadResultLoaded)
            break;
        current = parent;
    }
    // Entries are added from the bottom up, so the last one is the topmost element reached.
    const long plan = path.GetSize() ? long(path.GetAt(path.GetSize() - 1)) : 0;
    return extACLIsAccountVisible(id, path, plan);
}

long SHORT_ACCOUNT_INFO::DB_GetPlanID(long id)
{
    return DB_ExecProcGetLong(u"{call bp_account_plan} ?", id);
}

long SHORT_ACCOUNT_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_account_guid} ?", guid);
}

bool SHORT_ACCOUNT_INFO::DB_HasSub(long id)
{
    // Only an answer above 0 counts as yes; zero and negative answers both mean no.
    return DB_ExecProcReturnValue(u"{? = call bp_account_hassub} ?", id) > 0;
}

QString SHORT_ACCOUNT_INFO::GetDrawText(const QString& pattern) const
{
    // In this order on the growing text: a placeholder that a value brings in is replaced by a
    // later step, as the users' patterns have always behaved.
    QString text = pattern;
    // The order matters for values that contain placeholders themselves. A name of "%code" on an
    // account with code 51 ends as 51, because the code step comes later; a name of "%id" stays as
    // it is, because the id step is already over.
    text.replace(QLatin1String("%id"), QString::number(ID));
    text.replace(QLatin1String("%name"), Name.toQString());
    text.replace(QLatin1String("%code"), Code.toQString());
    text.replace(QLatin1String("%plan"), PlanText.toQString());
    text.replace(QLatin1String("%tag"), Tag.toQString());
    return text;
}

// --- FULL_ACCOUNT_INFO --------------------------------------------------------------------------

LoadResult FULL_ACCOUNT_INFO::DB_Load()
{
    return DB_LoadCard(*this, QStringLiteral("{call bp_account_load} ?"), readAccountCard);
}

bool FULL_ACCOUNT_INFO::DB_Save(bool)
{
    return DB_SaveCard(QStringLiteral("{call bp_account_save} ?,?,?,?,?,?,?,?"), [&](oledb::Command& cmd) {
        cmd.SetI4(1, qint32(ID));
        bindAccountCard(cmd, 1, *this);
    });
}

// --- DB_Account_LoadArray -----------------------------------------------------------------------

bool DB_Account_LoadArray(const std::vector<long>& ids, CGArray<SHORT_ACCOUNT_INFO>& accounts)
{
    return DbReported(false, [&] {
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), QStringLiteral("{call bp_account_load7} ?,?,?,?,?,?,?"), ids,
                            [&](oledb::Rowset& rs) {
                                // Flag (7) and GUID (9) come too but are not the row's.
                                SHORT_ACCOUNT_INFO row;
                                // Each record starts from defaults, and PlanID and PlanText keep
                                // them, because they are not read from these rows. Code that needs
                                // the chart must get it elsewhere, for instance from DB_GetPlanID.
                                row.ID = rs.GetI4(1);
                                row.Type = rs.GetI2(2);
                                rs.GetWStr(3, row.Name);
                                rs.GetWStr(4, row.Tag);
                                rs.GetWStr(5, row.Memo);
                                rs.GetWStr(6, row.Code);
                                row.SaldoType = rs.GetI2(8);
                                accounts.Add(row);
                            });
        return true;
    });
}

// --- DBC_ACCOUNT_QUERY --------------------------------------------------------------------------

bool DBC_ACCOUNT_QUERY::Query(QUERY_TREE& query)
{
    // The level right under a chart is judged with that chart; deeper and top levels without.
    const long chart = query.GetDepth() == 1 && query.GetSize() > 0 ? long(query.GetAt(0)) : 0;
    SHORT_ACCOUNT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_account_tree} ?,?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) { DB_SetElementTreeParams(cmd, query, false); },
        [&](const oledb::Rowset& rs) {
            // The check needs only the id in column 1, so a hidden account is dropped before the
            // rest of its row is read, and the query goes on with the next one.
            if (!extACLIsAccountVisible(rs.GetI4(1), query, chart))
                return;
            // OnRow receives the buffer as a changeable reference; clearing it keeps a handler's
            // changes and old values out of the next row.
            row = SHORT_ACCOUNT_INFO();
            readAccountTreeRow(rs, row);
            OnRow(row);
        });
}

bool DBC_ACCOUNT_QUERY::QueryPlans()
{
    // A tree query with nothing set asks for the top level, where the charts are. The rows still
    // pass the visibility check in Query, with 0 for the chart.
    QUERY_TREE top;
    return Query(top);
}

bool DBC_ACCOUNT_QUERY::QueryHash(long chart)
{
    SHORT_ACCOUNT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_account_hash} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(chart)); },
        [&](const oledb::Rowset& rs) {
            // Only id, code, chart and kind are filled; the name and the other fields stay at
            // their defaults, so handlers for this query must not rely on them.
            row = SHORT_ACCOUNT_INFO();
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Code);
            row.PlanID = rs.GetI4(3);
            row.Type = rs.GetI2(4);
            OnRow(row);
        });
}

bool DBC_ACCOUNT_QUERY::QueryLike(QUERY_LIKE& query)
{
    CDbWaitCursor wait;
    SHORT_ACCOUNT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_account_like} ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetWStr(1, query.Pattern, 512);
            cmd.SetI4(2, query.Short1);
            cmd.SetI4(3, query.Short1);
            cmd.SetI4(4, qint32(query.Long1));
        },
        [&](const oledb::Rowset& rs) {
            row = SHORT_ACCOUNT_INFO();
            row.ID = rs.GetI4(1);
            row.Type = rs.GetI2(2);
            rs.GetWStr(3, row.Name);
            rs.GetWStr(4, row.Tag);
            rs.GetWStr(5, row.Code);
            row.SaldoType = rs.GetI2(6);
            // Matches can come with their chart's id and text, which a handler needs to tell apart
            // equal codes from different charts.
            row.PlanID = rs.GetI4(7);
            rs.GetWStr(8, row.PlanText);
            OnRow(row);
        });
}
