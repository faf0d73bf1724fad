// The payroll journal: lines with their misc items and typed parameter values, the journal's
// queries and the lines' own operations.
//
// A line refers to a worker (pj_agent), a method code (pj_code), a payroll period (pj_period)
// and a payroll document (pj_doc); the other columns are the payroll edition's.

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

#include <algorithm>

namespace zdb {

namespace procs_journal {

constexpr auto kSelect = sqlJoin("SELECT ", zdbColumns(ZDB_PJOURNAL_RECORD).text, " FROM payroll_journal j ");

void addLineRows(Call& c, Statement&& q)
{
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PJOURNAL_RECORD)));
}

QString missingLine(int id)
{
    return QStringLiteral("The payroll journal line %1 does not exist.").arg(id);
}

// The line's values in the order of the record's columns after the id, from the update's
// arguments (0-based: argument 0 is the id).
QVariantList lineValues(const Call& c)
{
    // Argument index of each column after pj_id, in the record's column order.
    static constexpr int kArg[] = {10, 11, 2,  3,  4,  33, 6,  7,  8,  9,  12, 19, 13, 14, 15, 16, 17,
                                   18, 20, 21, 22, 23, 5,  24, 25, 26, 27, 28, 29, 30, 31, 32, 34};
    static constexpr int kMoney[] = {3, 4, 24, 27, 28, 29};
    static constexpr int kDate[] = {21, 22, 23};
    QVariantList values;
    for (int arg : kArg) {
        const int i = arg - 1;
        if (std::find(std::begin(kMoney), std::end(kMoney), arg) != std::end(kMoney))
            values << args::moneyValue(c, i, QStringLiteral("An amount of the line"));
        else if (std::find(std::begin(kDate), std::end(kDate), arg) != std::end(kDate))
            values << args::dateArg(c, i, QStringLiteral("A date of the line"));
        else
            values << c.arg(i);
    }
    if (values[3].isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A payroll journal line needs its amount."));
    return values;
}

// (the line: id first, 0 for a new one, then the record's save arguments) Returns the line's id.
void pp_pjournal_update(Call& c)
{
    static constexpr auto columns =
        sqlList("pj_agent, pj_agent2, pj_code, pj_sum, pj_suma, pj_period, pj_flags, pj_longb, pj_longc, pj_longd, "
                "pj_short, pj_code2, pj_doc, pj_longe, pj_texta, pj_long1, pj_long2, pj_long3, pj_textb, pj_date1, "
                "pj_date2, pj_date3, pj_period2, pj_sumb, pj_codea, pj_codeb, pj_sum1, pj_sum2, pj_sum3, pj_string1, "
                "pj_string2, pj_string3, pj_textc, ");
    static constexpr auto insert =
        sqlJoin("INSERT INTO payroll_journal (", columns.text,
                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "RETURNING pj_id");
    static constexpr auto update =
        sqlJoin("UPDATE payroll_journal SET pj_agent = ?, pj_agent2 = ?, pj_code = ?, pj_sum = ?, pj_suma = ?, "
                "pj_period = ?, pj_flags = ?, pj_longb = ?, pj_longc = ?, pj_longd = ?, pj_short = ?, pj_code2 = ?, "
                "pj_doc = ?, pj_longe = ?, pj_texta = ?, pj_long1 = ?, pj_long2 = ?, pj_long3 = ?, pj_textb = ?, "
                "pj_date1 = ?, pj_date2 = ?, pj_date3 = ?, pj_period2 = ?, pj_sumb = ?, pj_codea = ?, pj_codeb = ?, "
                "pj_sum1 = ?, pj_sum2 = ?, pj_sum3 = ?, pj_string1 = ?, pj_string2 = ?, pj_string3 = ?, pj_textc = ? "
                "WHERE pj_id = ?");
    const int id = c.argInt(0);
    c.setReturn(args::insertOrUpdate(c.conn(), id, insert.text, update.text, lineValues(c), missingLine(id)));
}

void requireLine(Connection& conn, int id)
{
    args::requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM payroll_journal WHERE pj_id = ?"), id, missingLine(id));
}

// (a, line, b, c) Adds a misc item to the line.
void pp_pjournal_misc_update(Call& c)
{
    requireLine(c.conn(), c.argInt(1));
    Statement q = c.conn().statement("INSERT INTO payroll_journal_misc (pj_id, pm_a, pm_b, pm_c) VALUES (?, ?, ?, ?)");
    q.run({c.argInt(1), c.argInt(0), c.argInt(2), c.argInt(3)});
}

// (parameter, line, integer, text, real, money, date, empty) Sets the line's value of the
// parameter: at most one of the five values, or none with `empty` 1.
void pp_pjournal_params_update(Call& c)
{
    requireLine(c.conn(), c.argInt(1));
    int given = 0;
    for (int i = 2; i <= 6; ++i)
        given += c.isNull(i) ? 0 : 1;
    if (given > 1)
        throw Error(Error::Kind::BadInput, QStringLiteral("A parameter value is of one type."));
    Statement q = c.conn().statement(
        "INSERT INTO payroll_journal_params (pj_id, param_id, pv_int, pv_text, pv_real, pv_money, pv_date, pv_empty) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (pj_id, param_id) DO UPDATE SET pv_int = excluded.pv_int, "
        "pv_text = excluded.pv_text, pv_real = excluded.pv_real, pv_money = excluded.pv_money, "
        "pv_date = excluded.pv_date, pv_empty = excluded.pv_empty");
    q.run({c.argInt(1), c.argInt(0), c.arg(2), c.arg(3), c.arg(4),
           args::moneyValue(c, 5, QStringLiteral("The money value")),
           args::dateArg(c, 6, QStringLiteral("The date value")), c.argInt(7) != 0 ? 1 : 0});
}

// (period, worker, method code, document, open periods only) The lines of the period, worker,
// code and document (0: any of each), by line; with the last argument 1 only lines of periods
// that are not closed.
void pp_pjournal_load(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text, "LEFT JOIN payroll_periods p ON p.pp_id = j.pj_period WHERE (? = 0 OR j.pj_period = ?) "
                              "AND (? = 0 OR j.pj_agent = ?) AND (? = 0 OR j.pj_code = ?) AND (? = 0 OR j.pj_doc = ?) "
                              "AND (? = 0 OR COALESCE(p.pp_closed, 0) <> 1) ORDER BY j.pj_id");
    QVariantList values;
    for (int i = 0; i < 4; ++i)
        values << c.argInt(i) << c.argInt(i);
    values << (c.argInt(4) != 0 ? 1 : 0);
    Statement q = c.conn().statement(sql.text);
    q.run(values);
    addLineRows(c, std::move(q));
}

// (worker, method code, period; 0 any period) The worker's lines of the code, by line.
void pp_pjournal_agcodeload(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text, "WHERE j.pj_agent = ? AND j.pj_code = ? AND (? = 0 OR j.pj_period = ?) ORDER BY j.pj_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), c.argInt(1), c.argInt(2), c.argInt(2)});
    addLineRows(c, std::move(q));
}

// (period, department, method code; 0 any code) The lines of the period of the workers placed
// below the department (0: every worker), by worker and line.
void pp_pjournal_clcload(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text,
                "WHERE j.pj_period = ? AND (? = 0 OR j.pj_agent IN (SELECT elem_id FROM tree_items WHERE elem_type = 2 "
                "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8))) AND (? = 0 OR j.pj_code = ?) ORDER BY j.pj_agent, j.pj_id");
    const int department = c.argInt(1), code = c.argInt(2);
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), department, department, code, code});
    addLineRows(c, std::move(q));
}

// (line) The line's misc items (a, b, c), in the order they were added.
void pp_pjournal_misc(Call& c)
{
    Statement q = c.conn().statement("SELECT pm_a, pm_b, pm_c FROM payroll_journal_misc WHERE pj_id = ? ORDER BY pm_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

void deleteDepends(Connection& conn, int id)
{
    Statement m = conn.statement("DELETE FROM payroll_journal_misc WHERE pj_id = ?");
    m.run({id});
    Statement p = conn.statement("DELETE FROM payroll_journal_params WHERE pj_id = ?");
    p.run({id});
}

// (line) Removes the line's misc items and parameter values, before they are written anew.
void pp_resetjrndepends(Call& c)
{
    deleteDepends(c.conn(), c.argInt(0));
}

// (line) Deletes the line with its misc items and parameter values.
void pp_pjournal_delete(Call& c)
{
    const int id = c.argInt(0);
    deleteDepends(c.conn(), id);
    Statement q = c.conn().statement("DELETE FROM payroll_journal WHERE pj_id = ?");
    q.run({id});
    args::requireOneRow(q, missingLine(id));
}

// (period, method code; 0 every code) Deletes the calculated lines of the period - those that
// belong to no document - so that the calculation can run again.
void pp_reset_mtdcperiod(Call& c)
{
    const int code = c.argInt(1);
    Statement sub = c.conn().statement(
        "DELETE FROM payroll_journal_misc WHERE pj_id IN (SELECT pj_id FROM payroll_journal WHERE pj_period = ? "
        "AND pj_doc IS NULL AND (? = 0 OR pj_code = ?))");
    sub.run({c.argInt(0), code, code});
    Statement par = c.conn().statement(
        "DELETE FROM payroll_journal_params WHERE pj_id IN (SELECT pj_id FROM payroll_journal WHERE pj_period = ? "
        "AND pj_doc IS NULL AND (? = 0 OR pj_code = ?))");
    par.run({c.argInt(0), code, code});
    Statement q = c.conn().statement(
        "DELETE FROM payroll_journal WHERE pj_period = ? AND pj_doc IS NULL AND (? = 0 OR pj_code = ?)");
    q.run({c.argInt(0), code, code});
}

// (period) One row: the number of the period's lines.
void pp_pjournal_countcperiod(Call& c)
{
    Statement q = c.conn().statement("SELECT COUNT(*) FROM payroll_journal WHERE pj_period = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (line, field, value, value, value) Sets one field of the line; the field is numbered as the
// journal's row columns (2 to 34; 1, the id, is not set). The value travels up to three times;
// the first copy is the one written.
void pp_pjournal_setonefield(Call& c)
{
    struct Field {
        Sql column;
        char kind; // i number, m money, d date, t text
    };
    static const Field kFields[] = {
        {"UPDATE payroll_journal SET pj_agent = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_agent2 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_code = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_sum = ? WHERE pj_id = ?", 'M'},
        {"UPDATE payroll_journal SET pj_suma = ? WHERE pj_id = ?", 'm'},
        {"UPDATE payroll_journal SET pj_period = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_flags = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_longb = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_longc = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_longd = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_short = ? WHERE pj_id = ?", 'I'},
        {"UPDATE payroll_journal SET pj_code2 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_doc = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_longe = ? WHERE pj_id = ?", 'I'},
        {"UPDATE payroll_journal SET pj_texta = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_long1 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_long2 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_long3 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_textb = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_date1 = ? WHERE pj_id = ?", 'd'},
        {"UPDATE payroll_journal SET pj_date2 = ? WHERE pj_id = ?", 'd'},
        {"UPDATE payroll_journal SET pj_date3 = ? WHERE pj_id = ?", 'd'},
        {"UPDATE payroll_journal SET pj_period2 = ? WHERE pj_id = ?", 'i'},
        {"UPDATE payroll_journal SET pj_sumb = ? WHERE pj_id = ?", 'm'},
        {"UPDATE payroll_journal SET pj_codea = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_codeb = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_sum1 = ? WHERE pj_id = ?", 'm'},
        {"UPDATE payroll_journal SET pj_sum2 = ? WHERE pj_id = ?", 'm'},
        {"UPDATE payroll_journal SET pj_sum3 = ? WHERE pj_id = ?", 'm'},
        {"UPDATE payroll_journal SET pj_string1 = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_string2 = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_string3 = ? WHERE pj_id = ?", 't'},
        {"UPDATE payroll_journal SET pj_textc = ? WHERE pj_id = ?", 't'},
    };
    const int id = c.argInt(0), field = c.argInt(1);
    if (field < 2 || field > 34)
        throw Error(Error::Kind::BadInput, QStringLiteral("A payroll journal line has fields 2 to 34."));
    const Field& f = kFields[field - 2];
    const QVariant raw = c.arg(2);
    QVariant value;
    bool ok = true;
    switch (f.kind) {
    case 'i':
    case 'I':
        value = raw.isNull() ? QVariant() : QVariant(raw.toLongLong(&ok));
        if (f.kind == 'I' && value.isNull())
            value = 0; // a column that is never empty
        break;
    case 'm':
    case 'M':
        value = args::moneyValue(c, 2, QStringLiteral("The amount"));
        if (f.kind == 'M' && value.isNull())
            value = 0;
        break;
    case 'd': value = args::dateArg(c, 2, QStringLiteral("The date")); break;
    default:
        value = raw.isNull() ? QVariant()
                             : QVariant(raw.toString().left(field == 20                  ? 128
                                                            : field >= 26 && field <= 27 ? 8
                                                                                         : 255));
    }
    if (!ok)
        throw Error(Error::Kind::BadInput, QStringLiteral("The value is not a number."));
    Statement q = c.conn().statement(f.column);
    q.run({value, id});
    args::requireOneRow(q, missingLine(id));
}

const Procedure kJournalProcedures[] = {
    {"pp_pjournal_update", pp_pjournal_update, "iimmiiiiiiiiiitiiiitdddmttmmmtttit", kAnyWriter},
    {"pp_pjournal_misc_update", pp_pjournal_misc_update, "iiii", kAnyWriter},
    {"pp_pjournal_params_update", pp_pjournal_params_update, "iiitnmdi", kAnyWriter},
    {"pp_pjournal_load", pp_pjournal_load, "iiiii", Access::Reads, kAnyone},
    {"pp_pjournal_agcodeload", pp_pjournal_agcodeload, "iii", Access::Reads, kAnyone},
    {"pp_pjournal_clcload", pp_pjournal_clcload, "iii", Access::Reads, kAnyone},
    {"pp_pjournal_misc", pp_pjournal_misc, "i", Access::Reads, kAnyone},
    {"pp_resetjrndepends", pp_resetjrndepends, "i", kAnyWriter},
    {"pp_pjournal_delete", pp_pjournal_delete, "i", kAnyWriter},
    {"pp_reset_mtdcperiod", pp_reset_mtdcperiod, "ii", kAnyWriter},
    {"pp_pjournal_countcperiod", pp_pjournal_countcperiod, "i", Access::Reads, kAnyone},
    {"pp_pjournal_setonefield", pp_pjournal_setonefield, "iivvv", kAnyWriter},
};

} // namespace procs_journal

std::span<const Procedure> payrollJournalProcedures()
{
    return procs_journal::kJournalProcedures;
}

} // namespace zdb
