// The payroll's method codes.

#include "data/payroll/mtdcodes.h"

#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace {

// Runs the stored procedures that load, save, create and delete the payroll's method codes and
// keep the dependencies between them. Queries for whole codes read each row with readCode and pass
// it to the virtual OnRow; QueryHash and QueryGlobals pick out a few columns by hand. Load and
// Save work on the code named by the record's ID. CreateNew sends only the name, kind, code, group
// and GUID and leaves ID alone, so to store the other fields a caller puts the returned id into
// the record and then calls Save.
DB_RECORD_READER(readCode, SHORT_MTDCODE_INFO, ZDB_MTDCODE_RECORD)
DB_RECORD_BINDER(bindCode, SHORT_MTDCODE_INFO, ZDB_MTDCODE_RECORD)

// Runs a code query: every row read into one record and handed on.
template <class Fill>
bool runCodeQuery(DBC_MTDCODE_QUERY& query, const QString& text, Fill&& fill)
{
    // One record serves all rows, so a handler that keeps a code must copy it before it returns.
    SHORT_MTDCODE_INFO row;
    return DB_RunRowQuery(text, fill, [&](const oledb::Rowset& rs) {
        readCode(rs, row);
        query.OnRow(&row);
    });
}

// Fills the place of the parameter step for procedures that take none, since DB_RunRowQuery is
// given a callable there.
void noParams(oledb::Command&) {}

} // namespace

// --- SHORT_MTDCODE_INFO -------------------------------------------------------------------------

bool SHORT_MTDCODE_INFO::AddDepend(long code, long dependsOn)
{
    return DB_ExecProcId2(u"{call pp_mtdcode_dependadd} ?, ?", code, dependsOn);
}

bool SHORT_MTDCODE_INFO::AddDependIfNeeded(long code, long dependsOn)
{
    return AddDepend(code, dependsOn);
}

bool SHORT_MTDCODE_INFO::DeleteDepend(long code, long dependsOn)
{
    return DB_ExecProcId2(u"{call pp_mtdcode_dependdelete} ?, ?", code, dependsOn);
}

bool SHORT_MTDCODE_INFO::CanDelete(long id)
{
    return DB_ExecProcCanDelete(u" {? = call pp_mtdcode_candelete} ?", id, true);
}

bool SHORT_MTDCODE_INFO::Delete(long id)
{
    return DB_ExecProcId(u" {call pp_mtdcode_delete} ?", id);
}

LoadResult SHORT_MTDCODE_INFO::GetParent(long id, long& parent)
{
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call pp_mtdcode_getparent} ?", id, parent);
}

bool SHORT_MTDCODE_INFO::DB_GetDefaultForSpecial(short kind, long& first, long& second)
{
    // Locals take the results so that first and second stay untouched unless a pair was loaded.
    int gotFirst = 0;
    long gotSecond = 0;
    // The second argument follows from the kind: 102 sends 1, and any other value, 101 included,
    // sends 2.
    const LoadResult r = DB_ExecProcLoadPair(u" {call pp_mtdcode_getdefaultspecial} ?, ?", kind, kind == 102 ? 1 : 2,
                                             gotFirst, gotSecond);
    // A failed call and a kind without a default both end here, so the caller cannot tell them
    // apart.
    if (r != LoadResultLoaded)
        return false;
    first = gotFirst;
    second = gotSecond;
    return true;
}

bool SHORT_MTDCODE_INFO::DB_LoadSpecials(CSet<long>& set)
{
    return DB_RunRowQuery(QStringLiteral("{call pp_mtdcode_specials}"), noParams,
                          [&](const oledb::Rowset& rs) { set.SetAt(rs.GetI4(1)); });
}

bool SHORT_MTDCODE_INFO::DB_SetMode(long, long)
{
    return false;
}

bool SHORT_MTDCODE_INFO::DB_SetType(long, short)
{
    return false;
}

long SHORT_MTDCODE_INFO::CreateNew(long parent, ::GUID guid)
{
    CDbWaitCursor wait;
    long id = 0;
    const bool ok =
        DB_RunSave(QStringLiteral("{? = call pp_mtdcode_createnew} ?, ?, ?, ?, ?"), id, [&](oledb::Command& cmd) {
            // Parameter 1 is the return value, which DB_RunSave handles, so the inputs start at 2.
            // The sizes 512 and 102 repeat those of the Name and Code fields and must change with
            // them.
            cmd.SetWStr(2, Name, 512);
            cmd.SetI2(3, Type);
            cmd.SetWStr(4, Code, 102);
            cmd.SetI4(5, qint32(parent));
            cmd.SetGuid(6, guid, true);
        });
    // The result is 0 whenever the save did not succeed, whatever id holds by then, so callers can
    // test for 0 alone.
    return ok ? id : 0;
}

bool SHORT_MTDCODE_INFO::Load()
{
    // Kept apart from the record, because the row handler below overwrites the whole of it, ID
    // included.
    const long id = ID;
    SHORT_MTDCODE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcode_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // Each row starts from a fresh record, so nothing of an earlier row shows through.
            // Reading into a separate record also means that a read which throws leaves this one
            // without half a row.
            row = SHORT_MTDCODE_INFO();
            readCode(rs, row);
            *this = row;
        });
}

bool SHORT_MTDCODE_INFO::Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_mtdcode_save} ?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
        // Bound from 1, not 2, because this call has no return value; the id of a new code comes
        // only from CreateNew.
        bindCode(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

// --- DBC_MTDCODE_QUERY --------------------------------------------------------------------------

bool DBC_MTDCODE_QUERY::Query(QUERY_TREE& query)
{
    return runCodeQuery(*this, QStringLiteral(" {call pp_mtdcode_tree} ?,?,?,?,?,?,?,?"),
                        [&](oledb::Command& cmd) { DB_SetTreePathParams(cmd, 1, query); });
}

bool DBC_MTDCODE_QUERY::Query(const CSet<long>& set)
{
    SHORT_MTDCODE_INFO row;
    // The ids go out in groups of up to seven, so a set of 10 takes two executions. Whatever order
    // the procedure gives its rows holds only within one group, not across the whole set.
    return PayrollSevenAtATime(QStringLiteral("{call pp_mtdcode_load7} ?,?,?,?,?,?,?"), set, [&](const oledb::Rowset& rs) {
        readCode(rs, row);
        OnRow(&row);
    });
}

bool DBC_MTDCODE_QUERY::QueryRequired()
{
    return runCodeQuery(*this, QStringLiteral(" {call pp_mtdcode_loadreq}"), noParams);
}

bool DBC_MTDCODE_QUERY::QueryDepends(long id, bool allLevels)
{
    // The flag travels as the integer 1 or 0, and the procedure does the walk through the levels;
    // nothing is repeated here.
    return runCodeQuery(*this, QStringLiteral(" {call pp_mtdcode_depends} ?,?"), [&](oledb::Command& cmd) {
        cmd.SetI4(1, qint32(id));
        cmd.SetI4(2, allLevels ? 1 : 0);
    });
}

bool DBC_MTDCODE_QUERY::QueryNested(long group)
{
    return runCodeQuery(*this, QStringLiteral(" {call pp_mtdcode_nested} ?"),
                        [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(group)); });
}

bool DBC_MTDCODE_QUERY::QueryAllByType(short type)
{
    return runCodeQuery(*this, QStringLiteral(" {call pp_mtdcode_loadtype} ?"),
                        [&](oledb::Command& cmd) { cmd.SetI4(1, type); });
}

bool DBC_MTDCODE_QUERY::QueryHash()
{
    // Just three fields are filled from the row. Such a record must not be handed to Save, which
    // binds the record as a whole and would write the blank fields over the stored ones.
    SHORT_MTDCODE_INFO row;
    return DB_RunRowQuery(QStringLiteral(" {call pp_mtdcode_hash}"), noParams, [&](const oledb::Rowset& rs) {
        row.ID = rs.GetI4(1);
        rs.GetWStr(2, row.Code);
        rs.GetWStr(3, row.Text4);
        OnRow(&row);
    });
}

// --- DBC_MTDCODE_DEPENDS_QUERY and DBC_MTDCODE_SCRIPTS ------------------------------------------

bool DBC_MTDCODE_DEPENDS_QUERY::QueryDependsByType(short type)
{
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcode_dependstype} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, type); },
        [&](const oledb::Rowset& rs) { OnRow(rs.GetI4(1), rs.GetI4(2)); });
}

bool DBC_MTDCODE_SCRIPTS::QueryGlobals()
{
    SHORT_MTDCODE_INFO row;
    // The script travels beside the record, which has no field for it. Both are reused for the
    // next code, so a handler must copy the text as well as the row.
    QString script;
    return DB_RunRowQuery(QStringLiteral("{call pp_mtdcode_globals}"), noParams, [&](const oledb::Rowset& rs) {
        script = DB_ReadLongText(rs, 2);
        row.ID = rs.GetI4(1);
        rs.GetWStr(3, row.Name);
        rs.GetWStr(4, row.Text5);
        OnRow(&row, &script);
    });
}
