// Pictures of the controls in each interface language, checked by what they show (and written to
// pictures/ for a look).
#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/controls/flatbars.h"
#include "base/controls/fontpage.h"
#include "base/controls/formatpages.h"
#include "base/controls/sizingbar.h"
#include "base/controls/smallctrls.h"
#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/propsheet.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// One interface language: the library to load, whose name also ends the picture and test names,
// and the option bits that go with it.
struct Language {
    const char* lib;
    DWORD flags;
};
const Language kLanguages[] = {{"rus", 0}, {"ukr", 0x00800000}, {"eng", 0x01000000}};

// Runs every picture test once per language, loading the language's library and setting the
// matching option bits for the test's duration.
class Pictures : public TempProfileTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        TempProfileTest::SetUp();
        ASSERT_TRUE(LoadUiLibraries(GetParam().lib));
        // Both language bits, 0x00800000 and 0x01000000, are cleared before the new one is put in.
        // Otherwise a bit already set could stay beside it, and Russian, whose value is 0, could
        // never be selected.
        extGetAppData()->m_dwOptions = (extGetAppData()->m_dwOptions & ~0x01800000u) | GetParam().flags;
    }
    void TearDown() override
    {
        // The resource libraries are the process's, not the context's.
        LoadUiLibraries("rus");
        TempProfileTest::TearDown();
    }
    QString Name(const char* what) const
    {
        // For "frame" in Ukrainian this gives "frame_ukr", so the languages do not overwrite one
        // another's pictures.
        return QStringLiteral("%1_%2").arg(QLatin1String(what), QLatin1String(GetParam().lib));
    }
};

// How many colours the area of the picture shows (a blank area shows one).
int Colours(const QImage& image, const QRect& area)
{
    QSet<QRgb> seen;
    // Cutting the area to the picture keeps pixel() within bounds. If nothing is left, the loops
    // do not run and the result is 0. QRect's bottom and right are the last row and column inside
    // it, hence <= below.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// The area of a child widget in the picture of its window.
QRect AreaOf(QWidget* child, QWidget* window)
{
    // The window must be an ancestor of the child for mapTo. The result is in widget coordinates,
    // which equal picture pixels at a device pixel ratio of 1.
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

} // namespace

TEST_P(Pictures, FrameWithBarsAndResults)
{
    // The frame is declared first and so destroyed last, after the wrappers of the bars placed in
    // it.
    QMainWindow frame;
    frame.resize(560, 300);
    CFlatToolBar bar;
    bar.Create(&frame);
    ASSERT_TRUE(bar.LoadToolBar2(7001));
    frame.addToolBar(bar.bar());
    CStatusBarEx status;
    status.Create(&frame);
    frame.setStatusBar(status.statusBar());
    const UINT panes[] = {ID_INDICATOR_DESIGN_POS, ID_INDICATOR_DESIGN_SIZE};
    status.SetIndicators(panes, 2);
    CResultBar results;
    results.Create(&frame, QSize(200, 110), 0xE810, QStringLiteral("Результаты"));
    results.DockTo(Qt::BottomDockWidgetArea);
    // Lines are appended in the order written, so the second becomes row 1 of the list checked
    // below.
    results.WriteLog(QStringLiteral("Module1 (12): Sub Main"), 12);
    results.WriteLog(QStringLiteral("Module2 (40): Function Total"), 40);

    auto* client = new QWidget(&frame);
    auto* layout = new QVBoxLayout(client);
    CDateCombo date;
    // The rectangles here are empty because the layout gives the controls their places.
    date.Create(client, QRect(), 1);
    date.SetDate(COleDateTime(2024, 3, 14, 0, 0, 0));
    layout->addWidget(date.widget());
    CEditWithDots dots;
    dots.Create(client, QRect(), 2);
    dots.edit()->setText(QStringLiteral("50 Касса"));
    layout->addWidget(dots.widget());
    CHLinkWindow link;
    link.Create(client, QRect(), 3);
    link.widget()->setMinimumHeight(20);
    layout->addWidget(link.widget());
    layout->addStretch();
    frame.setCentralWidget(client);
    frame.show();
    // Positions of the docked bars and the laid-out controls are final only once the window has
    // been shown; AreaOf would otherwise point at the wrong parts of the picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(SavePicture(&frame, Name("frame")));
    // The tool bar shows its buttons' images, the results bar its two lines, the edit its text.
    const QImage shot = frame.grab().toImage();
    ASSERT_FALSE(bar.bar()->actions().isEmpty());
    // More than two colours means more than a plain background with one-coloured marks. For the
    // list and the edit two colours are enough, background and text.
    EXPECT_GT(Colours(shot, AreaOf(bar.bar(), &frame)), 2);
    ASSERT_EQ(results.list()->count(), 2);
    EXPECT_EQ(results.list()->item(1)->text(), QStringLiteral("Module2 (40): Function Total"));
    EXPECT_GT(Colours(shot, AreaOf(results.list()->viewport(), &frame)), 1);
    EXPECT_GT(Colours(shot, AreaOf(dots.edit(), &frame)), 1);
    EXPECT_EQ(date.GetDate(), COleDateTime(2024, 3, 14, 0, 0, 0));

    // Unlike Pick and DoModal, DropDown returns with the calendar open, so it can be photographed
    // directly and is closed by hand.
    date.DropDown();
    EXPECT_TRUE(SavePicture(date.Calendar().widget(), Name("calendar")));
    const QImage calendar = date.Calendar().widget()->grab().toImage();
    EXPECT_GT(Colours(calendar, calendar.rect()), 2);
    date.CloseUp();
}

TEST_P(Pictures, FormatPages)
{
    CPropertySheet sheet(QStringLiteral("Формат ячеек"));
    CBorderPage border;
    CAlignPage align;
    CFontPage font;
    sheet.AddPage(&border);
    sheet.AddPage(&align);
    sheet.AddPage(&font);
    // The images are declared outside the queued function because it fills them by reference while
    // DoModal runs, and they are compared after the sheet has gone.
    QImage before, pages[3];
    QTimer::singleShot(0, [&] {
        // Taken before a border is chosen, so that the difference from pages[0] comes from the
        // presets.
        before = sheet.widget()->grab().toImage();
        // A preset uses the line selected at that moment, so selecting again between the two gives
        // the outer and inner borders different lines.
        border.m_styles.Select(2);
        border.m_preview.Preset(kBorderButtonOuter);
        border.m_styles.Select(5);
        border.m_preview.Preset(kBorderButtonInner);
        SavePicture(sheet.widget(), Name("borderpage"));
        pages[0] = sheet.widget()->grab().toImage();
        // Each page is brought to the front before its picture is taken, since the sheet shows one
        // page at a time.
        sheet.SetActivePage(1);
        SavePicture(sheet.widget(), Name("alignpage"));
        pages[1] = sheet.widget()->grab().toImage();
        sheet.SetActivePage(2);
        SavePicture(sheet.widget(), Name("fontpage"));
        pages[2] = sheet.widget()->grab().toImage();
        sheet.PressButton(IDCANCEL);
    });
    sheet.DoModal();
    // The preview drew the borders chosen, and each page shows its own controls.
    ASSERT_FALSE(pages[0].isNull());
    EXPECT_NE(pages[0], before);
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    EXPECT_NE(pages[0], pages[2]);
}

TEST_P(Pictures, ButtonsStripAndColourPicker)
{
    CDialog dlg;
    // The dialog is parsed from text in place of a resource. The static 11001 reserves the area
    // the button strip takes over below.
    dlg.InitModalIndirect(*CResources::ParseDialog(QStringLiteral("DIALOG 0 159 60\nFONT 8 \"MS Shell Dlg\"\nSTYLE CAPTION\n"
                                                                  "LTEXT 11001 7 7 145 14 \"\" \" Список страниц:\"\n"
                                                                  "LISTVIEW 11000 7 22 145 30 \"BORDER\" \"\"\n")));
    ASSERT_TRUE(dlg.Create(0));
    CButtonsCtrl buttons(7000);
    // Subclassing needs the control to exist, so it comes after Create; it is done before the
    // dialog is shown.
    buttons.SubclassDlgItem(11001, &dlg);
    dlg.dialogWidget()->show();
    EXPECT_TRUE(SavePicture(dlg.dialogWidget(), Name("buttons")));
    // The strip shows its buttons' images where the static was.
    const QImage strip = dlg.dialogWidget()->grab().toImage();
    EXPECT_GT(Colours(strip, AreaOf(buttons.widget(), dlg.dialogWidget())), 2);
    dlg.DestroyWindow();

    CColorPicker picker(40, 5, DWORD(-1));
    picker.Create(nullptr, CPickerCtrl::kNoDefault);
    // A COLORREF keeps red lowest and green next, so 0x00FFFF is red 255, green 255 and blue 0,
    // the QColor(255, 255, 0) searched for below.
    picker.m_dwValue = 0x00FFFF;
    QImage colours;
    // The picture must be taken while the popup is open, and Escape then ends the wait in Pick. If
    // this never ran, the image would stay null and the check after Pick would stop the test.
    QTimer::singleShot(0, [&] {
        SavePicture(picker.widget(), Name("colours"));
        colours = picker.widget()->grab().toImage();
        QTest::keyClick(picker.widget(), Qt::Key_Escape);
    });
    picker.Pick(nullptr, CPickerCtrl::kBelow, QSize());
    // The palette is drawn, the picked colour (yellow) among its cells.
    ASSERT_FALSE(colours.isNull());
    EXPECT_GT(Colours(colours, colours.rect()), 10);
    // Both loop conditions test the flag, so the search stops at the first match and a later pixel
    // cannot overwrite it.
    bool yellow = false;
    for (int y = 0; y < colours.height() && !yellow; ++y)
        for (int x = 0; x < colours.width() && !yellow; ++x)
            yellow = colours.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_TRUE(yellow);
}

// The generator puts the library's name in the test name in place of a number. Google Test wants
// such names unique and made of letters, digits and underscores, which a new entry in the table
// has to respect.
INSTANTIATE_TEST_SUITE_P(Languages, Pictures, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.lib); });
