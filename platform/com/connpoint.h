#pragma once
// Connection points: one per event interface of an object. Sinks connect with Advise (they must
// answer the event interface or IDispatch) and leave with Unadvise; Fire calls an event by DISPID
// on every sink connected at the time of the call.
//
// Arguments are given in natural order. A by-reference argument is made with DispRef: the
// handler's assignment lands in the caller's variable, so after Fire returns the caller reads the
// results (a cancel flag, for instance) back:
//
//   COleVariant cancel(false);
//   point->Fire(13, {DispRef(&cancel)});      // BeforeRecalc(Cancel)
//   if (cancel.vt == VT_BOOL && cancel.boolVal) ...
//
// A sink that fails (an exception in the handler, an error status) is skipped; the others are
// still called.

#include <QMutex>
#include <initializer_list>
#include <vector>

#include "platform/com/automationobject.h"

class CConnectionPoint final : public CNestedInterface<IConnectionPoint> {
public:
    CConnectionPoint(CAutomationObject* owner, const IID& iid);
    ~CConnectionPoint();

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& iid() const { return m_iid; }
    // The sinks connected now, each with a reference (a snapshot: sinks may come and go while the
    // caller walks it).
    std::vector<ComPtr<IDispatch>> connections() const;
    size_t connectionCount() const;

    // Calls the event on every sink. Returns the number of sinks that failed.
    int Fire(DISPID dispid, std::initializer_list<VARIANT> args = {});
    int Fire(DISPID dispid, const std::vector<VARIANT>& args);
    // The same with the class library's parameter type codes and values (dispatchdriver.h):
    //   point->FireWithTypes(13, reinterpret_cast<const BYTE*>(VTS_PVARIANT), &cancel);
    int FireWithTypes(DISPID dispid, const BYTE* codes, ...);

private:
    struct Sink {
        DWORD cookie;
        ComPtr<IDispatch> dispatch;
    };
    IID m_iid;
    mutable QMutex m_mutex;
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 1;
};
