// The library objects the program calls: the map object, the page set-up, forms and reports.
#include "outside/cmlib/cmlib.h"
#include "outside/forms/formmanager.h"
#include "outside/reports/reportmanager.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/profilestore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MapObject, KeysIgnoreCaseAndValuesKeepTheirType)
{
    IDispatch* map = mcmCreateMapObject();
    ASSERT_NE(map, nullptr);
    {
        // The driver takes over the reference to the map and releases it at the end of this block,
        // so the test does not release it itself.
        COleDispatchDriver d(map, true);
        // The type lists describe the variable arguments that follow in InvokeHelper; they must
        // match in number and type, hence the LONG cast on 62.
        static const BYTE keyValue[] = VTS_BSTR VTS_I4;
        static const BYTE key[] = VTS_BSTR;
        d.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, keyValue, u"Счёт", LONG(62));
        VARIANT value;
        d.InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, key, u"СЧЁТ");
        EXPECT_EQ(value.vt, VT_I4);
        EXPECT_EQ(value.lVal, 62);
        LONG count = 0;
        d.InvokeHelper(5, DISPATCH_PROPERTYGET, VT_I4, &count, reinterpret_cast<const BYTE*>(VTS_NONE));
        EXPECT_EQ(count, 1);
        d.InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, key, u"счёт");
        // Starts as TRUE so that the FALSE below can only come from the call.
        BOOL exists = TRUE;
        d.InvokeHelper(2, DISPATCH_PROPERTYGET, VT_BOOL, &exists, key, u"Счёт");
        EXPECT_FALSE(exists);
    }
    EXPECT_EQ(mcmGetLibObject2(QStringLiteral("Nothing"), 0, 0), nullptr);
}

TEST(PageSetup, KeepsItsSettingsAndRefusesNonsenseMargins)
{
    QTemporaryDir dir;
    // Settings go to a temporary folder, which keeps the test away from the user's own profile.
    SetProfileFolders(dir.path() + QStringLiteral("/u"), dir.path() + QStringLiteral("/m"));
    CBPageSetup setup;
    setup.landscape = true;
    setup.left = 33;
    setup.WriteToRegistry();
    CBPageSetup read;
    read.ReadFromRegistry();
    EXPECT_TRUE(read.landscape);
    EXPECT_EQ(read.left, 33);
    // Written past CBPageSetup, straight into the profile. Reading must replace the negative
    // margin with 15.
    GetUserProfile().WriteProfileInt(QStringLiteral("PageSetup"), QStringLiteral("Top"), -5);
    read.ReadFromRegistry();
    EXPECT_EQ(read.top, 15);
    SetProfileFolders(QString(), QString());
}

// A variable at namespace level, so the notice lambda can reach it without a capture.
QString g_noticed;

TEST(FormsAndReports, SayTheyAreNotAvailable)
{
    SetFormsUnavailableNotice([](const QString& path) { g_noticed = path; });
    CFormManager* forms = extGetFormManager();
    forms->Initialize();
    EXPECT_EQ(forms->OpenForm(QStringLiteral("/tmp/a.zfm"), true, true), nullptr);
    EXPECT_EQ(g_noticed, QStringLiteral("/tmp/a.zfm"));
    EXPECT_TRUE(forms->CloseAllOwned());
    forms->Cleanup();
    SetFormsUnavailableNotice(nullptr);

    QString out = QStringLiteral("<HEAD>");
    CRepHTML page;
    page.Output = &out;
    // The name arrives as percent-encoded UTF-8 with + for a space and must read "Счёт 62"; a key
    // without a value is kept too.
    page.ParseGet(QStringLiteral("rep=12&name=%D0%A1%D1%87%D1%91%D1%82+62&empty="));
    EXPECT_EQ(page.Params[QStringLiteral("rep")], QStringLiteral("12"));
    EXPECT_EQ(page.Params[QStringLiteral("name")], QStringLiteral("Счёт 62"));
    EXPECT_TRUE(page.Params.count(QStringLiteral("empty")));
    // The page is appended to Output, so the text already there stays in front.
    EXPECT_TRUE(extGetReportManager()->DoHTML(page));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<HEAD><BODY>")));
    EXPECT_EQ(extGetReportManager()->CreateStandardReport(StdRepDescriptor{}), nullptr);
}

} // namespace
