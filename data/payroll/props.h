#pragma once
// Employees' properties with their dated history (the facts of agents, element kind 2): each
// value holds from its day on. The book keeps a value without a day under 1 January 1900.

#include "data/session/conventions.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct PROP_INFO {
    long ID = 0;
    WStrField<102> Text1;
    long PropID = 0;
    short Type = 0; // the value's type code; above 100 the code less 100
    WStrField<512> Name;
    COleVariant Value = COleVariant::Null();
    COleDateTime Date = nullDate(); // from which the value holds
    long Long1 = 0;
    long Long2 = 0;
    WStrField<512> String1;
    WStrField<512> String2;
    WStrField<102> Text2;
    bool Flag = false;

    // Deletes the value that holds from `date` (no valid date: the value without a day).
    static bool DB_Delete(FullElementType key, long property, const COleDateTime& date);
    // Stores Value of PropID from Date on (no valid date, the date 0 or 1 January 1000: the value
    // without a day).
    bool DB_Save(FullElementType key);

    static COleDateTime nullDate()
    {
        COleDateTime d;
        d.SetStatus(COleDateTime::null);
        return d;
    }
};

// Only employees (kind 2) have properties: for any other kind the operations report a failure.
class DBC_PROPS {
public:
    virtual ~DBC_PROPS() = default;
    virtual void NextName(const PROP_INFO& info) { (void)info; }
    virtual void NextValue(long id, const PROP_INFO& info) { (void)id, (void)info; }
    virtual void EndOfNames() {}

    // Every dated value of one property (PropID, Date and Value filled; the value typed by
    // `type`); a value without a day comes with a null Date.
    bool QueryAllFacts(FullElementType key, long property, long type);
    // The properties of the key's subtype (its Extra) with the element's values at the date.
    bool QueryProps(FullElementType key, const COleDateTime& date);
    bool QueryProps_2(FullElementType, const COleDateTime&) { return false; }
};

class DBC_PROP_HISTORY {
public:
    virtual ~DBC_PROP_HISTORY() = default;
    virtual void OnHistoryRow(const COleDateTime& date, const COleVariant& value) = 0;
    // The property's values, the latest first.
    bool QueryHistory(FullElementType key, long property, unsigned short type);
};
