#pragma once
// Loads the built resource libraries for a language ("rus", "ukr", "eng").
#include "platform/ui/resources.h"

inline bool LoadTestLibraries(const char* lang = "rus")
{
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    return CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"),
                                     dir + QStringLiteral("/lng") + QLatin1String(lang) + QStringLiteral("74.rll"));
}
