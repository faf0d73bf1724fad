#pragma once
// Work calendars: time tables with their values of single days, one of them the default, and the
// holidays that every calendar shares.

#include "platform/core/datetime.h"
#include "platform/core/widefield.h"

#include <cstdint>

struct TIME_TABLE_INFO {
    long ID = 0; // 0 for a time table not yet stored
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    std::uint32_t ULong1 = 0;
    long Long1 = 0;
    long Long2 = 0;
    long Long3 = 0;

    // Stores the record; a new one takes the id the book gives it.
    bool DB_Update();
    // True when the time table may be deleted (not the default one); `unused` is not written.
    static bool DB_CanDelete(long id, long* unused, bool unusedFlag);
    static bool DB_Delete(long id);
    static bool DB_SetDefault(long id);
};

struct TIME_TABLE_VALUE_ITEM {
    long Long1 = 0; // the month
    long Long2 = 0; // the sum of its day values
};

class DBC_TIME_TABLE {
public:
    virtual ~DBC_TIME_TABLE() = default;
    virtual void OnTimeTableRow(TIME_TABLE_INFO* row) = 0;
    bool QueryAll();
};

class DBC_TIME_TABLE_VALUES {
public:
    virtual ~DBC_TIME_TABLE_VALUES() = default;
    virtual void OnValueRow(TIME_TABLE_VALUE_ITEM* row) = 0;
    // The month sums of the time table in the year.
    bool QueryValues(long table, long year);
};

class DBC_TIME_TABLE_HOLIDAYS {
public:
    virtual ~DBC_TIME_TABLE_HOLIDAYS() = default;
    // Twelve calls per year held: bit d - 1 of the mask stands for day d of the month.
    virtual void OnHolidayMonth(std::uint32_t year, std::uint32_t month, std::uint32_t mask) = 0;
    bool QueryAll();
    // Marks the day as a holiday (on) or a working day.
    static bool SetHoliday(const COleDateTime& date, bool on);
};

class DBC_TIME_TABLE_DAYHOURS {
public:
    virtual ~DBC_TIME_TABLE_DAYHOURS() = default;
    virtual void OnDayRow(long value, long month, long day) = 0;
    // The day values of the time table `table` in `year`.
    bool Query(int year, long table);
    // Sets the value of a day (counted from 1 in the year).
    static bool SetSingleValue(long table, long year, int dayOfYear, int value);
};
