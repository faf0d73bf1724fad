#pragma once
// Enumerations: the program-wide cache of the book's enumerations in the order the book lists
// them, each enumeration reading its values on first use, and the work area's EnumCollection.

#include "data/reference/enums.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CEnum : public CCmdTarget {
public:
    CEnum();

    struct Entry {
        long id = 0;
        QString name;
        QString tag;
    };

    long m_id = 0;
    QString m_name;
    QString m_tag;

    // The values, read on first use (once, even when the read fails).
    const std::vector<Entry>& Values();
    // The name of the value with the id; empty when there is none.
    QString FindItemName(long valueId);

    const DispatchMap* GetDispatchMap() const override;

    // Automation members; an index counts from 1.
    LONG GetID() { return m_id; }
    LONG GetCount() { return LONG(Values().size()); }
    QString GetName() { return m_name; }
    QString GetComboString();
    QString GetTag() { return m_tag; }
    QString GetComboString2();
    LONG Create(const QString& name, const COleVariant& tag);
    bool SetItemTag(LONG index, const QString& tag);
    QString ItemName(LONG index) { return entry(index).name; }
    LONG ItemID(LONG index) { return entry(index).id; }
    QString ItemTag(LONG index) { return entry(index).tag; }
    QString ItemNameID(LONG id) { return entryById(id).name; }
    QString ItemTagID(LONG id) { return entryById(id).tag; }
    QString PopupMenuText(LONG startCommand);
    bool SetItemName(LONG index, const QString& name);

private:
    Entry& entry(LONG index);
    Entry& entryById(LONG id);
    // Writes the value with a new name or tag; the cached value follows on success.
    bool updateValue(LONG index, const QString& name, const QString& tag);

    std::vector<Entry> m_values;
    bool m_valuesLoaded = false;
};

// The cache, read whole on first use.
CEnum* FindEnum(long id);
// The first enumeration whose name equals the text (case counts).
CEnum* FindEnumByName(const QString& name);
// An integer is an id, anything else a name (converted to text); null when none matches.
CEnum* GetEnumFromVariant(const VARIANT& value);
QString GetEnumName(long id);
QString GetEnumItemName(long enumId, long valueId);
void CollectEnumIds(std::vector<LONG>& ids);
void ReleaseAllEnums();

// The work area's Enums: the ids of the enumerations, read on first use.
class CEnumCollection : public CCmdTarget {
public:
    CEnumCollection();

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    LONG GetCount();
    IDispatch* Item(LONG index);
    IDispatch* Create(const QString& name, const QString& tag);
    void Refresh();
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);

private:
    void load();

    std::vector<LONG> m_ids;
    bool m_loaded = false;
};
