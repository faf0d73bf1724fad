#include "data/reference/miscattr.h"

#include "data/session/executors.h"
#include "data/session/rowquery.h"

#include <array>

namespace {

constexpr quint32 kHiddenFlag = 1;

// The fields in the order of both the load's columns 2-16 and the save's parameters 3-17: six
// captions, the three reference kinds, six captions.
std::array<WStrField<102>*, 6> firstCaptions(MISC_ATTR_INFO& a)
{
    return {&a.String1Caption, &a.String2Caption, &a.String3Caption,
            &a.Long1Caption, &a.Long2Caption, &a.Long3Caption};
}

std::array<WStrField<102>*, 6> lastCaptions(MISC_ATTR_INFO& a)
{
    return {&a.Sum1Caption, &a.Sum2Caption, &a.Sum3Caption, &a.Date1Caption, &a.Date2Caption, &a.Date3Caption};
}

std::array<long*, 3> refKinds(MISC_ATTR_INFO& a)
{
    return {&a.Long1RefKind, &a.Long2RefKind, &a.Long3RefKind};
}

} // namespace

LoadResult MISC_ATTR_INFO::DB_Load()
{
    if (MscNo == 0)
        return LoadResult(0);
    MISC_ATTR_INFO row;
    row.MscNo = MscNo;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_mscattr_load} ?"));
        cmd.SetI4(1, qint32(MscNo));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        row.UsedMask = DWORD(rs.GetI4(1));
        int column = 2;
        for (WStrField<102>* caption : firstCaptions(row))
            rs.GetWStr(column++, *caption);
        for (long* kind : refKinds(row))
            *kind = rs.GetI4(column++);
        for (WStrField<102>* caption : lastCaptions(row))
            rs.GetWStr(column++, *caption);
        row.Hidden = (rs.GetUI4(column) & kHiddenFlag) != 0;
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
        cmd.SetI4(2, qint32(UsedMask), true);
        int ordinal = 3;
        for (WStrField<102>* caption : firstCaptions(*this))
            cmd.SetWStr(ordinal++, *caption, 102, true);
        for (long* kind : refKinds(*this))
            cmd.SetI4(ordinal++, qint32(*kind), true);
        for (WStrField<102>* caption : lastCaptions(*this))
            cmd.SetWStr(ordinal++, *caption, 102, true);
        cmd.SetI4(18, qint32(ExtraLong));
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
            row.Value2 = rs.GetI4(4);
            OnRow(row);
        });
}
