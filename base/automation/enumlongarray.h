#pragma once
// CEnumLongArray: the enumerator behind `_NewEnum` of the collections. It walks an array of element
// ids and hands out the automation object of each; every collection's enumerator derives from it
// and says how an id becomes an object and how to make a new, empty enumerator of its own class.
//
//   IUnknown* CAccounts::NewEnum()
//   {
//       auto* e = new CEnumAccounts;           // one reference, handed to the caller below
//       e->m_ids = m_ids;
//       return e->GetEnumVARIANT(false);
//   }

#include <vector>

#include "platform/com/automationobject.h"

class CEnumLongArray : public CAutomationObject {
public:
    CEnumLongArray();
    ~CEnumLongArray() override;

    // The element's object with one reference for the caller; null when there is none.
    virtual IDispatch* GetElementDispatch(LONG id) = 0;
    // A new, empty enumerator of the same class (reference count 1), or null.
    virtual CEnumLongArray* NewEnumerator() = 0;

    // The enumerator interface of this object (with a reference added when asked).
    IEnumVARIANT* GetEnumVARIANT(bool addRef);

    std::vector<LONG> m_ids; // filled by the collection that creates the enumerator
    size_t m_position = 0; // index of the next id to hand out

protected:
    void* GetInterface(REFIID iid) override;

private:
    struct XEnumVARIANT final : CNestedInterface<IEnumVARIANT> {
        using CNestedInterface::CNestedInterface;
        HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
        HRESULT Skip(ULONG celt) override;
        HRESULT Reset() override;
        HRESULT Clone(IEnumVARIANT** ppEnum) override;
        CEnumLongArray* self() const { return static_cast<CEnumLongArray*>(owner()); }
    };
    XEnumVARIANT m_xEnumVARIANT{this};
};
