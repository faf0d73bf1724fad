/*
 * Keeps the sinks connected to one event interface of an object and calls them by DISPID. Advise
 * adds a sink under a growing cookie, Unadvise removes it by that cookie, and m_sinks is touched
 * only under m_mutex. The other ways to fire an event end in the vector form of Fire, which walks
 * a copy taken by connections(), so the mutex is free while sink code runs.
 */
#include "platform/com/connpoint.h"

#include <QMutexLocker>
#include <atomic>

#include "platform/com/dispatchdriver.h"
#include "platform/com/enumerators.h"

CConnectionPoint::CConnectionPoint(CAutomationObject* owner, const IID& iid)
    : CNestedInterface<IConnectionPoint>(owner), m_iid(iid)
{}

CConnectionPoint::~CConnectionPoint() = default;

HRESULT CConnectionPoint::GetConnectionInterface(IID* pIID)
{
    if (!pIID)
        return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** pp)
{
    if (!pp)
        return E_POINTER;
    return owner()->ExternalQueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(pp));
}

HRESULT CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    // The sink must understand the events: the event interface itself, or plain IDispatch
    // (script engines bind events by DISPID through their IDispatch).
    ComPtr<IDispatch> dispatch;
    // Asked before the mutex is taken, because QueryInterface runs the sink's code. An answer for
    // m_iid is kept as an IDispatch pointer, so the event interface has to derive from IDispatch.
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(dispatch.put())))
        && FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put()))))
        return CONNECT_E_CANNOTCONNECT;
    QMutexLocker lock(&m_mutex);
    Sink s{m_nextCookie++, std::move(dispatch)};
    *cookie = s.cookie;
    m_sinks.push_back(std::move(s));
    return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD cookie)
{
    ComPtr<IDispatch> released; // released outside the lock: the sink may call back
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (it->cookie == cookie) {
                // The copy adds a reference, so erasing the entry does not drop the last one while
                // the mutex is held.
                released = it->dispatch;
                m_sinks.erase(it);
                return S_OK;
            }
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CConnectionPoint::EnumConnections(IEnumConnections** pp)
{
    if (!pp)
        return E_POINTER;
    std::vector<CONNECTDATA> items;
    {
        QMutexLocker lock(&m_mutex);
        for (const Sink& s : m_sinks)
            items.push_back(CONNECTDATA{s.dispatch.get(), s.cookie});
    }
    *pp = CreateConnectionsEnumerator(items);
    return S_OK;
}

std::vector<ComPtr<IDispatch>> CConnectionPoint::connections() const
{
    QMutexLocker lock(&m_mutex);
    std::vector<ComPtr<IDispatch>> out;
    for (const Sink& s : m_sinks)
        out.push_back(s.dispatch);
    return out;
}

size_t CConnectionPoint::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_sinks.size();
}

int CConnectionPoint::Fire(DISPID dispid, std::initializer_list<VARIANT> args)
{
    return Fire(dispid, std::vector<VARIANT>(args));
}

int CConnectionPoint::Fire(DISPID dispid, const std::vector<VARIANT>& args)
{
    // Automation passes the last argument first. The values are the caller's: nothing is freed.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    int failures = 0;
    // The copied list holds a reference on each sink, so a handler may call Unadvise here without
    // destroying the sink being called and without blocking on the mutex.
    for (const ComPtr<IDispatch>& sink : connections()) {
        // For args (a, b) rgvarg holds b, a and cArgs is 2; no argument is named.
        DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        EXCEPINFO excep{};
        UINT argErr = 0;
        HRESULT hr = sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &excep, &argErr);
        ClearExcepInfo(&excep);
        if (FAILED(hr))
            ++failures;
    }
    return failures;
}

int CConnectionPoint::FireWithTypes(DISPID dispid, const BYTE* codes, ...)
{
    va_list list;
    va_start(list, codes);
    int failures = 0;
    try {
        // args owns the strings made from the codes and lives until the sinks have returned. An
        // unknown code throws from here, so va_end is needed on both paths.
        DispArgs args(codes, list);
        failures = Fire(dispid, args.values());
    } catch (...) {
        va_end(list);
        throw;
    }
    va_end(list);
    return failures;
}
