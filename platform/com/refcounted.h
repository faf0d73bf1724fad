#pragma once
// CRefCounted<I...>: a standalone object (not a CAutomationObject) that implements one or more
// interfaces with a single reference count. It is created with one reference; the last Release
// deletes it. The derived class says which interfaces it answers:
//
//   class CErrorInfo final : public CRefCounted<IErrorInfo, ICreateErrorInfo> {
//       void* findInterface(REFIID iid) override { ... static_cast<IErrorInfo*>(this) ... }
//   };

#include <atomic>

#include "platform/core/unknown.h"

template <class... I>
class CRefCounted : public I... {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = findInterface(iid);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;
    // The interface pointer for iid (IUnknown included), without a reference; null when not
    // answered.
    virtual void* findInterface(REFIID iid) = 0;

private:
    std::atomic<ULONG> m_refs{1};
};
