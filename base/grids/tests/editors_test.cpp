// The in-place editor in each of its forms: filtered typing, the selector's button, check boxes,
// the drop-down list of a combo cell and the calendar of a date cell, each committing and
// cancelling; and where popups go near the edges of the screen.
#include "base/grids/tests/gridfixture.h"

#include <QCalendarWidget>
#include <QListWidget>

namespace {

// A typed-cell grid that records what it announces.
class TypedSample : public CGridControl3 {
public:
    // Cells passed to OnValueChanged, in call order. Its size tells a stored edit from one that
    // was cancelled, refused or left the value as it was.
    std::vector<QPoint> m_changed;
    int m_textChanges = 0;
    void OnValueChanged(QPoint pt) override { m_changed.push_back(pt); }
    void OnTextChanged() { ++m_textChanges; }
    using CGridControl::MoveEditTo;
    DECLARE_MESSAGE_MAP()
};

// Notifications with code GN_TEXTCHANGED from the control IDC_GRID_EDIT reach OnTextChanged
// through this map; without the entry m_textChanges would stay 0. Messages not matched here go on
// to the map of CGridControl3.
BEGIN_MESSAGE_MAP(TypedSample, CGridControl3)
ON_CONTROL(GN_TEXTCHANGED, IDC_GRID_EDIT, OnTextChanged)
END_MESSAGE_MAP()

// The window holding the grid, listening to its notifications.
class ParentWnd : public CWnd {
public:
    // Raw wParam of each command: the low word is the sender's id, 1000 as given in Show(), and
    // the high word is the notification code.
    std::vector<WPARAM> m_commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_commands.push_back(wParam);
        return TRUE;
    }
};

class GridEditorTest : public GridTest {
protected:
    // The base goes first because it creates m_window, to which m_parent is then attached so that
    // the grid's commands arrive in m_commands. The grid gets its size here, before a test sets
    // the types and values of its cells.
    void SetUp() override
    {
        GridTest::SetUp();
        m_parent.Attach(m_window.get());
        m_grid.SetNewSize({4, 6});
    }
    // Detaching comes before the base destroys m_window, so m_parent does not keep a widget that
    // is gone.
    void TearDown() override
    {
        m_parent.Detach();
        GridTest::TearDown();
    }
    // Call it after setting the types and values: the click makes the cell current and the editor
    // opens in the form that cell needs. A failed ASSERT leaves this helper but not the test that
    // called it.
    void ShowAt(QPoint cell)
    {
        Show(m_grid);
        m_grid.SetNewSize({4, 6});
        Click(m_grid, Centre(m_grid, cell));
        ASSERT_EQ(m_grid.m_ptEdit, cell);
    }
    // The variant starts as VT_EMPTY and stays so if GetValue writes nothing into it.
    COleVariant Value(QPoint cell)
    {
        COleVariant v;
        m_grid.GetValue(cell, v);
        return v;
    }
    ParentWnd m_parent;
    TypedSample m_grid;
};

TEST_F(GridEditorTest, TypingIsFilteredByTheCellsCharacters)
{
    m_grid.SetType({0, 0}, gctEditor);
    m_grid.SetDataType({0, 0}, VT_I4);
    m_grid.SetType({1, 0}, gctDate);
    m_grid.SetType({2, 0}, gctEditor); // text: anything goes
    ShowAt({0, 0});

    struct Case {
        QPoint cell;
        QString typed;
        QString shown;
        int notifications;
    };
    // In the number cell x and з are dropped from six typed characters, so four are shown and four
    // notifications come. The date cell drops the letter a, keeps digits, point, slash, space and
    // colon, and sends no notification at all. The text cell keeps its 11 characters, spaces
    // included, and announces each.
    const Case cases[] = {
        {{0, 0}, QStringLiteral("-1x2.з"), QStringLiteral("-12."), 4},
        {{1, 0}, QStringLiteral("1a5.03/2024 :"), QStringLiteral("15.03/2024 :"), 0},
        {{2, 0}, QStringLiteral("Ґрунт і їжа"), QStringLiteral("Ґрунт і їжа"), 11},
    };
    for (const Case& c : cases) {
        m_grid.MoveEditTo(c.cell, true);
        Edit(m_grid)->clear();
        // Zeroed after clear(), so that the count covers the typed keys alone.
        m_grid.m_textChanges = 0;
        Type(m_grid, c.typed);
        EXPECT_EQ(Edit(m_grid)->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(m_grid.m_textChanges, c.notifications) << c.typed.toStdString();
        // Esc gives up the typed text, so nothing half-typed goes along when the next case moves
        // the editor.
        Key(m_grid, Qt::Key_Escape);
    }
}

TEST_F(GridEditorTest, SelectorButtonClicksTheCellUnlessReleasedOutside)
{
    m_grid.SetType({1, 1}, gctSelector);
    m_grid.SetValue({1, 1}, COleVariant(QStringLiteral("Контрагент")));
    ShowAt({1, 1});
    QWidget* editor = m_grid.Editor().widget();
    const QPoint button = m_grid.Editor().ButtonRect().center();
    ASSERT_TRUE(m_grid.Editor().ButtonRect().isValid());
    // Typing stays left of the button.
    EXPECT_GE(Edit(m_grid)->textMargins().right(), m_grid.Editor().GetButtonWidth());

    // A press and release on the button send one command to the parent, with the grid's id and
    // code 0.
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_EQ(m_parent.m_commands.size(), 1u);
    EXPECT_EQ(m_parent.m_commands[0], MAKEWPARAM(1000, 0));

    // The press starts on the button but the release comes at (2, 2), away from it, so the count
    // of commands stays at 1.
    QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseMove(editor, QPoint(2, 2));
    QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(m_parent.m_commands.size(), 1u);

    // F4 and Alt+Down each act as the button: 1 + 2 = 3 commands. Neither stores a value, so
    // m_changed stays empty.
    Key(m_grid, Qt::Key_F4);
    Key(m_grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(m_parent.m_commands.size(), 3u);
    EXPECT_TRUE(m_grid.m_changed.empty());
}

TEST_F(GridEditorTest, ACheckCellTogglesOnTheClickThatMakesItCurrent)
{
    m_grid.SetType({0, 0}, gctEditor);
    m_grid.SetType({2, 2}, gctCheck);
    m_grid.SetType({3, 2}, gctRadio);
    // The edit starts in another cell, so the click below is the one that makes {2, 2} current.
    // That same click must also toggle it, from no value to VARIANT_TRUE.
    ShowAt({0, 0});
    Click(m_grid, Centre(m_grid, {2, 2}));
    EXPECT_EQ(m_grid.m_ptEdit, QPoint(2, 2));
    EXPECT_EQ(Value({2, 2}).boolVal, VARIANT_TRUE);
    EXPECT_TRUE(m_grid.IsCellChecked({2, 2}));
    ASSERT_EQ(m_parent.m_commands.size(), 1u);
    EXPECT_EQ(LOWORD(m_parent.m_commands[0]), 1000);

    // Space toggles the current cell back; Right then moves to the radio cell, which Return sets.
    // VARIANT_TRUE is -1, so compare with the constants and not with 1.
    Key(m_grid, Qt::Key_Space);
    EXPECT_EQ(Value({2, 2}).boolVal, VARIANT_FALSE);
    Key(m_grid, Qt::Key_Right);
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(Value({3, 2}).boolVal, VARIANT_TRUE);
    EXPECT_TRUE(m_grid.m_changed.empty()); // toggles are not announced as edits
}

TEST_F(GridEditorTest, ComboListStoresOnlyAnotherChoice)
{
    m_grid.SetType({1, 1}, gctCombo);
    m_grid.SetItems({1, 1}, QStringLiteral("Приход|Расход|Перемещение"));
    // The stored value counts items from 1: 2 stands for the second item, which is row 1 of the
    // list.
    m_grid.SetValue({1, 1}, COleVariant(LONG(2)));
    ShowAt({1, 1});
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("Расход"));

    Key(m_grid, Qt::Key_F4);
    // The same list widget is expected at the later openings too, since this pointer is used to
    // the end of the test.
    QListWidget* list = m_grid.Editor().m_wndList.list();
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_TRUE(m_grid.Editor().m_bPopupActive);
    EXPECT_EQ(list->currentRow(), 1);
    // The same item again: nothing stored.
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(m_grid.Editor().m_bPopupActive);
    EXPECT_TRUE(m_grid.m_changed.empty());

    // Another item: its index is stored and announced.
    Key(m_grid, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    // From row 1 to row 2, which is stored as value 3.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Value({1, 1}).lVal, 3);
    ASSERT_EQ(m_grid.m_changed.size(), 1u);
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("Перемещение"));
    COleVariant data;
    // GetCellData counts the choice from 0, unlike GetValue: value 3 is read here as 2.
    m_grid.GetCellData({1, 1}, data);
    EXPECT_EQ(data.lVal, 2);

    // Esc closes the list without a choice.
    Key(m_grid, Qt::Key_F4);
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Value({1, 1}).lVal, 3);
    EXPECT_EQ(m_grid.m_changed.size(), 1u);

    // Thirty items: the list is 200 pixels high and scrolls.
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many << QStringLiteral("Пункт %1").arg(i);
    m_grid.SetItems({1, 1}, many.join(QLatin1Char('|')));
    Key(m_grid, Qt::Key_F4);
    EXPECT_EQ(list->height(), 200);
    QTest::keyClick(list, Qt::Key_Escape);
}

TEST_F(GridEditorTest, DateCalendarMovesTheDayAndCommitsOrCancels)
{
    m_grid.SetType({1, 1}, gctDate);
    m_grid.SetValue({1, 1}, COleVariant(COleDateTime(2024, 3, 15, 0, 0, 0)));
    ShowAt({1, 1});
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("15.03.2024"));

    Key(m_grid, Qt::Key_F4);
    ASSERT_TRUE(m_grid.Editor().m_wndCalendar.IsVisible());
    EXPECT_FALSE(m_grid.Editor().m_bCalendarHidden);
    // Focus stays in the edit while the calendar is open. Key() sends to the focused widget, so
    // the arrows below pass through the editor, which moves the calendar and the text together.
    EXPECT_TRUE(Edit(m_grid)->hasFocus());
    Key(m_grid, Qt::Key_Right);
    // Right adds a day and Down a week: 15 + 1 + 7 = 23.
    Key(m_grid, Qt::Key_Down);
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("23.03.2024"));
    EXPECT_EQ(m_grid.Editor().m_wndCalendar.calendar()->selectedDate(), QDate(2024, 3, 23));
    Key(m_grid, Qt::Key_Return);
    // Messages posted while Return was handled have to run before the checks on the closed
    // calendar and the stored date.
    AfxPumpPostedMessages();
    EXPECT_FALSE(m_grid.Editor().m_wndCalendar.IsVisible());
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 23, 0, 0, 0));
    EXPECT_EQ(m_grid.m_changed.size(), 1u);

    // Esc closes the calendar and restores the cell's text.
    Key(m_grid, Qt::Key_F4);
    // A month forward, in the text alone: Esc then brings back the stored 23.03.2024.
    Key(m_grid, Qt::Key_PageDown);
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("23.04.2024"));
    Key(m_grid, Qt::Key_Escape);
    AfxPumpPostedMessages();
    EXPECT_FALSE(m_grid.Editor().m_wndCalendar.IsVisible());
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("23.03.2024"));
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 23, 0, 0, 0));

    // A click on a day picks it.
    Key(m_grid, Qt::Key_F4);
    QCalendarWidget* calendar = m_grid.Editor().m_wndCalendar.calendar();
    // setSelectedDate() does not emit clicked(), so the signal is emitted by hand, after the
    // selection as in a real click.
    calendar->setSelectedDate(QDate(2024, 3, 1));
    emit calendar->clicked(QDate(2024, 3, 1));
    EXPECT_FALSE(m_grid.Editor().m_wndCalendar.IsVisible());
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 1, 0, 0, 0));
}

TEST_F(GridEditorTest, ATypedDateThatDoesNotParseIsRefusedAndTheOldDateKept)
{
    // Must be in place before the bad date is entered: a real message box would wait for a user
    // and stop the test.
    MessageBoxRecorder boxes;
    m_grid.SetType({1, 1}, gctDate);
    m_grid.SetValue({1, 1}, COleVariant(COleDateTime(2024, 3, 15, 0, 0, 0)));
    ShowAt({1, 1});

    Edit(m_grid)->clear();
    // Digits and points pass the typing filter, so this text is turned down at the commit, when it
    // is parsed. After the message the edit shows the old date again.
    Type(m_grid, QStringLiteral("99.99.2024"));
    Key(m_grid, Qt::Key_Return);
    ASSERT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(boxes.m_texts[0], QStringLiteral("Введите правильную дату."));
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 15, 0, 0, 0));
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("15.03.2024"));
    EXPECT_TRUE(m_grid.m_changed.empty());

    // A good date is stored; an empty text clears the date.
    Edit(m_grid)->clear();
    Type(m_grid, QStringLiteral("01.02.2025"));
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2025, 2, 1, 0, 0, 0));
    Edit(m_grid)->clear();
    // A space passes the date filter, and text made of it alone counts as empty: the date becomes
    // 0 and no second message appears.
    Type(m_grid, QStringLiteral(" "));
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(Value({1, 1}).date, 0.0);
    EXPECT_EQ(boxes.m_texts.size(), 1u);
}

TEST(GridPopupTest, PopupsStayOnTheWorkArea)
{
    const QRect work(0, 0, 800, 600);
    struct Case {
        QRect popup;
        QRect fitted;
    };
    // A popup keeps one pixel free at the side it is pushed from: x becomes 1 on the left, and 800
    // - 200 - 1 = 599 on the right. The last popup would end at 650, below 600. Its control starts
    // at 500 - 1 - 20 = 479, so the popup goes to 329 and ends just above it.
    const Case cases[] = {
        {{100, 100, 200, 150}, {100, 100, 200, 150}},
        {{-20, 100, 200, 150}, {1, 100, 200, 150}},
        {{700, 100, 200, 150}, {599, 100, 200, 150}},
        // Below the bottom: above the control (20 high), which starts 1 pixel above the popup.
        {{100, 500, 200, 150}, {100, 500 - 20 - 1 - 150, 200, 150}},
    };
    for (const Case& c : cases) {
        QRect r = c.popup;
        // The rectangle is changed in place, hence the copy; 20 is the height of the control.
        FitPopupToWorkArea(r, 20, work);
        EXPECT_EQ(r, c.fitted);
    }
}

} // namespace
