/*
 * Loads and saves the attribute set of an analytic type, and reads or changes its hidden flag
 * separately. The set and the flag calls are keyed by the type's number, except for SetVisible,
 * which takes the element id.
 */
#include "data/reference/miscattr.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

constexpr quint32 kHiddenFlag = 1;

// The load's columns 1-16 and the save's arguments 2-17; the flags follow on their own.
DB_RECORD_READER(readMiscAttr, MISC_ATTR_INFO, ZDB_MISC_ATTR_RECORD)
DB_RECORD_BINDER(bindMiscAttr, MISC_ATTR_INFO, ZDB_MISC_ATTR_RECORD)

} // namespace

LoadResult MISC_ATTR_INFO::DB_Load()
{
    if (MscNo == 0)
        return LoadResult(0);
    MISC_ATTR_INFO row;
    // The set is read into a fresh record, so a failure midway leaves this one unchanged. The
    // number is copied in first because the final assignment replaces every field; that also
    // resets ExtraLong to 0, so set it after loading.
    row.MscNo = MscNo;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_mscattr_load} ?"));
        cmd.SetI4(1, qint32(MscNo));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        readMiscAttr(rs, row);
        row.Hidden = (rs.GetUI4(17) & kHiddenFlag) != 0;
        return LoadResultLoaded;
    });
    if (result == LoadResultLoaded)
        *this = row;
    return result;
}

bool MISC_ATTR_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(),
                           QStringLiteral("{call bp_mscattr_save} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
        cmd.SetI4(1, qint32(MscNo));
        bindMiscAttr(cmd, 1, *this);
        cmd.SetI4(18, qint32(ExtraLong));
        // A shown type sends NULL for its flags, not 0.
        if (Hidden)
            cmd.SetUI4(19, kHiddenFlag);
        else
            cmd.SetNull(19);
        cmd.Execute();
        return true;
    });
}

bool MISC_ATTR_INFO::DB_Hide(long number, bool hide)
{
    return DB_ExecProcId2(u"{call bp_misc_hide} ?, ?", number, hide ? 1 : 0);
}

bool MISC_ATTR_INFO::DB_IsHidden(long number)
{
    return (DB_ExecProcReturnValue(u"{? = call bp_misc_ishidden} ?", number) & long(kHiddenFlag)) != 0;
}

bool MISC_SHORT_ATTR_INFO::SetVisible(long id, bool visible)
{
    // The sense is the reverse of DB_Hide: 1 shows the type here, while 1 hides it there.
    return DB_ExecProcId2(u"{call bp_misc_setvisible} ?, ?", id, visible ? 1 : 0);
}

bool DBC_MISC_ATTR_QUERY::LoadAttributes()
{
    MISC_SHORT_ATTR_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_misc_loadattr}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = MISC_SHORT_ATTR_INFO();
            row.ID = rs.GetI4(1);
            row.Value1 = rs.GetI4(2);
            rs.GetWStr(3, row.Text);
            // The flags are passed on unmasked, so the receiver has to test the hidden bit itself.
            row.Value2 = rs.GetI4(4);
            OnRow(row);
        });
}
