#pragma once
// The collections of price lists and price kinds that scripts receive: ordered lists of ids whose
// items are the cached objects themselves. PriceLists holds every list the user may see and
// fills itself on first use; PriceKinds holds what its maker gave it (all kinds, or the kinds of
// one list in the list's order). Both create, search and describe their items for combo boxes;
// the kinds also delete and sort.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CEnumPriceLists : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumPriceLists; }
};

class CEnumPriceKinds : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumPriceKinds; }
};

class CPriceLists : public CCmdTarget {
public:
    CPriceLists();
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    LONG GetCount();
    QString GetTypeName() { return QStringLiteral("PriceLists"); }
    IDispatch* Create(const QString& name, const COleVariant& flags);
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);
    IDispatch* GetItem(LONG index);
    QString GetComboString2();

private:
    void load();
    std::vector<LONG> m_ids;
    bool m_loaded = false;
};

class CPriceKinds : public CCmdTarget {
public:
    explicit CPriceKinds(std::vector<LONG> ids);
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();
    const std::vector<LONG>& Ids() const { return m_ids; }

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    QString GetTypeName() { return QStringLiteral("PriceKinds"); }
    IDispatch* GetApplication();
    IDispatch* Create(LONG currency, const QString& name);
    bool Remove(LONG index);
    bool RemoveID(LONG id);
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);
    void Sort(SHORT field, const COleVariant& flags);
    IDispatch* GetItem(LONG index);
    QString GetComboString2();
    LONG Browse(const COleVariant& id, const COleVariant& caption);
    void DelEntPrice(LONG entity, COleDateTime date, const COleVariant& list) {}

private:
    std::vector<LONG> m_ids;
    SHORT m_sortField = 0;
    LONG m_sortFlags = 0;
};
