// The payroll's periods.

#include "data/payroll/periods.h"

#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"

// Reads, looks up and closes payroll periods through stored procedures. GetPeriod takes the first
// row only and drops even that row when the query fails; GetPeriodID writes the closed flag only
// after a loaded pair; QuerySet passes each row on to OnPeriodRow.
CSimpleDate CDB_PERIOD::GetPeriod(long id)
{
    CSimpleDate period{0, 0, false};
    bool first = true;
    CSimpleDate read = period;
    const bool ok = DB_RunRowQuery(
        QStringLiteral(" {call pp_pperiod_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            if (!first)
                return;
            first = false;
            read = CSimpleDate{rs.GetI4(1), rs.GetI4(2), rs.GetI4(3) == 1};
        });
    return ok ? read : period;
}

long CDB_PERIOD::GetPeriodID(long month, long year, bool& closed)
{
    int id = 0;
    long flag = 0;
    if (DB_ExecProcLoadPair(u" {call pp_pperiod_getid} ?, ?", month, year, id, flag) != LoadResultLoaded)
        return 0;
    closed = flag == 1;
    return id;
}

bool CDB_PERIOD::QuerySet(CSet<long>& set)
{
    return PayrollSevenAtATime(QStringLiteral("{call pp_pperiod_load7} ?,?,?,?,?,?,?"), set, [&](const oledb::Rowset& rs) {
        // The id sits in column 3 here, which moves the closed flag to column 4; GetPeriod reads
        // the flag from column 3.
        CSimpleDate period{rs.GetI4(1), rs.GetI4(2), rs.GetI4(4) == 1};
        OnPeriodRow(rs.GetI4(3), &period);
    });
}

bool CDB_PERIOD::ClosePeriod(long id, bool close)
{
    return DB_ExecProcId2(u"{call pp_pperiod_close} ?,?", id, close ? 1 : 0);
}
