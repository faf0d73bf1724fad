#include "base/automation/enumlongarray.h"

CEnumLongArray::CEnumLongArray()
{
    EnableAutomation();
}

CEnumLongArray::~CEnumLongArray() = default;

IEnumVARIANT* CEnumLongArray::GetEnumVARIANT(bool addRef)
{
    if (addRef) ExternalAddRef();
    return &m_xEnumVARIANT;
}

void* CEnumLongArray::GetInterface(REFIID iid)
{
    if (IsEqualGUID(iid, IID_IEnumVARIANT)) return static_cast<IEnumVARIANT*>(&m_xEnumVARIANT);
    return CAutomationObject::GetInterface(iid);
}

HRESULT CEnumLongArray::XEnumVARIANT::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched)
{
    if (!rgVar) return E_POINTER;
    CEnumLongArray* e = self();
    for (ULONG i = 0; i < celt; ++i) VariantInit(&rgVar[i]);
    ULONG fetched = 0;
    while (fetched < celt && e->m_position < e->m_ids.size()) {
        VARIANT& v = rgVar[fetched++];
        v.vt = VT_DISPATCH;
        v.pdispVal = e->GetElementDispatch(e->m_ids[e->m_position++]);
    }
    if (pCeltFetched) *pCeltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT CEnumLongArray::XEnumVARIANT::Skip(ULONG celt)
{
    CEnumLongArray* e = self();
    // The position is public (collections set it up); one past the end is the end.
    const size_t left = e->m_position < e->m_ids.size() ? e->m_ids.size() - e->m_position : 0;
    if (celt > left) {
        e->m_position = e->m_ids.size();
        return S_FALSE;
    }
    e->m_position += celt;
    return S_OK;
}

HRESULT CEnumLongArray::XEnumVARIANT::Reset()
{
    self()->m_position = 0;
    return S_OK;
}

HRESULT CEnumLongArray::XEnumVARIANT::Clone(IEnumVARIANT** ppEnum)
{
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CEnumLongArray* clone = self()->NewEnumerator();
    if (!clone) return E_OUTOFMEMORY;
    clone->m_ids = self()->m_ids;
    clone->m_position = self()->m_position;
    *ppEnum = clone->GetEnumVARIANT(false);   // the new object's own reference
    return S_OK;
}
