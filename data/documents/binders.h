#pragma once
// Binders: a tree of their own that files documents apart from their folders. A group (type 0)
// holds binders, a binder (type 1) holds documents; one document may lie in several binders. The
// row and card records with their database operations, the row source of the tree, the nested
// binders and the binders of a document, and the filing of documents.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"

#include <QString>

struct SHORT_BINDER_INFO : ELEMENT_HEAD {
    // Type: 0 a group of binders, 1 a binder of documents.

    // Creates the binder with this record's name and type below the parent (0 the top); an
    // all-zero GUID lets the book make one. True with ID set; false after a reported failure,
    // ID unchanged.
    bool DB_CreateNew(long parent, ::GUID guid);

    static bool DB_Delete(long id);
    // True when nothing keeps the binder (binders below it do); false otherwise and after a
    // reported failure.
    static bool DB_CanDelete(long id);
    // True when the document lies in a binder; also true when that cannot be read (reported), so
    // that a document is never taken for unfiled on a guess.
    static bool DB_DocInBinder(long document);
    // The id of the binder with this GUID; 0 when none or after a reported failure.
    static long DB_GetGUID(::GUID guid);
};

struct FULL_BINDER_INFO : SHORT_BINDER_INFO {
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded (the whole record
    // replaced), 3 no such binder (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes name, tag and memo (an empty one as NULL); the type, place and GUID are not sent.
    bool DB_Save();
};

bool DB_Binder_Rename(long id, const QString& name);
// 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a reported failure.
LoadResult DB_Binder_GetParent(long id, long& parent);

// File the documents in the binder, or take them out of it, in one transaction: all or nothing.
// An empty list does nothing and succeeds.
bool DB_Operation_ToBinder(const std::vector<long>& documents, long binder);
bool DB_Operation_FromBinder(const std::vector<long>& documents, long binder);

// Appends the binders whose name (Short1 0) or tag (Short1 1) matches the pattern as the
// comparison mode Short2 asks, below the binder Long1 (0: anywhere; DB_LikeRowWanted), hiding
// what the access lists hide; the array is not emptied first.
bool DB_Binder_FindLike(QUERY_LIKE& query, CGArray<SHORT_BINDER_INFO>& result);

// The binders' row source. The application derives a class per use; the record handed to OnRow
// is the query's row buffer, valid during the call only. Fields a query has no column for stay 0
// or empty.
class DBC_BINDER_QUERY {
public:
    virtual ~DBC_BINDER_QUERY() = default;
    virtual void OnRow(const SHORT_BINDER_INFO& row) = 0;

    // One level of the tree, hiding what the access lists hide.
    bool Query(QUERY_TREE& query);
    // The binders placed anywhere below the binder; no filter.
    bool QueryNested(long id);
    // The binders that hold the document; no filter.
    bool QueryDoc(long document);

protected:
    DBC_BINDER_QUERY() = default;
};
