// The zoom and format bars and what they tell and ask their owner.
#include "base/controls/zoombars.h"
#include "base/controls/flatcombo.h"
#include "base/controls/fontcombos.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/modal.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace zoombars_test {

// The owner of the bars: answers their questions and notes what they tell.
class Owner : public CWnd {
public:
    std::vector<int> codes;
    std::vector<CCharFormat> applied;
    int zoom = 5;
    bool answer = true;
    CCharFormat current;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_NOTIFY)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        codes.push_back(hdr->code);
        switch (hdr->code) {
        case ZN_GETZOOM: reinterpret_cast<NMZOOM*>(lParam)->index = zoom; return answer;
        case FN_GETFORMAT:
            if (!answer)
                return 0;
            reinterpret_cast<NMCHARFORMAT*>(lParam)->format = &current;
            return 1;
        case FN_SETFORMAT: applied.push_back(*reinterpret_cast<NMCHARFORMAT*>(lParam)->format); return 0;
        default: return 0;
        }
    }
};

class BarTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        owner.Attach(&frame);
    }
    void TearDown() override
    {
        owner.Detach();
        UiTest::TearDown();
    }
    QMainWindow frame;
    Owner owner;
};

TEST(FormatBarText, SizesAsTextAndBack)
{
    const struct {
        const char* text;
        int twips;
    } parsed[] = {{"", -1},    {"  \t", -1},    {"10", 200}, {" 10.5 ", 210}, {"10,5", -2},
                  {"0.5", 10}, {"2000", 40000}, {"-3", 0},   {"12pt", -2}};
    for (const auto& c : parsed)
        EXPECT_EQ(CFormatBar::ParseSize(QString::fromLatin1(c.text)), c.twips) << c.text;
    EXPECT_EQ(CFormatBar::TwipsToText(200), QStringLiteral("10"));
    EXPECT_EQ(CFormatBar::TwipsToText(210), QStringLiteral("10.5"));
    EXPECT_EQ(CFormatBar::TwipsToText(-1), QString());
}

TEST_F(BarTest, ZoomBarShowsTheOwnersZoomAndReportsEnter)
{
    CZoomBar bar;
    bar.Create(&frame, 0xE820);
    bar.PositionCombos();
    frame.addToolBar(bar.bar());
    EXPECT_EQ(bar.zoom()->count(), 7);
    EXPECT_EQ(bar.zoom()->currentText(), QStringLiteral("100%"));
    bar.OnUpdateCmdUI();
    EXPECT_EQ(bar.zoom()->currentText(), QStringLiteral("200%"));
    owner.codes.clear();
    bar.zoom()->setCurrentIndex(1);
    QTest::keyClick(bar.zoom(), Qt::Key_Return);
    EXPECT_EQ(owner.codes, std::vector<int>{NM_RETURN});
    // Escape restores the owner's zoom first.
    owner.codes.clear();
    QTest::keyClick(bar.zoom(), Qt::Key_Escape);
    EXPECT_EQ(owner.codes, (std::vector<int>{ZN_GETZOOM, NM_RETURN}));
    EXPECT_EQ(bar.zoom()->currentIndex(), 5);
}

TEST_F(BarTest, FormatBarAppliesFacesAndSizes)
{
    CFormatBar bar;
    bar.Create(&frame, 0xE821);
    bar.PositionCombos();
    frame.addToolBar(bar.bar());
    ASSERT_FALSE(bar.Entries().empty());
    const CFormatBar::FontEntry& known = bar.Entries().front();

    // Sizes: refused with a message, applied in twips otherwise; an empty size applies nothing.
    QStringList shown;
    AfxSetMessageBoxHook([&shown](const QString& t, UINT, UINT) {
        shown << t;
        return IDOK;
    });
    const struct {
        const char* text;
        bool applied;
        UINT message;
    } sizes[] = {{"10,5", false, IDS_SIZE_NOT_NUMBER},
                 {"0.5", false, IDS_SIZE_RANGE},
                 {"2000", false, IDS_SIZE_RANGE},
                 {"", false, 0},
                 {"13", true, 0}};
    for (const auto& c : sizes) {
        owner.applied.clear();
        shown.clear();
        bar.sizes()->setEditText(QString::fromLatin1(c.text));
        bar.ApplySize();
        EXPECT_EQ(owner.applied.size(), c.applied ? 1u : 0u) << c.text;
        EXPECT_EQ(shown, c.message ? QStringList{AfxLoadString(c.message)} : QStringList()) << c.text;
    }
    ASSERT_EQ(owner.applied.size(), 1u);
    EXPECT_EQ(owner.applied[0].yHeight, 260);
    EXPECT_EQ(owner.applied[0].dwMask, CCharFormat::CFM_SIZE);

    // Faces: a listed face with its character set, an unknown one with set 1 and pitch 0.
    owner.applied.clear();
    bar.faces()->setEditText(known.face);
    bar.ApplyFace();
    bar.faces()->setEditText(QStringLiteral("Нет такого шрифта"));
    bar.ApplyFace();
    ASSERT_EQ(owner.applied.size(), 2u);
    EXPECT_EQ(owner.applied[0].FaceName(), known.face);
    EXPECT_EQ(owner.applied[0].bCharSet, known.charSet);
    EXPECT_EQ(owner.applied[1].FaceName(), QStringLiteral("Нет такого шрифта"));
    EXPECT_EQ(owner.applied[1].bCharSet, 1);
    EXPECT_EQ(owner.applied[1].dwMask, CCharFormat::CFM_FACE | CCharFormat::CFM_CHARSET);
}

TEST_F(BarTest, FormatBarFollowsTheOwnersFormat)
{
    CFormatBar bar;
    bar.Create(&frame, 0xE821);
    bar.PositionCombos();
    ASSERT_FALSE(bar.Entries().empty());
    owner.current.SetFaceName(bar.Entries().front().face);
    owner.current.bCharSet = bar.Entries().front().charSet;
    owner.current.yHeight = 210;
    bar.OnUpdateCmdUI();
    EXPECT_TRUE(bar.faces()->currentText().startsWith(bar.Entries().front().face));
    EXPECT_EQ(bar.sizes()->currentText(), QStringLiteral("10.5"));
    owner.current.dwMask = 0;
    bar.OnUpdateCmdUI();
    EXPECT_EQ(bar.faces()->currentText(), QString());
    EXPECT_EQ(bar.sizes()->currentText(), QString());

    // An owner that does not answer leaves the text as typed; Escape then only reports Enter.
    owner.answer = false;
    bar.sizes()->setEditText(QStringLiteral("15"));
    owner.codes.clear();
    QTest::keyClick(bar.sizes(), Qt::Key_Escape);
    EXPECT_EQ(owner.codes, (std::vector<int>{FN_GETFORMAT, NM_RETURN}));
    EXPECT_EQ(bar.sizes()->currentText(), QStringLiteral("15"));
    frame.addToolBar(bar.bar());
    frame.show();
    SavePicture(&frame, QStringLiteral("formatbar"));
}

namespace {
// The colour of the combo's outer frame, as the screen shows it.
QColor frameColour(QWidget* combo)
{
    const QImage image = combo->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}
} // namespace

// The bars' combos are flat: their frame lights up while the mouse is over them, stays lit while
// one holds the focus, and goes out at the next look after both have left.
TEST_F(BarTest, BarCombosLightTheirFrameUnderTheMouseAndWithTheFocus)
{
    CZoomBar zoomBar;
    zoomBar.Create(&frame, 0xE820);
    zoomBar.PositionCombos();
    frame.addToolBar(zoomBar.bar());
    CFormatBar formatBar;
    formatBar.Create(&frame, 0xE821);
    formatBar.PositionCombos();
    frame.addToolBar(formatBar.bar());
    frame.setCentralWidget(new QWidget(&frame));
    frame.resize(800, 300);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.centralWidget()->setFocusPolicy(Qt::StrongFocus);
    frame.centralWidget()->setFocus();
    QWidget* zoom = zoomBar.zoom();
    QWidget* face = formatBar.faces();
    // The mouse moved over a widget: the widget hears it and the cursor stands there.
    const auto moveTo = [&](QWidget* over) {
        QCursor::setPos(over->mapToGlobal(over->rect().center()));
        QTest::mouseMove(over, over->rect().center());
    };
    const QColor highlight = zoom->palette().color(QPalette::Highlight);

    moveTo(frame.centralWidget());
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameColour(zoom) != highlight; }));
    moveTo(zoom);
    EXPECT_EQ(frameColour(zoom), highlight) << "the mouse over the zoom";
    moveTo(face);
    EXPECT_EQ(frameColour(face), highlight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameColour(zoom) != highlight; }))
        << "the zoom goes out once the mouse has left it";

    // The face keeps its light while it holds the focus, wherever the mouse goes: the zoom, lit
    // after it, has gone out since.
    face->setFocus();
    moveTo(zoom);
    moveTo(frame.centralWidget());
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameColour(zoom) != highlight; }));
    EXPECT_EQ(frameColour(face), highlight) << "the focus keeps it lit";
    frame.centralWidget()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameColour(face) != highlight; }));
    // The bars' combos tell their bars of focus changes: they go before the bars do.
    frame.hide();
}

// The face list marks each TrueType face with its glyph before the name, as the font page does.
TEST_F(BarTest, FaceListMarksTrueTypeFaces)
{
    CFormatBar bar;
    bar.Create(&frame, 0xE821);
    bar.PositionCombos();
    frame.addToolBar(bar.bar());
    frame.show();
    QComboBox* faces = bar.faces();
    int scalable = -1, plain = -1;
    for (int i = 0; i < faces->count(); ++i) {
        const int flags = bar.Entries()[size_t(faces->itemData(i).toInt())].flags;
        (flags & 0x200 ? scalable : plain) = i;
    }
    if (scalable < 0)
        GTEST_SKIP() << "no scalable face on this machine";
    faces->setCurrentIndex(-1);
    faces->showPopup();
    QAbstractItemView* list = faces->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    list->scrollTo(faces->model()->index(scalable, 0));
    const QImage shown = list->viewport()->grab().toImage();
    const QRect glyph = list->visualRect(faces->model()->index(scalable, 0)).intersected(shown.rect());
    ASSERT_FALSE(glyph.isEmpty());
    // The glyph is drawn in dark blue at the row's left end, before the text.
    int blue = 0;
    for (int y = glyph.top(); y <= glyph.bottom(); ++y)
        for (int x = glyph.left(); x < glyph.left() + 22; ++x) {
            const QColor c = shown.pixelColor(x, y);
            blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    EXPECT_GT(blue, 4) << "the TrueType glyph before " << faces->itemText(scalable).toStdString();
    faces->hidePopup();
    if (plain >= 0) {
        EXPECT_TRUE(faces->itemIcon(plain).isNull()) << "a face that is neither has no mark";
    }
}

} // namespace zoombars_test
