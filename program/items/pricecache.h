#pragma once
// Price kinds and price lists: the script objects PriceKind and PriceList, and the two
// program-wide caches that hold them. Each cache reads its whole table on first use and keeps the
// objects until it is released (a book closes, a dialog or a collection changed the table); a
// script that still holds an object keeps it, with its last values, after a release.

#include "platform/ui/cmdtarget.h"

#include <QHash>
#include <QString>
#include <vector>

class CPriceKind : public CCmdTarget {
public:
    enum : long { Modified = 2 };

    CPriceKind();
    const DispatchMap* GetDispatchMap() const override;

    long m_id = 0;
    QString m_name, m_memo, m_tag;
    long m_curId = 1;
    long m_unitId = 0;
    long m_flags = 0;

    // Members.
    QString GetName() { return m_name; }
    void SetName(const QString& v) { setText(m_name, v); }
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v) { setText(m_memo, v); }
    QString GetTag() { return m_tag; }
    void SetTag(const QString& v) { setText(m_tag, v); }
    LONG GetCurID() { return m_curId; }
    LONG GetID() { return m_id; }
    LONG GetUnitID() { return m_unitId; }
    void SetUnitID(LONG id);
    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool on);
    QString GetTypeName() { return QStringLiteral("PriceKind"); }
    bool Save();
    COleCurrency GetEntPrice(LONG entity, const COleVariant& date, const COleVariant& list);
    bool SetEntPrice(LONG entity, COleDateTime date, COleCurrency price, const COleVariant& list);
    bool DelEntPrice(LONG entity, COleDateTime date, const COleVariant& list);
    COleCurrency GetEntPrice2(LONG entity, const COleVariant& date, const COleVariant& list, VARIANT* cancel);

private:
    void setText(QString& field, const QString& value);
    COleCurrency queryPrice(LONG entity, const COleVariant& date, const COleVariant& list, VARIANT* extra);
};

class CPriceList : public CCmdTarget {
public:
    enum : long { Modified = 2, Default = 4 };

    CPriceList();
    const DispatchMap* GetDispatchMap() const override;

    long m_id = 0;
    QString m_name, m_memo;
    long m_flags = 0;

    // "*" before the name of the default list.
    QString GetDisplayName() const;

    // Members.
    QString GetName() { return m_name; }
    void SetName(const QString& v) { setText(m_name, v); }
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v) { setText(m_memo, v); }
    QString GetTypeName() { return QStringLiteral("PriceList"); }
    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool on);
    LONG GetID() { return m_id; }
    IDispatch* GetPriceKinds();
    bool Save();
    bool AddPriceKind(LONG kindId);
    bool RemovePriceKind(LONG kindId);
    bool AddRights(const QString& user, LONG rights);

private:
    void setText(QString& field, const QString& value);
};

// A cache of objects by id that keeps the order in which the table came (the "cache order" of
// the look-ups by name). It owns one reference of each object.
template <class T>
class CPriceObjectCache {
public:
    ~CPriceObjectCache() { ReleaseAll(); }
    T* Lookup(long id) const { return m_byId.value(id, nullptr); }
    void Add(T* object)
    {
        if (T* old = m_byId.value(object->m_id, nullptr)) {
            std::erase(m_order, old);
            old->ExternalRelease();
        }
        m_byId.insert(object->m_id, object);
        m_order.push_back(object);
    }
    const std::vector<T*>& Objects() const { return m_order; }
    void ReleaseAll()
    {
        std::vector<T*> objects;
        objects.swap(m_order);
        m_byId.clear();
        m_loaded = false;
        for (T* object : objects)
            object->ExternalRelease();
    }
    bool m_loaded = false;

private:
    QHash<long, T*> m_byId;
    std::vector<T*> m_order;
};

class CPKindHash : public CPriceObjectCache<CPriceKind> {
public:
    void Load();
};

class CPriceHash : public CPriceObjectCache<CPriceList> {
public:
    void Load();
    void ReleaseAll()
    {
        CPriceObjectCache::ReleaseAll();
        m_defaultId = 0;
    }
    long m_defaultId = 0;
};

CPKindHash& extPriceKinds();
CPriceHash& extPriceLists();

CPriceKind* GetPriceKind(long id);
bool LookupPriceKind(long id, CPriceKind*& kind);
QString GetPriceKindName(long id);
IDispatch* GetPriceKindDispatch(long id);
long FindPriceKindByName(const QString& text);
void CollectPriceKindIds(std::vector<LONG>& ids);
IDispatch* CreatePriceKindsCollection();

CPriceList* GetPriceList(long id);
CPriceList* GetOrCreatePriceList(long id);
QString GetPriceListName(long id);
long FindPriceListByName(const QString& text);
void CollectPriceListIds(std::vector<LONG>& ids);
IDispatch* CreatePriceListsCollection();
void SetDefaultPriceList(long id);
// The default list's id after the cache is loaded; 0 when none.
long GetDefaultPriceListId();
