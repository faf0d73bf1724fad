#pragma once
// Units of measure: the book's flat list of units, and the further units of one entity with the
// coefficient that relates each to the entity's base unit.

#include "platform/core/guid.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct UNIT_INFO {
    long ID = 0; // 0 = not yet stored
    WStrField<512> Name;
    WStrField<34> ShortName;
    WStrField<512> Memo;
    WStrField<102> Tag;
    ::GUID GUID = GUID_NULL; // all zero = none

    // Writes the unit; a unit without an id receives the one the book gives it. On failure
    // (reported) the record is unchanged.
    bool DB_Save();
    static bool DB_Delete(long id);
    // True when nothing uses the unit; failures are always reported.
    static bool DB_CanDelete(long id);
    // The id of the unit with this GUID; 0 when none or on failure.
    static long DB_GetGUID(const ::GUID& guid);
};

// One further unit of one entity: one of it equals Num / Denom of the entity's base unit.
struct ENT_UNIT_INFO {
    long ID = 0; // 0 = not yet stored
    long EntID = 0;
    long UnitID = 0;
    long OrderNo = 1; // the position in the entity's list; the book assigns it
    COleVariant Num; // money values, VT_CY when the application fills them
    COleVariant Denom;

    // Writes the row; ID and OrderNo come back from the book. On failure (reported) the record is
    // unchanged.
    bool DB_Update();
    static bool DB_Delete(long id);
    // The two rows of one entity exchange their positions.
    static bool DB_Swap(long id1, long id2);
};

// Row sources; the record handed to OnRow is the query's row buffer, valid during the call only.
class DBC_UNIT_QUERY {
public:
    virtual ~DBC_UNIT_QUERY() = default;
    virtual void OnRow(UNIT_INFO& row) = 0;
    // Every unit of the book.
    bool QueryAll();

protected:
    DBC_UNIT_QUERY() = default;
};

class DBC_ENTUNIT_QUERY {
public:
    virtual ~DBC_ENTUNIT_QUERY() = default;
    virtual void OnRow(ENT_UNIT_INFO& row) = 0;
    // The units of one entity in the order of its list; every row carries the entity's id.
    bool QueryEntity(long entityId);

protected:
    DBC_ENTUNIT_QUERY() = default;
};
