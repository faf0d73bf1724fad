#pragma once
// The collection of project items that scripts receive: all items of one type (the work area's
// ProjectItems) or the items linked to one item (its Linked). It lists ids and hands out the
// cached items; it creates items of its type, finds an item by its file, sorts and removes.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

// The collection's description in the type information.
enum : UINT { IDS_PROJECT_ITEMS_DOC = 49419 };

class CEnumProjectItems : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumProjectItems; }
};

class CProjectItems : public CCmdTarget {
public:
    // Items of `type` (0-3), or of no one type (-1: a list of links). One reference for the
    // caller.
    CProjectItems(long type, std::vector<LONG> ids);

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    const std::vector<LONG>& Ids() const { return m_ids; }

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("ProjectItems"); }
    bool GetIsEmpty() { return m_ids.empty(); }
    IDispatch* Create(const QString& name, const QString& fileName);
    IDispatch* FindFile(const QString& fileName, const COleVariant& flags);
    void Sort(SHORT field, const COleVariant& flags);
    IDispatch* Item(LONG index);
    void RemoveID(LONG id);

private:
    long m_type;
    std::vector<LONG> m_ids;
    SHORT m_sortField = 0;
    LONG m_sortFlags = 0;
};

// A new collection of every item of the type (0 forms ... 3 modules), ordered by name; another
// type raises error 10000. One reference for the caller.
IDispatch* CreateProjectItems(long type);
