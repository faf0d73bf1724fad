#pragma once
// The one class factory of a test library (the add-ins, the control): a static object that makes
// a new instance of its class with `create` and answers QueryInterface on it.

#include "platform/com/interfaces.h"

class TestClassFactory final : public IClassFactory {
public:
    using Create = HRESULT (*)(REFIID riid, void** ppv);
    explicit TestClassFactory(Create create) : m_create(create) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; } // one static factory
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    Create m_create;
};
