#include "base/ui/charformat.h"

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

LONG mulDivRound(LONG a, LONG b, LONG c)
{
    long long p = static_cast<long long>(a) * b;
    return LONG((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

} // namespace

CCharFormat::CCharFormat()
{
    dwMask = 0xE800000F;
    crTextColor = windowTextColour();
    yHeight = 160;
    bCharSet = RUSSIAN_CHARSET;
    const char16_t face[] = u"Arial";
    std::memcpy(szFaceName, face, sizeof face);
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
    yHeight = -mulDivRound(lf.lfHeight, 1440, pixelsPerInch);
    dwEffects = (lf.lfWeight == FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0) |
                (lf.lfUnderline ? CFE_UNDERLINE : 0) | (lf.lfStrikeOut ? CFE_STRIKEOUT : 0);
    bCharSet = lf.lfCharSet;
    bPitchAndFamily = lf.lfPitchAndFamily;
}

void CCharFormat::LoadFromProfile(const QString& section)
{
    QByteArray data;
    if (GetUserProfile().GetProfileBinary(section, QStringLiteral("Font"), data) &&
        data.size() == qsizetype(sizeof(CCharFormat)))
        std::memcpy(static_cast<void*>(this), data.constData(), sizeof(CCharFormat));
}

bool CCharFormat::SaveToProfile(const QString& section) const
{
    return GetUserProfile().WriteProfileBinary(
        section, QStringLiteral("Font"), QByteArray(reinterpret_cast<const char*>(this), sizeof(CCharFormat)));
}
