#include "program/shell/programversion.h"

#include "base/addins/aboutbox.h"

#include "programversion_numbers.h"

#include <QCoreApplication>

ProgramVersion GetProgramVersion()
{
    return {ZEM_VERSION_MAJOR, ZEM_VERSION_MINOR, ZEM_VERSION_BUILD};
}

void RegisterProgramVersion()
{
    const ProgramVersion v = GetProgramVersion();
    CModuleVersionRecord record;
    // Major takes the high word and minor the low one, so 3.7 becomes 0x00030007.
    record.dwFileVersionMS = (DWORD(v.major) << 16) | DWORD(v.minor);
    record.dwFileVersionLS = DWORD(v.build) & 0xFFFF;
    record.strings.insert(QStringLiteral("FileDescription"),
                          QStringLiteral("Земвик %1.%2 — Бухгалтерия (SQL)").arg(v.major).arg(v.minor));
    record.strings.insert(QStringLiteral("LegalCopyright"), QStringLiteral("© Morvat"));
    CModuleVersion::Register(QCoreApplication::applicationFilePath(), record);
}
