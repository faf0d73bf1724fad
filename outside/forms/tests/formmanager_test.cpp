// The form library's manager: forms are not available yet, and opening one says so.
#include "outside/forms/formmanager.h"

#include <gtest/gtest.h>

namespace {

QString g_noticed;

TEST(FormManager, StartsStopsAndSaysFormsAreNotAvailable)
{
    SetFormsUnavailableNotice([](const QString& path) { g_noticed = path; });
    CFormManager* forms = extGetFormManager();
    forms->Initialize();
    EXPECT_EQ(forms->OpenForm(QStringLiteral("/tmp/a.zfm"), true, true), nullptr);
    EXPECT_EQ(g_noticed, QStringLiteral("/tmp/a.zfm"));
    EXPECT_TRUE(forms->CloseAllOwned());
    forms->Cleanup();
    SetFormsUnavailableNotice(nullptr);
}

} // namespace
