// The payroll's look-ups and staff state.

#include "data/payroll/lookups.h"

#include "data/payroll/payrollframe.h"

namespace {

// Runs two payroll reads: the journal lines that refer to an element, passed row by row to
// OnLookupRow, and a worker's staff state on a day, copied into the record itself. The public
// look-ups differ only in the mode number they hand to run, which does the asking and fills the
// rows.
constexpr long kDeep = 0;
constexpr long kDirect = 1;
// Added to the depth rather than replacing it, so one number carries both choices: 0 or 1 for all
// periods, 10 or 11 for open ones.
constexpr long kOpenPeriodsOnly = 10;

} // namespace

bool DBC_PLOOKUP_QUERY::QueryDeep(long kind, long id, bool openOnly)
{
    return run(kDeep + (openOnly ? kOpenPeriodsOnly : 0), kind, id);
}

bool DBC_PLOOKUP_QUERY::QueryDirect(long kind, long id, bool openOnly)
{
    return run(kDirect + (openOnly ? kOpenPeriodsOnly : 0), kind, id);
}

bool DBC_PLOOKUP_QUERY::run(long mode, long kind, long id)
{
    PLOOKUP_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_obj_blookup} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(mode));
            cmd.SetI4(2, qint32(kind));
            cmd.SetI4(3, qint32(id));
        },
        [&](const oledb::Rowset& rs) {
            row.LongA = rs.GetI4(1);
            row.LongB = rs.GetI4(2);
            DB_ReadVariant(rs, 3, row.VarA);
            // Column 4 goes to LongD and column 5 to LongC, which is not the order of their names
            // or declarations.
            row.LongD = rs.GetI4(4);
            row.LongC = rs.GetI4(5);
            row.LongE = rs.GetI4(6);
            row.ShortA = rs.GetI2(7);
            row.LongF = rs.GetI4(8);
            OnLookupRow(&row);
        });
}

bool PA_STAFF_STATE::Load(COleDateTime day, long agent, long code, long reserved)
{
    // The query can succeed without giving a row, so this flag is what tells a found entry from
    // none.
    bool copied = false;
    const bool ok = DB_RunRowQuery(
        QStringLiteral("{call PA_get_salary} ?,?,?,?"),
        [&](oledb::Command& cmd) {
            VARIANT date{};
            date.vt = VT_DATE;
            date.date = day.m_dt;
            cmd.SetVariant(1, date);
            cmd.SetI4(2, qint32(agent));
            cmd.SetI4(3, qint32(code));
            cmd.SetI4(4, qint32(reserved));
        },
        [&](const oledb::Rowset& rs) {
            DB_ReadVariant(rs, 1, VarA);
            DB_ReadVariant(rs, 2, VarB);
            rs.GetWStr(3, TextA);
            DB_ReadVariant(rs, 4, VarC);
            LongA = rs.GetI4(5);
            LongB = rs.GetI4(6);
            DB_ReadVariant(rs, 7, VarD);
            copied = true;
        });
    return ok && copied;
}
