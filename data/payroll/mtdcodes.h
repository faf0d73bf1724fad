#pragma once
// The payroll's method codes: a tree of groups and codes (element kind 7), the dependencies
// between codes and the codes' scripts.

#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct SHORT_MTDCODE_INFO {
    long ID = 0;
    long ParentID = 0;
    short Type = 0; // 0 a group; 101 an accrual and 102 a deduction are the special kinds
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    long Long1 = 0; // read with the code, never saved here
    long Long2 = 0; // read with the code, never saved here
    WStrField<102> Code;
    WStrField<512> Text1;
    long Long3 = 0;
    long Long4 = 0;
    long Long5 = 0;
    COleVariant Sum1 = COleVariant(COleCurrency());
    WStrField<18> Text2;
    WStrField<18> Text3;
    WStrField<10> Text4; // read only
    COleVariant Sum2 = COleVariant(COleCurrency());
    WStrField<512> Text5;

    static bool AddDepend(long code, long dependsOn);
    // Adds the dependency without asking first whether it exists; the book keeps one of each.
    static bool AddDependIfNeeded(long code, long dependsOn);
    static bool DeleteDepend(long code, long dependsOn);
    // True when nothing keeps the element (a failure forbids the deletion).
    static bool CanDelete(long id);
    static bool Delete(long id);
    // The element's group; id 0 gives 0 without database work and leaves `parent` alone.
    static LoadResult GetParent(long id, long& parent);
    // The default code of a special kind: its kind and id, true only when the book has one.
    static bool DB_GetDefaultForSpecial(short kind, long& first, long& second);
    // Adds the ids of the special codes to the set (it is not emptied first).
    static bool DB_LoadSpecials(CSet<long>& set);
    // Not kept by the book: false, and nothing changes.
    static bool DB_SetMode(long id, long mode);
    static bool DB_SetType(long id, short type);

    // The new element's id in the group (0 the top), 0 after a reported failure; the record's
    // ID stays as it was. An all-zero GUID lets the book make one.
    long CreateNew(long parent, ::GUID guid);
    // Every row returned replaces the record (the last wins); none leaves it as it was.
    bool Load();
    // Saves the card: not the kind, the group, Long1, Long2 or Text4.
    bool Save();
};

// Queries of codes: each row goes to OnRow; the record serves every row in turn.
class DBC_MTDCODE_QUERY {
public:
    virtual ~DBC_MTDCODE_QUERY() = default;
    virtual void OnRow(SHORT_MTDCODE_INFO* row) = 0;

    // The elements directly below the path's first id, without access-list filtering.
    bool Query(QUERY_TREE& query);
    // The elements of the set, seven per execution; an empty set asks nothing.
    bool Query(const CSet<long>& set);
    // The codes that other codes depend on.
    bool QueryRequired();
    // The codes `id` depends on: directly, or through any chain of dependencies when `allLevels`.
    bool QueryDepends(long id, bool allLevels);
    // Every code inside the group at any depth.
    bool QueryNested(long group);
    bool QueryAllByType(short type);
    // Every code's id, Code and Text4; the other fields as constructed.
    bool QueryHash();
};

// The dependencies of the codes of one kind: (code, the code it depends on).
class DBC_MTDCODE_DEPENDS_QUERY {
public:
    virtual ~DBC_MTDCODE_DEPENDS_QUERY() = default;
    virtual void OnRow(long code, long dependsOn) = 0;
    bool QueryDependsByType(short type);
};

// The codes that carry a script: the record holds ID, Name and Text5, the text the script.
class DBC_MTDCODE_SCRIPTS {
public:
    virtual ~DBC_MTDCODE_SCRIPTS() = default;
    virtual void OnRow(SHORT_MTDCODE_INFO* row, QString* script) = 0;
    bool QueryGlobals();
};
