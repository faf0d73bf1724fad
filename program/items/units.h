#pragma once
// Units of measure: the program-wide cache that reads the book's units once and keeps them by id,
// the unit object that scripts receive (always a copy of the cached one; its Save writes the book
// and refreshes the cache), and the Units collection of the work area.

#include "base/automation/enumlongarray.h"
#include "data/reference/units.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CUnitImpl : public CCmdTarget {
public:
    CUnitImpl();

    long m_id = 0;
    QString m_name;
    QString m_shortName;
    QString m_memo;
    QString m_tag;
    ::GUID m_guid = GUID_NULL;
    bool m_modified = false;

    // Copies ID, the texts and the GUID; Modified is left alone.
    void SetFromInfo(const UNIT_INFO& info);
    // Writes the unit when it is modified (each text cut to its field first) and refreshes the
    // cached unit of its id; false when the book refused it.
    bool SaveToDB();

    const DispatchMap* GetDispatchMap() const override;

    // Automation members.
    LONG GetID() { return m_id; }
    IDispatch* GetParent();
    QString GetShortName() { return m_shortName; }
    void SetShortName(const QString& value);
    bool GetModified() { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    QString GetName() { return m_name; }
    void SetName(const QString& value);
    QString GetTypeName() { return QStringLiteral("Unit"); }
    IDispatch* GetApplication();
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& value);
    QString GetTag() { return m_tag; }
    void SetTag(const QString& value);
    QString GetGUID();
    void Save();
};

// The cache. It reads the whole table on first use and again after a reset.
void LoadAllUnits();
bool LookupUnit(long id, CUnitImpl*& unit);
// Null for id 0 (nothing is read); otherwise the cached unit after loading.
CUnitImpl* FindUnit(long id);
// The first cached unit whose short name begins with the text, case ignored; 0 when none.
long FindUnitIdByName(const QString& text);
// An empty text is unit 0; a text that begins no short name gives false and leaves `id` alone.
bool ParseUnitName(long& id, const QString& text);
// A new copy of the unit for a script (one reference); null for null.
IDispatch* CloneUnitDispatch(CUnitImpl* unit);
// Every cached unit's id, in the cache's order.
void CollectUnitIds(std::vector<LONG>& ids);
void AddUnitToCache(long id, const ::GUID& guid, const QString& shortName);
// Releases the cached unit of the id, if any.
void DropCachedUnit(long id);
// Empties the cache; the next use reads the book again.
void ReleaseAllUnits();
// The short name of a unit, empty for 0 or an unknown id.
QString UnitShortName(long id);

class CEnumUnits : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumUnits; }
};

// The work area's Units: the ids of the units, each handed out as a copy of the cached unit.
class CUnits : public CCmdTarget {
public:
    CUnits();
    std::vector<LONG> m_ids;

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    bool GetIsEmpty() { return m_ids.empty(); }
    QString GetTypeName() { return QStringLiteral("Units"); }
    IDispatch* GetApplication();
    IDispatch* GetParent();
    IDispatch* Create(const QString& shortName);
    void RemoveID(LONG id);
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);
    IDispatch* CreateGUID(const QString& shortName, const QString& guid);
    IDispatch* Item(LONG index);

private:
    IDispatch* create(const QString& shortName, const ::GUID& guid);
};

// A new Units collection of every cached unit (one reference).
CUnits* CreateUnitsCollection();
