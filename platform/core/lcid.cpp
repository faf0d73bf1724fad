#include "platform/core/lcid.h"

#include <atomic>

namespace {
std::atomic<LCID> g_userLcid{LCID_RUSSIAN};
std::atomic<LCID> g_uiLanguage{LCID_RUSSIAN};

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
    return g_userLcid.load();
}
LCID GetSystemDefaultLCID()
{
    return g_userLcid.load();
}

void SetUserDefaultLCID(LCID lcid)
{
    g_userLcid.store(lcid == 0 ? LCID_RUSSIAN : ResolveLCID(lcid));
}

LCID GetUserDefaultUILanguage()
{
    return g_uiLanguage.load();
}

void SetUserDefaultUILanguage(LCID lcid)
{
    g_uiLanguage.store(lcid == 0 ? LCID_RUSSIAN : ResolveLCID(lcid));
}

LCID ResolveLCID(LCID lcid)
{
    switch (lcid) {
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case LOCALE_NEUTRAL: return g_userLcid.load();
    case LCID_RUSSIAN:
    case LCID_UKRAINIAN: return lcid;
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
