#pragma once
// LOGFONT: the platform's 92-byte font description, kept byte for byte in the profile, and its
// conversion to and from Qt fonts.

#include "platform/ui/wintypes.h"

#include <QByteArray>
#include <QFont>

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE DEFAULT_CHARSET = 1;

struct LOGFONT {
    LONG lfHeight = 0; // negative: character height in pixels; positive: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};

    QString FaceName() const;
    void SetFaceName(const QString& face);
    QByteArray ToBytes() const;
    // False (and the record unchanged) unless the data is exactly 92 bytes.
    bool FromBytes(const QByteArray& data);
};
static_assert(sizeof(LOGFONT) == 92, "LOGFONT keeps the platform's layout");

// Logical pixels per inch of the screen the descriptions are measured in.
int AfxScreenLogPixelsY();
QFont AfxFontFromLogFont(const LOGFONT& lf);
LOGFONT AfxLogFontFromFont(const QFont& font);
