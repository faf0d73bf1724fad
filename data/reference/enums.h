#pragma once
// Enumerations: user-defined named lists of values that element parameters choose from. One
// record carries an enumeration or one of its values; the row source lists either.

#include "platform/core/widefield.h"

struct ENUM_INFO {
    long ID = 0; // of the enumeration or of the value; 0 not yet stored
    WStrField<102> Name; // the enumeration's name or the value's text
    WStrField<102> Tag;
    bool HasValues = false; // rows of the enumeration list only
    long EnumID = 0; // a value's enumeration

    // Writes the enumeration (ID 0: a new one) and stores the id the book gives in ID; false after
    // a reported failure, ID unchanged.
    bool DB_UpdateName();
    // Writes the value of enumeration EnumID (ID 0: a new one), as DB_UpdateName.
    bool DB_UpdateValue();
    // The enumeration with its values.
    static bool DB_DeleteName(long id);
    static bool DB_DeleteValue(long id);
};

// The enumerations' row source; the record handed to OnRow is the query's row buffer.
class DBC_ENUMS {
public:
    virtual ~DBC_ENUMS() = default;
    virtual void OnRow(ENUM_INFO& row) = 0;

    // Every enumeration, with whether it has values.
    bool QueryNames();
    // The values of one enumeration, each carrying its id in EnumID.
    bool QueryValue(long enumId);

protected:
    DBC_ENUMS() = default;
};
