#pragma once
// Helpers of the user-interface tests: the resource libraries, a temporary profile, pictures.
#include "base/foundation/tests/profilefixture.h"
#include "platform/ui/resources.h"

#include <QDir>
#include <QWidget>

inline bool LoadUiLibraries(const char* lang = "rus")
{
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    return CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"),
                                     dir + QStringLiteral("/lng") + QLatin1String(lang) + QStringLiteral("74.rll"));
}

// Writes a picture of the window to the test's working folder (the build folder) for a look.
inline bool SavePicture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    return w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// A fixture with a fresh profile and the Russian resources.
class UiTest : public TempProfileTest {
protected:
    void SetUp() override
    {
        TempProfileTest::SetUp();
        ASSERT_TRUE(LoadUiLibraries("rus"));
    }
};
