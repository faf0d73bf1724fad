/*
 * Converts between LOGFONT records, their raw bytes and QFont. Height, weight, the italic,
 * underline and strikeout flags and the face name cross over both ways. Width, escapement and the
 * other fields are not read for a QFont, and a record made from one gets the default charset and
 * zeros in the rest.
 */
#include "platform/ui/logfont.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

QString LOGFONT::FaceName() const
{
    size_t n = 0;
    while (n < 32 && lfFaceName[n])
        ++n;
    return QString::fromUtf16(lfFaceName, qsizetype(n));
}

void LOGFONT::SetFaceName(const QString& face)
{
    // Clearing all 32 units first keeps the remains of a longer name out of ToBytes, and the
    // 31-unit limit leaves a terminating zero.
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    const qsizetype n = std::min<qsizetype>(face.size(), 31);
    std::memcpy(lfFaceName, face.utf16(), size_t(n) * sizeof(char16_t));
}

QByteArray LOGFONT::ToBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(this), sizeof(LOGFONT));
}

bool LOGFONT::FromBytes(const QByteArray& data)
{
    if (data.size() != qsizetype(sizeof(LOGFONT)))
        return false;
    std::memcpy(static_cast<void*>(this), data.constData(), sizeof(LOGFONT));
    return true;
}

int AfxScreenLogPixelsY()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen())
            return qRound(s->logicalDotsPerInchY());
    return 96;
}

QFont AfxFontFromLogFont(const LOGFONT& lf)
{
    QFont f(lf.FaceName());
    if (lf.lfHeight != 0)
        f.setPixelSize(std::abs(lf.lfHeight));
    if (lf.lfWeight > 0)
        f.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

LOGFONT AfxLogFontFromFont(const QFont& font)
{
    LOGFONT lf;
    int px = font.pixelSize();
    // A font set in points reports pixel size -1; 12 points at 96 dpi give 12 * 96 / 72 = 16,
    // stored as -16.
    if (px <= 0)
        px = qRound(font.pointSizeF() * AfxScreenLogPixelsY() / 72.0);
    lf.lfHeight = -px;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.SetFaceName(font.family());
    return lf;
}
