// The month sheet, its keyboard and arrows, the date combo and the exchange of dates.
#include "base/controls/datecombo.h"
#include "base/ui/appdata.h"
#include "base/controls/tests/recorder.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Checks the month sheet, the date combo that drops it down and the exchange of dates with dialog
// fields. The calendar tests give CCalendar a pointer to a local date, so a key or an arrow step
// changes that local and the test reads it straight back. The combo tests share a fixture with a
// fixed reference date: text is typed, the field is left through KillFocusDate, and the outcome is
// read from the combo, its field and the codes the parent recorded. Refused text brings up a
// message box, so a Messages object has to be alive beforehand to catch it.
COleDateTime D(int y, int m, int d)
{
    return COleDateTime(y, m, d, 0, 0, 0);
}

// Notes the texts of the message boxes shown while it lives (the test's context keeps the hook).
class Messages {
public:
    // The hook captures this, so it must not outlive the object; the destructor puts an empty hook
    // in its place. Returning IDOK answers the box at once, and the test runs on without a user.
    Messages()
    {
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            texts << text;
            return IDOK;
        });
    }
    ~Messages() { AfxSetMessageBoxHook({}); }
    QStringList texts;
};

} // namespace

TEST(Calendar, SheetsOfMonths)
{
    COleDateTime date = D(2023, 10, 15); // 1 October 2023 is a Sunday
    CCalendar cal(&date);
    cal.FillSheet();
    // Rows are weeks and columns are weekdays from Monday, with 0 in the cells outside the month.
    // Six empty cells come before Sunday the 1st, so the 31st is cell 6 + 30 = 36, which is row 5,
    // column 1.
    EXPECT_EQ(cal.m_sheet[0][6], 1);
    EXPECT_EQ(cal.m_sheet[0][0], 0);
    EXPECT_EQ(cal.m_sheet[1][0], 2);
    EXPECT_EQ(cal.m_sheet[5][1], 31) << "a 31-day month from a Sunday needs the sixth week";

    date = D(2024, 6, 1); // a Saturday
    // The calendar holds the pointer, so changing the local date and filling again is enough to
    // get the new month.
    cal.FillSheet();
    EXPECT_EQ(cal.m_sheet[0][5], 1);
    // October left a 30 in this cell. June ends at cell 5 + 29 = 34, the last of row 4, so the
    // sixth row has to be cleared by the refill.
    EXPECT_EQ(cal.m_sheet[5][0], 0);
    EXPECT_EQ(cal.m_sheet[4][6], 30);

    // The century rule: 2000 divides by 400 and is a leap year, 1900 divides by 100 alone and is
    // not.
    EXPECT_EQ(CCalendar::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(CCalendar::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(CCalendar::DaysInMonth(2024, 2), 29);
}

TEST(Calendar, KeyboardMovesByDaysAndWeeksAcrossMonths)
{
    // Left and Right move by a week, Up, Down, Minus and Plus by a day, the page keys by a month.
    // A week that would cross the month's edge stops at the nearest day of the neighbouring month:
    // 28 March plus 7 would be 4 April, but the 1st is expected.
    const struct {
        COleDateTime from;
        int key;
        COleDateTime to;
    } cases[] = {
        {D(2024, 3, 3), Qt::Key_Left, D(2024, 2, 29)}, // the last day, not the 25th
        {D(2024, 3, 10), Qt::Key_Left, D(2024, 3, 3)},
        {D(2024, 3, 1), Qt::Key_Up, D(2024, 2, 29)},
        {D(2024, 3, 1), Qt::Key_Minus, D(2024, 2, 29)},
        {D(2024, 3, 31), Qt::Key_Down, D(2024, 4, 1)},
        {D(2024, 3, 31), Qt::Key_Plus, D(2024, 4, 1)},
        {D(2024, 3, 28), Qt::Key_Right, D(2024, 4, 1)}, // past the end: the 1st of the next month
        {D(2024, 3, 20), Qt::Key_Right, D(2024, 3, 27)},
        {D(2024, 3, 31), Qt::Key_PageUp, D(2024, 2, 29)}, // the day clamped to the month
        {D(2024, 12, 31), Qt::Key_PageDown, D(2025, 1, 31)},
        {D(1900, 1, 1), Qt::Key_Up, D(1900, 1, 1)}, // nothing before 1900
        {D(2099, 12, 31), Qt::Key_Down, D(2099, 12, 31)}, // nothing after 2099
    };
    for (const auto& c : cases) {
        COleDateTime date = c.from;
        CCalendar cal(&date);
        cal.OnChar(c.key);
        EXPECT_EQ(date, c.to) << c.from.Format(u"%d/%m/%Y").toStdString() << " key " << c.key;
    }
}

TEST(Calendar, ArrowsStopAtTheLimitsAndKeepTheTime)
{
    COleDateTime date(1900, 1, 31, 10, 20, 30);
    CCalendar cal(&date);
    // Steps 1 and 4 go back and would both leave 1900, so they are refused as a whole and do not
    // touch the date or the time.
    cal.Step(1);
    cal.Step(4);
    EXPECT_EQ(date, COleDateTime(1900, 1, 31, 10, 20, 30));
    // One month on from 31 January. The day is cut to 28, as February 1900 has no 29th, and the
    // time of day stays.
    cal.Step(2);
    EXPECT_EQ(date, COleDateTime(1900, 2, 28, 10, 20, 30));
    date = COleDateTime(2099, 12, 5, 0, 0, 0);
    // Steps 2 and 8 go forward and would pass December 2099. Step 4 below still works from there
    // and takes off one year.
    cal.Step(2);
    cal.Step(8);
    EXPECT_EQ(date, D(2099, 12, 5));
    cal.Step(4);
    EXPECT_EQ(date, D(2098, 12, 5));
}

TEST(Calendar, MonthAndWeekdayNamesFollowTheLanguage)
{
    ScopedContext context;
    CAppData* app = extGetAppData();
    // Two option bits choose the language. With both clear the names are Russian.
    app->m_dwOptions &= ~0x01800000u;
    EXPECT_EQ(CCalendar::GetNameOfMonth(0), QStringLiteral("Январь"));
    EXPECT_EQ(CCalendar::GetNameOfWeekday(6), QStringLiteral("Вс"));
    app->m_dwOptions |= 0x00800000u;
    // The escaped letter in the expected name is U+0069, the Latin i, not the Cyrillic letter that
    // looks the same. Replacing it with the Cyrillic one would break the comparison.
    EXPECT_EQ(CCalendar::GetNameOfMonth(3), QString::fromUtf16(u"Кв\u0069тень"));
    EXPECT_EQ(CCalendar::GetNameOfWeekday(6), QStringLiteral("Нд"));
    // The Ukrainian bit is still set here, so this one takes precedence and gives English.
    app->m_dwOptions |= 0x01000000u;
    EXPECT_EQ(CCalendar::GetNameOfMonth(11), QStringLiteral("December"));
    QStringList week;
    for (int day = 0; day < 7; ++day)
        week << CCalendar::GetNameOfWeekday(day);
    EXPECT_EQ(week.join(u' '), QStringLiteral("Mo Tu We Th Fr Sa Su"));
    // The valid days are 0 to 6; one past Sunday gives an empty name.
    EXPECT_EQ(CCalendar::GetNameOfWeekday(7), QString());
}

class DateComboTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent.Attach(&window);
        combo.Create(&window, QRect(10, 10, 120, 24), 1100);
        // Typed dates take their missing parts from this day, so the dates expected in the tests
        // below depend on it.
        combo.m_base = D(2024, 3, 14);
    }
    void TearDown() override
    {
        parent.Detach();
        UiTest::TearDown();
    }
    // Types the text as the user would and leaves the field.
    bool Type(const QString& text)
    {
        QLineEdit* e = combo.Edit().edit();
        e->clear();
        // Put down after clear(), so that it is the key strokes that mark the field modified, as
        // they would for a user.
        e->setModified(false);
        QTest::keyClicks(e, text);
        return combo.KillFocusDate();
    }
    QWidget window;
    CommandRecorder parent;
    CDateCombo combo;
};

TEST_F(DateComboTest, TypedDatesAreCompletedFromTheReferenceDate)
{
    // "5" takes month and year from 14 March 2024, "5.7" takes the year alone. Two-digit years
    // split at 50: 49 becomes 2049, 50 becomes 1950. Whichever separator was typed, the field is
    // rewritten as dd/mm/yyyy with slashes.
    const struct {
        const char* typed;
        COleDateTime date;
        const char* shown;
    } cases[] = {
        {"5", D(2024, 3, 5), "05/03/2024"},          {"5.7", D(2024, 7, 5), "05/07/2024"},
        {"5.7.49", D(2049, 7, 5), "05/07/2049"},     {"5.7.50", D(1950, 7, 5), "05/07/1950"},
        {"29/2/2000", D(2000, 2, 29), "29/02/2000"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Type(QString::fromLatin1(c.typed))) << c.typed;
        EXPECT_EQ(combo.GetDate(), c.date) << c.typed;
        EXPECT_EQ(combo.Edit().edit()->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(combo.GetDateAsText(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(parent.Codes().back(), 1);
}

TEST_F(DateComboTest, TextThatIsNotADateIsRefusedAndKept)
{
    // A date that differs from the reference date, so that the checks can tell "kept" from
    // "replaced by the reference".
    combo.SetDate(D(2020, 1, 2));
    // The texts fail in different ways: 2100 lies past the last year allowed, April has 30 days,
    // and no month has 32.
    for (const char* typed : {"5.7.2100", "31.04.2024", "32.01.2024"}) {
        Messages box;
        EXPECT_FALSE(Type(QString::fromLatin1(typed))) << typed;
        ASSERT_EQ(box.texts.size(), 1) << typed;
        EXPECT_EQ(box.texts[0], AfxLoadString(IDS_BAD_DATE));
        EXPECT_EQ(combo.GetDate(), D(2020, 1, 2)) << "the reference date is not swapped in";
        EXPECT_EQ(combo.Edit().edit()->text(), QString::fromLatin1(typed));
    }
    // The commit message answers 0 and leaves the caller's date alone.
    COleDateTime out = D(1999, 9, 9);
    // The field still holds the last refused text, and the loop's own hook is gone, so a new one
    // is needed before the message makes the combo look at that text again.
    Messages box;
    EXPECT_EQ(combo.SendMessage(WM_DATECOMBO_GETDATE, kDateComboTag, reinterpret_cast<LPARAM>(&out)), 0);
    EXPECT_EQ(out, D(1999, 9, 9));
}

TEST_F(DateComboTest, EditFiltersCharactersAndEmptyTextIsTheZeroDate)
{
    QLineEdit* e = combo.Edit().edit();
    e->clear();
    QTest::keyClicks(e, QStringLiteral("1a2-3/4"));
    EXPECT_EQ(e->text(), QStringLiteral("123/4")) << "'-' is never typed, letters are refused";
    e->clear();
    // No key marks the empty field here, so the flag is set by hand for the field to count as
    // edited.
    e->setModified(true);
    EXPECT_TRUE(combo.KillFocusDate());
    // Empty text is a valid zero date, not one with a null status. Day 0 of COleDateTime is 30
    // December 1899, yet the combo shows it as no text at all.
    EXPECT_EQ(combo.GetDate().m_dt, 0.0);
    EXPECT_EQ(combo.GetDate().GetStatus(), COleDateTime::valid);
    EXPECT_EQ(combo.GetDateAsText(), QString());
}

TEST_F(DateComboTest, MessagesAnswerOnlyTheTag)
{
    combo.SetDate(D(2024, 1, 5));
    COleDateTime out = D(1999, 9, 9);
    // With a wrong wParam the combo answers 0 and does not write through the pointer in lParam.
    EXPECT_EQ(combo.SendMessage(WM_DATECOMBO_GETDATE, 0, reinterpret_cast<LPARAM>(&out)), 0);
    EXPECT_EQ(out, D(1999, 9, 9));
    EXPECT_EQ(combo.SendMessage(WM_DATECOMBO_GETDATE, kDateComboTag, reinterpret_cast<LPARAM>(&out)), 1);
    EXPECT_EQ(out, D(2024, 1, 5));
    // This message answers 0 even when it succeeds and fills the date, so a caller cannot use the
    // result as a sign of failure.
    EXPECT_EQ(combo.SendMessage(WM_DATECOMBO_GETBASE, kDateComboTag, reinterpret_cast<LPARAM>(&out)), 0);
    EXPECT_EQ(out, D(2024, 3, 14));
}

TEST_F(DateComboTest, CalendarDropsDownAtTheTypedDateAndWritesBack)
{
    QLineEdit* e = combo.Edit().edit();
    e->setText(QStringLiteral("10.2"));
    // Opening first completes the typed text: "10.2" becomes 10 February 2024, and the Right key
    // below moves on from there to the 17th.
    ASSERT_TRUE(combo.DropDown());
    EXPECT_TRUE(combo.IsDroppedDown());
    // The field is locked while the calendar is down and unlocked when it closes.
    EXPECT_FALSE(combo.Edit().m_bEditable);
    QTest::keyClick(combo.Calendar().widget(), Qt::Key_Right);
    // The combo's date and the field's text follow each move in the sheet, before Return confirms
    // anything.
    EXPECT_EQ(combo.GetDate(), D(2024, 2, 17));
    EXPECT_EQ(e->text(), QStringLiteral("17/02/2024"));
    // Drops the codes recorded so far, so that the check below sees the closing alone: first the
    // choice, then the hiding.
    parent.commands.clear();
    QTest::keyClick(combo.Calendar().widget(), Qt::Key_Return);
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_TRUE(combo.Edit().m_bEditable);
    EXPECT_EQ(parent.Codes(), (std::vector<int>{kCalChosen, kCalHidden}));

    // An empty field opens at the reference date.
    e->clear();
    ASSERT_TRUE(combo.DropDown());
    EXPECT_EQ(combo.GetDate(), D(2024, 3, 14));
    SavePicture(combo.Calendar().widget(), QStringLiteral("calendar_rus"));
    QTest::keyClick(combo.Calendar().widget(), Qt::Key_Escape);
    EXPECT_FALSE(combo.IsDroppedDown());
}

namespace {
// A dialog with a plain date in field 10 and a date with time in field 11. UpdateData(FALSE)
// carries the members to the fields, UpdateData(TRUE) reads them back through the same two calls.
class DateDialog : public CDialog {
public:
    COleDateTime m_date;
    COleDateTime m_time;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Date(pDX, 10, m_date);
        DDX_DateTime(pDX, 11, m_time);
    }
};
} // namespace

TEST_F(DateComboTest, ExchangeOfDates)
{
    DateDialog dlg;
    dlg.InitModalIndirect(*CResources::ParseDialog(QStringLiteral("DIALOG 0 150 60\nFONT 8 \"MS Shell Dlg\"\nSTYLE CAPTION\n"
                                                                  "EDITTEXT 10 5 5 60 12 \"TABSTOP\" \"\"\n"
                                                                  "EDITTEXT 11 5 20 90 12 \"TABSTOP\" \"\"\n")));
    ASSERT_TRUE(dlg.Create(0));
    dlg.m_date = D(2024, 1, 5);
    dlg.m_time = COleDateTime(2024, 1, 5, 13, 45, 0);
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.GetDlgItemText(10), QStringLiteral("05/01/2024"));
    EXPECT_EQ(dlg.GetDlgItemText(11), QStringLiteral("05/01/2024 13:45:00"));

    dlg.SetDlgItemText(10, QString());
    dlg.SetDlgItemText(11, QString());
    // Emptied fields read as the zero date, just as in the combo, and the exchange succeeds.
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_date.m_dt, 0.0);
    EXPECT_EQ(dlg.m_time.m_dt, 0.0);

    Messages box;
    dlg.SetDlgItemText(10, QStringLiteral("32.01.2024"));
    // The refused text fails the whole exchange with one message. The member keeps the zero it got
    // from the read before.
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(box.texts, QStringList{AfxLoadString(IDS_BAD_DATE)});
    EXPECT_EQ(dlg.m_date.m_dt, 0.0);
    dlg.DestroyWindow();
}
