#pragma once
// Misc analytics, the analytic dimensions that the users define: analytic types at the top of
// their tree (each with a number of its own), groups and items below them carrying the type's
// number, and reference types that offer the agents or entities below one folder. The row and
// card records with their database operations, and the row source of the tree, id sets, nested
// elements and the types.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_MISC_INFO : ELEMENT_HEAD {
    // Type: kAnalyticType at the top, 0 a group, 1 an item.
    static constexpr short kAnalyticType = -1;
    static constexpr short kGroup = 0;
    static constexpr short kItem = 1;
    // RefKind of a reference type.
    static constexpr short kRefAgents = 1;
    static constexpr short kRefEntities = 2;

    long MscNo = 0; // the number of the element's analytic type
    short RefKind = 0; // reference types only; 0 otherwise
    long RefFolderID = 0; // reference types only: the folder whose elements the type offers

    // Creates the element under the parent (0: a new analytic type) with Name, Type and MscNo
    // (the parent's number, or 0 to have the book give one); stores the new ID and the element's
    // number. On failure (reported) ID is 0 and MscNo as it was. An all-zero GUID lets the book
    // make one.
    bool DB_CreateNew(long parent, ::GUID guid);
    // Creates a reference type from Name, RefKind and RefFolderID; stores the new ID and its
    // number. On failure (reported) both are 0.
    bool DB_CreateRef();

    static bool DB_Rename(long id, const QString& name);
    static bool DB_Delete(long id);
    // True when nothing keeps the element; failures are shown only when `report`.
    static bool DB_CanDelete(long id, bool report);
    // The id of the analytic type with this number; 0 when none or on failure.
    static long DB_GetRootID(long number);
    // True with the parent stored when the element has a place; false for id 0 (nothing called),
    // for no row and on failure, `parent` then untouched.
    static bool DB_GetParent(long id, long& parent);
    // The id of the element with this GUID; 0 when none or on failure.
    static long DB_GetGUID(::GUID guid);
    // Appends the groups and items found to `found` (not emptied first). The query's Long1 is the
    // element searched below, Short1 the type's number, Long2 the field (0 name, 1 tag).
    static bool DB_FindLike(QUERY_LIKE& like, CGArray<SHORT_MISC_INFO>& found);
};

struct FULL_MISC_INFO : SHORT_MISC_INFO {
    WStrField<512> String1;
    WStrField<512> String2;
    WStrField<512> String3;
    long Long1 = 0;
    long Long2 = 0;
    long Long3 = 0;
    // Sums and dates as the caller holds them (normally currency and date); VT_EMPTY when unset.
    COleVariant Sum1, Sum2, Sum3;
    COleVariant Date1, Date2, Date3;
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded, 3 no such element
    // (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes names, texts, longs, sums and dates; the place, kind, number and reference stay.
    bool DB_Save();
};

// The misc elements' row source. The application derives a class per use and overrides the
// callback it needs; the record handed over is valid during the call only.
class DBC_MISC_QUERY {
public:
    virtual ~DBC_MISC_QUERY() = default;

    // Rows of the tree, set and nested queries.
    virtual void OnRow(SHORT_MISC_INFO& row);
    // Rows of the types' query, with the type's hidden flag.
    virtual void OnTypeRow(SHORT_MISC_INFO& row, bool hidden);

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // The elements of the set, seven per execution; no filter.
    bool Query(const CSet<long>& set);
    // Every analytic type; no filter.
    bool QueryTypes();
    // The elements placed below one element; no filter.
    bool QueryNested(long id);

protected:
    DBC_MISC_QUERY() = default;
};
