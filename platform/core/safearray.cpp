/*
 * Creates, indexes, copies, resizes and frees automation arrays. Callers hold a pointer to the
 * descriptor, while the element type and spare capacity sit in a header just in front of it, so
 * only descriptors allocated here may be passed in. Elements live in a second block; reading and
 * writing first turn the indexes into an address, then copy or replace according to the element
 * type. The lock count in the descriptor makes destroying and resizing fail while a caller works
 * on the data pointer.
 */
#include "platform/core/safearray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Arrays beyond this many bytes of elements are refused rather than attempted.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t(1) << 31;

// The element type lives in a small header in front of the descriptor, with the number of
// elements the data block has room for when a resize left spare room (0: exactly the count).
struct Header {
    VARTYPE vt;
    std::uint64_t capacity;
    // Marks where the descriptor begins. Its alignment makes the header size a multiple of the
    // strictest alignment, so the descriptor behind it is aligned too: with 16-byte alignment, vt
    // is at 0, capacity at 8 and pad at 16.
    alignas(std::max_align_t) unsigned char pad[1];
};
constexpr std::size_t kHeaderSize = offsetof(Header, pad);

Header& headerOf(SAFEARRAY* psa)
{
    return *reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(psa) - kHeaderSize);
}
VARTYPE& vartypeOf(SAFEARRAY* psa)
{
    return headerOf(psa).vt;
}

// Zero marks a type that cannot be an element. SafeArrayCreate refuses it, so cbElements is not
// zero in a created array and SafeArrayRedim can divide by it.
ULONG elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// The flags describe the array to callers; the code here decides how to copy and release by the
// type in the header.
USHORT featuresFor(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
    }
}

// Bounds of 3 and 4 give 12, and one empty dimension makes the whole count 0. The count comes from
// the bounds alone and stays the same after the data is destroyed, so pvData has to be checked
// separately.
std::uint64_t countOf(const SAFEARRAY* psa)
{
    std::uint64_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i)
        n *= psa->rgsabound[i].cElements;
    return n;
}

SAFEARRAY* allocateDescriptor(VARTYPE vt, UINT cDims)
{
    // The descriptor type declares one bound, so the space is counted from where the bounds start,
    // with cDims of them. The zeroed block starts with no locks, no data and no spare capacity.
    const std::size_t bytes = kHeaderSize + offsetof(SAFEARRAY, rgsabound) + cDims * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
    if (!block)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kHeaderSize);
    vartypeOf(psa) = vt;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = featuresFor(vt);
    psa->cbElements = elementSize(vt);
    return psa;
}

void freeDescriptor(SAFEARRAY* psa)
{
    // The block starts at the header, so the descriptor pointer itself must not be passed to free.
    std::free(reinterpret_cast<unsigned char*>(psa) - kHeaderSize);
}

// Releases what elements [from, to) own and zeroes them.
void clearElements(SAFEARRAY* psa, std::uint64_t from, std::uint64_t to)
{
    // The range counts elements in storage order, not by index.
    auto* data = static_cast<unsigned char*>(psa->pvData);
    if (!data)
        return;
    const VARTYPE vt = vartypeOf(psa);
    for (std::uint64_t k = from; k < to; ++k) {
        void* element = data + k * psa->cbElements;
        if (vt == VT_BSTR)
            SysFreeString(*static_cast<BSTR*>(element));
        else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (auto* unknown = *static_cast<IUnknown**>(element))
                unknown->Release();
        } else if (vt == VT_VARIANT)
            VariantClear(static_cast<VARIANT*>(element));
    }
    // Zero bytes are a null string, a null object or an empty variant, so clearing the same range
    // again releases nothing twice.
    std::memset(data + from * psa->cbElements, 0, (to - from) * psa->cbElements);
}

// Copies one element from src storage into dst storage (dst zeroed or owned by the caller).
HRESULT copyElement(VARTYPE vt, const void* src, void* dst, ULONG size)
{
    switch (vt) {
    case VT_BSTR: {
        BSTR s = *static_cast<const BSTR*>(src);
        BSTR copy = nullptr;
        if (s) {
            // Copying by byte length keeps zeros inside the string and an odd last byte. A null
            // string stays null.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(dst) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* unknown = *static_cast<IUnknown* const*>(src);
        if (unknown)
            unknown->AddRef();
        *static_cast<IUnknown**>(dst) = unknown;
        return S_OK;
    }
    case VT_VARIANT:
        // The target may be raw caller memory, and VariantCopy first clears what it finds there,
        // so it must be a valid empty variant.
        VariantInit(static_cast<VARIANT*>(dst));
        return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    default: std::memcpy(dst, src, size); return S_OK;
    }
}
} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound)
{
    // The descriptor keeps cDims in 16 bits, so a larger count would be cut.
    if (cDims == 0 || cDims > 0xFFFF || !rgsabound || elementSize(vt) == 0)
        return nullptr;
    std::uint64_t count = 1;
    for (UINT i = 0; i < cDims; ++i) {
        // Checking after each factor also prevents overflow: at most 2^31 bytes times a 32-bit
        // factor stays below 2^63. For VT_R8, 1000 by 1000 takes 8,000,000 bytes and passes; 20000
        // by 20000 takes 3,200,000,000 and is refused.
        count *= rgsabound[i].cElements;
        if (count * elementSize(vt) > kMaxDataBytes)
            return nullptr;
    }
    SAFEARRAY* psa = allocateDescriptor(vt, cDims);
    if (!psa)
        return nullptr;
    // The descriptor keeps the dimensions right to left.
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    // An array without elements still gets room for one, because a null pvData means that the data
    // has been destroyed.
    psa->pvData = std::calloc(count ? count : 1, psa->cbElements);
    if (!psa->pvData) {
        freeDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    // The bound takes the count first and the lower bound second, the reverse of the parameters.
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // Elements must be released before the block that holds their pointers is freed.
    clearElements(psa, 0, countOf(psa));
    std::free(psa->pvData);
    psa->pvData = nullptr;
    headerOf(psa).capacity = 0;
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A locked array fails here with its data and descriptor untouched, so the caller can unlock
    // it and try again.
    const HRESULT hr = SafeArrayDestroyData(psa);
    if (FAILED(hr))
        return hr;
    freeDescriptor(psa);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = vartypeOf(psa);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    // Dimension n is stored at cDims - n: of three dimensions, the first is at 2 and the third at
    // 0.
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 and 5 elements give 5. An empty dimension gives
    // one less than its lower bound.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData)
{
    if (!psa || !rgIndices || !ppvData)
        return E_INVALIDARG;
    if (!psa->pvData)
        return E_UNEXPECTED;
    // The first index varies fastest.
    std::uint64_t offset = 0;
    std::uint64_t stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        // Subtracting in 64 bits keeps a large index minus a negative lower bound from
        // overflowing.
        const std::int64_t i = static_cast<std::int64_t>(rgIndices[d]) - b.lLbound;
        if (i < 0 || i >= static_cast<std::int64_t>(b.cElements))
            return DISP_E_BADINDEX;
        // With dimensions 1..3 and 0..1, the indexes (2, 1) give 1 * 1 + 1 * 3 = element 4.
        offset += static_cast<std::uint64_t>(i) * stride;
        stride *= b.cElements;
    }
    *ppvData = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // Without this check the unsigned count would wrap to a huge value and the array would stay
    // locked.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    // The lock comes before the pointer is handed out, as resizing could move the block. Each
    // successful call needs one SafeArrayUnaccessData.
    const HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
        return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    // The buffer must have room for cbElements bytes. What it held before is overwritten without
    // being released, and the caller owns the copy.
    if (!pv)
        return E_INVALIDARG;
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr))
        return hr;
    return copyElement(vartypeOf(psa), element, pv, psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv)
{
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr))
        return hr;
    const VARTYPE vt = vartypeOf(psa);
    switch (vt) {
    case VT_BSTR: {
        // The value itself is passed for strings and objects, not a pointer to it.
        BSTR source = static_cast<BSTR>(const_cast<void*>(pv));
        // The copy is made before the old string is freed, so a failed allocation leaves the
        // element unchanged and an element can be given its own string.
        BSTR copy = nullptr;
        if (source) {
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        auto* unknown = static_cast<IUnknown*>(const_cast<void*>(pv));
        // AddRef comes before the old reference is released; otherwise storing the object already
        // held could destroy it. Null empties the element.
        if (unknown)
            unknown->AddRef();
        if (auto* old = *static_cast<IUnknown**>(element))
            old->Release();
        *static_cast<IUnknown**>(element) = unknown;
        return S_OK;
    }
    case VT_VARIANT:
        if (!pv)
            return E_INVALIDARG;
        // VariantCopy releases the old value itself.
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(pv));
    default:
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(element, pv, psa->cbElements);
        return S_OK;
    }
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    const VARTYPE vt = vartypeOf(psa);
    SAFEARRAY* copy = allocateDescriptor(vt, psa->cDims);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    const std::uint64_t count = countOf(psa);
    // The copy gets exactly count elements and no spare room, whatever the source has.
    copy->pvData = std::calloc(count ? count : 1, copy->cbElements);
    if (!copy->pvData) {
        freeDescriptor(copy);
        return E_OUTOFMEMORY;
    }
    if (psa->pvData) {
        for (std::uint64_t k = 0; k < count; ++k) {
            const HRESULT hr =
                copyElement(vt, static_cast<unsigned char*>(psa->pvData) + k * psa->cbElements,
                            static_cast<unsigned char*>(copy->pvData) + k * copy->cbElements, copy->cbElements);
            if (FAILED(hr)) {
                // The elements not reached yet are still zero, so a half-filled copy can be
                // destroyed as usual.
                SafeArrayDestroy(copy);
                return hr;
            }
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew)
{
    if (!psa || !psaboundNew)
        return E_INVALIDARG;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // The last dimension is the slowest-varying one, so its elements form one block.
    const std::uint64_t oldCount = countOf(psa);
    // Elements per step of the last dimension, which is stored at 0. An array of 3 by 4 has 3, so
    // resizing the last dimension to 5 gives 15 elements.
    std::uint64_t innerCount = 1;
    for (USHORT i = 1; i < psa->cDims; ++i)
        innerCount *= psa->rgsabound[i].cElements;
    const std::uint64_t newCount = innerCount * psaboundNew->cElements;
    if (newCount * psa->cbElements > kMaxDataBytes)
        return E_OUTOFMEMORY;
    if (newCount < oldCount)
        clearElements(psa, newCount, oldCount); // the spare room stays zeroed
    // Growing leaves room for half as much again, so that an array grown one element at a time
    // is copied a logarithmic number of times.
    Header& header = headerOf(psa);
    const std::uint64_t room = std::max(header.capacity, oldCount);
    if (newCount > room || !psa->pvData) {
        const std::uint64_t limit = kMaxDataBytes / psa->cbElements;
        // Growing 10 elements to 11 reserves 15, so the steps up to 15 need no new block; 16 then
        // reserves 22. The limit cuts only the spare room, since newCount was checked above.
        const std::uint64_t capacity = std::max(newCount, std::min(room + room / 2, limit));
        void* data = std::realloc(psa->pvData, (capacity ? capacity : 1) * psa->cbElements);
        if (!data)
            return E_OUTOFMEMORY;
        psa->pvData = data;
        const std::uint64_t kept = psa->pvData ? std::min(oldCount, newCount) : 0;
        std::memset(static_cast<unsigned char*>(data) + kept * psa->cbElements, 0, (capacity - kept) * psa->cbElements);
        header.capacity = capacity;
    }
    // Changed last, so that a failed reallocation leaves bounds that still match the old block.
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}

ULONG SafeArrayElementCount(SAFEARRAY* psa)
{
    // The byte limit on creating and resizing keeps the count within 32 bits.
    return psa ? static_cast<ULONG>(countOf(psa)) : 0;
}
