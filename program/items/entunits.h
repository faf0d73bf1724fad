#pragma once
// The further units of an entity: each with the number of base units (Num) that a number of it
// (Denom) equals. The collection reads an entity's units on first use and keeps them current
// through its own members.

#include "data/reference/units.h"
#include "platform/core/currency.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CEntUnit : public CCmdTarget {
public:
    CEntUnit();

    long m_id = 0;
    long m_entId = 0; // the entity (or group) whose list holds the entry
    long m_order = 0;
    long m_unitId = 0;
    COleCurrency m_num, m_denom; // 1 each in a new entry
    bool m_modified = false;

    void SetFromInfo(const ENT_UNIT_INFO& info);
    // False without an id; true without writing when nothing changed. Modified stays as it is.
    bool Save();
    // Writes the stored entry with these values, which it takes on success; on failure (reported)
    // it stays as it was.
    bool Rewrite(long unitId, const COleCurrency& num, const COleCurrency& denom);

    const DispatchMap* GetDispatchMap() const override;

    LONG GetUnitID() { return m_unitId; }
    void SetUnitID(LONG v);
    bool GetModified() { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    COleCurrency GetNum() { return m_num; }
    void SetNum(const COleCurrency& v);
    COleCurrency GetDenom() { return m_denom; }
    void SetDenom(const COleCurrency& v);
    QString GetUnitName();
    QString GetUnitShortName();
};

class CEntUnits : public CCmdTarget {
public:
    explicit CEntUnits(long entityId);
    ~CEntUnits() override;

    long m_entId;

    // Releases the entries; the next use reads them again.
    void RemoveAll();
    CEntUnit* FindByUnitID(long unitId);
    CEntUnit* FindByID(long id);
    // Whether an entry other than the record `id` has the unit.
    bool HasOtherWithUnit(long id, long unitId);
    // Deletes the entry in the book and takes it out; false when the book refused.
    bool RemoveByID(long id);
    // The first entry whose unit's short name contains the text, case ignored; an empty text is
    // unit 0. No match shows 28051 and gives false with `unitId` untouched.
    bool FindUnitLike(const QString& text, long& unitId);
    // The entries in the book's order, read on first use.
    const std::vector<CEntUnit*>& Entries() { return entries(); }
    // Lets the user pick one of the units; true and the unit after OK.
    bool SelectUnit(long& unitId);

    const DispatchMap* GetDispatchMap() const override;

    LONG GetCount();
    LONG Browse(const COleVariant& id);
    IDispatch* Create(LONG unitId, const COleCurrency& num, const COleCurrency& denom);
    bool Remove(LONG index);
    bool RemoveID(LONG unitId);
    IDispatch* Item(LONG index);
    IDispatch* ItemID(LONG unitId);

protected:
    void OnFinalRelease() override;

private:
    // Reads the entries once, also when the read fails.
    const std::vector<CEntUnit*>& entries();
    bool removeAt(size_t index);

    std::vector<CEntUnit*> m_entries;
    bool m_loaded = false;
};

// "Denom short = Num base", the conversion text of an entry; `shortName` receives the entry
// unit's short name (empty when the unit is not cached).
void FormatEntUnitText(long baseUnitId, const CEntUnit& entry, QString& shortName, QString& text);
