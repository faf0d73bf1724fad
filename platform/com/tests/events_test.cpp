// Events through connection points: every sink is called, by-reference results come back, and a
// failing sink does not stop the firer.

#include <gtest/gtest.h>

#include "platform/com/connpoint.h"
#include "platform/com/tests/comtest.h"

namespace {

// Drives a connection point from both ends. CSource exposes one point, CSink objects are advised
// on it through the COM interfaces, and the tests then call Fire on the point directly. A sink
// counts its calls and writes through the VARIANT pointers it receives, so a test can see both
// delivery and results. EventsFixture owns the source and the sinks it hands out and drops its
// references in TearDown, so tests only undo references they obtain themselves.
const IID IID_ITestEvents = {0x22222222, 0x1111, 0x3333, {8, 7, 6, 5, 4, 3, 2, 1}};
const IID IID_ISink = {0x33333333, 0x1111, 0x3333, {8, 7, 6, 5, 4, 3, 2, 1}};

class CSource : public CAutomationObject {
public:
    CSource()
    {
        EnableAutomation();
        EnableConnections();
        point = AddConnectionPoint(IID_ITestEvents);
    }
    // Borrowed from AddConnectionPoint and never released here, so use it only while the source is
    // alive.
    CConnectionPoint* point;
};

// A sink as a script engine makes one: an IDispatch answering the events by DISPID.
class CSink : public CAutomationObject {
public:
    // With fail set, BeforeRecalc throws instead of answering; vote is the amount it adds to the
    // value it is given.
    explicit CSink(bool fail = false, LONG vote = 1) : m_fail(fail), m_vote(vote) { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built on the first call and shared by all sinks. The ids 13 and 14 must match the ones
        // the tests pass to Fire.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ISink"), IID_ISink);
            DispatchMapBuilder<CSink>(m)
                .method(u"BeforeRecalc", 13, &CSink::BeforeRecalc, {u"Cancel"})
                .method(u"OnTranslate", 14, &CSink::OnTranslate, {u"Formula", u"Result", u"Skip"});
            return m;
        }();
        return map;
    }
    void BeforeRecalc(VARIANT* cancel)
    {
        // Counted before the throw, so a failing handler still shows that it was reached.
        ++calls;
        if (m_fail)
            throw COleDispatchException(1, QStringLiteral("handler failed"));
        // Reads lVal without looking at vt, so the firer must pass a VT_I4. Votes add up along the
        // chain: 0 + 1 = 1, then 1 + 10 = 11.
        COleVariant add(LONG(COleVariant(*cancel).lVal + m_vote));
        VariantCopy(cancel, &add);
    }
    void OnTranslate(const QString& formula, VARIANT* result, VARIANT* skip)
    {
        ++calls;
        COleVariant r(formula + QStringLiteral("!")), s(true);
        // VariantCopy duplicates the string, so the caller's variant stays valid after r is
        // destroyed.
        VariantCopy(result, &r);
        VariantCopy(skip, &s);
    }
    int calls = 0;

private:
    bool m_fail;
    LONG m_vote;
};

struct EventsFixture : ::testing::Test {
    CSource* source = new CSource;
    std::vector<CSink*> sinks;
    CSink* sink(bool fail = false, LONG vote = 1)
    {
        sinks.push_back(new CSink(fail, vote));
        return sinks.back();
    }
    // Goes through the container as a client would. The sink's IDispatch is passed without an
    // added reference, so the only new reference is the one the point takes.
    DWORD advise(CSink* s)
    {
        ComPtr<IConnectionPointContainer> cpc;
        EXPECT_EQ(source->GetIDispatch(false)->QueryInterface(IID_IConnectionPointContainer,
                                                              reinterpret_cast<void**>(cpc.put())),
                  S_OK);
        ComPtr<IConnectionPoint> cp;
        EXPECT_EQ(cpc->FindConnectionPoint(IID_ITestEvents, &cp), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(cp->Advise(s->GetIDispatch(false), &cookie), S_OK);
        return cookie;
    }
    void TearDown() override
    {
        source->ExternalRelease();
        for (CSink* s : sinks)
            s->ExternalRelease();
    }
};

TEST_F(EventsFixture, EverySinkRunsAndByReferenceResultsComeBack)
{
    CSink* a = sink(false, 1);
    CSink* b = sink(false, 10);
    advise(a);
    advise(b);
    COleVariant cancel(LONG(0));
    EXPECT_EQ(source->point->Fire(13, {DispRef(&cancel)}), 0);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
    EXPECT_EQ(cancel.vt, VT_I4);
    EXPECT_EQ(cancel.lVal, 11); // both handlers saw the other's result

    COleVariant result, skip(false);
    EXPECT_EQ(source->point->Fire(14, {COleVariant(QStringLiteral("=A1")), DispRef(&result), DispRef(&skip)}), 0);
    EXPECT_EQ(BstrToQString(result.bstrVal), "=A1!");
    EXPECT_EQ(skip.boolVal, VARIANT_TRUE);
}

TEST_F(EventsFixture, AFailingSinkDoesNotStopTheOthers)
{
    // Advised first and failing, so the good sink is reached only if the firer carries on. Fire
    // returns the number of failed sinks, 1 here.
    CSink* bad = sink(true);
    CSink* good = sink(false, 1);
    advise(bad);
    advise(good);
    COleVariant cancel(LONG(0));
    EXPECT_EQ(source->point->Fire(13, {DispRef(&cancel)}), 1);
    EXPECT_EQ(bad->calls, 1);
    EXPECT_EQ(good->calls, 1);
    // Only the good sink's vote arrives: the bad one threw before writing, so 0 + 1 = 1.
    EXPECT_EQ(cancel.lVal, 1);
}

TEST_F(EventsFixture, AdviseUnadviseAndEnumeration)
{
    CSink* a = sink();
    CSink* b = sink();
    DWORD ca = advise(a);
    DWORD cb = advise(b);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(a->RefCount(), 2u); // the point holds the sink

    ComPtr<IEnumConnections> e;
    ASSERT_EQ(source->point->EnumConnections(&e), S_OK);
    CONNECTDATA cd[3];
    ULONG fetched = 0;
    // Three are asked for and two exist, so the answer is S_FALSE with the two delivered.
    EXPECT_EQ(e->Next(3, cd, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(cd[0].dwCookie, ca);
    // Each returned entry carries a reference owned by the caller; keeping one would spoil the
    // count of 1 checked below.
    for (ULONG i = 0; i < fetched; ++i)
        cd[i].pUnk->Release();
    e.reset(); // the enumerator holds its sinks too

    EXPECT_EQ(source->point->Unadvise(ca), S_OK);
    EXPECT_EQ(source->point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(a->RefCount(), 1u);
    COleVariant cancel(LONG(0));
    source->point->Fire(13, {DispRef(&cancel)});
    EXPECT_EQ(a->calls, 0);
    EXPECT_EQ(b->calls, 1);

    ComPtr<IConnectionPointContainer> cpc;
    source->GetIDispatch(false)->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(cpc.put()));
    ComPtr<IConnectionPoint> cp;
    EXPECT_EQ(cpc->FindConnectionPoint(IID_ISink, &cp), CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* first = nullptr;
    EXPECT_EQ(points->Next(1, &first, nullptr), S_OK);
    EXPECT_EQ(first, source->point);
    first->Release();
    IID iid;
    source->point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IID_ITestEvents);
}

TEST_F(EventsFixture, ASinkWithoutDispatchIsRefused)
{
    CAutomationObject* plain = new CAutomationObject; // no automation: answers IUnknown only
    // Starts at a nonzero value so that the reset to 0 on refusal can be seen.
    DWORD cookie = 7;
    EXPECT_EQ(source->point->Advise(plain->GetControllingUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    plain->ExternalRelease();
}

} // namespace
