/*
 * Builds COM enumerators over a list that stays fixed after creation. One template holds the
 * cursor logic, and a small policy struct per element type says how a slot is emptied and how an
 * item is handed out. The factory functions move or copy the caller's items into a shared const
 * list, which the enumerator and its clones read through separate positions. Because the list is
 * never modified, clones need no coordination over it.
 */
#include "platform/com/enumerators.h"

#include <atomic>
#include <memory>

#include "platform/com/comptr.h"
#include "platform/com/refcounted.h"

namespace {

// Policies: how a stored item is handed to the caller and kept alive.
struct VariantItems {
    using Stored = COleVariant;
    using Out = VARIANT;
    static void init(Out* o) { VariantInit(o); }
    static void give(Out* o, const Stored& s) { VariantCopy(o, &s); }
};
struct ConnectionItems {
    struct Stored {
        ComPtr<IUnknown> unk;
        DWORD cookie;
    };
    using Out = CONNECTDATA;
    static void init(Out* o) { *o = CONNECTDATA{nullptr, 0}; }
    // The receiver gets its own reference to the sink and must release it; a null sink is passed
    // on as null with its cookie.
    static void give(Out* o, const Stored& s)
    {
        o->pUnk = s.unk.get();
        if (o->pUnk)
            o->pUnk->AddRef();
        o->dwCookie = s.cookie;
    }
};
struct PointItems {
    using Stored = ComPtr<IConnectionPoint>;
    using Out = IConnectionPoint*;
    static void init(Out* o) { *o = nullptr; }
    static void give(Out* o, const Stored& s) { s.copyTo(o); }
};

template <class I, class P>
class CEnumOnList final : public CRefCounted<I> {
public:
    using List = std::vector<typename P::Stored>;
    explicit CEnumOnList(std::shared_ptr<const List> items, size_t pos = 0) : m_items(std::move(items)), m_pos(pos) {}

    // With 5 items and the position at 3, Next(4) hands out 2, sets the position to 5 and answers
    // S_FALSE. Asking for 0 items answers S_OK, but a null array is refused even then.
    HRESULT Next(ULONG celt, typename P::Out* out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        // Overwrites the slots without releasing what they held, so the caller must pass slots
        // that own nothing. Doing this before the copying leaves the tail empty on a short read.
        for (ULONG i = 0; i < celt; ++i)
            P::init(&out[i]);
        ULONG n = 0;
        while (n < celt && m_pos < m_items->size())
            P::give(&out[n++], (*m_items)[m_pos++]);
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        // m_pos never exceeds the list size, so this cannot wrap; comparing with the remainder
        // also avoids overflow in m_pos + celt.
        size_t left = m_items->size() - m_pos;
        if (celt > left) {
            m_pos = m_items->size();
            return S_FALSE;
        }
        m_pos += celt;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(I** pp) override
    {
        if (!pp)
            return E_POINTER;
        *pp = new CEnumOnList(m_items, m_pos);
        return S_OK;
    }

private:
    void* findInterface(REFIID iid) override
    {
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iidOf()) ? static_cast<I*>(this) : nullptr;
    }
    static const IID& iidOf();
    std::shared_ptr<const List> m_items;
    size_t m_pos;
};

// A new interface and policy pair needs its own specialization, placed before the factory that
// first instantiates the class.
template <>
const IID& CEnumOnList<IEnumVARIANT, VariantItems>::iidOf()
{
    return IID_IEnumVARIANT;
}
template <>
const IID& CEnumOnList<IEnumConnections, ConnectionItems>::iidOf()
{
    return IID_IEnumConnections;
}
template <>
const IID& CEnumOnList<IEnumConnectionPoints, PointItems>::iidOf()
{
    return IID_IEnumConnectionPoints;
}

} // namespace

IEnumVARIANT* CreateVariantEnumerator(std::vector<COleVariant> items)
{
    auto list = std::make_shared<const std::vector<COleVariant>>(std::move(items));
    return new CEnumOnList<IEnumVARIANT, VariantItems>(list);
}

IEnumConnections* CreateConnectionsEnumerator(const std::vector<CONNECTDATA>& items)
{
    auto list = std::make_shared<std::vector<ConnectionItems::Stored>>();
    // Moves each raw pointer into a ComPtr, so the list no longer depends on the caller's vector.
    for (const CONNECTDATA& cd : items)
        list->push_back({ComPtr<IUnknown>(cd.pUnk), cd.dwCookie});
    return new CEnumOnList<IEnumConnections, ConnectionItems>(std::move(list));
}

IEnumConnectionPoints* CreateConnectionPointsEnumerator(const std::vector<IConnectionPoint*>& items)
{
    auto list = std::make_shared<std::vector<ComPtr<IConnectionPoint>>>();
    for (IConnectionPoint* p : items)
        list->emplace_back(p);
    return new CEnumOnList<IEnumConnectionPoints, PointItems>(std::move(list));
}
