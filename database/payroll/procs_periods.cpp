// The payroll's periods (a month of a year each, with its closed flag) and the tree of jobs.

#include "database/payroll/procedures.h"

#include "database/error.h"

namespace zdb {

namespace {

// (id) One row, (month, year, closed flag), of the period.
void pp_pperiod_load(Call& c)
{
    Statement q = c.conn().statement("SELECT pp_month, pp_year, pp_closed FROM payroll_periods WHERE pp_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (month, year) One row, (id, closed flag), of the period of that month.
void pp_pperiod_getid(Call& c)
{
    Statement q = c.conn().statement("SELECT pp_id, pp_closed FROM payroll_periods WHERE pp_month = ? AND pp_year = ?");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// (seven ids, 0 for none) (month, year, id, closed flag) of each of those periods.
void pp_pperiod_load7(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT pp_month, pp_year, pp_id, pp_closed FROM payroll_periods WHERE pp_id IN (?, ?, ?, ?, ?, ?, ?) "
        "ORDER BY pp_year, pp_month");
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    q.run(ids);
    c.addResult(ResultSet(std::move(q)));
}

// (id, closed) Closes the period (1) or opens it again (0).
void pp_pperiod_close(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE payroll_periods SET pp_closed = ? WHERE pp_id = ?");
    q.run({c.argInt(1) != 0 ? 1 : 0, id});
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, QStringLiteral("The payroll period %1 does not exist.").arg(id));
}

// (eight path ids) The jobs directly below the path's first id (0: the top): (id, parent, kind,
// name, text2, text3, text4, long1); groups first, then by name.
void pp_job_tree(Call& c)
{
    Statement q =
        c.conn().statement("SELECT job_id, job_parent, job_type, job_name, job_text2, job_text3, job_text4, job_long1 "
                           "FROM payroll_jobs WHERE job_parent = ? "
                           "ORDER BY CASE WHEN job_type = 0 THEN 0 ELSE 1 END, zem_fold(job_name), job_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

} // namespace

const Procedure kPeriodProcedures[] = {
    {"pp_pperiod_load", pp_pperiod_load, "i", Access::Reads, kAnyone},
    {"pp_pperiod_getid", pp_pperiod_getid, "ii", Access::Reads, kAnyone},
    {"pp_pperiod_load7", pp_pperiod_load7, "iiiiiii", Access::Reads, kAnyone},
    {"pp_pperiod_close", pp_pperiod_close, "ii", kAdmin},
    {"pp_job_tree", pp_job_tree, "iiiiiiii", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollPeriodProcedures()
{
    return kPeriodProcedures;
}

} // namespace zdb
