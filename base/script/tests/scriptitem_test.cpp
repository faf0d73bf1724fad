// Script items: their events reach every sink, and property editors get answers or "not handled".
#include "base/script/scriptitem.h"
#include "platform/com/connpoint.h"

#include <gtest/gtest.h>

namespace {

const IID IID_IItemEvents = {0x6b2e0101, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 10}};

class CButtonItem final : public CScriptItem {
public:
    CButtonItem() { AddConnectionPoint(IID_IItemEvents); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override
    {
        guid = kind == CScriptDocument::guidEvents ? IID_IItemEvents : GUID_NULL;
    }
    bool PerProperty_GetPredefinedStrings(DISPID id, QStringList& texts, std::vector<DWORD>& cookies) override
    {
        if (id != 7)
            return false;
        texts = {QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа")};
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
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IItemEvents) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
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
    item->FireEvent(1);   // nobody listens: nothing happens
    Sink failing(true), counting(false);
    CConnectionPoint* point = item->FindConnectionPoint(IID_IItemEvents);
    ASSERT_NE(point, nullptr);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(&failing, &c1), S_OK);
    ASSERT_EQ(point->Advise(&counting, &c2), S_OK);
    item->FireEvent(1);
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(counting.calls, 1);
    point->Unadvise(c1);
    point->Unadvise(c2);

    IDispatch* dispatch = item->GetItemDispatch();
    EXPECT_NE(dispatch, nullptr);
    if (dispatch)
        dispatch->Release();
    item->ExternalRelease();
}

TEST(ScriptItem, WithoutAutomationThereIsNothingToGive)
{
    struct CPlainItem final : CScriptItem {
        CPlainItem() : CScriptItem(0u) {}
    };
    auto* item = new CPlainItem;
    EXPECT_EQ(item->GetItemDispatch(), nullptr);
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(item->ExternalQueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              E_NOINTERFACE);
    EXPECT_EQ(item->m_nDispIndex, -1);
    item->ExternalRelease();
}

TEST(ScriptItem, PropertyBrowsing)
{
    auto* item = new CButtonItem;
    IPerPropertyBrowsing* browsing = nullptr;
    ASSERT_EQ(item->ExternalQueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void**>(&browsing)), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(browsing->GetDisplayString(7, nullptr), E_POINTER);
    EXPECT_EQ(browsing->GetDisplayString(7, &text), E_NOTIMPL);
    CALPOLESTR strings{};
    CADWORD cookies{};
    EXPECT_EQ(browsing->GetPredefinedStrings(8, &strings, &cookies), E_NOTIMPL);
    ASSERT_EQ(browsing->GetPredefinedStrings(7, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 3u);
    EXPECT_EQ(OleStrToQString(strings.pElems[1]), QStringLiteral("По центру"));
    EXPECT_EQ(cookies.pElems[2], 30u);
    FreePredefinedStrings(&strings, &cookies);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(browsing->GetPredefinedValue(7, 10, &v), E_NOTIMPL);
    browsing->Release();
    item->ExternalRelease();
}

} // namespace
