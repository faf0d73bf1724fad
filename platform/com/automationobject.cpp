/*
 * Gives automation objects one reference count, interface lookup, late-bound calls and event
 * connection points. The nested interface members forward AddRef, Release and QueryInterface to
 * their owner, so references taken through different interfaces all land in the same count. A
 * query passes through ExternalQueryInterface to the virtual GetInterface, where the automation,
 * connection and class information flags decide what is answered. Calls on the nested IDispatch go
 * to the table from GetDispatchMap. Switch features on before handing the object out, since COM
 * clients expect repeated queries to give the same answer.
 */
#include "platform/com/automationobject.h"

#include "platform/com/connpoint.h"
#include "platform/com/enumerators.h"
#include "platform/com/errorinfo.h"

IMPLEMENT_DYNAMIC(CAutomationObject, CObject)

CAutomationObject::CAutomationObject()
{
    m_xUnknown.owner = this;
}

// Defined here, where connpoint.h is included, because destroying m_points needs the complete
// CConnectionPoint type, which the header only forward-declares.
CAutomationObject::~CAutomationObject() = default;

ULONG CAutomationObject::ExternalAddRef()
{
    return ++m_refs;
}

ULONG CAutomationObject::ExternalRelease()
{
    // The new count is kept in a local because the object may already be deleted when the function
    // returns it.
    ULONG n = --m_refs;
    if (n == 0) {
        // Keep the count from going round again while the object tears itself down (a release
        // of our own interface from a destructor would otherwise re-enter).
        m_refs = 1;
        OnFinalRelease();
    }
    return n;
}

void CAutomationObject::OnFinalRelease()
{
    delete this;
}

// GetInterface hands back a borrowed pointer, so the caller's reference is added here, and only on
// success. When the interface is not answered, *ppv is left null.
HRESULT CAutomationObject::ExternalQueryInterface(REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = GetInterface(iid);
    if (!*ppv)
        return E_NOINTERFACE;
    ExternalAddRef();
    return S_OK;
}

IUnknown* CAutomationObject::GetControllingUnknown()
{
    return &m_xUnknown;
}

void* CAutomationObject::GetInterface(REFIID iid)
{
    // The result travels as void*, so each cast must already select the exact interface the caller
    // will use it as. IUnknown comes from one fixed member because COM clients compare that
    // pointer to tell whether two interfaces belong to the same object.
    if (IsEqualGUID(iid, IID_IUnknown))
        return static_cast<IUnknown*>(&m_xUnknown);
    if (m_automation) {
        if (IsEqualGUID(iid, IID_IDispatch))
            return static_cast<IDispatch*>(&m_xDispatch);
        if (IsEqualGUID(iid, IID_ISupportErrorInfo))
            return static_cast<ISupportErrorInfo*>(&m_xSupportErrorInfo);
        // The object's own dispinterface is its IDispatch too.
        const DispatchMap* map = GetDispatchMap();
        // The walk includes the base tables, so a query for a base class's dispinterface succeeds
        // too. Without the IID_NULL test, a table whose identifier is null would answer a query
        // for the null GUID.
        for (; map; map = map->base())
            if (IsEqualGUID(iid, map->iid()) && !IsEqualGUID(iid, IID_NULL))
                return static_cast<IDispatch*>(&m_xDispatch);
    }
    if (m_connections && IsEqualGUID(iid, IID_IConnectionPointContainer))
        return static_cast<IConnectionPointContainer*>(&m_xConnPtContainer);
    if (m_classInfo && (IsEqualGUID(iid, IID_IProvideClassInfo) || IsEqualGUID(iid, IID_IProvideClassInfo2)))
        return static_cast<IProvideClassInfo2*>(&m_xProvideClassInfo);
    return nullptr;
}

IDispatch* CAutomationObject::GetIDispatch(bool addRef)
{
    if (!m_automation)
        return nullptr;
    if (addRef)
        ExternalAddRef();
    return &m_xDispatch;
}

CAutomationObject* CAutomationObject::FromIDispatch(IDispatch* dispatch)
{
    // The cast gives null for a null pointer and for an IDispatch implemented elsewhere. The owner
    // is returned without a new reference.
    auto* x = dynamic_cast<XDispatch*>(dispatch);
    return x ? x->owner() : nullptr;
}

UINT CAutomationObject::GetTypeInfoCount()
{
    return GetDispatchMap() ? 1 : 0;
}

HRESULT CAutomationObject::GetDispatchTypeInfo(LCID, ITypeInfo** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    const DispatchMap* map = GetDispatchMap();
    if (!map)
        return E_NOTIMPL;
    // The object's library describes the interface when it has one; else the table itself.
    ComPtr<ITypeLib> lib;
    // A failure here is not reported: with the default GetTypeLib (E_NOTIMPL), or a library that
    // lacks this identifier, control falls through to the table.
    if (SUCCEEDED(GetTypeLib(0, &lib)) && lib && SUCCEEDED(lib->GetTypeInfoOfGuid(map->iid(), pp)))
        return S_OK;
    return map->GetTypeInfo(pp);
}

HRESULT CAutomationObject::GetTypeLib(LCID, ITypeLib** pp)
{
    if (pp)
        *pp = nullptr;
    return E_NOTIMPL;
}

HRESULT CAutomationObject::GetTypeInfoOfGuid(LCID lcid, REFGUID guid, ITypeInfo** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    ComPtr<ITypeLib> lib;
    HRESULT hr = GetTypeLib(lcid, &lib);
    if (FAILED(hr))
        return hr;
    if (!lib)
        return TYPE_E_ELEMENTNOTFOUND;
    return lib->GetTypeInfoOfGuid(guid, pp);
}

void CAutomationObject::SetNotSupported()
{
    throw COleDispatchException::fromScode(CTL_E_SETNOTSUPPORTED, QStringLiteral("Property is read-only"));
}

void CAutomationObject::GetNotSupported()
{
    throw COleDispatchException::fromScode(CTL_E_GETNOTSUPPORTED, QStringLiteral("Property is write-only"));
}

HRESULT CAutomationObject::XSupportErrorInfo::InterfaceSupportsErrorInfo(REFIID riid)
{
    if (IsEqualGUID(riid, IID_IDispatch))
        return S_OK;
    for (const DispatchMap* map = owner()->GetDispatchMap(); map; map = map->base())
        if (IsEqualGUID(riid, map->iid()))
            return S_OK;
    return S_FALSE;
}

void CAutomationObject::EnableClassInfo(REFCLSID clsid, REFIID sourceIid)
{
    m_classInfo = true;
    m_clsid = clsid;
    m_sourceIid = sourceIid;
}

HRESULT CAutomationObject::XProvideClassInfo::GetClassInfo(ITypeInfo** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    // The coclass is looked up in the library from GetTypeLib, so a class that keeps the default
    // GetTypeLib gets E_NOTIMPL here.
    return owner()->GetTypeInfoOfGuid(LOCALE_USER_DEFAULT, owner()->m_clsid, pp);
}

HRESULT CAutomationObject::XProvideClassInfo::GetGUID(DWORD kind, GUID* pGUID)
{
    if (!pGUID)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *pGUID = GUID_NULL;
        return E_INVALIDARG;
    }
    *pGUID = owner()->m_sourceIid;
    return S_OK;
}

CConnectionPoint* CAutomationObject::AddConnectionPoint(REFIID eventIid)
{
    if (CConnectionPoint* existing = FindConnectionPoint(eventIid))
        return existing;
    // Each point is allocated on its own, so the raw pointers handed out stay valid when the
    // vector grows.
    m_points.push_back(std::make_unique<CConnectionPoint>(this, eventIid));
    return m_points.back().get();
}

CConnectionPoint* CAutomationObject::FindConnectionPoint(REFIID eventIid) const
{
    for (const auto& p : m_points)
        if (IsEqualGUID(p->iid(), eventIid))
            return p.get();
    return nullptr;
}

// ---- IDispatch ----

HRESULT CAutomationObject::XDispatch::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = owner()->GetTypeInfoCount();
    return S_OK;
}

HRESULT CAutomationObject::XDispatch::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return owner()->GetDispatchTypeInfo(lcid, pp);
}

HRESULT CAutomationObject::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    const DispatchMap* map = owner()->GetDispatchMap();
    if (!map) {
        if (!IsEqualGUID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    return map->GetIDsOfNames(riid, names, count, ids);
}

HRESULT CAutomationObject::XDispatch::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excep, UINT* argErr)
{
    const DispatchMap* map = owner()->GetDispatchMap();
    if (!map)
        return IsEqualGUID(riid, IID_NULL) ? DISP_E_MEMBERNOTFOUND : DISP_E_UNKNOWNINTERFACE;
    // Keep the object alive for the length of the call: a member may drop the last outside
    // reference (a Close method, for instance).
    CAutomationObject* self = owner();
    // With one outside reference the count goes from 1 to 2 here, a Close member drops it to 1,
    // and the release below reaches 0 and deletes the object after the table has finished. This
    // nested interface is part of that object, so only locals may be used after the release.
    self->ExternalAddRef();
    HRESULT hr = map->Invoke(self, id, riid, flags, params, result, excep, argErr);
    self->ExternalRelease();
    return hr;
}

// ---- IConnectionPointContainer ----

HRESULT CAutomationObject::XConnPtContainer::EnumConnectionPoints(IEnumConnectionPoints** pp)
{
    if (!pp)
        return E_POINTER;
    std::vector<IConnectionPoint*> points;
    for (const auto& p : owner()->m_points)
        points.push_back(p.get());
    *pp = CreateConnectionPointsEnumerator(points);
    return S_OK;
}

// The point found still belongs to m_points, so the caller's own reference is added before
// returning it.
HRESULT CAutomationObject::XConnPtContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = owner()->CAutomationObject::FindConnectionPoint(riid);
    if (!*pp)
        return CONNECT_E_NOCONNECTION;
    (*pp)->AddRef();
    return S_OK;
}
