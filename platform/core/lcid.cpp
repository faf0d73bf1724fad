/*
 * Holds the current context's user locale and interface language, and maps an LCID to one of three
 * constant convention tables. Both setters store the result of ResolveLCID, so the saved values
 * are concrete LCIDs and a placeholder resolves in one step.
 */
#include "platform/core/lcid.h"

#include "platform/core/context.h"

#include <atomic>

namespace {
// The context's locale and interface language: the program sets them at start, a test in the
// context it runs in.
struct LocaleSettings {
    std::atomic<LCID> userLcid{LCID_RUSSIAN};
    std::atomic<LCID> uiLanguage{LCID_RUSSIAN};
};

LocaleSettings& localeSettings()
{
    return zemState<LocaleSettings>();
}

const LocaleConventions kEnglish{
    LCID_ENGLISH_US,    u'.', u',', u'/', DateOrder::MDY, false, true, QStringLiteral("AM"), QStringLiteral("PM"),
    QStringLiteral("$")};
// Russian and Ukrainian: day first with points, 24-hour clock, decimal comma and a
// non-breaking space between thousands.
const LocaleConventions kRussian{LCID_RUSSIAN, u',',  QChar(0x00A0), u'.',      DateOrder::DMY,
                                 true,         false, QString(),     QString(), QString::fromUtf16(u"\u0440.")};
const LocaleConventions kUkrainian{LCID_UKRAINIAN, u',',
                                   QChar(0x00A0),  u'.',
                                   DateOrder::DMY, true,
                                   false,          QString(),
                                   QString(),      QString::fromUtf16(u"\u0433\u0440\u043d.")};
} // namespace

LCID GetUserDefaultLCID()
{
    return localeSettings().userLcid.load();
}
// The system locale is not kept apart: it is the user locale.
LCID GetSystemDefaultLCID()
{
    return localeSettings().userLcid.load();
}

void SetUserDefaultLCID(LCID lcid)
{
    // 0 is caught first because ResolveLCID reads it as LOCALE_NEUTRAL and would return the
    // current locale, restoring nothing. An unknown LCID such as 1031 is stored as 1033.
    localeSettings().userLcid.store(lcid == 0 ? LCID_RUSSIAN : ResolveLCID(lcid));
}

LCID GetUserDefaultUILanguage()
{
    return localeSettings().uiLanguage.load();
}

void SetUserDefaultUILanguage(LCID lcid)
{
    // A placeholder such as LOCALE_USER_DEFAULT copies the user locale of this moment; later
    // changes to that locale do not carry over.
    localeSettings().uiLanguage.store(lcid == 0 ? LCID_RUSSIAN : ResolveLCID(lcid));
}

LCID ResolveLCID(LCID lcid)
{
    switch (lcid) {
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case LOCALE_NEUTRAL: return localeSettings().userLcid.load();
    case LCID_RUSSIAN:
    case LCID_UKRAINIAN: return lcid;
    // LOCALE_INVARIANT also ends here.
    default: return LCID_ENGLISH_US;
    }
}

const LocaleConventions& GetLocaleConventions(LCID lcid)
{
    switch (ResolveLCID(lcid)) {
    case LCID_RUSSIAN: return kRussian;
    case LCID_UKRAINIAN: return kUkrainian;
    default: return kEnglish;
    }
}
