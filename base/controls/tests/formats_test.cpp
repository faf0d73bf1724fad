// Character formats: the 92-byte and 60-byte records, font descriptions and the shared maps.
#include "base/controls/fontmaps.h"
#include "base/ui/appdata.h"
#include "base/ui/charformat.h"
#include "base/ui/lookfeel.h"
#include "platform/com/olefont.h"
#include "platform/ui/tests/qtapp.h"

#include "base/ui/tests/uitest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds the record the conversion and equality tests share. Height, effects, and face differ from
// a fresh CCharFormat's 160, 0 and Arial, so a copy that drops one of them compares unequal. The
// face is Cyrillic and goes with character set 204, as it has to survive the trip through
// single-byte text.
CCharFormat Sample()
{
    CCharFormat cf;
    cf.dwMask = 0xE800000F;
    cf.dwEffects = CCharFormat::CFE_BOLD | CCharFormat::CFE_STRIKEOUT | 0x100;
    cf.yHeight = 260;
    cf.yOffset = -3;
    cf.crTextColor = RGB(10, 20, 30);
    cf.bCharSet = 204;
    cf.bPitchAndFamily = 0x22;
    cf.SetFaceName(QStringLiteral("Таймс Нью"));
    return cf;
}

} // namespace

TEST(CharFormat, DefaultsAndByteLayout)
{
    CCharFormat cf;
    cf.crTextColor = RGB(1, 2, 3);
    const auto* b = reinterpret_cast<const unsigned char*>(&cf);
    // Assembles a little-endian DWORD byte by byte. The top byte is widened before its shift
    // because an int cannot hold 0xE8 << 24: bytes 0F 00 00 E8 give 0xE800000F.
    auto u32 = [b](int at) { return DWORD(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | DWORD(b[at + 3]) << 24); };
    EXPECT_EQ(u32(0), 92u);
    EXPECT_EQ(u32(4), 0xE800000Fu);
    EXPECT_EQ(u32(8), 0u);
    EXPECT_EQ(u32(12), 160u);
    EXPECT_EQ(u32(20), DWORD(RGB(1, 2, 3)));
    EXPECT_EQ(b[24], 204);
    EXPECT_EQ(b[25], 0);
    // The face begins at byte 26 straight after the two single-byte fields, and reading stops at
    // its terminator. Room for 32 UTF-16 units ends at byte 90, and alignment to 4 makes the
    // record 92; with 32 single-byte characters the same sum gives 58 and then 60.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(b + 26)), QStringLiteral("Arial"));

    _charformat a;
    cf.CopyToANSI(a);
    const auto* ab = reinterpret_cast<const unsigned char*>(&a);
    EXPECT_EQ(ab[0], 60);
    // Checking one byte is enough here: 160 fits in the low byte, which comes first.
    EXPECT_EQ(ab[12], 160);
    EXPECT_EQ(ab[24], 204);
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 26), "Arial");
}

TEST(CharFormat, AnsiFormRoundTripsACyrillicFace)
{
    const CCharFormat cf = Sample();
    _charformat a;
    cf.CopyToANSI(a);
    EXPECT_EQ(a.cbSize, 60u);
    EXPECT_EQ(QByteArray(a.szFaceName), QByteArray("\xD2\xE0\xE9\xEC\xF1 \xCD\xFC\xFE")); // windows-1251
    CCharFormat back;
    // Spoiling the size first proves that CopyFromANSI sets it to 92 itself; the comparison below
    // would not notice, since equality ignores the size.
    back.cbSize = 0;
    back.CopyFromANSI(a);
    EXPECT_EQ(back.cbSize, 92u);
    EXPECT_TRUE(back == cf);
    EXPECT_EQ(back.FaceName(), QStringLiteral("Таймс Нью"));
}

TEST(CharFormat, AssignmentAndEqualityLeaveOutTheSize)
{
    CCharFormat a = Sample();
    CCharFormat b;
    // The odd size 7 serves as a marker: it survives the assignment, and the two records still
    // compare equal.
    b.cbSize = 7;
    b = a;
    EXPECT_EQ(b.cbSize, 7u);
    EXPECT_TRUE(a == b);
    b.dwMask = 0;
    EXPECT_FALSE(a == b);
    // Restores the mask, so that the letter case of the face is the sole difference in the next
    // comparison.
    b = a;
    b.SetFaceName(QStringLiteral("таймс нью"));
    EXPECT_FALSE(a == b) << "face names compare case-sensitively";
    // A face name keeps at most 31 characters and its terminator.
    b.SetFaceName(QString(40, QLatin1Char('x')));
    EXPECT_EQ(b.FaceName().size(), 31);
}

TEST(CharFormat, LogfontInEachMappingMode)
{
    CCharFormat cf;
    LOGFONT lf;
    // The default height of 160 twips is 8 points. At 96 dots per inch that is 160 * 96 / 1440 =
    // 10.67 pixels, in tenths of a millimetre 160 * 254 / 1440 = 28.2, and in twips it stays 160.
    // The sign is negative because LOGFONT gives a character height that way.
    cf.GetLogfont(lf, 96, CCharFormat::MM_TEXT);
    EXPECT_EQ(lf.lfHeight, -11); // 10.67 rounded
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfCharSet, 204);
    EXPECT_EQ(lf.FaceName(), QStringLiteral("Arial"));
    cf.GetLogfont(lf, 96, CCharFormat::MM_LOMETRIC);
    EXPECT_EQ(lf.lfHeight, -28);
    cf.GetLogfont(lf, 96, CCharFormat::MM_TWIPS);
    EXPECT_EQ(lf.lfHeight, -160);
    // Mode 3 yields 0 and does not keep the -160 that the previous call left in lf.
    cf.GetLogfont(lf, 96, 3);
    EXPECT_EQ(lf.lfHeight, 0);

    // Bold is taken from a weight of exactly 700; 600 and 800 leave the bit clear. The height
    // loses its sign on the way back, 20 * 1440 / 96 = 300 twips, and the caller's mask of 5 is
    // left alone.
    for (LONG weight : {600L, 700L, 800L}) {
        LOGFONT in;
        in.lfHeight = -20;
        in.lfWeight = weight;
        in.SetFaceName(QStringLiteral("Arial"));
        CCharFormat out;
        out.dwMask = 5;
        out.SetLogfont(in, 96);
        EXPECT_EQ(out.dwEffects & CCharFormat::CFE_BOLD, weight == 700 ? CCharFormat::CFE_BOLD : 0u) << weight;
        EXPECT_EQ(out.yHeight, 300);
        EXPECT_EQ(out.dwMask, 5u);
    }
}

TEST(CharFormat, FontDescription)
{
    const CCharFormat cf = Sample();
    FONTDESC fd{};
    cf.ConvertToFONTDESC(fd);
    EXPECT_EQ(fd.cbSizeofstruct, 32u);
    // 260 twips / 20 = 13 points, and a currency value counts ten-thousandths, hence 130000.
    EXPECT_EQ(fd.cySize.int64, 130000); // 13 pt
    EXPECT_EQ(fd.sWeight, 700);
    EXPECT_EQ(fd.sCharset, 204);
    EXPECT_FALSE(fd.fItalic);
    EXPECT_TRUE(fd.fStrikethrough);
    EXPECT_EQ(QString::fromUtf16(fd.lpstrName), QStringLiteral("Таймс Нью"));
}

class CharFormatProfile : public UiTest {};

TEST_F(CharFormatProfile, OnlyAStored92ByteValueIsTaken)
{
    const CCharFormat cf = Sample();
    ASSERT_TRUE(cf.SaveToProfile(QStringLiteral("DefaultSheetFont")));
    CCharFormat back;
    back.LoadFromProfile(QStringLiteral("DefaultSheetFont"));
    EXPECT_TRUE(back == cf);
    EXPECT_EQ(back.cbSize, 92u);

    // A well-formed 60-byte record is stored, yet loading neither converts it nor reports it: the
    // object keeps its defaults.
    _charformat a;
    cf.CopyToANSI(a);
    GetUserProfile().WriteProfileBinary(QStringLiteral("Short"), QStringLiteral("Font"),
                                        QByteArray(reinterpret_cast<const char*>(&a), sizeof a));
    CCharFormat untouched;
    untouched.LoadFromProfile(QStringLiteral("Short"));
    EXPECT_TRUE(untouched == CCharFormat());
}

// The shared bold font is made once from the interface font; a later change of the interface
// font leaves it as it was.
TEST_F(CharFormatProfile, SharedBoldFontKeepsTheInterfaceFontOfItsFirstUse)
{
    QFont* bold = extGetCyrillicFontBold();
    const QString family = bold->family();
    LOGFONT lf = AfxLogFontFromFont(*bold);
    // Picks a family other than the current one, or the change of interface font below could not
    // show whether the bold font followed it.
    lf.SetFaceName(family == QStringLiteral("Courier") ? QStringLiteral("Serif") : QStringLiteral("Courier"));
    extGetAppData()->SetUIFont(lf);
    EXPECT_EQ(extGetAppData()->GetUIFont().family(), AfxFontFromLogFont(lf).family());
    EXPECT_EQ(extGetCyrillicFontBold(), bold);
    EXPECT_EQ(extGetCyrillicFontBold()->family(), family);
    EXPECT_EQ(extGetCyrillicFontBold()->weight(), QFont::Bold);
}

TEST(FontMap, KeyIsTheFormatAndTheDirectionNotTheMode)
{
    CFontMap map;
    CCharFormat cf;
    // Both calls return the same object although the modes differ, so the first request fixes the
    // height for later callers: -160 from MM_TWIPS, where MM_TEXT alone would have given -11.
    const QFont& a = map.GetFont(cf, CCharFormat::MM_TWIPS, false);
    const QFont& b = map.GetFont(cf, CCharFormat::MM_TEXT, false);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(map.GetLogfont(cf, CCharFormat::MM_TEXT, false).lfHeight, -160) << "the first request's mode";
    // The direction is part of the key, so this adds a second entry, turned by 900 tenths of a
    // degree. The mask is part of it too, which makes the third entry below.
    map.GetFont(cf, CCharFormat::MM_TWIPS, true);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.GetLogfont(cf, 0, true).lfEscapement, 900);
    CCharFormat masked = cf;
    masked.dwMask = CCharFormat::CFM_FACE;
    map.GetFont(masked, CCharFormat::MM_TWIPS, false);
    EXPECT_EQ(map.size(), 3u);
    // The references a and b point at fonts the map holds, so nothing may use them after this.
    map.Clear();
    EXPECT_EQ(map.size(), 0u);

    CBrushMap brushes;
    EXPECT_EQ(&brushes.GetBrush(RGB(255, 0, 0)), &brushes.GetBrush(RGB(255, 0, 0)));
    EXPECT_EQ(brushes.GetBrush(RGB(255, 0, 0)).color(), QColor(255, 0, 0));
    EXPECT_EQ(brushes.size(), 1u);
}
