// Script items: their events reach every sink, and property editors get answers or "not handled".
#include "base/script/scriptitem.h"
#include "platform/com/connpoint.h"
#include "platform/com/typeinfo.h"
#include "base/foundation/utilities.h"
#include "platform/script/value.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Checks script items as event sources, as answers to property editors and as named members of a
// document's script object. A button item with its own type library fires OnClick, first to
// hand-written sinks and then to handlers in a running script. The dialog document offers its
// buttons to the engine by walking positions and stores the index each named one receives; later
// lookups by name, value or object depend on that index. The tests hold the items themselves and
// release them after the engine and type information are gone.
const IID IID_IItemEvents = {0x6b2e0101, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 10}};
const IID IID_IButton = {0x6b2e0102, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 10}};
const CLSID CLSID_Button = {0x6b2e0103, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 10}};

// A button: an event OnClick(Cancel) described in a type library of its own.
class CButtonItem final : public CScriptItem {
public:
    // The connection point uses the identifier that GetGUID returns for guidEvents, so a listener
    // found through the type information asks for the right one.
    explicit CButtonItem(QString n = QString()) : name(std::move(n)) { AddConnectionPoint(IID_IItemEvents); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override
    {
        guid = kind == CScriptDocument::guidEvents  ? IID_IItemEvents
               : kind == CScriptDocument::guidClass ? CLSID_Button
                                                    : IID_IButton;
    }
    const DispatchMap* GetDispatchMap() const override
    {
        // The button has no members of its own, but the empty map still supplies the default
        // interface that the coclass needs.
        static const DispatchMap map(QStringLiteral("IButton"), IID_IButton);
        return &map;
    }
    HRESULT GetTypeLib(LCID, ITypeLib** pp) override
    {
        // The first button to be asked builds the library for all of them. Its this pointer is
        // used just during that build, to reach a map that is itself static, so the library does
        // not depend on that button's lifetime.
        static ComPtr<ITypeLib> lib = [this] {
            ComPtr<ICreateTypeLib2> create;
            CreateTypeLib2(SYS_WIN32, nullptr, &create);
            DispatchMap events(QStringLiteral("IItemEvents"), IID_IItemEvents);
            events.addEvent(QStringLiteral("OnClick"), 1,
                            {DispParam{QStringLiteral("Cancel"), VT_VARIANT | VT_BYREF, {}}});
            ComPtr<ITypeInfo> buttonInfo, eventsInfo;
            events.AddToTypeLib(create.get(), &eventsInfo);
            GetDispatchMap()->AddToTypeLib(create.get(), &buttonInfo);
            AddCoClassToTypeLib(create.get(), QStringLiteral("Button"), CLSID_Button, buttonInfo.get(), eventsInfo.get());
            ComPtr<ITypeLib> read;
            create.queryInterface(IID_ITypeLib, read);
            return read;
        }();
        *pp = lib.get();
        lib->AddRef();
        return S_OK;
    }
    QString name;
    bool PerProperty_GetPredefinedStrings(DISPID id, QStringList& texts, std::vector<DWORD>& cookies) override
    {
        // Returning false means "not handled", which the browsing interface turns into E_NOTIMPL.
        if (id != 7)
            return false;
        texts = {QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа")};
        // Cookies pair with the texts by position: the second text has cookie 20.
        cookies = {10, 20, 30};
        return true;
    }
};

// A sink that counts its calls; a failing one answers every event with an exception.
class Sink final : public IDispatch {
public:
    explicit Sink(bool fail) : m_fail(fail) {}
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        // Events arrive through Invoke, so a request for the events interface is answered with the
        // same IDispatch pointer.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IItemEvents) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // References are counted but reaching zero deletes nothing, because the sinks live on the
    // test's stack.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // Counted before the answer is chosen, so a failing call counts too.
        ++calls;
        return m_fail ? DISP_E_EXCEPTION : S_OK;
    }
    ULONG refs = 0;
    int calls = 0;

private:
    bool m_fail;
};

TEST(ScriptItem, EventsReachEverySinkEvenAfterAFailingOne)
{
    auto* item = new CButtonItem;
    item->FireEvent(1); // nobody listens: nothing happens
    Sink failing(true), counting(false);
    CConnectionPoint* point = item->FindConnectionPoint(IID_IItemEvents);
    ASSERT_NE(point, nullptr);
    DWORD c1 = 0, c2 = 0;
    // The failing sink is connected before the counting one, so a loop that stopped at the first
    // error would leave the second count at zero.
    ASSERT_EQ(point->Advise(&failing, &c1), S_OK);
    ASSERT_EQ(point->Advise(&counting, &c2), S_OK);
    item->FireEvent(1);
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(counting.calls, 1);
    // Both sinks are disconnected before they go out of scope; the item would otherwise keep
    // pointers to dead objects.
    point->Unadvise(c1);
    point->Unadvise(c2);

    // The returned pointer carries a reference of its own, given back before the item is released.
    IDispatch* dispatch = item->GetItemDispatch();
    EXPECT_NE(dispatch, nullptr);
    if (dispatch)
        dispatch->Release();
    item->ExternalRelease();
}

TEST(ScriptItem, WithoutAutomationThereIsNothingToGive)
{
    struct CPlainItem final : CScriptItem {
        // Passing zero leaves automation off, so neither a dispatch pointer nor a connection point
        // container can be obtained.
        CPlainItem() : CScriptItem(0u) {}
    };
    auto* item = new CPlainItem;
    EXPECT_EQ(item->GetItemDispatch(), nullptr);
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(item->ExternalQueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              E_NOINTERFACE);
    // An item has no index until a document assigns one.
    EXPECT_EQ(item->m_nDispIndex, -1);
    item->ExternalRelease();
}

TEST(ScriptItem, PropertyBrowsing)
{
    auto* item = new CButtonItem;
    IPerPropertyBrowsing* browsing = nullptr;
    ASSERT_EQ(item->ExternalQueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void**>(&browsing)), S_OK);
    BSTR text = nullptr;
    // A missing output pointer is an error of the caller and is told apart from a property without
    // a display string.
    EXPECT_EQ(browsing->GetDisplayString(7, nullptr), E_POINTER);
    EXPECT_EQ(browsing->GetDisplayString(7, &text), E_NOTIMPL);
    CALPOLESTR strings{};
    CADWORD cookies{};
    EXPECT_EQ(browsing->GetPredefinedStrings(8, &strings, &cookies), E_NOTIMPL);
    ASSERT_EQ(browsing->GetPredefinedStrings(7, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 3u);
    EXPECT_EQ(OleStrToQString(strings.pElems[1]), QStringLiteral("По центру"));
    EXPECT_EQ(cookies.pElems[2], 30u);
    // The call allocated both arrays and the strings for the caller, who must free them together.
    FreePredefinedStrings(&strings, &cookies);
    VARIANT v;
    VariantInit(&v);
    // Cookie 10 belongs to a listed text, but the button supplies no value for it, so the answer
    // is still "not handled".
    EXPECT_EQ(browsing->GetPredefinedValue(7, 10, &v), E_NOTIMPL);
    browsing->Release();
    item->ExternalRelease();
}

// A dialog whose one page holds named and unnamed buttons.
class CDialogDocument final : public CScriptDocument {
public:
    QString GetTopLevelName() override { return QStringLiteral("Dialog"); }
    int GetPageCount() override { return 1; }
    // A position is the item's index plus one, stored as a pointer, so that null can mean the end.
    // Three items give 1, 2, 3 and then null.
    void* GetStartItemPosition(int) override { return items.empty() ? nullptr : reinterpret_cast<void*>(1); }
    HRESULT GetNextItemAttr(int, void*& pos, ITypeInfo** typeInfo, QString& name, LONG index) override
    {
        const auto i = reinterpret_cast<std::uintptr_t>(pos) - 1;
        // The position moves on before the name is checked; otherwise an unnamed item would hold
        // up the walk.
        pos = i + 1 < items.size() ? reinterpret_cast<void*>(i + 2) : nullptr;
        CButtonItem* item = items[i];
        // S_FALSE skips the item without storing the index, which therefore stays free for the
        // next named one.
        if (item->name.isEmpty())
            return S_FALSE;
        item->m_nDispIndex = index;
        name = item->name;
        return item->GetClassTypeInfo(typeInfo);
    }
    HRESULT GetNextItemDispID(int, void*& pos, LONG& index) override
    {
        const auto i = reinterpret_cast<std::uintptr_t>(pos) - 1;
        pos = i + 1 < items.size() ? reinterpret_cast<void*>(i + 2) : nullptr;
        // An unnamed item yields its -1 here, and S_FALSE tells the caller not to use it.
        index = items[i]->m_nDispIndex;
        return items[i]->name.isEmpty() ? S_FALSE : S_OK;
    }
    // With `ownInterface` the document's automation interface is the generated one, so that
    // clearing the type information finds it.
    void GetGUID(GuidType kind, GUID& guid) override
    {
        guid = ownInterface && kind == guidDispatch ? String2Guid(GetGuidString()) : GUID_NULL;
    }
    // Number of sub-item properties of the class the engine sees.
    int SubItemProperties()
    {
        // Follows the engine's own path: the site gives the class for "Dialog", its first
        // implemented type is the interface, and each sub-item property counts as one function
        // there. A failure on the way gives -1, which differs from an interface without
        // properties.
        ComPtr<IActiveScriptSite> site;
        GetControllingUnknown()->QueryInterface(IID_IActiveScriptSite, reinterpret_cast<void**>(site.put()));
        ComPtr<ITypeInfo> cls, sub;
        HREFTYPE ref = 0;
        if (FAILED(site->GetItemInfo(u"Dialog", SCRIPTINFO_ITYPEINFO, nullptr, cls.put()))
            || FAILED(cls->GetRefTypeOfImplType(0, &ref)) || FAILED(cls->GetRefTypeInfo(ref, sub.put())))
            return -1;
        TYPEATTR* attr = nullptr;
        sub->GetTypeAttr(&attr);
        const int count = attr->cFuncs;
        // The attributes belong to the type information and must go back to the same object, so
        // the count is copied first.
        sub->ReleaseTypeAttr(attr);
        return count;
    }
    bool ownInterface = false;
    // With `valueOfNo` set the document answers the property cmdNo with a text of its own.
    BOOL GetItemValue(LONG index, VARIANT& value) override
    {
        // cmdNo is taken to be the last item, so the list must not be empty once valueOfNo is set.
        // FALSE leaves the property to the item's own object.
        if (!valueOfNo || items.back()->m_nDispIndex != index)
            return FALSE;
        // Detach passes the string to the caller; without it the temporary would free the text on
        // leaving the statement.
        value = COleVariant(QStringLiteral("own")).Detach();
        return TRUE;
    }
    bool valueOfNo = false;
    void AddNamedSubItems() override { ++namedSubItemCalls; }
    int namedSubItemCalls = 0;
    BOOL FindItemDispID(const QString& name, LONG& index) override
    {
        // Script names ignore case, so the comparison does too. Unnamed items are passed over, so
        // an empty name matches none.
        for (CButtonItem* item : items)
            if (!item->name.isEmpty() && item->name.compare(name, Qt::CaseInsensitive) == 0) {
                index = item->m_nDispIndex;
                return TRUE;
            }
        return FALSE;
    }
    IDispatch* GetItemDispatch(LONG index) override
    {
        for (CButtonItem* item : items)
            if (item->m_nDispIndex == index)
                return item->GetItemDispatch();
        return nullptr;
    }
    std::vector<CButtonItem*> items;
};

TEST(ScriptItem, SubItemEventsReachTheirHandlers)
{
    auto* doc = new CDialogDocument;
    auto* ok = new CButtonItem(QStringLiteral("cmdOk"));
    auto* plain = new CButtonItem;
    auto* no = new CButtonItem(QStringLiteral("cmdNo"));
    // The unnamed button stands between the named ones to show that it neither receives an index
    // nor uses one up.
    doc->items = {ok, plain, no};
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_EQ(ok->m_nDispIndex, 0);
    EXPECT_EQ(plain->m_nDispIndex, -1);
    EXPECT_EQ(no->m_nDispIndex, 1); // no gap after the unnamed one
    ASSERT_EQ(doc->RunScript(QStringLiteral("Dim clicks\n"
                                            "Sub cmdOk_OnClick(Cancel)\n  Cancel = True\n  clicks = clicks & \"ok;\"\nEnd Sub\n"
                                            "Sub cmdNo_OnClick(Cancel)\n  clicks = clicks & \"no;\"\nEnd Sub\n"),
                             QStringLiteral("Dialog")),
              S_OK);
    VARIANT cancel;
    VariantInit(&cancel);
    vbs::setBool(cancel, false);
    // Only the cmdOk handler sets Cancel, so cancel turns true here, and each handler adds its own
    // mark to clicks.
    ok->FireEvent(1, {DispRef(&cancel)});
    EXPECT_EQ(cancel.boolVal, VARIANT_TRUE);
    no->FireEvent(1, {DispRef(&cancel)});
    COleVariant value;
    // The marks "ok;" and "no;" are followed by False, because Dialog.cmdNo yields the button's
    // object.
    ASSERT_EQ(doc->CalcFormula(QStringLiteral("clicks & (Dialog.cmdNo Is Nothing)"), value), S_OK);
    EXPECT_EQ(vbs::toStr(value), QStringLiteral("ok;no;False"));
    // A value from the document now takes precedence over that object, without a new engine.
    doc->valueOfNo = true;
    ASSERT_EQ(doc->CalcFormula(QStringLiteral("Dialog.cmdNo"), value), S_OK);
    EXPECT_EQ(vbs::toStr(value), QStringLiteral("own"));
    // The hook ran once for the one engine created; running text and evaluating formulas did not
    // repeat it.
    EXPECT_EQ(doc->namedSubItemCalls, 1);
    // The engine and the type information are released first, while the buttons they refer to
    // still exist.
    doc->ReleaseEngine();
    doc->ReleaseTypeInfo();
    ok->FireEvent(1, {DispRef(&cancel)}); // released: no handler runs
    for (CButtonItem* item : doc->items)
        item->ExternalRelease();
    doc->ExternalRelease();
}

TEST(ScriptItem, ClearingTheTypeInformationRemovesTheSubItemPropertiesOfTheDocumentsInterface)
{
    auto* doc = new CDialogDocument;
    doc->items = {new CButtonItem(QStringLiteral("cmdOk")), new CButtonItem, new CButtonItem(QStringLiteral("cmdNo"))};
    // The string has a second pair of braces and the word GUID around an upper-case identifier;
    // String2Guid has to read this form in GetGUID.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{GUID \\{[0-9A-F-]{36}\\}\\}$")).match(doc->GetGuidString()).hasMatch())
        << doc->GetGuidString().toStdString();
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    // Two of the three buttons have names, so there are two properties.
    ASSERT_EQ(doc->SubItemProperties(), 2);
    // The document's own interface is not in the generated library: a new engine changes nothing.
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_EQ(doc->SubItemProperties(), 2);
    // From here GetGUID returns the generated identifier, so creating the next engine finds the
    // interface in the generated library and empties it: two properties become none.
    doc->ownInterface = true;
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_EQ(doc->SubItemProperties(), 0);
    // Released, the next build gives the properties again.
    doc->ReleaseEngine();
    // Releasing the engine alone would not discard the emptied library. With the type information
    // gone too, it is built anew and has two properties, although ownInterface is still set.
    doc->ReleaseTypeInfo();
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_EQ(doc->SubItemProperties(), 2);
    doc->ReleaseEngine();
    for (CButtonItem* item : doc->items)
        item->ExternalRelease();
    doc->ExternalRelease();
}

} // namespace
