// Work calendars: time tables, their day values and the holidays.

#include "data/payroll/timetables.h"
#include "data/payroll/tests/payrollfixture.h"

// Stores work calendars through the payroll classes and reads them back, partly through collectors
// that override the row callbacks and partly with plain SQL. Day values hang on a table's id and a
// day number within the year, so a table has to be saved before its days; month sums are then read
// from those same days. Holidays stand apart from the tables and are kept as one bit mask per
// month. Refused calls return false and add to messages_, whose running count the tests follow
// from step to step.
class PayrollTimeTableTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(PayrollTimeTableTest);

TEST_P(PayrollTimeTableTest, TablesAreStoredWithTheirDayValues)
{
    TIME_TABLE_INFO five;
    five.Name = QStringLiteral("Пятидневка");
    // The top bit is set, so the value does not fit a signed 32-bit column; the check after
    // QueryAll shows that it survives the round trip.
    five.ULong1 = 0xF0000001u;
    ASSERT_TRUE(five.DB_Update());
    // Saving a new record writes the id given by the database back into it, and the calls below
    // rely on that id.
    ASSERT_NE(five.ID, 0);
    // An empty Tag is stored as NULL and read back as empty. The SELECT has no WHERE, so it has to
    // run while there is only one table.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT tt_tag FROM payroll_timetables")).isNull());
    TIME_TABLE_INFO shifts;
    shifts.Name = QStringLiteral("Сменный");
    shifts.Tag = QStringLiteral("С");
    ASSERT_TRUE(shifts.DB_Update());
    const long kept = shifts.ID;
    shifts.Long2 = 8;
    // The record now has an id, so this changes the stored row and adds no second one.
    ASSERT_TRUE(shifts.DB_Update());
    EXPECT_EQ(shifts.ID, kept);

    struct Tables : DBC_TIME_TABLE {
        void OnTimeTableRow(TIME_TABLE_INFO* r) override { rows.push_back(*r); }
        std::vector<TIME_TABLE_INFO> rows;
    } tables;
    ASSERT_TRUE(tables.QueryAll());
    ASSERT_EQ(tables.rows.size(), 2u);
    EXPECT_EQ(tables.rows[0].Name.toQString(), QStringLiteral("Пятидневка"));
    EXPECT_EQ(tables.rows[0].ULong1, 0xF0000001u);
    EXPECT_TRUE(tables.rows[0].Tag.isEmpty());
    EXPECT_EQ(tables.rows[1].Long2, 8);

    // Days 1, 32 and 60 of 2024 (a leap year): 1 January, 1 February, 29 February.
    ASSERT_TRUE(DBC_TIME_TABLE_DAYHOURS::SetSingleValue(five.ID, 2024, 1, 0));
    ASSERT_TRUE(DBC_TIME_TABLE_DAYHOURS::SetSingleValue(five.ID, 2024, 32, 8));
    ASSERT_TRUE(DBC_TIME_TABLE_DAYHOURS::SetSingleValue(five.ID, 2024, 60, 7));
    ASSERT_TRUE(DBC_TIME_TABLE_DAYHOURS::SetSingleValue(five.ID, 2024, 60, 6)); // replaced
    struct Days : DBC_TIME_TABLE_DAYHOURS {
        // Each entry is value, month, day: the day number is turned back into a date, so day 60 of
        // 2024 arrives as month 2, day 29.
        void OnDayRow(long v, long m, long d) override { got.push_back({v, m, d}); }
        std::vector<std::vector<long>> got;
    } days;
    ASSERT_TRUE(days.Query(2024, five.ID));
    EXPECT_EQ(days.got, (std::vector<std::vector<long>>{{0, 1, 1}, {8, 2, 1}, {6, 2, 29}}));
    struct Months : DBC_TIME_TABLE_VALUES {
        void OnValueRow(TIME_TABLE_VALUE_ITEM* r) override { got.push_back({r->Long1, r->Long2}); }
        std::vector<std::pair<long, long>> got;
    } months;
    ASSERT_TRUE(months.QueryValues(five.ID, 2024));
    // Month and sum of its day values. February is 8 + 6 = 14, because the 6 replaced the 7 on day
    // 60 and was not added to it.
    EXPECT_EQ(months.got, (std::vector<std::pair<long, long>>{{1, 0}, {2, 14}}));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(DBC_TIME_TABLE_DAYHOURS::SetSingleValue(five.ID, 2023, 366, 8)); // 2023 has 365 days
    EXPECT_EQ(messages_.size(), 1u);

    ASSERT_TRUE(TIME_TABLE_INFO::DB_SetDefault(five.ID));
    // Making one table the default takes the mark off the other, so the sum over all rows stays 1.
    ASSERT_TRUE(TIME_TABLE_INFO::DB_SetDefault(kept));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(tt_default) FROM payroll_timetables")).toInt(), 1);
    // The default table cannot be deleted, while the one that lost the mark can.
    EXPECT_FALSE(TIME_TABLE_INFO::DB_CanDelete(kept, nullptr, false));
    EXPECT_TRUE(TIME_TABLE_INFO::DB_CanDelete(five.ID, nullptr, false));
    EXPECT_FALSE(TIME_TABLE_INFO::DB_Delete(kept));
    EXPECT_TRUE(TIME_TABLE_INFO::DB_Delete(five.ID));
    // All stored days belonged to the first table and went with it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_timetable_days")).toInt(), 0);
    // One message from day 366 and one more for the default table: DB_CanDelete and DB_Delete both
    // refuse it, but add a single message between them.
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_P(PayrollTimeTableTest, HolidaysAreABitPerDayOfTheMonth)
{
    struct Case {
        int y, m, d;
        bool on;
    };
    // Order counts: 1 March is set and later cleared, which must leave the bits of the 17th and
    // the 31st alone.
    const Case set[] = {{2005, 3, 17, true}, {2005, 3, 1, true},   {2005, 3, 31, true},
                        {2005, 3, 1, false}, {2005, 12, 31, true}, {2006, 1, 2, true}};
    for (const Case& c : set)
        ASSERT_TRUE(DBC_TIME_TABLE_HOLIDAYS::SetHoliday(COleDateTime(c.y, c.m, c.d, 0, 0, 0), c.on))
            << (messages_.empty() ? std::string() : messages_.back().text.toStdString());

    struct Holidays : DBC_TIME_TABLE_HOLIDAYS {
        void OnHolidayMonth(std::uint32_t y, std::uint32_t m, std::uint32_t mask) override
        {
            got.push_back({y, m, mask});
        }
        std::vector<std::vector<std::uint32_t>> got;
    } holidays;
    ASSERT_TRUE(holidays.QueryAll());
    // Both years touched come back in full, months without holidays included, so a month sits at
    // 12 * (year - 2005) + month - 1; January 2006 is index 12.
    ASSERT_EQ(holidays.got.size(), 24u); // twelve months a year
    // Day d is bit d - 1: the 17th gives 65536 (bit 16) and the 31st gives 1073741824 (bit 30).
    EXPECT_EQ(holidays.got[2], (std::vector<std::uint32_t>{2005, 3, 65536u | 1073741824u}));
    EXPECT_EQ(holidays.got[5], (std::vector<std::uint32_t>{2005, 6, 0}));
    EXPECT_EQ(holidays.got[11], (std::vector<std::uint32_t>{2005, 12, 1073741824u}));
    EXPECT_EQ(holidays.got[12], (std::vector<std::uint32_t>{2006, 1, 2}));
    EXPECT_TRUE(messages_.empty());

    // A date that is not valid is refused once, and no month changes.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(DBC_TIME_TABLE_HOLIDAYS::SetHoliday(invalid, true));
    EXPECT_EQ(messages_.size(), 1u);
    // A second collector, because the first still holds the masks from before the refused call.
    Holidays after;
    ASSERT_TRUE(after.QueryAll());
    EXPECT_EQ(after.got, holidays.got);
}
