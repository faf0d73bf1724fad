#include "base/automation/enumlongarray.h"

#include <new>

#include "platform/com/errorinfo.h"
#include "platform/core/oleexception.h"

CEnumLongArray::CEnumLongArray()
{
    EnableAutomation();
}

CEnumLongArray::~CEnumLongArray() = default;

IEnumVARIANT* CEnumLongArray::GetEnumVARIANT(bool addRef)
{
    if (addRef)
        ExternalAddRef();
    return &m_xEnumVARIANT;
}

void* CEnumLongArray::GetInterface(REFIID iid)
{
    if (IsEqualGUID(iid, IID_IEnumVARIANT))
        return static_cast<IEnumVARIANT*>(&m_xEnumVARIANT);
    return CAutomationObject::GetInterface(iid);
}

namespace {

HRESULT failure(const std::exception& ex)
{
    if (const auto* d = dynamic_cast<const COleDispatchException*>(&ex)) {
        SetErrorInfoText(d->m_strSource.isEmpty() ? AutomationSourceName() : d->m_strSource, d->m_strDescription,
                         IID_IEnumVARIANT);
        return d->m_scode ? d->m_scode : E_FAIL;
    }
    if (const auto* o = dynamic_cast<const COleException*>(&ex))
        return o->m_sc;
    if (dynamic_cast<const std::bad_alloc*>(&ex))
        return E_OUTOFMEMORY;
    SetErrorInfoText(AutomationSourceName(), QString::fromUtf8(ex.what()), IID_IEnumVARIANT);
    return E_FAIL;
}

} // namespace

HRESULT CEnumLongArray::XEnumVARIANT::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched)
{
    if (!rgVar)
        return E_POINTER;
    CEnumLongArray* e = self();
    for (ULONG i = 0; i < celt; ++i)
        VariantInit(&rgVar[i]);
    const size_t start = e->m_position;
    ULONG fetched = 0;
    try {
        while (fetched < celt && e->m_position < e->m_ids.size()) {
            IDispatch* element = e->GetElementDispatch(e->m_ids[e->m_position]);
            VARIANT& v = rgVar[fetched++];
            v.vt = VT_DISPATCH;
            v.pdispVal = element;
            ++e->m_position;
        }
    } catch (const std::exception& ex) {
        // An element that cannot be made (its record unreadable, say) fails the call instead of
        // throwing through the interface; nothing of the call stays with the caller, and the
        // text goes to the thread's error object for the script's error message.
        for (ULONG i = 0; i < fetched; ++i)
            VariantClear(&rgVar[i]);
        e->m_position = start;
        if (pCeltFetched)
            *pCeltFetched = 0;
        return failure(ex);
    }
    if (pCeltFetched)
        *pCeltFetched = fetched;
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
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    CEnumLongArray* clone = self()->NewEnumerator();
    if (!clone)
        return E_OUTOFMEMORY;
    clone->m_ids = self()->m_ids;
    clone->m_position = self()->m_position;
    *ppEnum = clone->GetEnumVARIANT(false); // the new object's own reference
    return S_OK;
}
