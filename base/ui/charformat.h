#pragma once
// CCharFormat: a rich-edit character format record of 92 bytes, the default cell format of
// spreadsheets; kept byte for byte in the profile.

#include "platform/ui/logfont.h"

#include <QString>

struct FONTDESC;

// The ANSI form of the record (60 bytes) that sheet files store; the face in windows-1251.
struct _charformat {
    UINT cbSize = 60;
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[32] = {};
};
static_assert(sizeof(_charformat) == 60, "_charformat keeps the platform's layout");

class CCharFormat {
public:
    CCharFormat();
    CCharFormat(const CCharFormat& other);
    // Copies every field but cbSize.
    CCharFormat& operator=(const CCharFormat& other);
    // Every field but cbSize; face names compared case-sensitively.
    bool operator==(const CCharFormat& other) const;

    UINT cbSize = 92;
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0; // twips
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char16_t szFaceName[32] = {};

    static constexpr DWORD CFE_BOLD = 0x1;
    static constexpr DWORD CFE_ITALIC = 0x2;
    static constexpr DWORD CFE_UNDERLINE = 0x4;
    static constexpr DWORD CFE_STRIKEOUT = 0x8;
    static constexpr DWORD CFM_FACE = 0x20000000;
    static constexpr DWORD CFM_CHARSET = 0x08000000;
    static constexpr DWORD CFM_SIZE = 0x80000000;
    static constexpr DWORD CFM_COLOR = 0x40000000;
    static constexpr DWORD kDefaultMask = 0xE800000F;

    // Mapping modes of GetLogfont: pixels, tenths of a millimetre, twips.
    static constexpr int MM_TEXT = 1;
    static constexpr int MM_LOMETRIC = 2;
    static constexpr int MM_TWIPS = 6;

    QString FaceName() const;
    // At most 31 characters are kept.
    void SetFaceName(const QString& face);
    // A font description with the height in the mapping mode (1 pixels at pixelsPerInch, 0 for
    // the screen's; 2 tenths of a millimetre; 6 twips; any other mode leaves it 0).
    void GetLogfont(LOGFONT& lf, int pixelsPerInch = 0, int mode = MM_TEXT) const;
    void CopyToANSI(_charformat& cf) const;
    void CopyFromANSI(const _charformat& cf);
    // The face name pointer refers to this record, which must outlive the description.
    void ConvertToFONTDESC(FONTDESC& fd) const;
    // Face, height (-(lfHeight x 1440 / pixels per inch), rounded), effects, character set and
    // pitch from a font description; pixelsPerInch 0 takes the screen's.
    void SetLogfont(const LOGFONT& lf, int pixelsPerInch = 0);
    // Reads the binary entry "Font" of the section; only a value of exactly 92 bytes is taken.
    void LoadFromProfile(const QString& section);
    bool SaveToProfile(const QString& section) const;
};
static_assert(sizeof(CCharFormat) == 92, "CCharFormat keeps the platform's layout");
