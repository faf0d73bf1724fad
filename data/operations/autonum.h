#pragma once
// Autonumbering rules: a name, a prefix, a suffix and a counter. The document numbers themselves
// come from DB_Operation_Autonum (store.h).

#include "data/session/conventions.h"
#include "platform/core/widefield.h"

struct FORM_AUTONUM_INFO {
    long ID = 0; // 0 for a rule not stored yet
    WStrField<102> Name;
    WStrField<102> Prefix;
    WStrField<102> Suffix;
    long Number = 0; // the number the rule's next document receives

    // Loads the rule whose id is in ID. False after a reported failure, and when the book has no
    // such rule (shown as a missing element); the record is then unchanged.
    bool DB_Load();
    // Stores the rule (a new one for ID 0); the rule's id comes back into ID.
    bool DB_Save();
    bool DB_Delete();
};

// The rules, to the row callback; the record passed is the query's buffer.
class DBC_AUTONUM_QUERY {
public:
    virtual ~DBC_AUTONUM_QUERY() = default;
    virtual void OnRow(const FORM_AUTONUM_INFO& row) = 0;
    bool LoadAll();
};
