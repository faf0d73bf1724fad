#pragma once
// The kinds of exchange rate (an official rate, a bank's rate ...): the script object of one
// kind, the process-wide cache of every kind of the open book with the id of the default kind,
// and the collection that the work area hands to scripts. Unlike currencies, scripts hold the
// cached objects themselves.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

#include <vector>

class CRateKind : public CCmdTarget {
public:
    CRateKind();
    const DispatchMap* GetDispatchMap() const override;

    long m_id = 0;
    QString m_name;
    QString m_memo;
    bool m_default = false;
    bool m_modified = false;

    QString GetName() { return m_name; }
    void SetName(const QString& text);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& text);
    bool GetModified() { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    bool GetDefault() { return m_default; }
    void SetDefault(bool on);
    LONG GetID() { return m_id; }
    bool Save();
};

class CRateKindHash {
public:
    static void Load();
    // The cached object with a reference for the caller; null when the book has no such kind.
    static IDispatch* GetRateKind(long id);
    static CRateKind* Lookup(long id);
    static void CollectIDs(std::vector<LONG>& ids);
    // Default reads true for the given kind only.
    static void SetDefault(long id);
    static void RemoveAll();
    // Empties the cache and forgets the default kind: the book closes.
    static void ReleaseAll();
    // The kind marked default by the last load or save (loaded first) of the open book; 0 when
    // none was.
    static long DefaultID();
    // Adds the kind to a loaded cache (a kind the program has just made).
    static void Add(long id, const QString& name, const QString& memo, bool isDefault);
};

class CEnumRateKinds : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override { return CRateKindHash::GetRateKind(id); }
    CEnumLongArray* NewEnumerator() override { return new CEnumRateKinds; }
};

class CRateKinds : public CCmdTarget {
public:
    // A collection of every cached kind, with one reference for the caller.
    static IDispatch* Create();

    explicit CRateKinds(std::vector<LONG> ids);
    const DispatchMap* GetDispatchMap() const override;

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("RateKinds"); }
    IDispatch* CreateKind(const QString& name);
    IDispatch* GetItem(LONG index);

private:
    std::vector<LONG> m_ids;
};
