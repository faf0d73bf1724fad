#pragma once
// The few locale conventions that value conversions need. A caller names a locale by
// its LCID; LOCALE_USER_DEFAULT means the user locale of the current context (platform/core/context.h;
// Russian unless set).
// Only the locales the system runs in are known: English (United States) 1033,
// Russian 1049, Ukrainian 1058; any other LCID is treated as 1033.

#include "platform/core/types.h"

#include <QString>

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LANG_USER_DEFAULT = LOCALE_USER_DEFAULT;
inline constexpr LCID LANG_SYSTEM_DEFAULT = LOCALE_SYSTEM_DEFAULT;
inline constexpr LCID LCID_ENGLISH_US = 1033;
inline constexpr LCID LCID_RUSSIAN = 1049;
inline constexpr LCID LCID_UKRAINIAN = 1058;

// Flags of the conversions that take a locale.
inline constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000u;
inline constexpr DWORD VAR_TIMEVALUEONLY = 0x00000001u;
inline constexpr DWORD VAR_DATEVALUEONLY = 0x00000002u;
inline constexpr DWORD VAR_FOURDIGITYEARS = 0x00000040u;

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// Sets the user locale of the current context (the program's at start-up, a test's in its own
// context). 0 restores Russian.
void SetUserDefaultLCID(LCID lcid);
// The language of the texts the process shows (the interface language), apart from the user
// locale that conversions follow: an English interface keeps the book's Russian conventions.
// The current context's; Russian unless set; 0 restores Russian.
LCID GetUserDefaultUILanguage();
void SetUserDefaultUILanguage(LCID lcid);

enum class DateOrder { MDY, DMY, YMD };

struct LocaleConventions {
    LCID lcid;
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator; // between day, month and year
    DateOrder dateOrder;
    bool dayMonthTwoDigits; // "05.01.2024" rather than "1/5/2024"
    bool twelveHourClock; // "h:mm:ss AM" rather than "H:mm:ss"
    QString amDesignator;
    QString pmDesignator;
    QString currencySymbol;
};

// The conventions of a locale; LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT are resolved.
const LocaleConventions& GetLocaleConventions(LCID lcid);
LCID ResolveLCID(LCID lcid);
