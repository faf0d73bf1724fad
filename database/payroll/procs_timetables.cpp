// Work calendars: time tables with their day values, one of them the default, and the holidays
// shared by every calendar (a 32-bit mask per month, bit 0 the 1st).

#include "database/payroll/procedures.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

#include <QDate>

namespace zdb {

namespace {

QString missingTable(int id)
{
    return QStringLiteral("The time table %1 does not exist.").arg(id);
}

// () Every time table: (id, name, tag, memo, ulong1, long1, long2, long3), by name.
void pp_timetable_loadall(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT tt_id, tt_name, tt_tag, tt_memo, tt_ulong1, tt_long1, tt_long2, tt_long3 FROM payroll_timetables "
        "ORDER BY zem_fold(tt_name), tt_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (time table, year) The table's hours by month: (month, sum of its day values), months without
// values left out.
void pp_timetable_value(Call& c)
{
    Statement q =
        c.conn().statement("SELECT td_month, SUM(td_value) FROM payroll_timetable_days WHERE tt_id = ? AND td_year = ? "
                           "GROUP BY td_month ORDER BY td_month");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// () The holidays: (year, the masks of January to December), by year.
void pp_timetableh_loadall(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT ph_year, "
        "MAX(CASE WHEN ph_month = 1 THEN ph_mask END), MAX(CASE WHEN ph_month = 2 THEN ph_mask END), "
        "MAX(CASE WHEN ph_month = 3 THEN ph_mask END), MAX(CASE WHEN ph_month = 4 THEN ph_mask END), "
        "MAX(CASE WHEN ph_month = 5 THEN ph_mask END), MAX(CASE WHEN ph_month = 6 THEN ph_mask END), "
        "MAX(CASE WHEN ph_month = 7 THEN ph_mask END), MAX(CASE WHEN ph_month = 8 THEN ph_mask END), "
        "MAX(CASE WHEN ph_month = 9 THEN ph_mask END), MAX(CASE WHEN ph_month = 10 THEN ph_mask END), "
        "MAX(CASE WHEN ph_month = 11 THEN ph_mask END), MAX(CASE WHEN ph_month = 12 THEN ph_mask END) "
        "FROM payroll_holidays GROUP BY ph_year ORDER BY ph_year");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (year, month, days mask, on) Marks the days of the mask as holidays (on 1) or working days (0).
void pp_timetableh_set(Call& c)
{
    const int year = c.argInt(0), month = c.argInt(1);
    const qint64 mask = qint64(quint32(c.arg(2).toLongLong()));
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        throw Error(Error::Kind::BadInput, QStringLiteral("A holiday is a day of a month of a year."));
    Statement old = c.conn().statement("SELECT ph_mask FROM payroll_holidays WHERE ph_year = ? AND ph_month = ?");
    old.run({year, month});
    const qint64 current = old.next() ? old.value(0).toLongLong() : 0;
    const qint64 next = c.argInt(3) != 0 ? (current | mask) : (current & ~mask);
    Statement q = c.conn().statement("INSERT INTO payroll_holidays (ph_year, ph_month, ph_mask) VALUES (?, ?, ?) "
                                     "ON CONFLICT (ph_year, ph_month) DO UPDATE SET ph_mask = excluded.ph_mask");
    q.run({year, month, next});
}

// (time table, year) The table's day values of the year: (month, day, value), by day.
void pp_timetable_year(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT td_month, td_day, td_value FROM payroll_timetable_days WHERE tt_id = ? AND td_year = ? "
        "ORDER BY td_month, td_day");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// (time table, year, day of the year from 1, value) Sets the value of one day.
void pp_timetable_updateval(Call& c)
{
    const int table = c.argInt(0), year = c.argInt(1), dayOfYear = c.argInt(2);
    const QDate first(year, 1, 1);
    const QDate day = first.isValid() ? first.addDays(dayOfYear - 1) : QDate();
    if (!day.isValid() || dayOfYear < 1 || day.year() != year)
        throw Error(Error::Kind::BadInput, QStringLiteral("The year has no day %1.").arg(dayOfYear));
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM payroll_timetables WHERE tt_id = ?"), table,
                          missingTable(table));
    Statement q = c.conn().statement(
        "INSERT INTO payroll_timetable_days (tt_id, td_year, td_month, td_day, td_value) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (tt_id, td_year, td_month, td_day) DO UPDATE SET td_value = excluded.td_value");
    q.run({table, year, day.month(), day.day(), c.argInt(3)});
}

// (id, name, tag, memo, ulong1, long1, long2, long3) Saves the time table; id 0 adds one. Returns
// its id.
void pp_timetable_update(Call& c)
{
    const QString name = args::requiredText(c, 1, QStringLiteral("A time table needs a name."));
    const int id = c.argInt(0);
    c.setReturn(args::insertOrUpdate(
        c.conn(), id,
        "INSERT INTO payroll_timetables (tt_name, tt_tag, tt_memo, tt_ulong1, tt_long1, tt_long2, tt_long3) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING tt_id",
        "UPDATE payroll_timetables SET tt_name = ?, tt_tag = ?, tt_memo = ?, tt_ulong1 = ?, tt_long1 = ?, "
        "tt_long2 = ?, tt_long3 = ? WHERE tt_id = ?",
        {name, c.arg(2), c.arg(3), c.arg(4), c.arg(5), c.arg(6), c.arg(7)}, missingTable(id)));
}

// (id) Returns 0 when the time table may be deleted; 1 for the default one.
void pp_timetable_candelete(Call& c)
{
    Statement q = c.conn().statement("SELECT tt_default FROM payroll_timetables WHERE tt_id = ?");
    q.run({c.argInt(0)});
    c.setReturn(q.next() && q.value(0).toInt() != 0 ? 1 : 0);
}

// (id) Deletes the time table with its day values; the default one is kept.
void pp_timetable_delete(Call& c)
{
    const int id = c.argInt(0);
    Statement d = c.conn().statement("SELECT tt_default FROM payroll_timetables WHERE tt_id = ?");
    d.run({id});
    if (!d.next())
        throw Error(Error::Kind::NotFound, missingTable(id));
    if (d.value(0).toInt() != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The default time table cannot be deleted."));
    Statement days = c.conn().statement("DELETE FROM payroll_timetable_days WHERE tt_id = ?");
    days.run({id});
    Statement q = c.conn().statement("DELETE FROM payroll_timetables WHERE tt_id = ?");
    q.run({id});
}

// (id) Makes the time table the default one.
void pp_timetable_setdefault(Call& c)
{
    const int id = c.argInt(0);
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM payroll_timetables WHERE tt_id = ?"), id,
                          missingTable(id));
    Statement q = c.conn().statement("UPDATE payroll_timetables SET tt_default = CASE WHEN tt_id = ? THEN 1 ELSE 0 END "
                                     "WHERE tt_default <> 0 OR tt_id = ?");
    q.run({id, id});
}

} // namespace

const Procedure kTimeTableProcedures[] = {
    {"pp_timetable_loadall", pp_timetable_loadall, "", Access::Reads, kAnyone},
    {"pp_timetable_value", pp_timetable_value, "ii", Access::Reads, kAnyone},
    {"pp_timetableh_loadall", pp_timetableh_loadall, "", Access::Reads, kAnyone},
    {"pp_timetableh_set", pp_timetableh_set, "iiii", kAnyWriter},
    {"pp_timetable_year", pp_timetable_year, "ii", Access::Reads, kAnyone},
    {"pp_timetable_updateval", pp_timetable_updateval, "iiii", kAnyWriter},
    {"pp_timetable_update", pp_timetable_update, "ittiiiii", kAnyWriter},
    {"pp_timetable_candelete", pp_timetable_candelete, "i", Access::Reads, kAnyone},
    {"pp_timetable_delete", pp_timetable_delete, "i", kAnyWriter},
    {"pp_timetable_setdefault", pp_timetable_setdefault, "i", kAnyWriter},
};

std::span<const Procedure> payrollTimeTableProcedures()
{
    return kTimeTableProcedures;
}

} // namespace zdb
