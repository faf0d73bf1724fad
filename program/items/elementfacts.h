#pragma once
// Facts as scripts see them: Facts, the dated attributes of one element as of one date, and
// Fact, one of them with the value that holds on that date and its history. A change is written
// at once, dated the collection's date.

#include "data/session/conventions.h"
#include "data/values/facts.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CFacts;

class CFact : public CCmdTarget {
public:
    CFact();
    const DispatchMap* GetDispatchMap() const override;

    long m_id = 0;
    short m_type = 1;
    QString m_name;
    QString m_captions;
    COleVariant m_value = COleVariant::Null();
    COleDateTime m_valueDate = FACT_INFO::nullDate();
    long m_refKind = 0;
    long m_refId = 0;
    CFacts* m_collection = nullptr; // the owner; cleared when the owner lets it go

    void SetFromRow(const FACT_INFO& row);
    QString GetValueText() const;

    // Members.
    QString GetName() { return m_name; }
    LONG GetID() { return m_id; }
    SHORT GetType() { return m_type; }
    COleVariant GetValue() { return m_value; }
    void SetValue(const COleVariant& value) { writeValue(value); }
    COleVariant GetValue2();
    void SetValue2(const COleVariant& value) { writeValue(value); }
    IDispatch* GetParent();
    bool GetIsNull() { return m_value.vt == VT_NULL; }
    QString GetTypeName() { return QStringLiteral("Fact"); }
    COleDateTime GetActualDate() { return m_valueDate; }
    SHORT GetRefKind() { return SHORT(m_refKind); }
    LONG GetRefID() { return m_refId; }
    QString GetValueString() { return GetValueText(); }
    void Clear();
    void BrowseHistory();
    COleVariant GetHistory();

private:
    void writeValue(const COleVariant& value);
};

class CFacts : public CCmdTarget {
public:
    CFacts();
    CFacts(const FullElementType& key, const COleDateTime& date, CCmdTarget* parent);
    ~CFacts() override;
    const DispatchMap* GetDispatchMap() const override;

    std::vector<CFact*> m_facts;
    CCmdTarget* m_parent = nullptr;
    FullElementType m_key{ElementType(-1), 0, 0};
    COleDateTime m_date;
    bool m_loaded = false;

    void Load();
    CFact* FindByName(const QString& name);
    QString GetFactString(const QString& name);
    COleVariant GetFactValue(const QString& name);
    CFact* AddFact();
    void ReleaseAll();
    // The right a change of these facts needs; false has shown the refusal.
    bool MayChange() const;

    // Members.
    LONG GetCount();
    bool GetIsEmpty() { return GetCount() == 0; }
    IDispatch* GetParent();
    QString GetTypeName() { return QStringLiteral("Facts"); }
    bool Exists(const QString& name) { return FindByName(name) != nullptr; }
    void Refresh() { ReleaseAll(); }
    IDispatch* Create(SHORT type, const QString& name);
    IDispatch* CreateRef(const QString& name, LONG kind, const COleVariant& root);
    IDispatch* GetItem(const COleVariant& index);

private:
    IDispatch* define(short type, const QString& name, long refKind, long refId);
};

// Two dates of facts are the same when both are valid and equal, or both null.
bool SameFactDate(const COleDateTime& a, const COleDateTime& b);
// The date a Facts property asks for: the argument, or today without its time when left out.
COleDateTime FactsDateArgument(const COleVariant& date);

// Makes the carrier of these facts drop its collection, so that the next Facts reads anew.
void ReleaseCachedFacts(const FullElementType& key);
