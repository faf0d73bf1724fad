// The application's exit ends what its start made, each by the owner the start made for it, and
// writes what it keeps for the next run; a second start in the same process makes it all again.
#include "program/tests/programfixture.h"

#include "base/addins/addinsmanager.h"
#include "base/script/scriptdebugger.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/shell/workarea.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

using AppCycle = WholeProgramTest;

bool mainTemplateListed(const CMainApp& app)
{
    const std::vector<CDocTemplate*>& listed = extGetAppData()->m_templates;
    return std::find(listed.begin(), listed.end(), app.m_pTemplate) != listed.end();
}

TEST_F(AppCycle, ExitEndsWhatTheStartMadeAndKeepsTheUsersChoices)
{
    CAppData* state = extGetAppData();
    EXPECT_NE(state->m_pGlobal, nullptr);
    EXPECT_TRUE(extGetScriptDebugger()->HasSessionFactory());
    EXPECT_TRUE(mainTemplateListed(*m_app));
    CAddInsManager::ForceLoadAddIns();
    EXPECT_TRUE(CAddInsManager::GetManager().IsLoaded());
    CDocument* editor = nullptr;
    CDocument* module = extGetScriptEditManager()->OpenEditor(QString(), editor, nullptr, nullptr, 1, nullptr);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->GetFirstView(), nullptr);
    const QPointer<QWidget> editorWindow = module->GetFirstView()->GetParentFrame()->m_hWnd;
    Pump();
    ASSERT_TRUE(editorWindow && editorWindow->isVisible());

    // The user's choices of this run, which only the exit writes.
    AfxCustomColors()[3] = RGB(1, 2, 3);
    state->m_crFill = RGB(9, 8, 7);
    CCurrencyHash::SetPreset(2, 5);
    m_app->m_recent.prepend(QStringLiteral("/books/kept.udl"));

    ASSERT_TRUE(m_app->CloseDatabase());
    m_app->ExitInstance();
    EXPECT_EQ(state->m_pGlobal, nullptr);
    EXPECT_FALSE(extGetScriptDebugger()->HasSessionFactory());
    EXPECT_FALSE(CAddInsManager::GetManager().IsLoaded());
    Pump();
    EXPECT_TRUE(editorWindow.isNull()) << "the script editor's window closed";
    EXPECT_FALSE(mainTemplateListed(*m_app));
    EXPECT_TRUE(CResources::NeutralPath().isEmpty());

    const CProfileStore& profile = GetUserProfile();
    QByteArray colours;
    ASSERT_TRUE(profile.GetProfileBinary(QStringLiteral("Options"), QStringLiteral("CustomColor"), colours));
    ASSERT_EQ(colours.size(), 64);
    EXPECT_EQ(reinterpret_cast<const COLORREF*>(colours.constData())[3], RGB(1, 2, 3));
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Options"), QStringLiteral("FillColor"), 0), int(RGB(9, 8, 7)));
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("CurPreset")), QStringLiteral("2,5"));
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              QStringLiteral("/books/kept.udl"));

    // A second exit finds nothing left to end and writes nothing.
    ASSERT_TRUE(GetUserProfile().WriteProfileInt(QStringLiteral("Options"), QStringLiteral("FillColor"), 1));
    m_app->ExitInstance();
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Options"), QStringLiteral("FillColor"), 0), 1);
}

TEST_F(AppCycle, ASecondStartInTheSameProcessMakesEverythingAgain)
{
    AfxCustomColors()[5] = RGB(4, 5, 6);
    ASSERT_TRUE(m_app->CloseDatabase());
    m_app->ExitInstance();
    m_app.reset();
    Pump();
    AfxCustomColors()[5] = 0; // read back from the profile by the next start

    ASSERT_TRUE(Start({DemoUdl()})) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_FALSE(CResources::NeutralPath().isEmpty());
    EXPECT_NE(extGetAppData()->m_pGlobal, nullptr);
    EXPECT_TRUE(extGetScriptDebugger()->HasSessionFactory());
    EXPECT_TRUE(mainTemplateListed(*m_app));
    EXPECT_EQ(AfxCustomColors()[5], RGB(4, 5, 6));
    ASSERT_NE(extGetWorkArea(), nullptr);
    EXPECT_TRUE(extGetWorkArea()->IsDatabaseOpen());
    // Scripts reach the book through the new run's objects.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Units.Count >= 0")), "True");
}

} // namespace
