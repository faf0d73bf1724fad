/*
 * Creates, loads, saves, finds and lists misc elements through stored procedures. Creating works
 * on the record itself: the new id and type number are collected in locals and stored only once
 * the whole exchange has ended. Saving a card binds the plain fields from a column list and then
 * decides for each sum and date whether it travels as held, converted or as NULL. The queries
 * refill one buffer per row and hand it to a virtual callback; only the tree query consults the
 * access lists.
 */
#include "data/reference/misc.h"

#include "data/access/acl.h"
#include "data/reference/elementquery.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"
#include "platform/core/datetime.h"

namespace {

// One column list serves both the card's reader and its binder, so changing it affects loading and
// saving together, along with the markers that DB_Save sets by hand.
DB_RECORD_READER(readMiscCard, FULL_MISC_INFO, ZDB_MISC_CARD_RECORD)
DB_RECORD_BINDER(bindMiscCard, FULL_MISC_INFO, ZDB_MISC_CARD_RECORD)
DB_RECORD_READER(readMiscTreeRow, SHORT_MISC_INFO, ZDB_MISC_TREE_RECORD)

// The types the wire carries as the number they hold; a sum or date of another type (text, a
// boolean, a decimal ...) travels as the value it converts to, which is what the client judged.
bool travelsAsHeld(VARTYPE vt, VARTYPE own)
{
    // For a sum, where own is VT_CY, an integer 12 (VT_I4) gives true and goes out as that
    // integer, while the text "12" (VT_BSTR) gives false and goes out as the converted currency
    // amount.
    switch (vt) {
    case VT_R8:
    case VT_R4:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1: return true;
    default: return vt == own;
    }
}

// A sum as it travels: NULL when it does not convert to a currency amount or converts to zero.
void setSumParam(oledb::Command& cmd, int ordinal, const COleVariant& value)
{
    // The conversion decides between NULL and a value. Currency counts ten-thousandths, so a
    // double of 0.00001 becomes 0 and travels as NULL, as does VT_EMPTY, while a double of 1.23456
    // passes the test and is sent with all its digits. The result holds a plain number, so there
    // is nothing to free with VariantClear.
    VARIANT cy{};
    if (FAILED(VariantChangeType(&cy, &value, 0, VT_CY)) || cy.vt != VT_CY || cy.cyVal.int64 == 0)
        cmd.SetNull(ordinal);
    else
        cmd.SetVariant(ordinal, travelsAsHeld(value.vt, VT_CY) ? static_cast<const VARIANT&>(value) : cy);
}

// A date as it travels: NULL when it does not convert to a valid date or converts to 0.
void setDateParam(oledb::Command& cmd, int ordinal, const COleVariant& value)
{
    // Dates count days from 30 December 1899, so 0, which is also what VT_EMPTY converts to,
    // stands for no date and that one midnight cannot be sent. A double of 2.5, noon on 1 January
    // 1900, passes and travels as the double.
    VARIANT date{};
    if (FAILED(VariantChangeType(&date, &value, 0, VT_DATE)) || date.vt != VT_DATE || date.date == 0
        || COleDateTime(date.date).GetStatus() != COleDateTime::valid)
        cmd.SetNull(ordinal);
    else
        cmd.SetVariant(ordinal, travelsAsHeld(value.vt, VT_DATE) ? static_cast<const VARIANT&>(value) : date);
}

DB_RECORD_READER(readMiscSetRow, SHORT_MISC_INFO, ZDB_MISC_SET_RECORD)

// The set layout of the load7 and nested queries, into a fresh record.
void readSetRow(const oledb::Rowset& rs, SHORT_MISC_INFO& row)
{
    row = SHORT_MISC_INFO();
    readMiscSetRow(rs, row);
}

// The number of the element's type, asked on the session that created it.
long numberOf(CPSession& ps, long id)
{
    oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_misc_getno} ?"));
    cmd.SetOutputI4(1, 0);
    cmd.SetI4(2, qint32(id));
    cmd.Execute();
    return cmd.GetOutputI4(1);
}

} // namespace

// --- SHORT_MISC_INFO ----------------------------------------------------------------------------

bool SHORT_MISC_INFO::DB_CreateNew(long parent, ::GUID guid)
{
    CDbWaitCursor wait;
    const long sent = MscNo;
    long id = 0, number = sent;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_misc_createnew} ?, ?, ?, ?, ?"));
        cmd.SetOutputI4(1, 0);
        cmd.SetI4(2, qint32(sent));
        cmd.SetWStr(3, Name, 512);
        cmd.SetI2(4, Type);
        cmd.SetI4(5, qint32(parent));
        cmd.SetGuid(6, guid, true);
        cmd.Execute();
        id = cmd.GetOutputI4(1);
        // A number is asked for only when none was sent. With MscNo 0, a new id of 57 and an
        // answer of 4, the record ends with ID 57 and MscNo 4; with MscNo 4 sent, the second call
        // is skipped and 4 stays.
        if (sent == 0)
            number = numberOf(ps, id);
        return true;
    });
    ID = ok ? id : 0;
    if (ok)
        MscNo = number;
    return ok;
}

bool SHORT_MISC_INFO::DB_CreateRef()
{
    CDbWaitCursor wait;
    long id = 0, number = 0;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_misc_createref} ?, ?, ?"));
        cmd.SetOutputI4(1, 0);
        cmd.SetWStr(2, Name, 512);
        cmd.SetI2(3, RefKind);
        cmd.SetI4(4, qint32(RefFolderID));
        cmd.Execute();
        id = cmd.GetOutputI4(1);
        // No number is sent for a reference type, so it is always asked for. Both results stay in
        // locals until the call has succeeded.
        number = numberOf(ps, id);
        return true;
    });
    ID = ok ? id : 0;
    MscNo = ok ? number : 0;
    return ok;
}

bool SHORT_MISC_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_misc_rename} ?, ?", id, name);
}

bool SHORT_MISC_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_misc_delete} ?", id);
}

bool SHORT_MISC_INFO::DB_CanDelete(long id, bool report)
{
    return DB_ExecProcCanDelete(u"{? = call bp_misc_candelete} ?", id, report);
}

long SHORT_MISC_INFO::DB_GetRootID(long number)
{
    return DB_ExecProcReturnValue(u"{? = call bp_misc_root} ?", number);
}

bool SHORT_MISC_INFO::DB_GetParent(long id, long& parent)
{
    if (id == 0)
        return false;
    // Only a loaded row counts as success, so the caller cannot tell a missing row from a failure.
    return DB_ExecProcLoadLong(u"{call bp_misc_getparent} ?", id, parent) == LoadResultLoaded;
}

long SHORT_MISC_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_misc_guid} ?", guid);
}

bool SHORT_MISC_INFO::DB_FindLike(QUERY_LIKE& like, CGArray<SHORT_MISC_INFO>& found)
{
    SHORT_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_misc_like} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            // The order differs from the entity search: here the root comes first and the pattern
            // second, and the fourth argument is fixed at 0.
            cmd.SetI4(1, qint32(like.Long1));
            cmd.SetWStr(2, like.Pattern, 512);
            cmd.SetI4(3, like.Short1);
            cmd.SetI4(4, 0);
            cmd.SetI4(5, qint32(like.Long2));
        },
        [&](const oledb::Rowset& rs) {
            row = SHORT_MISC_INFO();
            row.ID = rs.GetI4(1);
            row.Type = rs.GetI2(2);
            rs.GetWStr(3, row.Name);
            rs.GetWStr(4, row.Tag);
            row.MscNo = rs.GetI4(5);
            // Rows are added as they arrive, so those added before a failure stay in the array
            // even though the result is false.
            found.Add(row);
        });
}

// --- FULL_MISC_INFO -----------------------------------------------------------------------------

LoadResult FULL_MISC_INFO::DB_Load()
{
    return DB_LoadCard(*this, QStringLiteral("{call bp_misc_load} ?"), readMiscCard);
}

bool FULL_MISC_INFO::DB_Save()
{
    return DB_SaveCard(QStringLiteral("{call bp_misc_save} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"), [&](oledb::Command& cmd) {
        cmd.SetI4(1, qint32(ID));
        bindMiscCard(cmd, 1, *this);
        // Markers 11 to 16 are set by hand because whether each is NULL, and its type, depend on
        // the value held.
        setSumParam(cmd, 11, Sum1);
        setSumParam(cmd, 12, Sum2);
        setSumParam(cmd, 13, Sum3);
        setDateParam(cmd, 14, Date1);
        setDateParam(cmd, 15, Date2);
        setDateParam(cmd, 16, Date3);
    });
}

// --- DBC_MISC_QUERY -----------------------------------------------------------------------------

void DBC_MISC_QUERY::OnRow(SHORT_MISC_INFO&) {}
// A class that overrides only OnRow and calls QueryTypes has its rows dropped here without notice.
void DBC_MISC_QUERY::OnTypeRow(SHORT_MISC_INFO&, bool) {}

bool DBC_MISC_QUERY::Query(QUERY_TREE& query)
{
    SHORT_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_misc_tree} ?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            // The path arguments start at marker 1; the view mode and filter must stay at 9 and
            // 10, the last of the ten markers.
            DB_SetTreePathParams(cmd, 1, query);
            cmd.SetI2(9, query.ViewMode);
            cmd.SetI4(10, qint32(query.Filter));
        },
        [&](const oledb::Rowset& rs) {
            // All rows of a level share the query's path, so the id in column 1 is enough to judge
            // a row before the rest is read.
            if (!extAclIsItemVisibleTree(etMisc, rs.GetI4(1), query))
                return;
            row = SHORT_MISC_INFO();
            readMiscTreeRow(rs, row);
            OnRow(row);
        });
}

bool DBC_MISC_QUERY::Query(const CSet<long>& set)
{
    SHORT_MISC_INFO row;
    return DB_QueryIdSet(QStringLiteral("{call bp_misc_load7} ?,?,?,?,?,?,?"), set, [&](oledb::Rowset& rs) {
        readSetRow(rs, row);
        OnRow(row);
    });
}

bool DBC_MISC_QUERY::QueryTypes()
{
    SHORT_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_misc_types}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = SHORT_MISC_INFO();
            row.ID = rs.GetI4(1);
            row.MscNo = rs.GetI4(2);
            rs.GetWStr(3, row.Name);
            row.RefKind = rs.GetI2(4);
            row.RefFolderID = rs.GetI4(5);
            // Only bit 0 of the flags means hidden: 3 gives true, 2 gives false.
            OnTypeRow(row, (rs.GetUI4(6) & 1u) != 0);
        });
}

bool DBC_MISC_QUERY::QueryNested(long id)
{
    SHORT_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_misc_nested} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            readSetRow(rs, row);
            OnRow(row);
        });
}
