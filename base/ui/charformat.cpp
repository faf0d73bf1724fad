/*
 * Converts one character format between the forms its users need: LOGFONT, the ANSI record,
 * FONTDESC and the bytes kept in the user profile. Heights are held in twips, 1440 to the inch and
 * 20 to the point, and each conversion scales from or to that unit. The face name is a fixed array
 * of 32 UTF-16 units, which the conversions cut or end with a zero where needed.
 */
#include "base/ui/charformat.h"

#include "platform/com/olefont.h"
#include "platform/core/ansi.h"
#include "platform/core/profilestore.h"

#include <QApplication>
#include <QPalette>

#include <cstring>

namespace {

COLORREF windowTextColour()
{
    QColor c = QApplication::palette().color(QPalette::WindowText);
    return RGB(c.red(), c.green(), c.blue());
}

// Rounds halves away from zero and needs a positive c. The 64-bit product keeps a * b from
// overflowing.
LONG mulDivRound(LONG a, LONG b, LONG c)
{
    long long p = static_cast<long long>(a) * b;
    return LONG((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

} // namespace

CCharFormat::CCharFormat()
{
    dwMask = kDefaultMask;
    crTextColor = windowTextColour();
    // 160 twips are 8 points.
    yHeight = 160;
    bCharSet = RUSSIAN_CHARSET;
    const char16_t face[] = u"Arial";
    std::memcpy(szFaceName, face, sizeof face);
}

CCharFormat::CCharFormat(const CCharFormat& other)
{
    *this = other;
}

CCharFormat& CCharFormat::operator=(const CCharFormat& other)
{
    dwMask = other.dwMask;
    dwEffects = other.dwEffects;
    yHeight = other.yHeight;
    yOffset = other.yOffset;
    crTextColor = other.crTextColor;
    bPitchAndFamily = other.bPitchAndFamily;
    bCharSet = other.bCharSet;
    std::memcpy(szFaceName, other.szFaceName, sizeof szFaceName);
    return *this;
}

// Names are compared up to their terminating zero, so leftover units behind it do not matter.
// cbSize takes no part.
bool CCharFormat::operator==(const CCharFormat& other) const
{
    return dwMask == other.dwMask && dwEffects == other.dwEffects && yHeight == other.yHeight
           && yOffset == other.yOffset && crTextColor == other.crTextColor && bPitchAndFamily == other.bPitchAndFamily
           && bCharSet == other.bCharSet && FaceName() == other.FaceName();
}

void CCharFormat::SetFaceName(const QString& face)
{
    // Clearing first and copying at most 31 units leaves a terminating zero in place.
    std::memset(szFaceName, 0, sizeof szFaceName);
    const QString cut = face.left(31);
    std::memcpy(szFaceName, cut.utf16(), size_t(cut.size()) * sizeof(char16_t));
}

void CCharFormat::GetLogfont(LOGFONT& lf, int pixelsPerInch, int mode) const
{
    lf = LOGFONT{};
    std::memcpy(lf.lfFaceName, szFaceName, sizeof lf.lfFaceName);
    lf.lfFaceName[31] = 0;
    // Negative heights ask for character height rather than cell height. For 160 twips, MM_TEXT at
    // 96 pixels per inch gives -11, MM_LOMETRIC, with 254 units to the inch, gives -28, and
    // MM_TWIPS gives -160.
    switch (mode) {
    case MM_TEXT:
        lf.lfHeight = -mulDivRound(yHeight, pixelsPerInch > 0 ? pixelsPerInch : AfxScreenLogPixelsY(), 1440);
        break;
    case MM_LOMETRIC: lf.lfHeight = -mulDivRound(yHeight, 254, 1440); break;
    case MM_TWIPS: lf.lfHeight = -yHeight; break;
    default: break;
    }
    lf.lfWeight = (dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (dwEffects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = bCharSet;
    lf.lfPitchAndFamily = bPitchAndFamily;
}

void CCharFormat::CopyToANSI(_charformat& cf) const
{
    cf.cbSize = 60;
    cf.dwMask = dwMask;
    cf.dwEffects = dwEffects;
    cf.yHeight = yHeight;
    cf.yOffset = yOffset;
    cf.crTextColor = crTextColor;
    cf.bCharSet = bCharSet;
    cf.bPitchAndFamily = bPitchAndFamily;
    // windows-1251 has one byte per character, so 31 characters fit.
    const QByteArray face = QStringToAnsi(FaceName()).left(31);
    std::memset(cf.szFaceName, 0, sizeof cf.szFaceName);
    std::memcpy(cf.szFaceName, face.constData(), size_t(face.size()));
}

void CCharFormat::CopyFromANSI(const _charformat& cf)
{
    cbSize = 92;
    dwMask = cf.dwMask;
    dwEffects = cf.dwEffects;
    yHeight = cf.yHeight;
    yOffset = cf.yOffset;
    crTextColor = cf.crTextColor;
    bCharSet = cf.bCharSet;
    bPitchAndFamily = cf.bPitchAndFamily;
    // strnlen stops at the end of the array, so a name that fills it without a zero is still read
    // within bounds.
    SetFaceName(AnsiToQString(cf.szFaceName, qsizetype(strnlen(cf.szFaceName, sizeof cf.szFaceName))));
}

void CCharFormat::ConvertToFONTDESC(FONTDESC& fd) const
{
    fd.cbSizeofstruct = 32;
    // The name is not copied: the descriptor points into this object and must not be used after
    // the object is gone.
    fd.lpstrName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(szFaceName));
    fd.cySize.int64 = 0;
    // The size is a currency value in ten-thousandths of a point: 160 twips become 80000, which is
    // 8 points. Zeroing int64 first clears the high half.
    fd.cySize.Lo = ULONG(LONG(static_cast<long long>(yHeight) * 10000 / 20));
    fd.sWeight = SHORT((dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL);
    fd.sCharset = bCharSet;
    fd.fItalic = (dwEffects & CFE_ITALIC) ? TRUE : FALSE;
    fd.fUnderline = (dwEffects & CFE_UNDERLINE) ? TRUE : FALSE;
    fd.fStrikethrough = (dwEffects & CFE_STRIKEOUT) ? TRUE : FALSE;
}

QString CCharFormat::FaceName() const
{
    size_t n = 0;
    while (n < 32 && szFaceName[n])
        ++n;
    return QString::fromUtf16(szFaceName, qsizetype(n));
}

void CCharFormat::SetLogfont(const LOGFONT& lf, int pixelsPerInch)
{
    if (pixelsPerInch <= 0)
        pixelsPerInch = AfxScreenLogPixelsY();
    std::memcpy(szFaceName, lf.lfFaceName, sizeof szFaceName);
    // Expects a negative, character-based height: -11 at 96 pixels per inch gives 165 twips.
    // Rounding to whole pixels means 160 twips do not survive a round trip through GetLogfont.
    yHeight = -mulDivRound(lf.lfHeight, 1440, pixelsPerInch);
    dwEffects = (lf.lfWeight == FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0)
                | (lf.lfUnderline ? CFE_UNDERLINE : 0) | (lf.lfStrikeOut ? CFE_STRIKEOUT : 0);
    bCharSet = lf.lfCharSet;
    bPitchAndFamily = lf.lfPitchAndFamily;
}

void CCharFormat::LoadFromProfile(const QString& section)
{
    QByteArray data;
    // Data of another size is ignored and the object keeps its present values, so callers set
    // their defaults beforehand.
    if (GetUserProfile().GetProfileBinary(section, QStringLiteral("Font"), data)
        && data.size() == qsizetype(sizeof(CCharFormat))) {
        CCharFormat stored;
        std::memcpy(static_cast<void*>(&stored), data.constData(), sizeof(CCharFormat));
        *this = stored;
    }
}

bool CCharFormat::SaveToProfile(const QString& section) const
{
    // The raw bytes of the object are stored, so its layout is the stored format. A change of size
    // makes LoadFromProfile ignore older entries; reordering fields at the same size would make it
    // misread them.
    return GetUserProfile().WriteProfileBinary(section, QStringLiteral("Font"),
                                               QByteArray(reinterpret_cast<const char*>(this), sizeof(CCharFormat)));
}
