#pragma once
// Typed values and facts. A typed value carries one value in the five slots of a procedure call
// (integer, text, double, date, money), each with its status; the type code says which slot is
// used. Facts are dated values of named attributes of an element: a fact name belongs to one
// element kind and subtype, its values to an element and a day.

#include "data/session/conventions.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"
#include "platform/oledb/types.h"

namespace oledb {
class Command;
class Rowset;
} // namespace oledb

using oledb::DBSTATUS;

struct DB_TYPED_VALUE {
    static constexpr DBSTATUS kPresent = 0;
    static constexpr DBSTATUS kNull = 3;

    long Integer = 0; // codes 3 and 11 (true as -1)
    WStrField<1024> Text; // code 8, at most 511 characters
    double Double = 0; // code 5
    COleVariant Date; // code 7, VT_DATE
    COleVariant Currency; // code 6, VT_CY
    DBSTATUS IntegerStatus = kNull;
    DBSTATUS TextStatus = kNull;
    DBSTATUS DoubleStatus = kNull;
    DBSTATUS DateStatus = kNull;
    DBSTATUS CurrencyStatus = kNull;

    // Fills the slot of the type code from the value, converted to the type (a longer text is cut
    // to 511 characters); every other slot becomes NULL. VT_NULL, a code without a slot, or a
    // value that does not convert to an integer, double, text or yes/no leave all slots NULL; one
    // that does not convert to money or a date stores zero.
    void SetVariant(unsigned short type, const VARIANT& value, bool = false);
    // The value of the type code: VT_NULL when its slot is NULL, VT_EMPTY for a code without a slot.
    void GetVariant(unsigned short type, COleVariant& result, bool = false) const;

    // The five slots as parameters first .. first + 4, or read from columns first .. first + 4.
    void Bind(oledb::Command& cmd, int first) const;
    void Read(const oledb::Rowset& rs, int first);
};

struct FACT_INFO {
    long ID = 0;
    unsigned short Type = 0;
    WStrField<512> Name;
    COleVariant Value = COleVariant::Null();
    COleDateTime Date = nullDate();
    long RefKind = 0;
    long RefExtra = 0;
    WStrField<512> Text; // a yes/no fact's captions: true, line feed, false
    bool Flag = false;

    // Writes the value at the record's date.
    bool DB_Update(const FullElementType& owner);
    bool DB_CreateValue(const FullElementType& owner) { return DB_Update(owner); }
    bool DB_UpdateValue(const FullElementType& owner) { return DB_Update(owner); }
    // Removes the value of the record's date.
    bool DB_DeleteValue(const FullElementType& owner);
    // Adds the record as a name of the kind and subtype; the new id goes into ID.
    AddResult DB_CreateName(ElementType kind, long subtype);
    static bool DB_DeleteName(ElementType kind, long id);
    static bool DB_Rename(ElementType kind, long id, const QString& name);

    static COleDateTime nullDate()
    {
        COleDateTime d;
        d.SetStatus(COleDateTime::null);
        return d;
    }
};

// Every fact name of the owner's kind and subtype, with the owner's value at the date. Kinds
// other than agents, entities, misc items, documents and the database have no facts: the query
// says so and gives false.
class DBC_FACTS {
public:
    virtual ~DBC_FACTS() = default;
    virtual void OnRow(FACT_INFO& row) = 0;
    bool QueryFacts(FullElementType owner, const COleDateTime& date);
};

// Every dated value of one fact of the owner, the latest first, read as the given type.
class DBC_FACT_HISTORY {
public:
    virtual ~DBC_FACT_HISTORY() = default;
    virtual void OnRow(COleDateTime& date, COleVariant& value) = 0;
    bool QueryHistory(FullElementType owner, long factId, unsigned short type);
};

// Runs a rename of a name of a kind: (kind, id, the name cut to 255 characters).
bool DB_RenameOfKind(const char16_t* command, ElementType kind, long id, const QString& name);

// The message of a kind of element that has no facts or parameters.
void DB_ReportNotForKind(ElementType kind);
