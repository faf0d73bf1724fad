// The library's objects: the map object and the page set-up.
#include "outside/cmlib/cmlib.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/profilestore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Uses three spellings of one Cyrillic key, so the comparison must fold case beyond the Latin
// letters.
TEST(MapObject, KeysIgnoreCaseAndValuesKeepTheirType)
{
    IDispatch* map = mcmCreateMapObject();
    ASSERT_NE(map, nullptr);
    {
        // The second argument hands the map's only reference to the driver, which releases it at
        // the end of this block.
        COleDispatchDriver d(map, true);
        // The two type codes are adjacent string literals that join into one list, a byte for each
        // argument: the key, then the value.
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
        // Starts as TRUE, so that only an answer from the call can make the check below pass.
        BOOL exists = TRUE;
        d.InvokeHelper(2, DISPATCH_PROPERTYGET, VT_BOOL, &exists, key, u"Счёт");
        EXPECT_FALSE(exists);
    }
    EXPECT_EQ(mcmGetLibObject2(QStringLiteral("Nothing"), 0, 0), nullptr);
}

// The pattern object of Application.DefPattern: three ready texts, and a text of the script's own
// filled from another object's properties.
TEST(PatternObject, ReadyTextsAndPlacesFilledFromAnObject)
{
    // The values just outside each end of the accepted range 0 to 2.
    for (long variant : {-1L, 3L})
        EXPECT_EQ(mcmGetLibObject2(QStringLiteral("Pattern"), variant, 0), nullptr) << variant;
    const char16_t* ready[] = {u"%Name", u"%Code %Name", u"%ID %Name"};
    for (long variant = 0; variant <= 2; ++variant) {
        // The library name is in small letters here and capitalised elsewhere: the lookup must
        // ignore case.
        COleDispatchDriver pattern(mcmGetLibObject2(QStringLiteral("pattern"), variant, 0));
        ASSERT_NE(pattern.m_lpDispatch, nullptr);
        QString text;
        pattern.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_BSTR, &text, reinterpret_cast<const BYTE*>(VTS_NONE));
        EXPECT_EQ(text, QString::fromUtf16(ready[variant]));
    }
    // The source is itself a pattern object, of variant 2, so its Text reads "%ID %Name" and its
    // Variant 2.
    COleDispatchDriver source(mcmGetLibObject2(QStringLiteral("Pattern"), 2, 0));
    COleDispatchDriver pattern(mcmGetLibObject2(QStringLiteral("Pattern"), 0, 0));
    static const BYTE text[] = VTS_BSTR;
    // %Variant becomes 2 and %Text becomes "%ID %Name", whose own marks stay as they are. %Missing
    // names no property of the source and the last % has no name after it, so both remain in the
    // text.
    pattern.InvokeHelper(1, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, text, u"[%Variant] %Text, %Missing 100%");
    static const BYTE object[] = VTS_DISPATCH;
    QString formatted;
    pattern.InvokeHelper(3, DISPATCH_METHOD, VT_BSTR, &formatted, object, source.m_lpDispatch);
    EXPECT_EQ(formatted, QStringLiteral("[2] %ID %Name, %Missing 100%"));
}

TEST(PageSetup, KeepsItsSettingsAndRefusesNonsenseMargins)
{
    QTemporaryDir dir;
    SetProfileFolders(dir.path() + QStringLiteral("/u"), dir.path() + QStringLiteral("/m"));
    CBPageSetup setup;
    setup.landscape = true;
    setup.left = 33;
    setup.WriteToRegistry();
    // A second object, so that the values can only have come through the profile.
    CBPageSetup read;
    read.ReadFromRegistry();
    EXPECT_TRUE(read.landscape);
    EXPECT_EQ(read.left, 33);
    // Written past the object, as a damaged profile would hold it; reading must answer 15 and not
    // the negative margin.
    GetUserProfile().WriteProfileInt(QStringLiteral("PageSetup"), QStringLiteral("Top"), -5);
    read.ReadFromRegistry();
    EXPECT_EQ(read.top, 15);
    // Takes the profile off the temporary folder before `dir` removes it at the end of the scope.
    SetProfileFolders(QString(), QString());
}

} // namespace
