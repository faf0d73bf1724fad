// Work calendars.

#include "data/payroll/timetables.h"

#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"

// Saves the record through one procedure for new and stored time tables alike. The id travels in a
// local copy, and ID itself changes only after a successful first save, so a record whose save
// failed still has ID 0 and counts as new.
bool TIME_TABLE_INFO::DB_Update()
{
    long id = ID;
    const bool ok =
        DB_RunSave(QStringLiteral("{? = call pp_timetable_update} ?,?,?,?,?,?,?,?"), id, [&](oledb::Command& cmd) {
            // The "? =" in the call text takes marker 1, so the record's fields begin at 2 and the
            // last one, Long3, lands on 9.
            cmd.SetI4(2, qint32(ID));
            cmd.SetWStr(3, Name, 512);
            cmd.SetWStr(4, Tag, 102, true);
            cmd.SetWStr(5, Memo, 512, true);
            // A zero ULong1 is stored as NULL; any other value goes out as an unsigned number.
            if (ULong1 == 0)
                cmd.SetNull(6);
            else
                cmd.SetUI4(6, ULong1);
            cmd.SetI4(7, qint32(Long1), true);
            cmd.SetI4(8, qint32(Long2), true);
            cmd.SetI4(9, qint32(Long3), true);
        });
    if (ok && ID == 0)
        ID = id;
    return ok;
}

// Only the id decides; the two unnamed arguments are ignored, so callers may pass anything for
// them.
bool TIME_TABLE_INFO::DB_CanDelete(long id, long*, bool)
{
    return DB_ExecProcCanDelete(u"{? = call pp_timetable_candelete} ?", id, true);
}

bool TIME_TABLE_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call pp_timetable_delete} ?", id);
}

bool TIME_TABLE_INFO::DB_SetDefault(long id)
{
    return DB_ExecProcId(u"{call pp_timetable_setdefault} ?", id);
}

bool DBC_TIME_TABLE::QueryAll()
{
    // One buffer serves the whole query. Every row overwrites all eight fields, so nothing carries
    // over, but a handler that wants to keep a row must copy it before returning.
    TIME_TABLE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_timetable_loadall}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Tag);
            rs.GetWStr(4, row.Memo);
            row.ULong1 = rs.GetUI4(5);
            row.Long1 = rs.GetI4(6);
            row.Long2 = rs.GetI4(7);
            row.Long3 = rs.GetI4(8);
            OnTimeTableRow(&row);
        });
}

bool DBC_TIME_TABLE_VALUES::QueryValues(long table, long year)
{
    TIME_TABLE_VALUE_ITEM row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_timetable_value} ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(table));
            cmd.SetI4(2, qint32(year));
        },
        [&](const oledb::Rowset& rs) {
            row.Long1 = rs.GetI4(1);
            row.Long2 = rs.GetI4(2);
            OnValueRow(&row);
        });
}

bool DBC_TIME_TABLE_HOLIDAYS::QueryAll()
{
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_timetableh_loadall} "), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            const auto year = std::uint32_t(rs.GetI4(1));
            // Column 1 holds the year, so a month's mask sits one column further on: January in 2,
            // December in 13.
            for (int month = 1; month <= 12; ++month)
                OnHolidayMonth(year, std::uint32_t(month), rs.GetUI4(month + 1));
        });
}

bool DBC_TIME_TABLE_HOLIDAYS::SetHoliday(const COleDateTime& date, bool on)
{
    // A date that is not valid has no day (-1): it sends no day's bit, and the procedure refuses
    // its year and month like any bad input.
    const int day = date.GetDay();
    // Day 1 gives 1, day 5 gives 16 and day 31 gives 1 << 30. The range check also keeps -1 from
    // reaching the shift, where a negative count is undefined.
    const std::uint32_t mask = day >= 1 && day <= 31 ? std::uint32_t(1) << (day - 1) : 0;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call pp_timetableh_set} ?, ?, ?, ?"));
        cmd.SetI4(1, date.GetYear());
        cmd.SetI4(2, date.GetMonth());
        cmd.SetUI4(3, mask);
        // The mask names one day and the last parameter says whether that day is switched on or
        // off, so other days of the month are not part of the call.
        cmd.SetI4(4, on ? 1 : 0);
        cmd.Execute();
        return true;
    });
}

// The arguments come as year, then table, the reverse of QueryValues, while both procedures take
// the table first. Both are plain integers, so a swapped call would compile. Column 3 is the value
// and goes to OnDayRow ahead of month and day.
bool DBC_TIME_TABLE_DAYHOURS::Query(int year, long table)
{
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_timetable_year} ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(table));
            cmd.SetI4(2, year);
        },
        [&](const oledb::Rowset& rs) { OnDayRow(rs.GetI4(3), rs.GetI4(1), rs.GetI4(2)); });
}

bool DBC_TIME_TABLE_DAYHOURS::SetSingleValue(long table, long year, int dayOfYear, int value)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call pp_timetable_updateval} ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(table));
        cmd.SetI4(2, qint32(year));
        cmd.SetI4(3, dayOfYear);
        cmd.SetI4(4, value);
        cmd.Execute();
        return true;
    });
}
