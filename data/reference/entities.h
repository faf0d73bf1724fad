#pragma once
// Entities, the accounting objects of the book (goods, materials, services, fixed assets and their
// groups) in one tree: the row and card records with their database operations, and the row
// sources of the tree, the search, id sets and nested entities.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_ENTITY_INFO : ELEMENT_HEAD {
    // Type: 0 and 1 are groups; every other value is an entity kind of the application.
    WStrField<102> Cat; // catalogue number
    WStrField<102> Nom; // nomenclature number
    WStrField<102> Art; // article
    WStrField<102> Bar; // bar code
    WStrField<102> Code;
    long UnitID = 0; // the base unit of measure; 0 none
    short UnSelf = 0; // non-zero: the units are the entity's own, else its group's
    long AccID = 0; // the entity's account; 0 none
    short AcSelf = 0; // non-zero: the account is the entity's own, else its group's

    // The new entity's id; 0 on failure (reported). An all-zero GUID lets the book make one.
    static long DB_CreateNew(long parent, short type, const QString& name, ::GUID guid);
    // True when nothing keeps the entity; failures are shown only when `report`.
    static bool DB_CanDelete(long id, bool report);
    static bool DB_Rename(long id, const QString& name);
    static bool DB_Delete(long id);
    static bool DB_ChangeType(long id, short type);
    // The id of the entity with this GUID; 0 when none or on failure.
    static long DB_GetGUID(::GUID guid);
};

// 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a reported failure.
LoadResult DB_Entity_GetParent(long id, long& parent);

struct FULL_ENTITY_INFO : SHORT_ENTITY_INFO {
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded (the whole record
    // replaced, the code included), 3 no such entity (the record unchanged), 2 after a reported
    // failure.
    LoadResult DB_Load();
    // Writes the card; the kind, the place and the GUID are not sent.
    bool DB_Save();
};

// The entities' row source. The application derives a class per use; the record handed to OnRow
// is the query's row buffer, valid during the call only. Fields a query has no column for stay 0
// or empty.
class DBC_ENTITY_QUERY {
public:
    virtual ~DBC_ENTITY_QUERY() = default;
    virtual void OnRow(SHORT_ENTITY_INFO& row) = 0;

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // Entities found by a pattern (Short1 the field, Short2 the like mode, Long1 the root), each
    // judged by the access lists with its own path.
    bool Query(QUERY_LIKE& query);
    // The entities of the set, seven per execution; no filter.
    bool Query(const CSet<long>& set);
    // The entities below one entity; no filter.
    bool QueryNested(long id);

protected:
    DBC_ENTITY_QUERY() = default;
};

// The two-column rows of the second nested query: an entity below the given one and how many
// levels below it stands.
class DBC_ENTITY_NESTED {
public:
    virtual ~DBC_ENTITY_NESTED() = default;
    virtual void OnRow(long first, long second) = 0;
    bool Query(long id);

protected:
    DBC_ENTITY_NESTED() = default;
};
