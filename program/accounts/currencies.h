#pragma once
// The currencies collection that scripts receive from the work area: the ids of the cached
// currencies in the cache's order; its items and its enumerator give copies of the cached
// records, and it creates, searches and sorts currencies.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CEnumCurrencies : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumCurrencies; }
};

class CCurrencies : public CCmdTarget {
public:
    explicit CCurrencies(std::vector<LONG> ids);

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();
    const std::vector<LONG>& Ids() const { return m_ids; }

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    IDispatch* GetParent();
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("Currencies"); }
    IDispatch* Create(const QString& shortName);
    void Sort(SHORT field, const COleVariant& flags);
    IDispatch* GetItem(LONG index);
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);

private:
    std::vector<LONG> m_ids;
    SHORT m_sortField = 0;
    LONG m_sortFlags = 0;
};

// The search of the collections' Find: the text, upper-cased, against the field, upper-cased;
// like 1 a prefix, 2 the whole field, anything else a part of it.
QString CollectionSearchText(const COleVariant& value);
bool CollectionFieldMatches(const QString& field, const QString& upperText, long like);
