// The work period: its days per kind, its title, and its place in the user's profile.
#include "outside/cmlib/period.h"
#include "platform/core/profilestore.h"
#include "platform/ui/tests/qtapp.h"
#include "platform/ui/tests/testlibs.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The variable exists for its initialiser, which registers the environment before the tests start;
// the test framework then owns and deletes the object.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Cuts the time off, so that starts and ends compare as calendar days.
QDate dayOf(const COleDateTime& d)
{
    return QDate(d.GetYear(), d.GetMonth(), d.GetDay());
}

COleDateTime ole(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, m, d, h, mi, s);
}

// Gives each test an empty profile in a folder of its own, and the Russian texts that the title
// checks compare with.
class PeriodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(m_dir.isValid());
        SetProfileFolders(m_dir.path() + QStringLiteral("/user"), m_dir.path() + QStringLiteral("/machine"));
        ASSERT_TRUE(LoadTestLibraries("rus"));
    }
    void TearDown() override { SetProfileFolders(QString(), QString()); }
    // A member, so it is destroyed after TearDown: the profile has left the folder by the time the
    // folder is deleted.
    QTemporaryDir m_dir;
};

TEST_F(PeriodTest, EachKindCoversItsWholeDays)
{
    // `first` and `last` are both inside the period.
    struct Case {
        const char* name;
        std::function<void(CPeriod&)> set;
        QDate first, last;
    };
    // The fourth quarter starts in month 3 * 3 + 1 = 10 and the second half in month 7. A range
    // from 31 May back to 1 May is put in order, and month 13 becomes December of the same year,
    // not January of the next.
    const Case cases[] = {
        {"february of a leap year", [](CPeriod& p) { p.SetMonth(2024, 2); }, {2024, 2, 1}, {2024, 2, 29}},
        {"fourth quarter", [](CPeriod& p) { p.SetQuarter(2025, 4); }, {2025, 10, 1}, {2025, 12, 31}},
        {"second half", [](CPeriod& p) { p.SetHalf(2025, 2); }, {2025, 7, 1}, {2025, 12, 31}},
        {"nine months", [](CPeriod& p) { p.SetNineMonths(2025); }, {2025, 1, 1}, {2025, 9, 30}},
        {"year", [](CPeriod& p) { p.SetYear(2023); }, {2023, 1, 1}, {2023, 12, 31}},
        {"one day, time cut", [](CPeriod& p) { p.SetDay(ole(2025, 3, 8, 17, 45)); }, {2025, 3, 8}, {2025, 3, 8}},
        {"range given backwards",
         [](CPeriod& p) { p.SetRange(ole(2025, 5, 31), ole(2025, 5, 1)); },
         {2025, 5, 1},
         {2025, 5, 31}},
        {"month out of range is clamped", [](CPeriod& p) { p.SetMonth(2025, 13); }, {2025, 12, 1}, {2025, 12, 31}},
    };
    for (const Case& c : cases) {
        CPeriod p;
        c.set(p);
        EXPECT_EQ(dayOf(p.GetStartOf()), c.first) << c.name;
        EXPECT_EQ(dayOf(p.GetEndOf()), c.last) << c.name;
        // The end is the last second of the last day: a date at 23:59 of that day is inside.
        EXPECT_TRUE(p.IsDateIn(ole(c.last.year(), c.last.month(), c.last.day(), 23, 59, 0))) << c.name;
        // One second before the first day's midnight: for February 2024 that is 31 January,
        // 23:59:59, which must be outside.
        EXPECT_FALSE(p.IsDateIn(ole(c.first.year(), c.first.month(), c.first.day()) - COleDateTimeSpan(0, 0, 0, 1)))
            << c.name;
    }
}

TEST_F(PeriodTest, RelativeKindsFollowToday)
{
    const QDate today = QDate::currentDate();
    CPeriod p;
    // A new period is the current month, with the month's number (1 to 12) as its index. The
    // damaged-entry test relies on this start value too.
    EXPECT_EQ(p.GetKind(), CPeriod::Month);
    EXPECT_EQ(p.GetIndex(), today.month());
    // Today counts as one of the 30 days, so the first day is 29 days back.
    p.SetLast(30);
    EXPECT_EQ(dayOf(p.GetStartOf()), today.addDays(-29));
    EXPECT_EQ(dayOf(p.GetEndOf()), today);
    EXPECT_EQ(p.GetDays(), 30);
    // Ending today is not enough for IsNow, and a fixed day set after SetNow must clear it again.
    EXPECT_FALSE(p.IsNow());
    p.SetNow();
    EXPECT_TRUE(p.IsNow());
    p.SetDay(ole(2001, 1, 1));
    EXPECT_FALSE(p.IsNow());
    p.SetAllDataDisp();
    EXPECT_TRUE(p.IsDateIn(ole(1950, 6, 1)));
}

TEST_F(PeriodTest, BarTitles)
{
    // One object goes through all the kinds, so each setter must also replace what the previous
    // kind left behind.
    CPeriod p;
    p.SetMonth(2025, 3);
    EXPECT_EQ(p.GetBarTitle(), QStringLiteral("Март 2025"));
    p.SetQuarter(2025, 2);
    EXPECT_EQ(p.GetBarTitle(), QStringLiteral("2 квартал 2025"));
    p.SetRange(ole(2025, 1, 2), ole(2025, 2, 3));
    EXPECT_EQ(p.GetBarTitle(), QStringLiteral("02.01.2025 - 03.02.2025"));
    p.SetAllDataDisp();
    EXPECT_EQ(p.GetBarTitle(), QStringLiteral("Все данные"));
}

TEST_F(PeriodTest, ProfileRoundTripAndDamagedEntries)
{
    CPeriod saved;
    // The range crosses a year's end, so both dates need their own year in the profile.
    saved.SetRange(ole(2024, 12, 1), ole(2025, 1, 15));
    saved.SaveToRegistry();
    // Starts as the current month, so it can equal `saved` only by what it reads.
    CPeriod loaded;
    loaded.LoadFromRegistry();
    EXPECT_TRUE(loaded == saved);

    // Saved over the range's entries: nothing left of the range may show in the quarter read back.
    saved.SetQuarter(2022, 3);
    saved.SaveToRegistry();
    loaded.LoadFromRegistry();
    EXPECT_TRUE(loaded == saved);

    // A damaged entry leaves the period as it was rather than making a nonsense one.
    CProfileStore& store = GetUserProfile();
    // The stored kind is still the quarter saved above, and no quarter has the number 9.
    store.WriteProfileInt(QStringLiteral("Period"), QStringLiteral("Index"), 9);
    CPeriod fresh;
    // A copy taken before loading, since a refused entry must change nothing in `fresh`.
    const CPeriod before = fresh;
    fresh.LoadFromRegistry();
    EXPECT_TRUE(fresh == before);
    // No kind has this number. The entry is refused as a whole, and the period keeps the value it
    // had.
    store.WriteProfileInt(QStringLiteral("Period"), QStringLiteral("Kind"), 77);
    fresh.LoadFromRegistry();
    EXPECT_TRUE(fresh == before);
}

} // namespace
