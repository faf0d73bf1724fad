// The font page's size and face combos and the page itself.
#include "base/controls/fontcombos.h"
#include "base/controls/fontpage.h"
#include "base/controls/formatpages.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/propsheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// Checks the size and face combos on bare QComboBox widgets, then the font page inside a property
// sheet. The combo tests attach a wrapper to a local box, fill it through the wrapper, read the
// result from both sides and detach at the end. The page tests hand a CCharFormat to the page, run
// the sheet modally and work on it from a zero-delay timer, which fires once DoModal runs its
// event loop. The OK pressed there ends the loop, and GetCharFormat then gives the result.
TEST(FontCombos, SizesStayOrderedWithoutDuplicates)
{
    QComboBox box;
    CSizeComboBox sizes;
    sizes.Attach(&box);
    // Negative heights are character heights: a smaller one is a larger font.
    EXPECT_EQ(sizes.AddSize(10, -13), 0);
    EXPECT_EQ(sizes.AddSize(8, -11), 0);
    // The answer is the index where the size was put: 12 goes behind 8 and 10, at 2, and 9 then
    // goes between them, at 1.
    EXPECT_EQ(sizes.AddSize(12, -16), 2);
    EXPECT_EQ(sizes.AddSize(9, -12), 1);
    EXPECT_EQ(sizes.AddSize(9, -12), -1) << "a height already listed";
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    EXPECT_EQ(texts, (QStringList{"8", "9", "10", "12"}));
    EXPECT_EQ(sizes.GetHeight(2), -13);
    LONGLONG h64 = 0;
    EXPECT_EQ(sizes.GetHeight64(h64, 3), -16);
    EXPECT_EQ(h64, -16);
    // Height 0 asks the combo to work the height out from the points. The result still takes part
    // in the ordering, so 72 lands last, at 4.
    EXPECT_EQ(sizes.AddSize(72, 0), 4);
    EXPECT_EQ(sizes.GetHeight(4), CSizeComboBox::HeightOfPoints(72));

    box.setEditable(true);
    CY value{};
    box.setEditText(QStringLiteral("10,5"));
    EXPECT_TRUE(sizes.GetSizeValue(value));
    // A CY counts ten-thousandths: 10.5 * 10000 = 105000. The decimal comma is accepted.
    EXPECT_EQ(value.int64, 105000);
    box.setEditText(QStringLiteral("abc"));
    EXPECT_FALSE(sizes.GetSizeValue(value));
    // A text that is no number also resets the value; the 105000 from the call before does not
    // stay.
    EXPECT_EQ(value.int64, 0);
    QString text;
    CYToString(text, CY{.int64 = 80000});
    EXPECT_EQ(text, QStringLiteral("8"));
    sizes.Detach();
}

// A size typed into the field over a chosen one: the chosen entry no longer counts; the first
// entry the text begins gives the height, else the typed number of points, else the first entry.
TEST(FontCombos, TypedSizesGiveTheirHeights)
{
    QComboBox box;
    box.setEditable(true);
    CSizeComboBox sizes;
    sizes.Attach(&box);
    for (int points : {8, 9, 10, 12})
        sizes.AddSize(points, 0);
    // "1" begins both "10" and "12", and the first of them gives the height, not a size of 1
    // point. "13" begins no entry and counts as 13 points. "abc", "0" and the empty text end at
    // entry 0, which is 8.
    const struct {
        const char* typed;
        int height;
    } cases[] = {
        {"9", CSizeComboBox::HeightOfPoints(9)},   {"13", CSizeComboBox::HeightOfPoints(13)},
        {"1", CSizeComboBox::HeightOfPoints(10)},  {"12", CSizeComboBox::HeightOfPoints(12)},
        {"abc", CSizeComboBox::HeightOfPoints(8)}, {"0", CSizeComboBox::HeightOfPoints(8)},
        {"", CSizeComboBox::HeightOfPoints(8)},
    };
    for (const auto& c : cases) {
        box.setCurrentIndex(1); // "9" chosen from the list
        box.lineEdit()->selectAll();
        // Real key strokes are used because setEditText would not make the line edit emit
        // textEdited, as a user's typing does.
        QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box.lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(sizes.GetHeight(-1), c.height) << c.typed;
    }
    sizes.Detach();
}

TEST(FontCombos, FaceRecordsAndLookup)
{
    QComboBox box;
    box.setEditable(true);
    CFontComboBox faces;
    faces.Attach(&box);
    EXPECT_EQ(faces.GetRecord(-1), nullptr);
    faces.AddFace(QStringLiteral("Times"), TRUETYPE_FONTTYPE, 204);
    faces.AddFace(QStringLiteral("Arial"), TRUETYPE_FONTTYPE, 204);
    faces.AddFace(QStringLiteral("Fixed"), RASTER_FONTTYPE, 204);
    // The faces are kept in name order, not in the order added: Arial, Fixed, Times. The raster
    // face is therefore entry 1 below.
    EXPECT_EQ(box.itemText(0), QStringLiteral("Arial"));
    // The raster face has no mark, but the room of one: its name starts where the others' do.
    const QSize mark = box.itemIcon(0).actualSize(QSize(20, 12));
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_EQ(box.itemIcon(1).actualSize(QSize(20, 12)), mark);
    EXPECT_EQ(box.itemIcon(1).pixmap(mark).toImage().pixelColor(mark.width() / 2, mark.height() / 2).alpha(), 0);
    // Takes the selection away, so that the text alone decides. "fi" finds "Fixed" although the
    // case differs.
    box.setCurrentIndex(-1);
    box.setEditText(QStringLiteral("fi"));
    EXPECT_EQ(faces.GetLogFont(-1)->FaceName(), QStringLiteral("Fixed")) << "the first entry the text begins";
    EXPECT_EQ(faces.GetFontType(-1), RASTER_FONTTYPE);
    box.setEditText(QStringLiteral("zz"));
    EXPECT_EQ(faces.GetLogFont(-1)->FaceName(), QStringLiteral("Arial")) << "else entry 0";
    faces.ResetContent();
    EXPECT_EQ(box.count(), 0);
    faces.Detach();
}

namespace {
class FontPageTest : public UiTest {
protected:
    // Looks for the first scalable Cyrillic family with at least four styles, since the page test
    // needs a real italic and expects four entries in the style list. An empty answer makes that
    // test skip itself.
    QString Family() const
    {
        for (const QString& f : QFontDatabase::families(QFontDatabase::Cyrillic))
            if (QFontDatabase::isSmoothlyScalable(f) && QFontDatabase::styles(f).size() >= 4)
                return f;
        return {};
    }
};
} // namespace

TEST_F(FontPageTest, ChoosesAndReturnsTheFormat)
{
    const QString family = Family();
    if (family.isEmpty())
        GTEST_SKIP() << "no scalable Cyrillic family with four styles";
    CCharFormat in;
    in.SetFaceName(family);
    in.yHeight = 200; // 10 pt
    // 0x40 is an extra bit that the page does not hand back: the effects expected at the end are
    // italic and underline alone.
    in.dwEffects = CCharFormat::CFE_ITALIC | 0x40;
    in.crTextColor = RGB(0, 0, 255);
    CPropertySheet sheet(QStringLiteral("Шрифт"));
    CFontPage page;
    page.SetCharFormat(in);
    sheet.AddPage(&page);
    QTimer::singleShot(0, [&] {
        auto* styles = qobject_cast<QComboBox*>(page.GetDlgItemWidget(11024));
        EXPECT_EQ(page.m_faces.GetText(), family);
        EXPECT_EQ(styles->count(), 4) << "a family with a regular face offers all four styles";
        EXPECT_EQ(styles->currentData().toInt(), kStyleItalic);
        EXPECT_EQ(page.m_sizes.combo()->currentText(), QStringLiteral("10"));
        EXPECT_TRUE(page.PreviewFont().italic());
        // Typing a size that is not listed neither selects nor marks the page changed ...
        page.m_sizes.combo()->setEditText(QStringLiteral("13"));
        EXPECT_FALSE(page.m_bChanged);
        // ... but is saved once another control changed the page.
        qobject_cast<QCheckBox*>(page.GetDlgItemWidget(11027))->click();
        EXPECT_TRUE(page.m_bChanged);
        EXPECT_TRUE(page.PreviewFont().underline());
        // HeightOfPoints gives a negative character height and pixelSize a positive one, hence the
        // minus.
        EXPECT_EQ(page.PreviewFont().pixelSize(), -CSizeComboBox::HeightOfPoints(13)) << "the typed size shows";
        SavePicture(sheet.widget(), QStringLiteral("fontpage_rus"));
        sheet.PressButton(IDOK);
    });
    sheet.DoModal();
    CCharFormat out;
    page.GetCharFormat(out);
    EXPECT_EQ(out.FaceName(), family);
    // yHeight counts twentieths of a point, so the typed 13 comes back as 13 * 20 = 260 although
    // the list has no such entry.
    EXPECT_EQ(out.yHeight, 260);
    EXPECT_EQ(out.dwEffects, DWORD(CCharFormat::CFE_ITALIC | CCharFormat::CFE_UNDERLINE));
    EXPECT_EQ(out.crTextColor, RGB(0, 0, 255));
    EXPECT_EQ(out.dwMask, CCharFormat::kDefaultMask);
}

TEST_F(FontPageTest, WithoutColourTheFormatIsBlack)
{
    CPropertySheet sheet(QStringLiteral("Шрифт"));
    CFontPage page;
    CCharFormat in;
    in.crTextColor = RGB(255, 0, 0);
    page.SetCharFormat(in);
    // Set before the sheet is shown. The colour control is then disabled, and the red handed in
    // above is not passed through: the format comes back with colour 0.
    page.m_bShowColour = false;
    sheet.AddPage(&page);
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(page.m_colour.IsWindowEnabled());
        sheet.PressButton(IDOK);
    });
    sheet.DoModal();
    CCharFormat out;
    page.GetCharFormat(out);
    EXPECT_EQ(out.crTextColor, 0u);
}
