// The lighter script site: a derived runner parses through the engine it creates.
#include "base/script/scripterror.h"
#include "base/script/scriptrunner.h"
#include "base/script/tests/recordingreporter.h"
#include "base/script/typelibcache.h"
#include "base/ui/appdata.h"
#include "platform/com/dispatchmap.h"
#include "platform/core/context.h"
#include "platform/script/value.h"

#include <gtest/gtest.h>

namespace {

// Identifies the interface in the dispatch map below; the last byte, 9, is the same as in the type
// library's identifier further down, and the first field keeps the two apart.
const IID IID_IRunnerGlobal = {0x6b2e0011, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};

// The object whose members the scripts call without naming it: SetUp hands it to the application
// data as the global object, under the name the site is later asked for.
class CRunnerGlobal final : public CAutomationObject {
public:
    CRunnerGlobal() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override
    {
        // The lambda runs on the first call alone. Being static, the map is shared by the
        // instances, and the returned pointer stays valid after an object is gone.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IRunnerGlobal"), IID_IRunnerGlobal);
            DispatchMapBuilder<CRunnerGlobal>(m).method(u"Plus1", 1, &CRunnerGlobal::Plus1, {u"Value"});
            return m;
        }();
        return &map;
    }
    LONG Plus1(LONG v) { return v + 1; }
};

// Runs pieces of text, each under its context name; records what the error dialog was asked.
class CTestRunner final : public CScriptRunner {
public:
    // The context name is registered while the arguments are built, and the number it gets travels
    // with the text as its source cookie; that is how an error finds its way back to a name such
    // as "second". Without a result pointer the text runs as statements, with one it is evaluated
    // as an expression.
    HRESULT Run(const QString& text, const QString& context, VARIANT* result = nullptr)
    {
        return m_parser->ParseScriptText(reinterpret_cast<LPCOLESTR>(text.utf16()), nullptr, nullptr, nullptr,
                                         RegisterContext(context), 0, result ? SCRIPTTEXT_ISEXPRESSION : 0, result,
                                         nullptr);
    }
    // The caller owns the reference that the query hands out and must release it.
    IActiveScriptSite* Site()
    {
        IActiveScriptSite* site = nullptr;
        ExternalQueryInterface(IID_IActiveScriptSite, reinterpret_cast<void**>(&site));
        return site;
    }
    void OnStopScriptError() override { ++stops; }
    void OnGotoScriptError(const QString& name, QPoint point) override
    {
        gotoName = name;
        gotoPoint = point;
    }
    int stops = 0;
    QString gotoName;
    QPoint gotoPoint;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before a script runs, so errors land in the reports list and get the answer
        // Stop without a dialog.
        SetScriptErrorReporter(&reporter);
        extGetAppData()->SetGlobal(global->GetIDispatch(false), QStringLiteral("*1603*"));
    }
    void TearDown() override
    {
        // The engine goes first, while the runner and the global object it worked with still
        // exist; the two releases then give back the references the fixture got from new.
        runner->ReleaseEngine();
        runner->ExternalRelease();
        global->ExternalRelease();
    }
    CRunnerGlobal* global = new CRunnerGlobal;
    CTestRunner* runner = new CTestRunner;
    RecordingReporter reporter{CScriptErrorReporter::Stop};
    // Declared last, so it is built after the reporter and destroyed before it: a reporter
    // installed in this context outlives the context.
    ScopedContext context; // the application state and the reporter of this test alone
};

TEST_F(ScriptRunnerTest, RunsWithTheGlobalItemAndNamesTheFailingPieceInErrors)
{
    EXPECT_EQ(runner->GetScriptTitle(), QStringLiteral("Title"));
    EXPECT_EQ(runner->GetScriptFileName(), QStringLiteral("FileName"));
    ASSERT_EQ(runner->CreateScriptInterfaces(), S_OK);
    EXPECT_EQ(runner->CreateDebugDocHelper(), S_FALSE);
    // Plus1 is called without an object, so it resolves only through the global item: 41 + 1 gives
    // 42. The variable n stays in the engine for the next piece.
    ASSERT_EQ(runner->Run(QStringLiteral("Dim n\nn = Plus1(41)\n"), QStringLiteral("first")), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(runner->Run(QStringLiteral("n"), QStringLiteral("expr"), &v), S_OK);
    EXPECT_EQ(vbs::toStr(v), QStringLiteral("42"));
    VariantClear(&v);

    // The division fails on the second line of this piece, and the report says 2: lines in reports
    // count from 1 within their own piece.
    runner->Run(QStringLiteral("n = 1\nn = 1 / 0\n"), QStringLiteral("second"));
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].sourceFile, QStringLiteral("second"));
    EXPECT_EQ(reporter.reports[0].line, 2);
    EXPECT_TRUE(reporter.reports[0].programEnabled);
    EXPECT_EQ(runner->stops, 1);

    // The program button opens the script at the error; packed code offers no program button.
    reporter.answer = CScriptErrorReporter::Program;
    runner->m_bPackedCode = true;
    // The expression breaks off on the first line. The point handed to OnGotoScriptError counts
    // lines from 0, hence y is 0 here.
    runner->Run(QStringLiteral("x = 1 +\n"), QStringLiteral("third"));
    ASSERT_EQ(reporter.reports.size(), 2u);
    EXPECT_FALSE(reporter.reports[1].programEnabled);
    EXPECT_EQ(runner->gotoName, QStringLiteral("third"));
    EXPECT_EQ(runner->gotoPoint.y(), 0);

    // With errors off the same division that was reported before adds no report, so the count
    // stays at 2.
    runner->m_bErrorsOff = true;
    runner->Run(QStringLiteral("n = 1 / 0\n"), QStringLiteral("fourth"));
    EXPECT_EQ(reporter.reports.size(), 2u);

    // Releasing empties the context names; the next engine numbers from 0 again.
    runner->ReleaseEngine();
    EXPECT_TRUE(runner->ContextNames().isEmpty());
}

TEST_F(ScriptRunnerTest, ItemInformationAnswersOnlyTheGlobalItem)
{
    IActiveScriptSite* site = runner->Site();
    ASSERT_NE(site, nullptr);
    IUnknown* item = nullptr;
    // A value other than null, so the check for null below proves that the site itself cleared the
    // pointer.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    // Both kinds of information are asked for, and the call succeeds although there is only the
    // object to give.
    ASSERT_EQ(site->GetItemInfo(u"*1603*", SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &item, &info), S_OK);
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(info, nullptr);
    item->Release();
    EXPECT_EQ(site->GetItemInfo(u"Other", SCRIPTINFO_IUNKNOWN, &item, nullptr), E_FAIL);
    // Type information is requested with nowhere to put it, which is refused even for the known
    // name.
    EXPECT_EQ(site->GetItemInfo(u"*1603*", SCRIPTINFO_ITYPEINFO, &item, nullptr), E_INVALIDARG);
    site->Release();
}

TEST(TypeLibCache, KeepsALibraryUntilTheCacheIsFreed)
{
    const GUID libid = {0x6b2e0012, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};
    ComPtr<ICreateTypeLib2> create;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN32, nullptr, &create), S_OK);
    create->SetGuid(libid);
    // Registered as 1.2 but asked for as 1.0 below: a lookup accepts a higher minor version under
    // the same major one.
    create->SetVersion(1, 2);
    ComPtr<ITypeLib> lib;
    create.queryInterface(IID_ITypeLib, lib);
    ASSERT_EQ(RegisterTypeLib(lib.get()), S_OK);

    ComPtr<ITypeLib> first, second;
    ASSERT_EQ(extGetCachedTypeLib(libid, 1, 0, first.put()), S_OK);
    EXPECT_EQ(first.get(), lib.get());
    // With the registration gone, only the cache can answer the second request.
    UnRegisterTypeLib(libid, 1, 2);
    ASSERT_EQ(extGetCachedTypeLib(libid, 1, 0, second.put()), S_OK); // still cached
    EXPECT_EQ(second.get(), lib.get());
    extCleanupTypeLibChache();
    ComPtr<ITypeLib> gone;
    // The cache is empty by now, so the request reaches the registration again and fails.
    EXPECT_EQ(extGetCachedTypeLib(libid, 1, 0, gone.put()), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(extGetCachedTypeLib(libid, 1, 0, nullptr), E_POINTER);
}

} // namespace
