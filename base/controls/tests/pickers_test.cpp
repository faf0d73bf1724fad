// The colour picker's keyboard, placement and choices; the border editor's line types, clicks and
// presets.
#include "base/controls/border.h"
#include "base/controls/colorpicker.h"
#include "base/controls/formatpages.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/userwait.h"
#include "base/controls/tests/recorder.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/context.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QRadioButton>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

TEST(ColourPicker, KeyboardWalksTheGridAndItsButtons)
{
    // 40 cells in 5 rows: 8 columns; 0 default entry, 41 custom button.
    CPickerCtrl full(40, 5, 0, QStringLiteral("Авто"), QStringLiteral("Другой"));
    // The flags decide which entries exist: without the default entry 0 is skipped, without the
    // custom button 41 is.
    full.Create(nullptr, 0);
    CPickerCtrl noDefault(40, 5, 0, QString(), QStringLiteral("Другой"));
    noDefault.Create(nullptr, CPickerCtrl::kNoDefault);
    CPickerCtrl bare(40, 5, 0, QString(), QString());
    bare.Create(nullptr, CPickerCtrl::kNoDefault | CPickerCtrl::kNoCustom);
    EXPECT_EQ(full.Columns(), 8);

    // Down adds the 8 columns, 3 to 11; past the last cell it goes to the custom button, 38 + 8 =
    // 46 to 41. Up takes 8 off, and from the first row it reaches the default entry or, without
    // one, wraps to the last. Tab moves between the three groups, default, grid and custom,
    // landing on cell 1 for the grid. A start of -1 means nothing is selected yet.
    const struct {
        const CPickerCtrl* picker;
        int from, key;
        bool shift;
        int to;
    } cases[] = {
        {&full, -1, Qt::Key_Right, false, 0},
        {&full, 41, Qt::Key_Right, false, 0},
        {&full, 0, Qt::Key_Left, false, 41},
        {&full, 38, Qt::Key_Down, false, 41}, // from the last row to the custom button
        {&full, 41, Qt::Key_Down, false, 0}, // and round to the first entry
        {&full, 0, Qt::Key_Down, false, 1},
        {&full, 3, Qt::Key_Down, false, 11},
        {&full, 41, Qt::Key_Up, false, 40},
        {&full, 11, Qt::Key_Up, false, 3},
        {&full, 3, Qt::Key_Up, false, 0},
        {&full, 0, Qt::Key_Up, false, 41},
        {&full, 5, Qt::Key_Tab, false, 41},
        {&full, 0, Qt::Key_Tab, false, 1},
        {&full, 41, Qt::Key_Tab, false, 0},
        {&full, 5, Qt::Key_Tab, true, 0},
        {&full, 41, Qt::Key_Tab, true, 1},
        {&noDefault, 3, Qt::Key_Up, false, 41}, // wraps to the last entry
        {&noDefault, 41, Qt::Key_Right, false, 1},
        {&noDefault, 5, Qt::Key_Tab, true, 41},
        {&bare, 35, Qt::Key_Down, false, 1},
        {&bare, 40, Qt::Key_Right, false, 1},
        {&bare, 5, Qt::Key_Tab, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.picker->Navigate(c.from, c.key, c.shift), c.to)
            << "from " << c.from << " key " << c.key << (c.shift ? " shift" : "");
}

TEST(ColourPicker, ChoosingByKeysAndTheSelectedIndex)
{
    CColorPicker picker(40, 5, DWORD(-1));
    picker.Create(nullptr, CPickerCtrl::kNoDefault);
    // The value is a COLORREF with red in the lowest byte, so 0x0000FF is pure red.
    picker.m_dwValue = 0x0000FF; // red, cell 17
    // Pick runs its own loop and returns only when the popup is done, so the checks and key
    // presses are queued first and run while it is open. Without them the test would wait for
    // ever.
    QTimer::singleShot(0, [&picker] {
        EXPECT_EQ(picker.m_nSelected, 17);
        SavePicture(picker.widget(), QStringLiteral("colourpicker"));
        for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            QTest::keyClick(picker.widget(), Qt::Key(key));
        QTest::keyClick(picker.widget(), Qt::Key_Return);
    });
    ASSERT_TRUE(picker.Pick(nullptr, CPickerCtrl::kBelow, QSize()));
    EXPECT_EQ(picker.m_dwValue, CColorPicker::kColours[9].colour); // cell 10: "Золотистый"
    // The cells' names come from the language files.
    const struct {
        const char* lang;
        const char16_t* name;
    } names[] = {{"eng", u"Gold"}, {"ukr", u"Золотистий"}, {"rus", u"Золотистый"}};
    // The language libraries belong to the whole process. Russian comes last in the list, so later
    // tests find it loaded.
    for (const auto& n : names) {
        ASSERT_TRUE(LoadUiLibraries(n.lang));
        EXPECT_EQ(picker.GetToolTipText(9), QString::fromUtf16(n.name)) << n.lang;
    }
    // Tool tips count cells from 0, one less than the entry number, so 40 is just past the last
    // cell and has no name.
    EXPECT_EQ(picker.GetToolTipText(40), QString());

    // A colour outside the table selects the custom button; Escape cancels.
    picker.m_dwValue = 0x123456;
    QTimer::singleShot(0, [&picker] {
        // Entry 41 is one past the 40 cells. Escape then makes Pick return false and leaves the
        // unlisted colour as it was.
        EXPECT_EQ(picker.m_nSelected, 41);
        QTest::keyClick(picker.widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(picker.Pick(nullptr, CPickerCtrl::kBelow, QSize()));
    EXPECT_EQ(picker.m_dwValue, 0x123456u);
}

TEST(ColourPicker, MouseChoosesAndReleasingOutsideCancels)
{
    CColorPicker picker(40, 5, DWORD(-1));
    picker.Create(nullptr, CPickerCtrl::kNoDefault);
    // The cell's rectangle is asked for inside the queued function, when the popup is up and laid
    // out. Entry 33 is the first cell of the fifth row, 4 * 8 + 1.
    QTimer::singleShot(0, [&picker] {
        const QPoint cell = picker.EntryRect(33).center();
        QTest::mousePress(picker.widget(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(picker.widget(), Qt::LeftButton, {}, cell);
    });
    ASSERT_TRUE(picker.Pick(nullptr, CPickerCtrl::kBelow, QSize()));
    EXPECT_EQ(picker.m_dwValue, 0x000000u); // "Черный"
    // The press lands on a cell but the release at (1, 1) is on no entry, so the choice is made on
    // release and not on press.
    QTimer::singleShot(0, [&picker] {
        QTest::mousePress(picker.widget(), Qt::LeftButton, {}, picker.EntryRect(1).center());
        QTest::mouseRelease(picker.widget(), Qt::LeftButton, {}, QPoint(1, 1));
    });
    EXPECT_FALSE(picker.Pick(nullptr, CPickerCtrl::kBelow, QSize()));
}

// Where nobody can answer (a program serving automation with no window), the popup asks first and
// is not shown: its loop would wait for ever.
TEST(ColourPicker, APopupNobodyCanAnswerIsNotShown)
{
    QStringList asked;
    // The hook stands for a process without a user: it notes what was asked and answers no. It
    // refers to a local list, so the previous hook must be back before the test ends; the checks
    // in between are EXPECTs, which do not leave the function early.
    UserWaitHook previous = AfxSetUserWaitHook([&](const QString& what) {
        asked << what;
        return false;
    });
    CColorPicker picker(8, 2, DWORD(-1));
    picker.Create(nullptr, 0);
    const QRect anchor(100, 100, 20, 20);
    // No key press is queued here, so a popup that did open would hang the test.
    EXPECT_FALSE(picker.Pick(&anchor, CPickerCtrl::kBelow, QSize()));
    EXPECT_FALSE(picker.widget()->isVisible());
    EXPECT_EQ(asked.size(), 1);
    AfxSetUserWaitHook(std::move(previous));
}

TEST(ColourPicker, APopupLargerThanTheScreenIsNotShown)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // One row with as many cells as the screen has pixels across: at more than a pixel each, the
    // cells cannot fit. Again nothing is queued to close the popup.
    CColorPicker picker(work.width(), 1, DWORD(-1));
    picker.Create(nullptr, 0);
    EXPECT_FALSE(picker.Pick(nullptr, CPickerCtrl::kBelow, QSize()));
    EXPECT_FALSE(picker.widget()->isVisible());
}

class PickerComboTest : public UiTest {};

TEST_F(PickerComboTest, ComboTakesThePickedColourAndTellsItsParent)
{
    QWidget window;
    CommandRecorder parent;
    parent.Attach(&window);
    CPickerCombo combo;
    combo.Create(&window, QRect(5, 5, 90, 22), 11026);
    combo.SetColor(0xFFFFFF);
    QTimer::singleShot(0, [] {
        // The combo makes the popup itself, so the test finds it through the application.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // The first Left lands on entry 41 and the second on 40, which is kColours[39] because the
        // table has no default entry. Space chooses just as Return does.
        QTest::keyClick(popup, Qt::Key_Left); // the custom button
        QTest::keyClick(popup, Qt::Key_Left); // cell 40
        QTest::keyClick(popup, Qt::Key_Space);
    });
    EXPECT_TRUE(combo.Open());
    EXPECT_EQ(combo.m_colour, CColorPicker::kColours[39].colour);
    // The choice reaches the parent as one command with the combo's identifier and code 1.
    EXPECT_EQ(parent.Ids(), std::vector<UINT>{11026});
    EXPECT_EQ(parent.Codes(), std::vector<int>{1});
    // The recorder goes out of scope before the window, so it is detached while both still exist.
    parent.Detach();
}

TEST(Border, ToggleAndDrawing)
{
    CBorder b;
    // Toggle looks at the current state first: an empty border takes the given style and colour, a
    // border already on is removed whatever style is passed. Removing leaves the colour, so RGB(1,
    // 2, 3) is still there after the second call.
    b.Toggle(kBorderThick, RGB(1, 2, 3));
    EXPECT_EQ(b.style, kBorderThick);
    b.Toggle(kBorderDash, 0);
    EXPECT_EQ(b.style, kBorderNone) << "a border that is on goes off whatever the line type";
    EXPECT_EQ(b.colour, RGB(1, 2, 3));
    b.Toggle(kBorderNone, 0);
    EXPECT_EQ(b.style, kBorderNone) << "the 'no line' entry never switches a border on";

    // Which columns a vertical line at x = 5 paints, per style.
    const struct {
        int style;
        std::vector<int> columns;
    } cases[] = {{kBorderThin, {5}},
                 {kBorderMedium, {4, 5}},
                 {kBorderThick, {4, 5, 6}},
                 {kBorderDouble, {4, 6}},
                 {kBorderNone, {}}};
    // The line runs from y = 1 to 10 and the picture is sampled in row 5, well away from the line
    // ends. Medium widens to the left, thick to both sides, and double leaves column 5 white
    // between its two lines.
    for (const auto& c : cases) {
        QImage img(12, 12, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter dc(&img);
        CBorder{RGB(0, 0, 0), c.style}.Draw(dc, 5, 1, 5, 10);
        // Painting has to be finished before the image is read.
        dc.end();
        std::vector<int> painted;
        for (int x = 0; x < 12; ++x)
            if (img.pixelColor(x, 5) != QColor(Qt::white))
                painted.push_back(x);
        EXPECT_EQ(painted, c.columns) << "style " << c.style;
    }
}

TEST(Border, PenCacheHoldsFifty)
{
    // The counts below assume an empty cache, so the context is set up before the cache is asked
    // for.
    ScopedContext context;
    CPenHash& pens = CPenHash::Instance();
    // Fifty colours in one style make fifty different keys, which fills the cache without
    // overflowing it.
    for (int i = 0; i < 50; ++i)
        pens.GetPen(kBorderThin, COLORREF(i));
    EXPECT_EQ(pens.size(), 50u);
    // The 51st key empties the cache and then adds its own pen, hence a size of 1 and not 51. A
    // pen reference kept across GetPen calls may therefore stop being valid.
    EXPECT_EQ(pens.GetPen(kBorderDot, 7).style(), Qt::DotLine);
    EXPECT_EQ(pens.size(), 1u) << "the request that finds the cache full empties it first";
    EXPECT_EQ(pens.GetPen(kBorderThin, RGB(255, 0, 0)).color(), QColor(255, 0, 0));
    EXPECT_EQ(pens.size(), 2u);
}

// Sets up the line list and the preview that reads its current line from it. Member order matters:
// the list is built before the preview that takes its address, and both are destroyed before their
// parent window.
class BorderEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        styles.Create(&window, QRect(0, 0, 90, 150), 11036);
        preview.Create(&window, QRect(100, 0, 126, 126), 11035);
    }
    QPoint At(int x, int y) const { return {x, y}; }
    QWidget window;
    CPenStyleCtrl styles;
    CBorderCtrl preview{&styles};
};

TEST_F(BorderEditor, LineListSelectsByClickAndWrapsWithArrows)
{
    // Nine rows share the height left after 40 pixels of gaps: 110 / 9 = 12 and a step of 16 with
    // the gap. The click at y = 33 falls in row 2, while y = 149 would be row 9 and is held to 8,
    // the last.
    const int row = (150 - 40) / 9;
    QTest::mouseClick(styles.widget(), Qt::LeftButton, {}, QPoint(20, 2 * (row + 4) + 1));
    EXPECT_EQ(styles.GetStyle(), kBorderMedium);
    QTest::mouseClick(styles.widget(), Qt::LeftButton, {}, QPoint(20, 149));
    EXPECT_EQ(styles.GetStyle(), kBorderDouble) << "past the last row: the last entry";
    // Row 8 is the last, so Down goes round to 0 and Up from there returns to 8.
    QTest::keyClick(styles.widget(), Qt::Key_Down);
    EXPECT_EQ(styles.m_nSelected, 0);
    QTest::keyClick(styles.widget(), Qt::Key_Up);
    EXPECT_EQ(styles.m_nSelected, 8);
}

TEST_F(BorderEditor, ClicksNearTheSidesAndMiddlesToggleBorders)
{
    // A click uses the line type and colour current in the list at that moment, so both are set
    // before the first click.
    styles.Select(1); // thin
    styles.SetColor(RGB(0, 0, 255));
    // The square is 13 pixels inside the 126-pixel preview: 13 .. 112, middles at 63.
    const struct {
        QPoint at;
        int side;
    } cases[] = {{{15, 40}, CBorderCtrl::kLeft},    {{110, 40}, CBorderCtrl::kRight}, {{40, 12}, CBorderCtrl::kTop},
                 {{40, 106}, CBorderCtrl::kBottom}, {{63, 30}, CBorderCtrl::kInnerV}, {{30, 60}, CBorderCtrl::kInnerH}};
    // The points lie close to a line, not exactly on it: (40, 106) is 6 pixels above the bottom
    // side at 112 and (30, 60) is 3 above the middle at 63. Each click switches on a border that
    // was off.
    for (const auto& c : cases) {
        EXPECT_EQ(preview.HitSide(c.at), c.side) << c.at.x() << "," << c.at.y();
        QTest::mouseClick(preview.widget(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(preview.m_borders[c.side].style, kBorderThin);
        EXPECT_EQ(preview.m_borders[c.side].colour, RGB(0, 0, 255));
    }
    EXPECT_TRUE(preview.m_bChanged);
    // (35, 35) is 22 pixels from the left and top sides and 28 from the middles, too far from any
    // line to hit one.
    EXPECT_EQ(preview.HitSide({35, 35}), -1);
    SavePicture(preview.widget(), QStringLiteral("border_preview"));
    SavePicture(styles.widget(), QStringLiteral("border_lines"));

    // The centre sets both inner lines alike; the arrow keys work the outer sides.
    CBorderCtrl fresh(&styles);
    // A second preview is needed because a click toggles: in the first one both inner lines are
    // already on, and clicking the centre would work from that state.
    fresh.Create(&window, QRect(100, 0, 126, 126), 1);
    QTest::mouseClick(fresh.widget(), Qt::LeftButton, {}, QPoint(63, 63));
    EXPECT_EQ(fresh.m_borders[CBorderCtrl::kInnerH].style, kBorderThin);
    EXPECT_EQ(fresh.m_borders[CBorderCtrl::kInnerV].style, kBorderThin);
    QTest::keyClick(fresh.widget(), Qt::Key_Left);
    EXPECT_EQ(fresh.m_borders[CBorderCtrl::kLeft].style, kBorderThin);

    // With the inner lines locked the middles do nothing.
    fresh.m_bLockInside = true;
    // Both the point near one middle line and the centre, which normally stands for two lines, now
    // hit nothing.
    EXPECT_EQ(fresh.HitSide({63, 30}), -1);
    EXPECT_EQ(fresh.HitSide({63, 63}), -1);
}

TEST_F(BorderEditor, PresetsFollowTheLock)
{
    styles.Select(3); // thick
    // Indexes 0 to 3 are the outer sides, 4 and 5 the inner lines. With the inside locked the last
    // two buttons keep working but on outer sides: the inner one sets the pair 1 and 3, the one
    // for all borders sets 0 and 2.
    const struct {
        UINT button;
        bool locked;
        std::vector<int> on;
    } cases[] = {
        {kBorderButtonNone, false, {}},      {kBorderButtonOuter, false, {0, 1, 2, 3}},
        {kBorderButtonInner, false, {4, 5}}, {kBorderButtonAll, false, {0, 1, 2, 3, 4, 5}},
        {kBorderButtonInner, true, {1, 3}},  {kBorderButtonAll, true, {0, 2}},
    };
    for (const auto& c : cases) {
        // A new control for each case keeps presets from adding to one another. It is never given
        // a window, so Preset must work without one.
        CBorderCtrl ctrl(&styles);
        ctrl.m_bLockInside = c.locked;
        ctrl.Preset(c.button);
        std::vector<int> on;
        for (int s = 0; s < 6; ++s)
            if (ctrl.m_borders[s].style > 0)
                on.push_back(s);
        EXPECT_EQ(on, c.on) << c.button << (c.locked ? " locked" : "");
        // The changed flag is set even by the preset that removes borders from a control that had
        // none.
        EXPECT_TRUE(ctrl.m_bChanged);
    }
}

namespace {

// The window the format pages report to; it notes each report with the page's changed flag.
class FormatOwner : public CWnd {
public:
    std::vector<std::pair<WPARAM, bool>> reports;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FORMAT_PAGE_APPLY) {
            // wParam tells which page lParam points to, so the cast must follow it; other numbers
            // are noted as unchanged. The flag is read during the message because the border page
            // has cleared it by the time the sheet returns.
            bool changed = false;
            if (wParam == 2)
                changed = reinterpret_cast<CBorderPage*>(lParam)->Changed();
            else if (wParam == 3)
                changed = reinterpret_cast<CAlignPage*>(lParam)->m_bChanged;
            reports.emplace_back(wParam, changed);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

QAbstractButton* Button(CWnd& page, int id)
{
    // Gives null if the page has no such control or it is not a button. Callers use the result
    // directly, so the identifier must be right.
    return qobject_cast<QAbstractButton*>(page.GetDlgItemWidget(id));
}

class FormatPagesTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, and the owner is detached while its
        // window still exists.
        UiTest::SetUp();
        owner.Attach(&window);
    }
    void TearDown() override
    {
        owner.Detach();
        UiTest::TearDown();
    }
    QWidget window;
    FormatOwner owner;
};

} // namespace

TEST_F(FormatPagesTest, BorderPageSetsBordersAndReportsOnApply)
{
    CPropertySheet sheet(QStringLiteral("Формат ячеек"));
    CBorderPage border;
    border.m_pNotifyWnd = &owner;
    sheet.AddPage(&border);
    // DoModal does not return until a button is pressed, so the whole session is queued before it.
    // The page's controls exist only once the sheet is up, and the closing PressButton is what
    // lets the test go on.
    QTimer::singleShot(0, [&] {
        border.m_styles.Select(3);
        Button(border, kBorderButtonAll)->click();
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(border.Borders()[s].style, kBorderThick) << s;
        // Going through none makes the outer preset start from empty borders; otherwise the inner
        // lines of the previous preset could remain and spoil the last check.
        Button(border, kBorderButtonNone)->click();
        EXPECT_EQ(border.Borders()[CBorderCtrl::kLeft].style, kBorderNone);
        Button(border, kBorderButtonOuter)->click();
        EXPECT_TRUE(border.IsModified());
        SavePicture(sheet.widget(), QStringLiteral("borderpage_rus"));
        sheet.PressButton(IDOK);
    });
    sheet.DoModal();
    EXPECT_EQ(owner.reports, (std::vector<std::pair<WPARAM, bool>>{{2, true}}));
    // Applying clears the flag after the report: the owner saw true, the page now says false. The
    // borders themselves outlive the closed sheet.
    EXPECT_FALSE(border.Changed());
    EXPECT_EQ(border.Borders()[CBorderCtrl::kTop].style, kBorderThick);
    EXPECT_EQ(border.Borders()[CBorderCtrl::kInnerH].style, kBorderNone);
}

TEST_F(FormatPagesTest, LockedBorderPageHasNoInnerLines)
{
    CPropertySheet sheet(QStringLiteral("Формат ячеек"));
    CBorderPage border;
    // The lock is set before the page is added and its controls are made.
    border.LockInside();
    sheet.AddPage(&border);
    QTimer::singleShot(0, [&] {
        border.m_styles.Select(1);
        Button(border, kBorderButtonInner)->click();
        // With the lock on, the inner button draws on the top side and leaves the inner line
        // alone.
        EXPECT_EQ(border.Borders()[CBorderCtrl::kTop].style, kBorderThin);
        EXPECT_EQ(border.Borders()[CBorderCtrl::kInnerH].style, kBorderNone);
        sheet.PressButton(IDCANCEL);
    });
    sheet.DoModal();
}

TEST_F(FormatPagesTest, AlignmentPageSavesAndReportsEvenWhenUnchanged)
{
    {
        CPropertySheet sheet(QStringLiteral("Формат ячеек"));
        CAlignPage align;
        align.m_pNotifyWnd = &owner;
        // These values are loaded into the controls when the page opens: horizontal 1 checks
        // button 11009. Clicking its neighbour 11010 makes it 2, and the vertical value, which
        // nobody touches, must come back as 2.
        align.m_nHorizontal = 1;
        align.m_nVertical = 2;
        sheet.AddPage(&align);
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(qobject_cast<QRadioButton*>(align.GetDlgItemWidget(11009))->isChecked());
            EXPECT_FALSE(align.GetDlgItemWidget(11041)->isVisible());
            Button(align, 11010)->click();
            // This button stands for wrapping, and its state reaches m_bWrap when the sheet is
            // closed with OK.
            Button(align, 11040)->click();
            SavePicture(sheet.widget(), QStringLiteral("alignpage_rus"));
            sheet.PressButton(IDOK);
        });
        sheet.DoModal();
        EXPECT_EQ(align.m_nHorizontal, 2);
        EXPECT_EQ(align.m_nVertical, 2);
        EXPECT_TRUE(align.m_bWrap);
    }
    {
        // The second sheet is confirmed untouched. It still sends its report, now with the flag
        // false; the owner is shared by both blocks, so the two reports are checked together in
        // order.
        CPropertySheet sheet(QStringLiteral("Формат ячеек"));
        CAlignPage align;
        align.m_pNotifyWnd = &owner;
        sheet.AddPage(&align);
        QTimer::singleShot(0, [&] { sheet.PressButton(IDOK); });
        sheet.DoModal();
    }
    EXPECT_EQ(owner.reports, (std::vector<std::pair<WPARAM, bool>>{{3, true}, {3, false}}));
}
