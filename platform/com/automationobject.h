#pragma once
// CAutomationObject: the base of every object the system exposes to automation. The user
// interface's CCmdTarget (platform/ui) derives from it and adds command routing, so the
// system's documents, views and items are automation objects too; objects below the user
// interface (fonts, pictures, enumerators, script objects) derive from it directly.
//
// It gives an object
//   - one reference count for all its interfaces (ExternalAddRef / ExternalRelease); the last
//     release calls OnFinalRelease, which deletes the object;
//   - QueryInterface through an interface map: a class answers its own interfaces by overriding
//     GetInterface and calling the base for the rest;
//   - an IDispatch driven by the class's DispatchMap (EnableAutomation, GetIDispatch);
//   - connection points for its events (EnableConnections, AddConnectionPoint; firing is on
//     CConnectionPoint, connpoint.h);
//   - IProvideClassInfo2 on request (EnableClassInfo).
//
// Interfaces that an object implements besides IDispatch are embedded members derived from
// CNestedInterface<I>, whose IUnknown goes to the owning object:
//
//   class CEnumThing : public CAutomationObject {
//       struct XEnum : CNestedInterface<IEnumVARIANT> { using CNestedInterface::CNestedInterface; ... };
//       XEnum m_xEnum{this};
//   protected:
//       void* GetInterface(REFIID iid) override
//       {
//           if (IsEqualGUID(iid, IID_IEnumVARIANT)) return static_cast<IEnumVARIANT*>(&m_xEnum);
//           return CAutomationObject::GetInterface(iid);
//       }
//   };
//
// Objects are created with a reference count of 1 held by the creator (InternalRelease or
// ExternalRelease gives it back). An object embedded in another, or living on the stack, is
// simply never released to zero.

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/dispatchmap.h"
#include "platform/com/interfaces.h"
#include "platform/core/object.h"

class CAutomationObject;
class CConnectionPoint;

// An interface embedded in a CAutomationObject: reference counting and QueryInterface go to the owner.
template <class I>
class CNestedInterface : public I {
public:
    explicit CNestedInterface(CAutomationObject* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    CAutomationObject* owner() const { return m_owner; }

protected:
    ~CNestedInterface() = default;

private:
    CAutomationObject* m_owner;
};

class CAutomationObject : public CObject {
    DECLARE_DYNAMIC(CAutomationObject)
public:
    CAutomationObject();
    ~CAutomationObject() override;
    CAutomationObject(const CAutomationObject&) = delete;
    CAutomationObject& operator=(const CAutomationObject&) = delete;

    // ---- reference counting and interfaces ----
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    HRESULT ExternalQueryInterface(REFIID iid, void** ppv);
    ULONG InternalAddRef() { return ExternalAddRef(); }
    ULONG InternalRelease() { return ExternalRelease(); }
    ULONG RefCount() const { return m_refs.load(); }
    // The identity IUnknown (same pointer for every interface of the object); no reference.
    IUnknown* GetControllingUnknown();
    // Called when the last reference goes; deletes the object.
    virtual void OnFinalRelease();

    // ---- automation ----
    void EnableAutomation() { m_automation = true; }
    bool IsAutomationEnabled() const { return m_automation; }
    // The object's IDispatch (null unless automation is enabled).
    IDispatch* GetIDispatch(bool addRef);
    // The object behind one of our IDispatch pointers, or null for a foreign one.
    static CAutomationObject* FromIDispatch(IDispatch* dispatch);
    // The class's dispatch table; null for a class without automation members.
    virtual const DispatchMap* GetDispatchMap() const { return nullptr; }
    // Type information of the object's IDispatch: the table's dispinterface by default.
    virtual UINT GetTypeInfoCount();
    virtual HRESULT GetDispatchTypeInfo(LCID lcid, ITypeInfo** ppTInfo);
    // The library that describes the object's classes (for GetTypeInfoOfGuid); none by default.
    virtual HRESULT GetTypeLib(LCID lcid, ITypeLib** ppTypeLib);
    HRESULT GetTypeInfoOfGuid(LCID lcid, REFGUID guid, ITypeInfo** ppTypeInfo);

    // For read-only / write-only properties written by hand: raise the standard errors.
    [[noreturn]] static void SetNotSupported();
    [[noreturn]] static void GetNotSupported();

    // IProvideClassInfo2: the object tells its class (a coclass in the library of GetTypeLib)
    // and the default source interface of its events, so that a script engine can bind
    // handlers by name.
    void EnableClassInfo(REFCLSID clsid, REFIID sourceIid = IID_NULL);

    // ---- events ----
    void EnableConnections() { m_connections = true; }
    bool IsConnectionsEnabled() const { return m_connections; }
    // Adds the connection point for an event interface (once per interface); owned by the object.
    CConnectionPoint* AddConnectionPoint(REFIID eventIid);
    CConnectionPoint* FindConnectionPoint(REFIID eventIid) const;
    const std::vector<std::unique_ptr<CConnectionPoint>>& connectionPoints() const { return m_points; }

protected:
    // The interface map: the interface pointer for iid, without a reference, or null.
    // Answers IUnknown, IDispatch and ISupportErrorInfo (automation enabled: the exceptions of
    // Invoke also set the thread's error object), IConnectionPointContainer (connections
    // enabled) and IProvideClassInfo(2) (class information enabled).
    virtual void* GetInterface(REFIID iid);

private:
    struct XUnknown final : IUnknown {
        CAutomationObject* owner;
        HRESULT QueryInterface(REFIID iid, void** ppv) override { return owner->ExternalQueryInterface(iid, ppv); }
        ULONG AddRef() override { return owner->ExternalAddRef(); }
        ULONG Release() override { return owner->ExternalRelease(); }
    };
    struct XDispatch final : CNestedInterface<IDispatch> {
        using CNestedInterface::CNestedInterface;
        HRESULT GetTypeInfoCount(UINT* pctinfo) override;
        HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** pp) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
        HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excep, UINT* argErr) override;
    };
    struct XConnPtContainer final : CNestedInterface<IConnectionPointContainer> {
        using CNestedInterface::CNestedInterface;
        HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override;
        HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override;
    };

    struct XSupportErrorInfo final : CNestedInterface<ISupportErrorInfo> {
        using CNestedInterface::CNestedInterface;
        HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    };
    struct XProvideClassInfo final : CNestedInterface<IProvideClassInfo2> {
        using CNestedInterface::CNestedInterface;
        HRESULT GetClassInfo(ITypeInfo** pp) override;
        HRESULT GetGUID(DWORD kind, GUID* pGUID) override;
    };

    std::atomic<ULONG> m_refs{1};
    bool m_automation = false;
    bool m_connections = false;
    XUnknown m_xUnknown;
    XDispatch m_xDispatch{this};
    XConnPtContainer m_xConnPtContainer{this};
    XProvideClassInfo m_xProvideClassInfo{this};
    XSupportErrorInfo m_xSupportErrorInfo{this};
    bool m_classInfo = false;
    CLSID m_clsid = CLSID_NULL;
    IID m_sourceIid = IID_NULL;
    std::vector<std::unique_ptr<CConnectionPoint>> m_points;
};

template <class I>
HRESULT CNestedInterface<I>::QueryInterface(REFIID iid, void** ppv)
{
    return m_owner->ExternalQueryInterface(iid, ppv);
}
template <class I>
ULONG CNestedInterface<I>::AddRef()
{
    return m_owner->ExternalAddRef();
}
template <class I>
ULONG CNestedInterface<I>::Release()
{
    return m_owner->ExternalRelease();
}
