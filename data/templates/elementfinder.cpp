/*
 * Looks elements up through one stored procedure that takes three condition slots, and keeps the
 * rows that the user may see. Find first makes sure that some criterion has a value, then fills in
 * the patterns, binds the slots and reads rows until they run out or the limit is passed. The
 * access check runs on each row before it is stored, so hidden rows do not use up the limit.
 */
#include "data/templates/elementfinder.h"

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"

namespace {

// The value as a LIKE pattern in which its own "[", "_" and "%" match themselves.
QString escaped(QString value)
{
    // The bracket goes first because the later steps insert brackets of their own: "a_" becomes
    // "a[_]", which a later bracket step would spoil into "a[[]_]".
    return value.replace(QLatin1String("["), QLatin1String("[[]"))
        .replace(QLatin1String("_"), QLatin1String("[_]"))
        .replace(QLatin1String("%"), QLatin1String("[%]"));
}

QString parameterOf(const CElementFinder::FindCriteria& c)
{
    // Equality takes the value unescaped, since no pattern is involved; "a_" gives "%a[_]%" for 0
    // and "a[_]%" for 2.
    switch (c.Comparison) {
    case 0: return QLatin1Char('%') + escaped(c.Value) + QLatin1Char('%');
    case 1: return c.Value;
    case 2: return escaped(c.Value) + QLatin1Char('%');
    default: return {};
    }
}

// Whether the user may see the row's element; its path (itself first) comes in columns 13-20.
bool visible(ElementType kind, long id, const oledb::Rowset& rs)
{
    if (extIsAdminMode())
        return true;
    // Zero columns are skipped, so the path's size is the number of real levels.
    CTreePath path;
    for (int column = 13; column <= 20; ++column)
        if (const qint32 at = rs.GetI4(column); at != 0)
            path.Add(DWORD(at));
    // For a path of account 12 and chart 5 the size is 2 and 5 is passed; at other depths 0 is
    // passed.
    if (kind == etAccount) // an account right below its chart is judged with the chart
        return extACLIsAccountVisible(id, path, path.GetSize() == 2 ? long(path.GetAt(1)) : 0);
    return extAclIsItemVisibleTree(kind, id, path);
}

} // namespace

CElementFinder::RetCode CElementFinder::Find()
{
    CDbWaitCursor wait;
    bool any = false;
    for (const FindCriteria& c : Criteria)
        any = any || !c.Value.isEmpty();
    if (!any)
        return NoCriteria;
    for (size_t i = 0; i < Criteria.size() && i < 3; ++i)
        Criteria[i].Parameter = Criteria[i].Value.isEmpty() ? QString() : parameterOf(Criteria[i]);

    bool tooMany = false;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_element_find} ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(Kind));
        cmd.SetI4(2, qint32(AnalyticNo));
        // Each of the three slots is bound even when fewer criteria exist: slot i takes markers
        // 3+3i to 5+3i, so the last ends at 11.
        for (size_t i = 0; i < 3; ++i) {
            const FindCriteria none;
            const FindCriteria& c = i < Criteria.size() ? Criteria[i] : none;
            // The book builds the comparison from the value itself: a value is only ever bound.
            cmd.SetI4(3 + 3 * int(i), qint32(c.Field));
            cmd.SetI4(4 + 3 * int(i), qint32(c.Comparison));
            cmd.SetWStr(5 + 3 * int(i), c.Value, 512);
        }
        oledb::Rowset rs = cmd.Execute();
        while (!tooMany && rs.MoveNext() == S_OK) {
            FindResult row;
            row.ID = rs.GetI4(1);
            if (!visible(ElementType(Kind), row.ID, rs))
                continue;
            row.Type = rs.GetI2(2);
            // Keeps the low 16 bits: 70001 becomes 4465.
            row.Extra = qint16(rs.GetI4(3) & 0xFFFF);
            for (int t = 0; t < 9; ++t)
                row.Texts[size_t(t)] = rs.GetWStr(4 + t, 512);
            Results.push_back(std::move(row));
            tooMany = Results.size() > size_t(kMaxResults);
        }
        return true;
    });
    if (!ok)
        return Failed;
    if (tooMany)
        return TooMany;
    return Results.empty() ? NotFound : Found;
}
