// Cost of the object model's calls as scripts make them: a property read by DISPID, a method with
// two converted arguments, a name look-up, and an event fired to two sinks.

#include <benchmark/benchmark.h>

#include "platform/com/automationobject.h"
#include "platform/com/connpoint.h"

namespace {

const IID IID_IBenchObject = {0x99999999, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Serves as both ends of the event benchmark: one instance fires through its connection point,
// others receive the call as sinks.
class CBenchObject : public CAutomationObject {
public:
    CBenchObject()
    {
        EnableAutomation();
        EnableConnections();
        point = AddConnectionPoint(IID_IBenchObject);
    }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built once, on the first call, and shared by the instances, so the loops do not pay for
        // building it over and over.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IBenchObject"), IID_IBenchObject);
            // The benchmarks pass the numbers 1, 2 and 3 directly to Invoke and Fire; a change
            // here must be made there too.
            DispatchMapBuilder<CBenchObject>(m)
                .readOnly(u"Count", 1, &CBenchObject::Count)
                .method(u"Add", 2, &CBenchObject::Add, {u"A", u"B"})
                .method(u"OnEvent", 3, &CBenchObject::OnEvent, {u"Cancel"});
            return m;
        }();
        return map;
    }
    LONG Count() { return 42; }
    double Add(LONG a, double b) { return a + b; }
    void OnEvent(VARIANT* cancel)
    {
        cancel->vt = VT_BOOL;
        cancel->boolVal = VARIANT_TRUE;
    }
    CConnectionPoint* point;
};

struct Objects {
    CBenchObject* obj = new CBenchObject;
    CBenchObject* sinks[2] = {new CBenchObject, new CBenchObject};
    Objects()
    {
        DWORD cookie;
        // The cookies are not kept, since the sinks stay connected until the objects are released.
        for (CBenchObject* s : sinks)
            obj->point->Advise(s->GetIDispatch(false), &cookie);
    }
    ~Objects()
    {
        obj->ExternalRelease();
        for (CBenchObject* s : sinks)
            s->ExternalRelease();
    }
};

void PropertyGet(benchmark::State& state)
{
    Objects o;
    // Fetched outside the loop, so that only Invoke is timed.
    IDispatch* d = o.obj->GetIDispatch(false);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        VARIANT result;
        d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
}
BENCHMARK(PropertyGet);

void MethodWithConversions(benchmark::State& state)
{
    Objects o;
    IDispatch* d = o.obj->GetIDispatch(false);
    // Invoke takes arguments last to first, so args[0] is B and args[1] is A. Here A = 3.0 becomes
    // the long 3, B = 2 becomes 2.0, and Add returns 5.0.
    VARIANT args[2];
    args[0].vt = VT_I2; // B, converted to double
    args[0].iVal = 2;
    args[1].vt = VT_R8; // A, converted to long
    args[1].dblVal = 3.0;
    DISPPARAMS dp{args, nullptr, 2, 0};
    for (auto _ : state) {
        VARIANT result;
        d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.dblVal);
    }
}
BENCHMARK(MethodWithConversions);

void NameLookup(benchmark::State& state)
{
    Objects o;
    IDispatch* d = o.obj->GetIDispatch(false);
    // Written in lower case while the map declares OnEvent, so the look-up has to match without
    // regard to case. The cast is needed because GetIDsOfNames takes pointers to non-const text.
    OLECHAR* name = const_cast<OLECHAR*>(u"onevent");
    for (auto _ : state) {
        DISPID id;
        d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(NameLookup);

void EventToTwoSinks(benchmark::State& state)
{
    Objects o;
    for (auto _ : state) {
        // Reset on each pass, so the sinks' VARIANT_TRUE is a real change every time.
        VARIANT cancel;
        cancel.vt = VT_BOOL;
        cancel.boolVal = VARIANT_FALSE;
        // DispRef passes the variant by reference: both sinks run OnEvent, number 3, and write
        // into this same `cancel`.
        o.obj->point->Fire(3, {DispRef(&cancel)});
        benchmark::DoNotOptimize(cancel.boolVal);
    }
}
BENCHMARK(EventToTwoSinks);

} // namespace

BENCHMARK_MAIN();
