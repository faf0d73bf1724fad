#pragma once
// CCharFormat: a rich-edit character format record of 92 bytes, the default cell format of
// spreadsheets; kept byte for byte in the profile.

#include "platform/ui/logfont.h"

#include <QString>

class CCharFormat {
public:
    CCharFormat();

    UINT cbSize = 92;
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;        // twips
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char16_t szFaceName[32] = {};

    static constexpr DWORD CFE_BOLD = 0x1;
    static constexpr DWORD CFE_ITALIC = 0x2;
    static constexpr DWORD CFE_UNDERLINE = 0x4;
    static constexpr DWORD CFE_STRIKEOUT = 0x8;

    QString FaceName() const;
    // Face, height (-(lfHeight x 1440 / pixels per inch), rounded), effects, character set and
    // pitch from a font description; pixelsPerInch 0 takes the screen's.
    void SetLogfont(const LOGFONT& lf, int pixelsPerInch = 0);
    // Reads the binary entry "Font" of the section; only a value of exactly 92 bytes is taken.
    void LoadFromProfile(const QString& section);
    bool SaveToProfile(const QString& section) const;
};
static_assert(sizeof(CCharFormat) == 92, "CCharFormat keeps the platform's layout");
