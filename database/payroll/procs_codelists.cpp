// The workers' lists of method codes, the payroll's look-ups of what refers to an element, and
// the staff state of a worker on a day.

#include "database/payroll/procedures.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

#include <cmath>

namespace zdb {

namespace {

constexpr int kAgentKind = 2;
constexpr int kMethodCodeKind = 7;

// (worker) The worker's list: (entry, worker, method code, its kind, its code, its name, long3,
// amount, first date, last date, extra amount, extra number, extra text), by code.
void pp_mtdcodelist_agent(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT l.cl_id, l.ag_id, l.mc_id, m.mc_type, m.mc_code, m.mc_name, l.cl_long3, l.cl_value, l.cl_date1, "
        "l.cl_date2, l.cl_extrasum, l.cl_extralong, l.cl_extratext FROM payroll_codelists l "
        "JOIN payroll_mtdcodes m ON m.mc_id = l.mc_id WHERE l.ag_id = ? ORDER BY m.mc_code, l.cl_id");
    q.run({c.argInt(0)});
    std::vector<ColumnKind> kinds(13, ColumnKind::Value);
    kinds[7] = kinds[10] = ColumnKind::Money;
    kinds[8] = kinds[9] = ColumnKind::Date;
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

// (worker, method code, amount) Sets the amount of the code in the worker's list, adding the
// entry when the list has none; NULL keeps no amount.
void pp_mtdcodelist_update(Call& c)
{
    const int agent = c.argInt(0), code = c.argInt(1);
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM payroll_mtdcodes WHERE mc_id = ?"), code,
                          QStringLiteral("The method code %1 does not exist.").arg(code));
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), agent,
                          QStringLiteral("The worker %1 does not exist.").arg(agent));
    Statement q = c.conn().statement("INSERT INTO payroll_codelists (ag_id, mc_id, cl_value) VALUES (?, ?, ?) "
                                     "ON CONFLICT (ag_id, mc_id) DO UPDATE SET cl_value = excluded.cl_value");
    q.run({agent, code, args::moneyValue(c, 2, QStringLiteral("The amount"))});
}

// (entry, long4, first date, last date, extra amount, extra number, extra text) The extra data of
// a list entry.
void pp_mtdcodelist_setextra(Call& c)
{
    args::changeOne(c,
                    "UPDATE payroll_codelists SET cl_long4 = ?, cl_date1 = ?, cl_date2 = ?, cl_extrasum = ?, "
                    "cl_extralong = ?, cl_extratext = ? WHERE cl_id = ?",
                    {c.argInt(1), args::dateArg(c, 2, QStringLiteral("The first date")),
                     args::dateArg(c, 3, QStringLiteral("The last date")),
                     args::moneyValue(c, 4, QStringLiteral("The extra amount")), c.arg(5), c.arg(6)},
                    [](int id) { return QStringLiteral("The list entry %1 does not exist.").arg(id); });
}

// () Every entry of every list: (worker, method code, entry, amount, first date, last date, extra
// amount, the worker's hire and dismissal dates, extra number, extra text), by worker and code.
void pp_mtdagent_all(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT l.ag_id, l.mc_id, l.cl_id, l.cl_value, l.cl_date1, l.cl_date2, l.cl_extrasum, a.ag_datein, "
        "a.ag_dateout, l.cl_extralong, l.cl_extratext FROM payroll_codelists l LEFT JOIN agents a ON a.ag_id = l.ag_id "
        "ORDER BY l.ag_id, l.mc_id");
    q.run({});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Money,
                                         ColumnKind::Date, ColumnKind::Date, ColumnKind::Money, ColumnKind::Date,
                                         ColumnKind::Date, ColumnKind::Value, ColumnKind::Value}));
}

// (worker, method code, period, document; 0 any) Returns 1 when payroll journal lines of that
// combination exist, else 0.
void pp_pjournal_exists(Call& c)
{
    Statement q =
        c.conn().statement("SELECT 1 FROM payroll_journal WHERE (? = 0 OR pj_agent = ?) AND (? = 0 OR pj_code = ?) "
                           "AND (? = 0 OR pj_period = ?) AND (? = 0 OR pj_doc = ?) LIMIT 1");
    QVariantList values;
    for (int i = 0; i < 4; ++i)
        values << c.argInt(i) << c.argInt(i);
    q.run(values);
    c.setReturn(q.next() ? 1 : 0);
}

// (mode, element kind, id) The journal lines that refer to an element: a worker (kind 2) or a
// method code (kind 7). Mode 1 finds the lines that name the element itself; mode 0 also those
// of the elements below it (the codes inside a group, the workers placed below a group or
// department); 10 added keeps only lines of periods that are not closed. Rows: (line,
// document, amount, period, worker, method code, the code's kind, flags), by line.
void pp_obj_blookup(Call& c)
{
    const int mode = c.argInt(0), kind = c.argInt(1), id = c.argInt(2);
    const int base = mode % 10;
    if ((base != 0 && base != 1) || (mode != base && mode != base + 10))
        throw Error(Error::Kind::BadInput, QStringLiteral("The look-up mode is 0, 1, 10 or 11."));
    if (kind != kAgentKind && kind != kMethodCodeKind)
        throw Error(Error::Kind::BadInput, QStringLiteral("Look-ups are made for workers and method codes."));
    Statement q = c.conn().statement(
        "WITH RECURSIVE codes (id) AS (SELECT ? UNION SELECT m.mc_id FROM payroll_mtdcodes m JOIN codes "
        "ON m.mc_parent = codes.id WHERE ? = 0), "
        "workers (id) AS (SELECT ? UNION SELECT t.elem_id FROM tree_items t WHERE ? = 0 AND t.elem_type = 2 "
        "AND ? IN (t.a1, t.a2, t.a3, t.a4, t.a5, t.a6, t.a7, t.a8)) "
        "SELECT j.pj_id, COALESCE(j.pj_doc, 0), j.pj_sum, j.pj_period, j.pj_agent, COALESCE(j.pj_code, 0), "
        "COALESCE(m.mc_type, 0), j.pj_flags FROM payroll_journal j LEFT JOIN payroll_mtdcodes m ON m.mc_id = j.pj_code "
        "LEFT JOIN payroll_periods p ON p.pp_id = j.pj_period "
        "WHERE ((? = 7 AND j.pj_code IN (SELECT id FROM codes)) OR (? = 2 AND j.pj_agent IN (SELECT id FROM workers))) "
        "AND (? = 0 OR COALESCE(p.pp_closed, 0) <> 1) ORDER BY j.pj_id");
    q.run({id, base, id, base, id, kind, kind, mode >= 10 ? 1 : 0});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Money, ColumnKind::Value,
                                         ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Value}));
}

// (day, worker, method code, reserved) The worker's entry of the code in force on the day (its first date
// on or before the day and its last date, if any, on or after it; the latest such): (amount,
// first date, the code's name, last date, worker, method code, extra amount, entry). No row when
// none is in force. The last argument is not used.
void PA_get_salary(Call& c)
{
    const QVariant day = args::dateArg(c, 0, QStringLiteral("The day"));
    if (day.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("The staff state is asked for a day."));
    Statement q = c.conn().statement(
        "SELECT l.cl_value, l.cl_date1, m.mc_name, l.cl_date2, l.ag_id, l.mc_id, l.cl_extrasum, l.cl_id "
        "FROM payroll_codelists l JOIN payroll_mtdcodes m ON m.mc_id = l.mc_id "
        "WHERE l.ag_id = ? AND l.mc_id = ? AND (l.cl_date1 IS NULL OR l.cl_date1 < ? + 1) "
        "AND (l.cl_date2 IS NULL OR l.cl_date2 >= ?)");
    const double dayStart = std::floor(day.toDouble()); // the time of day does not matter
    q.run({c.argInt(1), c.argInt(2), dayStart, dayStart});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Money, ColumnKind::Date, ColumnKind::Value, ColumnKind::Date,
                                         ColumnKind::Value, ColumnKind::Value, ColumnKind::Money, ColumnKind::Value}));
}

} // namespace

const Procedure kCodeListProcedures[] = {
    {"pp_mtdcodelist_agent", pp_mtdcodelist_agent, "i", Access::Reads, kAnyone},
    {"pp_mtdcodelist_update", pp_mtdcodelist_update, "iim", kAnyWriter},
    {"pp_mtdcodelist_setextra", pp_mtdcodelist_setextra, "iiddmit", kAnyWriter},
    {"pp_mtdagent_all", pp_mtdagent_all, "", Access::Reads, kAnyone},
    {"pp_pjournal_exists", pp_pjournal_exists, "iiii", Access::Reads, kAnyone},
    {"pp_obj_blookup", pp_obj_blookup, "iii", Access::Reads, kAnyone},
    {"PA_get_salary", PA_get_salary, "diii", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollCodeListProcedures()
{
    return kCodeListProcedures;
}

} // namespace zdb
