#pragma once
// User tables of the payroll: a tree of tables (element kind 8), their fields and their values.

#include "data/session/conventions.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

// Long1 the group that holds the table.
struct SHORT_UTABLE_INFO {
    long ID = 0;
    long Long1 = 0;
    short Type = 0; // 0 a group
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    long Long2 = 0;
    long Long3 = 0;
    long Long4 = 0;
    WStrField<102> Text1;

    // The row replaces the record; no row leaves it as it was.
    bool DB_Load();
};

// Text1 the field's code, String1 its name, Type its value type, Long2 its table, Long1 its
// position.
struct UTFIELD_INFO {
    long ID = 0;
    short Type = 0;
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0;
    WStrField<102> Text1;
    WStrField<512> String1;
};

// Long1 the value's id, Long2 the table, Long3 the row, Long4 the field.
struct UTVALUE_INFO {
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0;
    COleVariant Value;

    // Stores Value in the table's row and field, in the slot its VARIANT type names (none: empty).
    bool DB_Update();
};

class DBC_UTABLE_QUERY {
public:
    virtual ~DBC_UTABLE_QUERY() = default;
    virtual void OnTableRow(SHORT_UTABLE_INFO* row) = 0;
    bool Query(QUERY_TREE& query);
};

class DBC_UTFIELD_QUERY {
public:
    virtual ~DBC_UTFIELD_QUERY() = default;
    virtual void OnFieldRow(UTFIELD_INFO* row) = 0;
    bool QueryForTable(long table);
};

class DBC_UTVALUES_QUERY {
public:
    virtual ~DBC_UTVALUES_QUERY() = default;
    virtual void OnValueRow(UTVALUE_INFO* row) = 0;
    // Each value typed by its field's type code (above 100 the code less 100).
    bool QueryForTable(long table);
};
