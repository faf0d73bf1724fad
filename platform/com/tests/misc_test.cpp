// Enumerators, the class registry, the dispatch driver, class information, per-property browsing
// lists, and the font and picture objects.

#include <gtest/gtest.h>

#include "platform/com/classinfo.h"
#include "platform/com/classregistry.h"
#include "platform/com/connpoint.h"
#include "platform/com/dispatchdriver.h"
#include "platform/com/enumerators.h"
#include "platform/com/olefont.h"
#include "platform/com/olepicture.h"
#include "platform/com/tests/comtest.h"
#include "platform/com/errorinfo.h"
#include "platform/core/context.h"

namespace {

// Exercises the smaller COM helpers in independent tests, mostly through the interfaces a client
// would use. Each test creates its own objects and gives them back, normally dropping interface
// pointers before the creator's ExternalRelease. State that outlives a single object is put back
// too: the class registration is removed and the source names end with their contexts. Error paths
// are checked next to the normal ones, including what is left in the output parameters after a
// failure.
TEST(Enumerators, FollowTheContract)
{
    IEnumVARIANT* e =
        CreateVariantEnumerator({COleVariant(LONG(1)), COleVariant(QStringLiteral("two")), COleVariant(LONG(3))});
    COleVariant v[2];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, v, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(BstrToQString(v[1].bstrVal), "two");
    v[0].Clear();
    v[1].Clear();
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(e->Next(2, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(v[0].lVal, 3);
    EXPECT_EQ(v[1].vt, VT_EMPTY);
    v[0].Clear();
    EXPECT_EQ(e->Next(1, v, nullptr), S_FALSE);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(3), S_OK);
    EXPECT_EQ(e->Next(0, v, &fetched), S_OK); // asking for nothing is not the end
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
    e->Release();
    // The clone kept its own position and outlives the original.
    EXPECT_EQ(clone->Next(1, v, &fetched), S_OK);
    EXPECT_EQ(v[0].lVal, 3);
    clone->Release();
}

TEST(ClassRegistry, CreatesByProgIdAndClsid)
{
    // The factory below captures made by reference, so the class has to be unregistered before
    // this test returns.
    const CLSID clsid = {0x88888888, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    int made = 0;
    ASSERT_EQ(CoRegisterClass(clsid, QStringLiteral("Zemvik.Font.1"), QStringLiteral("Zemvik.Font"),
                              [&made](REFIID iid, void** ppv) {
                                  ++made;
                                  return OleCreateFontIndirect(nullptr, iid, ppv);
                              }),
              S_OK);
    ComPtr<IDispatch> d;
    // Lower case still finds the class, and the name without a version works as well as the full
    // one.
    EXPECT_EQ(CreateObjectFromName(QStringLiteral("zemvik.font"), &d), S_OK);
    EXPECT_TRUE(d);
    EXPECT_EQ(CreateObjectFromName(QStringLiteral("Zemvik.Font.1"), &d), S_OK);
    // A class id in its string form is accepted in place of a name. With the two names before it,
    // that makes three factory calls.
    EXPECT_EQ(CreateObjectFromName(GuidToString(clsid), &d), S_OK);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(CreateObjectFromName(QStringLiteral("No.Such"), &d), CO_E_CLASSSTRING);
    // d held an object before the failed call, so this shows that failure leaves the output empty.
    EXPECT_FALSE(d);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
    EXPECT_EQ(OleStrToQString(progId), "Zemvik.Font.1");
    // The name was allocated for the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(progId);
    void* p = nullptr;
    ComPtr<IDispatch> outer;
    ASSERT_EQ(CreateObjectFromName(QStringLiteral("Zemvik.Font"), &outer), S_OK);
    // A non-null outer object asks for aggregation, which this registration refuses. Any live
    // object serves as the outer one.
    EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_ALL, IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoUnregisterClass(clsid), S_OK);
    EXPECT_EQ(CreateObjectFromName(QStringLiteral("Zemvik.Font"), &d), CO_E_CLASSSTRING);
}

TEST(DispatchDriver, CallsWithTypeCodesAndReadsResults)
{
    CStdFont* font = new CStdFont;
    // GetIDispatch(false) adds no reference, so the driver is told not to release the pointer; the
    // test's ExternalRelease balances the creation.
    COleDispatchDriver driver(font->GetIDispatch(false), false);
    // The type code decides how the untyped argument is read, so it must agree with the C++ type
    // passed: a UTF-16 string for VT_BSTR, an int for VT_BOOL.
    driver.SetProperty(DISPID_FONT_NAME, VT_BSTR, u"Arial");
    driver.SetProperty(DISPID_FONT_BOLD, VT_BOOL, TRUE);
    QString name;
    driver.GetProperty(DISPID_FONT_NAME, VT_BSTR, &name);
    EXPECT_EQ(name, "Arial");
    SHORT weight = 0;
    driver.GetProperty(DISPID_FONT_WEIGHT, VT_I2, &weight);
    // Weight was never set here: turning Bold on moved it to 700.
    EXPECT_EQ(weight, 700);
    COleVariant size;
    // VT_VARIANT asks for the result unconverted, so the property's own type, currency, shows
    // through. Currency is scaled by 10000: 82500 is 8.25 points.
    driver.GetProperty(DISPID_FONT_SIZE, VT_VARIANT, &size);
    EXPECT_EQ(size.vt, VT_CY);
    EXPECT_EQ(size.cyVal.int64, 82500);
    // An exception raised by the object comes back with its code and text.
    try {
        driver.SetProperty(DISPID_FONT_WEIGHT, VT_I2, 5000);
        ADD_FAILURE() << "no exception";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_scode, CTL_E_INVALIDPROPERTYVALUE);
        EXPECT_EQ(e.m_strDescription, "Invalid font weight");
    }
    try {
        // A member the object does not know is a plain failure code, not an exception raised by
        // the object, so it arrives as COleException with the code in m_sc.
        driver.InvokeHelper(12345, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
        ADD_FAILURE() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
    }
    // Detached first, so the driver holds no pointer to the font once it is released.
    driver.DetachDispatch();
    font->ExternalRelease();
}

TEST(DispatchDriver, TypedEventsPassReferences)
{
    // A source firing with type codes; the sink is a font whose Bold property takes the value.
    struct CSource : CAutomationObject {
        CSource()
        {
            EnableConnections();
            // The point carries the font's own dispatch interface id, which lets a CStdFont act as
            // the sink.
            point = AddConnectionPoint(IID_IFontDisp);
        }
        CConnectionPoint* point;
    };
    auto* source = new CSource;
    auto* sink = new CStdFont;
    DWORD cookie = 0;
    ASSERT_EQ(source->point->Advise(sink->GetIDispatch(false), &cookie), S_OK);
    // Weight is a property: fired as a method it is read, which takes no argument; the point
    // reports the failure and goes on.
    EXPECT_EQ(source->point->FireWithTypes(DISPID_FONT_WEIGHT, reinterpret_cast<const BYTE*>(VTS_I4), LONG(3)), 1);
    // Without arguments the same call is a valid property read, so no sink fails.
    EXPECT_EQ(source->point->FireWithTypes(DISPID_FONT_WEIGHT, reinterpret_cast<const BYTE*>(VTS_NONE)), 0);
    source->ExternalRelease();
    sink->ExternalRelease();
}

TEST(ClassInfo, PredefinedStringsAndClassDescription)
{
    CALPOLESTR strings;
    CADWORD cookies;
    // Texts and cookies go together by index: the text at 1 belongs to cookie 20.
    ASSERT_EQ(MakePredefinedStrings({"Нет", "Одна", "Две"}, {10, 20, 30}, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 3u);
    ASSERT_EQ(cookies.cElems, 3u);
    EXPECT_EQ(OleStrToQString(strings.pElems[1]), "Одна");
    EXPECT_EQ(cookies.pElems[2], 30u);
    FreePredefinedStrings(&strings, &cookies);
    // Freeing also resets the counts, which lets the same two structures be passed again below.
    EXPECT_EQ(strings.cElems, 0u);
    EXPECT_EQ(MakePredefinedStrings({"a"}, {1}, nullptr, &cookies), E_POINTER);
    EXPECT_EQ(MakePredefinedStrings({"a", "b"}, {1}, &strings, &cookies), E_INVALIDARG);

    // An object that names its class answers IProvideClassInfo2 from the standard library.
    struct CFontish : CAutomationObject {
        CFontish()
        {
            EnableAutomation();
            // Gives the class to describe and the interface to report as the default event source;
            // the checks below get both back.
            EnableClassInfo(CLSID_StdFont, IID_IFontDisp);
        }
        // The requested locale is ignored. The class description is looked up in this library, so
        // it has to contain CLSID_StdFont.
        HRESULT GetTypeLib(LCID, ITypeLib** pp) override { return LoadRegTypeLib(LIBID_stdole, 2, 0, 0, pp); }
    };
    auto* obj = new CFontish;
    ComPtr<IProvideClassInfo2> pci;
    ASSERT_EQ(obj->GetIDispatch(false)->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(pci.put())),
              S_OK);
    ComPtr<ITypeInfo> co;
    ASSERT_EQ(pci->GetClassInfo(&co), S_OK);
    EXPECT_EQ(TypeInfoName(co), "StdFont");
    GUID source;
    EXPECT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, IID_IFontDisp);
    EXPECT_EQ(pci->GetGUID(2, &source), E_INVALIDARG);
    // After an unknown kind the output is cleared, so the id from the previous call cannot be
    // mistaken for an answer.
    EXPECT_EQ(source, GUID_NULL);
    pci.reset();
    obj->ExternalRelease();
}

TEST(ClassInfo, PerPropertyBrowsingAnswersThroughHooks)
{
    // One object is both the automation object and the source of the answers. The answer flag
    // switches every hook between handled and not handled.
    struct CItem : CAutomationObject, PerPropertyBrowsingHooks {
        XPerPropertyBrowsing browsing{this, this};
        bool answer = false;
        void* GetInterface(REFIID iid) override
        {
            // The cast to the interface has to come before the conversion to void*, because the
            // caller uses the address as that interface.
            if (IsEqualGUID(iid, IID_IPerPropertyBrowsing))
                return static_cast<IPerPropertyBrowsing*>(&browsing);
            return CAutomationObject::GetInterface(iid);
        }
        bool PerProperty_GetDisplayString(DISPID id, QString& text) override
        {
            // The hooks fill their outputs even when they return false, so the E_NOTIMPL checks
            // show that the return value decides, not the contents.
            text = QStringLiteral("(%1)").arg(id);
            return answer;
        }
        bool PerProperty_GetPredefinedStrings(DISPID, QStringList& texts, std::vector<DWORD>& cookies) override
        {
            texts = {"Слева", "Справа", "По центру"};
            cookies = {0, 1, 2};
            return answer;
        }
        bool PerProperty_GetPredefinedValue(DISPID, DWORD cookie, VARIANT* v) override
        {
            v->vt = VT_I4;
            // Returns the cookie itself as the value, so cookie 2 reads back as 2.
            v->lVal = LONG(cookie);
            return answer;
        }
    };
    auto* item = new CItem;
    ComPtr<IPerPropertyBrowsing> ppb;
    ASSERT_EQ(item->ExternalQueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void**>(ppb.put())), S_OK);
    BSTR text = nullptr;
    CALPOLESTR strings{};
    CADWORD cookies{};
    COleVariant value;
    CLSID page;
    // Null out pointers come first, then "not handled".
    EXPECT_EQ(ppb->GetDisplayString(1, nullptr), E_POINTER);
    EXPECT_EQ(ppb->GetPredefinedStrings(1, &strings, nullptr), E_POINTER);
    EXPECT_EQ(ppb->GetPredefinedValue(1, 0, nullptr), E_POINTER);
    EXPECT_EQ(ppb->GetDisplayString(1, &text), E_NOTIMPL);
    EXPECT_EQ(ppb->GetPredefinedStrings(1, &strings, &cookies), E_NOTIMPL);
    EXPECT_EQ(ppb->GetPredefinedValue(1, 0, &value), E_NOTIMPL);
    EXPECT_EQ(ppb->MapPropertyToPage(1, &page), E_NOTIMPL);
    item->answer = true;
    ASSERT_EQ(ppb->GetDisplayString(7, &text), S_OK);
    EXPECT_EQ(BstrToQString(text), "(7)");
    SysFreeString(text);
    ASSERT_EQ(ppb->GetPredefinedStrings(1, &strings, &cookies), S_OK);
    EXPECT_EQ(strings.cElems, 3u);
    EXPECT_EQ(OleStrToQString(strings.pElems[2]), "По центру");
    EXPECT_EQ(cookies.pElems[1], 1u);
    FreePredefinedStrings(&strings, &cookies);
    ASSERT_EQ(ppb->GetPredefinedValue(1, 2, &value), S_OK);
    EXPECT_EQ(value.lVal, 2);
    ppb.reset();
    item->ExternalRelease();
}

TEST(Picture, ReadsKindAndSizeFromTheHeader)
{
    // Writes the low n bytes of v at offset at, lowest byte first: 96 over four bytes becomes 60
    // 00 00 00 in hex. n must not exceed 4, the size of v.
    auto le = [](QByteArray& b, int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // A file header of 14 bytes and an info header of 40, with no pixels. Width sits at offset 18
    // and height at 22.
    QByteArray bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    le(bmp, 18, 96, 4);
    le(bmp, 22, quint32(-48), 4); // top-down
    // The length is given explicitly because the data contains zero bytes that would end a C
    // string. The last four bytes are the size, 32 by 16.
    QByteArray gif("GIF89a\x20\x00\x10\x00", 10);
    // A 6-byte directory header and one 16-byte entry; the type and the image count are both 1.
    QByteArray ico(22, 0);
    le(ico, 2, 1, 2);
    le(ico, 4, 1, 2);
    ico[6] = 16;
    ico[7] = 0; // 256
    QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000FFC0001108004000C0");
    jpeg.append(QByteArray(8, 0));
    struct Case {
        QByteArray data;
        HRESULT hr;
        SHORT type;
        LONG w, h;
    };
    // Sizes are expected in hundredths of a millimetre at 96 pixels per inch, rounded: 96 pixels
    // are 2540, 32 are 32 * 2540 / 96 = 847, and 256 are 6773. The negative bitmap height counts
    // by magnitude, so 48 rows give 1270.
    const Case cases[] = {
        {bmp, S_OK, PICTYPE_BITMAP, 2540, 1270},
        {gif, S_OK, PICTYPE_BITMAP, 847, 423},
        {ico, S_OK, PICTYPE_ICON, 423, 6773},
        {jpeg, S_OK, PICTYPE_BITMAP, 5080, 1693},
        {bmp.left(20), CTL_E_INVALIDPICTURE, 0, 0, 0}, // cut short
        {QByteArray("not a picture"), CTL_E_INVALIDPICTURE, 0, 0, 0},
        {jpeg.left(24), CTL_E_INVALIDPICTURE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ComPtr<IDispatch> pic;
        HRESULT hr = OleLoadPictureFromBytes(c.data, IID_IPictureDisp, reinterpret_cast<void**>(pic.put()));
        EXPECT_EQ(hr, c.hr);
        if (FAILED(hr)) {
            EXPECT_FALSE(pic);
            continue;
        }
        EXPECT_EQ(invoke(pic, 3, DISPATCH_PROPERTYGET).value.iVal, c.type);
        EXPECT_EQ(invoke(pic, 4, DISPATCH_PROPERTYGET).value.lVal, c.w);
        EXPECT_EQ(invoke(pic, 5, DISPATCH_PROPERTYGET).value.lVal, c.h);
        // The handle is nonzero even though the data holds little more than a header.
        EXPECT_NE(invoke(pic, 0, DISPATCH_PROPERTYGET).value.lVal, 0);
    }
}

TEST(Font, PropertiesAndChangeNotice)
{
    FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Tahoma"), CY{}, 400, 204, TRUE, FALSE, FALSE};
    // Set apart from the initializer because CY is a union. 100000 is 10 points.
    fd.cySize.int64 = 100000;
    ComPtr<IDispatch> d;
    ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(d.put())), S_OK);
    EXPECT_EQ(BstrToQString(invokeByName(d, "name", DISPATCH_PROPERTYGET).value.bstrVal), "Tahoma");
    EXPECT_EQ(invokeByName(d, "Charset", DISPATCH_PROPERTYGET).value.iVal, 204);
    EXPECT_EQ(invokeByName(d, "Italic", DISPATCH_PROPERTYGET).value.boolVal, VARIANT_TRUE);
    // Goes from the interface back to the implementing object, to reach members that automation
    // does not expose.
    auto* font = static_cast<CStdFont*>(CAutomationObject::FromIDispatch(d));
    std::vector<DISPID> changes;
    font->setChangeHandler([&](DISPID id) { changes.push_back(id); });
    DISPID put = DISPID_PROPERTYPUT;
    // Text is accepted for a currency property: "12" is converted to 12 * 10000 = 120000.
    COleVariant size(QStringLiteral("12"));
    EXPECT_EQ(invoke(d, DISPID_FONT_SIZE, DISPATCH_PROPERTYPUT, {size}, {put}).hr, S_OK);
    EXPECT_EQ(font->GetSize().m_cur.int64, 120000);
    EXPECT_EQ(invoke(d, DISPID_FONT_SIZE, DISPATCH_PROPERTYPUT, {i4(-1)}, {put}).hr, DISP_E_EXCEPTION);
    // Only the accepted change was reported; the refused size of -1 raised an exception and sent
    // no notice.
    EXPECT_EQ(changes, std::vector<DISPID>{DISPID_FONT_SIZE});
}

} // namespace

// The source name of automation errors is the context's: another context has the program's name
// until it names its own, and the name goes with its context.
TEST(ErrorSource, NameBelongsToTheContext)
{
    // Taken before any context is opened, as the value a fresh context should show and the one
    // that must be back at the end.
    const QString program = AutomationSourceName();
    {
        ScopedContext first;
        SetAutomationSourceName(QStringLiteral("Book"));
        {
            ScopedContext second;
            // The nested context does not inherit "Book" from the one around it.
            EXPECT_EQ(AutomationSourceName(), program);
            SetAutomationSourceName(QStringLiteral("Other"));
            EXPECT_EQ(AutomationSourceName(), QStringLiteral("Other"));
        }
        EXPECT_EQ(AutomationSourceName(), QStringLiteral("Book"));
        EXCEPINFO info{};
        // The name set in the current context ends up in the error record handed to an automation
        // client.
        COleDispatchException(1000, QStringLiteral("text")).fillExcepInfo(&info);
        EXPECT_EQ(BstrToQString(info.bstrSource), QStringLiteral("Book"));
        // The record owns its strings, so they are freed here.
        ClearExcepInfo(&info);
    }
    EXPECT_EQ(AutomationSourceName(), program);
}
